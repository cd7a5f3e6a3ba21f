// Outside Windows there is no version record: the version calls fail and the registry
// holds nothing, so the running system classifies as unknown.
#include "SystemVersion.h"

TWindowsVersionSource SystemWindowsVersionSource() {
  TWindowsVersionSource Source;
  Source.GetVersion = [](uint32_t, TOSVersionRecord&) { return false; };
  Source.RuntimeMinorVersion = [] { return 0u; };
  Source.Registry.ReadString = [](const std::string&, const std::string& Default) { return Default; };
  Source.Registry.ReadInteger = [](const std::string&, int32_t Default) { return Default; };
  return Source;
}
