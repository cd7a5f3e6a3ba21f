// Loading and saving the ZIP records, and the backward search for the end record.
#include "ZipRecords.h"

#include <algorithm>
#include <vector>

#include "ArchiveErrors.h"

namespace {
// Reads exactly Count bytes; a stream that ends first means a damaged archive.
void ReadExactly(TStream& Stream, void* Buffer, int32_t Count) {
  // A zero count never touches the stream, so an empty name or comment loads as empty even at the
  // very end of the file.
  if (Count > 0 && Stream.Read(Buffer, Count) != Count) throw ECvReadError();
}

std::string ReadText(TStream& Stream, uint16_t Length) {
  // The full length is allocated before the read, but a 16-bit length keeps it to 65,535 bytes
  // whatever a damaged record claims.
  std::string Text(Length, '\0');
  ReadExactly(Stream, Text.data(), Length);
  return Text;
}

void CheckLength(const std::string& Value, const char* What) {
  // The length getters cast the size to 16 bits: a text of 65,536 bytes would be recorded as
  // length 0, and a reader would then take its bytes for the next field or record.
  if (Value.size() > 0xFFFF) throw Exception(std::string(What) + " longer than 65,535 bytes cannot be stored");
}

// Writes the fields common to both file headers, from offset 4 (version needed) on.
void PutCommonFields(uint8_t* P, const TCvZipFileHeader& H) {
  // P is where "version needed" lies: offset 4 in a local header, but 6 in a central one, where
  // "version made by" comes first. The 26 bytes written here therefore end at 30 and 32.
  PutUInt16LE(P + 0, H.VersionNeededToExtract);
  PutUInt16LE(P + 2, H.GeneralPurposeBitFlag);
  PutUInt16LE(P + 4, H.CompressionMethod);
  PutUInt16LE(P + 6, H.LastModFileTime);
  PutUInt16LE(P + 8, H.LastModFileDate);
  PutUInt32LE(P + 10, H.CRC32);
  PutUInt32LE(P + 14, H.CompressedSize);
  PutUInt32LE(P + 18, H.UncompressedSize);
  PutUInt16LE(P + 22, H.FileNameLength());
  PutUInt16LE(P + 24, H.ExtraFieldLength());
}

// Stops before the two lengths: the header keeps no length fields, only the strings they are
// derived from, so each loader reads the lengths itself and then the texts.
void GetCommonFields(const uint8_t* P, TCvZipFileHeader& H) {
  H.VersionNeededToExtract = GetUInt16LE(P + 0);
  H.GeneralPurposeBitFlag = GetUInt16LE(P + 2);
  H.CompressionMethod = GetUInt16LE(P + 4);
  H.LastModFileTime = GetUInt16LE(P + 6);
  H.LastModFileDate = GetUInt16LE(P + 8);
  H.CRC32 = GetUInt32LE(P + 10);
  H.CompressedSize = GetUInt32LE(P + 14);
  H.UncompressedSize = GetUInt32LE(P + 18);
}

void WriteText(TStream& Stream, const std::string& Text) {
  // The cast loses nothing, since every text written here has passed a setter's 65,535-byte limit.
  Stream.WriteBuffer(Text.data(), static_cast<int32_t>(Text.size()));
}
}  // namespace

void TCvZipFileHeader::SetFileName(const std::string& Value) {
  // Checked before the assignment, so a refused name leaves the old one in place.
  CheckLength(Value, "A file name");
  FFileName = Value;
}

void TCvZipFileHeader::SetExtraField(const std::string& Value) {
  CheckLength(Value, "An extra field");
  FExtraField = Value;
}

// Signature is not copied and stays 0, so ValidSignature is false for a header built this way;
// saving still works because it writes ExpectedSignature.
TCvZipLocalFileHeader::TCvZipLocalFileHeader(const TCvZipDirectoryFileHeader& Central)
    : TCvZipFileHeader(ZipLocalHeaderSignature) {
  VersionNeededToExtract = Central.VersionNeededToExtract;
  GeneralPurposeBitFlag = Central.GeneralPurposeBitFlag;
  CompressionMethod = Central.CompressionMethod;
  LastModFileTime = Central.LastModFileTime;
  LastModFileDate = Central.LastModFileDate;
  CRC32 = Central.CRC32;
  CompressedSize = Central.CompressedSize;
  UncompressedSize = Central.UncompressedSize;
  SetFileName(Central.FileName());
  SetExtraField(Central.ExtraField());
}

void TCvZipLocalFileHeader::LoadFromStream(TStream& Stream) {
  uint8_t Fixed[30];
  ReadExactly(Stream, Fixed, 30);
  Signature = GetUInt32LE(Fixed);
  // Tested before the lengths are used, so bytes that are no header are not followed by reads of
  // meaningless length.
  if (!ValidSignature()) throw ECvZipInvalid();
  GetCommonFields(Fixed + 4, *this);
  uint16_t NameLength = GetUInt16LE(Fixed + 26);
  uint16_t ExtraLength = GetUInt16LE(Fixed + 28);
  SetFileName(ReadText(Stream, NameLength));
  SetExtraField(ReadText(Stream, ExtraLength));
}

