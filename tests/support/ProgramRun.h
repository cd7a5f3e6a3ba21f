// Running a program of the build as a script would: its standard output and error read
// through pipes, its exit code, and a time limit so that a hang fails a test instead of
// stopping the run.
#pragma once

#include <windows.h>

#include <string>

struct TProgramRun {
  DWORD ExitCode = 999;  // 999: the program could not be started
  std::string Out, Err;
};

// Runs Program with Arguments. A run that has not ended after TimeoutMs is ended with exit
// code 998, and Err says so.
TProgramRun RunProgram(const std::string& Program, const std::string& Arguments, DWORD TimeoutMs = 60000);

// The folder of the running test program, with a backslash: the build's bin folder.
std::string TestProgramFolder();
