// The check of a written archive: a sound archive passes, and each kind of damage is found
// and named with its entry.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

#include "ZipCheck.h"
#include "ZipRecords.h"

namespace {
struct TEntryBytes {
  std::string Name;
  uint16_t Method;
  std::string Data;  // as it is before storing or deflating
};

std::string RawDeflate(const std::string& Data) {
  z_stream Z{};
  deflateInit2(&Z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string Out(deflateBound(&Z, static_cast<uLong>(Data.size())), '\0');
  Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.data()));
  Z.avail_in = static_cast<uInt>(Data.size());
  Z.next_out = reinterpret_cast<Bytef*>(Out.data());
  Z.avail_out = static_cast<uInt>(Out.size());
  deflate(&Z, Z_FINISH);
  Out.resize(Z.total_out);
  deflateEnd(&Z);
  return Out;
}

// The bytes of an archive of Entries as the save lays them out, and where each entry's
// local header starts.
std::string ArchiveOf(const std::vector<TEntryBytes>& Entries, std::vector<uint32_t>& Offsets) {
  TMemoryStream S, Directory;
  for (const TEntryBytes& E : Entries) {
    const std::string Stored = E.Method == ZipMethodDeflated ? RawDeflate(E.Data) : E.Data;
    TCvZipDirectoryFileHeader H;
    H.VersionNeededToExtract = 20;
    H.CompressionMethod = E.Method;
    H.CRC32 = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(E.Data.data()), static_cast<uInt>(E.Data.size())));
    H.CompressedSize = static_cast<uint32_t>(Stored.size());
    H.UncompressedSize = static_cast<uint32_t>(E.Data.size());
    H.SetFileName(E.Name);
    H.RelativeOffsetOfLocalHeader = static_cast<uint32_t>(S.Position());
    Offsets.push_back(H.RelativeOffsetOfLocalHeader);
    TCvZipLocalFileHeader(H).SaveToStream(S);
    S.WriteBuffer(Stored.data(), static_cast<int32_t>(Stored.size()));
    H.SaveToStream(Directory);
  }
  TCvZipDirectoryFileFooter Footer;
  Footer.EntriesOnThisDisk = Footer.TotalEntries = static_cast<uint16_t>(Entries.size());
  Footer.CentralDirectoryOffset = static_cast<uint32_t>(S.Position());
  Footer.CentralDirectorySize = static_cast<uint32_t>(Directory.Size());
  S.CopyFrom(Directory, 0);
  Footer.SaveToStream(S);
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

// "" when the check passes, else "<entry>: <what>".
std::string Check(const std::string& Bytes, const std::vector<std::string>& Names) {
  TMemoryStream S;
  S.WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
  try {
    CheckZipArchive(S, Names);
    return std::string();
  } catch (const ECvZipCheckFailed& Failure) {
    EXPECT_EQ(std::string(Failure.what()), Failure.Entry() + ": " + Failure.What());
    return Failure.what();
  }
}
}  // namespace

TEST(ZipCheck, ASoundArchivePassesAndEachDamageIsNamedWithItsEntry) {
  std::string Text;
  for (int I = 0; I < 20000; ++I) Text += "setting" + std::to_string(I % 97) + "=value\r\n";
  const std::vector<TEntryBytes> Entries{
      {"kvd.ini", ZipMethodDeflated, Text}, {"photo.jpg", ZipMethodStored, "not compressible at all"},
      {"samples/empty.xml", ZipMethodStored, ""}};
  const std::vector<std::string> Names{"kvd.ini", "photo.jpg", "samples/empty.xml"};
  std::vector<uint32_t> At;
  const std::string Sound = ArchiveOf(Entries, At);
  EXPECT_EQ(Check(Sound, Names), "");

  struct Row {
    const char* Damage;
    std::function<std::string(std::string)> Make;
    std::vector<std::string> Expected;
    std::string Found;  // the start of the check's message
  };
  auto Flip = [](size_t Offset) {
    return [Offset](std::string B) {
      B[Offset] = static_cast<char>(B[Offset] ^ 0x20);
      return B;
    };
  };
  const size_t DeflatedData = At[0] + 30 + 7;
  const size_t StoredData = At[1] + 30 + 9;
  const Row Rows[] = {
      {"a byte of deflated data", Flip(DeflatedData + 1000), Names, "kvd.ini: "},
      {"a byte of stored data", Flip(StoredData + 3), Names, "photo.jpg: the CRC-32 of its data differs"},
      {"a byte of a local header's name", Flip(At[1] + 30), Names,
       "photo.jpg: the local header's name \"Photo.jpg\" differs from the directory's"},
      {"a local header's flags", Flip(At[2] + 6), Names, "samples/empty.xml: the local header's flags"},
      {"a name the save did not write", [](std::string B) { return B; },
       {"kvd.ini", "photo.jpg", "samples/other.xml"}, "samples/empty.xml: the save wrote \"samples/other.xml\""},
      {"an entry fewer than the save wrote", [](std::string B) { return B; },
       {"kvd.ini", "photo.jpg", "samples/empty.xml", "more.ini"}, "the archive: it holds 3 entries, the save wrote 4"},
      {"no end record", [](std::string B) { return B.substr(0, B.size() - 22); }, Names, "the archive: it has no end record"},
  };
  for (const Row& R : Rows) {
    EXPECT_EQ(Check(R.Make(Sound), R.Expected).rfind(R.Found, 0), 0u) << R.Damage << ": " << Check(R.Make(Sound), R.Expected);
  }
  // A deflated byte flipped is found either as damage or by the CRC-32: which depends on
  // the byte, but never passes.
  EXPECT_NE(Check(Flip(DeflatedData + 1000)(Sound), Names), "");
}

TEST(ZipCheck, EntriesThatShareTheirBytesAreFound) {
  std::vector<uint32_t> At;
  std::string Bytes = ArchiveOf({{"a.ini", ZipMethodStored, "aaaa"}, {"b.ini", ZipMethodStored, "aaaa"}}, At);
  // The second record points at the first entry's local header but keeps its own name:
  // the name check finds it; with the name the same as well, the overlap check does.
  const size_t SecondRecord = Bytes.size() - 22 - (46 + 5);
  PutUInt32LE(reinterpret_cast<uint8_t*>(Bytes.data()) + SecondRecord + 42, At[0]);
  EXPECT_EQ(Check(Bytes, {"a.ini", "b.ini"}).rfind("b.ini: the local header's name \"a.ini\"", 0), 0u);
  Bytes[SecondRecord + 46] = 'a';  // the record now names a.ini too
  EXPECT_EQ(Check(Bytes, {"a.ini", "a.ini"}), "a.ini: it overlaps the entry a.ini");
}
