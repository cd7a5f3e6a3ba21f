// The archive check: zlib inflates and sums; a reader of its own, which shares nothing with
// the writer's record classes, finds and reads the records, so that a field the writer gets
// wrong on both sides the same way is still caught by the layout the format defines.
#include "ZipCheck.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "Format.h"
#include "Paths.h"
#include "StoredNames.h"

namespace {
constexpr size_t BufferSize = 64 * 1024;
constexpr uint32_t LocalHeaderSignature = 0x04034b50;
constexpr uint32_t DirectoryRecordSignature = 0x02014b50;
constexpr uint32_t EndRecordSignature = 0x06054b50;
constexpr uint32_t DataDescriptorSignature = 0x08074b50;
constexpr uint32_t Zip64LocatorSignature = 0x07064b50;
constexpr int64_t Zip64LocatorSize = 20;
constexpr uint16_t Zip64ExtraId = 0x0001;
constexpr uint32_t Zip64Field32 = 0xFFFFFFFF;  // a 32-bit field whose value is in the Zip64 extra
constexpr int64_t EndRecordSize = 22;
constexpr int64_t LongestComment = 0xFFFF;
constexpr uint16_t MethodStored = 0;
constexpr uint16_t MethodDeflated = 8;

[[noreturn]] void Fail(const std::string& Entry, const std::string& What) { throw ECvZipCheckFailed(Entry, What); }
[[noreturn]] void FailZip64(const std::string& Entry, const std::string& What) {
  throw ECvZipNotSupported(Entry, What + " (Zip64)");
}
[[noreturn]] void Refuse(const std::string& Entry, const std::string& What) { throw ECvZipEntryRefused(Entry, What); }

// Little-endian fields at their offsets in a block of bytes; a field beyond the block is a
// caller's error that the lengths checked before it rule out.
uint16_t Field16(const std::vector<uint8_t>& B, size_t At) { return static_cast<uint16_t>(B[At] | (B[At + 1] << 8)); }
uint32_t Field32(const std::vector<uint8_t>& B, size_t At) {
  return static_cast<uint32_t>(Field16(B, At)) | (static_cast<uint32_t>(Field16(B, At + 2)) << 16);
}

// Count bytes at Offset, which the caller has found inside the file; false when the file
// gives fewer.
bool ReadAt(TStream& Source, int64_t Offset, size_t Count, std::vector<uint8_t>& Bytes) {
  Bytes.resize(Count);
  Source.SetPosition(Offset);
  return Count == 0 || Source.Read(Bytes.data(), static_cast<int32_t>(Count)) == static_cast<int32_t>(Count);
}

std::string Hex(uint32_t Value) { return Format("%8.8x", Value); }

constexpr uint16_t FlagUtf8Name = 0x0800;  // general purpose bit 11: the name is UTF-8

// True when Text is well-formed UTF-8 (no overlong form, no surrogate, nothing above
// U+10FFFF): what a reader decodes a name marked as UTF-8 with. Python's zipfile refuses to
// list an archive with any other such name; other readers show it garbled.
bool IsWellFormedUtf8(const std::string& Text) {
  for (size_t I = 0; I < Text.size();) {
    const uint8_t Lead = static_cast<uint8_t>(Text[I]);
    if (Lead < 0x80) {
      ++I;
      continue;
    }
    size_t Length;
    uint32_t Code, Least;
    if ((Lead & 0xE0) == 0xC0) {
      Length = 2, Code = Lead & 0x1Fu, Least = 0x80;
    } else if ((Lead & 0xF0) == 0xE0) {
      Length = 3, Code = Lead & 0x0Fu, Least = 0x800;
    } else if ((Lead & 0xF8) == 0xF0) {
      Length = 4, Code = Lead & 0x07u, Least = 0x10000;
    } else {
      return false;
    }
    if (Text.size() - I < Length) return false;
    for (size_t K = 1; K < Length; ++K) {
      const uint8_t Next = static_cast<uint8_t>(Text[I + K]);
      if ((Next & 0xC0) != 0x80) return false;
      Code = (Code << 6) | (Next & 0x3Fu);
    }
    if (Code < Least || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) return false;
    I += Length;
  }
  return true;
}

// True when the extra field Extra (blocks of an id, a length and data) holds a Zip64 block.
bool HasZip64Extra(const std::vector<uint8_t>& Extra) {
  for (size_t At = 0; Extra.size() - At >= 4; At += 4 + Field16(Extra, At + 2)) {
    if (Field16(Extra, At) == Zip64ExtraId) return true;
  }
  return false;
}

// The sizes and offset of an entry that this program neither writes nor reads: Zip64's.
void RefuseZip64Entry(const std::string& Entry, uint32_t CompressedSize, uint32_t UncompressedSize,
                      const std::vector<uint8_t>& Extra) {
  if (CompressedSize == Zip64Field32 || UncompressedSize == Zip64Field32 || HasZip64Extra(Extra)) {
    FailZip64(Entry, "its sizes are written for entries beyond 4 GB");
  }
}

// The fields of a local header or a directory record that the check compares.
struct TRecord {
  uint16_t Flags = 0, Method = 0;
  uint32_t CRC32 = 0, CompressedSize = 0, UncompressedSize = 0;
  std::string Name;
  // Directory records only.
  uint16_t DiskStart = 0;
  uint32_t LocalOffset = 0;
  // Local headers only: the header's length with its name and extra field.
  int64_t Length = 0;
};

// Where an entry's bytes lie, for the overlap check.
struct TEntrySpan {
  int64_t Start, End;
  std::string Name;
};

// There is no end record: a file that starts as an archive does (a local header) was cut
// short, say by a copy that did not finish; any other file holds no archive at all.
[[noreturn]] void RaiseNoEndRecord(TStream& Source) {
  std::vector<uint8_t> Start;
  if (Source.Size() >= 4 && ReadAt(Source, 0, 4, Start) && Field32(Start, 0) == LocalHeaderSignature) {
    Fail("the archive", "it has no end record: the file ends before it (cut short?)");
  }
  throw ECvNotAZipArchive("the archive", "it has no end record");
}

// The end record: the last 22 bytes with its signature whose comment reaches exactly to
// the file's end. Returns its offset; DirectoryStart and the counts from its fields.
int64_t ReadEndRecord(TStream& Source, int64_t& DirectoryStart, int64_t& DirectorySize, uint32_t& Entries) {
  const int64_t Size = Source.Size();
  if (Size < EndRecordSize) RaiseNoEndRecord(Source);
  const int64_t Earliest = std::max<int64_t>(0, Size - EndRecordSize - LongestComment);
  std::vector<uint8_t> Tail;
  if (!ReadAt(Source, Earliest, static_cast<size_t>(Size - Earliest), Tail)) Fail("the archive", "it cannot be read");
  for (int64_t At = static_cast<int64_t>(Tail.size()) - EndRecordSize; At >= 0; --At) {
    const size_t I = static_cast<size_t>(At);
    if (Field32(Tail, I) != EndRecordSignature) continue;
    if (I + EndRecordSize + Field16(Tail, I + 20) != Tail.size()) continue;  // a comment that does not end the file
    if (I >= Zip64LocatorSize && Field32(Tail, I - Zip64LocatorSize) == Zip64LocatorSignature) {
      FailZip64("the archive", "it has the end records of an archive beyond 4 GB or 65535 entries");
    }
    if (Field16(Tail, I + 10) == 0xFFFF || Field32(Tail, I + 12) == Zip64Field32 || Field32(Tail, I + 16) == Zip64Field32) {
      FailZip64("the archive", "its end record leaves its counts to records for archives beyond 4 GB");
    }
    if (Field16(Tail, I + 4) != 0 || Field16(Tail, I + 6) != 0) Fail("the archive", "it is a set of parts");
    if (Field16(Tail, I + 8) != Field16(Tail, I + 10)) {
      Fail("the archive", "its end record counts " + std::to_string(Field16(Tail, I + 10)) + " entries, " +
                              std::to_string(Field16(Tail, I + 8)) + " of them on this disk");
    }
    Entries = Field16(Tail, I + 10);
    DirectorySize = Field32(Tail, I + 12);
    DirectoryStart = Field32(Tail, I + 16);
    return Earliest + At;
  }
  RaiseNoEndRecord(Source);
}

// The directory's records, in order: each 46 bytes and its three lengths, all inside the
// directory, which ends where the end record starts.
std::vector<TRecord> ReadDirectory(TStream& Source, int64_t& DirectoryStart) {
  int64_t DirectorySize = 0;
  uint32_t Entries = 0;
  const int64_t EndRecord = ReadEndRecord(Source, DirectoryStart, DirectorySize, Entries);
  if (DirectoryStart + DirectorySize != EndRecord) {
    Fail("the archive", "its central directory does not end where the end record starts");
  }
  std::vector<uint8_t> Directory;
  if (!ReadAt(Source, DirectoryStart, static_cast<size_t>(DirectorySize), Directory)) {
    Fail("the archive", "its central directory cannot be read");
  }
  std::vector<TRecord> Records;
  size_t At = 0;
  while (At < Directory.size()) {
    const std::string Which = "directory record " + std::to_string(Records.size() + 1);
    if (Directory.size() - At < 46 || Field32(Directory, At) != DirectoryRecordSignature) {
      Fail("the archive", Which + " cannot be read");
    }
    const size_t Lengths = size_t(Field16(Directory, At + 28)) + Field16(Directory, At + 30) + Field16(Directory, At + 32);
    if (Directory.size() - At - 46 < Lengths) Fail("the archive", "its last directory record runs into the end record");
    TRecord R;
    R.Flags = Field16(Directory, At + 8);
    R.Method = Field16(Directory, At + 10);
    R.CRC32 = Field32(Directory, At + 16);
    R.CompressedSize = Field32(Directory, At + 20);
    R.UncompressedSize = Field32(Directory, At + 24);
    R.DiskStart = Field16(Directory, At + 34);
    R.LocalOffset = Field32(Directory, At + 42);
    R.Name.assign(Directory.begin() + static_cast<long>(At + 46),
                  Directory.begin() + static_cast<long>(At + 46 + Field16(Directory, At + 28)));
    const size_t ExtraAt = At + 46 + Field16(Directory, At + 28);
    const std::vector<uint8_t> Extra(Directory.begin() + static_cast<long>(ExtraAt),
                                     Directory.begin() + static_cast<long>(ExtraAt + Field16(Directory, At + 30)));
    RefuseZip64Entry(R.Name, R.CompressedSize, R.UncompressedSize, Extra);
    if (R.LocalOffset == Zip64Field32) FailZip64(R.Name, "its offset is written for archives beyond 4 GB");
    if ((R.Flags & FlagUtf8Name) != 0 && !IsWellFormedUtf8(R.Name)) {
      Fail(R.Name, "its name is marked as UTF-8 but is not UTF-8");
    }
    Records.push_back(R);
    At += 46 + Lengths;
  }
  if (Records.size() != Entries) {
    Fail("the archive", "its end record counts " + std::to_string(Entries) + " entries, the directory holds " +
                            std::to_string(Records.size()));
  }
  return Records;
}

// The local header at Offset, which must lie before the directory with its name and extra
// field.
TRecord ReadLocalHeader(TStream& Source, int64_t Offset, int64_t DirectoryStart, const std::string& Entry) {
  std::vector<uint8_t> Fixed;
  if (Offset + 30 > DirectoryStart || !ReadAt(Source, Offset, 30, Fixed) || Field32(Fixed, 0) != LocalHeaderSignature) {
    Fail(Entry, "there is no local header at offset " + std::to_string(Offset));
  }
  TRecord L;
  L.Flags = Field16(Fixed, 6);
  L.Method = Field16(Fixed, 8);
  L.CRC32 = Field32(Fixed, 14);
  L.CompressedSize = Field32(Fixed, 18);
  L.UncompressedSize = Field32(Fixed, 22);
  const uint16_t NameLength = Field16(Fixed, 26), ExtraLength = Field16(Fixed, 28);
  L.Length = 30 + NameLength + ExtraLength;
  std::vector<uint8_t> Name;
  if (Offset + L.Length > DirectoryStart || !ReadAt(Source, Offset + 30, NameLength, Name)) {
    Fail(Entry, "there is no local header at offset " + std::to_string(Offset));
  }
  L.Name.assign(Name.begin(), Name.end());
  std::vector<uint8_t> Extra;
  if (!ReadAt(Source, Offset + 30 + NameLength, ExtraLength, Extra)) {
    Fail(Entry, "there is no local header at offset " + std::to_string(Offset));
  }
  RefuseZip64Entry(Entry, L.CompressedSize, L.UncompressedSize, Extra);
  return L;
}

// The first field in which the local header differs from the directory's record.
std::string LocalMismatch(const TRecord& L, const TRecord& R) {
  if (L.Name != R.Name) return "the local header's name \"" + L.Name + "\" differs from the directory's";
  if (L.Method != R.Method) {
    return "the local header's method " + std::to_string(L.Method) + " differs from the directory's " +
           std::to_string(R.Method);
  }
  if (L.Flags != R.Flags) {
    return "the local header's flags " + Hex(L.Flags) + " differ from the directory's " + Hex(R.Flags);
  }
  if ((L.Flags & 8) != 0) return std::string();  // they follow the data
  if (L.CRC32 != R.CRC32) return "the local header's CRC-32 " + Hex(L.CRC32) + " differs from the directory's " + Hex(R.CRC32);
  if (L.CompressedSize != R.CompressedSize || L.UncompressedSize != R.UncompressedSize) {
    return "the local header's sizes differ from the directory's";
  }
  return std::string();
}

// Name as a message can show it: a control character as "<0xNN>", so that a NUL does not
// end the message and a line feed does not break it.
std::string Shown(const std::string& Name, const TCodePageText& Page) {
  std::string Text;
  ForEachCharacter(Name, Page, [&](size_t At, size_t Length) {
    const uint8_t C = static_cast<uint8_t>(Name[At]);
    Text += Length == 1 && (C < 0x20 || C == 0x7F) ? Format("<0x%2.2x>", static_cast<uint32_t>(C)) : Name.substr(At, Length);
    return true;
  });
  return Text;
}

// Why a restore must not write the entry of record R under its name, in words; empty when
// it may. Both '\' and '/' separate folders: Windows takes either.
std::string UnrestorableName(const TRecord& R, const TCodePageText& Page) {
  const std::string& Name = R.Name;
  if (Name.empty()) return "its name is empty";
  bool Control = false;
  ForEachCharacter(Name, Page, [&](size_t At, size_t Length) {
    const uint8_t C = static_cast<uint8_t>(Name[At]);
    Control = Length == 1 && (C < 0x20 || C == 0x7F);
    return !Control;
  });
  if (Control) return "its name holds a control character";
  if (NextSeparatorOf(Name, 0, "\\/", Page) == 0) return "its name starts at the root of a drive or a server";
  const bool Folder = EndsWithSeparator(Name, "\\/", Page);
  // The drive letter is ASCII: a character of its own in every code page.
  if (Name.size() >= 2 && Name[1] == ':' && Page.CharLengthAt(Name, 0) == 1) return "its name has a drive";
  for (size_t Start = 0; Start < Name.size();) {
    size_t End = NextSeparatorOf(Name, Start, "\\/", Page);
    if (End == std::string::npos) End = Name.size();
    const std::string Part = Name.substr(Start, End - Start);
    if (Part == "..") return "its name leaves the settings folder (\"..\")";
    if (Part.empty() && End < Name.size()) return "its name has an empty folder name";
    if (!Part.empty() && IsDeviceName(Part, Page)) return "its name \"" + Part + "\" is a device's";
    Start = End + 1;
  }
  if (Folder && R.UncompressedSize != 0) return "it is a folder but carries data";
  return std::string();
}

// What a restore needs of the entries' names: each one it may write (UnrestorableName), no
// two of the same name (a..z and A..Z taken as equal, '/' and '\\' as well, as the file
// system takes them), and at least one settings file. Returns how many settings files
// there are (folder entries left out).
size_t CheckRestorableNames(const std::vector<TRecord>& Records, const TCodePageText& Page) {
  const TCodePageText Utf8 = TCodePageText::Utf8();
  std::unordered_set<std::string> Seen;
  size_t Files = 0;
  for (size_t I = 0; I < Records.size(); ++I) {
    const TRecord& R = Records[I];
    const TCodePageText& Its = (R.Flags & FlagUtf8Name) != 0 ? Utf8 : Page;
    const std::string Entry = R.Name.empty() ? "directory record " + std::to_string(I + 1) : Shown(R.Name, Its);
    const std::string Why = UnrestorableName(R, Its);
    if (!Why.empty()) Refuse(Entry, Why);
    if (!Seen.insert(UpperCaseAsciiLetters(ReplaceSeparators(R.Name, '\\', '/', Its), Its)).second) {
      Refuse(Entry, "a second entry has this name (a..z and A..Z taken as equal)");
    }
    if (!EndsWithSeparator(R.Name, "\\/", Its)) ++Files;
  }
  if (Files == 0) Refuse("the archive", "it holds no settings file");
  return Files;
}

void CheckExpected(const std::vector<TRecord>& Records, const std::vector<TCvZipExpectedEntry>& Expected) {
  if (Records.size() != Expected.size()) {
    Fail("the archive", "it holds " + std::to_string(Records.size()) + " entries, the save wrote " +
                            std::to_string(Expected.size()));
  }
  for (size_t I = 0; I < Records.size(); ++I) {
    const TRecord& R = Records[I];
    const TCvZipExpectedEntry& E = Expected[I];
    if (R.Name != E.Name) Fail(R.Name, "the save wrote \"" + E.Name + "\" in this place");
    if (R.CRC32 != E.CRC32 || R.CompressedSize != E.CompressedSize || R.UncompressedSize != E.UncompressedSize) {
      Fail(R.Name, Format("its record says CRC-32 %8.8x and sizes %u/%u, the save wrote %8.8x and %u/%u", R.CRC32,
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
void CheckStored(TStream& Source, const TRecord& R, std::vector<uint8_t>& Buffer) {
  if (R.CompressedSize != R.UncompressedSize) Fail(R.Name, "a stored entry's two sizes differ");
  uLong Crc = crc32(0L, Z_NULL, 0);
  ReadPieces(Source, R.CompressedSize, Buffer, R.Name,
             [&](const uint8_t* Data, int32_t Count) { Crc = crc32(Crc, Data, static_cast<uInt>(Count)); });
  if (Crc != R.CRC32) Fail(R.Name, "the CRC-32 of its data differs from the record's");
}

// What the check of every entry uses, made once for the whole archive: the input buffer,
// the output buffer, and one zlib inflater reset for each deflated entry. Made per entry,
// they cost more than inflating a small settings file (zlib's state and window, and the
// output buffer cleared, for each of thousands of entries).
class TEntryCheckTools {
public:
  TEntryCheckTools() : Buffer(BufferSize), Out(BufferSize) {}
  TEntryCheckTools(const TEntryCheckTools&) = delete;
  TEntryCheckTools& operator=(const TEntryCheckTools&) = delete;
  ~TEntryCheckTools() {
    if (FStarted) inflateEnd(&FZ);
  }

  // The inflater, as a fresh one for the next entry.
  z_stream& FreshInflater(const std::string& Entry) {
    if (!FStarted) {
      if (inflateInit2(&FZ, -MAX_WBITS) != Z_OK) Fail(Entry, "zlib cannot start inflating");
      FStarted = true;
    } else if (inflateReset(&FZ) != Z_OK) {
      Fail(Entry, "zlib cannot start inflating");
    }
    FZ.next_in = Z_NULL;
    FZ.avail_in = 0;
    return FZ;
  }

  std::vector<uint8_t> Buffer;  // data read from the archive
  std::vector<uint8_t> Out;     // inflated data

private:
  z_stream FZ{};
  bool FStarted = false;
};

// The deflated data inflated by zlib: they must end exactly at the recorded compressed
// size, with the recorded size and CRC-32. zlib may hold back output when the output
// buffer fills, so it is called again while it fills the buffer, also once every input
// byte is handed over; only Z_BUF_ERROR (no progress possible) with no input left means
// the data end too early.
void CheckDeflated(TStream& Source, const TRecord& R, TEntryCheckTools& Tools) {
  z_stream& Z = Tools.FreshInflater(R.Name);
  std::vector<uint8_t>& Buffer = Tools.Buffer;
  std::vector<uint8_t>& Out = Tools.Out;
  uLong Crc = crc32(0L, Z_NULL, 0);
  int64_t Produced = 0;
  int64_t Left = R.CompressedSize;
  for (;;) {
    if (Z.avail_in == 0 && Left > 0) {
      const int32_t Want = static_cast<int32_t>(std::min<int64_t>(Left, static_cast<int64_t>(Buffer.size())));
      if (Source.Read(Buffer.data(), Want) != Want) Fail(R.Name, "its data end before the recorded size");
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
      Fail(R.Name, "its deflated data end before the last block");
    }
    if (Status != Z_OK) {
      Fail(R.Name, std::string("its deflated data are damaged (zlib: ") + (Z.msg ? Z.msg : "error") + ")");
    }
  }
  if (Left != 0 || Z.avail_in != 0) Fail(R.Name, "its last block ends before the recorded compressed size");
  if (Produced != R.UncompressedSize) {
    Fail(R.Name, "it inflates to " + std::to_string(Produced) + " bytes, the record says " +
                           std::to_string(R.UncompressedSize));
  }
  if (Crc != R.CRC32) Fail(R.Name, "the CRC-32 of its inflated data differs from the record's");
}

// The entry's local header and data; returns where its bytes lie.
TEntrySpan CheckEntry(TStream& Source, const TRecord& R, int64_t DirectoryStart, TEntryCheckTools& Tools) {
  const int64_t Start = R.LocalOffset;
  if (R.DiskStart != 0 || Start + 30 > DirectoryStart) {
    Fail(R.Name, "its local header offset " + std::to_string(Start) + " lies outside the entries");
  }
  const TRecord Local = ReadLocalHeader(Source, Start, DirectoryStart, R.Name);
  const std::string Mismatch = LocalMismatch(Local, R);
  if (!Mismatch.empty()) Fail(R.Name, Mismatch);
  if ((R.Flags & 1) != 0) Fail(R.Name, "it is encrypted");
  const int64_t DataEnd = Start + Local.Length + R.CompressedSize;
  if (DataEnd > DirectoryStart) Fail(R.Name, "its data run into the central directory");
  Source.SetPosition(Start + Local.Length);
  switch (R.Method) {
    case MethodStored: CheckStored(Source, R, Tools.Buffer); break;
    case MethodDeflated: CheckDeflated(Source, R, Tools); break;
    default: Fail(R.Name, "it uses compression method " + std::to_string(R.Method));
  }
  // A data descriptor (flag bit 3) follows the data: 12 bytes, or 16 with its signature.
  int64_t End = DataEnd;
  if ((R.Flags & 8) != 0) {
    std::vector<uint8_t> Signature;
    End += (DataEnd + 4 <= DirectoryStart && ReadAt(Source, DataEnd, 4, Signature) &&
            Field32(Signature, 0) == DataDescriptorSignature)
               ? 16
               : 12;
    if (End > DirectoryStart) Fail(R.Name, "its data descriptor runs into the central directory");
  }
  return {Start, End, R.Name};
}
}  // namespace

namespace {
// The entries of Records from From up to To, through Source, in order; appends where each
// one's bytes lie to Spans. Stops before the next entry once Stop is set.
void CheckEntryRange(TStream& Source, const std::vector<TRecord>& Records, size_t From, size_t To,
                     int64_t DirectoryStart, const std::atomic<bool>& Stop, std::vector<TEntrySpan>& Spans) {
  TEntryCheckTools Tools;
  for (size_t I = From; I < To && !Stop; ++I) Spans.push_back(CheckEntry(Source, Records[I], DirectoryStart, Tools));
}

// Where two or more entries split into two parts whose larger one has the least work: the
// first entry of the later part. An entry's work, in about the time inflating one byte
// takes: inflating what it holds, or only summing its bytes when stored (four to eight times
// faster), plus its header and its start, which thousands of small entries add up to.
size_t HalfOfTheWork(const std::vector<TRecord>& Records) {
  auto Work = [](const TRecord& R) {
    return int64_t{2048} + (R.Method == MethodStored ? R.UncompressedSize / 6 : R.UncompressedSize);
  };
  int64_t Total = 0;
  for (const TRecord& R : Records) Total += Work(R);
  size_t Best = 1;
  int64_t BestLarger = Total;
  int64_t Before = 0;
  for (size_t I = 1; I < Records.size(); ++I) {
    Before += Work(Records[I - 1]);
    const int64_t Larger = std::max(Before, Total - Before);
    if (Larger < BestLarger) {
      Best = I;
      BestLarger = Larger;
    }
  }
  return Best;
}

// Every entry's header and data, and that no two entries share bytes. With Second, the
// later half of the work is checked through it on a thread of its own meanwhile; the
// difference reported is still the first in the entries' order, as one pass finds it.
void CheckEntries(TStream& Archive, TStream* Second, const std::vector<TRecord>& Records, int64_t DirectoryStart) {
  std::atomic<bool> Stop{false};
  size_t Split = Second && Records.size() >= 2 ? HalfOfTheWork(Records) : Records.size();
  std::vector<TEntrySpan> Later;
  std::exception_ptr LaterFailure;
  std::thread Helper;
  if (Split < Records.size()) {
    try {
      Helper = std::thread([&] {
        try {
          CheckEntryRange(*Second, Records, Split, Records.size(), DirectoryStart, Stop, Later);
        } catch (...) {
          LaterFailure = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      Split = Records.size();  // no thread to be had: one pass checks them all
    }
  }
  std::vector<TEntrySpan> Spans;
  try {
    CheckEntryRange(Archive, Records, 0, Split, DirectoryStart, Stop, Spans);
  } catch (...) {
    Stop = true;
    if (Helper.joinable()) Helper.join();
    throw;
  }
  if (Helper.joinable()) Helper.join();
  if (LaterFailure) std::rethrow_exception(LaterFailure);
  Spans.insert(Spans.end(), Later.begin(), Later.end());
  std::sort(Spans.begin(), Spans.end(), [](const TEntrySpan& A, const TEntrySpan& B) { return A.Start < B.Start; });
  for (size_t I = 1; I < Spans.size(); ++I) {
    if (Spans[I].Start < Spans[I - 1].End) Fail(Spans[I].Name, "it overlaps the entry " + Spans[I - 1].Name);
  }
}
}  // namespace

void CheckZipArchive(TStream& Archive, const std::vector<TCvZipExpectedEntry>& Expected, TStream* Second) {
  int64_t DirectoryStart = 0;
  const std::vector<TRecord> Records = ReadDirectory(Archive, DirectoryStart);
  CheckExpected(Records, Expected);
  CheckEntries(Archive, Second, Records, DirectoryStart);
}

size_t CheckZipArchive(TStream& Archive, TStream* Second, const TCodePageText& Page) {
  int64_t DirectoryStart = 0;
  const std::vector<TRecord> Records = ReadDirectory(Archive, DirectoryStart);
  const size_t Files = CheckRestorableNames(Records, Page);
  CheckEntries(Archive, Second, Records, DirectoryStart);
  return Files;
}
