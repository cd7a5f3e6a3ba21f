// Reading and compressing the disk files of a save ahead of its item loop, on worker
// threads. Opening a file waits on the file system with the processor idle, and one core
// compresses one file at a time: with the next files opened, read and compressed while the
// loop writes the present one, every core has work. The loop takes each prepared item in
// its turn and gets exactly what compressing it in place would give: the same bytes and
// record fields, the same progress steps (passed to the handlers then, in the loop's
// thread), the same error (raised then). Memory stays bounded: only files up to a size
// limit are prepared (each read whole, then compressed into a paged work stream as the
// loop does), and the files read ahead and not yet taken stay under a total.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "ArchiveTypes.h"
#include "SlimLocks.h"
#include "Streams.h"

class TCvZipArchive;
class TCvZipItem;

// Workers: threads reading ahead (0: none, every item is compressed in the loop);
// LargestFile: bigger files are left to the loop; BytesAhead: the sizes of the files read
// ahead and not yet taken, each counted as two 4 KB pages at least, stay below this, except
// for the file the loop waits for.
struct TCvReadAheadLimits {
  int32_t Workers;
  int64_t LargestFile;
  int64_t BytesAhead;
};

// The limits in use: by default one worker per processor, two at least and four at most,
// files up to 64 MB, 96 MB ahead.
TCvReadAheadLimits ItemReadAheadLimits();
// Replaces the limits (for tests) and returns the previous ones.
TCvReadAheadLimits SetItemReadAheadLimits(const TCvReadAheadLimits& Limits);

class TCvItemReadAhead {
public:
  // Starts reading ahead the items the save inserts from their disk files through
  // InsertFile. The current folder must be the archive's base folder from now until the
  // loop ends (the save holds it), as the items' paths are relative to it.
  explicit TCvItemReadAhead(TCvZipArchive& Archive);
  // Stops the workers and waits for them; files they have open are closed.
  ~TCvItemReadAhead();
  TCvItemReadAhead(const TCvItemReadAhead&) = delete;
  TCvItemReadAhead& operator=(const TCvItemReadAhead&) = delete;

  // When Item was prepared ahead: passes its progress steps to the archive, raises its
  // error or puts its fields into Item and returns its compressed data. Null when the loop
  // must compress the item itself (not prepared, too large, or the current folder changed
  // meanwhile).
  std::unique_ptr<TStream> Deliver(TCvZipItem& Item);

  class TJob;

private:
  void Work();
  void StopWorkers();
  void Prepare(TJob& Job, size_t Index);
  bool Reserve(size_t Index, int64_t Bytes);
  void Release(TJob& Job);
  void Abandon(TJob& Job, size_t Index, std::vector<std::unique_ptr<TStream>>& Unwanted);

  TCvZipArchive& FArchive;
  TCvReadAheadLimits FLimits;
  TCvZipSupportedMethod FMethod;         // as the archive had them at the start
  TCvZipDeflationOption FDeflation;
  std::string FFolder;  // the current folder at the start
  std::string FSwapFolder;
  std::vector<std::unique_ptr<TJob>> FJobs;
  std::unordered_map<const TCvZipItem*, size_t> FJobOfItem;
  TSlimLock FLock;
  TSlimCondition FChanged;
  size_t FNextJob = 0;      // the next job a worker takes
  size_t FNextToTake = 0;   // the job the loop takes next (or waits for)
  int64_t FBytesAhead = 0;  // sizes of the files read and not yet taken
  std::atomic<bool> FStop{false};
  std::vector<std::thread> FWorkers;
};
