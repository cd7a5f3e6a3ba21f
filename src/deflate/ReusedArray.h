// The compressor's working arrays, kept from one run to the next. A save compresses
// thousands of small files one after another; fresh arrays of 16 to 160 KB for each file
// make the heap hand the same memory back to the system and take it again every time (a
// commit and a release, page faults to zero it, and on a machine with more than one
// processor an interruption of the others to forget the old mapping), which costs more than
// compressing a small file. Each slot keeps up to SparesPerSlot freed arrays for the runs
// that come next, on whatever thread: at most about 2.2 MB in all, freed when the program
// ends. (Not per thread: the toolchain's thread-local objects with destructors can run those
// destructors on storage the thread has already released.)
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <utility>

enum class TCvDfArraySlot { WindowBuffer, Heads, Chain, FourByteCounts, FourByteHeads, FourByteSlots, Tokens, Bits };

// An array of T whose memory goes back to the spares of Slot when it is freed, and comes
// from there when a spare has the same length. Its contents are undefined, as those of a
// new array made for overwriting: a user that needs zeros clears it.
template <typename T, TCvDfArraySlot Slot>
class TCvDfReusedArray {
public:
  TCvDfReusedArray() = default;
  ~TCvDfReusedArray() { Free(); }
  TCvDfReusedArray(const TCvDfReusedArray&) = delete;
  TCvDfReusedArray& operator=(const TCvDfReusedArray&) = delete;

  void Allocate(size_t Count) {
    Free();
    FArray = Spares().Take(Count);
    if (!FArray) FArray = std::make_unique_for_overwrite<T[]>(Count);
    FCount = Count;
  }

  T* get() const { return FArray.get(); }
  T& operator[](size_t Index) const { return FArray[Index]; }

private:
  static constexpr int SparesPerSlot = 4;  // as many as the save compresses at once

  // The freed arrays of this slot. Taking and giving back are a few pointer moves, guarded
  // by a spin lock: a waiting thread never sleeps on the system for them.
  class TSpares {
  public:
    std::unique_ptr<T[]> Take(size_t Count) {
      TGuard Guard(FBusy);
      for (TSpare& Spare : FSpares) {
        if (Spare.Array && Spare.Count == Count) return std::move(Spare.Array);
      }
      return nullptr;
    }
    // Keeps Array when there is room; otherwise it is freed (outside the lock).
    void GiveBack(std::unique_ptr<T[]> Array, size_t Count) {
      {
        TGuard Guard(FBusy);
        for (TSpare& Spare : FSpares) {
          if (!Spare.Array) {
            Spare.Array = std::move(Array);
            Spare.Count = Count;
            return;
          }
        }
      }
    }

  private:
    struct TSpare {
      std::unique_ptr<T[]> Array;
      size_t Count = 0;
    };
    class TGuard {
    public:
      explicit TGuard(std::atomic<bool>& Busy) : FBusy(Busy) {
        while (FBusy.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
      }
      ~TGuard() { FBusy.store(false, std::memory_order_release); }
      TGuard(const TGuard&) = delete;
      TGuard& operator=(const TGuard&) = delete;

    private:
      std::atomic<bool>& FBusy;
    };
    std::atomic<bool> FBusy{false};
    TSpare FSpares[SparesPerSlot];
  };

  static TSpares& Spares() {
    static TSpares Instance;
    return Instance;
  }

  void Free() {
    if (!FArray) return;
    Spares().GiveBack(std::move(FArray), FCount);
    FCount = 0;
  }

  std::unique_ptr<T[]> FArray;
  size_t FCount = 0;
};
