// The VirtualStore on Windows: the image file, the policy values, the protected folders.
#include <windows.h>

#include <fstream>
#include <iterator>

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

std::string FileText(const std::string& Path) {
  std::ifstream File(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> ImageOf(const std::string& Path) {
  std::ifstream File(Path, std::ios::binary | std::ios::ate);
  if (!File) return {};
  const std::streamoff Size = File.tellg();
  if (Size <= 0 || static_cast<size_t>(Size) > LargestImageRead) return {};
  std::vector<uint8_t> Bytes(static_cast<size_t>(Size));
  File.seekg(0);
  File.read(reinterpret_cast<char*>(Bytes.data()), Size);
  return File ? Bytes : std::vector<uint8_t>();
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
