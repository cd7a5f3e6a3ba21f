// The taskbar button's progress through the shell's taskbar list.
#include "TaskbarProgress.h"

#include <shobjidl.h>

// Drives the taskbar button through a COM object that the constructor creates and the destructor
// releases. FTaskbar is set only once HrInit succeeds; while it is null the other methods do
// nothing. COM must already be initialized on the calling thread, or creation fails.
TTaskbarProgress::TTaskbarProgress(HWND Window) : FWindow(Window) {
  if (!Window) return;
  ITaskbarList3* Taskbar = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                              reinterpret_cast<void**>(&Taskbar)))) {
    return;
  }
  if (FAILED(Taskbar->HrInit())) {
    Taskbar->Release();
    return;
  }
  FTaskbar = Taskbar;
}

TTaskbarProgress::~TTaskbarProgress() {
  if (!FTaskbar) return;
  FTaskbar->SetProgressState(FWindow, TBPF_NOPROGRESS);
  FTaskbar->Release();
}

void TTaskbarProgress::SetProgress(unsigned Done, unsigned Total) {
  if (!FTaskbar) return;
  // Ends the indeterminate state that SetWaiting may have left.
  FTaskbar->SetProgressState(FWindow, TBPF_NORMAL);
  FTaskbar->SetProgressValue(FWindow, Done, Total);
}

void TTaskbarProgress::SetWaiting() {
  if (FTaskbar) FTaskbar->SetProgressState(FWindow, TBPF_INDETERMINATE);
}