void TCvZipLocalFileHeader::SaveToStream(TStream& Stream) const {
  uint8_t Fixed[30];
  PutUInt32LE(Fixed, ExpectedSignature());
  PutCommonFields(Fixed + 4, *this);
  Stream.WriteBuffer(Fixed, 30);
  WriteText(Stream, FileName());
  WriteText(Stream, ExtraField());
}

void TCvZipDirectoryFileHeader::SetFileComment(const std::string& Value) {
  CheckLength(Value, "A file comment");
  FFileComment = Value;
}

void TCvZipDirectoryFileHeader::LoadFromStream(TStream& Stream) {
  uint8_t Fixed[46];
  ReadExactly(Stream, Fixed, 46);
  Signature = GetUInt32LE(Fixed);
  if (!ValidSignature()) throw ECvZipInvalid();
  VersionMadeBy = GetUInt16LE(Fixed + 4);
  GetCommonFields(Fixed + 6, *this);
  uint16_t NameLength = GetUInt16LE(Fixed + 28);
  uint16_t ExtraLength = GetUInt16LE(Fixed + 30);
  uint16_t CommentLength = GetUInt16LE(Fixed + 32);
  DiskNumberStart = GetUInt16LE(Fixed + 34);
  InternalFileAttributes = GetUInt16LE(Fixed + 36);
  ExternalFileAttributes = GetUInt32LE(Fixed + 38);
  RelativeOffsetOfLocalHeader = GetUInt32LE(Fixed + 42);
  SetFileName(ReadText(Stream, NameLength));
  SetExtraField(ReadText(Stream, ExtraLength));
  // Reading all three texts, in this order, leaves the stream at the next record, which
  // ReadZipDirectory relies on to walk the directory.
  SetFileComment(ReadText(Stream, CommentLength));
}

void TCvZipDirectoryFileHeader::SaveToStream(TStream& Stream) const {
  uint8_t Fixed[46];
  PutUInt32LE(Fixed, ExpectedSignature());
  PutUInt16LE(Fixed + 4, VersionMadeBy);
  PutCommonFields(Fixed + 6, *this);
  // PutCommonFields has filled offsets 6 to 31, both lengths included, so the central header's own
  // fields go on from 32.
  PutUInt16LE(Fixed + 32, FileCommentLength());
  PutUInt16LE(Fixed + 34, DiskNumberStart);
  PutUInt16LE(Fixed + 36, InternalFileAttributes);
  PutUInt32LE(Fixed + 38, ExternalFileAttributes);
  PutUInt32LE(Fixed + 42, RelativeOffsetOfLocalHeader);
  Stream.WriteBuffer(Fixed, 46);
  WriteText(Stream, FileName());
  WriteText(Stream, ExtraField());
  WriteText(Stream, FileComment());
}

// Written without a leading signature, which the ZIP format leaves optional, so the descriptor
// takes 12 bytes.
void TCvZipDataDescriptor::SaveToStream(TStream& Stream) const {
  uint8_t Fields[12];
  PutUInt32LE(Fields, CRC32);
  PutUInt32LE(Fields + 4, CompressedSize);
  PutUInt32LE(Fields + 8, UncompressedSize);
  Stream.WriteBuffer(Fields, 12);
}

void TCvZipDirectoryFileFooter::SetComment(const std::string& Value) {
  CheckLength(Value, "An archive comment");
  FComment = Value;
}

void TCvZipDirectoryFileFooter::LoadFromStream(TStream& Stream) {
  uint8_t Fixed[22];
  ReadExactly(Stream, Fixed, 22);
  Signature = GetUInt32LE(Fixed);
  if (Signature != ExpectedSignature()) throw ECvZipInvalid();
  NumberOfThisDisk = GetUInt16LE(Fixed + 4);
  DiskWithCentralDirectory = GetUInt16LE(Fixed + 6);
  EntriesOnThisDisk = GetUInt16LE(Fixed + 8);
  TotalEntries = GetUInt16LE(Fixed + 10);
  CentralDirectorySize = GetUInt32LE(Fixed + 12);
  CentralDirectoryOffset = GetUInt32LE(Fixed + 16);
  // Bytes that follow the comment are left unread.
  SetComment(ReadText(Stream, GetUInt16LE(Fixed + 20)));
}

