// Packs codes into bytes, least significant bit first (RFC 1951 section 3.1.1), and hands
// them to the destination stream in batches of up to 16 KB.
#pragma once

#include <cstdint>
#include <memory>

#include "Exceptions.h"
#include "ReusedArray.h"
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

  // The bit writer's state in a value that a loop writing many codes keeps in registers:
  // without it, every byte stored through the buffer pointer (a byte may alias anything)
  // makes the compiler reload the stream's fields. Nothing else may write to the stream
  // until Finish hands the state back.
  class TCodeWriter {
  public:
    explicit TCodeWriter(TCvDfOutBitStream& Stream)
        : FStream(Stream), FAccumulator(Stream.FAccumulator), FBitsUsed(Stream.FBitsUsed),
          FPosition(Stream.FPosition), FBufferEnd(Stream.FBufferEnd) {}
    TCodeWriter(const TCodeWriter&) = delete;
    TCodeWriter& operator=(const TCodeWriter&) = delete;

    // PutBits of the stream, up to 32 bits. The whole accumulator is stored every time and
    // the position moves over the whole bytes in it, so that no branch depends on how full
    // the accumulator is (such a branch goes either way and is mispredicted often); fewer
    // than 8 bits stay behind. The bytes stored beyond the position are written again later.
    void PutBits(uint64_t Bits, int32_t Count) {
      FAccumulator |= Bits << FBitsUsed;
      FBitsUsed += Count;
      if (FBufferEnd - FPosition < 8) [[unlikely]] {
        FStream.FPosition = FPosition;
        FStream.obsEmptyBuffer();
        FPosition = FStream.FPosition;
      }
      StoreLittleEndian64(FPosition, FAccumulator);
      FPosition += FBitsUsed >> 3;
      FAccumulator >>= FBitsUsed & ~7;
      FBitsUsed &= 7;
    }
    void Finish() {
      FStream.FAccumulator = FAccumulator;
      FStream.FBitsUsed = FBitsUsed;
      FStream.FPosition = FPosition;
    }

  private:
    TCvDfOutBitStream& FStream;
    uint64_t FAccumulator;
    int32_t FBitsUsed;
    uint8_t* FPosition;
    uint8_t* const FBufferEnd;
  };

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
  static void StoreLittleEndian32(uint8_t* P, uint32_t Value) {
    P[0] = static_cast<uint8_t>(Value);
    P[1] = static_cast<uint8_t>(Value >> 8);
    P[2] = static_cast<uint8_t>(Value >> 16);
    P[3] = static_cast<uint8_t>(Value >> 24);
  }
  static void StoreLittleEndian64(uint8_t* P, uint64_t Value) {
    StoreLittleEndian32(P, static_cast<uint32_t>(Value));
    StoreLittleEndian32(P + 4, static_cast<uint32_t>(Value >> 32));
  }
  void StoreAccumulator() {
    uint8_t* P = FPosition;
    StoreLittleEndian32(P, static_cast<uint32_t>(FAccumulator));
    FPosition = P + 4;
  }

  uint64_t FAccumulator = 0;  // FBitsUsed bits, least significant first
  int32_t FBitsUsed = 0;      // 0..31 between calls
  uint8_t* FBufferEnd;
  TCvDfReusedArray<uint8_t, TCvDfArraySlot::Bits> FBufferStart;
  uint8_t* FPosition;
  TStream* FDestination;  // not owned
};
