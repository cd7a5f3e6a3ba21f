// Binding of a DLL's copy of the registry to the executable's exported functions.
#include <windows.h>

#include "UnitTesting.h"

TUnitTestHost FindUnitTestHost() {
  HMODULE Executable = GetModuleHandleA(nullptr);
  HMODULE ThisModule = nullptr;
  // The module that holds this very code: the executable itself, or a DLL it loaded.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&FindUnitTestHost), &ThisModule) ||
      ThisModule == Executable) {
    return TUnitTestHost{};
  }
  TUnitTestHost Host;
  Host.Register = reinterpret_cast<TUnitTestRegisterFunc>(
      reinterpret_cast<void*>(GetProcAddress(Executable, "UnitTestRegister")));
  Host.RegisterMethod = reinterpret_cast<TUnitTestRegisterMethodFunc>(
      reinterpret_cast<void*>(GetProcAddress(Executable, "UnitTestRegisterMethod")));
  return Host;
}
