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
  EXPECT_FALSE(InspectImage({}).IsImage);
}

TEST(VirtualStore, ManifestsDeclareALevelOnlyWithTheElement) {
  EXPECT_TRUE(ManifestDeclaresExecutionLevel("<requestedExecutionLevel level=\"asInvoker\"/>"));
  EXPECT_TRUE(ManifestDeclaresExecutionLevel("<ms_asmv2:requestedExecutionLevel level=\"requireAdministrator\"/>"));
  EXPECT_FALSE(ManifestDeclaresExecutionLevel("<!-- no requestedExecutionLevel here --><assembly/>"));
  EXPECT_FALSE(ManifestDeclaresExecutionLevel(""));
  const std::string Wide("\xFF\xFE<\0r\0e\0q\0u\0e\0s\0t\0e\0d\0E\0x\0e\0c\0u\0t\0i\0o\0n\0L\0e\0v\0e\0l\0/\0>\0", 52);
  EXPECT_TRUE(ManifestDeclaresExecutionLevel(Wide));
}

TEST(VirtualStore, FoldersAndTheirVirtualStoreCounterparts) {
  const std::string Local = "C:\\users\\ann\\AppData\\Local";
  EXPECT_EQ(VirtualStoreFolderOf("C:\\Program Files\\Quarven\\", Local),
            "C:\\users\\ann\\AppData\\Local\\VirtualStore\\Program Files\\Quarven\\");
  EXPECT_EQ(VirtualStoreFolderOf("D:\\Program Files (x86)\\Quarven", Local + "\\"),
            "C:\\users\\ann\\AppData\\Local\\VirtualStore\\Program Files (x86)\\Quarven");
  EXPECT_EQ(VirtualStoreFolderOf("\\\\server\\share\\Quarven\\", Local), "");
  EXPECT_TRUE(IsInFolder("C:\\PROGRAM FILES\\Quarven\\", "C:\\Program Files"));
  EXPECT_TRUE(IsInFolder("C:\\Program Files", "C:\\Program Files\\"));
  EXPECT_FALSE(IsInFolder("C:\\Program Files (x86)\\Quarven\\", "C:\\Program Files"));
  EXPECT_FALSE(IsInFolder("C:\\Quarven\\", "C:\\Program Files"));
  EXPECT_FALSE(IsInFolder("C:\\Quarven\\", ""));
}
