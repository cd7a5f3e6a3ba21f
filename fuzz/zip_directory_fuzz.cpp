// Fuzz target: the search for the end record and the reading of the central directory must
// take any bytes without a crash, a hang or a huge allocation; damaged input may only end
// in the archive reader's own errors.
#include <cstddef>
#include <cstdint>

#include "ArchiveErrors.h"
#include "ZipDirectory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1u << 24)) return 0;
  TMemoryStream Source;
  Source.WriteBuffer(Data, static_cast<int32_t>(Size));
  TCvZipDirectoryFileFooter Footer;
  TZipDirectoryInfo Info;
  try {
    int64_t Found = FindEndOfCentralDirectory(Source);
    if (Found >= 0 && Found + 22 > static_cast<int64_t>(Size)) __builtin_trap();
    ReadZipDirectory(Source, Footer, Info, [&](std::unique_ptr<TCvZipItem> Item, int32_t) {
      // Every record read lies inside the data.
      if (Item->Record().RecordSize() > Size) __builtin_trap();
    });
  } catch (const ECvZipInvalid&) {
  } catch (const ECvReadError&) {
  }
  return 0;
}
