// Items of a save read and compressed ahead on worker threads.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <exception>
#include <system_error>

#include "ArchiveErrors.h"
#include "ArchiveSave.h"
#include "ItemReadAhead.h"
#include "VirtualMemoryStream.h"
#include "ZipArchive.h"

namespace {

// The processors this process may run on: its affinity mask, which a start through
// "start /affinity" or a job narrows; the system's count if the mask cannot be had. (The
// toolchain's std::thread::hardware_concurrency answers 0, which made it two always.)
int32_t ProcessorsOfThisProcess() {
  DWORD_PTR Process = 0;
  DWORD_PTR System = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &Process, &System) && Process != 0) {
    return std::popcount(static_cast<uint64_t>(Process));
  }
  SYSTEM_INFO Info;
  GetSystemInfo(&Info);
  return static_cast<int32_t>(Info.dwNumberOfProcessors);
}

TCvReadAheadLimits DefaultLimits() {
  const int32_t Processors = ProcessorsOfThisProcess();
  // A file of up to 64 MB goes ahead too, so that a large one keeps a worker's core busy
  // instead of the loop's while the other workers wait.
  return {std::clamp(Processors, 2, 4), 64 << 20, 96 << 20};
}

TCvReadAheadLimits Limits = DefaultLimits();

// What a file read ahead counts against the bytes ahead at least: until the loop takes it,
// its compressed data holds one page of a paged stream or more, with the stream and the
// job around it, however small the file. Counting only the file's size would let tens of
// thousands of tiny files wait in memory, several times the bound.
constexpr int64_t LeastCountedBytes = 2 * TCvVirtualMemoryStream::PageSize;

// The current folder; empty when it cannot be had. The buffer grows to what the system asks
// for: a folder within MAX_PATH UTF-16 units can take three times as many bytes under the
// UTF-8 code page, and with an empty name the read-ahead would be off for the whole save.
std::string CurrentFolderName() {
  std::string Buffer(MAX_PATH + 1, '\0');
  // Twice at most: once more when the folder needs more room than the first buffer had.
  for (int Attempt = 0; Attempt < 2; ++Attempt) {
    const DWORD Length = GetCurrentDirectoryA(static_cast<DWORD>(Buffer.size()), Buffer.data());
    if (Length == 0) return std::string();
    if (Length < Buffer.size()) return Buffer.substr(0, Length);
    Buffer.resize(Length);  // the room it needs, with the final NUL
  }
  return std::string();
}

// A step of an item's progress as compressing it reported it.
struct TProgressStep {
  bool Deflating;  // else storing
  int32_t Percent;
};

// Thrown by the recorded progress to end a compression the save no longer needs.
struct TReadAheadStopped {};

// Records a worker's progress steps under the read-ahead's lock and wakes the loop, which
// shows them as they come when it waits for this very item: the progress window moves, and
// answers Cancel, while a large file is compressed ahead.
class TRecordedProgress : public TCvItemProgress {
public:
  TRecordedProgress(std::vector<TProgressStep>& Steps, TSlimLock& Lock, TSlimCondition& Changed,
                    const std::atomic<bool>& Stop, const std::atomic<bool>& Abandoned)
      : FSteps(Steps), FLock(Lock), FChanged(Changed), FStop(Stop), FAbandoned(Abandoned) {}
  void Deflating(int32_t Percent) override { Record({true, Percent}); }
  void Storing(uint8_t Percent, bool& Abort) override {
    Record({false, Percent});
    Abort = false;
  }

private:
  void Record(const TProgressStep& Step) {
    if (FStop || FAbandoned) throw TReadAheadStopped();
    {
      std::lock_guard<TSlimLock> Guard(FLock);
      FSteps.push_back(Step);
    }
    FChanged.notify_all();
  }

  std::vector<TProgressStep>& FSteps;
  TSlimLock& FLock;
  TSlimCondition& FChanged;
  const std::atomic<bool>& FStop;
  const std::atomic<bool>& FAbandoned;
};

