// The ordered module list: the unit-test registry before the string library that
// registers with it; the windows' modules last.
#include "ProgramModules.h"

#include "Strngutl.h"
#include "UnitTesting.h"
#include "Utility.h"

namespace {
void InitializeUnitTesting() { UnitTestingInitialize(FindUnitTestHost()); }
}  // namespace

const std::vector<TProgramModule>& ProgramModules() {
  static const std::vector<TProgramModule> Modules = {
      {"Utility", nullptr, UtilityFinalize},
      {"UnitTesting", InitializeUnitTesting, UnitTestingFinalize},
      {"Strngutl", StrngutlInitialize, nullptr},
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
