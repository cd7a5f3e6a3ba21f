// The stream through which a save writes a new single-file archive straight into the
// archive file: bytes are gathered in a buffer and passed on in large writes (each write to
// a file is a call to the system). A write that fails does not stop the save at once: the
// stream goes on counting what would have been written, so that the save learns the size
// the archive needed, and Finish raises the first failure.
#pragma once

#include <cstdint>
#include <exception>
#include <vector>

#include "Streams.h"

class TCvArchiveWriteStream : public TStream {
public:
  // The largest size, as the paged work stream's: a write beyond raises ECvZipStreamFull
  // and writes nothing.
  static constexpr int64_t MaxSize = INT32_MAX;

  // Target: an empty stream at its start, which receives the bytes.
  explicit TCvArchiveWriteStream(TStream& Target, int32_t BufferSize = 131072);

  // Write-only and sequential: reading raises EReadError, the position is always the end
  // (a seek to any other place raises EStreamError), and only SetSize to a smaller size
  // goes back, dropping the bytes beyond it (those of an item that failed, say).
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  int64_t Size() override { return FSize; }

  // Passes the buffered bytes on; raises the first failure of the target, if any.
  void Finish();
  bool Failed() const { return FFailure != nullptr; }

private:
  void Flush();
  // Runs one operation on the target; a failure is kept and ends the target's use.
  template <typename TOperation>
  void OnTarget(TOperation Operation);

  TStream& FTarget;
  std::vector<uint8_t> FBuffer;
  int32_t FBuffered = 0;  // bytes in FBuffer, which follow the target's FWritten bytes
  int64_t FWritten = 0;
  int64_t FSize = 0;
  std::exception_ptr FFailure;
};
