// zlibzip: the export benchmark's peer under Wine. Writes the files that an export collects
// into a ZIP archive with zlib's deflate at level 6, reading them through the Windows API as
// the exporter does, so that Wine's costs (start-up, a round trip to its server for each
// file opened) are in both columns and the difference is the exporter's own work.
//   zlibzip FOLDER LIST ARCHIVE
// LIST holds the lines that `MoveQUARVENFiles /list` prints: a stored name ('/' between
// folders), a tab and a size (not used: the size comes from the open file).
// One thread, one file at a time: each file is read whole, its CRC-32 computed and its data
// deflated by zlib (raw deflate, one z_stream reset for each file), and stored instead when
// deflating makes it larger; local header and data go out as each file is done, the central
// directory and the end record after the last. It writes no ZIP64 records and refuses what
// would need them. It does not read its archive back: the exporter's check of its archive is
// timed apart in the exporter's log. Exit status 0, 1 on failure (the message on standard
// error), 2 for bad arguments.
#include <windows.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "Handles.h"

namespace {

class EPeerFailure : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void FailWithSystemError(const std::string& What) {
  throw EPeerFailure(What + " (system error " + std::to_string(GetLastError()) + ")");
}

void Put16(std::vector<uint8_t>& Out, uint32_t Value) {
  Out.push_back(static_cast<uint8_t>(Value));
  Out.push_back(static_cast<uint8_t>(Value >> 8));
}

void Put32(std::vector<uint8_t>& Out, uint32_t Value) {
  Put16(Out, Value & 0xFFFF);
  Put16(Out, Value >> 16);
}

// Reads the whole of an open file of Size bytes into Data (whose room is kept between files).
void ReadWhole(HANDLE File, uint64_t Size, std::vector<uint8_t>& Data, const std::string& Path) {
  Data.resize(Size);
  uint64_t Done = 0;
  while (Done < Size) {
    const DWORD Want = static_cast<DWORD>(Size - Done < (1u << 30) ? Size - Done : (1u << 30));
    DWORD Got = 0;
    if (!ReadFile(File, Data.data() + Done, Want, &Got, nullptr)) FailWithSystemError("Cannot read \"" + Path + "\"");
    if (Got == 0) throw EPeerFailure("\"" + Path + "\" ended before its size");
    Done += Got;
  }
}

void WriteAll(HANDLE File, const uint8_t* Bytes, size_t Count, const std::string& Archive) {
  while (Count > 0) {
    const DWORD Want = static_cast<DWORD>(Count < (1u << 30) ? Count : (1u << 30));
    DWORD Written = 0;
    if (!WriteFile(File, Bytes, Want, &Written, nullptr) || Written == 0) {
      FailWithSystemError("Cannot write \"" + Archive + "\"");
    }
    Bytes += Written;
    Count -= Written;
  }
}

std::vector<std::string> StoredNames(const std::string& ListPath) {
  TFileHandle List(CreateFileA(ListPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!List) FailWithSystemError("Cannot open \"" + ListPath + "\"");
  LARGE_INTEGER Size;
  if (!GetFileSizeEx(List.Get(), &Size)) FailWithSystemError("Cannot read \"" + ListPath + "\"");
  std::vector<uint8_t> Text;
  ReadWhole(List.Get(), static_cast<uint64_t>(Size.QuadPart), Text, ListPath);
  std::vector<std::string> Names;
  std::string Line;
  for (size_t I = 0; I <= Text.size(); ++I) {
    if (I < Text.size() && Text[I] != '\n') {
      Line += static_cast<char>(Text[I]);
      continue;
    }
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();  // the list may come from a Windows pipe
    const std::string Name = Line.substr(0, Line.find('\t'));
    if (!Name.empty()) Names.push_back(Name);
    Line.clear();
  }
  return Names;
}

class TZlibDeflater {
public:
  TZlibDeflater() {
    // Raw deflate (negative window bits), the 32 KB window and zlib's default memory level:
    // level 6 as zip -6 and the exporter's default preset are compared with it.
    if (deflateInit2(&FStream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw EPeerFailure("zlib's deflate cannot start");
    }
  }
  TZlibDeflater(const TZlibDeflater&) = delete;
  TZlibDeflater& operator=(const TZlibDeflater&) = delete;
  ~TZlibDeflater() { deflateEnd(&FStream); }

  // Deflates Data whole into Out, which keeps its room between files; returns the length.
  size_t Deflate(const std::vector<uint8_t>& Data, std::vector<uint8_t>& Out) {
    if (deflateReset(&FStream) != Z_OK) throw EPeerFailure("zlib's deflate cannot restart");
    Out.resize(deflateBound(&FStream, static_cast<uLong>(Data.size())));
    FStream.next_in = const_cast<Bytef*>(Data.data());
    FStream.avail_in = static_cast<uInt>(Data.size());
    FStream.next_out = Out.data();
    FStream.avail_out = static_cast<uInt>(Out.size());
    // deflateBound leaves room for the whole stream, so one call finishes it.
    if (deflate(&FStream, Z_FINISH) != Z_STREAM_END) throw EPeerFailure("zlib's deflate did not finish");
    return FStream.total_out;
  }

private:
  z_stream FStream{};
};

// The header fields that the local header and the central directory record share.
struct TEntry {
  std::string Name;
  uint16_t Method;
  uint16_t Time, Date;
  uint32_t Crc, CompressedSize, Size;
  uint32_t Attributes;
  uint32_t Offset;
};

void PutCommonFields(std::vector<uint8_t>& Out, const TEntry& Entry) {
  Put16(Out, Entry.Method == Z_DEFLATED ? 20 : 10);  // version needed to extract
  Put16(Out, 0);                                      // flags: no data descriptor, no encryption
  Put16(Out, Entry.Method);
  Put16(Out, Entry.Time);
  Put16(Out, Entry.Date);
  Put32(Out, Entry.Crc);
  Put32(Out, Entry.CompressedSize);
  Put32(Out, Entry.Size);
  Put16(Out, static_cast<uint32_t>(Entry.Name.size()));
  Put16(Out, 0);  // extra field length
}

void WriteArchive(const std::string& Folder, const std::vector<std::string>& Names, const std::string& Archive) {
  if (Names.size() > 0xFFFF) throw EPeerFailure("More than 65535 files need ZIP64, which zlibzip does not write");
  TFileHandle Out(CreateFileA(Archive.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
  if (!Out) FailWithSystemError("Cannot create \"" + Archive + "\"");
  TZlibDeflater Deflater;
  std::vector<uint8_t> Data, Deflated, Header, Directory;
  std::vector<TEntry> Entries;
  uint64_t Offset = 0;
  for (const std::string& Name : Names) {
    std::string Path = Folder + "\\" + Name;
    for (char& C : Path) {
      if (C == '/') C = '\\';
    }
    // Opened, sized, dated and read as the exporter opens a settings file.
    TFileHandle File(CreateFileA(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!File) FailWithSystemError("Cannot open \"" + Path + "\"");
    const DWORD Attributes = GetFileAttributesA(Path.c_str());
    LARGE_INTEGER Size;
    if (!GetFileSizeEx(File.Get(), &Size)) FailWithSystemError("Cannot size \"" + Path + "\"");
    if (Size.QuadPart >= 0xFFFFFFFFLL) throw EPeerFailure("\"" + Path + "\" needs ZIP64, which zlibzip does not write");
    FILETIME Written, Local;
    WORD Date = 0, Time = 0;
    if (GetFileTime(File.Get(), nullptr, nullptr, &Written) && FileTimeToLocalFileTime(&Written, &Local)) {
      FileTimeToDosDateTime(&Local, &Date, &Time);
    }
    ReadWhole(File.Get(), static_cast<uint64_t>(Size.QuadPart), Data, Path);
    File.Reset();

    TEntry Entry{Name, Z_DEFLATED, Time, Date, 0, 0, static_cast<uint32_t>(Data.size()),
                 Attributes == INVALID_FILE_ATTRIBUTES ? 0 : Attributes, static_cast<uint32_t>(Offset)};
    Entry.Crc = static_cast<uint32_t>(crc32(0, Data.data(), static_cast<uInt>(Data.size())));
    const size_t DeflatedSize = Deflater.Deflate(Data, Deflated);
    const bool Stored = DeflatedSize > Data.size();
    if (Stored) Entry.Method = 0;
    Entry.CompressedSize = static_cast<uint32_t>(Stored ? Data.size() : DeflatedSize);

    Header.clear();
    Put32(Header, 0x04034B50);
    PutCommonFields(Header, Entry);
    Header.insert(Header.end(), Name.begin(), Name.end());
    WriteAll(Out.Get(), Header.data(), Header.size(), Archive);
    WriteAll(Out.Get(), Stored ? Data.data() : Deflated.data(), Entry.CompressedSize, Archive);
    Offset += Header.size() + Entry.CompressedSize;
    if (Offset >= 0xFFFFFFFFULL) throw EPeerFailure("The archive needs ZIP64, which zlibzip does not write");
    Entries.push_back(std::move(Entry));
  }

  for (const TEntry& Entry : Entries) {
    Put32(Directory, 0x02014B50);
    Put16(Directory, 20);  // made by: MS-DOS attributes, version 2.0
    PutCommonFields(Directory, Entry);
    Put16(Directory, 0);  // comment length
    Put16(Directory, 0);  // disk number
    Put16(Directory, 0);  // internal attributes
    Put32(Directory, Entry.Attributes);
    Put32(Directory, Entry.Offset);
    Directory.insert(Directory.end(), Entry.Name.begin(), Entry.Name.end());
  }
  if (Offset + Directory.size() >= 0xFFFFFFFFULL) {
    throw EPeerFailure("The archive needs ZIP64, which zlibzip does not write");
  }
  const size_t DirectorySize = Directory.size();
  Put32(Directory, 0x06054B50);
  Put16(Directory, 0);  // this disk
  Put16(Directory, 0);  // the directory's disk
  Put16(Directory, static_cast<uint32_t>(Entries.size()));
  Put16(Directory, static_cast<uint32_t>(Entries.size()));
  Put32(Directory, static_cast<uint32_t>(DirectorySize));
  Put32(Directory, static_cast<uint32_t>(Offset));
  Put16(Directory, 0);  // comment length
  WriteAll(Out.Get(), Directory.data(), Directory.size(), Archive);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: zlibzip FOLDER LIST ARCHIVE\n");
    return 2;
  }
  const std::string Archive = argv[3];
  try {
    WriteArchive(argv[1], StoredNames(argv[2]), Archive);
  } catch (const std::exception& Error) {
    DeleteFileA(Archive.c_str());  // no half-written archive is left to be taken for a result
    std::fprintf(stderr, "zlibzip: %s\n", Error.what());
    return 1;
  }
  return 0;
}