// Reads the rest of File into Target. A read that gives less than it asked for has met the
// end of the file: no further call is made to hear that. A save that stops ends the reading
// within 64 KB.
void ReadAll(TStream& File, TMemoryStream& Target, int64_t ExpectedSize, const std::atomic<bool>& Stop) {
  Target.SetSize(ExpectedSize);
  Target.SetSize(0);  // keeps the room
  uint8_t Buffer[65536];
  int32_t Count;
  do {
    if (Stop) throw TReadAheadStopped();
    Count = File.Read(Buffer, sizeof Buffer);
    Target.WriteBuffer(Buffer, Count);
  } while (Count == static_cast<int32_t>(sizeof Buffer));
  Target.SetPosition(0);
}

// Gives Item the fields that opening and compressing its file set in Prepared; the rest,
// such as where the loop has placed the item meanwhile, stays.
void TakeCompressionFields(TCvZipItem& Item, const TCvZipItem& Prepared) {
  TCvZipDirectoryFileHeader& R = Item.Record();
  const TCvZipDirectoryFileHeader& P = Prepared.Record();
  Item.SetExternalFileAttributes(P.ExternalFileAttributes);
  Item.SetUncompressedSize(P.UncompressedSize);
  Item.SetLastModFileDate(P.LastModFileDate);
  Item.SetLastModFileTime(P.LastModFileTime);
  Item.SetCRC32(P.CRC32);
  R.CompressionMethod = P.CompressionMethod;
  R.GeneralPurposeBitFlag = P.GeneralPurposeBitFlag;
  R.VersionMadeBy = P.VersionMadeBy;
  R.VersionNeededToExtract = P.VersionNeededToExtract;
}

// Passes the recorded steps from From on to the archive's handlers, which may stop the item
// as they would stop compressing it in the loop.
void ShowSteps(TCvZipArchive& Archive, const std::vector<TProgressStep>& Steps, size_t From) {
  bool Abort = false;
  for (size_t I = From; I < Steps.size(); ++I) {
    const TProgressStep& Step = Steps[I];
    if (Step.Deflating) {
      Archive.DoProgressStep(Step.Percent);
    } else {
      Archive.DoProgress(static_cast<uint8_t>(Step.Percent), Abort);
      if (Abort) {
        // As a stored copy that is stopped: the rest of it is skipped, and it ends at 100.
        if (Step.Percent < 100) Archive.DoProgress(100, Abort);
        throw ECvUserAbort();
      }
    }
  }
}

}  // namespace

class TCvItemReadAhead::TJob {
public:
  explicit TJob(const TCvZipItem& Item) : Prepared(Item) {}
  TCvZipItem Prepared;  // the item's fields as compressing it sets them
  // The compressed data, as the loop keeps it: a paged stream, or the file read whole
  // when it ends stored.
  std::unique_ptr<TStream> Data;
  std::vector<TProgressStep> Steps;  // under the lock while a worker has the job
  std::exception_ptr Error;
  std::atomic<bool> Abandoned{false};  // the loop stopped at one of its steps: compressing it ends
  int64_t Reserved = 0;     // counted in the bytes ahead until taken
  bool Done = false;        // a worker has finished with it
  bool LeftToLoop = false;  // too large: the loop compresses it itself
};

TCvReadAheadLimits ItemReadAheadLimits() { return Limits; }

TCvReadAheadLimits SetItemReadAheadLimits(const TCvReadAheadLimits& Value) {
  const TCvReadAheadLimits Previous = Limits;
  Limits = Value;
  return Previous;
}

