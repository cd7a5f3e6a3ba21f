// ZIP records byte by byte, and the search for the end record.
#include <gtest/gtest.h>

#include "ArchiveErrors.h"
#include "ZipRecords.h"

namespace {
std::vector<uint8_t> BytesOf(TMemoryStream& S) { return S.Bytes(); }

// Nearly every field gets a distinct non-zero value, so a field written at the wrong offset or in
// the wrong byte order shows up when the bytes are compared.
TCvZipDirectoryFileHeader SampleCentral() {
  TCvZipDirectoryFileHeader H;
  H.VersionMadeBy = 0x0B14;
  H.VersionNeededToExtract = 20;
  H.GeneralPurposeBitFlag = 2;
  H.CompressionMethod = 8;
  H.LastModFileTime = 0x6DAF;
  H.LastModFileDate = 0x3065;
  H.CRC32 = 0xCBF43926;
  H.CompressedSize = 11;
  H.UncompressedSize = 9;
  H.ExternalFileAttributes = 0x21;
  H.RelativeOffsetOfLocalHeader = 0x12345678;
  H.SetFileName("samples/plot.xml");
  return H;
}
}  // namespace

TEST(ZipRecords, EmptyArchiveIsTheBare22ByteEndRecord) {
  TMemoryStream S;
  TCvZipDirectoryFileFooter Footer;
  Footer.SaveToStream(S);
  // The signature comes first, then 18 zero bytes: a default-constructed footer has zero counts,
  // sizes and offsets and a zero comment length.
  const std::vector<uint8_t> Expected = {0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0,
                                         0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(BytesOf(S), Expected);
  S.SetPosition(0);
  EXPECT_EQ(FindEndOfCentralDirectory(S), 0);
}

TEST(ZipRecords, HeadersAreWrittenFieldByFieldLittleEndianAndReadBack) {
  const TCvZipDirectoryFileHeader Central = SampleCentral();
  TMemoryStream S;
  Central.SaveToStream(S);
  // The fixed part takes 46 bytes and the name 16; neither an extra field nor a comment follows.
  ASSERT_EQ(S.Size(), 46 + 16);
  const uint8_t* P = S.Memory();
  EXPECT_EQ(GetUInt32LE(P), 0x02014B50u);
  // 0x0B14 is stored low byte first, so 0x14 comes before 0x0B.
  EXPECT_EQ(P[4], 0x14);
  EXPECT_EQ(P[5], 0x0B);
  EXPECT_EQ(GetUInt16LE(P + 12), 0x6DAF);
  EXPECT_EQ(GetUInt16LE(P + 14), 0x3065);
  EXPECT_EQ(GetUInt32LE(P + 16), 0xCBF43926u);
  // SampleCentral never sets this length itself; it follows from SetFileName.
  EXPECT_EQ(GetUInt16LE(P + 28), 16);
  EXPECT_EQ(GetUInt32LE(P + 38), 0x21u);
  EXPECT_EQ(GetUInt32LE(P + 42), 0x12345678u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(P + 46), 16), "samples/plot.xml");

  // Saving left the position behind the record, so loading needs it back at the start.
  S.SetPosition(0);
  TCvZipDirectoryFileHeader Back;
  Back.LoadFromStream(S);
  EXPECT_TRUE(Back.ValidSignature());
  EXPECT_EQ(Back.FileName(), "samples/plot.xml");
  EXPECT_EQ(Back.RelativeOffsetOfLocalHeader, 0x12345678u);
  EXPECT_EQ(Back.GeneralPurposeBitFlag, 2);
  EXPECT_EQ(Back.RecordSize(), 62u);

  TMemoryStream L;
  // The local header is built from the central one and must carry over its version, flags, method
  // and sizes; its fixed part is 30 bytes, so the same fields sit at other offsets.
  TCvZipLocalFileHeader Local(Central);
  Local.SaveToStream(L);
  ASSERT_EQ(L.Size(), 30 + 16);
  EXPECT_EQ(GetUInt32LE(L.Memory()), 0x04034B50u);
  EXPECT_EQ(GetUInt16LE(L.Memory() + 4), 20);
  EXPECT_EQ(GetUInt16LE(L.Memory() + 6), 2);
  EXPECT_EQ(GetUInt16LE(L.Memory() + 8), 8);
  EXPECT_EQ(GetUInt32LE(L.Memory() + 18), 11u);
  EXPECT_EQ(GetUInt32LE(L.Memory() + 22), 9u);
  EXPECT_EQ(GetUInt16LE(L.Memory() + 26), 16);
  EXPECT_EQ(GetUInt16LE(L.Memory() + 28), 0);

  TMemoryStream D;
  TCvZipDataDescriptor Descriptor{0x11223344, 5, 6};
  Descriptor.SaveToStream(D);
  // Twelve bytes in all: the descriptor is written without a leading signature.
  EXPECT_EQ(D.Bytes(), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 5, 0, 0, 0, 6, 0, 0, 0}));
}

