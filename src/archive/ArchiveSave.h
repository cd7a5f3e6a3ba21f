// Compression of single items for the save: the routines the archive component installs
// as the ZIP archive's compression callbacks.
#pragma once

#include "Streams.h"
#include "ZipArchive.h"

// Compresses the item's disk file (read while others may read but not write it) into
// ItemStream, with its attributes, size and last-write time.
void InsertFile(TCvZipArchive& Archive, TCvZipItem& Item, TStream& ItemStream);

// Compresses Source into ItemStream: deflated, stored, or the smaller of both, as the
// archive's settings say.
void CompressStream(TCvZipArchive& Archive, TCvZipItem& Item, TStream& ItemStream, TStream& Source);

// The largest file the archive takes: sizes and offsets are 32-bit, and every item passes
// through a work stream of at most 2^31 - 1 bytes.
constexpr int64_t MaxItemSize = 0x7FFFFFFF - 0x10000;
