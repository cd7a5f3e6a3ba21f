// The item list's order and its hashed name index.
#include <gtest/gtest.h>

#include "ArchiveItems.h"

namespace {
std::unique_ptr<TCvArchiveItem> ItemNamed(const std::string& Name, TCvItemAction Action = iaAdd) {
  auto Item = std::make_unique<TCvZipItem>();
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
