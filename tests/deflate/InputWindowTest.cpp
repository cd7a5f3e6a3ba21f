// The input window's search against a brute-force search across slides and against the walk
// over the hash chains with chain limits and a reach for three-byte matches, its distance
// limit, its stopping rules, progress reports and its checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "DeflateTestSupport.h"
#include "InputWindow.h"
#include "Streams.h"

namespace {

struct TWindowFixture {
  explicit TWindowFixture(const TBytes& Data, int32_t WindowSize = 32768, int32_t ChainLimit = 1 << 30,
                          int64_t SourceSize = 0) {
    if (!Data.empty()) Source.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
    Source.SetPosition(0);
    Window = std::make_unique<TCvDfInputWindow>(Source, SourceSize, WindowSize, ChainLimit);
  }
  // Searches at every position up to Target, so that each is inserted, and stops there.
  void SearchUpTo(int64_t Target) {
    TCvDfMatchInfo M;
    while (Window->StreamOffset() < Target) {
      Window->FindBestMatch(258, 0, M);
      Window->StepOne();
    }
  }
  TMemoryStream Source;
  std::unique_ptr<TCvDfInputWindow> Window;
};

// The longest earlier occurrence within Window bytes, the nearest among equally long ones.
TCvDfMatchInfo BruteForce(const TBytes& D, size_t P, size_t Window) {
  TCvDfMatchInfo Best;
  const size_t MaxLen = std::min<size_t>(258, D.size() - P);
  for (size_t Dist = 1; Dist <= std::min(P, Window); ++Dist) {
    size_t L = 0;
    while (L < MaxLen && D[P + L] == D[P - Dist + L]) ++L;
    if (static_cast<int32_t>(L) > Best.Length) {
      Best.Length = static_cast<int32_t>(L);
      Best.Distance = static_cast<int32_t>(Dist);
    }
  }
  if (Best.Length < 3) Best = TCvDfMatchInfo{};
  return Best;
}

// The walk over the hash chains as the search defines it, candidate by candidate: every
// earlier position in the window whose three bytes hash alike, newest first, at most the
// chain limit of them (a quarter when the previous match already suffices), stopping at the
// first that reaches the sufficient length; only a strictly longer match replaces the best.
class TReferenceWalk {
public:
  TReferenceWalk(const TBytes& Data, int32_t WindowSize, int32_t ChainLimit)
      : FData(Data), FWindowSize(WindowSize), FChainLimit(ChainLimit), FNewest(16384, -1), FOlder(Data.size(), -1) {}

  // Searches at Position, which must be the next position not yet searched.
  TCvDfMatchInfo Search(int32_t Position, int32_t Sufficient, int32_t Previous) {
    const uint32_t Hash = ((FData[Position] << 10) ^ (FData[Position + 1] << 5) ^ FData[Position + 2]) & 0x3FFF;
    int32_t Candidate = FNewest[Hash];
    FOlder[Position] = Candidate;
    FNewest[Hash] = Position;
    const int32_t MaxLength = std::min<int32_t>(258, static_cast<int32_t>(FData.size()) - Position);
    Sufficient = std::min(Sufficient, MaxLength);
    TCvDfMatchInfo Result;
    if (Previous >= MaxLength) return Result;
    int32_t Best = Previous != 0 ? Previous : 2;
    int32_t Distance = 0;
    int32_t Budget = Best >= Sufficient ? FChainLimit / 4 : FChainLimit;
    const int32_t WindowStart = std::max(0, Position - FWindowSize);
    for (; Candidate >= WindowStart; Candidate = FOlder[Candidate]) {
      int32_t Length = 0;
      while (Length < MaxLength && FData[Candidate + Length] == FData[Position + Length]) ++Length;
      if (Length > Best) {
        Best = Length;
        Distance = Position - Candidate;
        if (Best >= Sufficient) break;
      }
      if (--Budget <= 0) break;
    }
    if (Best >= 3 && Previous < Best) {
      Result.Length = Best;
      Result.Distance = Distance;
    }
    return Result;
  }

private:
  const TBytes& FData;
  int32_t FWindowSize, FChainLimit;
  std::vector<int32_t> FNewest;  // per hash, the newest position searched
  std::vector<int32_t> FOlder;   // per position, the one before it with the same hash
};

}  // namespace