TCvItemReadAhead::TCvItemReadAhead(TCvZipArchive& Archive)
    : FArchive(Archive),
      FLimits(Limits),
      FMethod(Archive.CompressionMethodToUse()),
      FDeflation(Archive.DeflationOption()) {
  using TInsertFunction = void (*)(TCvZipArchive&, TCvZipItem&, TStream&);
  const auto* Insert = Archive.InsertHelper.target<TInsertFunction>();
  if (FLimits.Workers <= 0 || !Insert || *Insert != &InsertFile) return;
  FFolder = CurrentFolderName();
  if (FFolder.empty()) return;
  FSwapFolder = Archive.TempDirectory();
  for (int I = 0; I < Archive.Count(); ++I) {
    auto& Zip = static_cast<TCvZipItem&>(Archive.Item(I));
    if (Zip.Action == iaAdd || Zip.Action == iaFreshen || Zip.Action == iaReplace) {
      FJobOfItem[&Zip] = FJobs.size();
      FJobs.push_back(std::make_unique<TJob>(Zip));
    }
  }
  const size_t Workers = std::min(static_cast<size_t>(FLimits.Workers), FJobs.size());
  try {
    FWorkers.reserve(Workers);
    for (size_t I = 0; I < Workers; ++I) FWorkers.emplace_back([this] { Work(); });
  } catch (...) {
    // A thread that cannot be started (no memory for its stack, say) ends the reading
    // ahead: the workers started stop, and the loop compresses every item itself.
    StopWorkers();
    FJobOfItem.clear();
  }
}

TCvItemReadAhead::~TCvItemReadAhead() { StopWorkers(); }

void TCvItemReadAhead::StopWorkers() {
  {
    std::lock_guard<TSlimLock> Guard(FLock);
    FStop = true;
  }
  FChanged.notify_all();
  for (auto& Worker : FWorkers) Worker.join();
  FWorkers.clear();
}

void TCvItemReadAhead::Work() {
  for (;;) {
    size_t Index;
    {
      std::lock_guard<TSlimLock> Guard(FLock);
      if (FStop || FNextJob >= FJobs.size()) return;
      Index = FNextJob++;
    }
    TJob& Job = *FJobs[Index];
    Prepare(Job, Index);
    std::unique_ptr<TStream> Unwanted;  // destroyed outside the lock
    {
      std::lock_guard<TSlimLock> Guard(FLock);
      Job.Done = true;
      if (Index < FNextToTake) {  // passed over by the loop
        Release(Job);
        Unwanted = std::move(Job.Data);
      }
    }
    FChanged.notify_all();
  }
}

void TCvItemReadAhead::Prepare(TJob& Job, size_t Index) {
  try {
    // A file another program holds is tried again here, and not again by the loop, which
    // takes the outcome. The wait lets go of the lock, so that the other workers and the
    // loop go on meanwhile, and it ends early when the save stops.
    TCvFileStamp Opened;
    std::unique_ptr<TFileStream> File = OpenItemFile(Job.Prepared, [this](uint32_t Milliseconds) {
      std::unique_lock<TSlimLock> Guard(FLock);
      return !FChanged.wait_for(Guard, std::chrono::milliseconds(Milliseconds), [this] { return FStop.load(); });
    }, Opened);
    const int64_t Size = Job.Prepared.UncompressedSize();  // as opening it found it
    if (Size > FLimits.LargestFile) {
      Job.LeftToLoop = true;
      return;
    }
    if (!Reserve(Index, std::max(Size, LeastCountedBytes))) return;
    auto Source = std::make_unique<TMemoryStream>();
    ReadAll(*File, *Source, Size, FStop);
    // The entry holds the file as it was opened, or nothing: as the loop's reading does.
    // A file rewritten meanwhile, at the same size too, has another stamp.
    TCvFileStamp Now;
    if (Source->Size() != Size || (FileStampOf(*File, Now) && Now != Opened)) throw ECvFileChanged(File->FileName());
    File.reset();
    TRecordedProgress Progress(Job.Steps, FLock, FChanged, FStop, Job.Abandoned);
    Job.Data = std::make_unique<TCvVirtualMemoryStream>(FSwapFolder);
    // A file that ends stored waits as it was read (it counts its size among the bytes
    // ahead either way) instead of being copied into the paged stream.
    if (CompressToStream({FMethod, FDeflation, Progress, true}, Job.Prepared, *Source, *Job.Data)) {
      Job.Data = std::move(Source);
    }
  } catch (const TReadAheadStopped&) {
  } catch (const std::bad_alloc&) {
    // Memory for reading it whole ran out: the loop reads the file as it goes, as it does
    // the large ones, so the file is still archived. The loop may be reading the steps.
    {
      std::lock_guard<TSlimLock> Guard(FLock);
      Job.Steps.clear();
    }
    Job.Data.reset();
    Job.LeftToLoop = true;
  } catch (...) {
    Job.Error = std::current_exception();
  }
}

