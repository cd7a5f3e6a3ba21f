// Run-length coding of a dynamic block's code lengths with the repeat symbols 16 (repeat the
// previous length 3-6 times), 17 (3-10 zeros) and 18 (11-138 zeros), and the counts of the
// code-length symbols that the code-length code is built from.
#pragma once

#include <cstdint>
#include <span>

#include "DeflateFormat.h"

class TCvDfOutBitStream;
class TCvDfDecodeHuffmanTree;

class TCvDfCodeLenStream {
public:
  // Codes Lengths[0..Count-1]: the literal/length lengths followed without a gap by the
  // distance lengths; runs cross from one to the other.
  void BuildRuns(std::span<const int32_t> Lengths, int32_t Count);
  // Writes every coded item with CodeLengthTable, each repeat symbol followed by its value.
  void EncodeRuns(TCvDfOutBitStream& BitStream, const TCvDfDecodeHuffmanTree& CodeLengthTable) const;

  const uint32_t* RunCounts() const { return FRunCounts; }  // 19 entries
  // The coded items: a length 0..15 is one byte; 16, 17, 18 are followed by their value.
  std::span<const uint8_t> Coded() const { return {FCoded, static_cast<size_t>(FCodedEnd)}; }

private:
  void Emit(uint8_t Symbol);
  void EmitRepeat(uint8_t Symbol, int32_t Value);
  void FlushRun(int32_t Value, int32_t Count);

  uint32_t FRunCounts[DeflateFormat::CodeLengthSymbols] = {};
  int32_t FReadPosition = 0;
  // At most 286 + 30 lengths, each coded in at most one byte on average.
  uint8_t FCoded[634] = {};
  int32_t FCodedEnd = 0;
};
