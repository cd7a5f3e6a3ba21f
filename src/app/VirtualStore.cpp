// The image rules of the VirtualStore: headers, resources and manifests read from bytes.
#include "VirtualStore.h"

#include <algorithm>
#include <cctype>

#include "TextCompare.h"

namespace {
constexpr uint16_t MachineI386 = 0x014C;
constexpr uint32_t ManifestResourceType = 24;  // RT_MANIFEST
constexpr int ResourceDirectoryIndex = 2;

// Little-endian reads that answer 0 outside the bytes: a damaged image is read as far as
// it goes and then found wanting, never read past its end.
class TImageBytes {
public:
  explicit TImageBytes(const std::vector<uint8_t>& Bytes) : FBytes(Bytes) {}
  bool Has(uint64_t Offset, uint64_t Count) const { return Offset + Count <= FBytes.size(); }
  uint16_t U16(uint64_t Offset) const {
    return Has(Offset, 2) ? static_cast<uint16_t>(FBytes[Offset] | (FBytes[Offset + 1] << 8)) : 0;
  }
  uint32_t U32(uint64_t Offset) const {
    return Has(Offset, 4) ? static_cast<uint32_t>(U16(Offset) | (static_cast<uint32_t>(U16(Offset + 2)) << 16)) : 0;
  }
  std::string Text(uint64_t Offset, uint32_t Count) const {
    if (!Has(Offset, Count)) return std::string();
    return std::string(FBytes.begin() + static_cast<std::ptrdiff_t>(Offset),
                       FBytes.begin() + static_cast<std::ptrdiff_t>(Offset + Count));
  }

private:
  const std::vector<uint8_t>& FBytes;
};

struct TSection {
  uint32_t VirtualAddress, RawOffset, RawSize;
};

// The file offset of a relative virtual address, or -1 when no section holds it.
int64_t FileOffsetOf(uint32_t Rva, const std::vector<TSection>& Sections) {
  for (const TSection& S : Sections) {
    // Only what the file holds can be read: the raw data, not the zeros beyond it.
    if (Rva >= S.VirtualAddress && Rva - S.VirtualAddress < S.RawSize) {
      return static_cast<int64_t>(S.RawOffset) + (Rva - S.VirtualAddress);
    }
  }
  return -1;
}

// The entries of the resource directory at Offset (relative to the resource section,
// which starts at Base): each entry's id or name field and its data or subdirectory field.
std::vector<std::pair<uint32_t, uint32_t>> DirectoryEntries(const TImageBytes& B, uint64_t Base, uint32_t Offset) {
  std::vector<std::pair<uint32_t, uint32_t>> Entries;
  const uint64_t At = Base + Offset;
  const uint32_t Count = static_cast<uint32_t>(B.U16(At + 12)) + B.U16(At + 14);
  for (uint32_t I = 0; I < Count && I < 4096 && B.Has(At + 16 + 8 * I, 8); ++I) {
    Entries.emplace_back(B.U32(At + 16 + 8 * I), B.U32(At + 20 + 8 * I));
  }
  return Entries;
}

// The texts of every manifest resource of the image (usually one).
std::vector<std::string> ManifestResources(const TImageBytes& B, uint64_t Base, const std::vector<TSection>& Sections) {
  constexpr uint32_t SubdirectoryBit = 0x80000000u;
  std::vector<std::string> Manifests;
  for (const auto& [Type, TypeData] : DirectoryEntries(B, Base, 0)) {
    if (Type != ManifestResourceType || !(TypeData & SubdirectoryBit)) continue;
    for (const auto& [Name, NameData] : DirectoryEntries(B, Base, TypeData & ~SubdirectoryBit)) {
      if (!(NameData & SubdirectoryBit)) continue;
      for (const auto& [Language, LanguageData] : DirectoryEntries(B, Base, NameData & ~SubdirectoryBit)) {
        if (LanguageData & SubdirectoryBit) continue;
        const uint32_t DataRva = B.U32(Base + LanguageData), Size = B.U32(Base + LanguageData + 4);
        const int64_t At = FileOffsetOf(DataRva, Sections);
        if (At >= 0 && Size <= (1u << 20)) Manifests.push_back(B.Text(static_cast<uint64_t>(At), Size));
      }
    }
  }
  return Manifests;
}
}  // namespace

