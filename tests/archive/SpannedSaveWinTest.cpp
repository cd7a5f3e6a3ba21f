// Saves that write a set of parts: to local media with a threshold, and to the disks of a
// removable drive (the test prefix maps A: to a folder that Wine reports as a floppy).
#include <gtest/gtest.h>
#include <windows.h>

#include "ArchiveErrors.h"
#include "ArchiveTestSupport.h"
#include "SpanStream.h"
#include "TempFolder.h"
#include "Zipper.h"

namespace {
const std::vector<std::string> CollectedNames{"noise1.bin", "settings.ini", "noise2.bin", "empty.ini"};

// Every entry's local header and the central directory must be where the set's records say:
// disk number × part size + offset into the parts laid end to end.
void ExpectRecordsPointIntoTheParts(const std::vector<std::string>& Parts, int64_t PartSize) {
  std::string Whole;
  for (const std::string& Part : Parts) Whole += ReadFileBytes(Part);
  auto Back = ReadBack(Parts.back());
  EXPECT_TRUE(Back->Spanned());
  EXPECT_EQ(StoredNames(*Back), CollectedNames);
  for (int I = 0; I < Back->Count(); ++I) {
    const TCvZipDirectoryFileHeader& R = static_cast<TCvZipItem&>(Back->Item(I)).Record();
    const int64_t At = R.DiskNumberStart * PartSize + R.RelativeOffsetOfLocalHeader;
    EXPECT_EQ(Whole.substr(At, 4), std::string("PK\x03\x04", 4)) << R.FileName();
    EXPECT_EQ(Whole.substr(At + 30, R.FileName().size()), R.FileName());
  }
  const TCvZipDirectoryFileFooter& F = Back->Footer();
  EXPECT_EQ(F.NumberOfThisDisk, Parts.size() - 1);
  EXPECT_EQ(Whole.substr(F.DiskWithCentralDirectory * PartSize + F.CentralDirectoryOffset, 4),
            std::string("PK\x01\x02", 4));
  EXPECT_EQ(Whole.substr(0, 4), std::string("PK\x07\x08", 4));
}

class SpannedSave : public ::testing::Test {
protected:
  void SetUp() override {
    Root = std::make_unique<TTempFolder>("qvspan");
    Base = Root->AddFolder("base");
    Base.pop_back();
    Root->AddFile("base\\noise1.bin", RandomBytes(60000, 1));
    Root->AddFile("base\\settings.ini", TextOf(30000));
    Root->AddFile("base\\noise2.bin", RandomBytes(60000, 2));
    Root->AddFile("base\\empty.ini", "");
    ArchivePath = Root->Path() + "out.QvZip";
  }

  // Collects the four files into a new archive at Path and saves it with Threshold.
  void Save(const std::string& Path, int32_t Threshold, const std::function<void(TCvZipper&)>& Prepare = nullptr) {
    TCvZipper Zipper;
    Zipper.SetForceArchiveKind(true);
    Zipper.SetArchiveKind(akZip);
    Zipper.SetSpanningThreshold(Threshold);
    if (Prepare) Prepare(Zipper);
    Zipper.SetFileName(Path);
    Zipper.SetBaseDirectory(Base);
    Zipper.AddFilesByMask("noise1.bin;settings.ini;noise2.bin;empty.ini", "", 0);
    Zipper.CloseCurrentArchive();
  }

  std::string Part(const std::string& Extension) const { return Root->Path() + "out" + Extension; }

  std::unique_ptr<TTempFolder> Root;
  std::string Base;
  std::string ArchivePath;
};
}  // namespace

