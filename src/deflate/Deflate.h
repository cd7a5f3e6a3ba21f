// The Deflate entry point: compresses a source stream into raw Deflate data (RFC 1951, no
// wrapper) on a destination stream and returns the CRC-32 of the source bytes. The output
// is a deterministic function of the source bytes and the options.
#pragma once

#include <cstdint>

#include "DeflateHelper.h"
#include "Streams.h"

// aSource must be readable and seekable (stored blocks re-read their bytes); it is read from
// its current position to its end. aDest receives the compressed bytes in order. aHelper may
// be null (defaults); when given it is read, and only its InputCount and OutputCount are
// set. Failures of the compressor's own arrive as ECvDeflateError; stream errors and
// exceptions raised by the progress callback pass unchanged; the destination may then hold
// a partial stream.
uint32_t Deflate(TStream* aSource, TStream* aDest, TCvDeflateHelper* aHelper);

// How many threads search the input. The compressed bytes are the same for every choice.
struct TCvDeflateThreads {
  // 0: two from a source of 1 MB on (its size from its position at the call) while no other
  // input of the process has two, else one; 1 or 2: that many.
  int32_t Workers = 0;
  // With two: the bytes per segment that one thread searches ahead (0: the default), and
  // how far a segment's search goes on to meet the next one (-1: the default).
  int32_t SegmentSize = 0;
  int32_t Overlap = -1;
};
uint32_t Deflate(TStream* aSource, TStream* aDest, TCvDeflateHelper* aHelper, const TCvDeflateThreads& Threads);

// The routes Deflate takes by its options; Settings is Deflate's private, settled record.
// StaticOnly writes every block with the fixed codes; otherwise blocks are dynamic, or with
// Choose the cheapest of stored, fixed and dynamic.
uint32_t DeflateStaticDynamic(bool StaticOnly, bool Choose, TStream& aSource, TCvDeflateHelper& Settings,
                              TStream& aDest, const TCvDeflateThreads& Threads = {});
// Stored blocks only, in chunks of up to 65535 bytes.
uint32_t DeflateStoredOnly(TStream& aSource, TStream& aDest, TCvDeflateHelper& Settings);
