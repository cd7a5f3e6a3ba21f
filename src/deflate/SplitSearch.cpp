// Segments, runs, the meeting of a run with the driver, and the second thread.
#include "SplitSearch.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Crc32.h"
#include "DeflateHelper.h"
#include "Exceptions.h"

namespace {

// A search step's result in 32 bits: length (0: nothing found) in bits 0..8, distance - 1 in
// bits 9..23, the byte searched at in bits 24..31.
inline uint32_t PackStep(const TCvDfMatchInfo& M) {
  const uint32_t Distance = M.Length != 0 ? static_cast<uint32_t>(M.Distance - 1) : 0;
  return static_cast<uint32_t>(M.Length) | (Distance << 9) | (static_cast<uint32_t>(M.Literal) << 24);
}

inline void UnpackStep(uint32_t Step, TCvDfMatchInfo& M) {
  M.Length = static_cast<int32_t>(Step & 511);
  M.Distance = static_cast<int32_t>((Step >> 9) & 0x7FFF) + 1;
  M.Literal = static_cast<uint8_t>(Step >> 24);
}

}  // namespace

// One segment's search: from Start with no pending match, up to the first step at or after
// End (or the input's end). State and ReadPos are under the lock; Steps belong to the thread
// that searches until State is Done.
struct TCvDfSplitSearch::TRun {
  int64_t Start = 0;
  int64_t End = 0;
  enum TState { Running, Done } State = Running;
  int64_t ReadPos = 0;  // the source offset its reader takes next: bytes before it may go
  int32_t SufficientLength = 0, LazyLimit = 0, ChainLimit = 0;  // the limits it searches with
  int32_t Generation = 0;
  // Room for one record per byte from Start to End, and the count of those written.
  std::unique_ptr<uint32_t[]> Steps;
  size_t StepCount = 0;
};

// A window's source: the kept segments from Start on, up to Limit. On the calling thread a
// read beyond what is read makes it read on; on the second thread it waits.
class TCvDfSplitSearch::TReader : public TStream {
public:
  TReader(TCvDfSplitSearch& Owner, int64_t Start, int64_t Limit, bool OnCallingThread, TRun* Run)
      : FOwner(Owner), FPos(Start), FLimit(Limit), FOnCallingThread(OnCallingThread), FRun(Run) {}

  int64_t Pos() const { return FPos; }

  // The end of what is read once Want is read or the source has ended.
  int64_t WaitFor(int64_t Want) {
    if (FOnCallingThread) {
      if (FOwner.FReadEnd < Want) FOwner.Pump(std::max(Want, FOwner.ReadTarget()));
      return FOwner.FReadEnd;
    }
    std::unique_lock<TCvDfLock> Guard(FOwner.FLock);
    FOwner.FChanged.wait(Guard, [&] { return FOwner.FReadEnd >= Want || FOwner.FEnded || FOwner.FStop; });
    if (FOwner.FStop) throw TStopped();
    return FOwner.FReadEnd;
  }

  int32_t Read(void* Buffer, int32_t Count) override {
    const int64_t Want = std::min(FPos + Count, FLimit);
    if (Want <= FPos) return 0;
    const int32_t N = static_cast<int32_t>(std::min(Want, WaitFor(Want)) - FPos);
    if (N <= 0) return 0;
    if (FOnCallingThread) {
      FOwner.CopyOut(Buffer, FPos, N);  // only this thread changes the segments
      FPos += N;
      if (FRun) {
        std::lock_guard<TCvDfLock> Guard(FOwner.FLock);
        FRun->ReadPos = FPos;
      }
    } else {
      std::lock_guard<TCvDfLock> Guard(FOwner.FLock);
      FOwner.CopyOut(Buffer, FPos, N);
      FPos += N;
      FRun->ReadPos = FPos;
    }
    return N;
  }
  int32_t Write(const void*, int32_t) override {
    Assert(false, "TCvDfSplitSearch: a window's source is not written");
    return 0;
  }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    Assert(Offset == 0 && Origin == soCurrent, "TCvDfSplitSearch: a window's source only tells its position");
    return FPos;
  }
  void SetSize(int64_t) override { Assert(false, "TCvDfSplitSearch: a window's source has no size to set"); }

private:
  TCvDfSplitSearch& FOwner;
  int64_t FPos;
  const int64_t FLimit;
  const bool FOnCallingThread;
  TRun* const FRun;
};

