// The Windows thread id.
#include <windows.h>

#include "ThreadId.h"

uint32_t CurrentThreadId() { return GetCurrentThreadId(); }
