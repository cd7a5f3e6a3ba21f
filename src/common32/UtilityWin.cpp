// The program folder cache, filled from the running executable's path.
#include <windows.h>

#include "Files.h"
#include "Utility.h"

namespace {
std::string ProgramFolderCache;

std::string ExecutableFolder() {
  const std::string Full = RunningExecutablePath();
  size_t LastSep = Full.find_last_of('\\');
  std::string Folder = LastSep == std::string::npos ? Full : Full.substr(0, LastSep + 1);
  if (Folder.empty() || Folder.back() != '\\') Folder += '\\';
  return Folder;
}
}  // namespace

std::string GetProgramFolder() {
  if (ProgramFolderCache.empty()) ProgramFolderCache = ExecutableFolder();
  return ProgramFolderCache;
}

void SetProgramFolder(const std::string& Folder) { ProgramFolderCache = Folder; }

void UtilityFinalize() { ProgramFolderCache.clear(); }