TEST(ZipRecords, WrongSignatureOrTruncatedRecordIsRefused) {
  TMemoryStream S;
  SampleCentral().SaveToStream(S);
  S.SetPosition(0);
  TCvZipLocalFileHeader Local;
  // The bytes are a whole central record, so the read fails on the signature and not for lack of
  // data.
  EXPECT_THROW(Local.LoadFromStream(S), ECvZipInvalid);

  // All 46 fixed bytes remain but only 4 of the 16 name bytes, so the signature passes and the
  // failure is a read error, unlike the case above.
  S.SetSize(50);  // the name is cut short
  S.SetPosition(0);
  TCvZipDirectoryFileHeader Central;
  EXPECT_THROW(Central.LoadFromStream(S), ECvReadError);

  TMemoryStream Empty;
  TCvZipDirectoryFileFooter Footer;
  EXPECT_THROW(Footer.LoadFromStream(Empty), ECvReadError);
}

TEST(ZipRecords, EndRecordIsFoundBehindAnyCommentAndFalseCandidatesAreSkipped) {
  struct Row {
    std::string Prefix;
    std::string Comment;
    std::string Junk;  // bytes after the record's comment (none in a proper archive)
    int64_t Expected;  // offset of the record; -1: none
  };
  std::string FakeRecord("PK\x05\x06", 4);
  // With the signature this makes a complete 22-byte record. In the row using it, the fake starts
  // at 630 (600 + 22 + 8) and the file ends at 652, leaving no room for the comment it claims, so
  // the real record at 600 must win.
  FakeRecord += std::string(16, '\0') + std::string("\xFF\x7F", 2);  // claims a 32,767-byte comment
  const Row Rows[] = {
      {"", "", "", 0},
      {std::string(100, 'x'), "", "", 100},
      {std::string(100, 'x'), "ten bytes!", "", 100},
      {std::string(3000, 'x'), std::string(2000, 'c'), "", 3000},     // found in a later block
      {std::string(70000, 'x'), std::string(65535, 'c'), "", 70000},  // the largest comment
      {std::string(600, 'x'), "comment " + FakeRecord, "", 600},     // a candidate whose comment cannot fit
      {std::string(600, 'x'), "", "trailing", 600},                  // bytes after the record are tolerated
      {std::string(21, 'x'), "", "", 21},
  };
  for (const Row& R : Rows) {
    TMemoryStream S;
    S.WriteBuffer(R.Prefix.data(), static_cast<int32_t>(R.Prefix.size()));
    TCvZipDirectoryFileFooter Footer;
    Footer.SetComment(R.Comment);
    Footer.SaveToStream(S);
    S.WriteBuffer(R.Junk.data(), static_cast<int32_t>(R.Junk.size()));
    // An arbitrary start inside even the shortest stream (22 bytes), showing that the search does
    // not depend on where the stream stands.
    S.SetPosition(7);
    int64_t Found = FindEndOfCentralDirectory(S);
    EXPECT_EQ(Found, R.Expected) << "prefix " << R.Prefix.size() << " comment " << R.Comment.size();
    // A successful search leaves the stream at the record, ready for LoadFromStream.
    EXPECT_EQ(S.Position(), R.Expected >= 0 ? R.Expected : 7);
  }
}

TEST(ZipRecords, NoEndRecordInShortOrForeignData) {
  // The 21 zeros are one byte short of the smallest record; the last string has a genuine
  // signature but only 14 bytes in total.
  for (const std::string& Data : {std::string(), std::string(21, '\0'), std::string(200000, 'A'),
                                  std::string("PK\x05\x06", 4) + std::string(10, '\0')}) {
    TMemoryStream S;
    S.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
    S.SetPosition(3 < Data.size() ? 3 : 0);
    int64_t Before = S.Position();
    EXPECT_EQ(FindEndOfCentralDirectory(S), -1) << Data.size();
    // A failed search puts the position back where the caller had it.
    EXPECT_EQ(S.Position(), Before);
  }
}

TEST(ZipRecords, DosDateTimeAndPercentages) {
  // 13 << 11 | 45 << 5 | 15 gives 0x6DAF; seconds are kept in steps of two, so 31 becomes 15 and,
  // below, 1 becomes 0.
  EXPECT_EQ(DosTime(13, 45, 31), 0x6DAF);
  // Years count from 1980: 24 << 9 | 3 << 5 | 5 gives 0x3065.
  EXPECT_EQ(DosDate(2004, 3, 5), 0x3065);
  EXPECT_EQ(DosTime(0, 0, 1), 0);

  struct Row {
    int32_t Part, Total, Expected;
  };
  // Fractions are cut off, not rounded (27 of 40 is 67.5, giving 67), a total of zero or less
  // gives 0, and a part above the total stops at 100. In the last row the part times 100 no longer
  // fits 32 bits, yet the result must be 99.
  const Row Rows[] = {
      {9, 30, 30},       {18, 30, 60},       {27, 30, 90},      {9, 40, 22},         {18, 40, 45},
      {27, 40, 67},      {36, 40, 90},       {5, 0, 0},         {5, -1, 0},          {7, 7, 100},
      {8, 7, 100},       {16384001, 16384129, 99},              {2147483000, 2147483647, 99},
  };
  for (const Row& R : Rows) EXPECT_EQ(CvPercentage(R.Part, R.Total), R.Expected) << R.Part << "/" << R.Total;
}

TEST(ZipRecords, NamesLongerThanTheLengthFieldAreRefused) {
  TCvZipDirectoryFileHeader H;
  // The length field has 16 bits, so 65,536 would wrap to 0; 65,535 is the longest name that fits,
  // and the same header still accepts it after the refusal.
  EXPECT_THROW(H.SetFileName(std::string(65536, 'a')), Exception);
  EXPECT_NO_THROW(H.SetFileName(std::string(65535, 'a')));
}
