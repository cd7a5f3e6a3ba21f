// The CRC-32 update.
#include "Crc32.h"

void UpdateCrc32(uint32_t& Value, const void* Data, int32_t Count) {
  const uint8_t* P = static_cast<const uint8_t*>(Data);
  uint32_t C = Value;
  for (int32_t I = 0; I < Count; ++I) C = Crc32Table[(C ^ P[I]) & 0xFF] ^ (C >> 8);
  Value = C;
}
