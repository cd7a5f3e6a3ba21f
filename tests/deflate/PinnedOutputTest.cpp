// Pins the compressed bytes of fixed inputs for every preset and route: size and CRC-32 of
// each output, recorded from the implementation before any speed work. Speed work must not
// change a byte of output; when a row here changes, the output changed.
#include <gtest/gtest.h>

#include "DeflateTestSupport.h"

namespace {

TBytes PinnedInput(int Kind) {
  switch (Kind) {
    case 0: return TextLike(400000, 77);
    case 1: return MixedBytes(500000, 78);
    case 2: return RandomBytes(100000, 79);
    default: {
      // Text, noise, mixed data, zeros and the text again: blocks of every form in one stream.
      const TBytes T = TextLike(60000, 80), R = RandomBytes(40000, 81), M = MixedBytes(80000, 82);
      TBytes All = T;
      All.insert(All.end(), R.begin(), R.end());
      All.insert(All.end(), M.begin(), M.end());
      All.insert(All.end(), 5000, 0);
      All.insert(All.end(), T.begin(), T.end());
      return All;
    }
  }
}

// "2" and "4" are preset 'n' with Options 2 (fixed codes only) and 4 (dynamic only).
TCvDeflateHelper PinnedHelper(const std::string& Route) {
  if (Route == "2" || Route == "4") {
    TCvDeflateHelper H = PresetHelper('n');
    H.SetOptions(Route == "2" ? 2 : 4);
    return H;
  }
  return PresetHelper(Route[0]);
}

}  // namespace

TEST(DeflatePinnedOutput, EveryPresetAndRouteGivesTheRecordedBytes) {
  struct TRow {
    int Kind;
    const char* Route;
    size_t Size;
    uint32_t Crc;
  };
  const TRow Rows[] = {
      {0, "0", 400035, 0xA8597BE1u},
      {0, "n", 98638, 0x865104DDu},
      {0, "x", 87723, 0x69891DC5u},
      {0, "f", 112062, 0x4258FFE1u},
      {0, "s", 113796, 0x472C162Fu},
      {0, "2", 124579, 0xF47D0D3Du},
      {0, "4", 99263, 0x49E9D172u},
      {1, "0", 500040, 0xDB6A533Bu},
      {1, "n", 264385, 0x41E705D8u},
      {1, "x", 264096, 0x4385D3D5u},
      {1, "f", 265768, 0x29B9EAEBu},
      {1, "s", 265725, 0xBBF9045Du},
      {1, "2", 278240, 0x454BC7A7u},
      {1, "4", 265615, 0xCA04836Au},
      {2, "0", 100010, 0xAF770239u},
      {2, "n", 100020, 0xE4A22823u},
      {2, "x", 100020, 0xE4A22823u},
      {2, "f", 100020, 0xE4A22823u},
      {2, "s", 100020, 0xE4A22823u},
      {2, "2", 105464, 0xC2691531u},
      {2, "4", 100176, 0xB8D59361u},
      {3, "0", 245020, 0x633FAA7Eu},
      {3, "n", 113975, 0x6CF3B1FBu},
      {3, "x", 111687, 0xC7EAF242u},
      {3, "f", 122320, 0x8B3DA929u},
      {3, "s", 122538, 0x56068AF1u},
      {3, "2", 123457, 0x4C678CDCu},
      {3, "4", 114390, 0x9AB00F92u},
  };
  int LastKind = -1;
  TBytes Input;
  for (const TRow& Row : Rows) {
    if (Row.Kind != LastKind) Input = PinnedInput(LastKind = Row.Kind);
    const TDeflateResult R = DeflateBytes(Input, PinnedHelper(Row.Route));
    EXPECT_EQ(R.Output.size(), Row.Size) << "input " << Row.Kind << " route " << Row.Route;
    EXPECT_EQ(ZlibCrc32(R.Output), Row.Crc) << "input " << Row.Kind << " route " << Row.Route;
    EXPECT_EQ(R.Crc, ZlibCrc32(Input));
  }
}
