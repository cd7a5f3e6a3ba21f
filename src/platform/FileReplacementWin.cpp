// New files beside others, moving them into place, and the waits for files held by other
// programs, on Windows.
#include <windows.h>

#include "Exceptions.h"
#include "FileReplacement.h"
#include "Files.h"
#include "Format.h"
#include "SystemErrors.h"

namespace {
constexpr char NewFilePrefix[] = "QVZ";
constexpr char NewFileExtension[] = ".tmp";

// "QVZxxxx.tmp" with four hexadecimal digits, as the system's own temporary names look.
std::string NewFileName(const std::string& Folder, uint32_t Number) {
  return Folder + Format("%s%4.4x%s", NewFilePrefix, Number & 0xFFFF, NewFileExtension);
}

bool IsNewFileName(const std::string& Name) {
  if (Name.size() != 11 || _strnicmp(Name.c_str(), NewFilePrefix, 3) != 0 || _stricmp(Name.c_str() + 7, NewFileExtension) != 0) {
    return false;
  }
  for (size_t I = 3; I < 7; ++I) {
    if (!isxdigit(static_cast<unsigned char>(Name[I]))) return false;
  }
  return true;
}
}  // namespace

bool HeldByAnotherProgram(uint32_t Error) { return Error == ERROR_SHARING_VIOLATION || Error == ERROR_LOCK_VIOLATION; }

uint32_t RetryWhileLocked(const std::function<uint32_t()>& Attempt, int Retries) {
  uint32_t Error = Attempt();
  for (int Retry = 0; Retry < Retries && HeldByAnotherProgram(Error); ++Retry) {
    Sleep(100);
    Error = Attempt();
  }
  return Error;
}

bool DeleteFileRetrying(const std::string& Path) {
  const uint32_t Error = RetryWhileLocked(
      [&] { return DeleteFileA(Path.c_str()) ? static_cast<uint32_t>(ERROR_SUCCESS) : static_cast<uint32_t>(GetLastError()); });
  return Error == ERROR_SUCCESS || Error == ERROR_FILE_NOT_FOUND;
}

uint32_t MoveFileOver(const std::string& From, const std::string& To) {
  return RetryWhileLocked([&] {
    return MoveFileExA(From.c_str(), To.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? static_cast<uint32_t>(ERROR_SUCCESS)
               : static_cast<uint32_t>(GetLastError());
  });
}

TNewFileBeside::TNewFileBeside(const std::string& Beside) {
  const std::string Folder = FolderOf(Beside);
  // Created and held in one step: a name taken by the system and opened afterwards could
  // be deleted in between by another run that cleans up. Holding it with read-attributes
  // access alone, sharing reading and writing, lets this process write it through other
  // handles while nobody can delete it.
  const uint32_t Start = GetTickCount() ^ (GetCurrentProcessId() << 4);
  DWORD Error = ERROR_FILE_EXISTS;
  for (uint32_t Try = 0; Try < 0x10000 && (Error == ERROR_FILE_EXISTS || Error == ERROR_ALREADY_EXISTS); ++Try) {
    FFileName = NewFileName(Folder, Start + Try);
    FHeld.Reset(CreateFileA(FFileName.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    Error = FHeld ? static_cast<DWORD>(ERROR_SUCCESS) : GetLastError();
  }
  if (Error != ERROR_SUCCESS) {
    throw EInOutError(Format("Cannot create a new file beside \"%s\". %s", Beside, SysErrorMessage(Error)), Error);
  }
}

TNewFileBeside::~TNewFileBeside() {
  FHeld.Reset();
  if (!FKeep) DeleteFileRetrying(FFileName);
}

uint32_t TNewFileBeside::MoveOver(const std::string& Target) {
  LetGo();
  const uint32_t Error = MoveFileOver(FFileName, Target);
  if (Error == ERROR_SUCCESS) FKeep = true;
  return Error;
}

int RemoveLeftoversBeside(const std::string& Beside) {
  const std::string Folder = FolderOf(Beside);
  WIN32_FIND_DATAA Found;
  TFindHandle Find(FindFirstFileA((Folder + NewFilePrefix + "????" + NewFileExtension).c_str(), &Found));
  if (!Find) return 0;
  int Removed = 0;
  do {
    if ((Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !IsNewFileName(Found.cFileName)) continue;
    // A live run holds its new file without sharing deletion: only a dead run's file can
    // be deleted here.
    if (DeleteFileA((Folder + Found.cFileName).c_str())) ++Removed;
  } while (FindNextFileA(Find.Get(), &Found));
  return Removed;
}
