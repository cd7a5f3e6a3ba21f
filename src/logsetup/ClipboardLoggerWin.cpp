// The clipboard appender's hand-over of the collected text at the end of the run.
#include "ClipboardLogger.h"

#include "Clipboard.h"
#include "LogDiagnostics.h"

TClipboardLogger::~TClipboardLogger() {
  try {
    Close();
    SetClipboardText(FCollected);
  } catch (const std::exception& Error) {  // swallowed on purpose: see the header
    LogDiagnosticError("appender \"" + Name() + "\" could not fill the clipboard: " + Error.what());
  }
}
