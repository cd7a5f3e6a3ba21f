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

// Copies the archive to the checkers' folder as <Label>.zip with <Label>.names, the stored
// names it must list, in order.
void KeepForCheckers(const std::string& ArchivePath, const std::string& Label, const std::vector<std::string>& Names);
// The folder of archives made by other tools (zip, 7z, Python) for the tests to read.
std::string ForeignArchivesFolder();

std::string ReadFileBytes(const std::string& Path);
int64_t SizeOfFile(const std::string& Path);
