// Loads the probe DLL that sits next to the test program, by its full path.
#pragma once

#include <windows.h>

#include <string>

inline HMODULE LoadProbeDll() {
  char Path[MAX_PATH];
  DWORD Length = GetModuleFileNameA(nullptr, Path, MAX_PATH);
  std::string Own(Path, Length);
  std::string Dll = Own.substr(0, Own.find_last_of('\\') + 1) + "unittest_probe.dll";
  return LoadLibraryExA(Dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

template <typename T>
T ProbeFunction(HMODULE Dll, const char* Name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(Dll, Name)));
}
