// The VirtualStore on Windows: the image file, the policy values, the protected folders.
#include <windows.h>

#include <memory>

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

// The facts of the image at Path, read from the file block by block (only what they need,
// never the whole program); no image when it cannot be opened.
TImageFacts FactsOfImage(const std::string& Path) {
  std::unique_ptr<TFileStream> File;
  try {
    File = std::make_unique<TFileStream>(Path, fmOpenRead | fmShareDenyNone);
  } catch (const std::exception&) {  // no such file, or unreadable
    return TImageFacts{};
  }
  const int64_t Size = File->Size();
  return InspectImage([&](uint64_t Offset, uint32_t Count, uint8_t* Out) {
    if (Size < 0 || Offset > static_cast<uint64_t>(Size) || Count > static_cast<uint64_t>(Size) - Offset) return false;
    try {
      File->SetPosition(static_cast<int64_t>(Offset));
      return File->Read(Out, static_cast<int32_t>(Count)) == static_cast<int32_t>(Count);
    } catch (const std::exception&) {
      return false;
    }
  });
}

// An export asks several times; the image is read once for as long as it is the same file
// (its size and last-write time unchanged).
struct TKnownImage {
  std::string Path;
  uint64_t Size = 0;
  uint64_t Written = 0;
  TImageFacts Facts;
};

TImageFacts CachedFactsOfImage(const std::string& Path) {
  static TKnownImage Known;
  WIN32_FILE_ATTRIBUTE_DATA Data;
  if (!GetFileAttributesExA(Path.c_str(), GetFileExInfoStandard, &Data)) return TImageFacts{};
  const uint64_t Size = (static_cast<uint64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow;
  const uint64_t Written =
      (static_cast<uint64_t>(Data.ftLastWriteTime.dwHighDateTime) << 32) | Data.ftLastWriteTime.dwLowDateTime;
  if (Known.Path != Path || Known.Size != Size || Known.Written != Written) {
    Known = TKnownImage{Path, Size, Written, FactsOfImage(Path)};
  }
  return Known.Facts;
}
}  // namespace

bool IsQuarvenVirtualized(const std::string& InstallFolder) {
  if (GetWindowsKind() < wkVista) return false;
  // A missing value is the default, which is on.
  if (RegReadIntegerDef(HKEY_LOCAL_MACHINE, PolicyKey, "EnableLUA", 1) == 0) return false;
  if (RegReadIntegerDef(HKEY_LOCAL_MACHINE, PolicyKey, "EnableVirtualization", 1) == 0) return false;
  const std::string Program = IncludeTrailingBackslash(InstallFolder) + "kvd.exe";
  const TImageFacts Facts = CachedFactsOfImage(Program);
  return IsVirtualizedImage(Facts, Facts.HasManifest ? std::string() : FileText(Program + ".manifest"));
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
