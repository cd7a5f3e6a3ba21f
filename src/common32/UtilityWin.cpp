// The program folder cache, filled from the running executable's path.
#include <windows.h>

#include <vector>

#include "Utility.h"

namespace {
std::string ProgramFolderCache;

std::string ExecutableFolder() {
  // Grow the buffer until the path fits: a long install path must not be cut short.
  std::vector<char> Path(MAX_PATH);
  for (;;) {
    DWORD Length = GetModuleFileNameA(nullptr, Path.data(), static_cast<DWORD>(Path.size()));
    if (Length == 0) throw EInOutError("Cannot find the program's own file", GetLastError());
    if (Length < Path.size()) {
      std::string Full(Path.data(), Length);
      size_t LastSep = Full.find_last_of('\\');
      std::string Folder = LastSep == std::string::npos ? Full : Full.substr(0, LastSep + 1);
      if (Folder.empty() || Folder.back() != '\\') Folder += '\\';
      return Folder;
    }
    Path.resize(Path.size() * 2);
  }
}
}  // namespace

std::string GetProgramFolder() {
  if (ProgramFolderCache.empty()) ProgramFolderCache = ExecutableFolder();
  return ProgramFolderCache;
}

void SetProgramFolder(const std::string& Folder) { ProgramFolderCache = Folder; }

void UtilityFinalize() { ProgramFolderCache.clear(); }