TCvDfSplitSearch::TCvDfSplitSearch(TStream& Source, const TParams& Params)
    : FSource(Source), FSourceStart(Source.Position()), FParams(Params) {
  Assert(FParams.SegmentSize >= 1 && FParams.Overlap >= 0, "TCvDfSplitSearch: bad segment size");
  FCrc = Crc32Start;
  FSufficientLength = Params.SufficientLength;
  FLazyLimit = Params.LazyLimit;
  FChainLimit = Params.ChainLimit;
  FNextSegment = FParams.SegmentSize;
  FNextEvent = std::min(FNextSegment, FNextProgress);
  // The input's start is searched live, by the window every later window copies its choice
  // of chains from.
  FLiveReader = std::make_unique<TReader>(*this, 0, INT64_MAX, true, nullptr);
  FLive = std::make_unique<TCvDfInputWindow>(*FLiveReader, Params.SourceSize, Params.WindowSize, Params.ChainLimit);
  FLive->SetThreeByteMatchReach(Params.ThreeByteMatchReach);
  FFourByteChains = FLive->HasFourByteChains();
  FNext = FFirstRun;
  FNextStart = FNext * FParams.SegmentSize;
  FCursorPos = FNextStart;
  FThread = std::thread([this] { Worker(); });
}

TCvDfSplitSearch::~TCvDfSplitSearch() {
  {
    std::lock_guard<TCvDfLock> Guard(FLock);
    FStop = true;
  }
  FChanged.notify_all();
  if (FThread.joinable()) FThread.join();
}

void TCvDfSplitSearch::Pump(int64_t Target) {
  const int32_t Size = FParams.SegmentSize;
  while (!FEnded && FReadEnd < Target) {
    std::unique_ptr<uint8_t[]> Segment;
    {
      std::lock_guard<TCvDfLock> Guard(FLock);
      if (!FSpareSegments.empty()) {
        Segment = std::move(FSpareSegments.back());
        FSpareSegments.pop_back();
      }
    }
    if (!Segment) Segment = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(Size));
    int32_t N = 0;
    bool Ended = false;
    while (N < Size) {
      const int32_t Got = FSource.Read(Segment.get() + N, Size - N);
      if (Got <= 0) {
        Ended = true;
        break;
      }
      N += Got;
    }
    UpdateCrc32(FCrc, Segment.get(), N);
    {
      std::lock_guard<TCvDfLock> Guard(FLock);
      if (N > 0) FSegments.push_back(std::move(Segment));
      FReadEnd += N;
      FEnded = Ended;
    }
    FChanged.notify_all();
  }
  FreeSegments();
}

int64_t TCvDfSplitSearch::ReadTarget() const {
  const int64_t S = FParams.SegmentSize;
  return (FPos / S + Ahead + 2) * S + FParams.Overlap + 512;
}

void TCvDfSplitSearch::FreeSegments() {
  const int64_t S = FParams.SegmentSize;
  std::lock_guard<TCvDfLock> Guard(FLock);
  // A live window may start again a window size behind the position; a run not yet begun
  // starts a window size before its segment.
  int64_t Low = FPos - FParams.WindowSize;
  if (FLiveReader) Low = std::min(Low, FLiveReader->Pos());
  Low = std::min(Low, FNextUnclaimed * S - FParams.WindowSize);
  for (const auto& Run : FRuns) {
    if (Run && Run->State == TRun::Running) Low = std::min(Low, Run->ReadPos);
  }
  while (!FSegments.empty() && (FFirstSegment + 1) * S <= Low) {
    if (FSpareSegments.size() < 2) FSpareSegments.push_back(std::move(FSegments.front()));
    FSegments.pop_front();
    ++FFirstSegment;
  }
}

void TCvDfSplitSearch::Retire(size_t K) {
  // A run still searched (one begun before the limits changed) goes at a later meeting.
  if (K >= FRuns.size() || !FRuns[K] || FRuns[K]->State != TRun::Done) return;
  if (FSpareSteps.size() < 2) FSpareSteps.push_back(std::move(FRuns[K]->Steps));
  FRuns[K].reset();
}

