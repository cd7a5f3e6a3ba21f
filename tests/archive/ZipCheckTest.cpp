// The check of a written archive: a sound archive passes, and each kind of damage is found
// and named with its entry.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

#include "DeflateTestSupport.h"
#include "ZipCheck.h"
#include "ZipRecords.h"

namespace {
struct TEntryBytes {
  std::string Name;
  uint16_t Method;
  std::string Data;     // as it is before storing or deflating
  std::string Deflated = {};  // the deflated data; zlib's when empty
  uint16_t Flags = 0;         // general purpose flags, in both headers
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

// The bytes of an archive of Entries as the save lays them out, where each entry's local
// header starts, and what the save recorded for each.
std::string ArchiveOf(const std::vector<TEntryBytes>& Entries, std::vector<uint32_t>& Offsets,
                      std::vector<TCvZipExpectedEntry>* Recorded = nullptr) {
  TMemoryStream S, Directory;
  for (const TEntryBytes& E : Entries) {
    const std::string Stored =
        E.Method != ZipMethodDeflated ? E.Data : !E.Deflated.empty() ? E.Deflated : RawDeflate(E.Data);
    TCvZipDirectoryFileHeader H;
    H.VersionNeededToExtract = 20;
    H.GeneralPurposeBitFlag = E.Flags;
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
    if (Recorded) Recorded->push_back({E.Name, H.CRC32, H.CompressedSize, H.UncompressedSize});
  }
  TCvZipDirectoryFileFooter Footer;
  Footer.EntriesOnThisDisk = Footer.TotalEntries = static_cast<uint16_t>(Entries.size());
  Footer.CentralDirectoryOffset = static_cast<uint32_t>(S.Position());
  Footer.CentralDirectorySize = static_cast<uint32_t>(Directory.Size());
  S.CopyFrom(Directory, 0);
  Footer.SaveToStream(S);
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

TMemoryStream StreamOf(const std::string& Bytes) {
  TMemoryStream S;
  S.WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
  S.SetPosition(0);
  return S;
}

// "" when the check passes, else "<entry>: <what>". The check is made twice, by one reader
// and by two (the later entries on a second thread), which must give the same answer.
std::string Check(const std::string& Bytes, const std::vector<TCvZipExpectedEntry>& Recorded) {
  auto CheckWith = [&](bool TwoReaders) {
    TMemoryStream S = StreamOf(Bytes), Second = StreamOf(Bytes);
    try {
      CheckZipArchive(S, Recorded, TwoReaders ? &Second : nullptr);
      return std::string();
    } catch (const ECvZipCheckFailed& Failure) {
      EXPECT_EQ(std::string(Failure.what()), Failure.Entry() + ": " + Failure.What());
      return std::string(Failure.what());
    }
  };
  const std::string One = CheckWith(false);
  EXPECT_EQ(CheckWith(true), One) << "two readers";
  return One;
}

// What the save recorded, with the names Names in place of the archive's own.
std::vector<TCvZipExpectedEntry> Renamed(std::vector<TCvZipExpectedEntry> Recorded, const std::vector<std::string>& Names) {
  Recorded.resize(Names.size(), Recorded.back());
  for (size_t I = 0; I < Names.size(); ++I) Recorded[I].Name = Names[I];
  return Recorded;
}
}  // namespace

TEST(ZipCheck, ASoundArchivePassesAndEachDamageIsNamedWithItsEntry) {
  std::string Text;
  for (int I = 0; I < 20000; ++I) Text += "setting" + std::to_string(I % 97) + "=value\r\n";
  const std::vector<TEntryBytes> Entries{
      {"kvd.ini", ZipMethodDeflated, Text}, {"photo.jpg", ZipMethodStored, "not compressible at all"},
      {"samples/empty.xml", ZipMethodStored, ""}};
  std::vector<uint32_t> At;
  std::vector<TCvZipExpectedEntry> Names;
  const std::string Sound = ArchiveOf(Entries, At, &Names);
  EXPECT_EQ(Check(Sound, Names), "");
  std::vector<TCvZipExpectedEntry> OtherCrc = Names, OtherSize = Names;
  OtherCrc[1].CRC32 ^= 1;
  OtherSize[0].UncompressedSize += 1;

  struct Row {
    const char* Damage;
    std::function<std::string(std::string)> Make;
    std::vector<TCvZipExpectedEntry> Expected;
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
       Renamed(Names, {"kvd.ini", "photo.jpg", "samples/other.xml"}),
       "samples/empty.xml: the save wrote \"samples/other.xml\""},
      {"an entry fewer than the save wrote", [](std::string B) { return B; },
       Renamed(Names, {"kvd.ini", "photo.jpg", "samples/empty.xml", "more.ini"}),
       "the archive: it holds 3 entries, the save wrote 4"},
      {"a CRC-32 the save did not record", [](std::string B) { return B; }, OtherCrc, "photo.jpg: its record says CRC-32"},
      {"a size the save did not record", [](std::string B) { return B; }, OtherSize, "kvd.ini: its record says CRC-32"},
      {"no end record", [](std::string B) { return B.substr(0, B.size() - 22); }, Names,
       "the archive: it has no end record: the file ends before it"},
      {"the first entry and the last", [&](std::string B) { return Flip(At[2] + 6)(Flip(DeflatedData + 1000)(B)); },
       Names, "kvd.ini: "},
  };
  for (const Row& R : Rows) {
    EXPECT_EQ(Check(R.Make(Sound), R.Expected).rfind(R.Found, 0), 0u) << R.Damage << ": " << Check(R.Make(Sound), R.Expected);
  }
  // A deflated byte flipped is found either as damage or by the CRC-32: which depends on
  // the byte, but never passes.
  EXPECT_NE(Check(Flip(DeflatedData + 1000)(Sound), Names), "");
}

// A carried archive is checked as it stands: it counts its entries when sound, finds the
// damage in its bytes, and tells a file that holds no archive apart from a damaged one.
TEST(ZipCheck, AnArchiveAsItStandsIsCheckedWithoutWhatTheSaveWrote) {
  std::string Text;
  for (int I = 0; I < 5000; ++I) Text += "key" + std::to_string(I % 31) + "=1\r\n";
  std::vector<uint32_t> At;
  const std::string Sound = ArchiveOf(
      {{"kvd.ini", ZipMethodDeflated, Text}, {"photo.jpg", ZipMethodStored, "stored bytes"}}, At);
  auto CheckAsItStands = [](const std::string& Bytes, bool& NotAnArchive, bool TwoReaders) -> std::string {
    TMemoryStream S = StreamOf(Bytes), Second = StreamOf(Bytes);
    NotAnArchive = false;
    try {
      return "sound, " + std::to_string(CheckZipArchive(S, TwoReaders ? &Second : nullptr));
    } catch (const ECvNotAZipArchive& Failure) {
      NotAnArchive = true;
      return Failure.what();
    } catch (const ECvZipCheckFailed& Failure) {
      return Failure.what();
    }
  };
  std::string StoredFlipped = Sound, NameFlipped = Sound;
  StoredFlipped[At[1] + 30 + 9 + 2] ^= 0x20;
  NameFlipped[At[0] + 30] ^= 0x20;
  const struct {
    const char* What;
    std::string Bytes;
    std::string Found;  // the start of the answer
    bool NotAnArchive;
  } Rows[] = {
      {"sound", Sound, "sound, 2", false},
      {"a stored byte", StoredFlipped, "photo.jpg: the CRC-32 of its data differs", false},
      {"a local header's name", NameFlipped, "kvd.ini: the local header's name", false},
      {"cut short", Sound.substr(0, Sound.size() - 30), "the archive: it has no end record: the file ends", false},
      {"cut to its first bytes", Sound.substr(0, 10), "the archive: it has no end record: the file ends", false},
      {"text", "[Settings]\r\nA=1\r\n", "the archive: it has no end record", true},
      {"empty", "", "the archive: it has no end record", true},
  };
  for (const auto& R : Rows) {
    for (const bool TwoReaders : {false, true}) {
      bool NotAnArchive = false;
      const std::string Found = CheckAsItStands(R.Bytes, NotAnArchive, TwoReaders);
      EXPECT_EQ(Found.rfind(R.Found, 0), 0u) << R.What << (TwoReaders ? ", two readers: " : ": ") << Found;
      EXPECT_EQ(NotAnArchive, R.NotAnArchive) << R.What;
    }
  }
}

// A name marked as UTF-8 must be UTF-8, in an archive the save wrote and in one carried
// here; a name without the mark may hold any bytes.
TEST(ZipCheck, NamesMarkedAsUtf8MustBeUtf8) {
  const struct {
    const char* What;
    std::string Name;
    uint16_t Flags;
    bool Sound;
  } Rows[] = {
      {"two-byte character", "caf\xC3\xA9.ini", ZipFlagUtf8Name, true},
      {"three-byte characters", "samples/\xE4\xBA\x88\xE5\xAE\x9A.xml", ZipFlagUtf8Name, true},
      {"four-byte character", "\xF0\x9F\x98\x80.ini", ZipFlagUtf8Name, true},
      {"a 1252 byte, unmarked", "caf\xE9.ini", 0, true},
      {"a 932 character, unmarked", "\x95\x5C.ini", 0, true},
      {"a 1252 byte, marked", "caf\xE9.ini", ZipFlagUtf8Name, false},
      {"a 932 character, marked", "\x95\x5C.ini", ZipFlagUtf8Name, false},
      {"an overlong '/'", "a\xC0\xAF.ini", ZipFlagUtf8Name, false},
      {"a surrogate", "\xED\xA0\x80.ini", ZipFlagUtf8Name, false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80.ini", ZipFlagUtf8Name, false},
      {"cut short", "caf\xC3", ZipFlagUtf8Name, false},
  };
  for (const auto& R : Rows) {
    std::vector<uint32_t> At;
    std::vector<TCvZipExpectedEntry> Recorded;
    const std::string Bytes = ArchiveOf({{R.Name, ZipMethodStored, "x", "", R.Flags}}, At, &Recorded);
    const std::string Found = Check(Bytes, Recorded);
    EXPECT_EQ(Found, R.Sound ? "" : R.Name + ": its name is marked as UTF-8 but is not UTF-8") << R.What;
    TMemoryStream AsItStands = StreamOf(Bytes);
    if (R.Sound) {
      EXPECT_EQ(CheckZipArchive(AsItStands), 1u) << R.What;
    } else {
      EXPECT_THROW(CheckZipArchive(AsItStands), ECvZipCheckFailed) << R.What;
    }
  }
}

TEST(ZipCheck, EntriesThatShareTheirBytesAreFound) {
  std::vector<uint32_t> At;
  std::vector<TCvZipExpectedEntry> Recorded;
  std::string Bytes = ArchiveOf({{"a.ini", ZipMethodStored, "aaaa"}, {"b.ini", ZipMethodStored, "aaaa"}}, At, &Recorded);
  // The second record points at the first entry's local header but keeps its own name:
  // the name check finds it; with the name the same as well, the overlap check does.
  const size_t SecondRecord = Bytes.size() - 22 - (46 + 5);
  PutUInt32LE(reinterpret_cast<uint8_t*>(Bytes.data()) + SecondRecord + 42, At[0]);
  EXPECT_EQ(Check(Bytes, Recorded).rfind("b.ini: the local header's name \"a.ini\"", 0), 0u);
  Bytes[SecondRecord + 46] = 'a';  // the record now names a.ini too
  EXPECT_EQ(Check(Bytes, Renamed(Recorded, {"a.ini", "a.ini"})), "a.ini: it overlaps the entry a.ini");
}

// One inflater serves every entry of the check: each entry is still inflated on its own,
// as an extractor inflates it. The second entry's data were deflated with the first
// entry's bytes as a preset dictionary, so they refer back to bytes before their start:
// damaged, though an inflater that kept the first entry's window would restore them.
TEST(ZipCheck, EachEntryIsInflatedOnItsOwnNeverFromTheEntryBeforeIt) {
  std::string Text;
  for (int I = 0; I < 3000; ++I) Text += "entry" + std::to_string(I % 53) + "=value\r\n";
  const std::string Second = Text.substr(1000, 4000);
  z_stream Z{};
  deflateInit2(&Z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  deflateSetDictionary(&Z, reinterpret_cast<const Bytef*>(Text.data()) + Text.size() - 32768, 32768);
  std::string Deflated(deflateBound(&Z, static_cast<uLong>(Second.size())), '\0');
  Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Second.data()));
  Z.avail_in = static_cast<uInt>(Second.size());
  Z.next_out = reinterpret_cast<Bytef*>(Deflated.data());
  Z.avail_out = static_cast<uInt>(Deflated.size());
  ASSERT_EQ(deflate(&Z, Z_FINISH), Z_STREAM_END);
  Deflated.resize(Z.total_out);
  deflateEnd(&Z);
  std::vector<uint32_t> At;
  std::vector<TCvZipExpectedEntry> Recorded, AloneRecorded;
  const std::string Bytes = ArchiveOf(
      {{"a.ini", ZipMethodDeflated, Text.substr(Text.size() - 32768)}, {"b.ini", ZipMethodDeflated, Second, Deflated}},
      At, &Recorded);
  EXPECT_EQ(Check(Bytes, Recorded).rfind("b.ini: its deflated data are damaged", 0), 0u) << Check(Bytes, Recorded);
  // The same two entries, each deflated on its own, pass.
  std::vector<uint32_t> AloneAt;
  const std::string Alone = ArchiveOf(
      {{"a.ini", ZipMethodDeflated, Text.substr(Text.size() - 32768)}, {"b.ini", ZipMethodDeflated, Second}}, AloneAt,
      &AloneRecorded);
  EXPECT_EQ(Check(Alone, AloneRecorded), "");
}

// The check against what our compressor writes: data of sizes just around each multiple
// of the check's 64 KB buffers, uniform (which zlib inflates in long bursts that fill the
// buffer while input is left over or already used up), repeating, text and random, with
// every preset. Each archive is sound and must pass; a byte cut off the last entry's data
// must not.
TEST(ZipCheck, EveryArchiveOfOurCompressorPassesAroundTheBufferBoundaries) {
  auto Repeating = [](size_t Size) {
    const TBytes Pattern = RandomBytes(37, 5);
    TBytes Data(Size);
    for (size_t I = 0; I < Size; ++I) Data[I] = Pattern[I % Pattern.size()];
    return Data;
  };
  struct TKind {
    const char* Name;
    std::function<TBytes(size_t)> Make;
    int Step;  // every Step-th multiple of 64 KiB: the slow kinds take fewer
  };
  const TKind Kinds[] = {
      {"zeros", [](size_t Size) { return TBytes(Size, 0); }, 1},
      {"0xFF", [](size_t Size) { return TBytes(Size, 0xFF); }, 1},
      {"blanks", [](size_t Size) { return TBytes(Size, ' '); }, 4},
      {"repeating", Repeating, 4},
      {"text", [](size_t Size) { return TextLike(Size, 7); }, 8},
      {"random", [](size_t Size) { return RandomBytes(Size, 9); }, 8},
  };
  const char Presets[] = {'0', 's', 'f', 'n', '2', 'x'};
  int Archives = 0;
  for (const TKind& Kind : Kinds) {
    for (size_t Multiple = 1; Multiple <= 16; Multiple += static_cast<size_t>(Kind.Step)) {
      for (const int64_t Beside : {-1, 1, 63}) {
        const size_t Size = Multiple * 65536 + static_cast<size_t>(Beside);
        const TBytes Data = Kind.Make(Size);
        for (const char Preset : Presets) {
          const TBytes Deflated = DeflateBytes(Data, Preset).Output;
          std::vector<uint32_t> At;
          std::vector<TCvZipExpectedEntry> Recorded;
          const std::string Bytes = ArchiveOf(
              {{"first.ini", ZipMethodDeflated, std::string(Data.begin(), Data.end()),
                std::string(Deflated.begin(), Deflated.end())},
               {"second.ini", ZipMethodDeflated, std::string(Data.begin(), Data.end()),
                std::string(Deflated.begin(), Deflated.end() - 1)}},
              At, &Recorded);
          // The second entry lacks its last byte: its own record says so, so only the
          // inflating can find it.
          const std::string Found = Check(Bytes, Recorded);
          EXPECT_EQ(Found.rfind("second.ini: ", 0), 0u)
              << Kind.Name << ", " << Size << " bytes, preset " << Preset << ": " << Found;
          const std::string Sound = ArchiveOf(
              {{"first.ini", ZipMethodDeflated, std::string(Data.begin(), Data.end()),
                std::string(Deflated.begin(), Deflated.end())}},
              At, &(Recorded = {}));
          EXPECT_EQ(Check(Sound, Recorded), "") << Kind.Name << ", " << Size << " bytes, preset " << Preset;
          ++Archives;
        }
      }
    }
  }
  EXPECT_GT(Archives, 400);
}

// A carried archive whose bytes are sound but which a restore must not write: each row is
// refused naming its entry and why; the archives the export writes stay sound beside them.
TEST(ZipCheck, ACarriedArchiveThatARestoreMustNotWriteIsRefused) {
  auto AsItStands = [](const std::string& Bytes, const TCodePageText& Page = TCodePageText::SingleByte(1252)) {
    std::string Answers[2];
    for (const bool TwoReaders : {false, true}) {
      TMemoryStream S = StreamOf(Bytes), Second = StreamOf(Bytes);
      std::string& Answer = Answers[TwoReaders];
      try {
        Answer = "sound, " + std::to_string(CheckZipArchive(S, TwoReaders ? &Second : nullptr, Page));
      } catch (const ECvZipEntryRefused& Failure) {
        Answer = std::string("refused ") + Failure.what();
      } catch (const ECvZipNotSupported& Failure) {
        Answer = std::string("zip64 ") + Failure.what();
      } catch (const ECvZipCheckFailed& Failure) {
        Answer = std::string("damaged ") + Failure.what();
      }
    }
    EXPECT_EQ(Answers[0], Answers[1]) << "two readers";
    return Answers[0];
  };
  auto Of = [](std::vector<TEntryBytes> Entries) {
    std::vector<uint32_t> At;
    return ArchiveOf(Entries, At);
  };
  auto One = [&](const std::string& Name, const std::string& Data = "A=1") {
    return Of({{"kvd.ini", ZipMethodDeflated, "B=2"}, {Name, ZipMethodStored, Data}});
  };
  const std::string Sound = Of({{"kvd.ini", ZipMethodDeflated, "B=2"}, {"plot.xml", ZipMethodStored, "<p/>"}});
  const size_t EndRecord = Sound.size() - 22;
  std::string ManyEntries = Sound, WithLocator = Sound, LocalSizes = Sound;
  ManyEntries[EndRecord + 8] = ManyEntries[EndRecord + 9] = ManyEntries[EndRecord + 10] = ManyEntries[EndRecord + 11] = '\xFF';
  WithLocator.insert(EndRecord, std::string("PK\x06\x07", 4) + std::string(16, '\0'));
  for (size_t I = 18; I < 26; ++I) LocalSizes[I] = '\xFF';  // the first local header's two sizes
  const struct {
    const char* What;
    std::string Bytes;
    std::string Answer;
  } Rows[] = {
      // What the export writes: names of the settings folder, a subfolder's files, any case.
      {"sound", Sound, "sound, 2"},
      {"a subfolder", One("samples/s.ini"), "sound, 2"},
      {"a backslash in a 932 character", Of({{"\x95\x5C.ini", ZipMethodStored, "x"}}), "sound, 1"},
      {"an empty folder entry", Of({{"samples/", ZipMethodStored, ""}, {"kvd.ini", ZipMethodStored, "x"}}), "sound, 1"},
      {"two dots inside a name", One("a..b.ini"), "sound, 2"},
      {"a device's name inside a name", One("console.ini"), "sound, 2"},
      // Names that leave the settings folder, or come from the root of a drive or server.
      {"..\\ twice", One("..\\..\\evil.ini"), "refused ..\\..\\evil.ini: its name leaves the settings folder (\"..\")"},
      {"../", One("../evil.ini"), "refused ../evil.ini: its name leaves the settings folder (\"..\")"},
      {"inner ..", One("samples/../../evil.ini"), "refused samples/../../evil.ini: its name leaves the settings folder"},
      {"a last ..", One("samples\\.."), "refused samples\\..: its name leaves the settings folder"},
      {"a drive", One("C:\\Windows\\evil.ini"), "refused C:\\Windows\\evil.ini: its name has a drive"},
      {"a drive without a root", One("C:evil.ini"), "refused C:evil.ini: its name has a drive"},
      {"a root", One("/etc/evil.ini"), "refused /etc/evil.ini: its name starts at the root of a drive or a server"},
      {"a server", One("\\\\server\\s\\a.ini"), "refused \\\\server\\s\\a.ini: its name starts at the root"},
      {"an empty folder name", One("samples//a.ini"), "refused samples//a.ini: its name has an empty folder name"},
      // Names no file can have.
      {"a NUL", One(std::string("a\0b.ini", 7)), "refused a<0x00>b.ini: its name holds a control character"},
      {"a line feed", One("a\nb.ini"), "refused a<0x0a>b.ini: its name holds a control character"},
      {"an empty name", One(""), "refused directory record 2: its name is empty"},
      {"CON", One("CON"), "refused CON: its name \"CON\" is a device's"},
      {"nul.ini in a folder", One("samples/nul.ini"), "refused samples/nul.ini: its name \"nul.ini\" is a device's"},
      {"a folder named COM1", One("com1/a.ini"), "refused com1/a.ini: its name \"com1\" is a device's"},
      // Entries a restore cannot write as they are.
      {"a folder entry with data", One("samples/", "data"), "refused samples/: it is a folder but carries data"},
      {"the same name twice", Of({{"a.ini", ZipMethodStored, "1"}, {"a.ini", ZipMethodStored, "2"}}),
       "refused a.ini: a second entry has this name"},
      {"the same name in other case", Of({{"Samples/A.ini", ZipMethodStored, "1"}, {"samples/a.INI", ZipMethodStored, "2"}}),
       "refused samples/a.INI: a second entry has this name"},
      {"the same name with the other slash", Of({{"samples/a.ini", ZipMethodStored, "1"}, {"samples\\a.ini", ZipMethodStored, "2"}}),
       "refused samples\\a.ini: a second entry has this name"},
      {"no entries", Of({}), "refused the archive: it holds no settings file"},
      {"only a folder", Of({{"samples/", ZipMethodStored, ""}}), "refused the archive: it holds no settings file"},
      // Zip64, which this program neither writes nor reads.
      {"an end record of 65535 entries", ManyEntries, "zip64 the archive: its end record leaves its counts"},
      {"a Zip64 end locator", WithLocator, "zip64 the archive: it has the end records of an archive beyond 4 GB"},
      {"a local header's Zip64 sizes", LocalSizes, "zip64 kvd.ini: its sizes are written for entries beyond 4 GB (Zip64)"},
  };
  for (const auto& R : Rows) {
    const std::string Answer = AsItStands(R.Bytes);
    EXPECT_EQ(Answer.rfind(R.Answer, 0), 0u) << R.What << ": " << Answer;
  }
  // Only the letters a to z fold: in 1252, "é" and "É" are two names.
  EXPECT_EQ(AsItStands(Of({{"caf\xE9.ini", ZipMethodStored, "1"}, {"caf\xC9.ini", ZipMethodStored, "2"}})), "sound, 2");
  // In 932 the second byte of 表 (0x95 0x5C) is no separator: "表\..\x" has no ".." of its own
  // but "表" followed by "\.." does under 1252, which splits at every 0x5C.
  const std::string Japanese = Of({{"\x95\x5C..\\x.ini", ZipMethodStored, "1"}});
  EXPECT_EQ(AsItStands(Japanese, TCodePageText::Known(932)), "sound, 1");
  EXPECT_EQ(AsItStands(Japanese).rfind("refused ", 0), 0u);
}
