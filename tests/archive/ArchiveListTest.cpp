// The item list's order and its hashed name index.
#include <gtest/gtest.h>

#include <cctype>
#include <random>

#include "ArchiveItems.h"
#include "CodePageSamples.h"

namespace {
std::unique_ptr<TCvArchiveItem> ItemNamed(const std::string& Name, TCvItemAction Action = iaAdd) {
  auto Item = std::make_unique<TCvZipItem>();
  // Made in the ANSI code page, as the collection makes an item of a name beyond ASCII:
  // read from an MS-DOS host's entry, a name would be converted from the OEM code page.
  Item->Record().VersionMadeBy = 11 << 8;
  Item->SetStoredName(Name);
  Item->Action = Action;
  return Item;
}
}  // namespace

TEST(ArchiveList, BucketFollowsTheNameHashOfTheUpperCasedName) {
  // h = (h << 4) + c with the top nibble folded back, modulo 1021.
  EXPECT_EQ(TCvArchiveList::Bucket(""), 0u);
  EXPECT_EQ(TCvArchiveList::Bucket("A"), 65u);
  EXPECT_EQ(TCvArchiveList::Bucket("ab"), (65u * 16 + 66) % 1021);
  EXPECT_EQ(TCvArchiveList::Bucket("samples/plot.xml"), TCvArchiveList::Bucket("SAMPLES/PLOT.XML"));
  uint32_t H = 0;
  for (char C : std::string("ABCDEFGHIJKLMNOP")) {
    H = (H << 4) + static_cast<uint8_t>(C);
    uint32_t G = H & 0xF0000000u;
    if (G) H ^= G >> 24;
    H &= ~G;
  }
  EXPECT_EQ(TCvArchiveList::Bucket("abcdefghijklmnop"), H % 1021);
}

TEST(ArchiveList, FindsNamesIgnoringTheCaseOfAToZOnly) {
  TCvArchiveList List;
  List.Add(ItemNamed("kvd.ini"));
  List.Add(ItemNamed("samples/plot.xml"));
  List.Add(ItemNamed("caf\xE9.ini"));
  EXPECT_EQ(List.IndexOf("Samples/Plot.XML"), 1);
  EXPECT_EQ(List.IndexOf("KVD.INI"), 0);
  EXPECT_EQ(List.IndexOf("missing"), -1);
  EXPECT_TRUE(TCvArchiveList::SameName("caf\xE9.ini", "CAF\xE9.INI"));
  EXPECT_FALSE(TCvArchiveList::SameName("caf\xE9.ini", "caf\xC9.ini"));  // accented letters differ
  EXPECT_EQ(List.IndexOf("caf\xC9.ini"), -1);
}

