// The set-up that runs once at start-up, after the string library and before the shared data path.
#include "LoggingSetup.h"

#include "ClipboardLogger.h"
#include "ConsoleLogger.h"
#include "ExecutableName.h"
#include "Files.h"
#include "LogClassRegistry.h"
#include "LogPropertyConfigurator.h"
#include "Logging.h"
#include "QUARVENLogFileLogger.h"
#include "SharedFilePath.h"
#include "TextCompare.h"
#include "Utility.h"

const char* const DevelopmentEnvironmentExecutable = "bds.exe";
const char* const LoggingSourceFolder = "Quarven\\Common\\Source\\Logging\\";

namespace {
const char* const LoggerPropsName = "logger.props";
}

bool IsDevelopmentEnvironment(const std::string& ExecutableName) {
  return SameTextIgnoringCase(ExecutableName, DevelopmentEnvironmentExecutable);
}

void LoggingInitialize() { LoggingInitializeFor(RunningExecutableName()); }

void LoggingInitializeFor(const std::string& ExecutableName) {
  if (IsDevelopmentEnvironment(ExecutableName)) return;
  LoggingSetUp();
}

void RegisterSystemAppenderClasses() {
  RegisterLogClass<TQUARVENLogFileLogger>(LogAppenderClasses(), "TQUARVENLogFileLogger");
  RegisterLogClass<TConsoleLogger>(LogAppenderClasses(), "TConsoleLogger");
  RegisterLogClass<TClipboardLogger>(LogAppenderClasses(), "TClipboardLogger");
}

void LoggingSetUp() {
  RegisterSystemAppenderClasses();
  // No separator is put in between: a data folder read from a settings file may lack its
  // backslash, and then this candidate names no file and the program folder's is used.
  const std::string Candidate = GetSharedDataPath(LoggingSourceFolder, false) + LoggerPropsName;
  SetLoggerPropsPath(FileExists(Candidate) ? Candidate : GetProgramFolder() + LoggerPropsName);
  TLogPropertyConfigurator::Configure(LoggerPropsPath());
  TLogHierarchy& Hierarchy = LogHierarchy();
  TLogLogger* Chosen = Hierarchy.Exists("app.trace");
  if (!Chosen) Chosen = Hierarchy.Exists("app");
  SetAppLogger(Chosen ? Chosen : &Hierarchy.Root());
}