void TCvDfSplitSearch::CopyOut(void* Buffer, int64_t Offset, int32_t Count) const {
  const int64_t S = FParams.SegmentSize;
  uint8_t* Out = static_cast<uint8_t*>(Buffer);
  while (Count > 0) {
    const int64_t Index = Offset / S - FFirstSegment;
    Assert(Index >= 0 && Index < static_cast<int64_t>(FSegments.size()), "TCvDfSplitSearch: a segment is gone");
    const int32_t At = static_cast<int32_t>(Offset % S);
    const int32_t N = std::min(Count, static_cast<int32_t>(S - At));
    std::memcpy(Out, FSegments[static_cast<size_t>(Index)].get() + At, static_cast<size_t>(N));
    Out += N;
    Offset += N;
    Count -= N;
  }
}

void TCvDfSplitSearch::Passed() {
  if (FPos >= FNextSegment) {
    const int64_t S = FParams.SegmentSize;
    FNextSegment = (FPos / S + 1) * S;
    {
      std::lock_guard<TCvDfLock> Guard(FLock);
      FPosShared = FPos;
    }
    FChanged.notify_all();
    Pump(ReadTarget());
  }
  if (FPos >= FNextProgress) {
    FNextProgress = (FPos / ProgressStep + 1) * ProgressStep;
    if (FParams.OnProgressPercent) FParams.OnProgressPercent(ProgressPercent(FPos, FParams.SourceSize));
  }
  FNextEvent = std::min(FNextSegment, FNextProgress);
}

int32_t TCvDfSplitSearch::TailKeyLength() {
  if (!FEnded) Pump(std::max(FPos + 3, ReadTarget()));
  return static_cast<int32_t>(std::clamp<int64_t>(FReadEnd - FPos, 0, 3));
}

uint8_t TCvDfSplitSearch::TakeByte() {
  uint8_t Byte;
  if (FLive) {
    Byte = FLive->TakeByte();
  } else {
    CopyOut(&Byte, FPos, 1);
  }
  ++FPos;
  return Byte;
}

void TCvDfSplitSearch::SetChainLimit(int32_t Value) {
  if (FLive) FLive->SetChainLimit(Value);
}

void TCvDfSplitSearch::SettingsChanged(int32_t SufficientLength, int32_t LazyLimit, int32_t ChainLimit) {
  {
    std::lock_guard<TCvDfLock> Guard(FLock);
    FSufficientLength = SufficientLength;
    FLazyLimit = LazyLimit;
    FChainLimit = ChainLimit;
    ++FGeneration;
    // Only segments that start after this position can be searched with the new limits.
    FFirstRun = FPos / FParams.SegmentSize + 1;
    FNextUnclaimed = std::max(FNextUnclaimed, FFirstRun);
  }
  FChanged.notify_all();
  // The records replayed so far were searched with the old limits: search live from here.
  FSourceRun = nullptr;
  FReplay = FReplayEnd = nullptr;
  FNext = FFirstRun;
  FNextStart = FNext * FParams.SegmentSize;
  FCursorIndex = 0;
  FCursorPos = FNextStart;
  FCursorPending = {};
}

void TCvDfSplitSearch::ReadSourceAt(void* Buffer, int32_t Count, int64_t Offset) {
  const int64_t Saved = FSource.Position();
  FSource.Seek(FSourceStart + Offset, soBeginning);
  FSource.ReadBuffer(Buffer, Count);
  FSource.Seek(Saved, soBeginning);
}

uint32_t TCvDfSplitSearch::FinalChecksum() {
  Pump(INT64_MAX);
  CheckFailure();
  return ~FCrc;
}

void TCvDfSplitSearch::CheckFailure() {
  std::lock_guard<TCvDfLock> Guard(FLock);
  if (FFailure) std::rethrow_exception(FFailure);
}

bool TCvDfSplitSearch::Claimable(int64_t K) const {
  const int64_t S = FParams.SegmentSize;
  return K >= FFirstRun && K <= FPosShared / S + Ahead && (!FEnded || K * S < FReadEnd);
}

