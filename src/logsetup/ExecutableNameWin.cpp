// The running executable's name from its module path.
#include "ExecutableName.h"
#include "Files.h"

// Split by characters: a folder whose name ends in the byte 0x5C (表 in 932) holds no
// separator.
std::string RunningExecutableName() { return FileNameOf(RunningExecutablePath()); }

std::string RunningExecutableBaseName() {
  const std::string Name = RunningExecutableName();
  return Name.substr(0, LastSeparatorOf(Name, "."));
}
