// The options record: defaults, presets, setters and copying.
#include <gtest/gtest.h>

#include "DeflateHelper.h"

namespace {
// The defaulted comparison covers all five members, so one EXPECT_EQ on Of(H) checks the options,
// the three limits and the preset letter together.
struct TSettings {
  uint32_t Options;
  int32_t Sufficient, Chain, Lazy;
  char Preset;
  bool operator==(const TSettings&) const = default;
};
TSettings Of(const TCvDeflateHelper& H) {
  return {H.Options(), H.SufficientLength(), H.ChainLimit(), H.LazyLimit(), H.Preset()};
}
// Stands in the namespace of TSettings so that gtest finds it by argument-dependent lookup. A
// fresh record prints as "f 8/32/16 'n'".
std::ostream& operator<<(std::ostream& Out, const TSettings& S) {
  return Out << std::hex << S.Options << std::dec << " " << S.Sufficient << "/" << S.Chain << "/" << S.Lazy << " '"
             << S.Preset << "'";
}
}  // namespace

TEST(DeflateHelper, FreshRecordNamesNormalButHoldsTheLimitsOfTwo) {
  TCvDeflateHelper H;
  EXPECT_EQ(Of(H), (TSettings{0x0F, 8, 32, 16, 'n'}));
  EXPECT_EQ(H.SlidingWindowSize(), 32768u);
  EXPECT_EQ(H.SourceSize(), 0);
  H.SetPreset('n');  // already named: nothing changes
  EXPECT_EQ(Of(H), (TSettings{0x0F, 8, 32, 16, 'n'}));
}

TEST(DeflateHelper, PresetsAsTheSaveAppliesThem) {
  struct TCase {
    const char* Letters;
    TSettings Expected;
  };
  // Letters are applied from left to right to a fresh record. The leading '0' moves the name away
  // from 'n', so a following 'n' takes effect and gives 16/32/24.
  const TCase Cases[] = {
      {"0", {0x01, 8, 32, 16, '0'}},   {"0n", {0x0F, 16, 32, 24, 'n'}}, {"0x", {0x0F, 64, 4096, 258, 'x'}},
      {"0f", {0x07, 4, 32, 6, 'f'}},   {"0s", {0x07, 4, 4, 4, 's'}},     {"02", {0x0F, 8, 32, 16, '2'}},
      {"0X", {0x0F, 64, 4096, 258, 'x'}},                                 // upper case folds
      {"f", {0x0F, 4, 32, 6, 'f'}},                                        // 'f' keeps the lazy bit
      {"0q", {0x01, 8, 32, 16, '0'}},                                      // unknown letters change nothing
      {"0?", {0x01, 8, 32, 16, '0'}},
  };
  for (const TCase& C : Cases) {
    TCvDeflateHelper H;
    for (const char* L = C.Letters; *L != 0; ++L) H.SetPreset(*L);
    EXPECT_EQ(Of(H), C.Expected) << C.Letters;
  }
  TCvDeflateHelper High;
  // 0xF5 ends in 0101; the preset makes that 0001 and keeps the upper four bits, giving 0xF1.
  High.SetOptions(0xF5);
  High.SetPreset('0');  // only the lowest four bits are set to 0001
  EXPECT_EQ(High.Options(), 0xF1u);
}

TEST(DeflateHelper, SettersRaiseSmallLimitsIgnoreEqualValuesAndMarkThePreset) {
  TCvDeflateHelper H;
  H.SetPreset('0');
  H.SetPreset('s');  // 4/4/4
  H.SetSufficientLength(4);  // equal: ignored
  H.SetChainLimit(4);
  H.SetLazyLimit(4);
  H.SetOptions(0x07);
  EXPECT_EQ(H.Preset(), 's');
  // The comparison uses the value passed, before it is raised: 0 differs from the stored 4, so the
  // name is lost although the limit ends up at 4 again.
  H.SetLazyLimit(0);  // different, below 4: raised to 4, and the preset is no longer 's'
  EXPECT_EQ(Of(H), (TSettings{0x07, 4, 4, 4, '?'}));

  struct TCase {
    int32_t Set, Stored;
  };
  // -1 is stored as it is, while -2 and 3 are raised to 4. None of these values equals a default
  // of 8, 32 or 16, so the preset becomes '?' in each case.
  for (const TCase C : {TCase{-1, -1}, TCase{-2, 4}, TCase{3, 4}, TCase{5, 5}, TCase{2147483647, 2147483647}}) {
    TCvDeflateHelper G;
    G.SetSufficientLength(C.Set);
    G.SetChainLimit(C.Set);
    G.SetLazyLimit(C.Set);
    EXPECT_EQ(Of(G), (TSettings{0x0F, C.Stored, C.Stored, C.Stored, '?'})) << C.Set;
  }
  TCvDeflateHelper O;
  O.SetOptions(0x0E);
  EXPECT_EQ(O.Preset(), '?');
}

TEST(DeflateHelper, CopiesTakeEverythingButTheOutputs) {
  TCvDeflateHelper A;
  A.SetPreset('0');
  A.SetPreset('x');
  A.SetSourceSize(1234);
  A.SetSlidingWindowSize(4096);
  int32_t Called = 0;
  // The callback captures Called by reference, so a call through the copy in B raises this same
  // counter.
  A.SetOnProgressPercent([&](int32_t) { ++Called; });
  A.SetInputCount(5);
  A.SetOutputCount(6);
  TCvDeflateHelper B(A);
  EXPECT_EQ(Of(B), Of(A));
  EXPECT_EQ(B.SourceSize(), 1234);
  EXPECT_EQ(B.SlidingWindowSize(), 4096u);
  EXPECT_EQ(B.InputCount(), 0);
  EXPECT_EQ(B.OutputCount(), 0);
  B.OnProgressPercent()(1);
  EXPECT_EQ(Called, 1);
  TCvDeflateHelper C;
  // 9 differs from both A's count of 5 and a reset to 0, so either mistake in the assignment would
  // show.
  C.SetInputCount(9);
  C = A;
  EXPECT_EQ(C.InputCount(), 9);  // assignment keeps the target's own outputs
  EXPECT_EQ(Of(C), Of(A));
}
