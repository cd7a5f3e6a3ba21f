// The running executable's name from its module path.
#include "ExecutableName.h"
#include "Files.h"

std::string RunningExecutableName() {
  const std::string Full = RunningExecutablePath();
  size_t Separator = Full.find_last_of("\\/");
  return Separator == std::string::npos ? Full : Full.substr(Separator + 1);
}

std::string RunningExecutableBaseName() {
  std::string Name = RunningExecutableName();
  size_t Dot = Name.find_last_of('.');
  return Dot == std::string::npos ? Name : Name.substr(0, Dot);
}
