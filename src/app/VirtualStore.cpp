// The image rules of the VirtualStore: headers, resources and manifests read from bytes.
#include "VirtualStore.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "Paths.h"
#include "TextCompare.h"

namespace {
constexpr uint16_t MachineI386 = 0x014C;
constexpr uint32_t ManifestResourceType = 24;  // RT_MANIFEST
constexpr int ResourceDirectoryIndex = 2;

constexpr uint32_t ProcessManifestId = 1;    // CREATEPROCESS_MANIFEST_RESOURCE_ID
constexpr uint16_t LargestSectionCount = 96;  // the loader refuses more
constexpr uint32_t LargestManifest = 1u << 20;
constexpr uint32_t SubdirectoryBit = 0x80000000u;

// A block of the image read at once, with little-endian reads that answer 0 outside it.
// Every block has a bounded size, so that a hostile image costs little to read.
class TImageBlock {
public:
  TImageBlock(const TImageReader& Read, uint64_t Offset, uint32_t Count) {
    FBytes.resize(Count);
    if (Count > 0 && !Read(Offset, Count, FBytes.data())) FBytes.clear();
  }
  bool Valid() const { return !FBytes.empty(); }
  uint16_t U16(size_t At) const { return At + 2 <= FBytes.size() ? static_cast<uint16_t>(FBytes[At] | (FBytes[At + 1] << 8)) : 0; }
  uint32_t U32(size_t At) const {
    return At + 4 <= FBytes.size() ? static_cast<uint32_t>(U16(At) | (static_cast<uint32_t>(U16(At + 2)) << 16)) : 0;
  }
  std::string Text() const { return std::string(FBytes.begin(), FBytes.end()); }

private:
  std::vector<uint8_t> FBytes;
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

// The resource section as the loader walks it for the process's manifest: three levels
// (type, name, language), each a directory of 16 bytes and its entries, named ones first.
class TResourceWalk {
public:
  TResourceWalk(const TImageReader& Read, uint64_t Base) : FRead(Read), FBase(Base) {}

