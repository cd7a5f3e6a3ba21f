// Developer diagnostics that are safe to call at any time: through the application logger
// at the "debug" level once logging is set up, straight to the debugger output before.
// Also the framework's seven log levels, the application logger and the path of the
// logging configuration file.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "Format.h"

// A log level: a lower-case name and a 32-bit value. Each level is one object shared by
// reference; two levels are the same level when they are the same object.
class TLogLevel {
public:
  constexpr TLogLevel(const char* Name, int32_t Value) : FName(Name), FValue(Value) {}
  TLogLevel(const TLogLevel&) = delete;
  TLogLevel& operator=(const TLogLevel&) = delete;

  const char* Name() const { return FName; }
  int32_t Value() const { return FValue; }
  // This level is at least Other when its value is not below Other's.
  bool IsAtLeast(const TLogLevel& Other) const { return FValue >= Other.FValue; }

private:
  const char* FName;
  int32_t FValue;
};

// Inline variables: one object each for the whole program, so that identity comparisons hold.
inline constexpr TLogLevel LogLevelAll{"all", INT32_MIN};
inline constexpr TLogLevel LogLevelDebug{"debug", 10000};
inline constexpr TLogLevel LogLevelInfo{"info", 20000};
inline constexpr TLogLevel LogLevelWarn{"warn", 30000};
inline constexpr TLogLevel LogLevelError{"error", 40000};
inline constexpr TLogLevel LogLevelFatal{"fatal", 50000};
inline constexpr TLogLevel LogLevelOff{"off", INT32_MAX};

// What the helpers need of a logger of the logging framework. The framework's logger
// hierarchy owns its loggers; this module never frees one.
class TLogLogger {
public:
  virtual ~TLogLogger() = default;
  // True when Level is at least the logger's effective level (its own, else its nearest
  // ancestor's); the hierarchy-wide threshold plays no part.
  virtual bool IsEnabledFor(const TLogLevel& Level) const = 0;
  // Logs Msg at Level with the exception E attached (none when null). The framework drops
  // the event when Level is below the hierarchy-wide threshold or not enabled here.
  virtual void Log(const TLogLevel& Level, const std::string& Msg, const std::exception* E) = 0;
};

// The logger the helpers write to; empty (null) until the logging set-up chooses one.
TLogLogger* AppLogger();
// Only the logging set-up assigns it, once, during single-threaded start-up.
void SetAppLogger(TLogLogger* Logger);

// The full path of the configuration file the logging set-up handed to the framework;
// empty until the set-up has run.
const std::string& LoggerPropsPath();
void SetLoggerPropsPath(const std::string& Path);

// Module shut-down: clears LoggerPropsPath. The application logger stays: the framework,
// which shuts down after this module, still owns it.
void LoggingFinalize();

// With an application logger: logs Msg at Level. Without: Msg goes unchanged, with no line
// ending added, to the debugger output, whatever Level is.
void LogAtLevel(const std::string& Msg, const TLogLevel& Level);
void LogDebug(const std::string& Msg);
// True when there is an application logger and "debug" is enabled on it.
bool IsDebugLogEnabled();

// When debug logging is enabled, formats Fmt with Values (the platform's Format) and logs
// the text with LogDebug. Otherwise does nothing at all: no text is built, nothing reaches
// the debugger output, and a format that does not fit its values goes unnoticed.
template <typename... Args>
void LogDebugFmt(std::string_view Fmt, const Args&... Values) {
  if (!IsDebugLogEnabled()) return;
  LogDebug(Format(Fmt, Values...));
}
