// New files beside others, moving them into place, and the waits for files held by other
// programs, on Windows.
#include <windows.h>

#include <algorithm>

#include "CodePages.h"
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

uint32_t RetryWhileLocked(const std::function<uint32_t()>& Attempt, THoldWait Wait, const THoldPause& Pause) {
  uint32_t Error = Attempt();
  for (int Retry = 0; Retry < Wait.Retries && HeldByAnotherProgram(Error); ++Retry) {
    if (!Pause) {
      Sleep(Wait.DelayMs);
    } else if (!Pause(Wait.DelayMs)) {
      break;
    }
    Error = Attempt();
  }
  return Error;
}

uint32_t TryOpening(const std::string& Path, uint32_t Access, uint32_t Share, uint32_t Flags) {
  TFileHandle File(CreateFileA(Path.c_str(), Access, Share, nullptr, OPEN_EXISTING, Flags, nullptr));
  return File ? static_cast<uint32_t>(ERROR_SUCCESS) : static_cast<uint32_t>(GetLastError());
}

uint32_t TryOpenForDeleting(const std::string& Path) {
  return TryOpening(Path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_FLAG_BACKUP_SEMANTICS);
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

namespace {
// Creates and opens, in one step, a new file in Beside's folder under a name of the pattern
// QVZxxxx.tmp that no file had, so that the name cannot be taken in between; Name gets it.
// Returns ERROR_SUCCESS or the system's code of the last attempt.
uint32_t CreateNewFileBeside(const std::string& Beside, DWORD Access, DWORD Share, std::string& Name,
                             TFileHandle& File) {
  const std::string Folder = FolderOf(Beside);
  const uint32_t Start = GetTickCount() ^ (GetCurrentProcessId() << 4);
  DWORD Error = ERROR_FILE_EXISTS;
  for (uint32_t Try = 0; Try < 0x10000 && (Error == ERROR_FILE_EXISTS || Error == ERROR_ALREADY_EXISTS); ++Try) {
    Name = NewFileName(Folder, Start + Try);
    File.Reset(CreateFileA(Name.c_str(), Access, Share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    Error = File ? static_cast<DWORD>(ERROR_SUCCESS) : GetLastError();
  }
  return Error;
}

[[noreturn]] void RaiseCannotCreateBeside(const std::string& Beside, uint32_t Error) {
  throw EInOutError(Format("Cannot create a new file beside \"%s\". %s", Beside, SysErrorMessage(Error)), Error);
}
}  // namespace

uint32_t SetDeleteWhenClosed(HANDLE File, bool Delete) {
  FILE_DISPOSITION_INFO Disposition{};
  Disposition.DeleteFile = Delete ? TRUE : FALSE;
  return SetFileInformationByHandle(File, FileDispositionInfo, &Disposition, sizeof Disposition)
             ? static_cast<uint32_t>(ERROR_SUCCESS)
             : static_cast<uint32_t>(GetLastError());
}

TNewFileUntilPublished::TNewFileUntilPublished(const std::string& Beside) {
  // Others may read it (the shell or a virus scanner looking into a new file) but neither
  // write nor delete it: only this process changes it, and only Publish moves it.
  uint32_t Error =
      CreateNewFileBeside(Beside, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, FFileName, FFile);
  if (Error == ERROR_SUCCESS) Error = SetDeleteWhenClosed(FFile.Get(), true);
  if (Error != ERROR_SUCCESS) {
    // A file created but not made to go by itself is closed and deleted at once: it is ours.
    if (FFile) {
      FFile.Reset();
      DeleteFileA(FFileName.c_str());
    }
    RaiseCannotCreateBeside(Beside, Error);
  }
}

std::unique_ptr<TFileStream> TNewFileUntilPublished::OpenStream() const {
  HANDLE Duplicate = INVALID_HANDLE_VALUE;
  if (!DuplicateHandle(GetCurrentProcess(), FFile.Get(), GetCurrentProcess(), &Duplicate, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    RaiseLastOSError("Cannot open \"" + FFileName + "\"");
  }
  return std::make_unique<TFileStream>(FFileName, TFileHandle(Duplicate));
}

uint32_t TNewFileUntilPublished::Publish(const std::string& Target, const std::function<void()>& BeforeEachAttempt) {
  return RetryWhileLocked([&]() -> uint32_t {
    if (BeforeEachAttempt) BeforeEachAttempt();
    const uint32_t Code = RenameOver(Target);
    if (Code == ERROR_ACCESS_DENIED && HeldByAnotherProgram(TryOpenForDeleting(Target))) return ERROR_SHARING_VIOLATION;
    return Code;
  });
}

uint32_t TNewFileUntilPublished::RenameOver(const std::string& Target) {
  if (FPublished) return ERROR_SUCCESS;
  const std::wstring Name = WideOf(Target, CP_ACP);
  std::vector<uint8_t> Buffer(sizeof(FILE_RENAME_INFO) + Name.size() * sizeof(wchar_t));
  auto* Rename = reinterpret_cast<FILE_RENAME_INFO*>(Buffer.data());
  Rename->ReplaceIfExists = TRUE;
  Rename->RootDirectory = nullptr;
  Rename->FileNameLength = static_cast<DWORD>(Name.size() * sizeof(wchar_t));
  std::copy(Name.begin(), Name.end(), Rename->FileName);
  Rename->FileName[Name.size()] = L'\0';
  // A file whose deletion is pending cannot be renamed: the deletion is called off for the
  // rename only, and asked for again when the rename fails.
  uint32_t Error = SetDeleteWhenClosed(FFile.Get(), false);
  if (Error == ERROR_SUCCESS) {
    Error = SetFileInformationByHandle(FFile.Get(), FileRenameInfo, Rename, static_cast<DWORD>(Buffer.size()))
                ? static_cast<uint32_t>(ERROR_SUCCESS)
                : static_cast<uint32_t>(GetLastError());
    if (Error != ERROR_SUCCESS) SetDeleteWhenClosed(FFile.Get(), true);
  }
  if (Error != ERROR_SUCCESS) return Error;
  FlushFileBuffers(FFile.Get());
  FPublished = true;
  FFileName = Target;
  return ERROR_SUCCESS;
}

std::vector<std::string> NewFileNamesBeside(const std::string& Beside) {
  const std::string Folder = FolderOf(Beside);
  std::vector<std::string> Names;
  WIN32_FIND_DATAA Found;
  TFindHandle Find(FindFirstFileA((Folder + NewFilePrefix + "????" + NewFileExtension).c_str(), &Found));
  if (!Find) return Names;
  do {
    if (!(Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsNewFileName(Found.cFileName)) {
      Names.push_back(Folder + Found.cFileName);
    }
  } while (FindNextFileA(Find.Get(), &Found));
  return Names;
}
