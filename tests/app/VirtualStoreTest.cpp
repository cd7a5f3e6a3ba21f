// The VirtualStore rules: which kvd.exe Windows virtualizes, read from real images built
// by the mingw-w64 compilers (make_kvd_images.sh), and where a folder's VirtualStore copy is.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "VirtualStore.h"

namespace {
std::vector<uint8_t> ImageBytes(const std::string& Name) {
  std::ifstream File(std::string(QV_KVD_IMAGES) + Name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}
}  // namespace

TEST(VirtualStore, OnlyA32BitImageThatDeclaresNoExecutionLevelIsVirtualized) {
  const std::string LevelBeside = [] {
    const std::vector<uint8_t> Bytes = ImageBytes("level.manifest");
    return std::string(Bytes.begin(), Bytes.end());
  }();
  struct Row {
    const char* Image;
    std::string Beside;  // the text of kvd.exe.manifest
    bool X86, Declares, Virtualized;
  };
  const Row Rows[] = {
      {"kvd32.exe", "", true, false, true},
      {"kvd32-nolevel.exe", "", true, false, true},  // a manifest, but no level in it
      {"kvd32-level.exe", "", true, true, false},
      {"kvd32.exe", LevelBeside, true, false, false},  // the level given beside the program
      {"kvd32-nolevel.exe", LevelBeside, true, false, true},  // the embedded manifest wins
      {"kvd64.exe", "", false, false, false},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Image);
    const std::vector<uint8_t> Bytes = ImageBytes(R.Image);
    ASSERT_GT(Bytes.size(), 1000u) << "made by make_kvd_images.sh";
    const TImageFacts Facts = InspectImage(Bytes);
    EXPECT_TRUE(Facts.IsImage);
    EXPECT_EQ(Facts.IsX86, R.X86);
    EXPECT_EQ(Facts.DeclaresExecutionLevel, R.Declares);
    EXPECT_EQ(IsVirtualizedImage(Facts, R.Beside), R.Virtualized);
  }
}

TEST(VirtualStore, DamagedImagesAreReadOnlyAsFarAsTheyGo) {
  const std::vector<uint8_t> Whole = ImageBytes("kvd32-level.exe");
  ASSERT_GT(Whole.size(), 1000u);
  // Where the headers end: the optional header's size follows the machine and counts.
  const size_t Pe = Whole[0x3C] | (Whole[0x3D] << 8);
  const size_t HeadersEnd = Pe + 24 + (Whole[Pe + 20] | (Whole[Pe + 21] << 8));
  // Cut short anywhere, the image is read without a crash; cut inside its headers it is no
  // image at all.
  for (size_t Size = 0; Size < Whole.size(); Size += 37) {
    const TImageFacts Facts = InspectImage(std::vector<uint8_t>(Whole.begin(), Whole.begin() + static_cast<long>(Size)));
    if (Size < HeadersEnd) {
      EXPECT_FALSE(Facts.IsImage) << Size;
    }
  }
  std::vector<uint8_t> NotAnImage(Whole);
  NotAnImage[0] = 'X';
  EXPECT_FALSE(InspectImage(NotAnImage).IsImage);
  EXPECT_FALSE(IsVirtualizedImage(InspectImage(NotAnImage), ""));
  EXPECT_FALSE(InspectImage(std::vector<uint8_t>{}).IsImage);
}

