// The log file appender's initialiser: file name, layout, opening and the start-up roll-over.
#include "QUARVENLogFileLogger.h"

#include "ExecutableName.h"
#include "Files.h"
#include "HTMLAppenderLayout.h"
#include "Ldsysutl.h"
#include "SharedFilePath.h"

bool OpenHTMLLog(TLogFileAppender& Appender, const std::string& FileName) {
  // A run that logs nothing adds nothing, not even an empty table: the header waits for the
  // first row. A file the system made but nothing was written to is not continued.
  const bool Continues = FileExists(FileName) && FileSizeOf(FileName) > 0;
  Appender.SetHeaderAtFirstEvent(true);
  Appender.SetLayout(std::make_unique<TLogHTMLAppenderLayout>(Continues));
  Appender.SetFileName(FileName);
  return Continues;
}

std::string QUARVENLogFileName(const std::string& Folder, const std::string& BaseName) {
  return Folder + "QUARVEN " + BaseName + " Log File.html";
}

void TQUARVENLogFileLogger::Init() {
  TLogRollingFileAppender::Init();
  SetOption("append", "yes");
  const std::string FileName = QUARVENLogFileName(GetUserLocalFolder(), RunningExecutableBaseName());
  // The size the file has once this run's header is in it (it waits for the first row).
  // The limit in force is still the default: the configuration's options come after this
  // initialiser.
  if (OpenHTMLLog(*this, FileName) &&
      FileSizeOf(FileName) + static_cast<int64_t>(Layout()->Header().size()) > MaxFileSize()) {
    SetLayout(std::make_unique<TLogHTMLAppenderLayout>(false));
    RollOver();
  }
  // Kept in the option list only; nothing reads an option of this name.
  TLogOptionHandler::SetOption("MaxFileSizeOpt", "200000000GB");
}
