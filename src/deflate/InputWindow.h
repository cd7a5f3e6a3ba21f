// The bytes the compressor works on: one buffer holding the last WindowSize bytes behind
// the current position (where matches may lie) and the look-ahead in front of it, hash
// chains over every three-byte prefix, the running CRC-32 of everything read, progress in
// percent, and re-reading of source bytes for stored blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "ReusedArray.h"
#include "Streams.h"

// Result of a search: Length 0 when nothing was found; Literal is the byte searched at.
struct TCvDfMatchInfo {
  int32_t Length = 0;
  int32_t Distance = 0;
  uint8_t Literal = 0;
};

class TCvDfInputWindow {
public:
  // From this declared source size on, the four-byte chains (below) have 2^17 heads instead
  // of 2^15: on data with few matches most candidates of a chain are other four bytes of the
  // same hash, and each costs a memory access; with four times the heads there are a
  // quarter as many. A smaller input does not repay clearing the larger table. The search
  // results, and so the compressed bytes, are the same with either table.
  static constexpr int64_t FourByteLargeInput = 1 << 16;

  // Reads the first chunk of Source at once. Source must stay seekable; offsets of
  // ReadSourceAt count from its position at this moment. WindowSize is a power of two.
  TCvDfInputWindow(TStream& Source, int64_t SourceSize, int32_t WindowSize, int32_t ChainLimit);
  // As above, with or without the four-byte chains as FourByteChains says, instead of by the
  // first chunk's size and the chain limit: a window that starts inside the input keeps the
  // choice of the window that started at its beginning. Its reader keeps the CRC-32, so
  // this window keeps none (FinalChecksum is not to be asked).
  TCvDfInputWindow(TStream& Source, int64_t SourceSize, int32_t WindowSize, int32_t ChainLimit, bool FourByteChains);
  TCvDfInputWindow(const TCvDfInputWindow&) = delete;
  TCvDfInputWindow& operator=(const TCvDfInputWindow&) = delete;

  void SetOnProgressPercent(std::function<void(int32_t)> Value) { FOnProgressPercent = std::move(Value); }
  void SetChainLimit(int32_t Value) { FChainLimit = Value; }
  // A match of three bytes further back than Distance is of no use to the caller (it costs
  // more than three literals): searches then report it as not found, and need not look that
  // far for one. Without this call they report every one within the window.
  void SetThreeByteMatchReach(int32_t Distance) { FThreeByteMatchReach = Distance; }

  bool HasFourByteChains() const { return FFour != nullptr; }

  // min(3, bytes from the current position to the end of the look-ahead).
  int32_t KeyLength() const { return FLookAheadEnd - FCurrent < 3 ? FLookAheadEnd - FCurrent : 3; }
  uint8_t CurrentByte() const { return FBuffer[FCurrent]; }

  // Inserts the current position into the hash chains and looks for the longest earlier
  // occurrence of the bytes there, longer than PreviousLength (if not 0), stopping at
  // SufficientLength. Does not move the current position.
  bool FindBestMatch(int32_t SufficientLength, int32_t PreviousLength, TCvDfMatchInfo& Match) {
    const int32_t MaxLength = FLookAheadEnd - FCurrent < LongestMatch ? FLookAheadEnd - FCurrent : LongestMatch;
    if (SufficientLength > MaxLength) SufficientLength = MaxLength;
    Match.Literal = FBuffer[FCurrent];
    Match.Length = 0;
    if (FInsertedUpTo < FCurrent) InsertUpTo(FCurrent);  // the positions a match stepped over
    // The four-byte chains need four bytes to compare, and a sufficient length of four or
    // more so that a three-byte match can never end the walk early. Both walks give the same
    // answer.
    if (FFour && MaxLength >= 4 && SufficientLength >= 4) {
      return SearchFourByteChain(SufficientLength, PreviousLength, MaxLength, Match);
    }
    return SearchChain(SufficientLength, PreviousLength, MaxLength, Match);
  }

  // Advances one byte without hashing.
  void StepOne() {
    ++FCurrent;
    if (FStartMoves) {
      ++FWindowStart;
      ++FStartOffset;
      if (FSourceNotExhausted && FWindowStart >= FSlidePoint) Slide();
    } else if (FCurrent - FWindowStart == FWindowSize) {
      FStartMoves = true;  // the window start itself stays this time
    }
    if (FOnProgressPercent) {
      ++FBytesConsumed;
      if (FBytesConsumed % ProgressGranularity == 0) ReportProgress();
    }
  }

  // Advances Count bytes and inserts HashCount of them into the hash chains: all of them
  // (HashCount = Count) or all but the first (HashCount = Count - 1, when the search that
  // found the match has inserted the first already). The insertion itself waits for the
  // next search (see FInsertedUpTo).
  void Advance(int32_t Count, int32_t HashCount);

  // The byte at the current position, moving past it with no hashing, window movement or
  // progress; only for the last one or two bytes of the input.
  uint8_t TakeByte() { return FBuffer[FCurrent++]; }

  // Offset in the source of the next byte to be coded.
  int64_t StreamOffset() const { return FCurrent - FWindowStart + FStartOffset; }

  // Reads exactly Count bytes at Offset of the source and restores the source position.
  void ReadSourceAt(void* Buffer, int32_t Count, int64_t Offset);

