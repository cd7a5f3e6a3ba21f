// Developer diagnostics that are safe to call at any time: through the application logger
// at the "debug" level once logging is set up, straight to the debugger output before.
// Also the application logger and the path of the logging configuration file.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Format.h"
#include "LogHierarchy.h"
#include "LogLevel.h"

// The logger the helpers write to; empty (null) until the logging set-up chooses one.
TLogLogger* AppLogger();
// Only the logging set-up assigns it, once, during single-threaded start-up.
void SetAppLogger(TLogLogger* Logger);

// The full path of the configuration file the logging set-up handed to the framework;
// empty until the set-up has run.
const std::string& LoggerPropsPath();
void SetLoggerPropsPath(const std::string& Path);

class TLogCustomAppender;

// A log of this run that gets every message of the helpers below at every level, whatever
// the configuration lets through to the application logger (the log a support person asks
// for); null for none. The caller keeps it open and closes it.
void SetRunLog(std::shared_ptr<TLogCustomAppender> Appender);

// Module shut-down: clears LoggerPropsPath. The application logger stays: the framework,
// which shuts down after this module, still owns it.
void LoggingFinalize();

// With an application logger: logs Msg at Level. Without: Msg goes unchanged, with no line
// ending added, to the debugger output, whatever Level is.
void LogAtLevel(const std::string& Msg, const TLogLevel& Level);
// Msg, which the ANSI code page cannot write in full, with MsgUtf8, the same text in UTF-8:
// the HTML log shows the latter (a file's real name), every other appender Msg.
void LogAtLevel(const std::string& Msg, const std::string& MsgUtf8, const TLogLevel& Level);
void LogDebug(const std::string& Msg);
// True when there is a run log, or an application logger with "debug" enabled on it.
bool IsDebugLogEnabled();

// When debug logging is enabled, formats Fmt with Values (the platform's Format) and logs
// the text with LogDebug. Otherwise does nothing at all: no text is built, nothing reaches
// the debugger output, and a format that does not fit its values goes unnoticed.
template <typename... Args>
void LogDebugFmt(std::string_view Fmt, const Args&... Values) {
  if (!IsDebugLogEnabled()) return;
  LogDebug(Format(Fmt, Values...));
}
