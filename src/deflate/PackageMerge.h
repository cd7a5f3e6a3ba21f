// Length-limited Huffman code lengths by the package-merge algorithm. The order in which
// equal weights are sorted is part of the result: it decides which of them get the longer
// codes.
#pragma once

#include <cstdint>
#include <span>

// Gives each symbol of the alphabet Weights (its counts) a code length at
// Lengths[StartIndex + symbol]: 1..MaxLength for used symbols (count not 0), 0 for unused
// ones; when no symbol is used the first symbol gets length 1. Raises the assertion failure
// when MaxLength is not 1..15, the alphabet has not 1..286 symbols, the alphabet cannot be
// coded within MaxLength bits, or Lengths is too short.
void GenerateCodeLengths(int32_t MaxLength, std::span<const uint32_t> Weights, std::span<int32_t> Lengths,
                         int32_t StartIndex);
