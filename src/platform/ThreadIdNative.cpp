// The kernel's thread id outside Windows.
#include <sys/syscall.h>
#include <unistd.h>

#include "ThreadId.h"

uint32_t CurrentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }
