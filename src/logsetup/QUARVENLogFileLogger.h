// The program's log file: a rolling HTML file named after the executable in the user's
// local QUARVEN folder, always appended to, rolled over at start-up when it has grown
// past its size limit.
#pragma once

#include "LogFileAppenders.h"

class TQUARVENLogFileLogger : public TLogRollingFileAppender {
public:
  // Opens "QUARVEN <executable> Log File.html" in GetUserLocalFolder with the HTML
  // appender layout (continuing the file when it exists) and rolls it over first when its
  // listed size is above the size limit. Runs before any configured option.
  void Init() override;
};

// Opens FileName for Appender with the HTML appender layout, appended to an existing log
// (its header continues the document); the header waits for the first row. True when it
// continues a log that holds something.
bool OpenHTMLLog(TLogFileAppender& Appender, const std::string& FileName);

// "QUARVEN " + BaseName + " Log File.html" in Folder.
std::string QUARVENLogFileName(const std::string& Folder, const std::string& BaseName);