  // The CRC-32 of every byte read from the source.
  uint32_t FinalChecksum() const { return ~FCrc; }

private:
  static constexpr int32_t HashSize = 16384;
  static constexpr uint32_t HashMask = HashSize - 1;
  static constexpr int32_t SlideThreshold = 16384;
  static constexpr int32_t ProgressGranularity = 4096;
  static constexpr int32_t LongestMatch = 258;
  static constexpr uint16_t Empty = 0;
  // Bytes after the buffer end that word-wise compares and the rolling hash may read; they
  // never decide a match (matches are cut at the look-ahead end).
  static constexpr int32_t Slack = 16;
  static constexpr int32_t FourByteMinimumInput = 16384;

  // Allocates, reads the first chunk and sets up the chains; FourByteChains: -1 by the
  // first chunk and the chain limit, else 0 or 1.
  void Setup(int64_t SourceSize, int32_t WindowSize, int32_t ChainLimit, int FourByteChains);
  void Refill();
  void Slide();
  void ReportProgress();
  // Inserts the positions from FInsertedUpTo up to End (buffer indices, End excluded) into
  // the hash chains, and into the four-byte chains when there are any.
  void InsertUpTo(int32_t End);
  int32_t FThreeByteMatchReach = 65536;  // beyond any window
  // Inserts the current position, whose hash is Hash, when every position before it is
  // inserted.
  void InsertCurrent(uint32_t Hash);
  // The search as the chains define it: walk the chain of the current position's hash from
  // its head, then insert the current position (the walk would pass over it anyway).
  bool SearchChain(int32_t SufficientLength, int32_t PreviousLength, int32_t MaxLength, TCvDfMatchInfo& Match);
  // The same result through the four-byte chains (see FFour).
  bool SearchFourByteChain(int32_t SufficientLength, int32_t PreviousLength, int32_t MaxLength,
                           TCvDfMatchInfo& Match);

  // Invariants: 0 <= FWindowStart <= FCurrent <= FLookAheadEnd <= FBufferEnd;
  // FCurrent - FWindowStart <= FWindowSize, with equality once FStartMoves is set.
  bool FStartMoves = false;
  TCvDfReusedArray<uint8_t, TCvDfArraySlot::WindowBuffer> FBuffer;  // FBufferEnd + Slack bytes
  int32_t FBufferEnd;
  int64_t FBytesConsumed = 0;  // only while a progress callback is set
  int32_t FChainLimit;
  // A head is a buffer index plus one, or Empty (0); the whole buffer lies below 65535, so
  // heads fit 16 bits, and a slide is one saturating subtraction per head. A chain link is
  // the distance back to the previous position of the same hash (at least 1): it does not
  // change when the data slides, and a link to a position that slid out of the buffer, or
  // from an empty head, leads before the buffer start, where every walk stops. A position's
  // chain slot is its source offset modulo the window size, so that it stays put when the
  // data slides; the one live position that shares a slot with the current one lies exactly
  // a window size back, at the window start, and as the current position joins the chains
  // only after its walk, that slot still holds the older position's link, which leads out of
  // the window.
  TCvDfReusedArray<uint16_t, TCvDfArraySlot::Chain> FChain;
  TCvDfReusedArray<uint16_t, TCvDfArraySlot::Heads> FHead;
  // A faster way to the same search result for long searches. The walk above visits every
  // position of the current hash, newest first, and stops after the chain limit; most of
  // them cannot beat the best match because their first four bytes differ. FFour keeps a
  // second set of chains over the first four bytes, and numbers the positions of each hash
  // in order (BucketSeq, TSlot::Seq), so that the place a candidate has in the walk above,
  // and thus whether the chain limit reaches it, is a subtraction.
  struct TFourByteChains {
    // Heads: 2^HashBits. Any hash of the four bytes gives the same search result: the
    // chains only skip positions whose first four bytes differ.
    int32_t HashBits = 15;
    // Per chain slot, side by side so that a candidate costs one memory access: its link in
    // the four-byte chain (a distance, as in FChain) and its number among the positions of
    // its three-byte hash.
    struct TSlot {
      uint16_t Link;
      uint16_t Seq;
    };
    TCvDfReusedArray<uint16_t, TCvDfArraySlot::FourByteCounts> BucketSeq;  // per hash of three bytes: positions inserted so far
    TCvDfReusedArray<uint16_t, TCvDfArraySlot::FourByteHeads> Head;        // per hash of four bytes
    TCvDfReusedArray<TSlot, TCvDfArraySlot::FourByteSlots> Slots;         // per chain slot
  };
  std::unique_ptr<TFourByteChains> FFour;
  uint32_t FHash = 0;  // hash of the last position inserted
  // Positions below this buffer index are in the chains. Every position before the current
  // one is inserted by the time of a search (the driver searches at each position it steps
  // over one by one), so the positions a match covers are inserted together by the next
  // search, in one pass, rather than by Advance.
  int32_t FInsertedUpTo = 0;
  uint32_t FCrc;
  bool FKeepsCrc = true;
  int32_t FCurrent = 0;
  int32_t FLookAheadEnd = 0;
  bool FSourceNotExhausted = true;
  std::function<void(int32_t)> FOnProgressPercent;
  int32_t FSlidePoint = SlideThreshold;
  int32_t FWindowStart = 0;
  int64_t FStartOffset = 0;  // source offset of the byte at the window start
  uint32_t FSlotBase = 0;    // source offset of buffer index 0, modulo 2^32
  TStream& FSource;
  int64_t FSourceOrigin;  // position of the source at creation
  int64_t FSourceSize;
  uint32_t FWindowMask;
  int32_t FWindowSize;
};
