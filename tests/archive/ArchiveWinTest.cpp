// The archive writer on real files under Wine: collection, save, reading back, and the
// component that the progress window drives.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <random>

#include "ArchiveErrors.h"
#include "ArchiveTestSupport.h"
#include "FileStream.h"
#include "TempFolder.h"
#include "Zipper.h"

namespace {
// One call of the failure handler, copied into values so that a test can look at it after the
// archive is closed. Name is empty when the failure concerns no item.
struct TFailure {
  std::string Name;
  TCvProcessType ProcessType;
  TCvErrorClass ErrorClass;
  int32_t ErrorCode;
  std::string Message;
};

// Sets the file's last write time from a local clock time. Creation and access times stay as they
// are, because null is passed for them.
void SetLocalWriteTime(const std::string& Path, WORD Year, WORD Month, WORD Day, WORD Hour, WORD Minute, WORD Second) {
  // The third member is the day of the week, which SystemTimeToFileTime ignores, so 0 does for any
  // date.
  SYSTEMTIME Local{Year, Month, 0, Day, Hour, Minute, Second, 0};
  FILETIME LocalTime, Utc;
  SystemTimeToFileTime(&Local, &LocalTime);
  LocalFileTimeToFileTime(&LocalTime, &Utc);
  // The right to write attributes is enough for SetFileTime, so the content is not opened for
  // writing.
  HANDLE File = CreateFileA(Path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  SetFileTime(File, nullptr, nullptr, &Utc);
  CloseHandle(File);
}

// Gives each test its own temporary folder, with a base folder to collect from and a path for the
// archive outside it. Failures and ArchiveProgress gather the reports of all components a test
// opens through OpenZipper, so a test that counts them across several must clear them in between.
// The handlers hold a pointer to the fixture, so a component must not outlive it.
class ArchiveOnDisk : public ::testing::Test {
protected:
  void SetUp() override {
    Root = std::make_unique<TTempFolder>("qvarc");
    Base = Root->AddFolder("base");
    Base.pop_back();  // as the component keeps it: no trailing backslash
    ArchivePath = Root->Path() + "out.QvZip";
  }

  // A component as the progress window sets it up, with failures and progress recorded.
  std::unique_ptr<TCvZipper> OpenZipper(const std::string& Path) {
    auto Zipper = std::make_unique<TCvZipper>();
    // The kind is fixed as zip before the file is named, because naming it creates or loads the
    // archive at once. The handlers are attached before that point too, so reports made while it
    // opens are recorded.
    Zipper->SetForceArchiveKind(true);
    Zipper->SetArchiveKind(akZip);
    Zipper->OnProcessItemFailure = [this](TCvArchive& Sender, TCvArchiveItem* Item, TCvProcessType P,
                                          TCvErrorClass C, int32_t Code) {
      // The message is fetched during the call, while it still belongs to this failure.
      Failures.push_back({Item ? Item->StoredName() : "", P, C, Code, Sender.FailureMessage()});
    };
    Zipper->OnArchiveProgress = [this](TCvArchive&, uint8_t Progress, bool&) { ArchiveProgress.push_back(Progress); };
    Zipper->SetFileName(Path);
    Zipper->SetBaseDirectory(Base);
    return Zipper;
  }

  // Returns the names a collection would store, in item order, without saving. The component is
  // destroyed unclosed, which leaves the archive file at 0 bytes, so the next Collect on the same
  // path starts again from an empty archive.
  std::vector<std::string> Collect(const std::string& Masks, const std::string& Exclusions = "",
                                   TCvStoreOptions Options = {soStripDrive, soRemoveDots}) {
    auto Zipper = OpenZipper(ArchivePath);
    Zipper->SetStoreOptions(Options);
    Zipper->AddFilesByMask(Masks, Exclusions, 0);
    return StoredNames(*Zipper->Archive());
  }

  std::unique_ptr<TTempFolder> Root;
  std::string Base;
  std::string ArchivePath;
  std::vector<TFailure> Failures;
  std::vector<int> ArchiveProgress;
};
}  // namespace

TEST_F(ArchiveOnDisk, NamingTheArchiveCreatesItAndAnEmptyCloseWrites22Bytes) {
  auto Zipper = OpenZipper(ArchivePath);
  EXPECT_EQ(SizeOfFile(ArchivePath), 0);  // created at once, before anything is collected
  EXPECT_EQ(Zipper->ArchiveState(), stIdle);
  Zipper->CloseCurrentArchive();
  EXPECT_EQ(Zipper->Archive(), nullptr);
  const std::string Bytes = ReadFileBytes(ArchivePath);
  // A zip without entries is just its end record: the 4-byte signature and 18 zero bytes for the
  // counts, sizes, offset and comment length.
  EXPECT_EQ(Bytes, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  // With no items there are no steps on the way, just the final 100.
  EXPECT_EQ(ArchiveProgress, std::vector<int>{100});
  KeepForCheckers(ArchivePath, "empty", {});
  EXPECT_NO_THROW(Zipper->CloseCurrentArchive());  // nothing open: nothing happens
}

TEST_F(ArchiveOnDisk, ComponentRefusesWorkWithoutAnArchiveAndNormalisesTheBaseFolder) {
  TCvZipper Zipper;
  EXPECT_THROW(Zipper.AddFilesByMask("*.ini", "", 0), ECvNoArchive);
  EXPECT_EQ(Zipper.ArchiveState(), stInvalid);
  // An empty name is accepted and leaves the component without an archive, rather than throwing.
  Zipper.SetFileName("");
  EXPECT_EQ(Zipper.Archive(), nullptr);

  auto Open = OpenZipper(ArchivePath);
  Open->SetBaseDirectory(Base + "\\");
  EXPECT_EQ(Open->BaseDirectory(), Base);
  // A drive root keeps its backslash, since "C:" alone means the current folder of that drive.
  Open->SetBaseDirectory("C:\\");
  EXPECT_EQ(Open->BaseDirectory(), "C:\\");
  // The path exists but is a file, so a mere check for existence would let it through.
  const std::string File = Root->AddFile("plain.txt", "x");
  EXPECT_THROW(Open->SetBaseDirectory(File), ECvNoSuchDirectory);
  EXPECT_THROW(Open->SetBaseDirectory(Base + "\\*"), ECvNoSuchDirectory);
  EXPECT_EQ(Open->BaseDirectory(), "C:\\");  // unchanged after a refusal
  EXPECT_THROW(TCvZipArchive("relative.zip", fmCreate), ECvException);  // a full path is required
}

// The files are chosen in pairs that a loose match would confuse: x.odt and x.dt for '?',
// page.html for '*.HTM', one.dat and QVSpec.DAT for an exclusion written in another case, and
// x.bak both in the base folder and below it.
TEST_F(ArchiveOnDisk, CollectionFollowsMasksRecursionAndExclusions) {
  Root->AddFile("base\\a.ini", "a");
  Root->AddFile("base\\samples\\b.ini", "b");
  Root->AddFile("base\\samples\\sub\\c.ini", "c");
  Root->AddFile("base\\README", "r");
  Root->AddFile("base\\x.odt", "o");
  Root->AddFile("base\\x.dt", "d");
  Root->AddFile("base\\page.html", "h");
  Root->AddFile("base\\one.dat", "1");
  Root->AddFile("base\\QVSpec.DAT", "q");
  Root->AddFile("base\\x.bak", "k");
  Root->AddFile("base\\samples\\x.bak", "k");
  const std::string Hidden = Root->AddFile("base\\hidden.ini", "h");
  SetFileAttributesA(Hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);

  // Without soRecurse a mask looks in its own folder alone, so samples\sub\c.ini is not found.
  EXPECT_EQ(Collect("*.ini;samples\\*.ini"), (std::vector<std::string>{"a.ini", "samples/b.ini"}));
  EXPECT_TRUE(Failures.empty());

  Failures.clear();
  EXPECT_EQ(Collect("*.ini;samples\\*.ini", "", {soStripDrive, soRemoveDots, soRecurse}),
            (std::vector<std::string>{"a.ini", "samples/b.ini", "samples/sub/c.ini"}));
  // With recursion '*.ini' already brings in b.ini and c.ini from below, and 'samples\*.ini' then
  // finds the same two.
  ASSERT_EQ(Failures.size(), 2u);  // the second mask finds both again: refused as duplicates
  for (const TFailure& F : Failures) {
    EXPECT_EQ(F.ProcessType, ptAdd);
    EXPECT_EQ(F.ErrorClass, ecCorvala);
    EXPECT_EQ(F.ErrorCode, 7);
  }

  auto Has = [](const std::vector<std::string>& Names, const std::string& Name) {
    return std::find(Names.begin(), Names.end(), Name) != Names.end();
  };
  // '*.*' takes a name without a dot as well, as is usual on Windows.
  EXPECT_TRUE(Has(Collect("*.*"), "README"));
  EXPECT_TRUE(Collect("*.").empty());  // every name here has a dot but README, and '*.' needs one
  // '?' stands for exactly one character: it matches the o of x.odt, while x.dt has nothing left
  // for it.
  EXPECT_EQ(Collect("*.?dt"), std::vector<std::string>{"x.odt"});
  // The mask must not match the short name. The system's own file search also compares 8.3 names,
  // where page.html may be PAGE~1.HTM and would slip in.
  EXPECT_TRUE(Collect("*.HTM").empty());
  // The exclusion is written in lower case and still removes QVSpec.DAT, so case does not count.
  EXPECT_EQ(Collect("*.dat", "qvspec.dat"), std::vector<std::string>{"one.dat"});
  std::vector<std::string> Baks = Collect("*.bak;samples\\*.*", "*.bak");
  EXPECT_FALSE(Has(Baks, "x.bak"));
  EXPECT_TRUE(Has(Baks, "samples/x.bak"));  // exclusions apply to the base folder only
  // The file was given the hidden attribute above, and a search with attributes 0 passes over it.
  EXPECT_FALSE(Has(Collect("*.ini"), "hidden.ini"));
  EXPECT_TRUE(Collect("").empty());
  EXPECT_TRUE(Collect(";").empty());
  EXPECT_TRUE(Collect("nothing-matches.*").empty());
  // An absolute mask makes the list absolute: relative masks then use the process's current
  // folder, not the base folder, and the stored name keeps the path without its drive.
  std::vector<std::string> Absolute = Collect(Base + "\\a.ini;*.ini");
  // a.ini comes from the absolute mask. The count of one also relies on the process's current
  // folder holding no .ini file of its own.
  ASSERT_EQ(Absolute.size(), 1u);
  // Cuts the first three characters, as "C:\", so the temporary folder must lie on a drive letter.
  // Stored names use forward slashes, hence the replacement below.
  std::string Expected = Base.substr(3) + "\\a.ini";
  std::replace(Expected.begin(), Expected.end(), '\\', '/');
  EXPECT_EQ(Absolute[0], Expected);
}

TEST_F(ArchiveOnDisk, SavedEntriesCarryTheirMethodSizesTimesAndAttributes) {
  Root->AddFile("base\\empty.ini", "");
  Root->AddFile("base\\text.xml", TextOf(50000));
  Root->AddFile("base\\noise.bin", RandomBytes(20000, 7));
  const std::string Locked = Root->AddFile("base\\locked.ini", TextOf(100));
  SetLocalWriteTime(Locked, 2004, 3, 5, 13, 45, 31);
  SetFileAttributesA(Locked.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);

  auto Zipper = OpenZipper(ArchivePath);
  // Masks are worked through in the order given, so the items read back by index below follow this
  // list and not the order of the folder.
  Zipper->AddFilesByMask("empty.ini;text.xml;noise.bin;locked.ini", "", 0);
  Zipper->CloseCurrentArchive();
  // The items share the first 90 percent, rounded down: 90 * 1 / 4 = 22, then 45, 67 and 90. The
  // last step to 100 comes when the archive is finished.
  EXPECT_EQ(ArchiveProgress, (std::vector<int>{22, 45, 67, 90, 100}));
  EXPECT_TRUE(Failures.empty());

  auto Back = ReadBack(ArchivePath);
  ASSERT_EQ(Back->Count(), 4);
  const TCvZipDirectoryFileHeader& Empty = static_cast<TCvZipItem&>(Back->Item(0)).Record();
  // An empty file is stored rather than deflated, so version 10 is enough to extract it, against
  // 20 for the deflated entry below.
  EXPECT_EQ(Empty.CompressionMethod, 0);
  EXPECT_EQ(Empty.VersionNeededToExtract, 10);
  EXPECT_EQ(Empty.CRC32, 0u);
  EXPECT_EQ(Empty.CompressedSize, 0u);
  const TCvZipDirectoryFileHeader& Text = static_cast<TCvZipItem&>(Back->Item(1)).Record();
  EXPECT_EQ(Text.CompressionMethod, 8);
  EXPECT_EQ(Text.VersionNeededToExtract, 20);
  EXPECT_EQ(Text.GeneralPurposeBitFlag, 0);
  // The text repeats one block of 49 bytes, so it must shrink to less than a tenth; a larger
  // result would mean that deflation hardly worked.
  EXPECT_LT(Text.CompressedSize, 5000u);
  EXPECT_EQ(Text.UncompressedSize, 50000u);
  // 20 is 0x0014: version 2.0 in the low byte and host 0, MS-DOS, in the high byte.
  EXPECT_EQ(Text.VersionMadeBy, 20);
  const TCvZipDirectoryFileHeader& Noise = static_cast<TCvZipItem&>(Back->Item(2)).Record();
  EXPECT_EQ(Noise.CompressionMethod, 0);  // deflating random bytes would make them larger
  EXPECT_EQ(Noise.CompressedSize, 20000u);
  const TCvZipDirectoryFileHeader& Old = static_cast<TCvZipItem&>(Back->Item(3)).Record();
  // Read-only (0x01) and archive (0x20) together.
  EXPECT_EQ(Old.ExternalFileAttributes, 0x21u);
  // The hour is in the top 5 bits, then the minute, then the seconds halved: 13 << 11 | 45 << 5 |
  // 15 = 0x6DAF. The odd second is lost, so 13:45:31 reads back as 13:45:30.
  EXPECT_EQ(Old.LastModFileTime, 0x6DAF);
  // Years count from 1980: 24 << 9 | 3 << 5 | 5 = 0x3065, which is 5 March 2004.
  EXPECT_EQ(Old.LastModFileDate, 0x3065);
  KeepForCheckers(ArchivePath, "methods", {"empty.ini", "text.xml", "noise.bin", "locked.ini"});
  // Windows refuses to delete a read-only file, so the attribute is removed before the folder is
  // cleaned up.
  SetFileAttributesA(Locked.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The option is recorded in the entry's flags as 2. An item that falls back to plain storage keeps
// that value, although nothing in its data was deflated.
TEST_F(ArchiveOnDisk, MaximumDeflationFlagsStayOnAStoredFallback) {
  Root->AddFile("base\\text.xml", TextOf(3000));
  Root->AddFile("base\\noise.bin", RandomBytes(3000, 9));
  Root->AddFile("base\\third.ini", "x=1");
  auto Zipper = OpenZipper(ArchivePath);
  Zipper->SetDeflationOption(doMaximum);
  Zipper->AddFilesByMask("text.xml;noise.bin;third.ini", "", 0);
  Zipper->CloseCurrentArchive();
  // Three items share the 90 percent evenly, 30 each.
  EXPECT_EQ(ArchiveProgress, (std::vector<int>{30, 60, 90, 100}));
  auto Back = ReadBack(ArchivePath);
  ASSERT_EQ(Back->Count(), 3);
  EXPECT_EQ(static_cast<TCvZipItem&>(Back->Item(0)).Record().GeneralPurposeBitFlag, 2);
  EXPECT_EQ(static_cast<TCvZipItem&>(Back->Item(1)).Record().GeneralPurposeBitFlag, 2);
  EXPECT_EQ(static_cast<TCvZipItem&>(Back->Item(1)).Record().CompressionMethod, 0);
  KeepForCheckers(ArchivePath, "maximum", {"text.xml", "noise.bin", "third.ini"});
}

TEST_F(ArchiveOnDisk, UnreadableFilesAreLeftOutAndTheRestIsWritten) {
  Root->AddFile("base\\first.ini", "1");
  const std::string Held = Root->AddFile("base\\held.ini", "held");
  const std::string Gone = Root->AddFile("base\\gone.ini", "gone");
  Root->AddFile("base\\last.ini", "4");
  auto Zipper = OpenZipper(ArchivePath);
  // The files are collected while all four can still be read, so the two failures below arise in
  // the save and not in the collection.
  Zipper->AddFilesByMask("first.ini;held.ini;gone.ini;last.ini", "", 0);
  // Another program writes to one file; another file disappears before the save.
  HANDLE Writer = CreateFileA(Held.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // The handle lets others read, yet the save cannot open the file: its own open does not share
  // writing, which conflicts with the writer already there.
  ASSERT_NE(Writer, INVALID_HANDLE_VALUE);
  DeleteFileA(Gone.c_str());
  Zipper->CloseCurrentArchive();
  CloseHandle(Writer);

  // Failures come in item order. An item that cannot be opened does not stop the save, and the
  // items after it are still written.
  ASSERT_EQ(Failures.size(), 2u);
  EXPECT_EQ(Failures[0].Name, "held.ini");
  EXPECT_EQ(Failures[1].Name, "gone.ini");
  for (const TFailure& F : Failures) {
    EXPECT_EQ(F.ProcessType, ptAdd);
    EXPECT_EQ(F.ErrorClass, ecFileOpenError);
    EXPECT_EQ(F.ErrorCode, 0);
    EXPECT_FALSE(F.Message.empty());  // the cause is available to the handler
  }
  auto Back = ReadBack(ArchivePath);
  EXPECT_EQ(StoredNames(*Back), (std::vector<std::string>{"first.ini", "last.ini"}));
  // The end record must count the entries written, not the four items collected.
  EXPECT_EQ(Back->Footer().TotalEntries, 2);
  KeepForCheckers(ArchivePath, "left-out", {"first.ini", "last.ini"});
}

TEST_F(ArchiveOnDisk, LargeSaveSwapsToAVmsFileThatIsGoneAfterwards) {
  // The folder's path ends in a backslash, so the file pattern can be appended to it directly.
  const std::string Swap = Root->AddFolder("swap");
  Root->AddFile("base\\small.ini", "kept");
  {
    auto Zipper = OpenZipper(ArchivePath);
    // This first save gives the archive an entry to keep, which sends the second save through the
    // work stream instead of straight into the file.
    Zipper->AddFilesByMask("small.ini", "", 0);
    Zipper->CloseCurrentArchive();
  }
  // Random bytes do not shrink, so the work stream really grows by about 300000 bytes, enough to
  // move it out of memory.
  Root->AddFile("base\\big.bin", RandomBytes(300000, 3));
  auto Zipper = OpenZipper(ArchivePath);
  Zipper->SetTempDirectory(Swap);
  bool SwapSeen = false;
  // An archive that keeps entries is assembled in the work stream: after the new item is in
  // it, its swap file is there.
  Zipper->OnArchiveProgress = [&](TCvArchive&, uint8_t, bool&) {
    // This handler replaces the one from OpenZipper, so ArchiveProgress is not filled in this
    // save. The swap file is looked for here because it exists only while the save is running.
    WIN32_FIND_DATAA Data;
    HANDLE Find = FindFirstFileA((Swap + "VMS*").c_str(), &Data);
    if (Find != INVALID_HANDLE_VALUE) {
      SwapSeen = true;
      FindClose(Find);
    }
  };
  Zipper->AddFilesByMask("big.bin", "", 0);
  Zipper->CloseCurrentArchive();
  EXPECT_TRUE(SwapSeen);
  WIN32_FIND_DATAA Data;
  // The component is still alive here, so the swap file must go when the archive is closed, not
  // when the component is destroyed.
  EXPECT_EQ(FindFirstFileA((Swap + "VMS*").c_str(), &Data), INVALID_HANDLE_VALUE);
  EXPECT_GT(SizeOfFile(ArchivePath), 300000);
  KeepForCheckers(ArchivePath, "large", {"small.ini", "big.bin"});
}

// A new archive is written into its file as it is assembled; one that replaces every entry
// of an archive is assembled in the work stream and then written beside it. Both give the
// same bytes, whatever the items: deflated, stored, empty, and one that fails and must leave
// nothing of itself.
TEST_F(ArchiveOnDisk, ANewArchiveWrittenStraightIntoItsFileHasTheBytesOfTheWorkStreamRoute) {
  Root->AddFile("base\\text.ini", TextOf(500000));
  Root->AddFile("base\\noise.ini", RandomBytes(400000, 9));
  Root->AddFile("base\\empty.ini", "");
  const std::string Held = Root->AddFile("base\\held.ini", "held");
  const std::string Straight = Root->Path() + "straight.QvZip";
  const std::string Empty = Root->Path() + "empty.QvZip";
  // Three starting points for one result: no file at all, a file of 0 bytes, and an archive that
  // already holds the same names.
  for (const std::string& Path : {Straight, Empty, ArchivePath}) {
    // Makes the empty file beforehand; closing the handle at once leaves 0 bytes on the disk.
    if (Path == Empty) CloseHandle(CreateFileA(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    if (Path == ArchivePath) {  // an archive of the same entries first, each then replaced
      auto Zipper = OpenZipper(Path);
      // held.ini can still be read at this point, so the first archive contains it. The replacing
      // save below fails on it and must drop the old entry too, or the bytes would differ.
      Zipper->AddFilesByMask("*.ini", "", 0);
      Zipper->CloseCurrentArchive();
    }
    // Opened anew for each path, so that held.ini fails in all three saves, and closed again
    // before the next round has to read it.
    HANDLE Writer = CreateFileA(Held.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    auto Zipper = OpenZipper(Path);
    Zipper->SetStoreOptions(TCvStoreOptions{soStripDrive, soRemoveDots, soReplace});
    Zipper->AddFilesByMask("*.ini", "", 0);
    Zipper->CloseCurrentArchive();
    CloseHandle(Writer);
  }
  const std::string Bytes = ReadFileBytes(Straight);
  // Compared inside EXPECT_TRUE, so that a difference does not print hundreds of kilobytes of
  // binary data.
  EXPECT_TRUE(ReadFileBytes(Empty) == Bytes);
  EXPECT_TRUE(ReadFileBytes(ArchivePath) == Bytes);
  std::vector<std::string> Names = StoredNames(*ReadBack(Straight));
  // With a wildcard the items come in the order the file system lists them, so the names are
  // sorted before they are compared.
  std::sort(Names.begin(), Names.end());
  EXPECT_EQ(Names, (std::vector<std::string>{"empty.ini", "noise.ini", "text.ini"}));
  KeepForCheckers(Straight, "straight", {"empty.ini", "noise.ini", "text.ini"});
}

TEST_F(ArchiveOnDisk, ExistingArchiveIsExtendedWithItsEntriesFirstAndDuplicatesRefused) {
  Root->AddFile("base\\one.ini", "first version");
  Root->AddFile("base\\two.ini", "two");
  {
    auto Zipper = OpenZipper(ArchivePath);
    Zipper->AddFilesByMask("one.ini;two.ini", "", 0);
    Zipper->CloseCurrentArchive();
  }
  // AddFile is called again on the same path to put new content there; the archive still holds the
  // old one.
  Root->AddFile("base\\one.ini", "second version, longer");
  Root->AddFile("base\\three.ini", "three");
  auto Zipper = OpenZipper(ArchivePath);
  EXPECT_EQ(StoredNames(*Zipper->Archive()), (std::vector<std::string>{"one.ini", "two.ini"}));
  // No soReplace or soFreshen is set, so one.ini counts as a duplicate and is refused, while
  // three.ini goes in.
  Zipper->AddFilesByMask("three.ini;one.ini", "", 0);
  Zipper->CloseCurrentArchive();
  ASSERT_EQ(Failures.size(), 1u);
  EXPECT_EQ(Failures[0].ErrorCode, 7);
  auto Back = ReadBack(ArchivePath);
  EXPECT_EQ(StoredNames(*Back), (std::vector<std::string>{"one.ini", "two.ini", "three.ini"}));
  // "first version" has 13 characters; the longer second text would show a different size.
  EXPECT_EQ(Back->Item(0).UncompressedSize(), 13u);  // the old version stays
  KeepForCheckers(ArchivePath, "extended", {"one.ini", "two.ini", "three.ini"});
}

TEST_F(ArchiveOnDisk, ArchivesOfOtherToolsAreReadAndExtended) {
  Root->AddFile("base\\added.ini", TextOf(2000));
  // Also: a comment of 495 bytes, whose end record the search used to miss; data
  // descriptors after every entry, stored ones too; an executable stub before the entries.
  for (const char* Tool :
       {"by-zip", "by-7z", "by-python", "by-zip-comment", "by-python-descriptors", "self-extracting"}) {
    const std::string Copy = Root->Path() + Tool + ".zip";
    // Works on a copy, since saving changes the archive and the originals are needed again in the
    // next run.
    ASSERT_TRUE(CopyFileA((ForeignArchivesFolder() + Tool + ".zip").c_str(), Copy.c_str(), FALSE)) << Tool;
    const std::string Before = ReadFileBytes(Copy);
    auto Zipper = OpenZipper(Copy);
    std::vector<std::string> Names = StoredNames(*Zipper->Archive());
    // Each tool writes its entries in an order of its own, so the contents are compared sorted,
    // while Names keeps the order the save has to preserve.
    std::vector<std::string> Sorted = Names;
    std::sort(Sorted.begin(), Sorted.end());
    EXPECT_EQ(Sorted, (std::vector<std::string>{"alpha.ini", "empty.dat", "sub/beta.xml"})) << Tool;
    Zipper->AddFilesByMask("added.ini", "", 0);
    Zipper->CloseCurrentArchive();
    Names.push_back("added.ini");  // kept entries first, in their old order
    auto Back = ReadBack(Copy);
    EXPECT_EQ(StoredNames(*Back), Names) << Tool;
    const std::string After = ReadFileBytes(Copy);
    // All that stands before the first local header. It is empty for an ordinary archive; for the
    // self-extracting one it is the program, which the save must carry over byte for byte.
    const std::string Stub = Before.substr(0, Before.find("PK\x03\x04"));
    EXPECT_EQ(After.substr(0, Stub.size()), Stub) << Tool;
    // The comment is the tail of the file, so its length read back from the new archive picks the
    // same bytes out of the old one. Without a comment both sides are empty.
    EXPECT_EQ(Back->Footer().Comment(), Before.substr(Before.size() - Back->Footer().CommentLength())) << Tool;
    KeepForCheckers(Copy, std::string("extended-") + Tool, Names);
  }
}

// Archives that load but whose entries the save cannot copy are refused when they would be
// written, so that they can still be listed; archives whose entries do not match their
// local headers do not load. Either way the file stays as it was.
TEST_F(ArchiveOnDisk, ForeignArchivesThatCannotBeExtendedStayAsTheyWere) {
  Root->AddFile("base\\added.ini", "added");
  struct Row {
    const char* Tool;
    int Listed;  // entries listed before the save
    std::string Error;
  };
  // Builds the full message, which names the copy's own path and the first entry that cannot be
  // copied.
  auto NotCopied = [&](const char* Tool, const std::string& Why) {
    return "The archive \"" + Root->Path() + Tool + ".zip\" cannot be extended: its entry \"alpha.ini\" " + Why;
  };
  const Row Rows[] = {
      {"encrypted", 3, NotCopied("encrypted", "is encrypted (password-protected archives are not supported)")},
      {"method-12", 3, NotCopied("method-12", "uses compression method 12, which is not supported")},
      {"shared-local-header", 0, "Invalid file - not a PKZip file"},
      {"local-name-differs", 0, "Invalid file - not a PKZip file"},
  };
  for (const Row& R : Rows) {
    const std::string Copy = Root->Path() + R.Tool + ".zip";
    ASSERT_TRUE(CopyFileA((ForeignArchivesFolder() + R.Tool + ".zip").c_str(), Copy.c_str(), FALSE)) << R.Tool;
    const std::string Before = ReadFileBytes(Copy);
    // Declared outside the try so that the count survives the exception. An archive refused on
    // loading throws before the assignment and leaves 0, while one refused on saving has already
    // listed 3.
    int Listed = 0;
    std::string Error;
    try {
      auto Zipper = OpenZipper(Copy);
      Listed = Zipper->Archive()->Count();
      Zipper->AddFilesByMask("added.ini", "", 0);
      Zipper->CloseCurrentArchive();
    } catch (const ECvException& E) {
      // Both kinds of refusal arrive here. The component is gone by then, so the comparison below
      // sees the file as it was finally left.
      Error = E.what();
    }
    EXPECT_EQ(Listed, R.Listed) << R.Tool;
    EXPECT_EQ(Error, R.Error) << R.Tool;
    EXPECT_TRUE(ReadFileBytes(Copy) == Before) << R.Tool << ": the file changed";
  }
}

TEST_F(ArchiveOnDisk, ReadOnlyArchiveFileFailsTheSaveAndKeepsItsContent) {
  Root->AddFile("base\\one.ini", "1");
  {
    auto Zipper = OpenZipper(ArchivePath);
    Zipper->AddFilesByMask("one.ini", "", 0);
    Zipper->CloseCurrentArchive();
  }
  const std::string Before = ReadFileBytes(ArchivePath);
  SetFileAttributesA(ArchivePath.c_str(), FILE_ATTRIBUTE_READONLY);
  Root->AddFile("base\\two.ini", "2");
  // Loading works, because reading is all it needs; the attribute matters when the save opens the
  // file for writing.
  auto Zipper = OpenZipper(ArchivePath);
  Zipper->AddFilesByMask("two.ini", "", 0);
  EXPECT_THROW(Zipper->CloseCurrentArchive(), EFOpenError);
  EXPECT_EQ(ReadFileBytes(ArchivePath), Before);
  // Restored so that the file can be deleted with its folder.
  SetFileAttributesA(ArchivePath.c_str(), FILE_ATTRIBUTE_NORMAL);
  Zipper.reset();
}

TEST_F(ArchiveOnDisk, DestroyingTheComponentWritesNothingAndPasswordsAreRefused) {
  Root->AddFile("base\\one.ini", "1");
  {
    auto Zipper = OpenZipper(ArchivePath);
    Zipper->AddFilesByMask("one.ini", "", 0);
  }
  // The items were collected but the archive was not closed. What remains is the 0 bytes from
  // naming it, since destruction does not save.
  EXPECT_EQ(SizeOfFile(ArchivePath), 0);

  auto Zipper = OpenZipper(Root->Path() + "secret.zip");
  Zipper->SetPassword("secret");
  Zipper->AddFilesByMask("one.ini", "", 0);
  // Setting the password and collecting go through; the refusal comes with the save, before any
  // byte reaches the file.
  EXPECT_THROW(Zipper->CloseCurrentArchive(), ECvException);
  EXPECT_EQ(SizeOfFile(Root->Path() + "secret.zip"), 0);  // nothing flagged as encrypted was written
}

TEST_F(ArchiveOnDisk, DamagedArchivesAreRefusedCleanly) {
  struct Row {
    std::string Label, Bytes;
  };
  std::string Good;
  {
    Root->AddFile("base\\one.ini", TextOf(500));
    auto Zipper = OpenZipper(ArchivePath);
    Zipper->AddFilesByMask("one.ini", "", 0);
    Zipper->CloseCurrentArchive();
    Good = ReadFileBytes(ArchivePath);
  }
  std::string BadOffset = Good;
  BadOffset[Good.size() - 6] = '\x7F';  // central directory offset far beyond the file
  // The third row leaves out the 8 bytes just before the 22-byte end record (30 - 22), so the end
  // record is intact but the directory it points to is too short.
  const Row Rows[] = {
      {"not a zip", "hello, world, this is plainly not an archive"},
      {"cut in the middle", Good.substr(0, Good.size() / 2)},
      {"cut inside the directory", Good.substr(0, Good.size() - 30) + Good.substr(Good.size() - 22)},
      {"offset beyond the end", BadOffset},
  };
  for (const Row& R : Rows) {
    // All rows use the same file name, each writing its bytes over the last.
    const std::string Path = Root->AddFile("damaged.zip", R.Bytes);
    try {
      // The archive returned is dropped: loading alone has to throw.
      ReadBack(Path);
      ADD_FAILURE() << R.Label << ": accepted";
    } catch (const ECvZipInvalid&) {
    } catch (const ECvReadError&) {
    } catch (const std::exception& E) {
      // Another kind of exception, such as one for a failed allocation, means that a damaged
      // number was used before it was checked.
      ADD_FAILURE() << R.Label << ": " << E.what();
    }
  }
}

TEST_F(ArchiveOnDisk, ArchiveInsideTheBaseFolderIsNeverCollected) {
  Root->AddFile("base\\a.ini", "a");
  // Must be set before Collect, which creates the archive at this path. The file then lies in the
  // folder being searched, and '*.*' would match it.
  ArchivePath = Base + "\\out.QvZip";
  EXPECT_EQ(Collect("*.*"), std::vector<std::string>{"a.ini"});
}

TEST_F(ArchiveOnDisk, NamesUnderAnAccentedFolderSayTheyAreInTheAnsiCodePage) {
  Base = Root->AddFolder("bas\xE9");
  Base.pop_back();
  Root->AddFile("bas\xE9\\a.ini", "a");
  auto Zipper = OpenZipper(ArchivePath);
  Zipper->AddFilesByMask("a.ini", "", 0);
  Zipper->CloseCurrentArchive();
  auto Back = ReadBack(ArchivePath);
  ASSERT_EQ(Back->Count(), 1);
  // 0x0B is host 11 and 0x14 is version 2.0, where an entry under a plain folder gets 0x0014. The
  // stored name is pure ASCII, so the accented folder alone makes the difference.
  EXPECT_EQ(static_cast<TCvZipItem&>(Back->Item(0)).Record().VersionMadeBy, 0x0B14);
  EXPECT_EQ(Back->Item(0).StoredName(), "a.ini");
}

TEST_F(ArchiveOnDisk, DosModeStoresShortNames) {
  Root->AddFile("base\\LongSettingsName.config", "x");
  auto Zipper = OpenZipper(ArchivePath);
  Zipper->SetDOSMode(true);
  Zipper->AddFilesByMask("*.config", "", 0);
  ASSERT_EQ(Zipper->Archive()->Count(), 1);
  const std::string Stored = Zipper->Archive()->Item(0).StoredName();
  // Takes the part after the last slash. Without a slash find_last_of gives npos, and npos + 1
  // wraps to 0, which keeps the whole name.
  const std::string Last = Stored.substr(Stored.find_last_of('/') + 1);
  EXPECT_NE(Last, "LongSettingsName.config");
  // 8 characters, a dot and 3 more make 12, the longest short name.
  EXPECT_LE(Last.size(), 12u) << Stored;
  EXPECT_EQ(Stored.find(':'), std::string::npos);
  // A file that does not exist has no short name to ask the system for, so the call throws instead
  // of storing the long one.
  EXPECT_THROW(Zipper->Archive()->MakeStoredName(Root->Path() + "missing\\x.ini"), ECvException);
}

namespace {
// A meter that keeps all values it is given, in order, so that a test can check the number of
// reports and their sequence as well as the last one.
class TRecordingMeter : public TCvCustomMeter {
public:
  int32_t Progress() const override { return FValue; }
  void SetProgress(int32_t Value) override {
    FValue = Value;
    Values.push_back(Value);
  }
  std::vector<int32_t> Values;

private:
  int32_t FValue = 0;
};
}  // namespace

TEST_F(ArchiveOnDisk, MeterLinksShowItemAndArchiveProgress) {
  Root->AddFile("base\\a.ini", TextOf(5000));
  Root->AddFile("base\\b.ini", "");
  // Meters, links and component are declared in this order because they are destroyed in reverse:
  // the component goes first, while what it points to still exists.
  TRecordingMeter ItemMeter, ArchiveMeter;
  TCvVCLMeterLink ItemLink, ArchiveLink;
  ItemLink.SetMeter(&ItemMeter);
  ArchiveLink.SetMeter(&ArchiveMeter);
  TCvZipper Zipper;
  Zipper.ItemProgressMeter = &ItemLink;
  Zipper.ArchiveProgressMeter = &ArchiveLink;
  Zipper.SetForceArchiveKind(true);
  Zipper.SetArchiveKind(akZip);
  Zipper.SetFileName(ArchivePath);
  EXPECT_EQ(ItemMeter.Values, std::vector<int32_t>{0});  // reset when the archive is bound
  Zipper.SetBaseDirectory(Base);
  Zipper.AddFilesByMask("a.ini;b.ini", "", 0);
  // One zero from binding the archive and one for each of the two files.
  EXPECT_EQ(ItemMeter.Values, (std::vector<int32_t>{0, 0, 0}));  // and once for each file collected
  // Drops the zeros from the collection, so that only reports from the save are checked.
  ItemMeter.Values.clear();
  Zipper.CloseCurrentArchive();
  ASSERT_FALSE(ItemMeter.Values.empty());
  EXPECT_EQ(ItemMeter.Values.back(), 100);  // the empty file's one report
  // The last value belongs to b.ini and is left out; those before it come from a.ini and must not
  // go backwards.
  EXPECT_TRUE(std::is_sorted(ItemMeter.Values.begin(), ItemMeter.Values.end() - 1));
  // 0 when the archive is bound, then 90 * 1 / 2 = 45 and 90 for the two items, and 100 at the
  // end.
  EXPECT_EQ(ArchiveMeter.Values, (std::vector<int32_t>{0, 45, 90, 100}));
  // Also clears the component's pointer to the link, so the link may be destroyed before the
  // component.
  Zipper.RemoveMeterLink(&ItemLink);
  EXPECT_EQ(Zipper.ItemProgressMeter, nullptr);
}

TEST_F(ArchiveOnDisk, FreshenTakesChangedFilesReplaceTakesAllAndTheLogNamesThem) {
  Root->AddFile("base\\one.ini", "first");
  Root->AddFile("base\\two.ini", "same");
  {
    auto Zipper = OpenZipper(ArchivePath);
    Zipper->AddFilesByMask("one.ini;two.ini", "", 0);
    Zipper->CloseCurrentArchive();
  }
  Root->AddFile("base\\one.ini", "first, changed");
  {
    auto Zipper = OpenZipper(ArchivePath);
    Zipper->SetStoreOptions(TCvStoreOptions{soStripDrive, soRemoveDots, soFreshen});
    Zipper->SetLogFile(Root->Path() + "items.log");
    Zipper->AddFilesByMask("one.ini;two.ini", "", 0);
    // The decision falls during collection, so it can be read before the save. An existing entry
    // keeps its place in the list, and its action tells the save what to do with it.
    EXPECT_EQ(Zipper->Archive()->Item(0).Action, iaFreshen);
    EXPECT_EQ(Zipper->Archive()->Item(1).Action, iaNone);  // unchanged: kept as it is
    Zipper->CloseCurrentArchive();
  }
  // "first, changed" has 14 characters, against 5 for the old content.
  EXPECT_EQ(ReadBack(ArchivePath)->Item(0).UncompressedSize(), 14u);
  const std::string Log = ReadFileBytes(Root->Path() + "items.log");
  // rfind with position 0 can match at the start only, so this checks that the log begins with the
  // archive's path.
  EXPECT_EQ(Log.rfind(ArchivePath + " logging ", 0), 0u) << Log;
  EXPECT_NE(Log.find("one.ini freshened "), std::string::npos) << Log;
  // An entry that is merely kept leaves no line in the log.
  EXPECT_EQ(Log.find("two.ini"), std::string::npos) << Log;

  Root->AddFile("base\\two.ini", "same, but replaced");
  {
    auto Zipper = OpenZipper(ArchivePath);
    Zipper->SetStoreOptions(TCvStoreOptions{soStripDrive, soRemoveDots, soReplace});
    Zipper->AddFilesByMask("two.ini", "", 0);
    EXPECT_EQ(Zipper->Archive()->Item(1).Action, iaReplace);
    Zipper->CloseCurrentArchive();
  }
  // "same, but replaced" has 18 characters.
  EXPECT_EQ(ReadBack(ArchivePath)->Item(1).UncompressedSize(), 18u);
  // Covers all three saves: under soFreshen and soReplace a name already in the archive is not
  // reported as a duplicate.
  EXPECT_TRUE(Failures.empty());
  KeepForCheckers(ArchivePath, "freshened", {"one.ini", "two.ini"});
}

TEST_F(ArchiveOnDisk, AutoSaveWritesAfterEveryChange) {
  Root->AddFile("base\\one.ini", "1");
  Root->AddFile("base\\two.ini", "2");
  auto Zipper = OpenZipper(ArchivePath);
  Zipper->SetAutoSave(true);
  Zipper->AddFilesByMask("one.ini", "", 0);
  // Read back while the component is still open and without a close, so the entry can only come
  // from the automatic save.
  EXPECT_EQ(StoredNames(*ReadBack(ArchivePath)), std::vector<std::string>{"one.ini"});
  Zipper->AddFilesByMask("two.ini", "", 0);
  // The second save must keep what the first one wrote, so the same component goes on working with
  // the archive it has just saved.
  EXPECT_EQ(StoredNames(*ReadBack(ArchivePath)), (std::vector<std::string>{"one.ini", "two.ini"}));
}
