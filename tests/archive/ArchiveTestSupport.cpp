#include "ArchiveTestSupport.h"

#include <fstream>
#include <stdexcept>

#include "FileStream.h"

namespace {
std::string BuildFolder() {
  char Path[MAX_PATH];
  DWORD Length = GetModuleFileNameA(nullptr, Path, MAX_PATH);
  std::string Own(Path, Length);
  Own.erase(Own.find_last_of('\\'));      // ...\bin
  return Own.substr(0, Own.find_last_of('\\') + 1);  // the build folder
}
}  // namespace

std::unique_ptr<TCvZipArchive> ReadBack(const std::string& Path) {
  auto Archive = std::make_unique<TCvZipArchive>(Path, fmOpenRead | fmShareDenyNone);
  Archive->Load();
  return Archive;
}

std::vector<std::string> StoredNames(const TCvArchive& Archive) {
  std::vector<std::string> Names;
  for (int I = 0; I < Archive.Count(); ++I) Names.push_back(Archive.Item(I).StoredName());
  return Names;
}

void KeepForCheckers(const std::string& ArchivePath, const std::string& Label, const std::vector<std::string>& Names) {
  const std::string Folder = BuildFolder() + "checked-archives\\";
  CreateDirectoryA(Folder.c_str(), nullptr);
  if (!CopyFileA(ArchivePath.c_str(), (Folder + Label + ".zip").c_str(), FALSE)) {
    throw std::runtime_error("cannot keep " + ArchivePath);
  }
  std::ofstream List(Folder + Label + ".names", std::ios::binary);
  for (const std::string& N : Names) List << N << "\n";
}

std::string ForeignArchivesFolder() { return BuildFolder() + "foreign-archives\\"; }

std::string ReadFileBytes(const std::string& Path) {
  TFileStream S(Path, fmOpenRead | fmShareDenyNone);
  std::string Bytes(static_cast<size_t>(S.Size()), '\0');
  S.ReadBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
  return Bytes;
}

int64_t SizeOfFile(const std::string& Path) {
  WIN32_FILE_ATTRIBUTE_DATA Data;
  if (!GetFileAttributesExA(Path.c_str(), GetFileExInfoStandard, &Data)) return -1;
  return (static_cast<int64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow;
}
