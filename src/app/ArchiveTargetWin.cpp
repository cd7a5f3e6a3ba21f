// The archive's place on Windows: attributes, a trial open for deleting, the lock file,
// the move over the old archive.
#include <windows.h>

#include "ArchiveTarget.h"
#include "Exceptions.h"
#include "Files.h"
#include "Format.h"
#include "Handles.h"
#include "SystemErrors.h"
#include "TextCompare.h"

namespace {
bool IsFullPath(const std::string& Path) {
  return (Path.size() > 2 && Path[1] == ':' && Path[2] == '\\') || Path.rfind("\\\\", 0) == 0;
}

// Why the old archive at Target cannot be replaced, with what to do; Error is the system's
// code of the failed attempt.
[[noreturn]] void RaiseCannotReplace(const std::string& Target, DWORD Error) {
  const DWORD Attributes = GetFileAttributesA(Target.c_str());
  if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw EInOutError("\"" + Target + "\" is a folder, so the archive cannot be written there: rename or remove " +
                          "the folder, then export again.",
                      ERROR_ACCESS_DENIED);
  }
  if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_READONLY)) {
    throw EInOutError("The old archive \"" + Target + "\" is read-only: remove the attribute or delete it, " +
                          "then export again.",
                      ERROR_ACCESS_DENIED);
  }
  if (HeldByAnotherProgram(Error)) {
    throw EInOutError("The old archive \"" + Target + "\" is open in another program: close it, " +
                          "then export again.",
                      Error);
  }
  throw EInOutError(Format("The old archive \"%s\" cannot be replaced. %s Delete it or choose another place, "
                           "then export again.",
                           Target, SysErrorMessage(Error)),
                    Error);
}

