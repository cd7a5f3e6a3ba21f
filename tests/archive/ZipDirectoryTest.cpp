// Reading a central directory back, from intact and from damaged bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "ArchiveErrors.h"
#include "ZipDirectory.h"

namespace {
// A stored archive of the given names (each with 3 bytes of data), as bytes; Lead comes
// first, and Disk is the part number the end record gives for itself and the directory.
std::string ArchiveOf(const std::vector<std::string>& Names, const std::string& Comment = "",
                      const std::string& Lead = "", uint16_t Disk = 0) {
  TMemoryStream S, Directory;
  if (!Lead.empty()) S.WriteBuffer(Lead.data(), static_cast<int32_t>(Lead.size()));
  for (const std::string& Name : Names) {
    TCvZipDirectoryFileHeader H;
    H.VersionNeededToExtract = 10;
    H.CompressedSize = H.UncompressedSize = 3;
    H.SetFileName(Name);
    H.RelativeOffsetOfLocalHeader = static_cast<uint32_t>(S.Position());
    TCvZipLocalFileHeader(H).SaveToStream(S);
    S.WriteBuffer("abc", 3);
    H.SaveToStream(Directory);
  }
  TCvZipDirectoryFileFooter Footer;
  Footer.EntriesOnThisDisk = Footer.TotalEntries = static_cast<uint16_t>(Names.size());
  Footer.CentralDirectoryOffset = static_cast<uint32_t>(S.Position());
  Footer.CentralDirectorySize = static_cast<uint32_t>(Directory.Size());
  Footer.SetComment(Comment);
  Footer.NumberOfThisDisk = Footer.DiskWithCentralDirectory = Disk;
  S.CopyFrom(Directory, 0);
  Footer.SaveToStream(S);
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

std::vector<std::string> Read(const std::string& Bytes, int32_t* Progress = nullptr, TZipDirectoryInfo* Found = nullptr) {
  TMemoryStream S;
  S.WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
  TCvZipDirectoryFileFooter Footer;
  TZipDirectoryInfo Local;
  TZipDirectoryInfo& Info = Found ? *Found : Local;
  std::vector<std::string> Names;
  ReadZipDirectory(S, Footer, Info, [&](std::unique_ptr<TCvZipItem> Item, int32_t Count) {
    Names.push_back(Item->StoredName());
    EXPECT_EQ(Item->Action, iaNone);
    if (Progress) *Progress = Count;
  });
  return Names;
}
}  // namespace

TEST(ZipDirectory, ReadsEveryEntryInOrderBehindAnyComment) {
  const std::vector<std::string> Names{"kvd.ini", "samples/plot.xml", "z.dat"};
  int32_t Count = 0;
  EXPECT_EQ(Read(ArchiveOf(Names), &Count), Names);
  EXPECT_EQ(Count, 3);
  EXPECT_EQ(Read(ArchiveOf(Names, "ten bytes!")), Names);
  EXPECT_TRUE(Read(ArchiveOf({})).empty());
  EXPECT_TRUE(Read("").empty());
}

TEST(ZipDirectory, EndRecordIsFoundBehindEveryCommentLength) {
  // One archive with the longest comment; each case cuts the comment to its length and
  // sets the record's length field, so the entries and the record stay where they are and
  // only the bytes after the record change.
  const std::vector<std::string> Names{"kvd.ini", "samples/plot.xml"};
  std::string Comment(65535, '\0');
  for (size_t I = 0; I < Comment.size(); ++I) Comment[I] = "archive comment "[I % 16];
  const std::string Longest = ArchiveOf(Names, Comment);
  const int64_t RecordAt = static_cast<int64_t>(Longest.size()) - 22 - 65535;
  TMemoryStream S;
  S.WriteBuffer(Longest.data(), static_cast<int32_t>(Longest.size()));

  std::vector<int32_t> Missed;  // comment lengths whose record was not found and read whole
  for (int32_t Length = 65535; Length >= 0; --Length) {
    S.SetSize(RecordAt + 22 + Length);
    PutUInt16LE(S.Memory() + RecordAt + 20, static_cast<uint16_t>(Length));
    S.SetPosition(0);
    TCvZipDirectoryFileFooter Footer;
    if (FindEndOfCentralDirectory(S) == RecordAt) Footer.LoadFromStream(S);
    const bool CommentRead = Footer.Comment().compare(0, std::string::npos, Comment, 0, Length) == 0;
    if (Footer.TotalEntries != Names.size() || !CommentRead) Missed.push_back(Length);
  }
  std::string First;
  for (size_t I = 0; I < Missed.size() && I < 40; ++I) First += " " + std::to_string(Missed[Missed.size() - 1 - I]);
  EXPECT_TRUE(Missed.empty()) << Missed.size() << " comment lengths missed, the shortest:" << First;
}

// A large file without an end record (a settings file given as the archive, say) is read
// back no further than the longest comment allows: 22 + 65,535 bytes from its end.
TEST(ZipDirectory, TheEndRecordSearchReadsOnlyTheLastBytesThatCanHoldIt) {
  class TLowestRead : public TMemoryStream {
  public:
    int32_t Read(void* Buffer, int32_t Count) override {
      Lowest = std::min(Lowest, Position());
      return TMemoryStream::Read(Buffer, Count);
    }
    int64_t Lowest = INT64_MAX;
  };
  for (const int64_t Size : {int64_t{100}, int64_t{65557}, int64_t{65558}, int64_t{3} << 20}) {
    TLowestRead S;
    S.SetSize(Size);
    EXPECT_EQ(FindEndOfCentralDirectory(S), -1);
    EXPECT_EQ(S.Lowest, std::max<int64_t>(0, Size - 65557)) << Size << " bytes";
  }
}

TEST(ZipDirectory, OnePartOfASetThatMaySpanAndTheLastPartOfALargerSetAreRead) {
  const std::vector<std::string> Names{"kvd.ini", "z.dat"};
  TZipDirectoryInfo Info;
  EXPECT_EQ(Read(ArchiveOf(Names, "", "PK00"), nullptr, &Info), Names);
  EXPECT_FALSE(Info.Spanned);
  EXPECT_EQ(Read(ArchiveOf(Names, "", "", 2), nullptr, &Info), Names);
  EXPECT_TRUE(Info.Spanned);
}

TEST(ZipDirectory, DamagedBytesAreRefusedWithTheArchiveErrors) {
  const std::string Good = ArchiveOf({"a.ini", "b.ini"});
  const size_t DirectoryOffset = GetUInt32LE(reinterpret_cast<const uint8_t*>(Good.data()) + Good.size() - 6);
  auto Patched = [&](size_t At, const std::string& Bytes) {
    std::string Copy = Good;
    Copy.replace(At, Bytes.size(), Bytes);
    return Copy;
  };
  const std::string Rows[] = {
      "not an archive at all",
      Good.substr(0, Good.size() - 1),                       // end record cut
      Patched(DirectoryOffset, "XX"),                        // bad header signature
      Patched(Good.size() - 6, std::string("\xFF\xFF\x00\x00", 4)),  // directory offset beyond
      Patched(DirectoryOffset + 28, std::string("\xFF\xFF", 2)),      // a name running into the end record
      Patched(Good.size() - 18, std::string("\x01\x00", 2)),          // a part of a multi-part set
      std::string("PK\x07\x08", 4) + Good,                             // the first part of a set
      Patched(Good.size() - 16, std::string("\x01\x00", 2)),          // the directory begins in another part
  };
  for (const std::string& Bytes : Rows) {
    try {
      Read(Bytes);
      ADD_FAILURE() << "accepted " << Bytes.size() << " bytes";
    } catch (const ECvZipInvalid&) {
    } catch (const ECvReadError&) {
    }
  }
}

TEST(ZipDirectory, EntriesMustMatchTheirLocalHeadersAndKeepApart) {
  // Two stored entries of 3 bytes: local headers at 0 and 38, the directory at 76 with
  // records of 51 bytes.
  const std::string Good = ArchiveOf({"a.ini", "b.ini"});
  const size_t Local2 = 38, Directory = 76, Central2 = Directory + 51;
  auto Patched = [](std::string Bytes, std::initializer_list<std::pair<size_t, std::string>> Patches) {
    for (const auto& [At, With] : Patches) Bytes.replace(At, With.size(), With);
    return Bytes;
  };
  const std::string Four("\x04\x00\x00\x00", 4);
  struct Row {
    const char* Label;
    std::string Bytes;
    bool Valid;
  };
  const Row Rows[] = {
      {"intact", Good, true},
      {"sizes in a data descriptor (flag bit 3), zero in the local header",
       Patched(Good, {{Local2 + 6, std::string("\x08\x00", 2)}, {Local2 + 14, std::string(12, '\0')},
                      {Central2 + 8, std::string("\x08\x00", 2)}}),
       true},
      {"no local header signature", Patched(Good, {{Local2, "PK\x03\x05"}}), false},
      {"another name", Patched(Good, {{Local2 + 30, "x"}}), false},
      {"another method", Patched(Good, {{Local2 + 8, std::string("\x08\x00", 2)}}), false},
      {"another CRC-32", Patched(Good, {{Local2 + 14, "\x01"}}), false},
      {"another compressed size", Patched(Good, {{Local2 + 18, "\x04"}}), false},
      {"another size", Patched(Good, {{Local2 + 22, "\x04"}}), false},
      {"offset into the directory", Patched(Good, {{Central2 + 42, std::string("\x4C\x00", 2)}}), false},
      {"offset beyond the file", Patched(Good, {{Central2 + 42, "\xFF\xFF\xFF\x7F"}}), false},
      {"data running into the next entry", Patched(Good, {{18, Four}, {Directory + 20, Four}}), false},
      {"data running into the directory", Patched(Good, {{Local2 + 18, Four}, {Central2 + 20, Four}}), false},
      {"one local header for two records",
       Patched(ArchiveOf({"a.ini", "a.ini"}), {{Central2 + 42, std::string(4, '\0')}}), false},
  };
  for (const Row& R : Rows) {
    if (R.Valid) {
      EXPECT_EQ(Read(R.Bytes).size(), 2u) << R.Label;
    } else {
      EXPECT_THROW(Read(R.Bytes), ECvZipInvalid) << R.Label;
    }
  }
}
