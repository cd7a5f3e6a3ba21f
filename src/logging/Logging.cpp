// The diagnostic helpers and the module state they share with the logging set-up.
#include "Logging.h"

#include "DebugOutput.h"

namespace {
TLogLogger* AppLoggerRef = nullptr;
std::string PropsPath;
}  // namespace

TLogLogger* AppLogger() { return AppLoggerRef; }
void SetAppLogger(TLogLogger* Logger) { AppLoggerRef = Logger; }

const std::string& LoggerPropsPath() { return PropsPath; }
void SetLoggerPropsPath(const std::string& Path) { PropsPath = Path; }

void LoggingFinalize() { PropsPath.clear(); }

void LogAtLevel(const std::string& Msg, const TLogLevel& Level) {
  if (AppLoggerRef) {
    AppLoggerRef->Log(Level, Msg, nullptr);
  } else {
    OutputDebugText(Msg);
  }
}

void LogAtLevel(const std::string& Msg, const std::string& MsgUtf8, const TLogLevel& Level) {
  if (AppLoggerRef) {
    AppLoggerRef->LogWithUtf8(Level, Msg, MsgUtf8);
  } else {
    OutputDebugText(Msg);
  }
}

void LogDebug(const std::string& Msg) { LogAtLevel(Msg, LogLevelDebug); }

bool IsDebugLogEnabled() { return AppLoggerRef != nullptr && AppLoggerRef->IsEnabledFor(LogLevelDebug); }