TCvDfSplitSearch::TRun& TCvDfSplitSearch::BeginRun(int64_t K) {
  if (FRuns.size() <= static_cast<size_t>(K)) FRuns.resize(static_cast<size_t>(K) + 1);
  FRuns[K] = std::make_unique<TRun>();
  TRun& Run = *FRuns[K];
  Run.Start = K * FParams.SegmentSize;
  Run.End = Run.Start + FParams.SegmentSize + FParams.Overlap;
  Run.ReadPos = std::max<int64_t>(0, Run.Start - FParams.WindowSize);
  Run.SufficientLength = FSufficientLength;
  Run.LazyLimit = FLazyLimit;
  Run.ChainLimit = FChainLimit;
  Run.Generation = FGeneration;
  if (!FSpareSteps.empty()) {
    Run.Steps = std::move(FSpareSteps.back());
    FSpareSteps.pop_back();
  } else {
    // Pages the search does not reach (where matches cover bytes) are never mapped.
    Run.Steps = std::make_unique_for_overwrite<uint32_t[]>(StepRoom());
  }
  return Run;
}

void TCvDfSplitSearch::Worker() {
  std::unique_lock<TCvDfLock> Guard(FLock);
  for (;;) {
    FChanged.wait(Guard, [&] { return FStop || Claimable(FNextUnclaimed); });
    if (FStop) return;
    TRun& Run = BeginRun(FNextUnclaimed++);
    Guard.unlock();
    const auto Began = std::chrono::steady_clock::now();
    try {
      Search(Run, false);
      Guard.lock();
      FWorkerBusy += std::chrono::steady_clock::now() - Began;
    } catch (const TStopped&) {
      return;
    } catch (...) {
      Guard.lock();
      if (!FFailure) FFailure = std::current_exception();
      Run.StepCount = 0;  // a failed run meets no one
    }
    Run.State = TRun::Done;
    FChanged.notify_all();
  }
}

TCvDfSplitSearch::TRun& TCvDfSplitSearch::Finished(int64_t K) {
  for (;;) {
    Pump(ReadTarget());
    std::unique_lock<TCvDfLock> Guard(FLock);
    if (FFailure) std::rethrow_exception(FFailure);
    // K itself when no one has begun it, else help with the next one while K is searched.
    int64_t Own = -1;
    if (K >= FNextUnclaimed) {
      Own = K;
    } else {
      Assert(static_cast<size_t>(K) < FRuns.size() && FRuns[K], "TCvDfSplitSearch: a run is gone");
      if (FRuns[K]->State == TRun::Done) return *FRuns[K];
      // Help only while this thread has worked less than the other: it also replays and
      // codes every segment, so helping each time it would wait leaves the other idle.
      const auto Now = std::chrono::steady_clock::now();
      if (Claimable(FNextUnclaimed) && Now - FStartTime - FWaited < FWorkerBusy) Own = FNextUnclaimed;
    }
    if (Own < 0) {
      const auto Before = std::chrono::steady_clock::now();
      FChanged.wait(Guard, [&] { return FRuns[K]->State == TRun::Done || FFailure != nullptr; });
      FWaited += std::chrono::steady_clock::now() - Before;
      continue;
    }
    FNextUnclaimed = Own + 1;  // runs skipped here were not needed
    TRun& Run = BeginRun(Own);
    Guard.unlock();
    FChanged.notify_all();
    Search(Run, true);
    Guard.lock();
    Run.State = TRun::Done;
    Guard.unlock();
    FChanged.notify_all();
  }
}

void TCvDfSplitSearch::Search(TRun& Run, bool OnCallingThread) {
  const int64_t Base = std::max<int64_t>(0, Run.Start - FParams.WindowSize);
  TReader Reader(*this, Base, Run.End + 2 * 258, OnCallingThread, &Run);
  if (Reader.WaitFor(Run.Start + 3) < Run.Start + 3) return;  // the input ends first
  TCvDfInputWindow Window(Reader, FParams.SourceSize, FParams.WindowSize, Run.ChainLimit, FFourByteChains);
  Window.SetThreeByteMatchReach(FParams.ThreeByteMatchReach);
  // The dictionary: every position before the start joins the chains at the first search.
  if (Run.Start > Base) {
    const int32_t Skip = static_cast<int32_t>(Run.Start - Base);
    Window.Advance(Skip, Skip);
  }
  // The driver's moves (see DeflateStaticDynamic), without the tokens. Each step moves on
  // at least one byte, so the records fit the room; they count once the run is done.
  uint32_t* const Steps = Run.Steps.get();
  uint32_t* Out = Steps;
  TCvDfMatchInfo Pending;
  TCvDfMatchInfo Found;
  int64_t Pos = Run.Start;
  const int64_t End = Run.End;
  const int32_t SufficientLength = Run.SufficientLength;
  const int32_t LazyLimit = Run.LazyLimit;
  uint32_t Count = 0;
  while (Pos < End && Window.KeyLength() == 3) {
    if ((++Count & 4095) == 0 && FStop) throw TStopped();
    const bool IsFound = Window.FindBestMatch(SufficientLength, Pending.Length, Found);
    if (!IsFound) Found.Length = 0;
    *Out++ = PackStep(Found);
    if (IsFound) {
      Pending = Found;
      Window.StepOne();
      ++Pos;
      if (Pending.Length >= LazyLimit) {
        Window.Advance(Pending.Length - 1, Pending.Length - 1);
        Pos += Pending.Length - 1;
        Pending.Length = 0;
      }
    } else if (Pending.Length != 0) {
      Window.Advance(Pending.Length - 1, Pending.Length - 2);
      Pos += Pending.Length - 1;
      Pending.Length = 0;
    } else {
      Window.StepOne();
      ++Pos;
    }
  }
  Run.StepCount = static_cast<size_t>(Out - Steps);
}

