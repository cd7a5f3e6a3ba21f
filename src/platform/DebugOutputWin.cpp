// The debugger output of Windows.
#include <windows.h>

#include "DebugOutput.h"

void PlatformDebugOutput(const std::string& Text) { OutputDebugStringA(Text.c_str()); }