void TCvZipDirectoryFileFooter::SaveToStream(TStream& Stream) const {
  uint8_t Fixed[22];
  PutUInt32LE(Fixed, ExpectedSignature());
  PutUInt16LE(Fixed + 4, NumberOfThisDisk);
  PutUInt16LE(Fixed + 6, DiskWithCentralDirectory);
  PutUInt16LE(Fixed + 8, EntriesOnThisDisk);
  PutUInt16LE(Fixed + 10, TotalEntries);
  PutUInt32LE(Fixed + 12, CentralDirectorySize);
  PutUInt32LE(Fixed + 16, CentralDirectoryOffset);
  PutUInt16LE(Fixed + 20, CommentLength());
  Stream.WriteBuffer(Fixed, 22);
  WriteText(Stream, Comment());
}

int64_t FindEndOfCentralDirectory(TStream& Stream) {
  const int64_t Saved = Stream.Position();
  const int64_t Size = Stream.Size();
  auto NotFound = [&]() -> int64_t {
    Stream.SetPosition(Saved);
    return -1;
  };
  if (Size < 22) return NotFound();

  // The common case: no archive comment, the record is the last 22 bytes.
  uint8_t Tail[22];
  Stream.SetPosition(Size - 22);
  // A comment length other than 0 cannot be right with no bytes left, so such a match is left to
  // the search below.
  if (Stream.Read(Tail, 22) == 22 && GetUInt32LE(Tail) == ZipEndRecordSignature && GetUInt16LE(Tail + 20) == 0) {
    Stream.SetPosition(Size - 22);
    return Size - 22;
  }

  // Backwards in growing blocks. A block's scan starts at the last position where a whole
  // 22-byte record fits, so each block reaches 22 bytes into the one after it: with less,
  // a record starting just before a block's end would fit in neither block and be missed.
  // The record and a comment of at most 65,535 bytes lie in the last 65,557 bytes: a file
  // without one is not read further back than that.
  const int64_t Earliest = std::max<int64_t>(0, Size - (22 + 0xFFFF));
  std::vector<uint8_t> Block;
  int64_t BlockSize = 512;
  int64_t BlockEnd = Size;
  for (;;) {
    // For a file of 2,000 bytes without a record, the blocks are 1488 to 2000, 486 to 1510 and 0
    // to 508, after which the search gives up.
    int64_t BlockStart = std::max<int64_t>(Earliest, BlockEnd - BlockSize);
    int64_t Length = BlockEnd - BlockStart;
    if (Length < 22) return NotFound();
    Block.resize(static_cast<size_t>(Length));
    Stream.SetPosition(BlockStart);
    if (Stream.Read(Block.data(), static_cast<int32_t>(Length)) != Length) return NotFound();
    // Runs backwards so that the acceptable record nearest the end of the file wins.
    for (int64_t P = Length - 22; P >= 0; --P) {
      const uint8_t* Candidate = Block.data() + P;
      if (GetUInt32LE(Candidate) != ZipEndRecordSignature) continue;
      int64_t RecordEnd = BlockStart + P + 22;
      // The comment must fit in the file but need not reach its end, so trailing bytes are
      // tolerated. With a size of 1000 and a candidate at 900, 78 bytes remain: a comment length
      // of 78 is accepted, while 79 sends the search further back.
      if (GetUInt16LE(Candidate + 20) <= Size - RecordEnd) {
        Stream.SetPosition(BlockStart + P);
        return BlockStart + P;
      }
    }
    if (BlockStart == Earliest) return NotFound();
    BlockEnd = BlockStart + 22;
    // The cap keeps the buffer at 64 KB and the length within the int32_t that Read is given.
    BlockSize = std::min<int64_t>(BlockSize * 2, 65536);
  }
}

// Hours start at bit 11, minutes at bit 5, and the low five bits count pairs of seconds: 13:45:31
// gives 26624 + 1440 + 15 = 28079. Ranges are not checked here, so the caller must pass a valid
// time.
uint16_t DosTime(int Hour, int Minute, int Second) {
  return static_cast<uint16_t>(Hour * 2048 + Minute * 32 + Second / 2);
}

// Seven bits hold the year, so it must lie from 1980 to 2107. 15 March 2024 gives 44 * 512 + 3 *
// 32 + 15 = 22639.
uint16_t DosDate(int Year, int Month, int Day) { return static_cast<uint16_t>((Year - 1980) * 512 + Month * 32 + Day); }

int32_t CvPercentage(int32_t Part, int32_t Total) {
  // 64-bit arithmetic: the scaling's "+ 128" must not wrap for totals near 2^31.
  int64_t P = Part, T = Total;
  // Both values are divided by 256 with rounding, which can shift the result by one: 5,000,000 of
  // 20,000,000 becomes 19531 of 78125 and gives 24, not 25.
  if (T > 16384000) {
    P = (P + 128) >> 8;
    T = (T + 128) >> 8;
  }
  // Tested first, so 0 of 0 gives 0 rather than 100 and the division below never meets a zero
  // total.
  if (T <= 0) return 0;
  if (P >= T) return 100;
  return static_cast<int32_t>(P * 100 / T);
}