namespace {
// A small 32-bit image whose resource section (at file offset 0x200, address 0x1000) holds
// Resources: its bytes as the test lays them out, offsets relative to the section.
std::vector<uint8_t> ImageWithResources(const std::vector<uint8_t>& Resources) {
  std::vector<uint8_t> Image(0x200 + Resources.size(), 0);
  auto Put16 = [&](size_t At, uint32_t V) { Image[At] = V & 0xFF; Image[At + 1] = (V >> 8) & 0xFF; };
  auto Put32 = [&](size_t At, uint32_t V) { Put16(At, V & 0xFFFF); Put16(At + 2, V >> 16); };
  Put16(0, 0x5A4D);
  Put32(0x3C, 0x40);
  Put32(0x40, 0x00004550);
  Put16(0x44, 0x014C);  // i386
  Put16(0x46, 1);       // one section
  Put16(0x54, 224);     // the optional header's size
  const size_t Optional = 0x58;
  Put16(Optional, 0x10B);
  Put32(Optional + 92, 16);                  // directories
  Put32(Optional + 96 + 8 * 2, 0x1000);      // resources
  Put32(Optional + 96 + 8 * 2 + 4, static_cast<uint32_t>(Resources.size()));
  const size_t Section = Optional + 224;
  Put32(Section + 8, static_cast<uint32_t>(Resources.size()));
  Put32(Section + 12, 0x1000);
  Put32(Section + 16, static_cast<uint32_t>(Resources.size()));
  Put32(Section + 20, 0x200);
  std::copy(Resources.begin(), Resources.end(), Image.begin() + 0x200);
  return Image;
}

// Resource bytes built up by offset.
struct TResources {
  std::vector<uint8_t> Bytes;
  void Put32(size_t At, uint32_t V) {
    if (Bytes.size() < At + 4) Bytes.resize(At + 4, 0);
    for (int I = 0; I < 4; ++I) Bytes[At + I] = static_cast<uint8_t>(V >> (8 * I));
  }
  // A directory at At with Ids entries, each (id, data field).
  void Directory(size_t At, const std::vector<std::pair<uint32_t, uint32_t>>& Entries) {
    Put32(At + 12, static_cast<uint32_t>(Entries.size()) << 16);
    for (size_t I = 0; I < Entries.size(); ++I) {
      Put32(At + 16 + 8 * I, Entries[I].first);
      Put32(At + 20 + 8 * I, Entries[I].second);
    }
  }
  void Text(size_t At, const std::string& Text) {
    if (Bytes.size() < At + Text.size()) Bytes.resize(At + Text.size(), 0);
    std::copy(Text.begin(), Text.end(), Bytes.begin() + static_cast<long>(At));
  }
};

constexpr uint32_t Sub = 0x80000000u;
const std::string Level = "<requestedExecutionLevel level=\"asInvoker\"/>";

// Type 24 at 0 -> id Name at 0x20 -> language at 0x40 -> data entry at 0x60 -> the text at 0x80.
TResources OneManifest(uint32_t Name, const std::string& Manifest) {
  TResources R;
  R.Directory(0, {{24, Sub | 0x20}});
  R.Directory(0x20, {{Name, Sub | 0x40}});
  R.Directory(0x40, {{1033, 0x60}});
  R.Put32(0x60, 0x1080);
  R.Put32(0x64, static_cast<uint32_t>(Manifest.size()));
  R.Text(0x80, Manifest);
  return R;
}
}  // namespace

TEST(VirtualStore, HostileResourceSectionsAreReadWithinBoundsAndGiveNoImage) {
  // A fan-out: 4096 names of 64 languages each, all sharing one manifest of 1 MB.
  TResources Fan;
  std::vector<std::pair<uint32_t, uint32_t>> Names, Languages;
  for (uint32_t I = 0; I < 4096; ++I) Names.push_back({I + 2, Sub | 0x10000});  // no id 1 among them
  Names.push_back({1, Sub | 0x10000});
  for (uint32_t I = 0; I < 64; ++I) Languages.push_back({1033 + I, 0x11000});
  Fan.Directory(0, {{24, Sub | 0x20}});
  Fan.Directory(0x20, Names);
  Fan.Directory(0x10000, Languages);
  Fan.Put32(0x11000, 0x1000 + 0x12000);
  Fan.Put32(0x11004, 1u << 20);
  Fan.Text(0x12000, std::string((1u << 20) - Level.size(), ' ') + Level);
  TResources LoopAtType = OneManifest(1, Level), LoopAtName = OneManifest(1, Level),
             LoopAtLanguage = OneManifest(1, Level), PastTheEnd = OneManifest(1, Level),
             DataPastTheEnd = OneManifest(1, Level), TooLarge = OneManifest(1, Level);
  LoopAtType.Directory(0, {{24, Sub | 0}});
  LoopAtName.Directory(0x20, {{1, Sub | 0x20}});
  LoopAtLanguage.Directory(0x40, {{1033, Sub | 0}});
  PastTheEnd.Directory(0x20, {{1, Sub | 0x7FFFFFF0}});
  DataPastTheEnd.Put32(0x60, 0x1000 + 0x70000000);
  TooLarge.Put32(0x64, (1u << 20) + 1);
  struct Row {
    const char* Case;
    std::vector<uint8_t> Resources;
    bool IsImage, HasManifest, Declares;
  };
  const Row Rows[] = {
      {"the process manifest", OneManifest(1, Level).Bytes, true, true, true},
      {"a manifest of another id (a library's)", OneManifest(2, Level).Bytes, true, false, false},
      {"a fan-out of 4096 x 64 entries", Fan.Bytes, true, true, true},
      {"a type that points back at the root", LoopAtType.Bytes, false, false, false},
      {"a name that points at itself", LoopAtName.Bytes, false, false, false},
      {"a language that points back at the root", LoopAtLanguage.Bytes, true, false, false},
      {"a directory past the end", PastTheEnd.Bytes, true, false, false},
      {"manifest data past the end", DataPastTheEnd.Bytes, false, false, false},
      {"a manifest larger than 1 MB", TooLarge.Bytes, false, false, false},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    const std::vector<uint8_t> Image = ImageWithResources(R.Resources);
    uint64_t BytesRead = 0, Reads = 0;
    const TImageFacts Facts = InspectImage([&](uint64_t Offset, uint32_t Count, uint8_t* Out) {
      BytesRead += Count;
      ++Reads;
      if (Offset > Image.size() || Count > Image.size() - Offset) return false;
      std::copy_n(Image.begin() + static_cast<long>(Offset), Count, Out);
      return true;
    });
    EXPECT_EQ(Facts.IsImage, R.IsImage);
    EXPECT_EQ(Facts.HasManifest, R.HasManifest);
    EXPECT_EQ(Facts.DeclaresExecutionLevel, R.Declares);
    // Four blocks of headers, three directories (a header and the entries each), the data
    // entry and one manifest, each read once.
    EXPECT_LE(Reads, 12u);
    EXPECT_LE(BytesRead, (1u << 20) + 64u * 1024u);
  }
}