TEST_F(SpannedSave, WithoutAThresholdOnAFixedDriveTheArchiveIsOnePlainFile) {
  Save(ArchivePath, 0);
  const std::string Bytes = ReadFileBytes(ArchivePath);
  EXPECT_EQ(Bytes.substr(0, 4), std::string("PK\x03\x04", 4));
  auto Back = ReadBack(ArchivePath);
  EXPECT_FALSE(Back->Spanned());
  EXPECT_EQ(Back->Footer().NumberOfThisDisk, 0);
  EXPECT_EQ(Back->Footer().DiskWithCentralDirectory, 0);
  EXPECT_EQ(static_cast<TCvZipItem&>(Back->Item(0)).Record().RelativeOffsetOfLocalHeader, 0u);
  EXPECT_EQ(SizeOfFile(Part(".Z01")), -1);
}

TEST_F(SpannedSave, ThresholdSplitsTheArchiveIntoPartsNamedAsSplitArchivesAre) {
  std::vector<int> SaveProgress;
  Save(ArchivePath, 50000, [&](TCvZipper& Zipper) {
    Zipper.OnArchiveSaveProgress = [&](TCvArchive&, uint8_t Progress, bool&) { SaveProgress.push_back(Progress); };
  });
  ASSERT_GT(SaveProgress.size(), 2u);  // the parts' writing, then the save's final 100
  EXPECT_LT(SaveProgress.front(), 100);
  EXPECT_EQ(SaveProgress.back(), 100);
  const std::vector<std::string> Parts{Part(".Z01"), Part(".z02"), ArchivePath};
  EXPECT_EQ(SizeOfFile(Parts[0]), 50000);
  EXPECT_EQ(SizeOfFile(Parts[1]), 50000);
  EXPECT_GT(SizeOfFile(Parts[2]), 0);
  EXPECT_LE(SizeOfFile(Parts[2]), 50000);
  EXPECT_EQ(SizeOfFile(Part(".z03")), -1);
  ExpectRecordsPointIntoTheParts(Parts, 50000);
  KeepSetForCheckers(Parts, "threshold-set", CollectedNames);

  // A set is never rewritten.
  auto Back = std::make_unique<TCvZipArchive>(ArchivePath, fmOpenReadWrite | fmShareDenyWrite);
  Back->Load();
  Back->SetIsDirty(true);
  EXPECT_THROW(Back->Save(), ECvZipSpanOverwrite);
}

TEST_F(SpannedSave, ImageRequestsNameThePartsAndAnAbortLeavesNoPartBehind) {
  std::vector<int32_t> Asked;
  Save(ArchivePath, 40000, [&](TCvZipper& Zipper) {
    Zipper.OnRequestImage = [&](TCvArchive&, int32_t Number, std::string& Name, bool&) {
      Asked.push_back(Number);
      EXPECT_EQ(Name, Part(Number < 10 ? ".z0" + std::to_string(Number) : ".z" + std::to_string(Number)));
      Name = Root->Path() + "piece" + std::to_string(Number);
    };
  });
  EXPECT_EQ(Asked, (std::vector<int32_t>{2, 3, 4}));
  const std::vector<std::string> Parts{Part(".Z01"), Root->Path() + "piece2", Root->Path() + "piece3", ArchivePath};
  for (size_t I = 0; I + 1 < Parts.size(); ++I) EXPECT_EQ(SizeOfFile(Parts[I]), 40000) << Parts[I];
  EXPECT_EQ(SizeOfFile(Root->Path() + "piece4"), -1);  // the last part took the archive's name
  ExpectRecordsPointIntoTheParts(Parts, 40000);

  const std::string Before = ReadFileBytes(ArchivePath);
  const std::string Other = Root->Path() + "other.QvZip";
  EXPECT_THROW(Save(Other, 40000,
                    [&](TCvZipper& Zipper) {
                      Zipper.OnRequestImage = [&](TCvArchive&, int32_t Number, std::string&, bool& Abort) {
                        Abort = Number == 3;
                      };
                    }),
               ECvUserAbort);
  EXPECT_EQ(SizeOfFile(Root->Path() + "other.z02"), -1);
  EXPECT_EQ(SizeOfFile(Root->Path() + "other.Z01"), -1);
  EXPECT_EQ(SizeOfFile(Other), 0);  // as it was before the save
  EXPECT_EQ(ReadFileBytes(ArchivePath), Before);
}

