// The bit writer's byte-level operations.
#include "OutBitStream.h"

#include <algorithm>
#include <cstring>

#include "DeflateHelper.h"

TCvDfOutBitStream::TCvDfOutBitStream(TStream* Destination) : FDestination(Destination) {
  Assert(Destination != nullptr, "TCvDfOutBitStream.Create: Cannot create a bit stream wrapping a nil stream");
  FBufferStart.Allocate(BufferSize);
  FPosition = FBufferStart.get();
  FBufferEnd = FBufferStart.get() + BufferSize;
}

void TCvDfOutBitStream::ByteAlign() {
  // Bits above FBitsUsed are already zero, so raising the count is the padding: 13 becomes 16.
  FBitsUsed = (FBitsUsed + 7) & ~7;
  // 25..31 pending bits round up to 32, which must be stored now to keep the count below 32
  // between calls.
  if (FBitsUsed == 32) {
    if (FBufferEnd - FPosition < 4) obsEmptyBuffer();
    StoreAccumulator();
    FAccumulator = 0;
    FBitsUsed = 0;
  }
}

void TCvDfOutBitStream::WriteBuffer(const void* Data, int32_t Count) {
  Assert(FBitsUsed % 8 == 0, "TCvDfOutBitStream.WriteBuffer: must be byte aligned");
  // Pending bytes, at most three, go out lowest first so that they precede Data.
  while (FBitsUsed > 0) {
    if (FPosition == FBufferEnd) obsEmptyBuffer();
    *FPosition++ = static_cast<uint8_t>(FAccumulator);
    FAccumulator >>= 8;
    FBitsUsed -= 8;
  }
  FAccumulator = 0;
  const uint8_t* Source = static_cast<const uint8_t*>(Data);
  while (Count > 0) {
    // Guarantees Room is at least 1, so each pass makes progress.
    if (FPosition == FBufferEnd) obsEmptyBuffer();
    const int32_t Room = static_cast<int32_t>(FBufferEnd - FPosition);
    const int32_t N = std::min(Room, Count);
    std::memcpy(FPosition, Source, static_cast<size_t>(N));
    FPosition += N;
    Source += N;
    Count -= N;
  }
  // Runs even when Count is zero, so earlier batched bytes are still delivered.
  obsEmptyBuffer();
}

void TCvDfOutBitStream::obsEmptyBuffer() {
  const int32_t Count = static_cast<int32_t>(FPosition - FBufferStart.get());
  if (Count > 0 && FDestination->Write(FBufferStart.get(), Count) != Count) {
    throw ECvInternalDeflateError("could not write to the output stream [TCvDfInBitStream.obsEmptyBuffer]");
  }
  // Reached only after a full write; on a failure the position keeps its value.
  FPosition = FBufferStart.get();
}

void TCvDfOutBitStream::Finish() {
  if (FBitsUsed > 0) {
    ByteAlign();
    while (FBitsUsed > 0) {
      if (FPosition == FBufferEnd) obsEmptyBuffer();
      *FPosition++ = static_cast<uint8_t>(FAccumulator);
      FAccumulator >>= 8;
      FBitsUsed -= 8;
    }
    FAccumulator = 0;
  }
  // With nothing pending the destination is not called, so a repeated Finish writes nothing.
  if (FPosition != FBufferStart.get()) obsEmptyBuffer();
}
