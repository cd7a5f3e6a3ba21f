// The archive's place on Windows: attributes, a trial open for deleting, the lock file,
// the move over the old archive.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "ArchiveTarget.h"
#include "Exceptions.h"
#include "FileStream.h"
#include "Files.h"
#include "Format.h"
#include "Handles.h"
#include "Ldsysutl.h"
#include "Paths.h"
#include "SystemErrors.h"
#include "QvVersion.h"
#include "ZipRecords.h"

namespace {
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

constexpr char ArchiveCommentStart[] = "Quarven settings, MoveQUARVENFiles ";

// True when File is a ZIP file whose end record carries the comment of this program's
// archives (of any version). Reads at most the end record and its comment.
bool CarriesThisProgramsComment(TFileStream& File) {
  if (FindEndOfCentralDirectory(File) < 0) return false;
  TCvZipDirectoryFileFooter Footer;
  try {
    Footer.LoadFromStream(File);
  } catch (const Exception&) {
    return false;  // an end record cut short by the file's end
  }
  return Footer.Comment().rfind(ArchiveCommentStart, 0) == 0;
}

// The content of every lock file, written when it is created: a file at a lock's name is
// taken over only when it holds exactly this.
constexpr char LockSignature[] =
    "MoveQUARVENFiles export lock: an export is writing the archive beside this file.\r\n";

DWORD WriteLockSignature(HANDLE Lock) {
  DWORD Written = 0;
  const DWORD Size = static_cast<DWORD>(sizeof LockSignature - 1);
  if (!WriteFile(Lock, LockSignature, Size, &Written, nullptr)) return GetLastError();
  return Written == Size ? static_cast<DWORD>(ERROR_SUCCESS) : static_cast<DWORD>(ERROR_WRITE_FAULT);
}

// A lock that is being let go of (its deletion pending) cannot be opened for a moment.
bool LockDeletionPending(const std::string& Name) {
  const DWORD Attributes = GetFileAttributesA(Name.c_str());
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

// The file at the lock's name Name, already there: held by another process (another
// export's live lock): a sharing violation; an earlier lock of this program's that nobody
// holds (the computer stopped before the system could delete it): taken over into Lock,
// to be deleted when it closes; anything else (a file of the user's, a folder):
// ERROR_FILE_EXISTS, and the file is left exactly as it is.
DWORD TakeOverEarlierLock(const std::string& Name, TFileHandle& Lock) {
  TFileHandle Earlier(CreateFileA(Name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!Earlier) {
    const DWORD Code = GetLastError();
    if (HeldByAnotherProgram(Code)) return Code;
    return Code == ERROR_ACCESS_DENIED && LockDeletionPending(Name) ? static_cast<DWORD>(ERROR_SHARING_VIOLATION)
                                                                    : static_cast<DWORD>(ERROR_FILE_EXISTS);
  }
  char Content[sizeof LockSignature] = {};
  DWORD Read = 0;
  const bool Ours = ReadFile(Earlier.Get(), Content, sizeof Content, &Read, nullptr) &&
                    Read == sizeof LockSignature - 1 && std::memcmp(Content, LockSignature, Read) == 0;
  if (!Ours) return ERROR_FILE_EXISTS;
  if (const uint32_t Error = SetDeleteWhenClosed(Earlier.Get(), true)) return Error;
  Lock = std::move(Earlier);
  return ERROR_SUCCESS;
}
}  // namespace

void CheckArchiveTarget(const std::string& Target) {
  CheckArchivePathLength(Target);
  if (!IsFullPath(Target)) {
    // No Desktop folder was given because its name cannot be used: said so, not "not found".
    const std::string Desktop = UnusableSpecialFolderName(CsidlDesktop);
    if (!Desktop.empty()) {
      throw Exception("The Desktop \"" + Desktop + "\" has a name that this program cannot use: the system's code " +
                      "page cannot write some of its characters (shown as ?), and the folder has no short name. " +
                      "Give the archive another place with /archive=, for example /archive=C:\\Export\\" +
                      FileNameOf(Target) + ", then export again.");
    }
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
  const std::string Problem = ArchivePathLengthProblem(Target);
  if (!Problem.empty()) throw EInOutError(Problem, ERROR_FILENAME_EXCED_RANGE);
}

std::string ArchiveCommentOfThisProgram() { return std::string(ArchiveCommentStart) + QV_VERSION_NUMBER; }

void CheckTargetIsArchive(const std::string& Target) {
  TFileHandle Handle(CreateFileA(Target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, 0, nullptr));
  if (!Handle) return;  // cannot be read: the check for replacing it says why
  TFileStream File(Target, std::move(Handle));
  try {
    if (CarriesThisProgramsComment(File)) return;
    // Its long name: the 8.3 one has another extension.
    const std::string Name = FileNameOf(LongPathOf(Target));
    const size_t Dot = LastSeparatorOf(Name, ".");
    const bool OurName = Dot != std::string::npos && SameIgnoringAsciiCase(std::string_view(Name).substr(Dot), ".QvZip");
    unsigned char Start[4] = {};
    File.SetPosition(0);
    const int32_t Read = File.Read(Start, sizeof Start);
    if (Read == 0 && OurName) return;  // an archive of ours that an earlier run left empty
    const bool Zip = Read == 4 && Start[0] == 'P' && Start[1] == 'K' &&
                     ((Start[2] == 3 && Start[3] == 4) || (Start[2] == 5 && Start[3] == 6));
    if (Zip && OurName) return;  // an archive of an earlier version, which wrote no comment
  } catch (const EStreamError&) {
    return;  // cannot be read: the check for replacing it says why
  }
  throw Exception("\"" + Target + "\" exists and is not an archive: choose another name, or move the file away, " +
                  "then export again.");
}

TCollectedFolder CollectedFolderHolding(const std::string& Path, const std::string& InstallFolder,
                                        const std::string& BaseFolder) {
  const std::string Folder = CanonicalFolder(FolderOf(FullPathOf(Path)));
  const std::vector<TFileIdentity> Ancestors = IdentitiesUpFrom(Folder);
  const struct {
    const std::string& Path;
    const char* What;
  } Collected[] = {{InstallFolder, "installation folder"}, {BaseFolder, "settings folder"}};
  for (const auto& C : Collected) {
    if (C.Path.empty()) continue;
    const std::string Inside = CanonicalFolder(C.Path);
    // By name, and by what the folder is: the same folder reached through another drive
    // letter, a mapped drive, a junction or a link has another name.
    bool Within = IsInFolder(Folder, Inside);
    if (const std::optional<TFileIdentity> Identity = IdentityOf(Inside)) {
      Within = Within || std::find(Ancestors.begin(), Ancestors.end(), *Identity) != Ancestors.end();
    }
    if (Within) return {C.What, Inside};
  }
  return {};
}

void CheckArchiveOutsideCollection(const std::string& Target, const std::string& InstallFolder,
                                   const std::string& BaseFolder) {
  const TCollectedFolder Holding = CollectedFolderHolding(Target, InstallFolder, BaseFolder);
  if (!Holding.What.empty()) {
    throw EArchiveTargetRefused("The archive \"" + Target + "\" would lie in the " + Holding.What + " \"" +
                                Holding.Folder + "\", whose files the export collects: choose a place outside it " +
                                "for the archive (the Desktop, say), then export again.");
  }
}

std::string ArchiveLockName(const std::string& Target) { return LongPathOf(Target) + ".lock"; }

TArchiveLock::TArchiveLock(const std::string& Target) {
  const std::string Name = ArchiveLockName(Target);
  // A lock being let go of is in the way for a moment (its deletion pending): that is
  // waited for, as a file another program holds for a moment.
  const DWORD Error = RetryWhileLocked([&] {
    FFile.Reset(CreateFileA(Name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (FFile) return WriteLockSignature(FFile.Get());
    const DWORD Code = GetLastError();
    if (Code == ERROR_FILE_EXISTS || Code == ERROR_ALREADY_EXISTS) return TakeOverEarlierLock(Name, FFile);
    return Code == ERROR_ACCESS_DENIED && LockDeletionPending(Name) ? static_cast<DWORD>(ERROR_SHARING_VIOLATION)
                                                                    : Code;
  }, EndingExportHold);
  if (Error == ERROR_SUCCESS) return;
  if (HeldByAnotherProgram(Error)) {
    throw EInOutError("Another export is writing \"" + Target + "\": wait for it to finish, then export again.", Error);
  }
  if (DirectoryExists(Name)) {
    throw EInOutError(Format("The archive cannot be written beside \"%s\": a folder \"%s\" is in the way of its lock "
                             "file. Rename or move that folder, or choose another place, then export again.",
                             Target, Name),
                      Error);
  }
  if (Error == ERROR_FILE_EXISTS) {
    throw EInOutError(Format("The archive cannot be written beside \"%s\": the file \"%s\" is in the way of its lock "
                             "file, and it is not one of this program's. Rename or move that file, or choose another "
                             "place, then export again.",
                             Target, Name),
                      Error);
  }
  throw EInOutError(Format("The archive cannot be written beside \"%s\": its lock file \"%s\" cannot be made. %s "
                           "Choose another place, then export again.",
                           Target, Name, SysErrorMessage(Error)),
                    Error);
}

void PutArchiveInPlace(TNewFileUntilPublished& NewFile, const std::string& Target,
                       const std::function<void()>& BeforeEachAttempt) {
  const uint32_t Error = NewFile.Publish(Target, BeforeEachAttempt);
  if (Error != ERROR_SUCCESS) RaiseCannotReplace(Target, Error);
}
