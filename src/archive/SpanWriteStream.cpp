// The writing stream of a multi-part set.
#include "SpanWriteStream.h"

#include <algorithm>

#include "ArchiveErrors.h"
#include "Exceptions.h"
#include "ZipRecords.h"

TCvSpanWriteStream::TCvSpanWriteStream(int64_t Capacity, TPartOpener OpenFirstPart, TPartOpener OpenNextPart)
    : FCapacity(Capacity), FOpenFirstPart(std::move(OpenFirstPart)), FOpenNextPart(std::move(OpenNextPart)) {
  // With a capacity of 0 each chunk would be empty and Write would open parts without end.
  Assert(FCapacity > 0, "A part must hold at least one byte");
}

int32_t TCvSpanWriteStream::Read(void*, int32_t) { return 0; }

int32_t TCvSpanWriteStream::Write(const void* Buffer, int32_t Count) {
  const auto* Bytes = static_cast<const uint8_t*>(Buffer);
  int32_t Written = 0;
  while (Written < Count) {
    // With a capacity of 100 and 30 bytes in the part, writing 200 gives chunks of 70, 100 and 30.
    if (!FPart || FInPart >= FCapacity) OpenNextPart();
    const int32_t Chunk = static_cast<int32_t>(std::min<int64_t>(Count - Written, FCapacity - FInPart));
    FPart->WriteBuffer(Bytes + Written, Chunk);
    // Counted chunk by chunk, so a raise midway leaves FPosition at the bytes already passed on.
    Written += Chunk;
    FInPart += Chunk;
    FPosition += Chunk;
  }
  ReportProgress();
  return Written;
}

int64_t TCvSpanWriteStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  // The write position is also the end, so offset 0 from either merely asks where the stream
  // stands.
  const bool StaysPut = (Origin == soBeginning && Offset == FPosition) || (Origin != soBeginning && Offset == 0);
  if (!StaysPut) throw EStreamError("A set of parts is written from start to end and cannot be repositioned");
  return FPosition;
}

void TCvSpanWriteStream::SetSize(int64_t NewSize) {
  if (NewSize != FPosition) throw EStreamError("A set of parts is written from start to end and cannot be resized");
}

void TCvSpanWriteStream::OpenNextPart() {
  // The current part is closed before the next is asked for: a disk may be changed then.
  FPart.reset();
  const TPartOpener& Opener = FPartNumber == 0 ? FOpenFirstPart : FOpenNextPart;
  if (!Opener) throw ECvZipStreamFull();
  // The number rises only after the opener succeeds: if it raises, the next Write asks for the
  // same part again.
  FPart = Opener(FPartNumber + 1);
  ++FPartNumber;
  FInPart = 0;
}

void TCvSpanWriteStream::ReportProgress() {
  if (!OnProgress) return;
  const int32_t Percent = CvPercentage(static_cast<int32_t>(std::min<int64_t>(FPosition, INT32_MAX)),
                                       static_cast<int32_t>(std::min<int64_t>(FTotalSize, INT32_MAX)));
  // Small writes often share a percentage; starting at -1 lets a first 0 through.
  if (Percent == FLastPercent) return;
  FLastPercent = Percent;
  OnProgress(Percent);
}