// 0 when the file at Target could be deleted now, else the system's error code.
DWORD TryOpenForDeleting(const std::string& Target) {
  TFileHandle File(CreateFileA(Target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return File ? static_cast<DWORD>(ERROR_SUCCESS) : GetLastError();
}
}  // namespace

void CheckArchiveTarget(const std::string& Target) {
  CheckArchivePathLength(Target);
  if (!IsFullPath(Target)) {
    throw Exception("Full Path Required: the archive's place \"" + Target +
                    "\" is not a full path (the Desktop could not be found). Give a full path with /archive=.");
  }
  const std::string Folder = FolderOf(Target);
  if (!DirectoryExists(Folder)) {
    throw EInOutError("The folder \"" + Folder + "\" for the archive does not exist: create it or choose another " +
                          "place, then export again.",
                      ERROR_PATH_NOT_FOUND);
  }
  const DWORD Attributes = GetFileAttributesA(Target.c_str());
  if (Attributes == INVALID_FILE_ATTRIBUTES) return;  // no old archive in the way
  if (!(Attributes & FILE_ATTRIBUTE_DIRECTORY)) CheckTargetIsArchive(Target);
  if (Attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) RaiseCannotReplace(Target, ERROR_ACCESS_DENIED);
  const DWORD Error = RetryWhileLocked([&] { return TryOpenForDeleting(Target); });
  if (Error != ERROR_SUCCESS) RaiseCannotReplace(Target, Error);
}

void CheckArchivePathLength(const std::string& Target) {
  const std::string Folder = FolderOf(Target);
  const bool FolderTooLong = Folder.size() > LongestArchiveFolder;
  if (!FolderTooLong && Target.size() <= LongestArchivePath) return;
  // Longer paths would be cut short by the system's buffers: a file of a garbled name, or a
  // folder said not to exist. A folder too long is named first: a shorter name alone would
  // not help.
  const bool TargetTooLong = !FolderTooLong;
  const std::string Path = TargetTooLong ? Target : Folder + "QVZxxxx.tmp";
  throw EInOutError(Format("The path \"%s\" is too long for this program (at most %d characters): choose a shorter "
                           "folder for the archive, then export again.%s",
                           Path, static_cast<int>(TargetTooLong ? LongestArchivePath : LongestArchiveFolder + 11),
                           TargetTooLong ? "" : " The archive is first written there as a temporary file."),
                    ERROR_FILENAME_EXCED_RANGE);
}

void CheckTargetIsArchive(const std::string& Target) {
  TFileHandle File(CreateFileA(Target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr));
  if (!File) return;  // cannot be read: the check for replacing it says why
  unsigned char Start[4] = {};
  DWORD Read = 0;
  if (!ReadFile(File.Get(), Start, sizeof Start, &Read, nullptr)) return;
  const std::string Extension = ".QvZip";
  const bool OurName = Target.size() >= Extension.size() &&
                       SameTextIgnoringCase(Target.substr(Target.size() - Extension.size()), Extension);
  if (Read == 0 && OurName) return;  // an archive of ours that an earlier run left empty
  const bool Zip = Read == 4 && Start[0] == 'P' && Start[1] == 'K' &&
                   ((Start[2] == 3 && Start[3] == 4) || (Start[2] == 5 && Start[3] == 6));
  if (Zip) return;
  throw Exception("\"" + Target + "\" exists and is not an archive: choose another name, or move the file away, " +
                  "then export again.");
}

void CheckArchiveOutsideCollection(const std::string& Target, const std::string& InstallFolder,
                                   const std::string& BaseFolder) {
  // Compared by their long, full names, so that an 8.3 name or "..\" does not slip past.
  auto Canonical = [](const std::string& Folder) {
    std::string Full = FullPathOf(Folder);
    char Long[MAX_PATH];
    const DWORD Length = GetLongPathNameA(Full.c_str(), Long, MAX_PATH);
    if (Length > 0 && Length < MAX_PATH) Full.assign(Long, Length);
    if (Full.empty() || Full.back() != '\\') Full += '\\';
    return Full;
  };
  const std::string Folder = Canonical(FolderOf(Target));
  const struct {
    const std::string& Path;
    const char* What;
  } Collected[] = {{InstallFolder, "installation folder"}, {BaseFolder, "settings folder"}};
  for (const auto& C : Collected) {
    if (C.Path.empty()) continue;
    const std::string Inside = Canonical(C.Path);
    if (Folder.size() >= Inside.size() && SameTextIgnoringCase(Folder.substr(0, Inside.size()), Inside)) {
      throw EArchiveTargetRefused("The archive \"" + Target + "\" would lie in the " + C.What + " \"" + Inside +
                                  "\", whose files the export collects: choose a place outside it for the archive " +
                                  "(the Desktop, say), then export again.");
    }
  }
}

std::string ArchiveLockName(const std::string& Target) { return Target + ".lock"; }

TArchiveLock::TArchiveLock(const std::string& Target) {
  const std::string Name = ArchiveLockName(Target);
  // A lock being let go of is in the way for a moment (its deletion pending): that is
  // waited for, as a file another program holds for a moment.
  const DWORD Error = RetryWhileLocked([&] {
    FFile.Reset(CreateFileA(Name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (FFile) return static_cast<DWORD>(ERROR_SUCCESS);
    const DWORD Code = GetLastError();
    const DWORD Attributes = GetFileAttributesA(Name.c_str());
    const bool DeletePending = Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_READONLY) == 0;
    return Code == ERROR_ACCESS_DENIED && DeletePending ? static_cast<DWORD>(ERROR_SHARING_VIOLATION) : Code;
  }, 5);
  if (Error == ERROR_SUCCESS) return;
  if (HeldByAnotherProgram(Error)) {
    throw EInOutError("Another export is writing \"" + Target + "\": wait for it to finish, then export again.", Error);
  }
  throw EInOutError(Format("The archive cannot be written beside \"%s\": its lock file \"%s\" cannot be made. %s "
                           "Choose another place, then export again.",
                           Target, Name, SysErrorMessage(Error)),
                    Error);
}

void PutArchiveInPlace(TNewFileBeside& NewFile, const std::string& Target) {
  const DWORD Error = NewFile.MoveOver(Target);
  if (Error != ERROR_SUCCESS) RaiseCannotReplace(Target, Error);
}
