// A DLL with its own copy of the unit-test registry, as a library module of the program
// would carry one. At load it binds to the loading executable's exports (when there are
// any) and registers one test procedure and one test method.
#include <windows.h>

#include "UnitTesting.h"

namespace {
int Runs = 0;
void ProbeProcedure() { ++Runs; }
void ProbeMethod(void* Counter) { ++*static_cast<int*>(Counter); }
}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD Reason, LPVOID) {
  if (Reason == DLL_PROCESS_ATTACH) {
    UnitTestingInitialize(FindUnitTestHost());
    UnitTestRegister(ProbeProcedure, "ProbeProcedure", true);
    UnitTestRegisterMethod("ProbeMethod", false, ProbeMethod, &Runs);
  } else if (Reason == DLL_PROCESS_DETACH) {
    UnitTestingFinalize();
  }
  return TRUE;
}

extern "C" __declspec(dllexport) int ProbeLocalTestCount() { return TestRegistry() ? TestRegistry()->Count() : 0; }
extern "C" __declspec(dllexport) void ProbeRunLocalTests() {
  if (TestRegistry()) TestRegistry()->DoUnitTests();
}
extern "C" __declspec(dllexport) int ProbeRuns() { return Runs; }
