#include "FakeShellFolders.h"

#include <windows.h>

#include <cstring>

#include "Ldsysutl.h"

namespace {
TFakeShellFolders* Current = nullptr;
}

TFakeShellFolders::TFakeShellFolders() : FScratch("qvshell") {
  FFolders[CsidlDesktop] = FScratch.AddFolder("Desktop");
  FFolders[CsidlAppDataCreate] = FScratch.AddFolder("AppData\\Roaming");
  FFolders[CsidlLocalAppDataCreate] = FScratch.AddFolder("AppData\\Local");
  FFolders[CsidlWindows] = FScratch.AddFolder("Windows");
  FFolders[CsidlCommonDocuments] = FScratch.AddFolder("Public\\Documents");
  // The shell answers without a trailing backslash.
  for (auto& Entry : FFolders) Entry.second.pop_back();
  Current = this;
  LdsysutlFinalize();
  SetSHGetFolderPathOverride(&GetFolderPath);
}

TFakeShellFolders::~TFakeShellFolders() {
  SetSHGetFolderPathOverride(nullptr);
  LdsysutlFinalize();
  Current = nullptr;
}

int TFakeShellFolders::Calls(int Csidl) const {
  auto Found = FCalls.find(Csidl);
  return Found == FCalls.end() ? 0 : Found->second;
}

int TFakeShellFolders::TotalCalls() const {
  int Total = 0;
  for (const auto& Entry : FCalls) Total += Entry.second;
  return Total;
}

HRESULT WINAPI TFakeShellFolders::GetFolderPath(HWND, int Csidl, HANDLE, DWORD, LPSTR Path) {
  ++Current->FCalls[Csidl];
  auto Found = Current->FFolders.find(Csidl);
  if (Found == Current->FFolders.end() || Found->second.size() >= MAX_PATH) return E_FAIL;
  std::memcpy(Path, Found->second.c_str(), Found->second.size() + 1);
  return S_OK;
}