bool TCvItemReadAhead::Reserve(size_t Index, int64_t Bytes) {
  std::unique_lock<TSlimLock> Guard(FLock);
  // The file the loop takes next always goes ahead: the loop waits for it.
  FChanged.wait(Guard, [&] { return FStop || Index <= FNextToTake || FBytesAhead + Bytes <= FLimits.BytesAhead; });
  if (FStop) return false;
  FBytesAhead += Bytes;
  FJobs[Index]->Reserved = Bytes;
  return true;
}

// Under the lock: the job's file no longer counts as read ahead.
void TCvItemReadAhead::Release(TJob& Job) {
  FBytesAhead -= Job.Reserved;
  Job.Reserved = 0;
}

std::unique_ptr<TStream> TCvItemReadAhead::Deliver(TCvZipItem& Item) {
  const auto Found = FJobOfItem.find(&Item);
  if (Found == FJobOfItem.end()) return nullptr;
  const size_t Index = Found->second;
  TJob& Job = *FJobs[Index];
  std::vector<std::unique_ptr<TStream>> Unwanted;  // destroyed outside the lock
  size_t Shown = 0;                                // steps passed to the archive so far
  {
    std::unique_lock<TSlimLock> Guard(FLock);
    for (size_t Passed = FNextToTake; Passed < Index; ++Passed) {
      if (FJobs[Passed]->Done) {
        Release(*FJobs[Passed]);
        if (FJobs[Passed]->Data) Unwanted.push_back(std::move(FJobs[Passed]->Data));
      }
    }
    FNextToTake = Index;
    FChanged.notify_all();
    // The steps of the item the loop waits for are shown as the worker records them.
    for (;;) {
      FChanged.wait(Guard, [&] { return Job.Done || Job.Steps.size() > Shown; });
      if (Job.Done) break;
      const std::vector<TProgressStep> New(Job.Steps.begin() + static_cast<std::ptrdiff_t>(Shown), Job.Steps.end());
      Shown = Job.Steps.size();
      Guard.unlock();
      try {
        ShowSteps(FArchive, New, 0);
      } catch (...) {
        Guard.lock();
        Abandon(Job, Index, Unwanted);
        throw;
      }
      Guard.lock();
    }
    Release(Job);
    FNextToTake = Index + 1;
  }
  FChanged.notify_all();
  std::unique_ptr<TStream> Data = std::move(Job.Data);  // freed on every way out
  // A handler that changed the current folder meanwhile may have made the workers read
  // other files than the loop would. A file left to the loop after all (memory ran out while
  // it was compressed) shows its steps again as the loop compresses it.
  if (Job.LeftToLoop || CurrentFolderName() != FFolder) return nullptr;
  ShowSteps(FArchive, Job.Steps, Shown);
  if (Job.Error) std::rethrow_exception(Job.Error);
  TakeCompressionFields(Item, Job.Prepared);
  FinishedInPlace(Item, *Data);
  return Data;
}

// Under the lock: the loop stopped while the worker still compressed the job's file. The
// worker ends at its next step and, the job being passed over, lets go of what it holds;
// a job already done is let go of here.
void TCvItemReadAhead::Abandon(TJob& Job, size_t Index, std::vector<std::unique_ptr<TStream>>& Unwanted) {
  Job.Abandoned = true;
  FNextToTake = Index + 1;
  if (Job.Done) {
    Release(Job);
    if (Job.Data) Unwanted.push_back(std::move(Job.Data));
  }
  FChanged.notify_all();
}