TEST_F(SpannedSave, AFailedSetLeavesNothingAndTheNextSaveWritesIt) {
  bool Refuse = true;
  TCvZipper Zipper;
  Zipper.SetForceArchiveKind(true);
  Zipper.SetArchiveKind(akZip);
  Zipper.SetSpanningThreshold(40000);
  Zipper.OnRequestImage = [&](TCvArchive&, int32_t, std::string&, bool& Abort) { Abort = Refuse; };
  Zipper.SetFileName(ArchivePath);
  Zipper.SetBaseDirectory(Base);
  Zipper.AddFilesByMask("noise1.bin;settings.ini;noise2.bin;empty.ini", "", 0);
  EXPECT_THROW(Zipper.CloseCurrentArchive(), ECvUserAbort);
  WIN32_FIND_DATAA Data;
  HANDLE Find = FindFirstFileA((Root->Path() + "*.tmp").c_str(), &Data);
  EXPECT_EQ(Find, INVALID_HANDLE_VALUE) << "left behind: " << Data.cFileName;
  if (Find != INVALID_HANDLE_VALUE) FindClose(Find);
  EXPECT_EQ(SizeOfFile(ArchivePath), 0);

  // Naming an archive again saves the one still held first (the component keeps an
  // archive whose save failed), then opens the named file: here the new set's last part.
  Refuse = false;
  Zipper.SetFileName(ArchivePath);
  ASSERT_NE(Zipper.Archive(), nullptr);
  EXPECT_TRUE(Zipper.Archive()->Spanned());
  Zipper.CloseCurrentArchive();
  EXPECT_EQ(StoredNames(*ReadBack(ArchivePath)), CollectedNames);
  EXPECT_EQ(SizeOfFile(Part(".Z01")), 40000);
}

TEST_F(SpannedSave, ManyPartsAndADirectoryMovedToTheNextPart) {
  // Parts from the tenth on are named ".z10", ".z11", ...
  Save(ArchivePath, 12000);
  std::vector<std::string> Parts{Part(".Z01")};
  for (int Number = 2; SizeOfFile(Part(".z" + std::string(Number < 10 ? "0" : "") + std::to_string(Number))) >= 0;
       ++Number) {
    Parts.push_back(Part(".z" + std::string(Number < 10 ? "0" : "") + std::to_string(Number)));
  }
  Parts.push_back(ArchivePath);
  EXPECT_GE(Parts.size(), 11u);
  EXPECT_EQ(SizeOfFile(Part(".z10")), 12000);
  ExpectRecordsPointIntoTheParts(Parts, 12000);
  for (const std::string& P : Parts) DeleteFileA(P.c_str());

  // Where the items end 100 bytes before a part's end, the directory (and the end record)
  // cannot follow on that part: zero bytes fill it, and the directory starts at offset 1
  // of the next part.
  Save(ArchivePath, 1000000);
  const int64_t ItemsEnd = ReadBack(ArchivePath)->Footer().CentralDirectoryOffset;
  DeleteFileA(ArchivePath.c_str());
  const int32_t PartSize = static_cast<int32_t>(ItemsEnd + 100);
  Save(ArchivePath, PartSize);
  const std::string First = ReadFileBytes(Part(".Z01"));
  ASSERT_EQ(static_cast<int64_t>(First.size()), PartSize);
  EXPECT_EQ(First.substr(ItemsEnd), std::string(100, '\0'));
  EXPECT_EQ(ReadFileBytes(ArchivePath).substr(0, 5), std::string(1, '\0') + "PK\x01\x02");
  auto Back = ReadBack(ArchivePath);
  EXPECT_EQ(Back->Footer().DiskWithCentralDirectory, 1);
  EXPECT_EQ(Back->Footer().CentralDirectoryOffset, 1u);
  EXPECT_EQ(StoredNames(*Back), CollectedNames);
}

