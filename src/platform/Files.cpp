// Path text helpers.
#include "Files.h"

std::string IncludeTrailingBackslash(const std::string& Path) {
  if (!Path.empty() && Path.back() == '\\') return Path;
  return Path + '\\';
}
