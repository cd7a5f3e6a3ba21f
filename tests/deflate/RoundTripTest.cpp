// Every preset's output inflates with zlib to the exact input, and the returned CRC-32 is
// zlib's, over sizes around the window, slide and block boundaries and varied content.
#include <gtest/gtest.h>

#include "DeflateTestSupport.h"

namespace {

struct TContent {
  const char* Name;
  TBytes (*Make)(size_t, uint64_t);
};

TBytes Zeros(size_t Size, uint64_t) { return TBytes(Size, 0); }

const TContent Contents[] = {{"text", TextLike}, {"random", RandomBytes}, {"mixed", MixedBytes}, {"zeros", Zeros}};
const char Presets[] = {'0', 'n', 'x', 'f', 's'};

void ExpectRoundTrip(const TBytes& Input, const TCvDeflateHelper& Helper, const std::string& What) {
  const TDeflateResult R = DeflateBytes(Input, Helper);
  TBytes Back;
  try {
    Back = ZlibInflateRaw(R.Output);
  } catch (const std::exception& E) {
    FAIL() << What << ": " << E.what();
  }
  ASSERT_EQ(Back.size(), Input.size()) << What;
  EXPECT_TRUE(Back == Input) << What;
  EXPECT_EQ(R.Crc, ZlibCrc32(Input)) << What;
  EXPECT_EQ(R.InputCount, static_cast<int64_t>(Input.size())) << What;
  EXPECT_EQ(R.OutputCount, static_cast<int64_t>(R.Output.size())) << What;
}

}  // namespace

TEST(DeflateRoundTrip, EveryPresetAtBoundarySizes) {
  // The window (32768), the slide (every 16384 once the window moves; first at 49152), the
  // first read (49410), stored chunks (65535) and the hash's two-byte start.
  const size_t Sizes[] = {0,     1,     2,     3,     4,     5,     257,   258,   259,   1023,  1024,  1025,
                          4095,  4096,  4097,  16383, 16384, 16385, 32767, 32768, 32769, 49151, 49152, 49153,
                          49409, 49410, 49411, 49412, 65534, 65535, 65536, 65537, 65793, 70000};
  for (const TContent& C : Contents) {
    const TBytes Whole = C.Make(70000, 7);
    for (size_t Size : Sizes) {
      const TBytes Input(Whole.begin(), Whole.begin() + static_cast<ptrdiff_t>(Size));
      for (char P : Presets) {
        ExpectRoundTrip(Input, PresetHelper(P), std::string(C.Name) + " size " + std::to_string(Size) + " preset " + P);
      }
    }
  }
}

TEST(DeflateRoundTrip, LargeInputsWithEveryRoute) {
  // Several slides and many blocks; Options 2 and 4 force fixed-only and dynamic-only blocks.
  const TBytes Inputs[] = {TextLike(600000, 11), MixedBytes(700000, 12), RandomBytes(300000, 13)};
  for (const TBytes& Input : Inputs) {
    for (char P : Presets) ExpectRoundTrip(Input, PresetHelper(P), std::string("preset ") + P);
    for (uint32_t Options : {2u, 4u, 3u, 6u, 10u, 12u}) {
      TCvDeflateHelper Helper = PresetHelper('n');
      Helper.SetOptions(Options);
      ExpectRoundTrip(Input, Helper, "options " + std::to_string(Options));
    }
  }
}

TEST(DeflateRoundTrip, UnlimitedAndSmallSearchSettingsAndSmallWindows) {
  const TBytes Input = MixedBytes(200000, 21);
  struct TCase {
    int32_t Sufficient, Chain, Lazy;
    uint32_t Window;
  };
  const TCase Cases[] = {{-1, -1, -1, 32768}, {1, 1, 1, 32768}, {258, 8, 3, 1024}, {5, 64, 300, 256}, {8, 32, 16, 1}};
  for (const TCase& C : Cases) {
    TCvDeflateHelper Helper;
    Helper.SetSufficientLength(C.Sufficient);
    Helper.SetChainLimit(C.Chain);
    Helper.SetLazyLimit(C.Lazy);
    Helper.SetSlidingWindowSize(C.Window);
    ExpectRoundTrip(Input, Helper, "window " + std::to_string(C.Window));
  }
}
