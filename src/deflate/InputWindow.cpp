// Reading, sliding, hashing and the match search of the input window.
#include "InputWindow.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Crc32.h"
#include "DeflateHelper.h"
#include "Exceptions.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Heads[I] = Heads[I] > Delta ? Heads[I] - Delta : 0 for every head: a saturating
// subtraction, which SSE2 does for eight heads in one instruction (the compiler's own
// translation of the loop takes four). It runs over all heads at every slide.
void RebaseHeads(uint16_t* Heads, int32_t Count, uint16_t Delta) {
  int32_t I = 0;
#if defined(__SSE2__)
  const __m128i D = _mm_set1_epi16(static_cast<short>(Delta));
  for (; I + 8 <= Count; I += 8) {
    __m128i* At = reinterpret_cast<__m128i*>(Heads + I);
    _mm_storeu_si128(At, _mm_subs_epu16(_mm_loadu_si128(At), D));
  }
#endif
  for (; I < Count; ++I) Heads[I] = Heads[I] > Delta ? static_cast<uint16_t>(Heads[I] - Delta) : 0;
}

inline uint16_t Load16(const uint8_t* P) {
  uint16_t V;
  std::memcpy(&V, P, 2);
  return V;
}

inline uint32_t Load32(const uint8_t* P) {
  uint32_t V;
  std::memcpy(&V, P, 4);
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

// All bits set when Condition holds, else none: for tests that must not become branches.
inline uint32_t AllOnesIf(bool Condition) { return 0u - static_cast<uint32_t>(Condition); }

}  // namespace

TCvDfInputWindow::TCvDfInputWindow(TStream& Source, int64_t SourceSize, int32_t WindowSize, int32_t ChainLimit)
    : FChainLimit(ChainLimit), FSource(Source), FSourceSize(SourceSize), FWindowSize(WindowSize) {
  Setup(SourceSize, WindowSize, ChainLimit, -1);
}

TCvDfInputWindow::TCvDfInputWindow(TStream& Source, int64_t SourceSize, int32_t WindowSize, int32_t ChainLimit,
                                   bool FourByteChains)
    : FChainLimit(ChainLimit), FKeepsCrc(false), FSource(Source), FSourceSize(SourceSize), FWindowSize(WindowSize) {
  Setup(SourceSize, WindowSize, ChainLimit, FourByteChains ? 1 : 0);
}

void TCvDfInputWindow::Setup(int64_t SourceSize, int32_t WindowSize, int32_t ChainLimit, int FourByteChains) {
  FWindowMask = static_cast<uint32_t>(WindowSize) - 1;
  FCrc = Crc32Start;
  FBufferEnd = WindowSize + SlideThreshold + LongestMatch;
  FBuffer.Allocate(static_cast<size_t>(FBufferEnd + Slack));
  std::fill_n(FBuffer.get(), FBufferEnd + Slack, uint8_t{0});
  Assert(FBufferEnd < 65535, "TCvDfInputWindow.Create: the window is too large");
  FHead.Allocate(HashSize);
  std::fill_n(FHead.get(), HashSize, Empty);
  // Every chain slot is written when its position is inserted, before any walk reads it: no
  // need to clear 64 KB for every item.
  FChain.Allocate(static_cast<size_t>(WindowSize));
  FSourceOrigin = FSource.Position();
  Refill();
  // Short searches, and small inputs (where setting up the tables would cost more than they
  // save), gain nothing from the four-byte chains; the result is the same either way.
  const bool Four = FourByteChains >= 0 ? FourByteChains == 1 : ChainLimit > 8 && FLookAheadEnd >= FourByteMinimumInput;
  if (Four) {
    FFour = std::make_unique<TFourByteChains>();
    FFour->BucketSeq.Allocate(HashSize);
    std::fill_n(FFour->BucketSeq.get(), HashSize, uint16_t{0});
    if (SourceSize >= FourByteLargeInput) FFour->HashBits = 17;
    FFour->Head.Allocate(size_t(1) << FFour->HashBits);
    std::fill_n(FFour->Head.get(), 1 << FFour->HashBits, Empty);
    // Likewise: a slot's link and number are written before its position can be a candidate.
    FFour->Slots.Allocate(static_cast<size_t>(WindowSize));
  }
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
  if (FKeepsCrc) UpdateCrc32(FCrc, FBuffer.get() + FLookAheadEnd, Got);
  FLookAheadEnd += Got;
}

