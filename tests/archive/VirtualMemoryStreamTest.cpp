// The paged work stream against a plain memory stream, its page replacement, its swap
// file's life and errors, and its 31-bit limits. Runs natively and under Wine.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ArchiveErrors.h"
#include "Exceptions.h"
#include "Streams.h"
#include "VirtualMemoryStream.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {
constexpr int32_t Page = TCvVirtualMemoryStream::PageSize;
constexpr int64_t MaxSize = TCvVirtualMemoryStream::MaxSize;

// Takes the low byte of each mt19937 draw. The C++ standard fixes that sequence, so a seed gives
// the same bytes natively and under Wine. Different seeds give different data, so bytes from the
// wrong write show up as a mismatch.
std::vector<uint8_t> RandomBytes(size_t Count, uint32_t Seed) {
  std::mt19937 Random(Seed);
  std::vector<uint8_t> Result(Count);
  for (auto& B : Result) B = static_cast<uint8_t>(Random());
  return Result;
}

// Leaves the position at the end and passes through every page, so on a stream larger than its
// budget it evicts pages. Checks of which pages are in memory must come before it.
std::vector<uint8_t> ReadAll(TStream& S) {
  S.Seek(0, soBeginning);
  std::vector<uint8_t> Result(static_cast<size_t>(S.Size()));
  S.ReadBuffer(Result.data(), static_cast<int32_t>(Result.size()));
  return Result;
}

void WriteAt(TStream& S, int64_t Position, const std::vector<uint8_t>& Data) {
  S.Seek(Position, soBeginning);
  S.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
}

std::string BaseName(const std::string& Path) { return Path.substr(Path.find_last_of("/\\") + 1); }

// A folder that exists but in which no file can be created, even by an administrator.
std::string UnwritableFolder() {
#ifdef _WIN32
  return "Z:\\proc";  // Wine's view of the Unix /proc
#else
  return "/proc";
#endif
}
}  // namespace

TEST(VirtualMemoryStream, StartsEmptyWithOnePageAndNoSwapFile) {
  TCvVirtualMemoryStream S;
  EXPECT_EQ(S.Size(), 0);
  EXPECT_EQ(S.Position(), 0);
  EXPECT_EQ(S.PageOffsetsInMemory(), std::vector<int32_t>{0});
  EXPECT_EQ(S.MemoryBudget(), 102400);
  EXPECT_FALSE(S.HasSwapFile());
  EXPECT_EQ(S.SwapFileName(), "");
  char Buffer[4];
  EXPECT_EQ(S.Read(Buffer, 4), 0);
}

TEST(VirtualMemoryStream, SwapFileAppearsAtFirstEvictionOfAChangedPageAndGoesWithTheStream) {
  std::string SwapName;
  {
    TCvVirtualMemoryStream S;
    auto Data = RandomBytes(102400 + Page, 1);
    S.WriteBuffer(Data.data(), 102400);
    EXPECT_FALSE(S.HasSwapFile());
    EXPECT_EQ(S.PagesInMemory(), 25);

    // The 25 pages fill the budget exactly, so this 26th needs a place. Page 0 is the least
    // recently used and was changed, so it must be saved before its memory is reused.
    S.WriteBuffer(Data.data() + 102400, Page);
    ASSERT_TRUE(S.HasSwapFile());
    SwapName = S.SwapFileName();
    EXPECT_EQ(BaseName(SwapName).substr(0, 3), "VMS");
    EXPECT_TRUE(std::filesystem::exists(SwapName));
    EXPECT_EQ(S.PagesInMemory(), 25);
    EXPECT_EQ(S.PageOffsetsInMemory().front(), Page);  // page 0 went out
    EXPECT_EQ(S.SwapSize(), Page);
    EXPECT_EQ(ReadAll(S), Data);  // page 0 comes back from the swap file
  }
  EXPECT_FALSE(std::filesystem::exists(SwapName));
}