TEST(InputWindow, FindsTheLongestNearestMatchAcrossSlides) {
  // A small window makes the brute force affordable; the buffer still slides every 16 KB.
  for (int32_t WindowSize : {1024, 4096}) {
    const TBytes Data = MixedBytes(WindowSize == 1024 ? 70000 : 40000, 31);
    TWindowFixture F(Data, WindowSize);
    TCvDfMatchInfo M;
    for (size_t P = 0; P + 3 <= Data.size(); ++P) {
      ASSERT_EQ(F.Window->StreamOffset(), static_cast<int64_t>(P));
      const bool Found = F.Window->FindBestMatch(258, 0, M);
      const TCvDfMatchInfo Expected = BruteForce(Data, P, static_cast<size_t>(WindowSize));
      ASSERT_EQ(Found, Expected.Length != 0) << "window " << WindowSize << " position " << P;
      ASSERT_EQ(M.Length, Expected.Length) << "window " << WindowSize << " position " << P;
      if (Found) {
        ASSERT_EQ(M.Distance, Expected.Distance) << "window " << WindowSize << " position " << P;
      }
      ASSERT_EQ(M.Literal, Data[P]);
      F.Window->StepOne();
    }
    EXPECT_EQ(F.Window->FinalChecksum(), ZlibCrc32(Data));
    // Stored blocks re-read any part of the source, whatever has slid.
    char Buffer[100];
    F.Window->ReadSourceAt(Buffer, 100, 12345);
    EXPECT_EQ(TBytes(Buffer, Buffer + 100), TBytes(Data.begin() + 12345, Data.begin() + 12445));
  }
}

TEST(InputWindow, LimitedSearchesVisitTheCandidatesOfTheHashChains) {
  // Short and long chain limits, sufficient lengths that stop early or never, and previous
  // matches as lazy matching passes them (the last position's match), across slides; the
  // inputs are long enough for every way the window may take to the same result. A window
  // told of a large source keeps a larger table of four-byte chains; its results must not
  // differ.
  const TBytes Inputs[] = {TextLike(70000, 41), MixedBytes(70000, 42)};
  for (const TBytes& Data : Inputs) {
    for (int64_t Declared : {int64_t{0}, TCvDfInputWindow::FourByteLargeInput}) {
      for (int32_t WindowSize : {4096, 32768}) {
        for (int32_t ChainLimit : {4, 16, 64}) {
          for (int32_t Sufficient : {8, 32, 258}) {
            SCOPED_TRACE(testing::Message() << "declared " << Declared << ", window " << WindowSize << ", limit "
                                            << ChainLimit << ", sufficient " << Sufficient);
            TWindowFixture F(Data, WindowSize, ChainLimit, Declared);
            TReferenceWalk Reference(Data, WindowSize, ChainLimit);
            int32_t Previous = 0;
            for (int32_t P = 0; P + 3 <= static_cast<int32_t>(Data.size()); ++P) {
              const TCvDfMatchInfo Expected = Reference.Search(P, Sufficient, Previous);
              TCvDfMatchInfo M;
              const bool Found = F.Window->FindBestMatch(Sufficient, Previous, M);
              ASSERT_EQ(Found, Expected.Length != 0) << "at " << P;
              ASSERT_EQ(M.Length, Expected.Length) << "at " << P;
              if (Found) {
                ASSERT_EQ(M.Distance, Expected.Distance) << "at " << P;
              }
              Previous = Expected.Length;
              F.Window->StepOne();
            }
          }
        }
      }
    }
  }
}

