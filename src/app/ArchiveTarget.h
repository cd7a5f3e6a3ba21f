// The archive's place: whether an old archive there can be replaced, one export at a time
// per archive, and putting the finished archive in the old one's place. The old archive is
// never touched until the new one is complete.
#pragma once

#include <string>

#include "Exceptions.h"
#include "FileReplacement.h"
#include "Handles.h"

// A place for the archive that the command line or the user must change: unattended, the
// program exits as for bad arguments.
class EArchiveTargetRefused : public Exception {
public:
  using Exception::Exception;
};

// Raises Exception with a message that names the file, the cause and what to do when the
// archive cannot be written at Target: not a full path, no such folder, or an old archive
// there that cannot be replaced (read-only, open in another program, a folder).
void CheckArchiveTarget(const std::string& Target);

// The longest archive path this program writes in full, and the longest folder for one:
// beside the target lie its lock file (the target's name followed by ".lock") and the new
// archive, first written as QVZxxxx.tmp; every path must fit in MAX_PATH - 1 characters.
constexpr size_t LongestArchivePath = 259 - 5;
constexpr size_t LongestArchiveFolder = 259 - 11;

// Raises EInOutError when Target, or the temporary file beside it, is longer than the
// system's path buffers hold: "The path ... is too long for this program (at most N
// characters): choose a shorter folder". Part of CheckArchiveTarget.
void CheckArchivePathLength(const std::string& Target);

// Raises Exception when an existing file at Target is not a ZIP archive by its signature
// ("PK" 3 4 or, for an empty archive, "PK" 5 6): the export would replace a program or a
// document. An empty file counts as an archive only under this program's extension
// ".QvZip". Part of CheckArchiveTarget.
void CheckTargetIsArchive(const std::string& Target);

// Raises EArchiveTargetRefused when Target lies in InstallFolder or BaseFolder or below
// them, the folders the export collects from: a new archive there could replace a settings
// file or the program, and be collected by the next export. Target's folder must exist.
void CheckArchiveOutsideCollection(const std::string& Target, const std::string& InstallFolder,
                                   const std::string& BaseFolder);

// Held while one export writes the archive at Target: a second export to the same archive
// stops at once with "Another export is writing ...". The lock is a hidden file beside the
// archive (its name followed by ".lock") held open without sharing and deleted on closing,
// so the system lets go of it when the process ends in any way.
class TArchiveLock {
public:
  explicit TArchiveLock(const std::string& Target);

private:
  TFileHandle FFile;
};

// The name of the lock file of the archive at Target.
std::string ArchiveLockName(const std::string& Target);

// Moves the finished, checked archive NewFile over Target in one step; a file another
// program holds for a moment gets a few seconds. On failure Target is as it was, and the
// message says why (as CheckArchiveTarget's do).
void PutArchiveInPlace(TNewFileBeside& NewFile, const std::string& Target);
