// The archive's place: whether an old archive there can be replaced, one export at a time
// per archive, and putting the finished archive in the old one's place. The old archive is
// never touched until the new one is complete.
#pragma once

#include <functional>
#include <string>

#include "CodePageText.h"
#include "Exceptions.h"

// A place for the archive that the command line or the user must change: unattended, the
// program exits as for bad arguments.
class EArchiveTargetRefused : public Exception {
public:
  using Exception::Exception;
};

// The longest archive path this program writes in full, and the longest folder for one:
// beside the target lie its lock file (the target's name followed by ".lock") and the new
// archive, first written as QVZxxxx.tmp; every path must fit in MAX_PATH - 1 characters.
// Windows counts these limits in UTF-16 units of the converted path, not in bytes of the
// code page: a Japanese character is two bytes and one unit, a CJK one in UTF-8 three and one.
constexpr size_t LongestArchivePath = 259 - 5;
constexpr size_t LongestArchiveFolder = 259 - 11;

// Why Target, or the temporary file beside it, is longer than the system's path buffers
// hold, in the words the user reads ("The path ... is too long for this program (at most N
// characters): choose a shorter folder ..."); empty when both fit. Lengths are UTF-16 units
// of Target as Page spells it, which the message calls characters: they are one each but
// for the rare characters outside the Basic Multilingual Plane, which are two.
std::string ArchivePathLengthProblem(const std::string& Target, const TCodePageText& Page = SystemCodePage());

#if defined(_WIN32)
#include "FileReplacement.h"
#include "Handles.h"

// Raises Exception with a message that names the file, the cause and what to do when the
// archive cannot be written at Target: not a full path, no such folder, or an old archive
// there that cannot be replaced (read-only, open in another program, a folder).
void CheckArchiveTarget(const std::string& Target);

// Raises EInOutError (ERROR_FILENAME_EXCED_RANGE) with ArchivePathLengthProblem's message
// when it has one. Part of CheckArchiveTarget.
void CheckArchivePathLength(const std::string& Target);

// The comment every archive of this program carries ("Quarven settings, MoveQUARVENFiles
// 1.1.0"): it tells the program's archives from other ZIP files (documents such as .docx,
// .odt or .jar are ZIP files too).
std::string ArchiveCommentOfThisProgram();

// Raises Exception ("... exists and is not an archive ...") when an existing file at Target
// is not an archive of this program's, which the export may replace: one that carries its
// comment, an empty file or a ZIP file (by its signature, "PK" 3 4 or "PK" 5 6) under the
// program's extension ".QvZip" (archives of earlier versions carry no comment). Anything
// else, a document or a program, stays untouched. Part of CheckArchiveTarget.
void CheckTargetIsArchive(const std::string& Target);

// Raises EArchiveTargetRefused when Target lies in InstallFolder or BaseFolder or below
// them, the folders the export collects from: a new archive there could replace a settings
// file or the program, and be collected by the next export. Folders are compared by what
// they are (volume and file index), so that another drive letter, a mapped drive, a
// junction or a link to them does not slip past. Target's folder must exist.
void CheckArchiveOutsideCollection(const std::string& Target, const std::string& InstallFolder,
                                   const std::string& BaseFolder);

// The folder the export collects from (InstallFolder or BaseFolder) in which the file Path
// would lie, by name or by what the folders are, as CheckArchiveOutsideCollection judges:
// What is "installation folder" or "settings folder", Folder its canonical name; What is
// empty when Path lies in neither. Path's folder must exist to be found by identity.
struct TCollectedFolder {
  std::string What;
  std::string Folder;
};
TCollectedFolder CollectedFolderHolding(const std::string& Path, const std::string& InstallFolder,
                                        const std::string& BaseFolder);

// Held while one export writes the archive at Target: a second export to the same archive,
// however it spells the archive's path, stops at once with "Another export is writing
// ...". The lock is a hidden file beside the archive (its long name followed by ".lock"),
// created new, held open without sharing and deleted when it closes, so the system lets go
// of it when the process ends in any way. A file already at that name is never taken over
// unless it is provably an earlier lock of this program's (its content says so) that no
// process holds; anything else there stops the export with a message that names it.
class TArchiveLock {
public:
  explicit TArchiveLock(const std::string& Target);

private:
  TFileHandle FFile;
};

// The name of the lock file of the archive at Target: beside it, from its long, full path.
std::string ArchiveLockName(const std::string& Target);

// Makes the finished, checked archive NewFile permanent under Target's name, replacing the
// old archive in one step. An old archive that another program holds for a moment (a virus
// scanner) is waited for, as other held files are; BeforeEachAttempt runs before every
// attempt and may stop the export (by raising). On failure Target is as it was, the new
// file stays one the system deletes, and the message says why (as CheckArchiveTarget's do).
void PutArchiveInPlace(TNewFileUntilPublished& NewFile, const std::string& Target,
                       const std::function<void()>& BeforeEachAttempt);
#endif