  // The data field of the entry with the numeric Id in the directory at Offset (the first
  // entry of all when Id is 0); 0 when there is none. Damaged() tells a directory visited
  // twice (a loop) from a missing entry.
  uint32_t Entry(uint32_t Offset, uint32_t Id) {
    if (std::find(FVisited.begin(), FVisited.end(), Offset) != FVisited.end()) {
      FDamaged = true;
      return 0;
    }
    FVisited.push_back(Offset);
    const TImageBlock Header(FRead, FBase + Offset, 16);
    if (!Header.Valid()) return 0;
    const uint32_t Named = Header.U16(12), Ids = Header.U16(14);
    if (Id == 0) {
      const TImageBlock First(FRead, FBase + Offset + 16, Named + Ids > 0 ? 8 : 0);
      return First.U32(4);
    }
    // The entries with numeric ids follow the named ones: only those are read.
    const TImageBlock Entries(FRead, FBase + Offset + 16 + 8ull * Named, 8 * Ids);
    for (uint32_t I = 0; I < Ids; ++I) {
      if (Entries.U32(8 * I) == Id) return Entries.U32(8 * I + 4);
    }
    return 0;
  }
  bool Damaged() const { return FDamaged; }

private:
  const TImageReader& FRead;
  uint64_t FBase;
  std::vector<uint32_t> FVisited;
  bool FDamaged = false;
};

// The process manifest of the image whose resource section starts at Base, as the loader
// finds it: type RT_MANIFEST, id 1, the first language. Damaged is set for a directory
// that loops or a manifest larger than any real one.
std::optional<std::string> ProcessManifest(const TImageReader& Read, uint64_t Base,
                                           const std::vector<TSection>& Sections, bool& Damaged) {
  TResourceWalk Walk(Read, Base);
  const uint32_t Type = Walk.Entry(0, ManifestResourceType);
  if (!(Type & SubdirectoryBit)) return std::nullopt;
  const uint32_t Name = Walk.Entry(Type & ~SubdirectoryBit, ProcessManifestId);
  Damaged = Walk.Damaged();
  if (Damaged || !(Name & SubdirectoryBit)) return std::nullopt;
  const uint32_t Language = Walk.Entry(Name & ~SubdirectoryBit, 0);
  Damaged = Walk.Damaged();
  if (Damaged || Language == 0 || (Language & SubdirectoryBit)) return std::nullopt;
  const TImageBlock Data(Read, Base + Language, 8);
  const uint32_t DataRva = Data.U32(0), Size = Data.U32(4);
  const int64_t At = FileOffsetOf(DataRva, Sections);
  if (!Data.Valid() || At < 0 || Size > LargestManifest) {
    Damaged = true;
    return std::nullopt;
  }
  const TImageBlock Manifest(Read, static_cast<uint64_t>(At), Size);
  if (Size > 0 && !Manifest.Valid()) {
    Damaged = true;
    return std::nullopt;
  }
  return Manifest.Text();
}
}  // namespace

TImageFacts InspectImage(const TImageReader& Read, const TManifestRule& Declares) {
  TImageFacts Facts;
  const TImageBlock Dos(Read, 0, 64);
  if (Dos.U16(0) != 0x5A4D) return Facts;  // "MZ"
  const uint64_t Pe = Dos.U32(0x3C);
  const TImageBlock Headers(Read, Pe, 24);
  if (Headers.U32(0) != 0x00004550) return Facts;  // "PE\0\0"
  const uint16_t Machine = Headers.U16(4);
  const uint16_t SectionCount = Headers.U16(6);
  const uint16_t OptionalSize = Headers.U16(20);
  const TImageBlock Optional(Read, Pe + 24, OptionalSize);
  const uint16_t Magic = Optional.U16(0);
  if ((Magic != 0x10B && Magic != 0x20B) || !Optional.Valid() || SectionCount > LargestSectionCount) return Facts;
  Facts.IsImage = true;
  Facts.IsX86 = Machine == MachineI386;

  const size_t Directories = Magic == 0x10B ? 96 : 112;
  const uint32_t DirectoryCount = Optional.U32(Magic == 0x10B ? 92 : 108);
  if (DirectoryCount <= ResourceDirectoryIndex) return Facts;
  const uint32_t ResourceRva = Optional.U32(Directories + 8 * ResourceDirectoryIndex);
  if (ResourceRva == 0) return Facts;
  const TImageBlock Table(Read, Pe + 24 + OptionalSize, 40u * SectionCount);
  std::vector<TSection> Sections;
  for (uint16_t I = 0; I < SectionCount && Table.Valid(); ++I) {
    Sections.push_back({Table.U32(40u * I + 12), Table.U32(40u * I + 20), Table.U32(40u * I + 16)});
  }
  const int64_t Base = FileOffsetOf(ResourceRva, Sections);
  if (Base < 0) return Facts;
  bool Damaged = false;
  const std::optional<std::string> Manifest = ProcessManifest(Read, static_cast<uint64_t>(Base), Sections, Damaged);
  if (Damaged) return TImageFacts{};  // a hostile or broken resource section: no image Windows runs
  Facts.HasManifest = Manifest.has_value();
  Facts.DeclaresExecutionLevel = Manifest && Declares(*Manifest);
  return Facts;
}

TImageFacts InspectImage(const std::vector<uint8_t>& Image, const TManifestRule& Declares) {
  return InspectImage(
      [&Image](uint64_t Offset, uint32_t Count, uint8_t* Out) {
        if (Offset > Image.size() || Count > Image.size() - Offset) return false;
        std::copy_n(Image.begin() + static_cast<std::ptrdiff_t>(Offset), Count, Out);
        return true;
      },
      Declares);
}

namespace {
// Text with every comment ("<!-- ... -->") and character data section ("<![CDATA[ ...
// ]]>") removed; one left open runs to the end.
std::string WithoutCommentsAndCharacterData(const std::string& Text) {
  std::string Kept;
  size_t At = 0;
  while (At < Text.size()) {
    const size_t Comment = Text.find("<!--", At), Data = Text.find("<![CDATA[", At);
    const size_t Start = std::min(Comment, Data);
    if (Start == std::string::npos) break;
    Kept.append(Text, At, Start - At);
    const size_t End = Start == Comment ? Text.find("-->", Start + 4) : Text.find("]]>", Start + 9);
    At = End == std::string::npos ? Text.size() : End + 3;
  }
  if (At < Text.size()) Kept.append(Text, At, std::string::npos);
  return Kept;
}
}  // namespace

bool ManifestDeclaresExecutionLevel(const std::string& Manifest) {
  std::string Text = Manifest;
  const auto Byte = [&](size_t I) { return static_cast<uint8_t>(Text[I]); };
  const bool Utf16Little = Text.size() >= 2 && Byte(0) == 0xFF && Byte(1) == 0xFE;
  const bool Utf16Big = Text.size() >= 2 && Byte(0) == 0xFE && Byte(1) == 0xFF;
  if (Utf16Little || Utf16Big) {
    // UTF-16 with its byte order mark, as the system reads it: the markup is plain ASCII,
    // one byte of every two; any other character stands as '?'.
    std::string Narrow;
    for (size_t I = 2; I + 1 < Text.size(); I += 2) {
      const char Low = Utf16Little ? Text[I] : Text[I + 1], High = Utf16Little ? Text[I + 1] : Text[I];
      Narrow += High == 0 ? Low : '?';
    }
    Text = Narrow;
  }
  // Comments and character data are text, not elements: Visual Studio's template manifest
  // holds the element commented out.
  Text = WithoutCommentsAndCharacterData(Text);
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

bool IsVirtualizedImage(const TImageFacts& Image, const std::string& ManifestBeside, const TManifestRule& Declares) {
  // As the loader does: an embedded manifest is the program's, and one beside it is read
  // only when there is none.
  const bool Level = Image.HasManifest ? Image.DeclaresExecutionLevel : Declares(ManifestBeside);
  return Image.IsImage && Image.IsX86 && !Level;
}

std::string VirtualStoreFolderOf(const std::string& Folder, const std::string& LocalAppData,
                                 const TCodePageText& Page) {
  if (!HasDrive(Folder) || Folder.size() < 3 || Folder[2] != '\\') return std::string();
  // A local application data folder whose last character ends in the byte of '\' (the
  // Japanese 表, in a user's name) has no backslash after it yet.
  return IncludeTrailingBackslash(LocalAppData, Page) + "VirtualStore" + Folder.substr(2);
}
