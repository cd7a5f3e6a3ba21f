// Questions about files and folders by path.
#pragma once

#include <string>

// True when Path names an existing folder (the empty text names none).
bool DirectoryExists(const std::string& Path);
// True when Path names an existing file; a folder of that name does not count.
bool FileExists(const std::string& Path);
// Path with a backslash added when it does not already end with one.
std::string IncludeTrailingBackslash(const std::string& Path);
