// Fuzz target for the check of written archives: any bytes go through our compressor into
// an archive, which the check must pass; the same archive with its deflated data one byte
// short must fail it. The first two bytes choose the preset and how many times the rest is
// repeated (one byte changed in each copy), so that short inputs reach sizes of several of
// the check's 64 KB buffers, with runs zlib inflates in long bursts.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Deflate.h"
#include "Streams.h"
#include "ZipCheck.h"
#include "ZipRecords.h"

namespace {

// An archive of one deflated entry, laid out as the save lays it out; CompressedSize may
// claim less than Deflated holds.
void WriteArchive(TStream& S, const std::vector<uint8_t>& Deflated, uint32_t CompressedSize, uint32_t Crc,
                  uint32_t Size, TCvZipExpectedEntry& Recorded) {
  TCvZipDirectoryFileHeader H;
  H.VersionNeededToExtract = 20;
  H.CompressionMethod = ZipMethodDeflated;
  H.CRC32 = Crc;
  H.CompressedSize = CompressedSize;
  H.UncompressedSize = Size;
  H.SetFileName("settings.ini");
  TCvZipLocalFileHeader(H).SaveToStream(S);
  if (CompressedSize > 0) S.WriteBuffer(Deflated.data(), static_cast<int32_t>(CompressedSize));
  TCvZipDirectoryFileFooter Footer;
  Footer.EntriesOnThisDisk = Footer.TotalEntries = 1;
  Footer.CentralDirectoryOffset = static_cast<uint32_t>(S.Position());
  H.SaveToStream(S);
  Footer.CentralDirectorySize = static_cast<uint32_t>(S.Position()) - Footer.CentralDirectoryOffset;
  Footer.SaveToStream(S);
  Recorded = {H.FileName(), Crc, CompressedSize, Size};
}

bool Passes(const std::vector<uint8_t>& Deflated, uint32_t CompressedSize, uint32_t Crc, uint32_t Size) {
  TMemoryStream S;
  TCvZipExpectedEntry Recorded;
  WriteArchive(S, Deflated, CompressedSize, Crc, Size, Recorded);
  try {
    CheckZipArchive(S, {Recorded});
    return true;
  } catch (const ECvZipCheckFailed&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2) return 0;
  std::vector<uint8_t> Input;
  const size_t Part = Size - 2;
  const int Copies = 1 + Data[1];
  for (int C = 0; C < Copies; ++C) {
    Input.insert(Input.end(), Data + 2, Data + Size);
    if (C > 0 && Part > 0) Input[Input.size() - Part + (static_cast<size_t>(C) * 7919) % Part] ^= static_cast<uint8_t>(C);
  }
  if (Input.size() > (1u << 21)) return 0;

  static const char Presets[] = {'0', 's', 'f', 'n', '2', 'x'};
  TCvDeflateHelper Helper;
  Helper.SetPreset('0');
  Helper.SetPreset(Presets[Data[0] % 6]);
  TMemoryStream Source, Dest;
  if (!Input.empty()) Source.WriteBuffer(Input.data(), static_cast<int32_t>(Input.size()));
  Source.SetPosition(0);
  const uint32_t Crc = Deflate(&Source, &Dest, &Helper);
  const std::vector<uint8_t> Deflated = Dest.Bytes();
  const uint32_t Length = static_cast<uint32_t>(Deflated.size());

  if (!Passes(Deflated, Length, Crc, static_cast<uint32_t>(Input.size()))) __builtin_trap();
  if (Length > 0 && Passes(Deflated, Length - 1, Crc, static_cast<uint32_t>(Input.size()))) __builtin_trap();
  return 0;
}