TEST(VirtualMemoryStream, EvictingUnchangedPagesNeedsNoSwapFile) {
  TCvVirtualMemoryStream S;
  // Gives 256 pages of zeros that were never written. Reading them all through 25 places evicts at
  // least 231, and an unchanged page can be dropped and made again as zeros, so no swap file may
  // appear.
  S.SetSize(1 << 20);
  EXPECT_EQ(ReadAll(S), std::vector<uint8_t>(1 << 20, 0));
  EXPECT_FALSE(S.HasSwapFile());
  EXPECT_EQ(S.PagesInMemory(), 25);
}

TEST(VirtualMemoryStream, ReadsStopAtTheEndAndGapsReadAsZeros) {
  struct Case {
    int64_t WriteAt;
    int32_t Count;
    int32_t Budget;
  } Cases[] = {
      {10000, 5000, 102400},    // gap inside the first pages
      {Page, 1, 102400},        // gap of exactly one page
      {300000, 9000, 102400},   // gap of far more pages than memory holds
      {300000, 9000, Page},     // the same through a single page in memory
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.WriteAt);
    TCvVirtualMemoryStream S("", C.Budget);
    auto Data = RandomBytes(static_cast<size_t>(C.Count), 2);
    WriteAt(S, C.WriteAt, Data);
    EXPECT_EQ(S.Size(), C.WriteAt + C.Count);
    std::vector<uint8_t> Expected(static_cast<size_t>(C.WriteAt), 0);
    Expected.insert(Expected.end(), Data.begin(), Data.end());
    EXPECT_EQ(ReadAll(S), Expected);

    char Buffer[16];
    EXPECT_EQ(S.Read(Buffer, 16), 0);  // at the end
    S.Seek(100, soEnd);
    EXPECT_EQ(S.Read(Buffer, 16), 0);  // beyond it
    EXPECT_EQ(S.Position(), S.Size() + 100);
    S.Seek(-5, soEnd);
    EXPECT_EQ(S.Read(Buffer, 16), 5);  // up to the end only
  }
}

TEST(VirtualMemoryStream, SetSizeZeroFreesEveryPageAndItsSwappedData) {
  TCvVirtualMemoryStream S;
  auto Data = RandomBytes(30 * Page, 3);
  WriteAt(S, 0, Data);
  ASSERT_TRUE(S.HasSwapFile());
  ASSERT_GT(S.SwapSize(), 0);

  S.SetSize(0);
  EXPECT_EQ(S.PagesInMemory(), 0);
  EXPECT_EQ(S.SwapSize(), 0);
  EXPECT_EQ(S.Position(), 0);
  S.Seek(3 * Page, soBeginning);
  char Buffer[16];
  EXPECT_EQ(S.Read(Buffer, 16), 0);

  S.SetSize(30 * Page);  // none of the old bytes may return
  EXPECT_EQ(ReadAll(S), std::vector<uint8_t>(30 * Page, 0));
}

