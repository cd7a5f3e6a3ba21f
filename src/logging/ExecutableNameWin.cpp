// The running executable's name from its module path.
#include <windows.h>

#include <vector>

#include "Exceptions.h"
#include "ExecutableName.h"

// Fetches the module path from Windows, keeps the part after the last separator, and lets the
// base-name function cut that at its last dot.
std::string RunningExecutableName() {
  std::vector<char> Path(MAX_PATH);
  for (;;) {
    DWORD Length = GetModuleFileNameA(nullptr, Path.data(), static_cast<DWORD>(Path.size()));
    if (Length == 0) throw EInOutError("Cannot find the program's own file", GetLastError());
    // A truncated path fills the whole buffer, so a length equal to its size means trying again
    // with twice the room.
    if (Length < Path.size()) {
      std::string Full(Path.data(), Length);
      size_t Separator = Full.find_last_of("\\/");
      return Separator == std::string::npos ? Full : Full.substr(Separator + 1);
    }
    Path.resize(Path.size() * 2);
  }
}

std::string RunningExecutableBaseName() {
  std::string Name = RunningExecutableName();
  size_t Dot = Name.find_last_of('.');
  return Dot == std::string::npos ? Name : Name.substr(0, Dot);
}
