// Stands in for the shell's SHGetFolderPathW while it lives: each folder identifier the
// special-folder look-ups use answers a folder in a scratch place (so nothing touches the
// prefix's real folders, which parallel tests share); identifiers can be made to fail or
// to answer a name the code page lacks, and calls are counted. Starts and ends with empty
// special-folder caches.
#pragma once

#include <map>
#include <string>

#include "TempFolder.h"

class TFakeShellFolders {
public:
  TFakeShellFolders();
  ~TFakeShellFolders();
  TFakeShellFolders(const TFakeShellFolders&) = delete;
  TFakeShellFolders& operator=(const TFakeShellFolders&) = delete;

  const TTempFolder& Scratch() const { return FScratch; }
  // The folder answered for Csidl in the ANSI code page, with a trailing backslash.
  std::string Folder(int Csidl) const;
  // Answers Path (in the ANSI code page, without trailing backslash) for Csidl from now on.
  void SetFolder(int Csidl, const std::string& Path);
  // Answers Path (in UTF-16, without trailing backslash) for Csidl from now on.
  void SetWideFolder(int Csidl, const std::wstring& Path) { FFolders[Csidl] = Path; }
  // Csidl fails (E_FAIL) from now on.
  void Fail(int Csidl) { FFolders.erase(Csidl); }
  int Calls(int Csidl) const;
  int TotalCalls() const;

private:
  static HRESULT WINAPI GetFolderPath(HWND Owner, int Csidl, HANDLE Token, DWORD Flags, LPWSTR Path);
  TTempFolder FScratch;
  std::map<int, std::wstring> FFolders;
  std::map<int, int> FCalls;
};

// The name of a OneDrive for Business folder, "OneDrive - 株式会社", that a system of code page
// 1252 cannot write; empty when the system's code page holds it.
std::wstring FolderNameTheCodePageLacks();
