// File and folder existence through the file attributes.
#include <windows.h>

#include <vector>

#include "Exceptions.h"
#include "Files.h"
#include "SystemErrors.h"
#include "TextCompare.h"

namespace {
// Folder without its final backslash, but a backslash alone stays itself. A name that ends in the byte
// 0x5C (表 in 932) keeps it: that is the second byte of its last character.
std::string WithoutTrailingBackslash(const std::string& Folder) {
  return Folder.size() > 1 ? ExcludeTrailingBackslash(Folder) : Folder;
}

// The process's current folder, however many bytes it takes; raises when the system cannot
// tell it.
std::string CurrentFolderPath() {
  std::vector<char> Buffer(MAX_PATH);
  DWORD Length = GetCurrentDirectoryA(static_cast<DWORD>(Buffer.size()), Buffer.data());
  if (Length >= Buffer.size()) {
    // The size needed, with its NUL: MAX_PATH counts UTF-16 units, a double-byte or UTF-8
    // path can take more bytes.
    Buffer.resize(Length);
    Length = GetCurrentDirectoryA(static_cast<DWORD>(Buffer.size()), Buffer.data());
  }
  if (Length == 0 || Length >= Buffer.size()) RaiseLastOSError("Cannot read the current folder");
  return std::string(Buffer.data(), Length);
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
  FSaved = CurrentFolderPath();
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
