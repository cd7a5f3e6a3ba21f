// A stream over a file opened through the Windows API, with the open-mode numbers the
// system uses: fmCreate, one access mode, and one share mode combined by "or".
#pragma once

#include <string>

#include "Handles.h"
#include "Streams.h"

enum : uint16_t {
  fmCreate = 0xFFFF,  // create or truncate, read and write, exclusive
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
};

class TFileStream : public TStream {
public:
  // Raises EFCreateError or EFOpenError with the file name and the system's reason.
  TFileStream(const std::string& FileName, uint16_t Mode);
  // Over a file the caller has opened, with sharing the mode numbers cannot express.
  TFileStream(const std::string& FileName, TFileHandle Handle) : FFileName(FileName), FHandle(std::move(Handle)) {}

  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;

  const std::string& FileName() const { return FFileName; }
  HANDLE Handle() const { return FHandle.Get(); }

private:
  std::string FFileName;
  TFileHandle FHandle;
};

// Reads an open file at a position of its own: each read names its offset, so that several
// such readers over one handle, on several threads too, never move each other's place. The
// handle's own file position is not used, and each read moves it (the system does so for a
// handle opened for plain reads): its owner seeks before using it again. Read-only; the
// handle stays its owner's, who keeps it open while the stream is used.
class TFileReadAtStream : public TStream {
public:
  TFileReadAtStream(const std::string& FileName, HANDLE Handle) : FFileName(FileName), FHandle(Handle) {}

  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;  // raises EStreamError
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;  // raises EStreamError
  int64_t Size() override;

private:
  std::string FFileName;
  HANDLE FHandle;
  int64_t FPosition = 0;
};
