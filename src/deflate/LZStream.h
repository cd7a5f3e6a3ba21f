// The literals and matches of the current block as compact tokens, with the symbol counts
// the block's codes are built from, the block-full test, the block's size under the fixed
// codes, writing the tokens with chosen code tables, and re-reading the block's source bytes
// when it is stored.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "DeflateFormat.h"
#include "ReusedArray.h"
#include "Translator.h"

class TCvDfInputWindow;
class TCvDfOutBitStream;
class TCvDfDecodeHuffmanTree;

class TCvDfLZStream {
public:
  // A literal token is 2 bytes (tag 1, the byte); a match token 5 bytes (tag 0, length - 1
  // and distance - 1 as 16-bit little-endian).
  static constexpr int32_t MaxTokens = 32768;
  // Room for the tokens of a full block, plus the one more token that the step which filled
  // it may append and the tail of the input (up to two literals or one match).
  static constexpr int32_t BufferSize = MaxTokens * 5 + 3 * 5;

  // Reads exactly Count source bytes at an offset, for stored blocks.
  using TReadSourceAt = std::function<void(void* Buffer, int32_t Count, int64_t Offset)>;

  // Stored blocks re-read their bytes through Window; the first block starts at its offset.
  explicit TCvDfLZStream(TCvDfInputWindow& Window);
  // Stored blocks re-read their bytes through ReadSourceAt; the first block starts at Start.
  TCvDfLZStream(TReadSourceAt ReadSourceAt, int64_t Start);
  TCvDfLZStream(const TCvDfLZStream&) = delete;
  TCvDfLZStream& operator=(const TCvDfLZStream&) = delete;

  // Append a token; the result tells whether the block is now full.
  // The token's bytes are stored last: a byte store may alias any field as far as the
  // compiler knows, and fields read after it would be loaded again.
  bool PutLiteral(uint8_t Byte) {
    ++FLitLenCounts[Byte];
    ++FLiteralCount;
    ++FCoveredBytes;
    const bool Full = BlockIsFull();
    uint8_t* Token = FWrite;
    FWrite = Token + 2;
    Token[0] = 1;
    Token[1] = Byte;
    return Full;
  }
  bool PutMatch(int32_t Length, int32_t Distance) {
    ++FLitLenCounts[CvDfTranslator.TranslateLength(Length)];
    ++FDistCounts[CvDfTranslator.TranslateDistance(Distance)];
    ++FMatchCount;
    FCoveredBytes += Length;
    const bool Full = BlockIsFull();
    const uint32_t L = static_cast<uint32_t>(Length - 1);
    const uint32_t D = static_cast<uint32_t>(Distance - 1);
    uint8_t* Token = FWrite;
    FWrite = Token + 5;
    Token[0] = 0;
    Token[1] = static_cast<uint8_t>(L);
    Token[2] = static_cast<uint8_t>(L >> 8);
    Token[3] = static_cast<uint8_t>(D);
    Token[4] = static_cast<uint8_t>(D >> 8);
    return Full;
  }

  // Empties the block; Start is the source offset of the first byte the next token covers.
  void ResetBlock(int64_t Start);
  void Rewind();

  // Bits the block's tokens take under the fixed codes, without the block header.
  int32_t StaticBitCount() const;
  // Writes every token of the block; the caller writes the end-of-block code.
  void Encode(TCvDfOutBitStream& BitStream, const TCvDfDecodeHuffmanTree& LitLenTable,
              const TCvDfDecodeHuffmanTree& DistTable);
  // Reads the next Count source bytes of the block into Buffer.
  void ReadBlockBytes(void* Buffer, int32_t Count);

  int32_t CoveredBytes() const { return FCoveredBytes; }
  int64_t BlockStart() const { return FBlockStart; }
  int32_t LiteralCount() const { return FLiteralCount; }
  int32_t MatchCount() const { return FMatchCount; }
  const uint32_t* LitLenCounts() const { return FLitLenCounts; }  // 286 entries
  const uint32_t* DistCounts() const { return FDistCounts; }      // 32 entries

private:
  // Full at every 8192nd token when matches are fewer than literals and the estimated coded
  // size is below half the covered bytes (so that codes adapt to very compressible data),
  // and always from 32768 tokens on.
  bool BlockIsFull() const {
    const int32_t Tokens = FLiteralCount + FMatchCount;
    if ((Tokens & 8191) == 0 && FMatchCount < FLiteralCount && EstimatedBytes() < FCoveredBytes / 2) return true;
    return Tokens >= MaxTokens;
  }
  int32_t EstimatedBytes() const;

  uint8_t* FWrite;  // next free byte of the token buffer
  uint32_t FDistCounts[DeflateFormat::DistanceCountSlots];
  int32_t FMatchCount = 0;
  uint32_t FLitLenCounts[DeflateFormat::LiteralLengthSymbols];
  int32_t FLiteralCount = 0;
  TReadSourceAt FReadSourceAt;
  int64_t FBlockStart = 0;
  int32_t FCoveredBytes = 0;
  TCvDfReusedArray<uint8_t, TCvDfArraySlot::Tokens> FBuffer;
  uint8_t* FReadLimit = nullptr;  // end of the tokens Encode writes, set by Rewind
};
