// The log file appender's initialiser: file name, layout, opening and the start-up roll-over.
#include "QUARVENLogFileLogger.h"

#include "ExecutableName.h"
#include "Files.h"
#include "HTMLAppenderLayout.h"
#include "Ldsysutl.h"
#include "SharedFilePath.h"

std::string QUARVENLogFileName(const std::string& Folder, const std::string& BaseName) {
  return Folder + "QUARVEN " + BaseName + " Log File.html";
}

void TQUARVENLogFileLogger::Init() {
  TLogRollingFileAppender::Init();
  SetOption("append", "yes");
  const std::string FileName = QUARVENLogFileName(GetUserLocalFolder(), RunningExecutableBaseName());
  const bool Existed = FileExists(FileName);
  SetLayout(std::make_unique<TLogHTMLAppenderLayout>(Existed));
  SetFileName(FileName);
  // The size the directory lists, read after this run's header went in. The limit in force
  // is still the default: the configuration's options come after this initialiser.
  if (FileSizeOf(FileName) > MaxFileSize()) {
    SetLayout(std::make_unique<TLogHTMLAppenderLayout>(false));
    RollOver();
  }
  // Kept in the option list only; nothing reads an option of this name.
  TLogOptionHandler::SetOption("MaxFileSizeOpt", "200000000GB");
}
