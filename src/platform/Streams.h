// Byte streams: the abstract TStream with its buffer helpers and copying, and the
// growable in-memory stream. Positions and sizes are 64-bit; callers that write 32-bit
// formats check their own limits.
#pragma once

#include <cstdint>
#include <vector>

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
public:
  virtual ~TStream() = default;

  // Reads up to Count bytes; returns how many were read (0 at the end).
  virtual int32_t Read(void* Buffer, int32_t Count) = 0;
  // Writes up to Count bytes; returns how many were written.
  virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
  // Moves the position and returns the new one.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  virtual void SetSize(int64_t NewSize) = 0;
  virtual int64_t Size();

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Value) { Seek(Value, soBeginning); }

  // Read or write exactly Count bytes, or raise EReadError / EWriteError.
  void ReadBuffer(void* Buffer, int32_t Count);
  void WriteBuffer(const void* Buffer, int32_t Count);

  // Copies Count bytes from Source's position; Count 0 copies the whole of Source from its
  // start. Returns the number of bytes copied.
  int64_t CopyFrom(TStream& Source, int64_t Count);
};

// A stream held in one contiguous block of memory that grows as it is written.
class TMemoryStream : public TStream {
public:
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }

  void Clear();
  const uint8_t* Memory() const { return FData.data(); }
  uint8_t* Memory() { return FData.data(); }
  const std::vector<uint8_t>& Bytes() const { return FData; }

private:
  std::vector<uint8_t> FData;
  int64_t FPosition = 0;
};

// Reads another stream through a buffer of BufferSize bytes, for readers that ask for a few
// bytes at a time (record by record): each read or seek of a file is a call to the system.
// A seek inside the buffered bytes costs nothing. Read-only: the source must not change
// while it is read this way, and writing raises EStreamError.
class TReadBufferedStream : public TStream {
public:
  explicit TReadBufferedStream(TStream& Source, int32_t BufferSize = 65536);

  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  int64_t Size() override { return FSize; }

private:
  TStream& FSource;
  int64_t FSize;
  int64_t FPosition;
  std::vector<uint8_t> FBuffer;
  int64_t FBufferStart = 0;  // the source offset of FBuffer's first byte
  int32_t FBuffered = 0;     // how many bytes of FBuffer hold the source's
};