void TCvDfInputWindow::Slide() {
  const int32_t Delta = FWindowStart;
  std::memmove(FBuffer.get(), FBuffer.get() + FWindowStart, static_cast<size_t>(FLookAheadEnd - FWindowStart));
  FWindowStart = 0;
  FCurrent -= Delta;
  FLookAheadEnd -= Delta;
  FSlotBase += static_cast<uint32_t>(Delta);
  // Heads before the new buffer start become empty: with heads one above the index, a
  // saturating subtraction does exactly that (and keeps Empty empty). Chain links are
  // distances and stay as they are.
  RebaseHeads(FHead.get(), HashSize, static_cast<uint16_t>(Delta));
  // Positions not yet inserted lie after the window start and stay in the buffer.
  FInsertedUpTo = std::max(FInsertedUpTo - Delta, 0);
  if (FFour) {
    RebaseHeads(FFour->Head.get(), 1 << FFour->HashBits, static_cast<uint16_t>(Delta));
  }
  Refill();
}

void TCvDfInputWindow::ReportProgress() {
  FOnProgressPercent(ProgressPercent(FBytesConsumed, FSourceSize));
}

void TCvDfInputWindow::Advance(int32_t Count, int32_t HashCount) {
  Assert(FLookAheadEnd - FCurrent >= Count, "TCvDfInputWindow.Advance: seem to be advancing into the unknown");
  Assert(HashCount == Count || HashCount == Count - 1, "TCvDfInputWindow.Advance: the parameters are plain wrong");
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

namespace {
inline uint32_t FourByteHash(uint32_t Key, int32_t Bits) { return (Key * 2654435761u) >> (32 - Bits); }
}  // namespace

void TCvDfInputWindow::InsertUpTo(int32_t End) {
  // Locals, so that the stores into the tables need not reload the members.
  const uint8_t* Buffer = FBuffer.get();
  uint16_t* Head = FHead.get();
  uint16_t* Chain = FChain.get();
  const uint32_t Base = FSlotBase;
  const uint32_t Mask = FWindowMask;
  // Positions are inserted in order without gaps, so the hash of each follows from the hash
  // of the one before by the rolling step.
  size_t Hash = FHash;
  if (FFour) {
    uint16_t* BucketSeq = FFour->BucketSeq.get();
    uint16_t* Head4 = FFour->Head.get();
    TFourByteChains::TSlot* Slots = FFour->Slots.get();
    const int32_t Bits4 = FFour->HashBits;
    for (int32_t P = FInsertedUpTo; P < End; ++P) {
      Hash = ((Hash << 5) ^ Buffer[P + 2]) & HashMask;
      const uint32_t Slot = (Base + static_cast<uint32_t>(P)) & Mask;
      Chain[Slot] = static_cast<uint16_t>(P + 1 - Head[Hash]);
      Head[Hash] = static_cast<uint16_t>(P + 1);
      const uint32_t Hash4 = FourByteHash(Load32(Buffer + P), Bits4);
      Slots[Slot] = {static_cast<uint16_t>(P + 1 - Head4[Hash4]), ++BucketSeq[Hash]};
      Head4[Hash4] = static_cast<uint16_t>(P + 1);
    }
  } else {
    for (int32_t P = FInsertedUpTo; P < End; ++P) {
      Hash = ((Hash << 5) ^ Buffer[P + 2]) & HashMask;
      const uint16_t OldHead = Head[Hash];
      Head[Hash] = static_cast<uint16_t>(P + 1);
      Chain[(Base + static_cast<uint32_t>(P)) & Mask] = static_cast<uint16_t>(P + 1 - OldHead);
    }
  }
  FHash = static_cast<uint32_t>(Hash);
  FInsertedUpTo = End;
}

inline void TCvDfInputWindow::InsertCurrent(uint32_t Hash) {
  const int32_t P = FCurrent;
  const uint8_t* Buffer = FBuffer.get();
  const uint32_t Slot = (FSlotBase + static_cast<uint32_t>(P)) & FWindowMask;
  FChain[Slot] = static_cast<uint16_t>(P + 1 - FHead[Hash]);
  FHead[Hash] = static_cast<uint16_t>(P + 1);
  if (FFour) {
    // The fourth byte lies inside the look-ahead whenever a search has four bytes to
    // compare; only at the very end of the input may it lie past it (inside the buffer's
    // slack), when no search uses the four-byte chains any more.
    const uint32_t Hash4 = FourByteHash(Load32(Buffer + P), FFour->HashBits);
    uint16_t* Head4 = FFour->Head.get();
    FFour->Slots[Slot] = {static_cast<uint16_t>(P + 1 - Head4[Hash4]), ++FFour->BucketSeq[Hash]};
    Head4[Hash4] = static_cast<uint16_t>(P + 1);
  }
  FHash = Hash;
  FInsertedUpTo = P + 1;
}

bool TCvDfInputWindow::SearchChain(int32_t SufficientLength, int32_t PreviousLength, int32_t MaxLength,
                                   TCvDfMatchInfo& Match) {
  const int32_t Current = FCurrent;
  const uint8_t* Buffer = FBuffer.get();
  const uint16_t* Chain = FChain.get();
  const uint32_t Base = FSlotBase;
  const uint32_t Mask = FWindowMask;
  const uint32_t Hash = ((FHash << 5) ^ Buffer[Current + 2]) & HashMask;

  // Nothing can be longer than MaxLength: a previous match of that length cannot be beaten.
  bool Found = false;
  if (PreviousLength < MaxLength) {
    int32_t Best = PreviousLength != 0 ? PreviousLength : 2;
    int32_t Budget = Best >= SufficientLength ? FChainLimit / 4 : FChainLimit;
    int32_t BestDistance = 0;
    const int32_t WindowStart = FWindowStart;
    const uint8_t* Here = Buffer + Current;
    // A candidate can only beat Best when its bytes 0..Best all agree; comparing the four
    // bytes that end at offset Best (or bytes 0..2 while Best is 2) rejects most others at
    // once. Every candidate still costs one from the budget, as the walk defines.
    int32_t Offset = Best >= 3 ? Best - 3 : 0;
    uint32_t Mask4 = Best >= 3 ? 0xFFFFFFFFu : (std::endian::native == std::endian::little ? 0x00FFFFFFu : 0xFFFFFF00u);
    uint32_t Key = Load32(Here + Offset) & Mask4;
    const uint8_t* AtOffset = Buffer + Offset;  // AtOffset + Candidate: the candidate's bytes at Offset
    // Chains run from the newest to the oldest position; a link from an empty head leads
    // before any window start. The walk starts at the head of the current hash and the
    // current position joins the chain after it, so even the slot of a candidate at the
    // window start still holds that candidate's link, which leads out of the window.
    int32_t Candidate = static_cast<int32_t>(FHead[Hash]) - 1;
    while (Candidate >= WindowStart) {
      if ((Load32(AtOffset + Candidate) & Mask4) == Key) {
        const int32_t Length = CommonLength(Here, Buffer + Candidate, MaxLength);
        if (Length > Best) {
          Best = Length;
          BestDistance = Current - Candidate;
          if (Best >= SufficientLength) break;
          Offset = Best - 3;
          Mask4 = 0xFFFFFFFFu;
          Key = Load32(Here + Offset);
          AtOffset = Buffer + Offset;
        }
      }
      if (--Budget <= 0) break;
      Candidate -= Chain[(Base + static_cast<uint32_t>(Candidate)) & Mask];
    }
    // Only a walk that started without a previous match can end at three bytes; a longer
    // candidate further on would have replaced such a match, so dropping it gives what
    // skipping far three-byte candidates during the walk would give.
    if (Best == 3 && BestDistance > FThreeByteMatchReach) Best = 2;
    if (Best >= 3 && PreviousLength < Best) {
      Match.Length = Best;
      Match.Distance = BestDistance;
      Found = true;
    }
  }
  InsertCurrent(Hash);
  return Found;
}

bool TCvDfInputWindow::SearchFourByteChain(int32_t SufficientLength, int32_t PreviousLength, int32_t MaxLength,
                                           TCvDfMatchInfo& Match) {
  const int32_t Current = FCurrent;
  const uint8_t* Buffer = FBuffer.get();
  const uint32_t Base = FSlotBase;
  const uint32_t Mask = FWindowMask;
  TFourByteChains& Four = *FFour;

  // The current position is inserted after the walk, so that the slot of a candidate exactly
  // a window size back still holds that candidate's own number; its number is known ahead.
  const uint32_t Hash = ((FHash << 5) ^ Buffer[Current + 2]) & HashMask;
  const uint16_t CurrentSeq = static_cast<uint16_t>(Four.BucketSeq[Hash] + 1);

  bool Found = false;
  if (PreviousLength < MaxLength) {
    int32_t Best = PreviousLength != 0 ? PreviousLength : 2;
    const int32_t Budget = Best >= SufficientLength ? FChainLimit / 4 : FChainLimit;
    int32_t BestDistance = 0;
    const int32_t WindowStart = FWindowStart;
    const uint8_t* Here = Buffer + Current;
    const uint32_t Key4 = Load32(Here);
    const TFourByteChains::TSlot* Slots = Four.Slots.get();
    int32_t Offset = Best >= 3 ? Best - 3 : 0;
    uint32_t Key = Load32(Here + Offset);
    const uint8_t* AtOffset = Buffer + Offset;  // AtOffset + Candidate: the candidate's bytes at Offset
    const uint16_t LastSeq = static_cast<uint16_t>(CurrentSeq - 1);
    int32_t Candidate = static_cast<int32_t>(Four.Head[FourByteHash(Key4, Four.HashBits)]) - 1;
    // Candidates whose first four bytes equal the current ones share its three-byte hash;
    // their place in that hash's walk is the difference of the numbers. Those from the
    // limit on were never examined by that walk, and older ones lie further still. The
    // current position joins the chains after the walk, so even the slot of a candidate at
    // the window start still holds that candidate's link, which leads out of the window.
    while (Candidate >= WindowStart) {
      const TFourByteChains::TSlot Link = Slots[(Base + static_cast<uint32_t>(Candidate)) & Mask];
      if (Load32(Buffer + Candidate) == Key4) {
        if (static_cast<uint16_t>(LastSeq - Link.Seq) >= Budget) break;
        if (Load32(AtOffset + Candidate) == Key) {
          const int32_t Length = CommonLength(Here, Buffer + Candidate, MaxLength);
          if (Length > Best) {
            Best = Length;
            BestDistance = Current - Candidate;
            if (Best >= SufficientLength) break;
            Offset = Best - 3;
            Key = Load32(Here + Offset);
            AtOffset = Buffer + Offset;
          }
        }
      }
      Candidate -= Link.Link;
    }

    if (Best < 3 && PreviousLength == 0) {
      // No match of four bytes or more within the limit: the walk's answer is its first
      // candidate with three equal bytes, if one lies within the limit and within reach
      // (candidates lie further back the further the walk goes).
      const uint16_t* Chain = FChain.get();
      int32_t Left = Budget;
      const uint32_t Key3 = Key4 & (std::endian::native == std::endian::little ? 0x00FFFFFFu : 0xFFFFFF00u);
      const uint32_t Mask3 = std::endian::native == std::endian::little ? 0x00FFFFFFu : 0xFFFFFF00u;
      int32_t C = static_cast<int32_t>(FHead[Hash]) - 1;
      const int32_t Reached = std::max(WindowStart, Current - FThreeByteMatchReach);
      // On data with few matches, whether the head's candidate lies within reach at all is
      // a coin toss that no branch predictor learns, and a wrong guess costs more than the
      // walk. So the first candidate is examined without a branch on that: one out of reach
      // reads buffer index 0 instead (a defined load) and counts as no match, and the walk
      // goes on only from a candidate within reach to a next one within reach.
      uint32_t InReach = AllOnesIf(C >= Reached);
      for (;;) {
        const int32_t At = static_cast<int32_t>(static_cast<uint32_t>(C) & InReach);
        if ((((Load32(Buffer + At) ^ Key3) & Mask3) | ~InReach) == 0) {
          Best = CommonLength(Here, Buffer + C, MaxLength);
          BestDistance = Current - C;
          break;
        }
        if (--Left <= 0) break;
        C -= Chain[(Base + static_cast<uint32_t>(At)) & Mask];
        if ((InReach & AllOnesIf(C >= Reached)) == 0) break;
      }
    }

    if (Best >= 3 && PreviousLength < Best) {
      Match.Length = Best;
      Match.Distance = BestDistance;
      Found = true;
    }
  }
  InsertCurrent(Hash);
  return Found;
}

void TCvDfInputWindow::ReadSourceAt(void* Buffer, int32_t Count, int64_t Offset) {
  const int64_t Saved = FSource.Position();
  FSource.Seek(FSourceOrigin + Offset, soBeginning);
  FSource.ReadBuffer(Buffer, Count);
  FSource.Seek(Saved, soBeginning);
}
