// Helpers of the archive tests under Wine: reading an archive back with our own reader,
// and keeping archives for the independent checkers (unzip, Python, 7z, bsdtar), which run
// after the Windows tests (check_archives.sh).
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ZipArchive.h"

// The entries of the archive file at Path, read back by the archive's own reader.
std::unique_ptr<TCvZipArchive> ReadBack(const std::string& Path);
std::vector<std::string> StoredNames(const TCvArchive& Archive);

// What the checkers compare the names of a kept archive with: their bytes always (Python
// shows a name without the UTF-8 flag in code page 437, which gives the bytes back); with
// AsUtf8 also the names Python shows, which must then be Names read as UTF-8.
enum class TNamesShown { AsBytesOnly, AsUtf8 };

// Copies the archive to the checkers' folder as <Label>.zip with <Label>.names, the stored
// names it must list, in order (and <Label>.shown, the same, for AsUtf8).
void KeepForCheckers(const std::string& ArchivePath, const std::string& Label, const std::vector<std::string>& Names,
                     TNamesShown Shown = TNamesShown::AsBytesOnly);
// Copies the parts of a set, in order, to the checkers' folder as sets\<Label>.z01,
// <Label>.z02, ... and the last as sets\<Label>.zip, as split archives are named, with
// <Label>.names.
void KeepSetForCheckers(const std::vector<std::string>& PartPaths, const std::string& Label,
                        const std::vector<std::string>& Names);
// The folder of archives made by other tools (zip, 7z, Python) for the tests to read.
std::string ForeignArchivesFolder();

std::string ReadFileBytes(const std::string& Path);
int64_t SizeOfFile(const std::string& Path);

// Count bytes that do not compress (the same for the same Seed), and settings-like text.
std::string RandomBytes(size_t Count, unsigned Seed);
std::string TextOf(size_t Count);