// A smaller size, then growth again: the bytes that were cut off must read as zeros,
// whether their page is in memory, in the swap file, or lies below a later swap size.
TEST(VirtualMemoryStream, BytesCutOffBySmallerSizeComeBackAsZeros) {
  struct Case {
    const char* What;
    int32_t FirstPages;  // pages of data written first (25 fit in memory)
    // 5000 leaves 904 bytes of page 1, and 7 * Page + 1 leaves one byte of page 7, so the rest of
    // those pages must be cleared; 0 and 3 * Page cut at a page's edge, where only whole pages go.
    int64_t CutTo;
    // -1 means no second write: the stream is grown to 90 pages by SetSize alone.
    int64_t WriteAt;     // then this much data written here
    int32_t WritePages;
  } Cases[] = {
      {"cut page in memory", 10, 5000, 40000, 1},
      {"cut page in the swap file", 40, 5000, 60000, 1},
      {"old swapped pages below the new swap size", 40, 0, 50 * Page, 40},
      {"aligned cut, old swapped pages below the new swap size", 40, 3 * Page, 50 * Page, 40},
      {"grown by set size only", 40, 7 * Page + 1, -1, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TCvVirtualMemoryStream S;
    TMemoryStream Model;
    auto First = RandomBytes(static_cast<size_t>(C.FirstPages) * Page, 4);
    auto Second = RandomBytes(static_cast<size_t>(C.WritePages) * Page, 5);
    // The same calls go to the paged stream and to the plain one, whose bytes are the expected
    // result. The casts give the list a single element type, which its deduction needs.
    for (TStream* Each : {static_cast<TStream*>(&S), static_cast<TStream*>(&Model)}) {
      // With 40 pages written in order and 25 places, pages 0 to 14 have gone to the swap file, so
      // a cut in page 1 or page 7 meets a page that is not in memory.
      WriteAt(*Each, 0, First);
      Each->SetSize(C.CutTo);
      // Writing pages 50 to 89 evicts again, so the swap size rises past the places of the earlier
      // pages; no bytes from before the cut may come back with it.
      if (C.WriteAt >= 0) WriteAt(*Each, C.WriteAt, Second);
      else Each->SetSize(90 * Page);
    }
    EXPECT_EQ(ReadAll(S), Model.Bytes());
  }
}

TEST(VirtualMemoryStream, EvictsTheLeastRecentlyUsedPage) {
  TCvVirtualMemoryStream S("", 3 * Page);
  auto Data = RandomBytes(4 * Page, 6);
  WriteAt(S, 0, std::vector<uint8_t>(Data.begin(), Data.begin() + 3 * Page));
  uint8_t Byte;
  S.Seek(10, soBeginning);
  S.ReadBuffer(&Byte, 1);  // page 0 is now the most recently used
  // The pages were last used in the order 1, 2, 0, so page 3 takes the place of page 1.
  WriteAt(S, 3 * Page, std::vector<uint8_t>(Data.begin() + 3 * Page, Data.end()));
  EXPECT_EQ(S.PageOffsetsInMemory(), (std::vector<int32_t>{0, 2 * Page, 3 * Page}));

  S.Seek(Page, soBeginning);
  // The order of use is now 2, 0, 3, so page 2 goes out. Page 1 was changed before it left memory,
  // so its byte can only come from the swap file.
  S.ReadBuffer(&Byte, 1);  // page 1 comes back in place of page 2
  EXPECT_EQ(Byte, Data[Page]);
  EXPECT_EQ(S.PageOffsetsInMemory(), (std::vector<int32_t>{0, Page, 3 * Page}));
  EXPECT_EQ(ReadAll(S), Data);
}

TEST(VirtualMemoryStream, MemoryBudgetIsRoundedToWholePagesAndCapped) {
  // Budgets round up to whole pages, from 1 page to 256: 4097 bytes become 8192, zero and negative
  // values become 4096. INT32_MAX has to give the cap, although adding Page - 1 to round it up
  // would overflow 32 bits.
  struct Case {
    int32_t Bytes;
    int32_t Applied;
  } Cases[] = {
      {INT32_MIN, Page}, {0, Page}, {1, Page}, {Page, Page}, {Page + 1, 2 * Page},
      {102400, 102400}, {1 << 20, 1 << 20}, {(1 << 20) + 1, 1 << 20}, {INT32_MAX, 1 << 20},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Bytes);
    EXPECT_EQ(TCvVirtualMemoryStream("", C.Bytes).MemoryBudget(), C.Applied);
    TCvVirtualMemoryStream S;
    S.SetMemoryBudget(C.Bytes);
    EXPECT_EQ(S.MemoryBudget(), C.Applied);
  }
  // A budget above 25 pages really holds more pages.
  TCvVirtualMemoryStream Big("", 1 << 20);
  Big.SetSize(2 << 20);
  ReadAll(Big);
  EXPECT_EQ(Big.PagesInMemory(), 256);
}

