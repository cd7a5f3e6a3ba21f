// The archive's place: whether an old archive there can be replaced, a new file beside it
// for the export to write, and putting the finished archive in the old one's place. The
// old archive is never touched until the new one is complete.
#pragma once

#include <string>

// Raises Exception with a message that names the file, the cause and what to do when the
// archive cannot be written at Target: not a full path, no such folder, or an old archive
// there that cannot be replaced (read-only, open in another program, a folder).
void CheckArchiveTarget(const std::string& Target);

// A name for a new file in Target's folder that no file has yet ("QVZ....tmp").
std::string NewArchiveNameBeside(const std::string& Target);

// Moves the finished archive NewFile to Target, replacing an old archive there in one
// step; a file another program holds for a moment gets a few seconds. On failure NewFile is
// deleted, Target is as it was, and the message says why (as CheckArchiveTarget's do).
void PutArchiveInPlace(const std::string& NewFile, const std::string& Target);
