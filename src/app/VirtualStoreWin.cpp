// The VirtualStore on Windows: the image file, the policy values, the protected folders.
#include <windows.h>

#include <objbase.h>
#include <xmllite.h>

#include <memory>
#include <string>
#include <utility>

#include "FileStream.h"
#include "Files.h"
#include "Ldsysutl.h"
#include "Paths.h"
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

// The interface of the system's XML reader, as xmllite.h declares it (the GUID is given
// here: the import library that would define it is not linked).
constexpr GUID XmlReaderInterface = {0x7279fc81, 0x709d, 0x4095, {0xb6, 0x3d, 0x69, 0xfe, 0x4b, 0x0d, 0x90, 0x30}};
using TCreateXmlReader = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

// XmlLite's factory, loaded once from the system folder (never by a bare name, which would
// search the program's folder first); none where the system lacks it.
TCreateXmlReader XmlReaderFactory() {
  static const TCreateXmlReader Factory = [] {
    HMODULE Library = LoadLibraryExW(L"xmllite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return Library ? reinterpret_cast<TCreateXmlReader>(
                         reinterpret_cast<void*>(GetProcAddress(Library, "CreateXmlReader")))
                   : nullptr;
  }();
  return Factory;
}

template <typename T>
struct TComRelease {
  T* Object = nullptr;
  ~TComRelease() {
    if (Object) Object->Release();
  }
};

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
  return InspectImage(
      [&](uint64_t Offset, uint32_t Count, uint8_t* Out) {
        if (Size < 0 || Offset > static_cast<uint64_t>(Size) || Count > static_cast<uint64_t>(Size) - Offset) {
          return false;
        }
        try {
          File->SetPosition(static_cast<int64_t>(Offset));
          return File->Read(Out, static_cast<int32_t>(Count)) == static_cast<int32_t>(Count);
        } catch (const std::exception&) {
          return false;
        }
      },
      XmlManifestDeclaresExecutionLevel);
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
  return IsVirtualizedImage(Facts, Facts.HasManifest ? std::string() : FileText(Program + ".manifest"),
                            XmlManifestDeclaresExecutionLevel);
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

bool XmlManifestDeclaresExecutionLevel(const std::string& Text) {
  const TCreateXmlReader Create = XmlReaderFactory();
  if (!Create || Text.empty()) return ManifestDeclaresExecutionLevel(Text);
  // UTF-16 big-endian goes to the reader as little-endian, which every version of it reads
  // (Wine's reads no other).
  std::string Manifest = Text;
  if (Manifest.size() >= 2 && static_cast<uint8_t>(Manifest[0]) == 0xFE && static_cast<uint8_t>(Manifest[1]) == 0xFF) {
    for (size_t I = 0; I + 1 < Manifest.size(); I += 2) std::swap(Manifest[I], Manifest[I + 1]);
  }
  TComRelease<IStream> Stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &Stream.Object))) return ManifestDeclaresExecutionLevel(Manifest);
  ULONG Written = 0;
  LARGE_INTEGER Start{};
  if (FAILED(Stream.Object->Write(Manifest.data(), static_cast<ULONG>(Manifest.size()), &Written)) ||
      FAILED(Stream.Object->Seek(Start, STREAM_SEEK_SET, nullptr))) {
    return ManifestDeclaresExecutionLevel(Manifest);
  }
  TComRelease<IXmlReader> Reader;
  if (FAILED(Create(XmlReaderInterface, reinterpret_cast<void**>(&Reader.Object), nullptr)) ||
      FAILED(Reader.Object->SetInput(Stream.Object))) {
    return ManifestDeclaresExecutionLevel(Manifest);
  }
  // Document type definitions are refused (XmlLite's default): no entity expands the text.
  XmlNodeType Node;
  while (Reader.Object->Read(&Node) == S_OK) {
    if (Node != XmlNodeType_Element) continue;
    const WCHAR* Name = nullptr;
    UINT Length = 0;
    if (SUCCEEDED(Reader.Object->GetLocalName(&Name, &Length)) && Name &&
        std::wstring(Name, Length) == L"requestedExecutionLevel") {
      return true;
    }
  }
  return false;
}