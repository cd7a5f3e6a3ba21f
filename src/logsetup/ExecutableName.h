// The running executable's file name, as the logging set-up and the log file name use it.
#pragma once

#include <string>

// The file name without its folder ("MoveQUARVENFiles.exe").
std::string RunningExecutableName();
// The same without its extension ("MoveQUARVENFiles").
std::string RunningExecutableBaseName();