// A second byte that has the value of a letter is not folded: "ア.ini" (0x83 0x41) and
// "ヂ.ini" (0x83 0x61) are two names in 932, while 1252 sees "ƒA.ini" and "ƒa.ini", one name.
TEST(ArchiveList, LettersFoldOnlyWhereTheyAreCharactersOfTheirOwn) {
  const struct {
    const char* A;
    const char* B;
    bool Same;      // in the double-byte page
    bool Same1252;  // the same bytes in 1252
  } Rows[] = {
      {"{A}.ini", "{a}.ini", false, true},
      {"{A}.ini", "{A}.INI", true, true},
      {"a.ini", "A.INI", true, true},
      {"dir/{a}x.ini", "DIR/{a}X.INI", true, true},
      {"{W}{A}", "{W}{a}", false, true},
  };
  const TCodePageText Western = TCodePageText::Known(1252);
  for (const TPageSample& Sample : PageSamples) {
    const TCodePageText Page = TCodePageText::Known(Sample.Page);
    for (const auto& R : Rows) {
      const std::string A = Spelled(R.A, Sample), B = Spelled(R.B, Sample);
      EXPECT_EQ(TCvArchiveList::SameName(A, B, Page), R.Same) << Sample.Page << ": " << R.A << " ~ " << R.B;
      EXPECT_EQ(TCvArchiveList::SameName(A, B, Western), R.Same1252) << "1252: " << R.A << " ~ " << R.B;
      if (R.Same) {
        EXPECT_EQ(TCvArchiveList::Bucket(A, Page), TCvArchiveList::Bucket(B, Page)) << R.A;
      }
    }
    // Both names in one list of that page: each found as itself, neither a duplicate of
    // the other, and a change of case of a real letter still finds it.
    TCvArchiveList List(Page);
    const std::string Upper = Spelled("{A}.ini", Sample), Lower = Spelled("{a}.ini", Sample);
    List.Add(ItemNamed(Upper));
    EXPECT_FALSE(List.IsActiveDuplicate(Lower)) << Sample.Page;
    List.Add(ItemNamed(Lower));
    EXPECT_EQ(List.IndexOf(Upper), 0) << Sample.Page;
    EXPECT_EQ(List.IndexOf(Lower), 1) << Sample.Page;
    EXPECT_EQ(List.IndexOf(Spelled("{a}.INI", Sample)), 1) << Sample.Page;
    TCvArchiveList Western1252(Western);
    Western1252.Add(ItemNamed(Upper));
    EXPECT_TRUE(Western1252.IsActiveDuplicate(Lower));
  }
}

// Names that SameName finds equal share a bucket, whatever characters they hold: random
// names from letters in both cases, digits and characters of two bytes, each against a copy
// with the case of its own letters changed at random.
TEST(ArchiveList, NamesFoundEqualShareABucketInEveryCodePage) {
  std::mt19937 Random(11);
  for (const TPageSample& Sample : PageSamples) {
    const TCodePageText Page = TCodePageText::Known(Sample.Page);
    const std::vector<std::string> Pieces{"a", "B", "z", "7", ".", "/", Sample.UpperTrail, Sample.LowerTrail, Sample.Wide};
    for (int I = 0; I < 500; ++I) {
      std::string Name, Recased;
      for (size_t K = Random() % 12; K > 0; --K) {
        const std::string& Piece = Pieces[Random() % Pieces.size()];
        Name += Piece;
        Recased += Piece.size() == 1 && std::isalpha(static_cast<unsigned char>(Piece[0])) && Random() % 2
                       ? std::string(1, static_cast<char>(Piece[0] ^ 0x20))
                       : Piece;
      }
      ASSERT_TRUE(TCvArchiveList::SameName(Name, Recased, Page)) << Name;
      EXPECT_EQ(TCvArchiveList::Bucket(Name, Page), TCvArchiveList::Bucket(Recased, Page)) << Name;
    }
  }
}

TEST(ArchiveList, ActiveDuplicateIgnoresDeletedItems) {
  TCvArchiveList List;
  List.Add(ItemNamed("a.ini", iaDelete));
  EXPECT_FALSE(List.IsActiveDuplicate("A.INI"));
  List.Add(ItemNamed("a.ini", iaNone));
  EXPECT_TRUE(List.IsActiveDuplicate("A.INI"));
}

TEST(ArchiveList, DeleteKeepsTheOrderAndUnlinksOnlyThatItem) {
  TCvArchiveList List;
  // Many names, so that several share buckets.
  for (int I = 0; I < 3000; ++I) List.Add(ItemNamed("file" + std::to_string(I) + ".ini"));
  List.Delete(1500);
  List.Delete(0);
  ASSERT_EQ(List.Count(), 2998);
  EXPECT_EQ(List.Item(0).StoredName(), "file1.ini");
  EXPECT_EQ(List.Item(1498).StoredName(), "file1499.ini");
  EXPECT_EQ(List.Item(1499).StoredName(), "file1501.ini");
  EXPECT_EQ(List.IndexOf("file1500.ini"), -1);
  EXPECT_EQ(List.IndexOf("file0.ini"), -1);
  for (int I : {1, 1499, 1501, 2999}) EXPECT_EQ(List.IndexOf("FILE" + std::to_string(I) + ".INI"), I <= 1499 ? I - 1 : I - 2);
}

