/*
 * Makes a uniquely named folder for a test, fills it on request and deletes the whole tree in the
 * destructor. Paths of folders carry a closing backslash throughout, so names are simply appended.
 */
#include "TempFolder.h"

#include <stdexcept>

namespace {
// Folder must end with a backslash. The contents go first, because RemoveDirectory takes only an
// empty folder.
void RemoveTree(const std::string& Folder) {
  WIN32_FIND_DATAA Data;
  HANDLE Find = FindFirstFileA((Folder + "*").c_str(), &Data);
  if (Find != INVALID_HANDLE_VALUE) {
    do {
      std::string Name = Data.cFileName;
      if (Name == "." || Name == "..") continue;
      std::string Path = Folder + Name;
      if (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(Path + "\\");
      } else {
        // A read-only file could not be deleted, so its attributes are reset first.
        SetFileAttributesA(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(Path.c_str());
      }
    } while (FindNextFileA(Find, &Data));
    // An open search can keep the folder in use, so it is closed before the removal.
    FindClose(Find);
  }
  RemoveDirectoryA(Folder.c_str());
}
}  // namespace

TTempFolder::TTempFolder(const std::string& Prefix) {
  char Temp[MAX_PATH];
  GetTempPathA(MAX_PATH, Temp);
  // Process ids come round again, and a test that was killed leaves its folder behind:
  // take the next free name.
  static int Counter = 0;
  for (int Attempt = 0;; ++Attempt) {
    FPath = std::string(Temp) + Prefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++Counter) + "\\";
    if (CreateDirectoryA(FPath.c_str(), nullptr)) break;
    // Only a name already taken leads to another attempt; any other error raises at once.
    if (GetLastError() != ERROR_ALREADY_EXISTS || Attempt > 1000) throw std::runtime_error("cannot create " + FPath);
  }
}

TTempFolder::~TTempFolder() { RemoveTree(FPath); }

std::string TTempFolder::AddFolder(const std::string& RelativePath) const {
  std::string Path = FPath;
  size_t Start = 0;
  // Creates one level per round: "a\b" makes "a\" and then "a\b\". A level that exists already is
  // left as it is.
  while (Start < RelativePath.size()) {
    size_t End = RelativePath.find('\\', Start);
    if (End == std::string::npos) End = RelativePath.size();
    Path += RelativePath.substr(Start, End - Start) + "\\";
    CreateDirectoryA(Path.c_str(), nullptr);
    Start = End + 1;
  }
  return Path;
}

std::string TTempFolder::AddFile(const std::string& RelativePath, const std::string& Contents) const {
  size_t Slash = RelativePath.find_last_of('\\');
  if (Slash != std::string::npos) AddFolder(RelativePath.substr(0, Slash));
  std::string Path = FPath + RelativePath;
  HANDLE File = CreateFileA(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + Path);
  DWORD Written = 0;
  WriteFile(File, Contents.data(), static_cast<DWORD>(Contents.size()), &Written, nullptr);
  CloseHandle(File);
  return Path;
}