TEST(InputWindow, ThreeByteMatchesBeyondTheReachAreNotReported) {
  // The walks of the reference with a reach for three-byte matches: a three-byte result
  // further back becomes none, every other result stays. Noise over 16 letters repeats each
  // three-letter string about every 4096 bytes and few four-letter ones, so that many
  // searches end at three bytes, near and far.
  TBytes Letters = RandomBytes(70000, 45);
  for (uint8_t& B : Letters) B = static_cast<uint8_t>('a' + (B & 15));
  const TBytes Inputs[] = {TextLike(70000, 43), Letters};
  for (const TBytes& Data : Inputs) {
    for (int32_t ChainLimit : {4, 64}) {
      TWindowFixture F(Data, 32768, ChainLimit);
      F.Window->SetThreeByteMatchReach(4096);
      TReferenceWalk Reference(Data, 32768, ChainLimit);
      int32_t Previous = 0;
      int32_t FarThree = 0;
      for (int32_t P = 0; P + 3 <= static_cast<int32_t>(Data.size()); ++P) {
        TCvDfMatchInfo Expected = Reference.Search(P, 32, Previous);
        if (Expected.Length == 3 && Expected.Distance > 4096) {
          Expected = TCvDfMatchInfo{};
          ++FarThree;
        }
        TCvDfMatchInfo M;
        const bool Found = F.Window->FindBestMatch(32, Previous, M);
        ASSERT_EQ(Found, Expected.Length != 0) << ChainLimit << " at " << P;
        ASSERT_EQ(M.Length, Expected.Length) << ChainLimit << " at " << P;
        if (Found) {
          ASSERT_EQ(M.Distance, Expected.Distance) << ChainLimit << " at " << P;
        }
        Previous = Expected.Length;
        F.Window->StepOne();
      }
      if (&Data == &Inputs[1]) {
        EXPECT_GT(FarThree, 1000) << ChainLimit;
      }
    }
  }
}

TEST(InputWindow, RunOfEqualBytesMatchesAtDistanceOne) {
  TWindowFixture F(TBytes(300, 'z'));
  TCvDfMatchInfo M;
  EXPECT_FALSE(F.Window->FindBestMatch(258, 0, M));
  F.Window->StepOne();
  ASSERT_TRUE(F.Window->FindBestMatch(258, 0, M));
  EXPECT_EQ(M.Length, 258);
  EXPECT_EQ(M.Distance, 1);
}

TEST(InputWindow, ARepeatExactlyAWindowBackIsFoundOneFurtherIsNot) {
  const TBytes Pattern = {0xFF, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA};
  for (int32_t Distance : {32768, 32769}) {
    TBytes Data = RandomBytes(static_cast<size_t>(Distance) + 100, 8);
    for (uint8_t& B : Data) B &= 0x7F;  // no other byte can start a match of the pattern
    std::copy(Pattern.begin(), Pattern.end(), Data.begin());
    std::copy(Pattern.begin(), Pattern.end(), Data.begin() + Distance);
    TWindowFixture F(Data);
    F.SearchUpTo(Distance);
    TCvDfMatchInfo M;
    const bool Found = F.Window->FindBestMatch(258, 0, M);
    if (Distance == 32768) {
      ASSERT_TRUE(Found);
      EXPECT_EQ(M.Distance, 32768);
      EXPECT_GE(M.Length, 6);
    } else {
      EXPECT_FALSE(Found);
    }
  }
}

