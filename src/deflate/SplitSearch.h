// The match search of one input shared by two threads. The calling thread alone reads the
// source, in segments, with bounded read-ahead, and keeps the CRC-32. Every segment after
// the first is searched ahead ("a run"), by either thread, from its start with no pending
// match and the window before it as dictionary, with the limits in force when it begins,
// and the result of every search step is recorded. The driver loop takes its search results
// from here: from a live window (at the start, and wherever no run fits) or from a run's
// records, switching to the next run at the first step where that run's state (position and
// pending match) equals the driver's and its limits are the driver's. The search at a
// position depends only on the window's bytes, the look-ahead and the limits, so from that
// step on the run's results are the ones a single window would give. The limits change only
// by the text rule (SettingsChanged): runs begun before no longer count, and the search goes
// on live from there.
#pragma once

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "DeflateLocks.h"
#include "InputWindow.h"
#include "Streams.h"

class TCvDfSplitSearch {
public:
  struct TParams {
    int64_t SourceSize = 0;  // declared size: progress divisor and the four-byte table size
    int32_t WindowSize = 32768;
    int32_t SufficientLength = 0;
    int32_t LazyLimit = 0;
    int32_t ChainLimit = 0;
    int32_t ThreeByteMatchReach = 4096;
    int32_t SegmentSize = 256 * 1024;
    // How far a run searches past its segment's end to meet the next run.
    int32_t Overlap = 4096;
    std::function<void(int32_t)> OnProgressPercent;
  };

  // Starts the second thread; the source is read from its current position.
  TCvDfSplitSearch(TStream& Source, const TParams& Params);
  // Stops and joins the second thread, whatever state the search is in.
  ~TCvDfSplitSearch();
  TCvDfSplitSearch(const TCvDfSplitSearch&) = delete;
  TCvDfSplitSearch& operator=(const TCvDfSplitSearch&) = delete;

  // The driver's view, as of a window (see TCvDfInputWindow); Pending is the driver's
  // pending match.
  int32_t KeyLength() {
    if (FLive) return FLive->KeyLength();
    if (FPos + 3 <= FReadEnd) return 3;
    return TailKeyLength();
  }
  bool FindBestMatch(int32_t SufficientLength, const TCvDfMatchInfo& Pending, TCvDfMatchInfo& Match) {
    // Most steps: a record of the run being replayed, before the next run's start.
    if (FReplay < FReplayEnd && FPos < FNextStart) {
      const uint32_t Step = *FReplay++;
      Match.Length = static_cast<int32_t>(Step & 511);
      Match.Distance = static_cast<int32_t>((Step >> 9) & 0x7FFF) + 1;
      Match.Literal = FLastLiteral = static_cast<uint8_t>(Step >> 24);
      return Match.Length != 0;
    }
    return FindBestMatchSlowly(SufficientLength, Pending, Match);
  }
  void StepOne() {
    if (FLive) FLive->StepOne();
    Moved(1);
  }
  void Advance(int32_t Count, int32_t HashCount) {
    if (FLive) FLive->Advance(Count, HashCount);
    Moved(Count);
  }
  uint8_t CurrentByte() const { return FLive ? FLive->CurrentByte() : FLastLiteral; }
  uint8_t TakeByte();
  int64_t StreamOffset() const { return FPos; }
  void SetChainLimit(int32_t Value);
  // The text rule has changed the limits at the current position, before its search.
  void SettingsChanged(int32_t SufficientLength, int32_t LazyLimit, int32_t ChainLimit);
  // Reads exactly Count bytes at Offset of the source and restores the source position.
  void ReadSourceAt(void* Buffer, int32_t Count, int64_t Offset);
  // The CRC-32 of the whole source, which it reads to the end first.
  uint32_t FinalChecksum();

private:
  struct TRun;
  class TReader;
  class TStopped {};
  // Runs may begin up to this many segments ahead of the driver's. This bounds the memory:
  // segments from a window behind the driver to Ahead + 2 ahead, the records of the runs up
  // to Ahead ahead (4 bytes per step, at most a segment and the overlap each), and two
  // windows besides the live one. Two ahead keep the second thread as busy as three did
  // (one is slower: the threads wait for each other), with a run's records and a segment less.
  static constexpr int32_t Ahead = 2;
  static constexpr int32_t ProgressStep = 65536;

