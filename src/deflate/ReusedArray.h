// The compressor's working arrays, kept per thread from one run to the next. A save
// compresses thousands of small files one after another on the same threads; fresh arrays
// of 16 to 160 KB for each file make the heap hand the same memory back to the system and
// take it again every time (a commit and a release, page faults to zero it, and on a
// machine with more than one processor an interruption of the others to forget the old
// mapping), which costs more than compressing a small file. Each slot of each thread keeps
// at most one array: at most about 600 KB per thread that has compressed, freed when the
// thread ends.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

enum class TCvDfArraySlot { WindowBuffer, Heads, Chain, FourByteCounts, FourByteHeads, FourByteSlots, Tokens, Bits };

// An array of T whose memory goes back to the thread's spare for Slot when it is freed, and
// comes from there when the spare has the same length. Its contents are undefined, as those
// of a new array made for overwriting: a user that needs zeros clears it.
template <typename T, TCvDfArraySlot Slot>
class TCvDfReusedArray {
public:
  TCvDfReusedArray() = default;
  explicit TCvDfReusedArray(size_t Count) { Allocate(Count); }
  ~TCvDfReusedArray() { Free(); }
  TCvDfReusedArray(const TCvDfReusedArray&) = delete;
  TCvDfReusedArray& operator=(const TCvDfReusedArray&) = delete;

  void Allocate(size_t Count) {
    Free();
    TSpare& Spare = SpareOfThread();
    if (Spare.Array && Spare.Count == Count) {
      FArray = std::move(Spare.Array);
    } else {
      FArray = std::make_unique_for_overwrite<T[]>(Count);
    }
    FCount = Count;
  }

  T* get() const { return FArray.get(); }
  T& operator[](size_t Index) const { return FArray[Index]; }

private:
  struct TSpare {
    std::unique_ptr<T[]> Array;
    size_t Count = 0;
  };

  static TSpare& SpareOfThread() {
    thread_local TSpare Spare;
    return Spare;
  }

  void Free() {
    if (!FArray) return;
    TSpare& Spare = SpareOfThread();
    Spare.Array = std::move(FArray);  // a spare of another length is let go
    Spare.Count = FCount;
  }

  std::unique_ptr<T[]> FArray;
  size_t FCount = 0;
};
