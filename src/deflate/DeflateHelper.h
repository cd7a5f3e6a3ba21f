// The options record that a caller hands to Deflate (search limits, block kinds, progress
// callback, presets) and the compressor's two exceptions. Deflate works on a private copy;
// the caller's record only receives InputCount and OutputCount.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Exceptions.h"

// A failure of the compressor itself, as the caller sees it.
class ECvDeflateError : public Exception { using Exception::Exception; };
// A failure inside the compressor's pieces; Deflate turns it into ECvDeflateError.
class ECvInternalDeflateError : public Exception { using Exception::Exception; };

// Called with a percentage 0..100; may raise an exception to cancel the compression.
using TCvProgressPercentEvent = std::function<void(int32_t Percent)>;

// Done x 100 / Total rounded to the nearest integer (halves to even), kept to 0..100; 0 when
// Total is 0 or less (the size is unknown, but the callback may still cancel).
int32_t ProgressPercent(int64_t Done, int64_t Total);

// Bits of TCvDeflateHelper::Options.
enum TCvDeflateOption : uint32_t {
  dfStoredBlocks = 1,   // blocks may be stored
  dfFixedBlocks = 2,    // blocks may use the fixed codes
  dfDynamicBlocks = 4,  // blocks may carry their own codes
  dfLazyMatching = 8,   // wait one byte for a longer match
};

class TCvDeflateHelper {
public:
  TCvDeflateHelper() = default;
  // Copies take every field except the two outputs (InputCount, OutputCount).
  TCvDeflateHelper(const TCvDeflateHelper& Other) { Assign(Other); }
  TCvDeflateHelper& operator=(const TCvDeflateHelper& Other) {
    Assign(Other);
    return *this;
  }
  void Assign(const TCvDeflateHelper& Other);

  // The three limits: a value equal to the current one is ignored; any other value below 4,
  // except -1 (no limit), is raised to 4; storing a value makes Preset '?'.
  int32_t SufficientLength() const { return FSufficientLength; }
  void SetSufficientLength(int32_t Value);
  int32_t ChainLimit() const { return FChainLimit; }
  void SetChainLimit(int32_t Value);
  int32_t LazyLimit() const { return FLazyLimit; }
  void SetLazyLimit(int32_t Value);

  const TCvProgressPercentEvent& OnProgressPercent() const { return FOnProgressPercent; }
  void SetOnProgressPercent(TCvProgressPercentEvent Value) { FOnProgressPercent = std::move(Value); }

  // A set of TCvDeflateOption bits; a different value makes Preset '?'.
  uint32_t Options() const { return FOptions; }
  void SetOptions(uint32_t Value);

  // Outputs of Deflate: bytes written to the destination and consumed from the source.
  int64_t OutputCount() const { return FOutputCount; }
  void SetOutputCount(int64_t Value) { FOutputCount = Value; }
  int64_t InputCount() const { return FInputCount; }
  void SetInputCount(int64_t Value) { FInputCount = Value; }

  // Divisor for progress percentages; -1 means: take the size of the source.
  int64_t SourceSize() const { return FSourceSize; }
  void SetSourceSize(int64_t Value) { FSourceSize = Value; }

  // Distance limit of matches; Deflate accepts powers of two up to 32768.
  uint32_t SlidingWindowSize() const { return FSlidingWindowSize; }
  void SetSlidingWindowSize(uint32_t Value) { FSlidingWindowSize = Value; }

  // The last preset applied, or '?' after a single setting changed. SetPreset folds A-Z to
  // lower case, ignores its current letter and unknown letters, and otherwise applies the
  // letter's row: '0' stored only, '2', 'f' fast, 'n' normal, 's' super fast, 'x' maximum.
  char Preset() const { return FPreset; }
  void SetPreset(char Letter);

  // For encrypted items; the system never sets a pass phrase, and Deflate refuses one.
  const std::string& PassPhrase() const { return FPassPhrase; }
  void SetPassPhrase(std::string Value) { FPassPhrase = std::move(Value); }
  uint32_t CheckValue() const { return FCheckValue; }
  void SetCheckValue(uint32_t Value) { FCheckValue = Value; }

private:
  int32_t FSufficientLength = 8;
  int32_t FChainLimit = 32;
  int32_t FLazyLimit = 16;
  TCvProgressPercentEvent FOnProgressPercent;
  uint32_t FOptions = 0x0F;
  int64_t FOutputCount = 0;
  int64_t FInputCount = 0;
  int64_t FSourceSize = 0;
  uint32_t FSlidingWindowSize = 32768;
  char FPreset = 'n';
  std::string FPassPhrase;
  uint32_t FCheckValue = 0;
};
