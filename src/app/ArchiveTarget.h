// The archive's place: whether an old archive there can be replaced, a new file beside it
// for the export to write, and putting the finished archive in the old one's place. The
// old archive is never touched until the new one is complete.
#pragma once

#include <string>

#include "Exceptions.h"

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
// the new archive is first written beside the target as QVZxxxx.tmp, whose folder
// GetTempFileNameA takes up to MAX_PATH - 14 characters.
constexpr size_t LongestArchivePath = 259;
constexpr size_t LongestArchiveFolder = 246;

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

// A name for a new file in Target's folder that no file has yet ("QVZ....tmp").
std::string NewArchiveNameBeside(const std::string& Target);

// Moves the finished archive NewFile to Target, replacing an old archive there in one
// step; a file another program holds for a moment gets a few seconds. On failure NewFile is
// deleted, Target is as it was, and the message says why (as CheckArchiveTarget's do).
void PutArchiveInPlace(const std::string& NewFile, const std::string& Target);
