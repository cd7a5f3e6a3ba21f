// The CRC-32 update: eight bytes per step through the slice tables, single bytes at the end.
#include "Crc32.h"

#include <cstring>

void UpdateCrc32(uint32_t& Value, const void* Data, int32_t Count) {
  const uint8_t* P = static_cast<const uint8_t*>(Data);
  uint32_t C = Value;
  const auto& T = Crc32SliceTables;
  while (Count >= 8) {
    // Bytes in stream order, whatever the machine's byte order.
    const uint32_t Low = C ^ (static_cast<uint32_t>(P[0]) | static_cast<uint32_t>(P[1]) << 8 |
                              static_cast<uint32_t>(P[2]) << 16 | static_cast<uint32_t>(P[3]) << 24);
    C = T[7][Low & 0xFF] ^ T[6][(Low >> 8) & 0xFF] ^ T[5][(Low >> 16) & 0xFF] ^ T[4][Low >> 24] ^ T[3][P[4]] ^
        T[2][P[5]] ^ T[1][P[6]] ^ T[0][P[7]];
    P += 8;
    Count -= 8;
  }
  for (int32_t I = 0; I < Count; ++I) C = Crc32Table[(C ^ P[I]) & 0xFF] ^ (C >> 8);
  Value = C;
}
