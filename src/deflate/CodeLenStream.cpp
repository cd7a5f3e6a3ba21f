// Building and writing code-length runs.
#include "CodeLenStream.h"

#include <algorithm>

#include "Exceptions.h"
#include "HuffmanTree.h"
#include "OutBitStream.h"

void TCvDfCodeLenStream::Emit(uint8_t Symbol) {
  Assert(FCodedEnd < static_cast<int32_t>(sizeof(FCoded)), "TCvDfCodeLenStream: too many code lengths");
  FCoded[FCodedEnd++] = Symbol;
  ++FRunCounts[Symbol];
}

// The value goes in behind the symbol without passing through Emit, so FRunCounts counts only
// symbols and the code-length code is not skewed by repeat values.
void TCvDfCodeLenStream::EmitRepeat(uint8_t Symbol, int32_t Value) {
  Emit(Symbol);
  FCoded[FCodedEnd++] = static_cast<uint8_t>(Value);
}

void TCvDfCodeLenStream::FlushRun(int32_t Value, int32_t Count) {
  if (Value == 0) {
    while (Count > 0) {
      if (Count < 3) {
        for (; Count > 0; --Count) Emit(0);
      } else if (Count <= 10) {
        EmitRepeat(17, Count - 3);
        Count = 0;
      } else {
        // 140 zeros become 18 with value 127 (138 zeros), and the two left over are written as
        // single zeros.
        const int32_t K = std::min(Count, 138);
        EmitRepeat(18, K - 11);
        Count -= K;
      }
    }
    return;
  }
  // Symbol 16 repeats the length before it, so the value itself must stand first. Nine 8s become
  // 8, then 16 with value 3 (six more), then 8, 8.
  Emit(static_cast<uint8_t>(Value));
  --Count;
  while (Count > 0) {
    if (Count < 3) {
      for (; Count > 0; --Count) Emit(static_cast<uint8_t>(Value));
    } else {
      const int32_t K = std::min(Count, 6);
      EmitRepeat(16, K - 3);
      Count -= K;
    }
  }
}

void TCvDfCodeLenStream::BuildRuns(std::span<const int32_t> Lengths, int32_t Count) {
  Assert(Count >= 0 && static_cast<size_t>(Count) <= Lengths.size() && Count <= 316,
         "TCvDfCodeLenStream.BuildRuns: the lengths do not cover the count");
  std::fill(std::begin(FRunCounts), std::end(FRunCounts), 0u);
  FCodedEnd = 0;
  FReadPosition = 0;
  if (Count == 0) return;
  // A run of RunLength copies of Held; runs of one or two are written as they stand, longer
  // ones with the repeat symbols.
  int32_t Held = Lengths[0];
  int32_t RunLength = 1;
  // The loop runs one step past the last length so that the final run is written too.
  for (int32_t I = 1; I <= Count; ++I) {
    const bool AtEnd = I == Count;  // the end mark equals no length
    const int32_t Value = AtEnd ? -1 : Lengths[static_cast<size_t>(I)];
    if (!AtEnd && Value == Held) {
      ++RunLength;
      continue;
    }
    if (RunLength >= 3) {
      FlushRun(Held, RunLength);
    } else {
      for (int32_t K = 0; K < RunLength; ++K) Emit(static_cast<uint8_t>(Held));
    }
    Held = Value;
    RunLength = 1;
  }
}

// Needs a preceding BuildRuns, and a table built from its RunCounts so that each symbol present
// has a code.
void TCvDfCodeLenStream::EncodeRuns(TCvDfOutBitStream& BitStream, const TCvDfDecodeHuffmanTree& CodeLengthTable) const {
  static constexpr int32_t RepeatBits[3] = {2, 3, 7};
  for (int32_t I = 0; I < FCodedEnd; ++I) {
    const uint8_t Symbol = FCoded[I];
    const uint32_t Entry = CodeLengthTable.Encode(Symbol);
    // An entry holds the code in its low 16 bits and the code's bit count in the next eight.
    BitStream.WriteBits(Entry & 0xFFFF, static_cast<int32_t>((Entry >> 16) & 0xFF));
    if (Symbol >= 16) {
      // Steps onto the value byte, which would otherwise be taken for a symbol on the next pass.
      ++I;
      BitStream.WriteBits(FCoded[I], RepeatBits[Symbol - 16]);
    }
  }
}
