// Shared pieces of the compressor's tests: running Deflate on bytes, zlib as the oracle that
// inflates what we write, reproducible test data, and a reader that takes a raw Deflate
// stream apart into its blocks and tokens so that tests can see what the compressor chose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DeflateHelper.h"
#include "Exceptions.h"

using TBytes = std::vector<uint8_t>;

TBytes ToBytes(const std::string& Text);

// The text of the assertion failure that Call raises, or "" when it raises none.
template <typename F>
std::string AssertionMessageOf(F&& Call) {
  try {
    Call();
  } catch (const EAssertionFailed& E) {
    return E.Message();
  }
  return "";
}
// "<Message> (deflate\\<Module>, line " : the start of the text of a failed check.
std::string AssertionPrefix(const std::string& Message, const std::string& Module);

struct TDeflateResult {
  TBytes Output;
  uint32_t Crc = 0;
  int64_t InputCount = 0;
  int64_t OutputCount = 0;
};

// Options as the archive save prepares them: preset '0' first, then Letter ('0' alone: stored).
TCvDeflateHelper PresetHelper(char Letter);
TDeflateResult DeflateBytes(const TBytes& Input, TCvDeflateHelper Helper);
TDeflateResult DeflateBytes(const TBytes& Input, char Preset);

// zlib's raw inflate of the whole of Data; throws std::runtime_error unless Data is one
// complete, valid Deflate stream with nothing after it.
TBytes ZlibInflateRaw(const TBytes& Data);
uint32_t ZlibCrc32(const TBytes& Data);

// Reproducible data: a 64-bit linear congruential generator seeded with Seed.
TBytes RandomBytes(size_t Size, uint64_t Seed);
// Words from a small vocabulary with spaces and line ends: compressible text without 0x00.
TBytes TextLike(size_t Size, uint64_t Seed);
// A mix of runs, repeats at varied distances and noise.
TBytes MixedBytes(size_t Size, uint64_t Seed);

// A raw Deflate stream taken apart, written from RFC 1951 for the tests.
struct TDecodedToken {
  bool IsMatch = false;
  uint8_t Literal = 0;
  int32_t Length = 0;
  int32_t Distance = 0;
  int64_t Offset = 0;  // offset in the decoded data of the first byte the token covers
};

enum TBlockType { btStored = 0, btFixed = 1, btDynamic = 2 };

struct TDecodedBlock {
  TBlockType Type = btStored;
  bool Final = false;
  int64_t Start = 0;          // offset in the decoded data of the block's first byte
  int64_t Size = 0;           // bytes the block decodes to
  std::vector<TDecodedToken> Tokens;  // empty for a stored block
};

struct TDecodedStream {
  std::vector<TDecodedBlock> Blocks;
  TBytes Data;
  size_t CompressedBytes = 0;  // bytes up to the end of the final block
};

// Throws std::runtime_error on anything malformed.
TDecodedStream DecodeDeflate(const TBytes& Stream);
// The token that covers the byte at Offset (throws when none does).
const TDecodedToken& TokenAt(const TDecodedStream& Stream, int64_t Offset);