TEST(ArchiveList, RenamedItemIsUnlinkedOnDelete) {
  TCvArchiveList List;
  List.Add(ItemNamed("old.ini"));
  List.Add(ItemNamed("other.ini"));
  List.Item(0).SetStoredName("new.ini");
  List.Delete(0);
  EXPECT_EQ(List.IndexOf("old.ini"), -1);  // no chain still leads to the freed item
  EXPECT_EQ(List.IndexOf("other.ini"), 0);
}

TEST(ArchiveList, ClearEmptiesEveryBucket) {
  TCvArchiveList List;
  List.Add(ItemNamed("a.ini"));
  List.Add(ItemNamed("b.ini"));
  List.Clear();
  EXPECT_EQ(List.Count(), 0);
  EXPECT_EQ(List.IndexOf("a.ini"), -1);
  List.Add(ItemNamed("b.ini"));
  EXPECT_EQ(List.IndexOf("B.INI"), 0);
}

TEST(ZipItem, FieldsLiveInItsCentralRecord) {
  TCvZipItem Item;
  Item.SetStoredName("dir/x.ini");
  Item.SetUncompressedSize(42);
  Item.SetCRC32(7);
  Item.SetExternalFileAttributes(0x21);
  EXPECT_EQ(Item.Record().FileName(), "dir/x.ini");
  EXPECT_EQ(Item.Record().UncompressedSize, 42u);
  EXPECT_EQ(Item.Record().CRC32, 7u);
  EXPECT_EQ(Item.Record().ExternalFileAttributes, 0x21u);
  EXPECT_FALSE(Item.IsEncrypted());
  Item.Record().GeneralPurposeBitFlag = 1;
  EXPECT_TRUE(Item.IsEncrypted());
}

// Under the UTF-8 code page a name beyond ASCII carries the UTF-8 flag, which follows the
// name when it changes and leaves the other flags alone; under 1252 no name carries it.
TEST(ZipItem, TheUtf8FlagFollowsTheNameUnderTheUtf8CodePage) {
  const TCodePageText Utf8 = TCodePageText::Known(65001), Western = TCodePageText::Known(1252);
  TCvZipItem Item;
  Item.Record().GeneralPurposeBitFlag = 8;
  Item.SetStoredName("caf\xC3\xA9.ini", Utf8);
  EXPECT_EQ(Item.Record().GeneralPurposeBitFlag, ZipFlagUtf8Name | 8);
  EXPECT_TRUE(Item.Record().NameIsUtf8());
  EXPECT_EQ(Item.Record().FileName(), "caf\xC3\xA9.ini");
  Item.SetStoredName("cafe.ini", Utf8);
  EXPECT_EQ(Item.Record().GeneralPurposeBitFlag, 8);
  Item.SetStoredName("caf\xE9.ini", Western);
  EXPECT_EQ(Item.Record().GeneralPurposeBitFlag, 8);
}

// A name is taken as OEM text only when the entry was made on an MS-DOS host and its
// flags do not say UTF-8.
TEST(ZipItem, ANameIsOemOnlyFromAnMsDosHostWithoutTheUtf8Flag) {
  const struct {
    uint16_t VersionMadeBy;
    uint16_t Flags;
    bool Oem;
  } Rows[] = {{0x0014, 0, true}, {0x0014, ZipFlagUtf8Name, false}, {0x0B14, 0, false},
              {0x0B14, ZipFlagUtf8Name, false}, {0x0314, 8, false}, {0x0000, 8 | 2, true}};
  for (const auto& R : Rows) {
    TCvZipDirectoryFileHeader H;
    H.VersionMadeBy = R.VersionMadeBy;
    H.GeneralPurposeBitFlag = R.Flags;
    EXPECT_EQ(H.NameIsOem(), R.Oem) << std::hex << R.VersionMadeBy << " " << R.Flags;
  }
}
