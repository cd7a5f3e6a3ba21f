// The system's answers for the Windows version classification: the version record and
// the registry values under the local machine's "Windows NT\CurrentVersion" key.
#include <windows.h>

#include "Registry.h"
#include "SystemVersion.h"

static_assert(sizeof(OSVERSIONINFOEXA) == ExtendedVersionRecordSize, "extended version record");
static_assert(sizeof(OSVERSIONINFOA) == BasicVersionRecordSize, "basic version record");

namespace {
const char* const CurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

bool CallGetVersion(uint32_t RecordSize, TOSVersionRecord& Record) {
  OSVERSIONINFOEXA Info{};
  Info.dwOSVersionInfoSize = RecordSize;
  if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&Info))) return false;
  Record.MajorVersion = Info.dwMajorVersion;
  Record.MinorVersion = Info.dwMinorVersion;
  Record.PlatformId = Info.dwPlatformId;
  Record.CSDVersion = Info.szCSDVersion;
  // Zero for the basic record: the system fills the product type only in the extended one.
  Record.ProductType = Info.wProductType;
  return true;
}

uint32_t RuntimeMinor() {
  OSVERSIONINFOA Info{};
  Info.dwOSVersionInfoSize = sizeof Info;
  return GetVersionExA(&Info) ? Info.dwMinorVersion : 0;
}
}  // namespace

TWindowsVersionSource SystemWindowsVersionSource() {
  TWindowsVersionSource Source;
  Source.GetVersion = CallGetVersion;
  Source.RuntimeMinorVersion = RuntimeMinor;
  Source.Registry.ReadString = [](const std::string& Name, const std::string& Default) {
    return RegReadStringDef(HKEY_LOCAL_MACHINE, CurrentVersionKey, Name, Default);
  };
  Source.Registry.ReadInteger = [](const std::string& Name, int32_t Default) {
    return RegReadIntegerDef(HKEY_LOCAL_MACHINE, CurrentVersionKey, Name, Default);
  };
  return Source;
}