TEST(VirtualMemoryStream, LoweringTheBudgetEvictsLeastRecentlyUsedPagesToTheSwapFile) {
  TCvVirtualMemoryStream S;
  auto Data = RandomBytes(20 * Page, 7);
  WriteAt(S, 0, Data);
  ASSERT_FALSE(S.HasSwapFile());
  uint8_t Byte;
  // After the write page 19 was used last; touching 5 and then 2 makes 19, 5 and 2 the three most
  // recent pages, the ones a budget of three keeps.
  for (int32_t Touched : {5, 2}) {
    S.Seek(static_cast<int64_t>(Touched) * Page, soBeginning);
    S.ReadBuffer(&Byte, 1);
  }
  // The other 17 pages go out in this call, not at the next access: the list is checked before
  // anything is read.
  S.SetMemoryBudget(3 * Page);
  EXPECT_EQ(S.PageOffsetsInMemory(), (std::vector<int32_t>{2 * Page, 5 * Page, 19 * Page}));
  EXPECT_TRUE(S.HasSwapFile());
  EXPECT_EQ(ReadAll(S), Data);
  EXPECT_EQ(S.PagesInMemory(), 3);
}

TEST(VirtualMemoryStream, SeekFollowsItsOriginAndRefusesOthers) {
  TCvVirtualMemoryStream S;
  S.SetSize(1000);
  EXPECT_EQ(S.Seek(10, soBeginning), 10);
  EXPECT_EQ(S.Seek(5, soCurrent), 15);
  EXPECT_EQ(S.Seek(-3, soCurrent), 12);
  EXPECT_EQ(S.Seek(-3, soEnd), 997);
  EXPECT_EQ(S.Seek(50, soEnd), 1050);
  try {
    S.Seek(0, static_cast<TSeekOrigin>(3));
    FAIL() << "origin 3 was accepted";
  } catch (const ECvVMSInvalidOrigin& E) {
    EXPECT_EQ(E.ErrorCode(), 201);
    EXPECT_EQ(E.Message(), "VMS: invalid origin 3, should be 0, 1, 2");
  }
  EXPECT_EQ(S.Position(), 1050);
}

// Size and position are 32-bit signed: nothing may wrap around or land before the start.
TEST(VirtualMemoryStream, SizeAndPositionStayWithin31Bits) {
  TCvVirtualMemoryStream S;
  const std::vector<uint8_t> Tail = RandomBytes(10, 8);
  S.Seek(MaxSize - 10, soBeginning);
  try {
    // Only 10 bytes are left below 2^31-1, so 11 are refused as a whole: size and position stay as
    // they were, and the 10 that would fit are not written.
    S.Write(Tail.data(), 11);
    FAIL() << "a write past 2^31-1 was accepted";
  } catch (const ECvZipStreamFull& E) {
    EXPECT_EQ(E.ErrorCode(), 18);
    EXPECT_NE(E.Message().find("2147483647"), std::string::npos) << E.Message();
  }
  EXPECT_EQ(S.Size(), 0);
  EXPECT_EQ(S.Position(), MaxSize - 10);

  EXPECT_EQ(S.Write(Tail.data(), 10), 10);  // ends exactly at the limit
  EXPECT_EQ(S.Size(), MaxSize);
  std::vector<uint8_t> Back(10);
  S.Seek(-10, soEnd);
  S.ReadBuffer(Back.data(), 10);
  EXPECT_EQ(Back, Tail);

  EXPECT_THROW(S.Seek(1, soEnd), ECvZipStreamFull);
  // The position is MaxSize here, so adding INT64_MAX would overflow even 64 bits; the limit has
  // to be compared without forming that sum.
  EXPECT_THROW(S.Seek(INT64_MAX, soCurrent), ECvZipStreamFull);
  EXPECT_THROW(S.Seek(-1, soBeginning), EStreamError);
  EXPECT_THROW(S.Seek(INT64_MIN, soEnd), EStreamError);
  EXPECT_EQ(S.Position(), MaxSize);
  EXPECT_THROW(S.SetSize(MaxSize + 1), ECvZipStreamFull);
  EXPECT_THROW(S.SetSize(-1), EStreamError);
  EXPECT_EQ(S.Size(), MaxSize);
}