TEST_F(SpannedSave, ASetThatFitsInOnePartIsOneFileMarkedAsMaySpan) {
  Save(ArchivePath, 1000000);
  EXPECT_EQ(SizeOfFile(Part(".Z01")), -1);
  EXPECT_EQ(ReadFileBytes(ArchivePath).substr(0, 4), "PK00");
  auto Back = ReadBack(ArchivePath);
  EXPECT_FALSE(Back->Spanned());
  EXPECT_EQ(StoredNames(*Back), CollectedNames);
  KeepForCheckers(ArchivePath, "one-part-set", CollectedNames);
}

namespace {
int32_t SmallDisk(const std::string&) { return 50000; }

// A removable drive whose disks hold 50,000 bytes; the handler of a blank-disk request
// takes the full disk's part out of the drive as a user swapping disks would.
class RemovableSave : public SpannedSave {
protected:
  void SetUp() override {
    SpannedSave::SetUp();
    if (GetDriveTypeA("A:\\") != DRIVE_REMOVABLE) GTEST_SKIP() << "A: is not a removable drive in this Wine prefix";
    DiskPath = "A:\\qvspan-" + std::to_string(GetCurrentProcessId()) + ".QvZip";
    Disks = Root->AddFolder("disks");
  }
  void TearDown() override {
    SetDriveFreeSpaceOverride(nullptr);
    if (!DiskPath.empty()) DeleteFileA(DiskPath.c_str());
  }

  // Wine keeps a folder drive's label in this file (and GetVolumeInformationA goes on
  // reporting the label it saw first); a blank disk has none.
  static void BlankTheDisk() { DeleteFileA("A:\\.windows-label"); }
  static std::string Label() {
    if (GetFileAttributesA("A:\\.windows-label") == INVALID_FILE_ATTRIBUTES) return "";
    std::string Text = ReadFileBytes("A:\\.windows-label");
    while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r')) Text.pop_back();
    return Text;
  }

  std::string DiskPath;
  std::string Disks;
};
}  // namespace

TEST_F(RemovableSave, ANewArchiveOnARemovableDriveMaySpanAndFitsOnOneDisk) {
  Save(DiskPath, 0);
  EXPECT_EQ(ReadFileBytes(DiskPath).substr(0, 4), "PK00");
  EXPECT_EQ(StoredNames(*ReadBack(DiskPath)), CollectedNames);
}

TEST_F(RemovableSave, AFullDiskAsksForABlankOneAndEveryDiskIsLabelled) {
  SetDriveFreeSpaceOverride(SmallDisk);
  BlankTheDisk();
  std::vector<std::string> Parts, Labels;
  Save(DiskPath, 0, [&](TCvZipper& Zipper) {
    Zipper.OnRequestBlankDisk = [&](TCvArchive&, bool&) {
      Labels.push_back(Label());
      Parts.push_back(Disks + "disk" + std::to_string(Parts.size() + 1));
      EXPECT_TRUE(MoveFileExA(DiskPath.c_str(), Parts.back().c_str(), MOVEFILE_COPY_ALLOWED));
      BlankTheDisk();
    };
  });
  Labels.push_back(Label());
  Parts.push_back(Disks + "last");
  ASSERT_TRUE(CopyFileA(DiskPath.c_str(), Parts.back().c_str(), FALSE));
  EXPECT_EQ(Labels, (std::vector<std::string>{"PKBACK# 001", "PKBACK# 002", "PKBACK# 003"}));
  ASSERT_EQ(Parts.size(), 3u);
  EXPECT_EQ(SizeOfFile(Parts[0]), 50000);
  ExpectRecordsPointIntoTheParts(Parts, 50000);
  KeepSetForCheckers(Parts, "disk-set", CollectedNames);

  DeleteFileA(DiskPath.c_str());
  EXPECT_THROW(Save(DiskPath, 0,
                    [&](TCvZipper& Zipper) { Zipper.OnRequestBlankDisk = [](TCvArchive&, bool& Abort) { Abort = true; }; }),
               ECvUserAbort);
}
