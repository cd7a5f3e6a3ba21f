// The buffered, write-only stream of a save written straight into the archive file.
#include "ArchiveWriteStream.h"

#include <cstring>

#include "ArchiveErrors.h"
#include "Exceptions.h"

// Small writes collect in FBuffer and blocks that fill it go directly to the target, after the
// bytes buffered before them, so order is kept. Between calls FSize equals FWritten plus
// FBuffered, even once OnTarget has stored a failure. Finish has to come last, since only it
// passes on the final partial buffer and raises that failure.
TCvArchiveWriteStream::TCvArchiveWriteStream(TStream& Target, int32_t BufferSize)
    : FTarget(Target), FBuffer(static_cast<size_t>(BufferSize)) {}

int32_t TCvArchiveWriteStream::Read(void*, int32_t) { throw EReadError("The archive being written is not read"); }

int32_t TCvArchiveWriteStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  // As the paged work stream: 32-bit offsets and sizes end the archive there.
  if (FSize + Count > MaxSize) {
    throw ECvZipStreamFull(CvErrZipStreamFull,
                           CvErrorMessage(CvErrZipStreamFull) + " - the archive cannot grow beyond 2147483647 bytes");
  }
  const auto* Bytes = static_cast<const uint8_t*>(Buffer);
  const auto Room = static_cast<int32_t>(FBuffer.size()) - FBuffered;
  if (Count <= Room) {
    std::memcpy(FBuffer.data() + FBuffered, Bytes, static_cast<size_t>(Count));
    FBuffered += Count;
  } else {
    // With 131072 bytes of buffer and 131000 in use, a write of 100 exceeds the room of 72: the
    // 131000 go out and the 100 start the buffer again.
    Flush();
    if (Count < static_cast<int32_t>(FBuffer.size())) {
      std::memcpy(FBuffer.data(), Bytes, static_cast<size_t>(Count));
      FBuffered = Count;
    } else {
      OnTarget([&] { FTarget.WriteBuffer(Bytes, Count); });
      FWritten += Count;
    }
  }
  FSize += Count;
  return Count;
}

int64_t TCvArchiveWriteStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int64_t Base = Origin == soBeginning ? 0 : FSize;
  // soCurrent and soEnd share the base FSize, so an offset of 0 from either just reports the
  // position.
  if (Base + Offset != FSize) throw EStreamError("The archive being written can only be appended to");
  return FSize;
}

void TCvArchiveWriteStream::SetSize(int64_t NewSize) {
  if (NewSize < 0 || NewSize > FSize) throw EStreamError("The archive being written can only be cut back");
  // The cut falls within the buffer: with 1000 written and 500 buffered, a NewSize of 1200 keeps
  // 200 buffered and leaves the target alone.
  if (NewSize >= FWritten) {
    FBuffered = static_cast<int32_t>(NewSize - FWritten);
  } else {
    FBuffered = 0;
    OnTarget([&] {
      FTarget.SetSize(NewSize);
      FTarget.SetPosition(NewSize);
    });
    FWritten = NewSize;
  }
  FSize = NewSize;
}

void TCvArchiveWriteStream::Finish() {
  Flush();
  if (FFailure) std::rethrow_exception(FFailure);
}

void TCvArchiveWriteStream::Flush() {
  if (FBuffered == 0) return;
  OnTarget([&] { FTarget.WriteBuffer(FBuffer.data(), FBuffered); });
  // Counted even if the target failed, or later sizes and cuts would be wrong.
  FWritten += FBuffered;
  FBuffered = 0;
}

template <typename TOperation>
void TCvArchiveWriteStream::OnTarget(TOperation Operation) {
  if (FFailure) return;
  try {
    Operation();
  } catch (...) {
    FFailure = std::current_exception();
  }
}
