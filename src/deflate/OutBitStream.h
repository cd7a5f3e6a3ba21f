// Packs codes into bytes, least significant bit first (RFC 1951 section 3.1.1), and hands
// them to the destination stream in batches of up to 16 KB.
#pragma once

#include <cstdint>
#include <memory>

#include "Exceptions.h"
#include "Streams.h"

class TCvDfOutBitStream {
public:
  explicit TCvDfOutBitStream(TStream* Destination);
  TCvDfOutBitStream(const TCvDfOutBitStream&) = delete;
  TCvDfOutBitStream& operator=(const TCvDfOutBitStream&) = delete;
  // Frees the buffer without writing: whatever Finish has not written is dropped, because a
  // destructor runs on failure paths too and must not raise.
  ~TCvDfOutBitStream() = default;

  // Appends the aCount (1..16) lowest bits of aBits; aBits must have no higher bits set.
  void WriteBits(uint32_t aBits, int32_t aCount) {
    Assert(aCount >= 1 && aCount <= 16, "TCvDfOutBitStream.WriteBits: aCount should be from 1 to 16");
    Assert((aBits >> aCount) == 0, "TCvDfOutBitStream.WriteBits: aBits has more than aCount bits");
    PutBits(aBits, aCount);
  }

  // WriteBits without its checks, for up to 32 bits at once: for loops that write codes
  // from built tables (a code and its extra bits in one call).
  void PutBits(uint64_t Bits, int32_t Count) {
    FAccumulator |= Bits << FBitsUsed;
    FBitsUsed += Count;
    if (FBitsUsed >= 32) {
      if (FBufferEnd - FPosition < 4) obsEmptyBuffer();
      StoreAccumulator();
      FAccumulator >>= 32;
      FBitsUsed -= 32;
    }
  }

  // Pads with zero bits to the next byte boundary.
  void ByteAlign();
  // Appends whole bytes at a byte boundary and hands everything to the destination at once.
  void WriteBuffer(const void* Data, int32_t Count);
  // Hands the batched bytes to the destination; a short write raises ECvInternalDeflateError.
  void obsEmptyBuffer();
  // Pads the last byte with zero bits and writes everything still pending.
  void Finish();

private:
  static constexpr int32_t BufferSize = 16384;
  void StoreAccumulator() {
    const uint32_t Low = static_cast<uint32_t>(FAccumulator);
    FPosition[0] = static_cast<uint8_t>(Low);
    FPosition[1] = static_cast<uint8_t>(Low >> 8);
    FPosition[2] = static_cast<uint8_t>(Low >> 16);
    FPosition[3] = static_cast<uint8_t>(Low >> 24);
    FPosition += 4;
  }

  uint64_t FAccumulator = 0;  // FBitsUsed bits, least significant first
  int32_t FBitsUsed = 0;      // 0..31 between calls
  uint8_t* FBufferEnd;
  std::unique_ptr<uint8_t[]> FBufferStart;
  uint8_t* FPosition;
  TStream* FDestination;  // not owned
};
