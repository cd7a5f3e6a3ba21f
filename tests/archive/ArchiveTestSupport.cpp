/*
 * Gives the archive tests their input and keeps their output. Archives go to folders found from
 * the program's own path rather than the current folder, so the tests can be started from
 * anywhere. A kept archive is copied under a label next to a list of the names it must show, and a
 * failed copy throws, which fails the test that asked for it. The rest reads files back whole and
 * makes content that is the same in each run.
 */
#include "ArchiveTestSupport.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

#include "FileStream.h"
#include "Paths.h"

namespace {
std::string BuildFolder() {
  char Path[MAX_PATH];
  DWORD Length = GetModuleFileNameA(nullptr, Path, MAX_PATH);
  // The program's folder (bin), then the folder that holds it: the build folder.
  return FolderOf(ExcludeTrailingBackslash(FolderOf(std::string(Path, Length))));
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

namespace {
void Keep(const std::string& From, const std::string& To) {
  // FALSE lets the copy replace the one left by an earlier run.
  if (!CopyFileA(From.c_str(), To.c_str(), FALSE)) throw std::runtime_error("cannot keep " + From);
}

void KeepNames(const std::string& Path, const std::vector<std::string>& Names) {
  // Binary mode keeps the line ends as a bare \n; text mode would write \r\n on Windows.
  std::ofstream List(Path, std::ios::binary);
  for (const std::string& N : Names) List << N << "\n";
}
}  // namespace

void KeepForCheckers(const std::string& ArchivePath, const std::string& Label, const std::vector<std::string>& Names,
                     TNamesShown Shown) {
  const std::string Folder = BuildFolder() + "checked-archives\\";
  // The result is not looked at, since the folder usually exists already; if it could not be made,
  // the copy below throws.
  CreateDirectoryA(Folder.c_str(), nullptr);
  Keep(ArchivePath, Folder + Label + ".zip");
  KeepNames(Folder + Label + ".names", Names);
  if (Shown == TNamesShown::AsUtf8) KeepNames(Folder + Label + ".shown", Names);
}

void KeepSetForCheckers(const std::vector<std::string>& PartPaths, const std::string& Label,
                        const std::vector<std::string>& Names) {
  const std::string Folder = BuildFolder() + "checked-archives\\sets\\";
  // CreateDirectoryA makes one level at a time, so the parent comes first.
  CreateDirectoryA((BuildFolder() + "checked-archives").c_str(), nullptr);
  CreateDirectoryA(Folder.c_str(), nullptr);
  // Three parts become .z01, .z02 and .zip. PartPaths must hold at least one path, as back() is
  // read after the loop.
  for (size_t I = 0; I + 1 < PartPaths.size(); ++I) {
    char Extension[8];
    snprintf(Extension, sizeof Extension, ".z%02u", static_cast<unsigned>(I + 1));
    Keep(PartPaths[I], Folder + Label + Extension);
  }
  Keep(PartPaths.back(), Folder + Label + ".zip");
  KeepNames(Folder + Label + ".names", Names);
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
  // -1 tells a missing file from an empty one, which gives 0.
  if (!GetFileAttributesExA(Path.c_str(), GetFileExInfoStandard, &Data)) return -1;
  return (static_cast<int64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow;
}

std::string RandomBytes(size_t Count, unsigned Seed) {
  std::mt19937 Random(Seed);
  std::string Bytes(Count, '\0');
  for (char& C : Bytes) C = static_cast<char>(Random() & 0xFF);
  return Bytes;
}

std::string TextOf(size_t Count) {
  std::string Text;
  while (Text.size() < Count) Text += "[Settings]\r\nColour=Blue\r\nWindow=100,200,300,400\r\n";
  // The loop overshoots by up to one block of 49 bytes, so the cut may fall inside a line.
  return Text.substr(0, Count);
}