  void Moved(int32_t Count) {
    FPos += Count;
    if (FPos >= FNextEvent) Passed();
  }
  // The position has reached a segment or progress mark.
  void Passed();
  bool FindBestMatchSlowly(int32_t SufficientLength, const TCvDfMatchInfo& Pending, TCvDfMatchInfo& Match);
  int32_t TailKeyLength();
  // Reads segments until Target bytes are read or the source ends (calling thread only).
  void Pump(int64_t Target);
  int64_t ReadTarget() const;
  void FreeSegments();
  // Frees run K, keeping its records' memory for a later run (under the lock).
  void Retire(size_t K);
  void CopyOut(void* Buffer, int64_t Offset, int32_t Count) const;  // under the lock, or on the reading thread
  // Starts a live window at the driver's position. A pending match's position has been
  // searched, so the window needs only the bytes before; its first search inserts them all.
  void GoLive();
  // The run with index K, searched to its end (on this thread if no one has begun it).
  TRun& Finished(int64_t K);
  bool Claimable(int64_t K) const;
  // Makes run K, segment K searched with the limits in force now (under the lock).
  TRun& BeginRun(int64_t K);
  void Search(TRun& Run, bool OnCallingThread);
  // Records a run may write: one per byte of its segment and the overlap.
  size_t StepRoom() const { return static_cast<size_t>(FParams.SegmentSize) + FParams.Overlap; }
  void Worker();
  void CheckFailure();

  TStream& FSource;
  const int64_t FSourceStart;
  TParams FParams;
  bool FFourByteChains = false;

  // Shared with the second thread, under FLock.
  mutable TCvDfLock FLock;
  TCvDfCondition FChanged;
  std::deque<std::unique_ptr<uint8_t[]>> FSegments;  // the read segments kept, from FFirstSegment on
  int64_t FFirstSegment = 0;
  int64_t FReadEnd = 0;  // source bytes read (written by the calling thread only)
  bool FEnded = false;   // the source has ended at FReadEnd
  std::atomic<bool> FStop{false};
  // The limits of runs begun from now on, and their generation (a change makes a new one).
  int32_t FSufficientLength, FLazyLimit, FChainLimit;
  int32_t FGeneration = 0;
  int64_t FFirstRun = 1;       // the first run index that may still be met
  int64_t FNextUnclaimed = 1;  // runs are claimed in order
  int64_t FPosShared = 0;      // FPos, for the claim bound
  std::vector<std::unique_ptr<TRun>> FRuns;  // by index; null: none (yet)
  // Memory of freed segments and records, for the next ones: a new block of this size is
  // pages the system maps and clears each time.
  std::vector<std::unique_ptr<uint8_t[]>> FSpareSegments;
  std::vector<std::unique_ptr<uint32_t[]>> FSpareSteps;
  std::exception_ptr FFailure;
  // Time the second thread has spent searching. Who searches a run never changes its
  // records, so the split of the work may follow the clock.
  std::chrono::steady_clock::duration FWorkerBusy{};

  // The calling thread's own.
  const std::chrono::steady_clock::time_point FStartTime = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration FWaited{};  // waiting for the second thread
  uint32_t FCrc;
  int64_t FPos = 0;
  int64_t FNextEvent = 0;
  int64_t FNextProgress = ProgressStep;
  int64_t FNextSegment = 0;
  uint8_t FLastLiteral = 0;
  std::unique_ptr<TReader> FLiveReader;
  std::unique_ptr<TCvDfInputWindow> FLive;
  int64_t FLiveBase = 0;
  TRun* FSourceRun = nullptr;  // the run whose records are replayed, when not live
  const uint32_t* FReplay = nullptr;     // its next record
  const uint32_t* FReplayEnd = nullptr;  // the end of its records
  int64_t FNextStart = INT64_MAX;        // the start of the next run to meet
  // The next run to meet: its index and a cursor over its records (the state at the top of
  // record FCursorIndex).
  int64_t FNext = -1;
  size_t FCursorIndex = 0;
  int64_t FCursorPos = 0;
  TCvDfMatchInfo FCursorPending;

  std::thread FThread;
};
