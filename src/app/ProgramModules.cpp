// The ordered module list: the unit-test registry before the string library that
// registers with it; the logging set-up, which already resolves the shared data folder,
// before the modules of temporary files, the writability probe and the shared data path;
// the windows' modules last.
#include "ProgramModules.h"

#include "Ldsysutl.h"
#include "LogFramework.h"
#include "Logging.h"
#include "LoggingSetup.h"
#include "SharedFilePath.h"
#include "Strngutl.h"
#include "SystemVersion.h"
#include "UnitTesting.h"
#include "Utility.h"

namespace {
void InitializeUnitTesting() { UnitTestingInitialize(FindUnitTestHost()); }
}  // namespace

const std::vector<TProgramModule>& ProgramModules() {
  static const std::vector<TProgramModule> Modules = {
      {"Utility", nullptr, UtilityFinalize},
      // Special folders and the Windows version start empty and fill on first use (the
      // logging set-up already uses them); they shut down after everything that may ask.
      {"Ldsysutl", nullptr, LdsysutlFinalize},
      {"SystemVersion", nullptr, SystemVersionFinalize},
      // The logging framework: its appenders close (footers, clipboard, console) when it
      // shuts down, after every module that may still log.
      {"LogFramework", LogFrameworkInitialize, LogFrameworkFinalize},
      {"UnitTesting", InitializeUnitTesting, UnitTestingFinalize},
      {"Strngutl", StrngutlInitialize, nullptr},
      // The logging set-up: until it has run the application logger is empty and
      // diagnostics go to the debugger output.
      {"logging", LoggingInitialize, LoggingFinalize},
      // Temporary files and the writability probe keep no state of their own.
      {"SharedFilePath", nullptr, SharedFilePathFinalize},
  };
  return Modules;
}

TModuleLifetime::TModuleLifetime() {
  const auto& Modules = ProgramModules();
  try {
    for (; FStarted < Modules.size(); ++FStarted) {
      if (Modules[FStarted].Initialize) Modules[FStarted].Initialize();
    }
  } catch (...) {
    FinalizeStarted();
    throw;
  }
}

TModuleLifetime::~TModuleLifetime() { FinalizeStarted(); }

void TModuleLifetime::FinalizeStarted() {
  const auto& Modules = ProgramModules();
  while (FStarted > 0) {
    --FStarted;
    if (Modules[FStarted].Finalize) Modules[FStarted].Finalize();
  }
}