TImageFacts InspectImage(const std::vector<uint8_t>& Image) {
  TImageFacts Facts;
  const TImageBytes B(Image);
  if (B.U16(0) != 0x5A4D) return Facts;  // "MZ"
  const uint64_t Pe = B.U32(0x3C);
  if (B.U32(Pe) != 0x00004550) return Facts;  // "PE\0\0"
  const uint64_t FileHeader = Pe + 4;
  const uint16_t Machine = B.U16(FileHeader);
  const uint16_t SectionCount = B.U16(FileHeader + 2);
  const uint16_t OptionalSize = B.U16(FileHeader + 16);
  const uint64_t Optional = FileHeader + 20;
  const uint16_t Magic = B.U16(Optional);
  if ((Magic != 0x10B && Magic != 0x20B) || !B.Has(Optional, OptionalSize)) return Facts;
  Facts.IsImage = true;
  Facts.IsX86 = Machine == MachineI386;

  const uint64_t Directories = Optional + (Magic == 0x10B ? 96 : 112);
  const uint32_t DirectoryCount = B.U32(Optional + (Magic == 0x10B ? 92 : 108));
  if (DirectoryCount <= ResourceDirectoryIndex) return Facts;
  const uint32_t ResourceRva = B.U32(Directories + 8 * ResourceDirectoryIndex);
  if (ResourceRva == 0) return Facts;
  std::vector<TSection> Sections;
  const uint64_t Table = Optional + OptionalSize;
  for (uint16_t I = 0; I < SectionCount && B.Has(Table + 40u * I, 40); ++I) {
    const uint64_t S = Table + 40u * I;
    Sections.push_back({B.U32(S + 12), B.U32(S + 20), B.U32(S + 16)});
  }
  const int64_t Base = FileOffsetOf(ResourceRva, Sections);
  if (Base < 0) return Facts;
  for (const std::string& Manifest : ManifestResources(B, static_cast<uint64_t>(Base), Sections)) {
    if (ManifestDeclaresExecutionLevel(Manifest)) Facts.DeclaresExecutionLevel = true;
  }
  return Facts;
}

bool ManifestDeclaresExecutionLevel(const std::string& Manifest) {
  std::string Text = Manifest;
  if (Text.size() >= 2 && static_cast<uint8_t>(Text[0]) == 0xFF && static_cast<uint8_t>(Text[1]) == 0xFE) {
    // UTF-16, little-endian: the element's name is plain ASCII, one byte of every two.
    std::string Narrow;
    for (size_t I = 2; I + 1 < Text.size(); I += 2) Narrow += Text[I + 1] == 0 ? Text[I] : '?';
    Text = Narrow;
  }
  // The element, with or without a namespace prefix ("<requestedExecutionLevel" or
  // "<ms_asmv2:requestedExecutionLevel").
  for (size_t At = Text.find("requestedExecutionLevel"); At != std::string::npos;
       At = Text.find("requestedExecutionLevel", At + 1)) {
    size_t Before = At;
    while (Before > 0 && (std::isalnum(static_cast<unsigned char>(Text[Before - 1])) || Text[Before - 1] == '_' ||
                          Text[Before - 1] == ':' || Text[Before - 1] == '-' || Text[Before - 1] == '.')) {
      --Before;
    }
    if (Before > 0 && Text[Before - 1] == '<') return true;
  }
  return false;
}

bool IsVirtualizedImage(const TImageFacts& Image, const std::string& ManifestBeside) {
  return Image.IsImage && Image.IsX86 && !Image.DeclaresExecutionLevel &&
         !ManifestDeclaresExecutionLevel(ManifestBeside);
}

bool IsInFolder(const std::string& Path, const std::string& Folder) {
  if (Folder.empty()) return false;
  const std::string Prefix = Folder.back() == '\\' ? Folder : Folder + '\\';
  const std::string Whole = Path.empty() || Path.back() == '\\' ? Path : Path + '\\';
  return Whole.size() >= Prefix.size() && SameTextIgnoringCase(std::string_view(Whole).substr(0, Prefix.size()), Prefix);
}

std::string VirtualStoreFolderOf(const std::string& Folder, const std::string& LocalAppData) {
  if (Folder.size() < 3 || Folder[1] != ':' || Folder[2] != '\\' || !std::isalpha(static_cast<unsigned char>(Folder[0]))) {
    return std::string();
  }
  std::string Store = LocalAppData;
  if (Store.empty() || Store.back() != '\\') Store += '\\';
  return Store + "VirtualStore" + Folder.substr(2);
}
