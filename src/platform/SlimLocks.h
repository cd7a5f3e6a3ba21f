// A lock and a condition variable of the system's slim kind (SRW lock, condition
// variable), with the member names of the standard ones so that std::lock_guard and
// std::unique_lock take them. Waiting and waking stay inside the process. The standard
// std::mutex and std::condition_variable of this toolchain's thread library wait on
// semaphores, and under Wine every wait and every wake of those is a round trip to the
// server: thousands of them when a save hands small files between threads.
#pragma once

#include <windows.h>

#include <chrono>
#include <mutex>

class TSlimLock {
public:
  TSlimLock() = default;
  TSlimLock(const TSlimLock&) = delete;
  TSlimLock& operator=(const TSlimLock&) = delete;

  void lock() { AcquireSRWLockExclusive(&FLock); }
  void unlock() { ReleaseSRWLockExclusive(&FLock); }
  SRWLOCK* Native() { return &FLock; }

private:
  SRWLOCK FLock = SRWLOCK_INIT;
};

class TSlimCondition {
public:
  TSlimCondition() = default;
  TSlimCondition(const TSlimCondition&) = delete;
  TSlimCondition& operator=(const TSlimCondition&) = delete;

  void notify_all() { WakeAllConditionVariable(&FCondition); }

  // Waits, letting go of the lock meanwhile, until Ready holds.
  template <typename TPredicate>
  void wait(std::unique_lock<TSlimLock>& Guard, TPredicate Ready) {
    while (!Ready()) SleepConditionVariableSRW(&FCondition, Guard.mutex()->Native(), INFINITE, 0);
  }

  // As wait, for at most Timeout: Ready's value at the end.
  template <typename TPredicate>
  bool wait_for(std::unique_lock<TSlimLock>& Guard, std::chrono::milliseconds Timeout, TPredicate Ready) {
    const ULONGLONG End = GetTickCount64() + static_cast<ULONGLONG>(Timeout.count());
    while (!Ready()) {
      const ULONGLONG Now = GetTickCount64();
      if (Now >= End) return Ready();
      SleepConditionVariableSRW(&FCondition, Guard.mutex()->Native(), static_cast<DWORD>(End - Now), 0);
    }
    return true;
  }

private:
  CONDITION_VARIABLE FCondition = CONDITION_VARIABLE_INIT;
};
