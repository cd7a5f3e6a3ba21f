/*
 * Turns UTC file times into local ones by adding a bias that all callers share under one mutex,
 * measured anew from a real conversion once it is a second old.
 */
#include "LocalFileTime.h"

#include <mutex>

namespace {
LONGLONG Ticks(const FILETIME& Time) {
  return static_cast<LONGLONG>((static_cast<ULONGLONG>(Time.dwHighDateTime) << 32) | Time.dwLowDateTime);
}

FILETIME FileTimeOf(LONGLONG Value) {
  return FILETIME{static_cast<DWORD>(Value & 0xFFFFFFFF), static_cast<DWORD>(static_cast<ULONGLONG>(Value) >> 32)};
}

struct TBiasCache {
  std::mutex Lock;
  bool Known = false;
  ULONGLONG TakenAt = 0;  // GetTickCount64 when the bias was looked up
  LONGLONG Bias = 0;      // local minus UTC, in 100-nanosecond units
};
}  // namespace

FILETIME LocalFileTimeOf(const FILETIME& Utc) {
  static TBiasCache Cache;
  std::lock_guard<std::mutex> Guard(Cache.Lock);
  const ULONGLONG Now = GetTickCount64();
  if (!Cache.Known || Now - Cache.TakenAt >= 1000) {
    FILETIME Local;
    // A failed lookup returns Utc unconverted and leaves the cache untouched, so the next call
    // tries again.
    if (!FileTimeToLocalFileTime(&Utc, &Local)) return Utc;
    Cache.Known = true;
    Cache.TakenAt = Now;
    Cache.Bias = Ticks(Local) - Ticks(Utc);
    return Local;
  }
  return FileTimeOf(Ticks(Utc) + Cache.Bias);
}