TEST(VirtualStore, ManifestsDeclareALevelOnlyWithTheElement) {
  EXPECT_TRUE(ManifestDeclaresExecutionLevel("<requestedExecutionLevel level=\"asInvoker\"/>"));
  EXPECT_TRUE(ManifestDeclaresExecutionLevel("<ms_asmv2:requestedExecutionLevel level=\"requireAdministrator\"/>"));
  EXPECT_FALSE(ManifestDeclaresExecutionLevel("<!-- no requestedExecutionLevel here --><assembly/>"));
  EXPECT_FALSE(ManifestDeclaresExecutionLevel(""));
  // Commented out, as Visual Studio's template leaves it, or held as character data.
  EXPECT_FALSE(ManifestDeclaresExecutionLevel("<assembly><!-- <requestedExecutionLevel level=\"asInvoker\"/> --></assembly>"));
  EXPECT_FALSE(ManifestDeclaresExecutionLevel("<a><![CDATA[<requestedExecutionLevel/>]]></a>"));
  EXPECT_FALSE(ManifestDeclaresExecutionLevel("<!-- <requestedExecutionLevel/>"));  // a comment left open
  EXPECT_TRUE(ManifestDeclaresExecutionLevel("<!-- old --><requestedExecutionLevel level=\"asInvoker\"/><!-- -->"));
  const std::string Wide("\xFF\xFE<\0r\0e\0q\0u\0e\0s\0t\0e\0d\0E\0x\0e\0c\0u\0t\0i\0o\0n\0L\0e\0v\0e\0l\0/\0>\0", 52);
  EXPECT_TRUE(ManifestDeclaresExecutionLevel(Wide));
  std::string BigEndian = "\xFE\xFF";
  for (size_t I = 2; I + 1 < Wide.size(); I += 2) BigEndian += std::string{Wide[I + 1], Wide[I]};
  EXPECT_TRUE(ManifestDeclaresExecutionLevel(BigEndian));
  EXPECT_TRUE(ManifestDeclaresExecutionLevel("\xEF\xBB\xBF<requestedExecutionLevel level=\"asInvoker\"/>"));  // UTF-8, marked
  const std::string WideComment("\xFF\xFE<\0!\0-\0-\0<\0r\0e\0q\0u\0e\0s\0t\0e\0d\0E\0x\0e\0c\0u\0t\0i\0o\0n\0L\0e\0v\0e\0l\0/\0>\0-\0-\0>\0", 60);
  EXPECT_FALSE(ManifestDeclaresExecutionLevel(WideComment));
}

TEST(VirtualStore, FoldersAndTheirVirtualStoreCounterparts) {
  const std::string Local = "C:\\users\\ann\\AppData\\Local";
  EXPECT_EQ(VirtualStoreFolderOf("C:\\Program Files\\Quarven\\", Local),
            "C:\\users\\ann\\AppData\\Local\\VirtualStore\\Program Files\\Quarven\\");
  EXPECT_EQ(VirtualStoreFolderOf("D:\\Program Files (x86)\\Quarven", Local + "\\"),
            "C:\\users\\ann\\AppData\\Local\\VirtualStore\\Program Files (x86)\\Quarven");
  EXPECT_EQ(VirtualStoreFolderOf("\\\\server\\share\\Quarven\\", Local), "");
}

TEST(VirtualStore, AStoreFolderEndingInACharacterOfSeveralBytesGetsItsOwnBackslash) {
  const struct {
    unsigned Page;
    std::string User;  // a character of the page, as the last of the user's name
  } Rows[] = {
      {932, "\x95\x5C"},    // 表
      {936, "\x81\x5C"},
      {949, "\x81\x41"},    // second byte 'A'
      {950, "\xA5\x5C"},    // 功
      {65001, "\xE8\xA1\xA8"},
      {1252, "\xE9"},
  };
  for (const auto& R : Rows) {
    const TCodePageText Page = TCodePageText::Known(R.Page);
    // The local application data folder moved to one named after the user.
    const std::string Local = "D:\\Profiles\\" + R.User;
    EXPECT_EQ(VirtualStoreFolderOf("C:\\Program Files\\" + R.User + "\\", Local, Page),
              Local + "\\VirtualStore\\Program Files\\" + R.User + "\\")
        << R.Page;
    // Given with its backslash, the folder keeps just that one.
    EXPECT_EQ(VirtualStoreFolderOf("C:\\Program Files\\" + R.User, Local + "\\", Page),
              Local + "\\VirtualStore\\Program Files\\" + R.User)
        << R.Page;
  }
}
