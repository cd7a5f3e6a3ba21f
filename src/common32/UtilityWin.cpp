// The program folder cache, filled from the running executable's path.
#include <windows.h>

#include "Files.h"
#include "Utility.h"

namespace {
std::string ProgramFolderCache;

std::string ExecutableFolder() {
  const std::string Full = RunningExecutablePath();
  // Split by characters: a folder whose name ends in the byte 0x5C (表 in 932) is whole.
  const size_t LastSep = LastSeparatorOf(Full, "\\");
  return IncludeTrailingBackslash(LastSep == std::string::npos ? Full : Full.substr(0, LastSep + 1));
}
}  // namespace

std::string GetProgramFolder() {
  if (ProgramFolderCache.empty()) ProgramFolderCache = ExecutableFolder();
  return ProgramFolderCache;
}

void SetProgramFolder(const std::string& Folder) { ProgramFolderCache = Folder; }

void UtilityFinalize() { ProgramFolderCache.clear(); }
