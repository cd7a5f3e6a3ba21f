// Block bookkeeping and token encoding.
#include "LZStream.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "HuffmanTree.h"
#include "InputWindow.h"
#include "OutBitStream.h"

using namespace DeflateFormat;

// The lambda keeps a reference to Window, so the window must outlive this stream. Its offset is
// read once, here.
TCvDfLZStream::TCvDfLZStream(TCvDfInputWindow& Window)
    : TCvDfLZStream([&Window](void* Buffer, int32_t Count, int64_t Offset) { Window.ReadSourceAt(Buffer, Count, Offset); },
                    Window.StreamOffset()) {}

TCvDfLZStream::TCvDfLZStream(TReadSourceAt ReadSourceAt, int64_t Start) : FReadSourceAt(std::move(ReadSourceAt)) {
  // Tokens are written before they are read: no need to clear 160 KB for every item.
  FBuffer.Allocate(BufferSize);
  // Must be set before ResetBlock, whose call to Rewind reads it.
  FWrite = FBuffer.get();
  ResetBlock(Start);
}

// Takes the limit before moving the write position back. A second call with no new tokens between
// leaves an empty range, so a block's tokens can be encoded only once.
void TCvDfLZStream::Rewind() {
  FReadLimit = FWrite;
  FWrite = FBuffer.get();
}

void TCvDfLZStream::ResetBlock(int64_t Start) {
  Rewind();
  FReadLimit = nullptr;
  FLiteralCount = 0;
  FMatchCount = 0;
  FBlockStart = Start;
  FCoveredBytes = 0;
  // The count arrays have no initialisers, so this also gives them their first values when the
  // constructor calls it.
  std::fill(std::begin(FLitLenCounts), std::end(FLitLenCounts), 0u);
  std::fill(std::begin(FDistCounts), std::end(FDistCounts), 0u);
  FLitLenCounts[EndOfBlock] = 1;  // every block ends with symbol 256
}

// Rough cost used by BlockIsFull: 13 bits a match, 8 a literal, plus the distances' extra bits,
// which symbols 0..3 lack. With 6000 literals and 2192 matches without such bits, 76496 bits give
// 9562 bytes, so the block closes early once it covers 19126 bytes.
int32_t TCvDfLZStream::EstimatedBytes() const {
  int32_t Bits = 13 * FMatchCount + 8 * FLiteralCount;
  for (int32_t D = 4; D < DistanceSymbols; ++D) Bits += static_cast<int32_t>(FDistCounts[D]) * DistanceExtra[D];
  return Bits / 8;
}

// Works from the counts alone, without reading tokens. ResetBlock counts symbol 256 once, so its 7
// bits are included: a block of one literal 97 gives 8 + 7 = 15.
int32_t TCvDfLZStream::StaticBitCount() const {
  int32_t Bits = 0;
  for (int32_t S = 0; S < LiteralLengthSymbols; ++S) {
    int32_t PerSymbol;
    if (S <= 143) {
      PerSymbol = 8;
    } else if (S <= 255) {
      PerSymbol = 9;
    } else if (S == EndOfBlock) {
      PerSymbol = 7;
    } else if (S <= 279) {
      PerSymbol = 7 + LengthExtra[S - FirstLengthSymbol];
    } else if (S <= 284) {
      PerSymbol = 8 + LengthExtra[S - FirstLengthSymbol];
    } else {
      // Symbol 285 is charged its code alone, matching the zero extra bits MakeLengthCodes gives
      // it.
      PerSymbol = 8;
    }
    Bits += static_cast<int32_t>(FLitLenCounts[S]) * PerSymbol;
  }
  for (int32_t D = 0; D < DistanceSymbols; ++D) Bits += static_cast<int32_t>(FDistCounts[D]) * (5 + DistanceExtra[D]);
  return Bits;
}

namespace {
// Per match length 3..258: its symbol, and the extra bits' value and count.
struct TLengthCode {
  uint16_t Symbol;
  uint8_t ExtraValue;
  uint8_t ExtraBits;
};
constexpr std::array<TLengthCode, 259> MakeLengthCodes() {
  std::array<TLengthCode, 259> Codes{};
  for (int32_t L = 3; L <= 258; ++L) {
    const int32_t S = CvDfTranslator.TranslateLengthUnchecked(L);
    const int32_t Index = S - FirstLengthSymbol;
    // Length 14 gives symbol 266, whose base is 13, so the extra value is 1 in 1 bit. Entries 0..2
    // stay zero because no match is that short.
    Codes[static_cast<size_t>(L)] = {static_cast<uint16_t>(S), static_cast<uint8_t>(L - LengthBase[Index]),
                                     static_cast<uint8_t>(S == 285 ? 0 : LengthExtra[Index])};
  }
  return Codes;
}
constexpr std::array<TLengthCode, 259> LengthCodes = MakeLengthCodes();

[[noreturn]] void EncodeFailed(const char* Message) {
  Assert(false, Message);
  std::abort();  // not reached: Assert(false) raises
}
}  // namespace

