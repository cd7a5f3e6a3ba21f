// The progress of long work on a window's taskbar button, as the system's own copy shows it.
#pragma once

#include <windows.h>

struct ITaskbarList3;

class TTaskbarProgress {
public:
  // Shows progress on Window's taskbar button. Where the system has no such button (no
  // shell, an older Windows, a window without a button) nothing is shown and nothing fails:
  // the progress window itself carries the same meters.
  explicit TTaskbarProgress(HWND Window);
  ~TTaskbarProgress();  // the button shows no progress again
  TTaskbarProgress(const TTaskbarProgress&) = delete;
  TTaskbarProgress& operator=(const TTaskbarProgress&) = delete;

  // Done of Total parts (a percentage: 100).
  void SetProgress(unsigned Done, unsigned Total = 100);
  // The work waits, say for the check: the button shows activity without a figure.
  void SetWaiting();
  bool Shown() const { return FTaskbar != nullptr; }

private:
  HWND FWindow;
  ITaskbarList3* FTaskbar = nullptr;
};
