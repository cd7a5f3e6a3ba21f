/*
 * Answers the shell's folder look-up from a map of identifiers to UTF-16 paths, through a static
 * callback. The constructor fills the map with scratch folders, publishes the object in a
 * file-level pointer, empties the special-folder cache and installs the callback; the destructor
 * takes the callback out before it clears the pointer. Since the callback finds its object only
 * through that pointer, one instance may live at a time.
 */
#include "FakeShellFolders.h"

#include <windows.h>

#include <cstring>

#include "CodePages.h"
#include "Ldsysutl.h"
#include "Paths.h"

namespace {
TFakeShellFolders* Current = nullptr;
}

TFakeShellFolders::TFakeShellFolders() : FScratch("qvshell") {
  const std::pair<int, const char*> Folders[] = {{CsidlDesktop, "Desktop"},
                                                 {CsidlAppDataCreate, "AppData\\Roaming"},
                                                 {CsidlLocalAppDataCreate, "AppData\\Local"},
                                                 {CsidlWindows, "Windows"},
                                                 {CsidlCommonDocuments, "Public\\Documents"}};
  // The shell answers without a trailing backslash.
  for (const auto& [Csidl, Name] : Folders) SetFolder(Csidl, ExcludeTrailingBackslash(FScratch.AddFolder(Name)));
  // Set before the callback is installed, because GetFolderPath dereferences it without a check.
  Current = this;
  LdsysutlFinalize();
  SetSHGetFolderPathOverride(&GetFolderPath);
}

TFakeShellFolders::~TFakeShellFolders() {
  SetSHGetFolderPathOverride(nullptr);
  LdsysutlFinalize();
  Current = nullptr;
}

std::string TFakeShellFolders::Folder(int Csidl) const {
  // Throws std::out_of_range once Fail has erased the identifier, so a test that needs the path
  // takes it first.
  const std::wstring& Wide = FFolders.at(Csidl);
  // The first conversion only measures; with an explicit length the result counts no terminating
  // null.
  std::string Ansi(static_cast<size_t>(WideCharToMultiByte(CP_ACP, 0, Wide.data(), static_cast<int>(Wide.size()),
                                                           nullptr, 0, nullptr, nullptr)),
                   '\0');
  WideCharToMultiByte(CP_ACP, 0, Wide.data(), static_cast<int>(Wide.size()), Ansi.data(), static_cast<int>(Ansi.size()),
                      nullptr, nullptr);
  return Ansi + "\\";
}

void TFakeShellFolders::SetFolder(int Csidl, const std::string& Path) { FFolders[Csidl] = WideOf(Path, CP_ACP); }

int TFakeShellFolders::Calls(int Csidl) const {
  auto Found = FCalls.find(Csidl);
  return Found == FCalls.end() ? 0 : Found->second;
}

int TFakeShellFolders::TotalCalls() const {
  int Total = 0;
  for (const auto& Entry : FCalls) Total += Entry.second;
  return Total;
}

HRESULT WINAPI TFakeShellFolders::GetFolderPath(HWND, int Csidl, HANDLE, DWORD, LPWSTR Path) {
  // Counted before the look-up, so failed requests show in the totals too.
  ++Current->FCalls[Csidl];
  auto Found = Current->FFolders.find(Csidl);
  // A path of 259 characters and its null just fill a buffer of MAX_PATH (260); one of 260 is
  // refused.
  if (Found == Current->FFolders.end() || Found->second.size() >= MAX_PATH) return E_FAIL;
  std::memcpy(Path, Found->second.c_str(), (Found->second.size() + 1) * sizeof(wchar_t));
  return S_OK;
}

std::wstring FolderNameTheCodePageLacks() {
  const std::wstring Company = L"OneDrive - \u682A\u5F0F\u4F1A\u793E";  // 株式会社
  bool Exact = true;
  ExactAnsiOf(Company, Exact);
  return Exact ? std::wstring() : Company;
}