void TCvDfSplitSearch::GoLive() {
  const int64_t Base = std::max<int64_t>(0, FPos - FParams.WindowSize);
  FLive.reset();
  FLiveReader = std::make_unique<TReader>(*this, Base, INT64_MAX, true, nullptr);
  FLive = std::make_unique<TCvDfInputWindow>(*FLiveReader, FParams.SourceSize, FParams.WindowSize, FChainLimit,
                                             FFourByteChains);
  FLive->SetThreeByteMatchReach(FParams.ThreeByteMatchReach);
  if (FPos > Base) {
    const int32_t Skip = static_cast<int32_t>(FPos - Base);
    FLive->Advance(Skip, Skip);
  }
}

bool TCvDfSplitSearch::FindBestMatchSlowly(int32_t SufficientLength, const TCvDfMatchInfo& Pending,
                                           TCvDfMatchInfo& Match) {
  const int64_t X = FPos;
  const int64_t S = FParams.SegmentSize;
  // Meet the next run: the first step where its state is the driver's.
  while (FNext >= 0 && X >= FNext * S) {
    TRun& Run = Finished(FNext);
    const uint32_t* const Steps = Run.Steps.get();
    while (FCursorIndex < Run.StepCount && FCursorPos < X) {
      TCvDfMatchInfo Step;
      UnpackStep(Steps[FCursorIndex++], Step);
      if (Step.Length != 0) {
        FCursorPending = Step;
        ++FCursorPos;
        if (Step.Length >= Run.LazyLimit) {
          FCursorPos += Step.Length - 1;
          FCursorPending.Length = 0;
        }
      } else if (FCursorPending.Length != 0) {
        FCursorPos += FCursorPending.Length - 1;
        FCursorPending.Length = 0;
      } else {
        ++FCursorPos;
      }
    }
    if (FCursorIndex < Run.StepCount && Run.Generation == FGeneration) {
      if (FCursorPos != X || FCursorPending.Length != Pending.Length ||
          (Pending.Length != 0 && FCursorPending.Distance != Pending.Distance)) {
        break;  // not (yet) met: perhaps at a later step
      }
      // Met: from here on the run's results are the driver's.
      FLive.reset();
      FLiveReader.reset();
      {
        std::lock_guard<TCvDfLock> Guard(FLock);
        const size_t Below = std::min(FRuns.size(), static_cast<size_t>(FNext));
        for (size_t K = 0; K < Below; ++K) Retire(K);
      }
      FSourceRun = &Run;
      FReplay = Steps + FCursorIndex;
      FReplayEnd = Steps + Run.StepCount;
    } else if (FSourceRun != &Run) {
      // Its records end before meeting the driver: it is of no use.
      std::lock_guard<TCvDfLock> Guard(FLock);
      Retire(static_cast<size_t>(FNext));
    }
    ++FNext;
    FNextStart = FNext * S;
    FCursorIndex = 0;
    FCursorPos = FNext * S;
    FCursorPending = {};
  }

  if (!FLive) {
    if (FReplay < FReplayEnd) {
      UnpackStep(*FReplay++, Match);
      FLastLiteral = Match.Literal;
      return Match.Length != 0;
    }
    // The records end before the next run meets the driver: search on here.
    FSourceRun = nullptr;
    FReplay = FReplayEnd = nullptr;
    GoLive();
  }
  return FLive->FindBestMatch(SufficientLength, Pending.Length, Match);
}
