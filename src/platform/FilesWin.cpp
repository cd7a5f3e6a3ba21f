// File and folder existence through the file attributes.
#include <windows.h>

#include <vector>

#include "Exceptions.h"
#include "Files.h"
#include "SystemErrors.h"
#include "TextCompare.h"

namespace {
std::string WithoutTrailingBackslash(const std::string& Folder) {
  return Folder.size() > 1 && Folder.back() == '\\' ? Folder.substr(0, Folder.size() - 1) : Folder;
}
}  // namespace

bool DirectoryExists(const std::string& Path) {
  if (Path.empty()) return false;
  DWORD Attributes = GetFileAttributesA(Path.c_str());
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(const std::string& Path) {
  if (Path.empty()) return false;
  DWORD Attributes = GetFileAttributesA(Path.c_str());
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

TCurrentFolder::TCurrentFolder(const std::string& Folder) {
  if (Folder.empty()) return;
  char Saved[MAX_PATH * 2] = {};
  DWORD Length = GetCurrentDirectoryA(sizeof Saved, Saved);
  if (Length == 0 || Length >= sizeof Saved) RaiseLastOSError("Cannot read the current folder");
  FSaved.assign(Saved, Length);
  // Changing the folder opens it anew; when it is the current folder already, keep it.
  if (SameTextIgnoringCase(WithoutTrailingBackslash(FSaved), WithoutTrailingBackslash(Folder))) return;
  if (!SetCurrentDirectoryA(Folder.c_str())) RaiseLastOSError("Cannot change to the folder \"" + Folder + "\"");
  FChanged = true;
}

TCurrentFolder::~TCurrentFolder() {
  if (FChanged) SetCurrentDirectoryA(FSaved.c_str());
}

std::string FullPathOf(const std::string& Path) {
  std::vector<char> Full(MAX_PATH);
  DWORD Length = GetFullPathNameA(Path.c_str(), static_cast<DWORD>(Full.size()), Full.data(), nullptr);
  if (Length >= Full.size()) {
    Full.resize(Length + 1);
    Length = GetFullPathNameA(Path.c_str(), static_cast<DWORD>(Full.size()), Full.data(), nullptr);
  }
  return Length > 0 && Length < Full.size() ? std::string(Full.data(), Length) : Path;
}

std::string RunningExecutablePath() {
  // Grow the buffer until the path fits: a long install path must not be cut short.
  std::vector<char> Path(MAX_PATH);
  for (;;) {
    DWORD Length = GetModuleFileNameA(nullptr, Path.data(), static_cast<DWORD>(Path.size()));
    if (Length == 0) throw EInOutError("Cannot find the program's own file", GetLastError());
    if (Length < Path.size()) return std::string(Path.data(), Length);
    Path.resize(Path.size() * 2);
  }
}

bool IsEmptyFile(const std::string& Path) {
  WIN32_FILE_ATTRIBUTE_DATA Data;
  return GetFileAttributesExA(Path.c_str(), GetFileExInfoStandard, &Data) &&
         (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && Data.nFileSizeHigh == 0 && Data.nFileSizeLow == 0;
}
