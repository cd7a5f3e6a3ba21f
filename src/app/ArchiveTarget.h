// The archive's place: whether an old archive there can be replaced, one export at a time
// per archive, and putting the finished archive in the old one's place. The old archive is
// never touched until the new one is complete.
#pragma once

#include <string>

#include "FileReplacement.h"
#include "Handles.h"

// Raises Exception with a message that names the file, the cause and what to do when the
// archive cannot be written at Target: not a full path, no such folder, or an old archive
// there that cannot be replaced (read-only, open in another program, a folder).
void CheckArchiveTarget(const std::string& Target);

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