TEST(VirtualMemoryStream, BehavesLikeAMemoryStreamUnderRandomOperations) {
  const int64_t Limit = 450000;  // a few hundred KB: well beyond the pages in memory
  for (uint32_t Seed : {11u, 12u, 13u, 14u}) {
    for (int32_t Budget : {3 * Page, 102400}) {
      SCOPED_TRACE("seed " + std::to_string(Seed) + ", budget " + std::to_string(Budget));
      std::mt19937 Random(Seed);
      // Gives 0 to N - 1; N must not be 0. Unlike the standard's distributions, whose results may
      // differ between libraries, a plain remainder repeats the same steps for a seed everywhere.
      auto Below = [&](int64_t N) { return static_cast<int64_t>(Random() % static_cast<uint64_t>(N)); };
      TCvVirtualMemoryStream S("", Budget);
      TMemoryStream Model;
      for (int Step = 0; Step < 1500; ++Step) {
        int64_t Kind = Below(100);
        if (Kind < 40) {
          if (Below(2) == 0) {
            int64_t To = Below(Model.Size() + 20000);
            S.Seek(To, soBeginning);
            Model.Seek(To, soBeginning);
          }
          int32_t Count = static_cast<int32_t>(Below(5) == 0 ? Below(70000) : Below(9000));
          // Keeps the size within Limit. The write is still made, with 0 bytes, and both streams
          // must agree on its effect even when the position is beyond the end.
          if (Model.Position() + Count > Limit) Count = 0;
          // Has a generator of its own, seeded by seed and step, so the number of bytes drawn does
          // not shift the later choices and each write has different data.
          auto Data = RandomBytes(static_cast<size_t>(Count), Seed * 10000 + static_cast<uint32_t>(Step));
          ASSERT_EQ(S.Write(Data.data(), Count), Model.Write(Data.data(), Count));
        } else if (Kind < 70) {
          int32_t Count = static_cast<int32_t>(Below(30000));
          std::vector<uint8_t> Got(static_cast<size_t>(Count)), Want(static_cast<size_t>(Count));
          int32_t GotCount = S.Read(Got.data(), Count);
          ASSERT_EQ(GotCount, Model.Read(Want.data(), Count));
          ASSERT_TRUE(std::equal(Got.begin(), Got.begin() + GotCount, Want.begin())) << "step " << Step;
        } else if (Kind < 85) {
          TSeekOrigin Origin = static_cast<TSeekOrigin>(Below(3));
          int64_t Base = Origin == soBeginning ? 0 : Origin == soCurrent ? Model.Position() : Model.Size();
          // Aims at a target from 0 to Limit - 1 whatever the origin, so the offset may be
          // negative but the seek stays in range. With the end at 1000, a target of 400 is offset
          // -600.
          int64_t Offset = Below(Limit) - Base;
          ASSERT_EQ(S.Seek(Offset, Origin), Model.Seek(Offset, Origin));
        } else if (Kind < 96) {
          int64_t NewSize = Below(3) == 0 ? Below(Page * 3) : Below(Limit);
          S.SetSize(NewSize);
          Model.SetSize(NewSize);
        } else {
          S.SetMemoryBudget(static_cast<int32_t>(1 + Below(40 * Page)));
        }
        ASSERT_EQ(S.Size(), Model.Size()) << "step " << Step;
        ASSERT_EQ(S.Position(), Model.Position()) << "step " << Step;
        ASSERT_LE(S.PagesInMemory(), S.MemoryBudget() / Page);
      }
      ASSERT_EQ(ReadAll(S), Model.Bytes());
    }
  }
}

