// The unattended export and listing of the command line, with output for the caller:
// the inherited standard output and error when they are usable (a file or a pipe), else
// the console of the program that started this one. Without either (started from the Run
// box or a shortcut), the usage and errors appear in a message box, except for /silent.
#pragma once

#include "CommandLine.h"

// Runs what the command line asks for without any window; returns the exit code.
int RunUnattended(const TCommandLine& Line);