void TCvDfLZStream::Encode(TCvDfOutBitStream& BitStream, const TCvDfDecodeHuffmanTree& LitLenTable,
                           const TCvDfDecodeHuffmanTree& DistTable) {
  // Sets FReadLimit to the end of the tokens. The counts stay, but a token added now would
  // overwrite the first one.
  Rewind();
  const uint32_t* Lit = LitLenTable.EncodeTable();
  const uint32_t* Dist = DistTable.EncodeTable();
  // Checked once so that the loop can index both tables by symbol without bounds checks.
  Assert(LitLenTable.AlphabetSize() >= LiteralLengthSymbols && DistTable.AlphabetSize() >= DistanceSymbols,
         "TCvDfLZStream.Encode: the code tables are too small");
  const uint8_t* P = FBuffer.get();
  const uint8_t* End = FReadLimit;
  TCvDfOutBitStream::TCodeWriter Out(BitStream);
  // A code is written with its extra bits in one call: at most 15 + 5 bits for a length and
  // 15 + 13 for a distance.
  while (P < End) {
    if (P[0] == 1) {
      const uint32_t Entry = Lit[P[1]];
      if (Entry == TCvDfDecodeHuffmanTree::UnusedEntry) {
        EncodeFailed("TCvDfDecodeHuffmanTree.Encode: trying to encode a symbol that was not used");
      }
      // An entry holds the code in its low 16 bits and the code's length in the next 8.
      Out.PutBits(Entry & 0xFFFF, static_cast<int32_t>((Entry >> 16) & 0xFF));
      P += 2;
      continue;
    }
    // Undoes the minus one of PutMatch: bytes 2, 0, 0, 0 after the tag mean length 3, distance 1.
    const int32_t Length = 1 + (P[1] | (P[2] << 8));
    const int32_t Distance = 1 + (P[3] | (P[4] << 8));
    P += 5;

    const TLengthCode& LC = LengthCodes[static_cast<size_t>(Length)];
    const uint32_t LengthEntry = Lit[LC.Symbol];
    if (LengthEntry == TCvDfDecodeHuffmanTree::UnusedEntry) {
      EncodeFailed("TCvDfDecodeHuffmanTree.Encode: trying to encode a symbol that was not used");
    }
    const int32_t LengthBits = static_cast<int32_t>((LengthEntry >> 16) & 0xFF);
    Out.PutBits((LengthEntry & 0xFFFF) | (static_cast<uint64_t>(LC.ExtraValue) << LengthBits),
                LengthBits + LC.ExtraBits);

    const int32_t T = CvDfTranslator.TranslateDistance(Distance);
    // Must precede the lookups in DistanceBase and DistanceExtra, since Deflate defines distance
    // symbols 0..29 only.
    if (T > 29) EncodeFailed("TCvDfLZStream.Encode: a Deflate64 distance symbol has been generated for Deflate");
    const uint32_t DistanceEntry = Dist[T];
    if (DistanceEntry == TCvDfDecodeHuffmanTree::UnusedEntry) {
      EncodeFailed("TCvDfDecodeHuffmanTree.Encode: trying to encode a symbol that was not used");
    }
    const int32_t DistanceBits = static_cast<int32_t>((DistanceEntry >> 16) & 0xFF);
    // Extra bits sit above the code, so they go out after it. Distance 10 has symbol 6 with base
    // 9, so value 1 follows in 2 bits.
    Out.PutBits((DistanceEntry & 0xFFFF) | (static_cast<uint64_t>(Distance - DistanceBase[T]) << DistanceBits),
                DistanceBits + DistanceExtra[T]);
  }
  // Hands the position and the leftover bits back to BitStream, ready for the caller's
  // end-of-block code.
  Out.Finish();
}

void TCvDfLZStream::ReadBlockBytes(void* Buffer, int32_t Count) {
  FReadSourceAt(Buffer, Count, FBlockStart);
  // Moves on only after a read that did not raise, so successive calls continue through the block
  // and BlockStart changes with them.
  FBlockStart += Count;
}
