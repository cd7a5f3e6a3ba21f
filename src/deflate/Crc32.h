// CRC-32 of the ZIP format (ISO 3309 / ITU-T V.42, reflected polynomial 0xEDB88320): the
// compile-time lookup table and the running update shared by the compressor and the save.
// A running value starts at 0xFFFFFFFF and stays raw between updates; whoever hands the
// checksum out complements it.
#pragma once

#include <array>
#include <cstdint>

namespace Crc32Detail {
constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> Table{};
  for (uint32_t N = 0; N < 256; ++N) {
    uint32_t C = N;
    for (int K = 0; K < 8; ++K) C = (C & 1) ? 0xEDB88320u ^ (C >> 1) : C >> 1;
    Table[N] = C;
  }
  return Table;
}
}  // namespace Crc32Detail

// Entry n is the register after eight shift-and-conditional-xor steps started from n.
inline constexpr std::array<uint32_t, 256> Crc32Table = Crc32Detail::MakeTable();

constexpr uint32_t Crc32Start = 0xFFFFFFFFu;

// Folds Count bytes of Data into the running Value, in order; a Count of 0 or less leaves
// Value unchanged.
void UpdateCrc32(uint32_t& Value, const void* Data, int32_t Count);
