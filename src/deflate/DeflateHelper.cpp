// Setters and presets of the Deflate options record.
#include "DeflateHelper.h"

#include <algorithm>
#include <cmath>

namespace {
int32_t RaisedLimit(int32_t Value) { return (Value < 4 && Value != -1) ? 4 : Value; }
}  // namespace

// Both the copy constructor and the assignment operator go through here, so a new setting has to
// be added to this list or copies silently lose it.
void TCvDeflateHelper::Assign(const TCvDeflateHelper& Other) {
  FSufficientLength = Other.FSufficientLength;
  FChainLimit = Other.FChainLimit;
  FLazyLimit = Other.FLazyLimit;
  FOnProgressPercent = Other.FOnProgressPercent;
  FOptions = Other.FOptions;
  FSourceSize = Other.FSourceSize;
  FSlidingWindowSize = Other.FSlidingWindowSize;
  FPreset = Other.FPreset;
  FPassPhrase = Other.FPassPhrase;
  FCheckValue = Other.FCheckValue;
}

void TCvDeflateHelper::SetSufficientLength(int32_t Value) {
  // The test uses the value as given, before raising: with a limit of 4, a call with 3 stores 4
  // again and still makes the preset '?'.
  if (Value == FSufficientLength) return;
  FSufficientLength = RaisedLimit(Value);
  FPreset = '?';
}

void TCvDeflateHelper::SetChainLimit(int32_t Value) {
  if (Value == FChainLimit) return;
  FChainLimit = RaisedLimit(Value);
  FPreset = '?';
}

void TCvDeflateHelper::SetLazyLimit(int32_t Value) {
  if (Value == FLazyLimit) return;
  FLazyLimit = RaisedLimit(Value);
  FPreset = '?';
}

void TCvDeflateHelper::SetOptions(uint32_t Value) {
  if (Value == FOptions) return;
  FOptions = Value;
  FPreset = '?';
}

void TCvDeflateHelper::SetPreset(char Letter) {
  if (Letter >= 'A' && Letter <= 'Z') Letter = static_cast<char>(Letter - 'A' + 'a');
  // After a single setting has changed, FPreset is '?', so giving the same letter again gets past
  // this test and restores its row.
  if (Letter == FPreset) return;
  // The limits of a row are written as they stand, not through the setters.
  auto Row = [this](int32_t Sufficient, int32_t Chain, int32_t Lazy) {
    FSufficientLength = Sufficient;
    FChainLimit = Chain;
    FLazyLimit = Lazy;
  };
  switch (Letter) {
    // Only the low four bits are replaced: 0x0F becomes 0x01, and higher bits stay.
    case '0': FOptions = (FOptions & ~0x0Fu) | dfStoredBlocks; Row(8, 32, 16); break;
    case '2': FOptions |= 0x0F; Row(8, 32, 16); break;
    case 'f': FOptions |= 0x07; Row(4, 32, 6); break;  // leaves the lazy bit as it was
    case 'n': FOptions |= 0x0F; Row(16, 32, 24); break;
    case 's': FOptions |= 0x07; Row(4, 4, 4); break;   // leaves the lazy bit as it was
    case 'x': FOptions |= 0x0F; Row(64, 4096, 258); break;
    default: return;
  }
  FPreset = Letter;
}

int32_t ProgressPercent(int64_t Done, int64_t Total) {
  if (Total <= 0) return 0;
  // Converting before multiplying keeps a large Done from overflowing 64 bits. 1 of 200 gives 0.5
  // and rounds to 0; 3 of 200 gives 1.5 and rounds to 2.
  const double Percent = std::nearbyint(static_cast<double>(Done) * 100.0 / static_cast<double>(Total));
  return static_cast<int32_t>(std::clamp(Percent, 0.0, 100.0));
}
