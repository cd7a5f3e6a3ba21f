// The main application running from an installation folder, for tests of what the export
// does meanwhile: the build's stand-in program, copied there as kvd.exe and started.
#pragma once

#include <windows.h>

#include <string>

#include "Handles.h"

// Copies the stand-in into Folder (with a backslash) as kvd.exe and returns its path.
std::string PlaceKvdStandIn(const std::string& Folder);

// A process of the program file Image, ended at the latest when this goes.
class TRunningKvd {
public:
  explicit TRunningKvd(const std::string& Image);
  ~TRunningKvd() { End(); }
  TRunningKvd(const TRunningKvd&) = delete;
  TRunningKvd& operator=(const TRunningKvd&) = delete;

  bool Started() const { return FProcess.Valid(); }
  DWORD Id() const { return FId; }
  // Ends the process and waits until it has gone.
  void End();

private:
  TKernelHandle FProcess;
  DWORD FId = 0;
};
