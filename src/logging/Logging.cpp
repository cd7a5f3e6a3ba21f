// The diagnostic helpers and the module state they share with the logging set-up.
#include "Logging.h"

#include "DateTime.h"
#include "DebugOutput.h"
#include "LogAppenders.h"
#include "LogEvent.h"

namespace {
// Sends each message to the run log, if one is set, and then to the application logger or, without
// one, to the debug output. Nothing locks this state, so the setters must not run while another
// thread logs. The logger is not owned and must outlive its use here.
TLogLogger* AppLoggerRef = nullptr;
std::string PropsPath;
std::shared_ptr<TLogCustomAppender> RunLog;

void ToRunLog(const TLogLevel& Level, const std::string& Msg, const std::string& MsgUtf8) {
  // No level is checked here, so the run log is handed messages that the application logger would
  // drop.
  if (RunLog) RunLog->DoAppend(TLogEvent{Now(), &Level, Msg, std::string(), "run", MsgUtf8});
}
}  // namespace

void SetRunLog(std::shared_ptr<TLogCustomAppender> Appender) { RunLog = std::move(Appender); }

TLogLogger* AppLogger() { return AppLoggerRef; }
void SetAppLogger(TLogLogger* Logger) { AppLoggerRef = Logger; }

const std::string& LoggerPropsPath() { return PropsPath; }
void SetLoggerPropsPath(const std::string& Path) { PropsPath = Path; }

// Clears only the path; the run log and the logger pointer stay set.
void LoggingFinalize() { PropsPath.clear(); }

void LogAtLevel(const std::string& Msg, const TLogLevel& Level) {
  ToRunLog(Level, Msg, std::string());
  if (AppLoggerRef) {
    AppLoggerRef->Log(Level, Msg, nullptr);
  } else {
    OutputDebugText(Msg);
  }
}

void LogAtLevel(const std::string& Msg, const std::string& MsgUtf8, const TLogLevel& Level) {
  ToRunLog(Level, Msg, MsgUtf8);
  if (AppLoggerRef) {
    AppLoggerRef->LogWithUtf8(Level, Msg, MsgUtf8);
  } else {
    OutputDebugText(Msg);
  }
}

void LogDebug(const std::string& Msg) { LogAtLevel(Msg, LogLevelDebug); }

bool IsDebugLogEnabled() {
  // A run log makes this true whatever the logger's level, because ToRunLog passes debug messages
  // on.
  return RunLog != nullptr || (AppLoggerRef != nullptr && AppLoggerRef->IsEnabledFor(LogLevelDebug));
}
