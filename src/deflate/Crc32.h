// CRC-32 of the ZIP format (ISO 3309 / ITU-T V.42, reflected polynomial 0xEDB88320): the
// compile-time lookup table and the running update shared by the compressor and the save.
// A running value starts at 0xFFFFFFFF and stays raw between updates; whoever hands the
// checksum out complements it.
#pragma once

#include <array>
#include <cstddef>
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

// Tables for eight bytes at a time: entry [k][n] is the register after n followed by k zero
// bytes. Folding eight bytes through them gives the same value as eight single-byte steps.
constexpr std::array<std::array<uint32_t, 256>, 8> MakeSliceTables(const std::array<uint32_t, 256>& Table) {
  std::array<std::array<uint32_t, 256>, 8> Slices{};
  Slices[0] = Table;
  for (size_t K = 1; K < 8; ++K) {
    for (size_t N = 0; N < 256; ++N) Slices[K][N] = (Slices[K - 1][N] >> 8) ^ Table[Slices[K - 1][N] & 0xFF];
  }
  return Slices;
}
}  // namespace Crc32Detail

// Entry n is the register after eight shift-and-conditional-xor steps started from n.
inline constexpr std::array<uint32_t, 256> Crc32Table = Crc32Detail::MakeTable();
inline constexpr std::array<std::array<uint32_t, 256>, 8> Crc32SliceTables = Crc32Detail::MakeSliceTables(Crc32Table);

constexpr uint32_t Crc32Start = 0xFFFFFFFFu;

// Folds Count bytes of Data into the running Value, in order; a Count of 0 or less leaves
// Value unchanged.
void UpdateCrc32(uint32_t& Value, const void* Data, int32_t Count);