TEST(InputWindow, StopsAtSufficientLengthAndBeatsOnlyLongerThanThePreviousMatch) {
  // Position 0: 40 bytes of P; position 100: the first 20 of them; position 200: P again,
  // and at 300 the first 6 and at 400 the first 5 of them.
  const TBytes P = ToBytes("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd");
  TBytes Data = RandomBytes(600, 4);
  for (uint8_t& B : Data) B |= 0x80;  // filler never matches P
  std::copy(P.begin(), P.end(), Data.begin());
  std::copy(P.begin(), P.begin() + 20, Data.begin() + 100);
  std::copy(P.begin(), P.end(), Data.begin() + 200);
  std::copy(P.begin(), P.begin() + 6, Data.begin() + 300);
  std::copy(P.begin(), P.begin() + 5, Data.begin() + 400);
  std::copy(P.begin(), P.begin() + 6, Data.begin() + 500);

  struct TCase {
    int64_t At;
    int32_t Sufficient, Previous;
    bool Found;
    int32_t Length, Distance;
  };
  const TCase Cases[] = {
      {200, 16, 0, true, 20, 100},   // the nearest candidate already gives 16 or more
      {200, 64, 0, true, 40, 200},   // the walk goes on to the longer one
      {400, 258, 5, false, 0, 0},    // 5 bytes do not beat a previous match of 5
      {500, 258, 5, true, 6, 200},   // 6 do: the one at 300, not the longer but farther ones
  };
  for (const TCase& C : Cases) {
    TWindowFixture F(Data);
    F.SearchUpTo(C.At);
    TCvDfMatchInfo M;
    EXPECT_EQ(F.Window->FindBestMatch(C.Sufficient, C.Previous, M), C.Found) << C.At;
    EXPECT_EQ(M.Length, C.Length) << C.At;
    if (C.Found) {
      EXPECT_EQ(M.Distance, C.Distance) << C.At;
    }
  }
}

TEST(InputWindow, ReportsProgressEvery4096BytesConsumed) {
  TWindowFixture F(RandomBytes(10000, 2), 32768, 32, 10000);
  std::vector<int32_t> Reports;
  F.Window->SetOnProgressPercent([&](int32_t Percent) { Reports.push_back(Percent); });
  while (F.Window->StreamOffset() < 4095) F.Window->StepOne();
  EXPECT_TRUE(Reports.empty());
  F.Window->StepOne();
  EXPECT_EQ(Reports, (std::vector<int32_t>{41}));  // 40.96
  while (F.Window->StreamOffset() < 8190) F.Window->StepOne();
  F.Window->Advance(3, 3);  // 8190 -> 8193 steps over the mark: no report
  EXPECT_EQ(Reports.size(), 1u);
}

TEST(InputWindow, ProgressPercentRoundsHalvesToEvenAndStaysInRange) {
  std::vector<int32_t> Reports;
  TWindowFixture F(RandomBytes(9000, 2), 32768, 32, 16384);
  F.Window->SetOnProgressPercent([&](int32_t Percent) { Reports.push_back(Percent); });
  while (F.Window->StreamOffset() < 8192) F.Window->StepOne();
  EXPECT_EQ(Reports, (std::vector<int32_t>{25, 50}));
  EXPECT_EQ(ProgressPercent(1, 200), 0);    // 0.5 goes to the even neighbour
  EXPECT_EQ(ProgressPercent(3, 200), 2);    // 1.5 too
  EXPECT_EQ(ProgressPercent(5000, 1000), 100);  // a size smaller than the data
  EXPECT_EQ(ProgressPercent(4096, 0), 0);   // no size at all
}

TEST(InputWindow, ShortInputsAndAdvanceChecks) {
  for (size_t Size : {size_t(0), size_t(1), size_t(2)}) {
    TWindowFixture F(TBytes(Size, 'a'));
    EXPECT_EQ(F.Window->KeyLength(), static_cast<int32_t>(Size));
  }
  TWindowFixture F(ToBytes("abcdef"));
  EXPECT_EQ(F.Window->KeyLength(), 3);
  EXPECT_TRUE(AssertionMessageOf([&] { F.Window->Advance(7, 7); })
                  .starts_with(AssertionPrefix("TCvDfInputWindow.Advance: seem to be advancing into the unknown", "InputWindow")));
  EXPECT_TRUE(AssertionMessageOf([&] { F.Window->Advance(4, 2); })
                  .starts_with(AssertionPrefix("TCvDfInputWindow.Advance: the parameters are plain wrong", "InputWindow")));
  F.Window->Advance(4, 4);
  EXPECT_EQ(F.Window->KeyLength(), 2);
  EXPECT_EQ(F.Window->TakeByte(), 'e');
  EXPECT_EQ(F.Window->TakeByte(), 'f');
  EXPECT_EQ(F.Window->KeyLength(), 0);
}