TEST(VirtualMemoryStream, SwapFileThatCannotBeMadeRaisesAndKeepsTheData) {
  TCvVirtualMemoryStream S(UnwritableFolder(), 2 * Page);
  auto Data = RandomBytes(3 * Page, 9);
  WriteAt(S, 0, std::vector<uint8_t>(Data.begin(), Data.begin() + 2 * Page));
  try {
    // Both places are taken by changed pages, so the third page needs a swap file and the write
    // raises before taking in a byte. Neither the size nor the position may move: the repeated
    // write below continues without a seek.
    S.WriteBuffer(Data.data() + 2 * Page, Page);
    FAIL() << "no error without a swap file";
  } catch (const ECvVMSErrorOpenSwap& E) {
    EXPECT_EQ(E.ErrorCode(), 202);
    EXPECT_EQ(E.Message().rfind("VMS: Cannot open swap file ", 0), 0u) << E.Message();
    EXPECT_NE(E.Message().find("proc"), std::string::npos) << E.Message();
  }
  EXPECT_FALSE(S.HasSwapFile());
  EXPECT_EQ(S.Size(), 2 * Page);

  // Nothing was lost: with a usable folder the same write goes through.
  S.SetSwapFolder("");
  S.WriteBuffer(Data.data() + 2 * Page, Page);
  EXPECT_TRUE(S.HasSwapFile());
  EXPECT_EQ(ReadAll(S), Data);
}

#ifndef _WIN32
// Under Windows the swap file is held exclusively, so only the native build can damage it
// or limit its size from outside.

TEST(VirtualMemoryStream, ShortReadFromTheSwapFileRaisesReadFail) {
  TCvVirtualMemoryStream S("", Page);
  WriteAt(S, 0, RandomBytes(2 * Page, 10));  // page 0 goes to the swap file
  uint8_t Byte;
  S.Seek(0, soBeginning);
  S.ReadBuffer(&Byte, 1);  // page 1 goes too; page 0 is back, unchanged
  ASSERT_TRUE(S.HasSwapFile());
  // 100 bytes are less than one whole page, so page 1 cannot be read back in full.
  ASSERT_EQ(truncate(S.SwapFileName().c_str(), 100), 0);
  S.Seek(Page, soBeginning);
  try {
    S.Read(&Byte, 1);
    FAIL() << "a short swap read went unnoticed";
  } catch (const ECvVMSReadFail& E) {
    EXPECT_EQ(E.ErrorCode(), 204);
    EXPECT_EQ(E.Message(), "VMS: Failed to read 4096 bytes from swap file " + S.SwapFileName());
  }
}

TEST(VirtualMemoryStream, FailedSwapWriteRaisesWriteFailAndKeepsThePage) {
  struct FileSizeLimit {  // lets the swap file hold one page only, for this test
    rlimit Saved;
    sighandler_t SavedSignal;
    FileSizeLimit() {
      getrlimit(RLIMIT_FSIZE, &Saved);
      // A write beyond the limit raises SIGXFSZ, which by default ends the process. With the
      // signal ignored, the write fails with an error that the stream can report.
      SavedSignal = signal(SIGXFSZ, SIG_IGN);
      rlimit Small = Saved;
      // Only the soft limit is lowered; with the hard one as it was, an ordinary user can raise it
      // again in the destructor.
      Small.rlim_cur = Page;
      setrlimit(RLIMIT_FSIZE, &Small);
    }
    ~FileSizeLimit() {
      setrlimit(RLIMIT_FSIZE, &Saved);
      signal(SIGXFSZ, SavedSignal);
    }
  };
  TCvVirtualMemoryStream S("", Page);
  auto Data = RandomBytes(3 * Page, 11);
  {
    FileSizeLimit Limit;
    WriteAt(S, 0, std::vector<uint8_t>(Data.begin(), Data.begin() + 2 * Page));  // page 0 fits
    try {
      S.WriteBuffer(Data.data() + 2 * Page, Page);  // page 1 does not
      FAIL() << "a failed swap write went unnoticed";
    } catch (const ECvVMSWriteFail& E) {
      EXPECT_EQ(E.ErrorCode(), 205);
      EXPECT_EQ(E.Message(), "VMS: Failed to write 4096 bytes to swap file " + S.SwapFileName());
    }
  }
  EXPECT_EQ(S.PageOffsetsInMemory(), std::vector<int32_t>{Page});  // still in memory
  // The position did not move, so this repeats the failed write; page 1, until now the only copy
  // of its data, goes to the swap file.
  S.WriteBuffer(Data.data() + 2 * Page, Page);
  EXPECT_EQ(ReadAll(S), Data);
}
#endif
