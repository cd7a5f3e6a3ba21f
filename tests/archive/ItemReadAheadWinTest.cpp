// Saves whose files are read and compressed ahead on worker threads give what saving every
// file in the item loop gives: the same archive bytes, item progress and failures.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <bit>
#include <random>
#include <thread>

#include "ArchiveErrors.h"
#include "ArchiveTestSupport.h"
#include "Handles.h"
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
  // held.ini is open for writing by another program meanwhile, for the whole save unless
  // HeldMs says for how long (0: not at all). Abort, when set, sees each progress step and
  // may stop the save.
  TSaveOutcome Save(const TCvReadAheadLimits& Limits, TCvZipSupportedMethod Method, TCvZipDeflationOption Deflation,
                    const std::function<bool(const std::string&, int)>& Abort = nullptr, DWORD HeldMs = INFINITE) {
    SetItemReadAheadLimits(Limits);
    const std::string ArchivePath = Root->Path() + "out" + std::to_string(++Saves) + ".QvZip";
    TSaveOutcome Outcome;
    TFileHandle Writer;
    if (HeldMs > 0) {
      Writer.Reset(CreateFileA(Held.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
      EXPECT_TRUE(Writer.Valid());
    }
    std::thread Releaser;
    if (HeldMs > 0 && HeldMs != INFINITE) {
      Releaser = std::thread([&Writer, HeldMs] {
        Sleep(HeldMs);
        Writer.Reset();
      });
    }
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
    if (Releaser.joinable()) Releaser.join();
    Writer.Reset();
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
  // Deflating or storing, the save stops: an abort is the user's cancel, not a failure of
  // the item.
  auto AbortHalfway = [](const std::string& Item, int Percent) { return Item == "noise1.ini" && Percent >= 50; };
  for (TCvZipSupportedMethod Method : {smDeflated, smStored}) {
    SCOPED_TRACE(testing::Message() << "method " << Method);
    const TSaveOutcome Loop = Save(InTheLoop, Method, doNormal, AbortHalfway);
    const TSaveOutcome Ahead = Save(Tight, Method, doNormal, AbortHalfway);
    ExpectSame(Loop, Ahead);
    EXPECT_FALSE(Ahead.Error.empty());
    for (const std::string& Failure : Ahead.Failures) EXPECT_NE(Failure.rfind("noise1.ini", 0), 0u) << Failure;
  }
}

TEST_F(ItemReadAhead, AFileHeldForAMomentIsTriedAgainOnceAndArchivedAsIfFree) {
  for (const TCvReadAheadLimits& Limits : {InTheLoop, Tight}) {
    SCOPED_TRACE(Limits.Workers == 0 ? "in the loop" : "read ahead");
    ULONGLONG Started = GetTickCount64();
    const TSaveOutcome Free = Save(Limits, smBestMethod, doNormal, nullptr, 0);
    const ULONGLONG FreeTook = GetTickCount64() - Started;
    EXPECT_EQ(Free.Failures, std::vector<std::string>{});
    // Released 400 ms into the save: a later try opens it, and the archive is the same.
    const TSaveOutcome Released = Save(Limits, smBestMethod, doNormal, nullptr, 400);
    ExpectSame(Free, Released);
    EXPECT_EQ(ReadBack(Root->Path() + "out" + std::to_string(Saves) + ".QvZip")->Count(), 46);
    // Held throughout: three more tries 300 ms apart, by the worker or by the loop; tries
    // by both would take 0.9 s more.
    Started = GetTickCount64();
    const TSaveOutcome Held = Save(Limits, smBestMethod, doNormal);
    const ULONGLONG HeldTook = GetTickCount64() - Started;
    ASSERT_EQ(Held.Failures.size(), 1u);
    EXPECT_EQ(Held.Failures[0].rfind("held.ini: ", 0), 0u);
    EXPECT_GE(HeldTook, 3u * 300u);
    EXPECT_LT(HeldTook, FreeTook + 5u * 300u) << "the held file was tried again more than once over";
  }
}

TEST_F(ItemReadAhead, TheProgressOfAFileCompressedAheadIsShownWhileItIsCompressed) {
  // One large file: the loop waits for it from the start. Its steps must reach the handler
  // as the worker compresses, spread over about as long as compressing it in the loop
  // takes, not all at once when the worker is done; and they are the same steps.
  Base = Root->AddFolder("alone");
  Base.pop_back();
  Root->AddFile("alone\\big.ini", RandomBytes(8 << 20, 3));
  std::vector<ULONGLONG> Times;
  auto Timed = [&Times](const std::string&, int) {
    Times.push_back(GetTickCount64());
    return false;
  };
  auto Span = [&Times] { return Times.empty() ? 0 : Times.back() - Times.front(); };
  const TSaveOutcome Loop = Save(InTheLoop, smDeflated, doNormal, Timed, 0);
  const ULONGLONG LoopSpan = Span();
  Times.clear();
  const TSaveOutcome Ahead = Save({2, 64 << 20, 96 << 20}, smDeflated, doNormal, Timed, 0);
  ExpectSame(Loop, Ahead);
  ASSERT_GT(LoopSpan, 40u) << "compressing the file took too little time to tell";
  EXPECT_GT(Span() * 4, LoopSpan) << "the steps came " << Span() << " ms apart, the loop's " << LoopSpan << " ms";
}

TEST(ItemReadAheadLimits, OneWorkerPerProcessorTheProcessMayUseTwoAtLeastFourAtMost) {
  // Not the toolchain's std::thread::hardware_concurrency, which answers 0 here: every
  // machine then had two workers.
  DWORD_PTR Process = 0;
  DWORD_PTR System = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &Process, &System));
  const int Processors = std::popcount(static_cast<uint64_t>(Process));
  EXPECT_EQ(ItemReadAheadLimits().Workers, std::clamp(Processors, 2, 4)) << Processors << " processors";
}
