// The archive check: zlib inflates, our reader finds the records.
#include "ZipCheck.h"

#include <zlib.h>

#include <algorithm>

#include "Format.h"
#include "ZipDirectory.h"
#include "ZipRecords.h"

namespace {
constexpr size_t BufferSize = 64 * 1024;

[[noreturn]] void Fail(const std::string& Entry, const std::string& What) { throw ECvZipCheckFailed(Entry, What); }

// Where an entry's bytes lie, for the overlap check.
struct TEntrySpan {
  int64_t Start, End;
  std::string Name;
};

// The entries' records, in directory order; the end record must follow the directory.
std::vector<TCvZipDirectoryFileHeader> ReadRecords(TStream& Source, int64_t& DirectoryStart) {
  const int64_t EndRecord = FindEndOfCentralDirectory(Source);
  if (EndRecord < 0) Fail("the archive", "it has no end record");
  TCvZipDirectoryFileFooter Footer;
  Footer.LoadFromStream(Source);
  DirectoryStart = Footer.CentralDirectoryOffset;
  if (Footer.NumberOfThisDisk != 0 || Footer.DiskWithCentralDirectory != 0) Fail("the archive", "it is a set of parts");
  if (static_cast<int64_t>(Footer.CentralDirectoryOffset) + Footer.CentralDirectorySize != EndRecord) {
    Fail("the archive", "its central directory does not end where the end record starts");
  }
  std::vector<TCvZipDirectoryFileHeader> Records;
  Source.SetPosition(DirectoryStart);
  while (Source.Position() < EndRecord) {
    Records.emplace_back();
    try {
      Records.back().LoadFromStream(Source);
    } catch (const std::exception&) {
      Fail("the archive", "directory record " + std::to_string(Records.size()) + " cannot be read");
    }
  }
  if (Source.Position() != EndRecord) Fail("the archive", "its last directory record runs into the end record");
  if (Records.size() != Footer.TotalEntries || Records.size() != Footer.EntriesOnThisDisk) {
    Fail("the archive", "its end record counts " + std::to_string(Footer.TotalEntries) + " entries, the directory holds " +
                            std::to_string(Records.size()));
  }
  return Records;
}

void CheckExpected(const std::vector<TCvZipDirectoryFileHeader>& Records,
                   const std::vector<TCvZipExpectedEntry>& Expected) {
  if (Records.size() != Expected.size()) {
    Fail("the archive", "it holds " + std::to_string(Records.size()) + " entries, the save wrote " +
                            std::to_string(Expected.size()));
  }
  for (size_t I = 0; I < Records.size(); ++I) {
    const TCvZipDirectoryFileHeader& R = Records[I];
    const TCvZipExpectedEntry& E = Expected[I];
    if (R.FileName() != E.Name) Fail(R.FileName(), "the save wrote \"" + E.Name + "\" in this place");
    if (R.CRC32 != E.CRC32 || R.CompressedSize != E.CompressedSize || R.UncompressedSize != E.UncompressedSize) {
      Fail(R.FileName(), Format("its record says CRC-32 %8.8x and sizes %u/%u, the save wrote %8.8x and %u/%u", R.CRC32,
                                R.CompressedSize, R.UncompressedSize, E.CRC32, E.CompressedSize, E.UncompressedSize));
    }
  }
}

// Reads Count bytes from the stream's position through Buffer, handing each piece to Use.
template <typename TUse>
void ReadPieces(TStream& Source, int64_t Count, std::vector<uint8_t>& Buffer, const std::string& Name, TUse Use) {
  while (Count > 0) {
    const int32_t Want = static_cast<int32_t>(std::min<int64_t>(Count, static_cast<int64_t>(Buffer.size())));
    if (Source.Read(Buffer.data(), Want) != Want) Fail(Name, "its data end before the recorded size");
    Use(Buffer.data(), Want);
    Count -= Want;
  }
}

// The stored data's CRC-32, by zlib.
void CheckStored(TStream& Source, const TCvZipDirectoryFileHeader& R, std::vector<uint8_t>& Buffer) {
  if (R.CompressedSize != R.UncompressedSize) Fail(R.FileName(), "a stored entry's two sizes differ");
  uLong Crc = crc32(0L, Z_NULL, 0);
  ReadPieces(Source, R.CompressedSize, Buffer, R.FileName(),
             [&](const uint8_t* Data, int32_t Count) { Crc = crc32(Crc, Data, static_cast<uInt>(Count)); });
  if (Crc != R.CRC32) Fail(R.FileName(), "the CRC-32 of its data differs from the record's");
}

// The deflated data inflated by zlib: they must end exactly at the recorded compressed
// size, with the recorded size and CRC-32. zlib may hold back output when the output
// buffer fills, so it is called again while it fills the buffer, also once every input
// byte is handed over; only Z_BUF_ERROR (no progress possible) with no input left means
// the data end too early.
void CheckDeflated(TStream& Source, const TCvZipDirectoryFileHeader& R, std::vector<uint8_t>& Buffer) {
  z_stream Z{};
  if (inflateInit2(&Z, -MAX_WBITS) != Z_OK) Fail(R.FileName(), "zlib cannot start inflating");
  struct TEnd {
    z_stream& Z;
    ~TEnd() { inflateEnd(&Z); }
  } End{Z};
  std::vector<uint8_t> Out(BufferSize);
  uLong Crc = crc32(0L, Z_NULL, 0);
  int64_t Produced = 0;
  int64_t Left = R.CompressedSize;
  for (;;) {
    if (Z.avail_in == 0 && Left > 0) {
      const int32_t Want = static_cast<int32_t>(std::min<int64_t>(Left, static_cast<int64_t>(Buffer.size())));
      if (Source.Read(Buffer.data(), Want) != Want) Fail(R.FileName(), "its data end before the recorded size");
      Left -= Want;
      Z.next_in = Buffer.data();
      Z.avail_in = static_cast<uInt>(Want);
    }
    Z.next_out = Out.data();
    Z.avail_out = static_cast<uInt>(Out.size());
    const int Status = inflate(&Z, Z_NO_FLUSH);
    const size_t Count = Out.size() - Z.avail_out;
    Crc = crc32(Crc, Out.data(), static_cast<uInt>(Count));
    Produced += static_cast<int64_t>(Count);
    if (Status == Z_STREAM_END) break;
    if (Status == Z_BUF_ERROR && Z.avail_in == 0 && Left == 0) {
      Fail(R.FileName(), "its deflated data end before the last block");
    }
    if (Status != Z_OK) {
      Fail(R.FileName(), std::string("its deflated data are damaged (zlib: ") + (Z.msg ? Z.msg : "error") + ")");
    }
  }
  if (Left != 0 || Z.avail_in != 0) Fail(R.FileName(), "its last block ends before the recorded compressed size");
  if (Produced != R.UncompressedSize) {
    Fail(R.FileName(), "it inflates to " + std::to_string(Produced) + " bytes, the record says " +
                           std::to_string(R.UncompressedSize));
  }
  if (Crc != R.CRC32) Fail(R.FileName(), "the CRC-32 of its inflated data differs from the record's");
}

// The entry's local header and data; returns where its bytes lie.
TEntrySpan CheckEntry(TStream& Source, const TCvZipDirectoryFileHeader& R, int64_t DirectoryStart,
                      std::vector<uint8_t>& Buffer) {
  const int64_t Start = R.RelativeOffsetOfLocalHeader;
  if (R.DiskNumberStart != 0 || Start + 30 > DirectoryStart) {
    Fail(R.FileName(), "its local header offset " + std::to_string(Start) + " lies outside the entries");
  }
  Source.SetPosition(Start);
  TCvZipLocalFileHeader Local;
  try {
    Local.LoadFromStream(Source);
  } catch (const std::exception&) {
    Fail(R.FileName(), "there is no local header at offset " + std::to_string(Start));
  }
  const std::string Mismatch = LocalHeaderMismatch(Local, R, true);
  if (!Mismatch.empty()) Fail(R.FileName(), Mismatch);
  if (R.IsEncrypted()) Fail(R.FileName(), "it is encrypted");
  const int64_t DataEnd = Start + Local.RecordSize() + R.CompressedSize;
  if (DataEnd > DirectoryStart) Fail(R.FileName(), "its data run into the central directory");
  switch (R.CompressionMethod) {
    case ZipMethodStored: CheckStored(Source, R, Buffer); break;
    case ZipMethodDeflated: CheckDeflated(Source, R, Buffer); break;
    default: Fail(R.FileName(), "it uses compression method " + std::to_string(R.CompressionMethod));
  }
  // A data descriptor (flag bit 3) follows the data: 12 bytes, or 16 with its signature.
  int64_t End = DataEnd;
  if ((R.GeneralPurposeBitFlag & 8) != 0) {
    uint8_t Signature[4] = {};
    Source.SetPosition(DataEnd);
    End += (Source.Read(Signature, 4) == 4 && GetUInt32LE(Signature) == 0x08074b50) ? 16 : 12;
    if (End > DirectoryStart) Fail(R.FileName(), "its data descriptor runs into the central directory");
  }
  return {Start, End, R.FileName()};
}
}  // namespace

void CheckZipArchive(TStream& Archive, const std::vector<TCvZipExpectedEntry>& Expected) {
  int64_t DirectoryStart = 0;
  const std::vector<TCvZipDirectoryFileHeader> Records = ReadRecords(Archive, DirectoryStart);
  CheckExpected(Records, Expected);
  std::vector<uint8_t> Buffer(BufferSize);
  std::vector<TEntrySpan> Spans;
  for (const TCvZipDirectoryFileHeader& R : Records) Spans.push_back(CheckEntry(Archive, R, DirectoryStart, Buffer));
  std::sort(Spans.begin(), Spans.end(), [](const TEntrySpan& A, const TEntrySpan& B) { return A.Start < B.Start; });
  for (size_t I = 1; I < Spans.size(); ++I) {
    if (Spans[I].Start < Spans[I - 1].End) Fail(Spans[I].Name, "it overlaps the entry " + Spans[I - 1].Name);
  }
}
