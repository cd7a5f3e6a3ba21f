// The logging set-up at program start: the system's appender classes are made known, the
// configuration file "logger.props" is found and read, and the application logger is
// chosen. Skipped inside the development environment.
#pragma once

#include <string>

// The development environment's executable, compared ignoring case.
extern const char* const DevelopmentEnvironmentExecutable;
// The logging module's folder in the developer's source tree (PATH_TO_SOURCE), where a
// developer keeps the "logger.props" of the working copy.
extern const char* const LoggingSourceFolder;

// Module start-up: LoggingInitializeFor with the running executable's file name.
void LoggingInitialize();
// Runs LoggingSetUp unless ExecutableName is the development environment's.
void LoggingInitializeFor(const std::string& ExecutableName);
bool IsDevelopmentEnvironment(const std::string& ExecutableName);

// Registers TQUARVENLogFileLogger, TConsoleLogger and TClipboardLogger, in this order.
void RegisterSystemAppenderClasses();
// Registers the classes; LoggerPropsPath := the "logger.props" found through
// GetSharedDataPath when it exists, else the program folder's; configures the framework
// from it; AppLogger := "app.trace", else "app", else the root logger.
void LoggingSetUp();
