// Reading, sliding, hashing and the match search of the input window.
#include "InputWindow.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Crc32.h"
#include "DeflateHelper.h"
#include "Exceptions.h"

namespace {

inline uint16_t Load16(const uint8_t* P) {
  uint16_t V;
  std::memcpy(&V, P, 2);
  return V;
}

inline uint64_t Load64(const uint8_t* P) {
  uint64_t V;
  std::memcpy(&V, P, 8);
  return V;
}

// Number of equal bytes at A and B, at most Limit. Reads up to 7 bytes past Limit.
inline int32_t CommonLength(const uint8_t* A, const uint8_t* B, int32_t Limit) {
  int32_t N = 0;
  while (N < Limit) {
    const uint64_t Diff = Load64(A + N) ^ Load64(B + N);
    if (Diff != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        N += std::countr_zero(Diff) / 8;
      } else {
        N += std::countl_zero(Diff) / 8;
      }
      return N < Limit ? N : Limit;
    }
    N += 8;
  }
  return Limit;
}

}  // namespace

TCvDfInputWindow::TCvDfInputWindow(TStream& Source, int64_t SourceSize, int32_t WindowSize, int32_t ChainLimit)
    : FChainLimit(ChainLimit), FSource(Source), FSourceSize(SourceSize), FWindowSize(WindowSize) {
  FWindowMask = static_cast<uint32_t>(WindowSize) - 1;
  FCrc = Crc32Start;
  FBufferEnd = WindowSize + SlideThreshold + LongestMatch;
  FBuffer = std::make_unique<uint8_t[]>(static_cast<size_t>(FBufferEnd + Slack));
  FHead = std::make_unique<int32_t[]>(HashSize);
  std::fill(FHead.get(), FHead.get() + HashSize, Empty);
  // Every chain slot is written before it is read; filling it keeps the slide's pass over
  // the table free of reads of unset memory.
  FChain = std::make_unique<int32_t[]>(static_cast<size_t>(WindowSize));
  std::fill(FChain.get(), FChain.get() + WindowSize, Empty);
  FSourceOrigin = Source.Position();
  Refill();
  if (FLookAheadEnd >= 2) FHash = ((static_cast<uint32_t>(FBuffer[0]) << 5) ^ FBuffer[1]) & HashMask;
}

void TCvDfInputWindow::Refill() {
  const int32_t Want = FBufferEnd - FLookAheadEnd;
  if (Want <= 0) return;
  const int32_t Got = FSource.Read(FBuffer.get() + FLookAheadEnd, Want);
  if (Got <= 0) {
    FSourceNotExhausted = false;
    return;
  }
  UpdateCrc32(FCrc, FBuffer.get() + FLookAheadEnd, Got);
  FLookAheadEnd += Got;
}

void TCvDfInputWindow::Slide() {
  const int32_t Delta = FWindowStart;
  std::memmove(FBuffer.get(), FBuffer.get() + FWindowStart, static_cast<size_t>(FLookAheadEnd - FWindowStart));
  FWindowStart = 0;
  FCurrent -= Delta;
  FLookAheadEnd -= Delta;
  FSlotBase += static_cast<uint32_t>(Delta);
  // Links before the new buffer start become empty.
  auto Rebase = [Delta](int32_t* Links, int32_t Count) {
    for (int32_t I = 0; I < Count; ++I) {
      const int32_t V = Links[I] - Delta;
      Links[I] = V < 0 ? Empty : V;
    }
  };
  Rebase(FHead.get(), HashSize);
  Rebase(FChain.get(), FWindowSize);
  Refill();
}

void TCvDfInputWindow::ReportProgress() {
  FOnProgressPercent(ProgressPercent(FBytesConsumed, FSourceSize));
}

void TCvDfInputWindow::Advance(int32_t Count, int32_t HashCount) {
  Assert(FLookAheadEnd - FCurrent >= Count, "TCvDfInputWindow.Advance: seem to be advancing into the unknown");
  Assert(HashCount == Count || HashCount == Count - 1, "TCvDfInputWindow.Advance: the parameters are plain wrong");
  const int32_t First = HashCount == Count ? FCurrent : FCurrent + 1;
  for (int32_t P = First; P < First + HashCount; ++P) Insert(P);
  FCurrent += Count;
  if (FStartMoves) {
    FWindowStart += Count;
    FStartOffset += Count;
    if (FSourceNotExhausted && FWindowStart >= FSlidePoint) Slide();
  } else if (FCurrent - FWindowStart >= FWindowSize) {
    FStartMoves = true;
    const int32_t Move = FCurrent - FWindowSize - FWindowStart;
    FWindowStart += Move;
    FStartOffset += Move;
  }
  if (FOnProgressPercent) {
    FBytesConsumed += Count;
    if (FBytesConsumed % ProgressGranularity == 0) ReportProgress();
  }
  if (FWindowStart >= FSlidePoint) Slide();
}

bool TCvDfInputWindow::FindBestMatch(int32_t SufficientLength, int32_t PreviousLength, TCvDfMatchInfo& Match) {
  const int32_t Current = FCurrent;
  Insert(Current);
  int32_t Candidate = FChain[(FSlotBase + static_cast<uint32_t>(Current)) & FWindowMask];  // the old head
  Match.Literal = FBuffer[Current];
  Match.Length = 0;

  const int32_t MaxLength = std::min(LongestMatch, FLookAheadEnd - Current);
  if (SufficientLength > MaxLength) SufficientLength = MaxLength;
  if (PreviousLength > MaxLength) return false;

  int32_t Best = PreviousLength != 0 ? PreviousLength : 2;
  int32_t Budget = Best >= SufficientLength ? FChainLimit / 4 : FChainLimit;
  int32_t BestDistance = 0;
  const uint8_t* Here = FBuffer.get() + Current;
  // Chains run from the newest to the oldest position; Empty lies before any window start.
  while (Candidate >= FWindowStart && Candidate < Current) {
    const uint8_t* There = FBuffer.get() + Candidate;
    // Pre-check: the first two bytes, and the two bytes that a longer match must extend over.
    if (Load16(There) == Load16(Here) && Load16(There + Best - 1) == Load16(Here + Best - 1)) {
      const int32_t Length = 2 + CommonLength(Here + 2, There + 2, MaxLength - 2);
      if (Length > Best) {
        Best = Length;
        BestDistance = Current - Candidate;
        if (Best >= SufficientLength) break;
      }
    }
    if (--Budget <= 0) break;
    // Any older link lies before the window start; the slot of a candidate exactly at the
    // window start may already hold the current position's link.
    if (Candidate <= FWindowStart) break;
    Candidate = FChain[(FSlotBase + static_cast<uint32_t>(Candidate)) & FWindowMask];
  }

  if (Best < 3 || PreviousLength >= Best) return false;
  Match.Length = Best;
  Match.Distance = BestDistance;
  return true;
}

void TCvDfInputWindow::ReadSourceAt(void* Buffer, int32_t Count, int64_t Offset) {
  const int64_t Saved = FSource.Position();
  FSource.Seek(FSourceOrigin + Offset, soBeginning);
  FSource.ReadBuffer(Buffer, Count);
  FSource.Seek(Saved, soBeginning);
}
