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

TEST_F(SpannedSave, ThresholdSplitsTheArchiveIntoPartsNamedAsSplitArchivesAre) {
  Save(ArchivePath, 50000);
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
