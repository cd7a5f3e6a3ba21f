// Block bookkeeping and token encoding.
#include "LZStream.h"

#include <algorithm>

#include "HuffmanTree.h"
#include "InputWindow.h"
#include "OutBitStream.h"

using namespace DeflateFormat;

TCvDfLZStream::TCvDfLZStream(TCvDfInputWindow& Window) : FWindow(Window) {
  FBuffer = std::make_unique<uint8_t[]>(BufferSize);
  FWrite = FBuffer.get();
  ResetBlock(Window.StreamOffset());
}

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
  std::fill(std::begin(FLitLenCounts), std::end(FLitLenCounts), 0u);
  std::fill(std::begin(FDistCounts), std::end(FDistCounts), 0u);
  FLitLenCounts[EndOfBlock] = 1;  // every block ends with symbol 256
}

int32_t TCvDfLZStream::EstimatedBytes() const {
  int32_t Bits = 13 * FMatchCount + 8 * FLiteralCount;
  for (int32_t D = 4; D < DistanceSymbols; ++D) Bits += static_cast<int32_t>(FDistCounts[D]) * DistanceExtra[D];
  return Bits / 8;
}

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
      PerSymbol = 8;
    }
    Bits += static_cast<int32_t>(FLitLenCounts[S]) * PerSymbol;
  }
  for (int32_t D = 0; D < DistanceSymbols; ++D) Bits += static_cast<int32_t>(FDistCounts[D]) * (5 + DistanceExtra[D]);
  return Bits;
}

void TCvDfLZStream::Encode(TCvDfOutBitStream& BitStream, const TCvDfDecodeHuffmanTree& LitLenTable,
                           const TCvDfDecodeHuffmanTree& DistTable) {
  Rewind();
  const uint8_t* P = FBuffer.get();
  const uint8_t* End = FReadLimit;
  while (P < End) {
    if (P[0] == 1) {
      const uint32_t Entry = LitLenTable.Encode(P[1]);
      BitStream.WriteBits(Entry & 0xFFFF, static_cast<int32_t>((Entry >> 16) & 0xFF));
      P += 2;
      continue;
    }
    const int32_t Length = 1 + (P[1] | (P[2] << 8));
    const int32_t Distance = 1 + (P[3] | (P[4] << 8));
    P += 5;

    const int32_t S = CvDfTranslator.TranslateLength(Length);
    const uint32_t LengthEntry = LitLenTable.Encode(S);
    BitStream.WriteBits(LengthEntry & 0xFFFF, static_cast<int32_t>((LengthEntry >> 16) & 0xFF));
    if (S != 285 && LengthExtra[S - FirstLengthSymbol] != 0) {
      BitStream.WriteBits(static_cast<uint32_t>(Length - LengthBase[S - FirstLengthSymbol]),
                          LengthExtra[S - FirstLengthSymbol]);
    }

    const int32_t T = CvDfTranslator.TranslateDistance(Distance);
    Assert(T <= 29, "TCvDfLZStream.Encode: a Deflate64 distance symbol has been generated for Deflate");
    const uint32_t DistanceEntry = DistTable.Encode(T);
    BitStream.WriteBits(DistanceEntry & 0xFFFF, static_cast<int32_t>((DistanceEntry >> 16) & 0xFF));
    if (DistanceExtra[T] != 0) {
      BitStream.WriteBits(static_cast<uint32_t>(Distance - DistanceBase[T]), DistanceExtra[T]);
    }
  }
}

void TCvDfLZStream::ReadBlockBytes(void* Buffer, int32_t Count) {
  FWindow.ReadSourceAt(Buffer, Count, FBlockStart);
  FBlockStart += Count;
}
