// The fixed numbers of the raw Deflate format (RFC 1951): alphabet sizes, the base values
// and extra-bit counts of the length and distance symbols. Shared by the code tables, the
// translator and the token encoder; compile-time data only.
#pragma once

#include <cstdint>

namespace DeflateFormat {

constexpr int32_t LiteralLengthSymbols = 286;  // 0..255 literals, 256 end of block, 257..285 lengths
constexpr int32_t FixedLiteralLengthSymbols = 288;
constexpr int32_t DistanceSymbols = 30;
constexpr int32_t DistanceCountSlots = 32;  // counts are kept for 32 symbols; 30 and 31 stay 0
constexpr int32_t CodeLengthSymbols = 19;
constexpr int32_t EndOfBlock = 256;
constexpr int32_t FirstLengthSymbol = 257;
constexpr int32_t MinMatch = 3;
constexpr int32_t MaxMatch = 258;
constexpr int32_t MaxDistance = 32768;

// Length symbols 257..285: base length and extra bits.
constexpr uint16_t LengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                     31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

// Distance symbols 0..29: base distance and extra bits.
constexpr uint16_t DistanceBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                       33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                       1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                       6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The order in which a dynamic block header lists the code-length code lengths.
constexpr uint8_t CodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

}  // namespace DeflateFormat
