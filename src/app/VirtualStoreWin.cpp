// The VirtualStore on Windows: the image file, the policy values, the protected folders.
#include <windows.h>

#include "FileStream.h"
#include "Files.h"
#include "Ldsysutl.h"
#include "Registry.h"
#include "SystemVersion.h"
#include "VirtualStore.h"

namespace {
constexpr int32_t CsidlProgramFiles = 0x0026;
constexpr int32_t CsidlProgramFilesX86 = 0x002A;
constexpr int32_t CsidlCommonAppData = 0x0023;
const char* const PolicyKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr size_t LargestImageRead = 256u << 20;

// The bytes of the file at Path; none when it cannot be read or is larger than Largest.
// (Through the platform's file stream: the C++ streams would add a third to the program.)
std::string FileBytes(const std::string& Path, size_t Largest) {
  try {
    TFileStream File(Path, fmOpenRead | fmShareDenyNone);
    const int64_t Size = File.Size();
    if (Size <= 0 || static_cast<size_t>(Size) > Largest) return std::string();
    std::string Bytes(static_cast<size_t>(Size), '\0');
    return File.Read(Bytes.data(), static_cast<int32_t>(Size)) == Size ? Bytes : std::string();
  } catch (const std::exception&) {  // no such file, or unreadable: nothing to read
    return std::string();
  }
}

std::string FileText(const std::string& Path) { return FileBytes(Path, 1u << 20); }

std::vector<uint8_t> ImageOf(const std::string& Path) {
  const std::string Bytes = FileBytes(Path, LargestImageRead);
  return std::vector<uint8_t>(Bytes.begin(), Bytes.end());
}
}  // namespace

bool IsQuarvenVirtualized(const std::string& InstallFolder) {
  if (GetWindowsKind() < wkVista) return false;
  // A missing value is the default, which is on.
  if (RegReadIntegerDef(HKEY_LOCAL_MACHINE, PolicyKey, "EnableLUA", 1) == 0) return false;
  if (RegReadIntegerDef(HKEY_LOCAL_MACHINE, PolicyKey, "EnableVirtualization", 1) == 0) return false;
  const std::string Program = IncludeTrailingBackslash(InstallFolder) + "kvd.exe";
  return IsVirtualizedImage(InspectImage(ImageOf(Program)), FileText(Program + ".manifest"));
}

bool IsVirtualizedLocation(const std::string& Folder) {
  for (const int32_t Csidl : {CsidlProgramFiles, CsidlProgramFilesX86, CsidlCommonAppData, CsidlWindows}) {
    if (IsInFolder(Folder, GetSpecialFolder(Csidl))) return true;
  }
  return false;
}

std::string VirtualStoreFolder(const std::string& Folder) {
  const std::string Local = GetLocalAppDataFolder();
  return Local.empty() ? std::string() : VirtualStoreFolderOf(Folder, Local);
}
