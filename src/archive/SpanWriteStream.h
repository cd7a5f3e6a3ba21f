// The writing stream of a multi-part set: one sequence of bytes laid out as consecutive
// parts of Capacity bytes each (the last one may be shorter). Each part is opened only when
// the first byte for it arrives, after the previous part has been closed, so that the
// opener may ask for a new disk or a new file name.
#pragma once

#include <functional>
#include <memory>

#include "Streams.h"

class TCvSpanWriteStream : public TStream {
public:
  // Opens part PartNumber (1-based) and returns the stream that receives its bytes; it
  // raises to stop the writing (ECvUserAbort for a refused request, say).
  using TPartOpener = std::function<std::unique_ptr<TStream>(int32_t PartNumber)>;
  using TProgress = std::function<void(int32_t Percent)>;

  // Without an opener every part after the first is refused with ECvZipStreamFull.
  TCvSpanWriteStream(int64_t Capacity, TPartOpener OpenFirstPart, TPartOpener OpenNextPart);

  // Write-only: reading gives nothing, and the position only moves by writing.
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  int64_t Size() override { return FPosition; }

  // The total number of bytes that will be written, for the progress percentages.
  void SetTotalSize(int64_t Value) { FTotalSize = Value; }
  TProgress OnProgress;

  // Closes the current part; the parts written so far stay as they are.
  void Finish() { FPart.reset(); }
  int32_t PartCount() const { return FPartNumber; }

private:
  void OpenNextPart();
  void ReportProgress();

  int64_t FCapacity;
  TPartOpener FOpenFirstPart;
  TPartOpener FOpenNextPart;
  std::unique_ptr<TStream> FPart;
  int32_t FPartNumber = 0;
  int64_t FInPart = 0;
  int64_t FPosition = 0;
  int64_t FTotalSize = 0;
  int32_t FLastPercent = -1;
};
