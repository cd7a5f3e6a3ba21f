// The identifier of the calling thread, as the operating system numbers it.
#pragma once

#include <cstdint>

uint32_t CurrentThreadId();
