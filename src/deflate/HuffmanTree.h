// Canonical Huffman codes (RFC 1951 section 3.2.2) in the bit order they are written, and
// the two fixed code tables of section 3.2.6. Only the encoding side is used by this system.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

enum TCvDfHuffmanUsage { huEncoding, huEncodingAndDecoding };

class TCvDfDecodeHuffmanTree {
public:
  // AlphabetSize must be at least 2; codes may be up to LengthLimit bits long.
  TCvDfDecodeHuffmanTree(int32_t AlphabetSize, int32_t LengthLimit, TCvDfHuffmanUsage Usage);

  // Assigns canonical codes to symbols 0..Count-1 from their lengths at
  // Lengths[StartIndex + symbol]. Symbol s >= FirstExtraSymbol is followed by
  // ExtraBits[s - FirstExtraSymbol] extra bits (none beyond the end of ExtraBits).
  void Build(std::span<const int32_t> Lengths, int32_t StartIndex, int32_t Count,
             std::span<const uint8_t> ExtraBits, int32_t FirstExtraSymbol);

  // The symbol's entry: bits 0-15 the code, bit-reversed for least-significant-first output;
  // bits 16-23 its length; bits 24-31 the extra bits that follow it. A symbol of length 0
  // inside the built range has the entry UnusedEntry; entries beyond it are 0.
  uint32_t Encode(int32_t Symbol) const;

  static constexpr uint32_t UnusedEntry = 0xFFFFFFFFu;

  int32_t AlphabetSize() const { return FAlphabetSize; }
  int32_t LengthLimit() const { return FLengthLimit; }
  int32_t LongestLength() const { return FLongestLength; }
  TCvDfHuffmanUsage Usage() const { return FUsage; }
  // The whole table, for loops that have already checked their symbols.
  const uint32_t* EncodeTable() const { return FEncodeTable.data(); }

private:
  int32_t FAlphabetSize;
  int32_t FLengthLimit;
  std::vector<uint32_t> FEncodeTable;
  int32_t FLongestLength = 0;
  TCvDfHuffmanUsage FUsage;
};

// The fixed literal/length table (288 symbols) and distance table (32 symbols), built on
// first use and shared read-only afterwards.
const TCvDfDecodeHuffmanTree& StaticLiteralTree();
const TCvDfDecodeHuffmanTree& StaticDistanceTree();
