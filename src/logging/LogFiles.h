// The file operations the file appenders need, kept apart so that the appenders stay
// portable: Windows file handles with share modes on Windows, the C library elsewhere.
#pragma once

#include <memory>
#include <string>

#include "Streams.h"

// Opens FileName for reading and writing while others may read it but not write it.
// Append and an existing file: positioned at its end. Otherwise its folder is created when
// missing and the file is created empty first. Raises the platform's file errors.
std::unique_ptr<TStream> OpenLogFile(const std::string& FileName, bool Append);
bool LogFileExists(const std::string& FileName);
// Deletes FileName when it exists; true when no such file is left.
bool DeleteLogFile(const std::string& FileName);
// Renames From to To (which must not exist); true when it worked.
bool RenameLogFile(const std::string& From, const std::string& To);
// The whole of FileName as bytes; false when it cannot be read (missing, no right).
bool ReadLogConfigFile(const std::string& FileName, std::string& Text);
