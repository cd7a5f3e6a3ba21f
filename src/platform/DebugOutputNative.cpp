// Outside Windows there is no debugger output: the text goes to standard error.
#include <cstdio>

#include "DebugOutput.h"

void PlatformDebugOutput(const std::string& Text) {
  std::fputs(Text.c_str(), stderr);
  std::fputc('\n', stderr);
}
