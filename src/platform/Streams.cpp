// TStream's shared operations and the memory stream.
#include "Streams.h"

#include <algorithm>
#include <cstring>

#include "Exceptions.h"

// Builds the shared stream operations on the virtual Read, Write and Seek, and gives two streams
// that implement them: one in memory, and one that reads another stream through a buffer. Size
// seeks to the end and back, so it leaves the position as it was. ReadBuffer and WriteBuffer turn
// a short transfer into an exception, and CopyFrom relies on them to move its chunks whole. In
// both streams Seek only sets the position, which may lie past the end; the next Read or Write
// acts on it.
int64_t TStream::Size() {
  int64_t Saved = Seek(0, soCurrent);
  int64_t Result = Seek(0, soEnd);
  Seek(Saved, soBeginning);
  return Result;
}

void TStream::ReadBuffer(void* Buffer, int32_t Count) {
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  // A caller whose computed length may be 0 must test for it first, or the whole of Source is
  // copied. An empty Source skips the loop and gives 0.
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.Size();
  }
  const int32_t ChunkSize = 61440;
  std::vector<uint8_t> Chunk(static_cast<size_t>(std::min<int64_t>(Count, ChunkSize)));
  int64_t Left = Count;
  while (Left > 0) {
    // 150000 bytes go as 61440, 61440 and 27120.
    int32_t N = static_cast<int32_t>(std::min<int64_t>(Left, ChunkSize));
    Source.ReadBuffer(Chunk.data(), N);
    WriteBuffer(Chunk.data(), N);
    Left -= N;
  }
  return Count;
}

int32_t TMemoryStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0 || FPosition >= Size()) return 0;
  int32_t N = static_cast<int32_t>(std::min<int64_t>(Count, Size() - FPosition));
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(N));
  FPosition += N;
  return N;
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  int64_t End = FPosition + Count;
  // Writing 5 bytes at position 8 of 10 grows the data to 13. After a seek past the end, resize
  // fills the gap with zeros.
  if (End > Size()) FData.resize(static_cast<size_t>(End));
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition = End;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t Base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : Size();
  int64_t Target = Base + Offset;
  if (Target < 0) throw EStreamError("Stream seek before the start");
  FPosition = Target;
  return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError("Invalid stream size");
  FData.resize(static_cast<size_t>(NewSize));
  if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::Clear() {
  FData.clear();
  // clear alone would keep the memory reserved.
  FData.shrink_to_fit();
  FPosition = 0;
}

TReadBufferedStream::TReadBufferedStream(TStream& Source, int32_t BufferSize)
    : FSource(Source), FSize(Source.Size()), FPosition(Source.Position()), FBuffer(static_cast<size_t>(BufferSize)) {}

int32_t TReadBufferedStream::Read(void* Buffer, int32_t Count) {
  uint8_t* Target = static_cast<uint8_t*>(Buffer);
  int32_t Done = 0;
  while (Done < Count && FPosition < FSize) {
    // FBuffered starts at 0, so the first read misses the buffer.
    if (FPosition < FBufferStart || FPosition >= FBufferStart + FBuffered) {
      // Reads as large as the buffer go straight to the caller's memory.
      if (Count - Done >= static_cast<int32_t>(FBuffer.size())) {
        // Seek here moves only FPosition, so the source must be positioned before it is read.
        FSource.SetPosition(FPosition);
        const int32_t Got = FSource.Read(Target + Done, Count - Done);
        if (Got <= 0) break;
        Done += Got;
        FPosition += Got;
        continue;
      }
      FSource.SetPosition(FPosition);
      FBufferStart = FPosition;
      FBuffered = std::max(FSource.Read(FBuffer.data(), static_cast<int32_t>(FBuffer.size())), 0);
      if (FBuffered == 0) break;
    }
    // With FBufferStart 65536 and FPosition 70000, copying starts at byte 4464 of the buffer.
    const int32_t InBuffer = static_cast<int32_t>(FPosition - FBufferStart);
    const int32_t N = std::min(Count - Done, FBuffered - InBuffer);
    std::memcpy(Target + Done, FBuffer.data() + InBuffer, static_cast<size_t>(N));
    Done += N;
    FPosition += N;
  }
  return Done;
}

int32_t TReadBufferedStream::Write(const void*, int32_t) { throw EStreamError("The stream is read-only"); }

void TReadBufferedStream::SetSize(int64_t) { throw EStreamError("The stream is read-only"); }

int64_t TReadBufferedStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int64_t Base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : FSize;
  if (Base + Offset < 0) throw EStreamError("Seek before the start of the stream");
  FPosition = Base + Offset;
  return FPosition;
}
