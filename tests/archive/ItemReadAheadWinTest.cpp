// Saves whose files are read and compressed ahead on worker threads give what saving every
// file in the item loop gives: the same archive bytes, item progress and failures.
#include <gtest/gtest.h>
#include <windows.h>

#include <random>

#include "ArchiveErrors.h"
#include "ArchiveTestSupport.h"
#include "ItemReadAhead.h"
#include "TempFolder.h"
#include "Zipper.h"

namespace {
// What a save showed: the archive file, every item progress step and failure, and how the
// save ended.
struct TSaveOutcome {
  std::string Archive;
  std::vector<std::string> Progress;  // "name percent"
  std::vector<std::string> Failures;  // "name: message"
  std::string Error;                  // empty when the save succeeded
};

constexpr TCvReadAheadLimits InTheLoop{0, 0, 0};
// Three workers, files up to 200 KB, 100 KB ahead: the installation below has files on
// both sides of the size limit, and more ahead than the total allows.
constexpr TCvReadAheadLimits Tight{3, 200 * 1024, 100 * 1024};

class ItemReadAhead : public ::testing::Test {
protected:
  void SetUp() override {
    Root = std::make_unique<TTempFolder>("qvrah");
    Base = Root->AddFolder("base");
    Base.pop_back();
    std::mt19937 Random(5);
    for (int I = 0; I < 40; ++I) {
      Root->AddFile("base\\" + Name(I), TextOf(Random() % 20000));
    }
    Root->AddFile("base\\empty.ini", "");
    Root->AddFile("base\\noise1.ini", RandomBytes(60000, 1));
    Root->AddFile("base\\noise2.ini", RandomBytes(70000, 2));
    Root->AddFile("base\\large.ini", TextOf(300000));
    Root->AddFile("base\\sub\\deep.ini", TextOf(3000));
    Held = Root->AddFile("base\\held.ini", "held");
  }
  void TearDown() override { SetItemReadAheadLimits(Saved); }

  static std::string Name(int I) { return "file" + std::to_string(I) + ".ini"; }

  // Saves every .ini file of the base folder (sub-folders too) with the given limits;
  // held.ini is open for writing by another program meanwhile. Abort, when set, sees each
  // progress step and may stop the save.
  TSaveOutcome Save(const TCvReadAheadLimits& Limits, TCvZipSupportedMethod Method, TCvZipDeflationOption Deflation,
                    const std::function<bool(const std::string&, int)>& Abort = nullptr) {
    SetItemReadAheadLimits(Limits);
    const std::string ArchivePath = Root->Path() + "out" + std::to_string(++Saves) + ".QvZip";
    TSaveOutcome Outcome;
    HANDLE Writer = CreateFileA(Held.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(Writer, INVALID_HANDLE_VALUE);
    try {
      TCvZipper Zipper;
      Zipper.SetForceArchiveKind(true);
      Zipper.SetArchiveKind(akZip);
      Zipper.OnProcessItemFailure = [&](TCvArchive& Sender, TCvArchiveItem* Item, TCvProcessType, TCvErrorClass,
                                        int32_t) {
        Outcome.Failures.push_back((Item ? Item->StoredName() : "") + ": " + Sender.FailureMessage());
      };
      Zipper.OnArchiveItemProgress = [&](TCvArchive&, TCvArchiveItem* Item, uint8_t Percent, bool& Stop) {
        const std::string Name = Item ? Item->StoredName() : "";
        Outcome.Progress.push_back(Name + " " + std::to_string(Percent));
        if (Abort && Abort(Name, Percent)) Stop = true;
      };
      Zipper.SetFileName(ArchivePath);
      Zipper.SetBaseDirectory(Base);
      Zipper.SetStoreOptions({soStripDrive, soRemoveDots, soRecurse});
      Zipper.SetCompressionMethodToUse(Method);
      Zipper.SetDeflationOption(Deflation);
      Zipper.AddFilesByMask("*.ini", "", 0);
      Zipper.CloseCurrentArchive();
    } catch (const Exception& E) {
      Outcome.Error = E.Message();
    }
    CloseHandle(Writer);
    Outcome.Archive = ReadFileBytes(ArchivePath);
    return Outcome;
  }

  static void ExpectSame(const TSaveOutcome& Loop, const TSaveOutcome& Ahead) {
    EXPECT_TRUE(Loop.Archive == Ahead.Archive) << "the archives differ";
    EXPECT_EQ(Loop.Progress, Ahead.Progress);
    EXPECT_EQ(Loop.Failures, Ahead.Failures);
    EXPECT_EQ(Loop.Error, Ahead.Error);
  }

  std::unique_ptr<TTempFolder> Root;
  std::string Base;
  std::string Held;
  int Saves = 0;
  TCvReadAheadLimits Saved = ItemReadAheadLimits();
};
}  // namespace

TEST_F(ItemReadAhead, SavesGiveTheSameArchiveProgressAndFailuresAsTheLoop) {
  struct TCase {
    TCvZipSupportedMethod Method;
    TCvZipDeflationOption Deflation;
  };
  for (const TCase& C : {TCase{smBestMethod, doNormal}, TCase{smDeflated, doSuperFast}, TCase{smStored, doNormal}}) {
    SCOPED_TRACE(testing::Message() << "method " << C.Method << ", deflation " << C.Deflation);
    const TSaveOutcome Loop = Save(InTheLoop, C.Method, C.Deflation);
    const TSaveOutcome Ahead = Save(Tight, C.Method, C.Deflation);
    ExpectSame(Loop, Ahead);
    auto Back = ReadBack(Root->Path() + "out" + std::to_string(Saves) + ".QvZip");
    EXPECT_EQ(Back->Count(), 45);  // all but the held file
    ASSERT_EQ(Ahead.Failures.size(), 1u);
    EXPECT_EQ(Ahead.Failures[0].rfind("held.ini: ", 0), 0u);
    EXPECT_FALSE(Ahead.Progress.empty());
  }
}

TEST_F(ItemReadAhead, AbortsAskedInTheProgressEndAsInTheLoop) {
  // Deflating: the item is left out and the save goes on; storing: the save stops.
  auto AbortHalfway = [](const std::string& Item, int Percent) { return Item == "noise1.ini" && Percent >= 50; };
  for (TCvZipSupportedMethod Method : {smDeflated, smStored}) {
    SCOPED_TRACE(testing::Message() << "method " << Method);
    const TSaveOutcome Loop = Save(InTheLoop, Method, doNormal, AbortHalfway);
    const TSaveOutcome Ahead = Save(Tight, Method, doNormal, AbortHalfway);
    ExpectSame(Loop, Ahead);
    EXPECT_EQ(!Ahead.Error.empty(), Method == smStored) << Ahead.Error;
  }
}
