// Fuzz target for the Deflate compressor: random input with random options. zlib's raw
// inflate of our output must give back the input exactly, the returned CRC-32 must be
// zlib's, and the bytes must not depend on the source size the caller declares nor on
// whether one thread or two (with small segments) search the input. The first 8
// bytes choose the options; the rest is the data, repeated up to 64 times with one byte
// changed in each copy, so that short inputs still cross the window, slide and block
// boundaries with matches of every length and distance.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Deflate.h"
#include "InputWindow.h"
#include "Streams.h"

namespace {

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& Data, size_t Expected) {
  z_stream Z{};
  if (inflateInit2(&Z, -15) != Z_OK) __builtin_trap();
  std::vector<uint8_t> Out(Expected + 1);
  Z.next_in = const_cast<Bytef*>(Data.data());
  Z.avail_in = static_cast<uInt>(Data.size());
  Z.next_out = Out.data();
  Z.avail_out = static_cast<uInt>(Out.size());
  const int Rc = inflate(&Z, Z_FINISH);
  Out.resize(Z.total_out);
  const bool Clean = Rc == Z_STREAM_END && Z.avail_in == 0;
  inflateEnd(&Z);
  if (!Clean) __builtin_trap();  // not exactly one complete Deflate stream
  return Out;
}

int32_t Limit(uint8_t B) { return B == 0 ? -1 : B == 255 ? 2147483647 : B; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 8) return 0;
  const uint8_t* O = Data;
  std::vector<uint8_t> Input;
  const int Copies = 1 + O[7] % 64;
  const size_t Part = Size - 8;
  for (int C = 0; C < Copies; ++C) {
    Input.insert(Input.end(), Data + 8, Data + Size);
    if (C > 0 && Part > 0) Input[Input.size() - Part + (static_cast<size_t>(C) * 7919) % Part] ^= static_cast<uint8_t>(C);
  }
  if (Input.size() > (1u << 22)) return 0;

  TCvDeflateHelper Helper;
  static const char Presets[] = {'0', 'n', 'x', 'f', 's', '2'};
  Helper.SetPreset('0');
  if (O[0] % 8 < 6) Helper.SetPreset(Presets[O[0] % 8]);
  if (O[0] & 0x10) {  // single settings on top of the preset
    Helper.SetSufficientLength(Limit(O[2]));
    Helper.SetChainLimit(Limit(O[3]));
    Helper.SetLazyLimit(Limit(O[4]));
  }
  if (O[0] & 0x20) Helper.SetOptions((O[1] & 0x0F) == 0 || (O[1] & 7) == 0 ? 0x0F : O[1] & 0x0F);
  if (O[0] & 0x40) Helper.SetSlidingWindowSize(1u << (O[5] % 16));
  int32_t LastPercent = -1;
  if (O[6] & 1) {
    Helper.SetSourceSize((O[6] & 2) ? -1 : static_cast<int64_t>(O[6]) * 1000);
    Helper.SetOnProgressPercent([&](int32_t P) {
      if (P < 0 || P > 100) __builtin_trap();
      LastPercent = P;
    });
  }

  // The same settings with another declared source size: only the progress and the size of
  // the four-byte chains' table depend on it, so the bytes must be the same.
  TCvDeflateHelper Redeclared(Helper);
  Redeclared.SetOnProgressPercent(nullptr);
  const int64_t Large = TCvDfInputWindow::FourByteLargeInput;
  Redeclared.SetSourceSize(static_cast<int64_t>(Input.size()) >= Large ? Large - 1 : Large);

  // Two threads, with segments and overlaps small enough that short inputs have many, and
  // their own progress callback, which must only rise.
  TCvDeflateHelper Split(Helper);
  int32_t SplitPercent = -1;
  if (Helper.OnProgressPercent()) {
    Split.SetOnProgressPercent([&](int32_t P) {
      if (P < SplitPercent || P > 100) __builtin_trap();
      SplitPercent = P;
    });
  }
  static const int32_t SegmentSizes[] = {1, 7, 100, 259, 1000, 4096, 20000, 65536};
  static const int32_t Overlaps[] = {0, 3, 300, 4096};
  TCvDeflateThreads Two;
  Two.Workers = 2;
  // At most about 256 segments, so that each input stays quick.
  Two.SegmentSize = std::max(SegmentSizes[(O[5] >> 4) % 8], static_cast<int32_t>(Input.size() / 256) + 1);
  Two.Overlap = Overlaps[(O[6] >> 4) % 4];
  TCvDeflateThreads One;
  One.Workers = 1;

  TMemoryStream Source, Dest;
  if (!Input.empty()) Source.WriteBuffer(Input.data(), static_cast<int32_t>(Input.size()));
  Source.SetPosition(0);
  const uint32_t Crc = Deflate(&Source, &Dest, &Helper, One);
  TMemoryStream Again;
  Source.SetPosition(0);
  Deflate(&Source, &Again, &Redeclared, One);
  if (Again.Bytes() != Dest.Bytes()) __builtin_trap();
  TMemoryStream SplitDest;
  Source.SetPosition(0);
  const uint32_t SplitCrc = Deflate(&Source, &SplitDest, &Split, Two);
  if (SplitDest.Bytes() != Dest.Bytes() || SplitCrc != Crc) __builtin_trap();
  if (Split.InputCount() != static_cast<int64_t>(Input.size())) __builtin_trap();

  if (Inflate(Dest.Bytes(), Input.size()) != Input) __builtin_trap();
  if (Crc != static_cast<uint32_t>(crc32(0L, Input.data(), static_cast<uInt>(Input.size())))) __builtin_trap();
  if (Helper.InputCount() != static_cast<int64_t>(Input.size())) __builtin_trap();
  if (Helper.OutputCount() != Dest.Size()) __builtin_trap();
  (void)LastPercent;
  return 0;
}
