// Maps match lengths and distances to Deflate symbols by table lookup. One shared instance,
// built at compile time and read-only.
#pragma once

#include <cstdint>

#include "DeflateFormat.h"
#include "Exceptions.h"

class TCvDfTranslator {
public:
  constexpr TCvDfTranslator() {
    using namespace DeflateFormat;
    // Each code is written at the index of its base value; every other index takes the
    // value of the index before it.
    for (int32_t Code = 0, I = 0; I < 256; ++I) {
      if (Code + 1 < 29 && LengthBase[Code + 1] - 3 == I) ++Code;
      FLengthCodes[I] = static_cast<uint8_t>(Code);
    }
    for (int32_t Code = 0, I = 0; I < 256; ++I) {
      if (Code + 1 < 16 && DistanceBase[Code + 1] - 1 == I) ++Code;
      FShortDistanceCodes[I] = static_cast<uint8_t>(Code);
    }
    for (int32_t Code = 16, I = 0; I < 256; ++I) {
      if (Code + 1 < 30 && (DistanceBase[Code + 1] - 1) / 128 - 2 == I) ++Code;
      FMediumDistanceCodes[I] = static_cast<uint8_t>(Code);
    }
    FLongDistanceCodes[0] = 30;  // Deflate64 only
    FLongDistanceCodes[1] = 31;
  }

  // Length 3..258 gives symbol 257..285; longer lengths (Deflate64) give 285.
  int32_t TranslateLength(int32_t Length) const {
    if (Length < 3 || Length > 65536) Assert(false, "TCvDfTranslator.Translate: length should be 3..65536");
    return Length <= 258 ? 257 + FLengthCodes[(Length - 3) & 0xFF] : 285;
  }

  // For tables built at compile time: Length must be 3..258.
  constexpr int32_t TranslateLengthUnchecked(int32_t Length) const { return 257 + FLengthCodes[Length - 3]; }

  // Distance 1..32768 gives symbol 0..29; longer distances give the Deflate64 symbols 30, 31.
  int32_t TranslateDistance(int32_t Distance) const {
    if (Distance < 1 || Distance > 65536) Assert(false, "TCvDfTranslator.Translate: distance should be 1..65536");
    if (Distance <= 256) return FShortDistanceCodes[Distance - 1];
    if (Distance <= 32768) return FMediumDistanceCodes[(Distance - 1) / 128 - 2];
    return FLongDistanceCodes[(Distance - 1) / 16384 - 2];
  }

private:
  uint8_t FLengthCodes[256] = {};          // index length - 3
  uint8_t FLongDistanceCodes[2] = {};      // index (distance - 1) div 16384 - 2
  uint8_t FMediumDistanceCodes[256] = {};  // distances 257..32768, index (distance - 1) div 128 - 2
  uint8_t FShortDistanceCodes[256] = {};   // distances 1..256, index distance - 1
};

inline constexpr TCvDfTranslator CvDfTranslator{};
