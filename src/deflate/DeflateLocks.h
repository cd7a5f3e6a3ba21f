// The lock and condition variable the compressor's two threads share: the system's slim
// kind on Windows (the toolchain's standard ones cost a round trip to the Wine server per
// wait and wake), the standard ones elsewhere. Both take std::unique_lock and a predicate.
#pragma once

#if defined(_WIN32)
#include "SlimLocks.h"
using TCvDfLock = TSlimLock;
using TCvDfCondition = TSlimCondition;
#else
#include <condition_variable>
#include <mutex>
using TCvDfLock = std::mutex;
using TCvDfCondition = std::condition_variable;
#endif
