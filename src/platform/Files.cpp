// Path text helpers.
#include "Files.h"

// Adds a missing final backslash and splits paths after the last separator; without one, npos + 1
// wraps to 0, so the folder is empty.
std::string IncludeTrailingBackslash(const std::string& Path) {
  if (!Path.empty() && Path.back() == '\\') return Path;
  return Path + '\\';
}

std::string FolderOf(const std::string& Path) { return Path.substr(0, Path.find_last_of("\\/") + 1); }

std::string FileNameOf(const std::string& Path) { return Path.substr(Path.find_last_of("\\/") + 1); }
