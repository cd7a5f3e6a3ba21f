// Canonical code assignment and the fixed tables.
#include "HuffmanTree.h"

#include <algorithm>
#include <array>

#include "DeflateFormat.h"
#include "Exceptions.h"
#include "Format.h"

namespace {

// Bit B of the index moves to bit 7 - B, so entry 1 is 0x80 and entry 6 is 0x60.
constexpr std::array<uint8_t, 256> MakeByteReversal() {
  std::array<uint8_t, 256> Table{};
  for (int I = 0; I < 256; ++I) {
    int R = 0;
    for (int B = 0; B < 8; ++B) R |= ((I >> B) & 1) << (7 - B);
    Table[static_cast<size_t>(I)] = static_cast<uint8_t>(R);
  }
  return Table;
}
constexpr std::array<uint8_t, 256> ByteReversal = MakeByteReversal();

// The lowest Length bits of Code in reverse order.
uint32_t ReverseBits(uint32_t Code, int32_t Length) {
  // Reversing each byte and swapping the two reverses 16 bits; the shift then drops the unused low
  // end. Code 6 (110) of length 3 gives 0x6000, and shifted right by 13 that is 3 (011).
  uint32_t Reversed16 = (static_cast<uint32_t>(ByteReversal[Code & 0xFF]) << 8) | ByteReversal[(Code >> 8) & 0xFF];
  return Reversed16 >> (16 - Length);
}

}  // namespace

TCvDfDecodeHuffmanTree::TCvDfDecodeHuffmanTree(int32_t AlphabetSize, int32_t LengthLimit, TCvDfHuffmanUsage Usage)
    : FAlphabetSize(AlphabetSize), FLengthLimit(LengthLimit), FUsage(Usage) {
  Assert(AlphabetSize >= 2, "TCvDfDecodeHuffmanTree.Create: a huffman tree must be for at least two symbols");
  // The limit of 16 matches the 17-element arrays in Build and the 16 bits an entry has for its
  // code.
  Assert(LengthLimit >= 1 && LengthLimit <= 16, "TCvDfDecodeHuffmanTree.Create: the length limit should be 1..16");
  FEncodeTable.assign(static_cast<size_t>(AlphabetSize), 0);
}

void TCvDfDecodeHuffmanTree::Build(std::span<const int32_t> Lengths, int32_t StartIndex, int32_t Count,
                                   std::span<const uint8_t> ExtraBits, int32_t FirstExtraSymbol) {
  Assert(Count >= 0 && Count <= FAlphabetSize && StartIndex >= 0 &&
             static_cast<size_t>(StartIndex) + static_cast<size_t>(Count) <= Lengths.size(),
         "TCvDfDecodeHuffmanTree.Build: the lengths do not cover the symbols");
  int32_t LengthCount[17] = {};
  FLongestLength = 0;
  for (int32_t S = 0; S < Count; ++S) {
    const int32_t L = Lengths[static_cast<size_t>(StartIndex + S)];
    if (L > FLengthLimit || L < 0) {
      Assert(false, Format("TCvDfDecodeHuffmanTree.Build: a code length is greater than %d", FLengthLimit));
    }
    ++LengthCount[L];
    if (L > FLongestLength) FLongestLength = L;
  }

  uint32_t NextCode[17] = {};
  // Symbols of length 0 get no code; counting them would push up the first code of length 1 and
  // all that follow.
  LengthCount[0] = 0;
  uint32_t Code = 0;
  for (int32_t L = 1; L <= FLengthLimit; ++L) {
    // The first code of a length follows the last one of the length before, with a zero bit
    // appended. Lengths 2, 1, 3, 3 give first codes 0, 2 and 6 for lengths 1, 2 and 3, so the
    // symbols get 10, 0, 110 and 111.
    Code = (Code + static_cast<uint32_t>(LengthCount[L - 1])) << 1;
    NextCode[L] = Code;
  }

  // A tree can be built again with fewer symbols; clearing first leaves no old entries beyond
  // Count.
  std::fill(FEncodeTable.begin(), FEncodeTable.end(), 0);
  for (int32_t S = 0; S < Count; ++S) {
    const int32_t L = Lengths[static_cast<size_t>(StartIndex + S)];
    if (L == 0) {
      FEncodeTable[static_cast<size_t>(S)] = UnusedEntry;
      continue;
    }
    uint32_t Extra = 0;
    if (S >= FirstExtraSymbol && static_cast<size_t>(S - FirstExtraSymbol) < ExtraBits.size()) {
      Extra = ExtraBits[static_cast<size_t>(S - FirstExtraSymbol)];
    }
    // The increment hands out codes of one length in symbol order, as canonical codes require.
    const uint32_t Reversed = ReverseBits(NextCode[L]++, L);
    FEncodeTable[static_cast<size_t>(S)] = (Extra << 24) | (static_cast<uint32_t>(L) << 16) | Reversed;
  }
}

uint32_t TCvDfDecodeHuffmanTree::Encode(int32_t Symbol) const {
  Assert(Symbol >= 0 && Symbol < FAlphabetSize,
         "TCvDfDecodeHuffmanTree.Encode: trying to encode a symbol that is not in the alphabet");
  const uint32_t Entry = FEncodeTable[static_cast<size_t>(Symbol)];
  Assert(Entry != UnusedEntry, "TCvDfDecodeHuffmanTree.Encode: trying to encode a symbol that was not used");
  return Entry;
}

const TCvDfDecodeHuffmanTree& StaticLiteralTree() {
  static const TCvDfDecodeHuffmanTree Tree = [] {
    int32_t Lengths[DeflateFormat::FixedLiteralLengthSymbols];
    for (int32_t S = 0; S < DeflateFormat::FixedLiteralLengthSymbols; ++S) {
      // All 288 lengths take part, because the counts fix the first codes: 24 codes of 7 bits
      // start at 0, 152 of 8 bits at 48, and 112 of 9 bits at 400.
      Lengths[S] = S <= 143 ? 8 : S <= 255 ? 9 : S <= 279 ? 7 : 8;
    }
    TCvDfDecodeHuffmanTree T(DeflateFormat::FixedLiteralLengthSymbols, 15, huEncodingAndDecoding);
    T.Build(Lengths, 0, DeflateFormat::FixedLiteralLengthSymbols, DeflateFormat::LengthExtra,
            DeflateFormat::FirstLengthSymbol);
    return T;
  }();
  return Tree;
}

const TCvDfDecodeHuffmanTree& StaticDistanceTree() {
  static const TCvDfDecodeHuffmanTree Tree = [] {
    int32_t Lengths[32];
    // With 32 equal lengths of 5, each symbol's code is its own number before reversal: symbol 1
    // is 00001 and is stored as 10000.
    for (int32_t& L : Lengths) L = 5;
    TCvDfDecodeHuffmanTree T(32, 15, huEncodingAndDecoding);
    T.Build(Lengths, 0, 32, DeflateFormat::DistanceExtra, 0);
    return T;
  }();
  return Tree;
}
