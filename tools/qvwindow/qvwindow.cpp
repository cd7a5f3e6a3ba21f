// qvwindow: waits for or closes a top-level window by its exact caption, for scripts that
// drive the program under Wine.
//   qvwindow wait  "Caption" [seconds]   exit 0 once the window is visible, 1 on timeout
//   qvwindow close "Caption"             sends WM_CLOSE; exit 0 when a window got it
//   qvwindow click "Caption" "Button"    presses the window's button with that text
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: qvwindow wait|close|click \"Caption\" [seconds | \"Button\"]\n");
    return 2;
  }
  const char* Caption = argv[2];
  if (std::strcmp(argv[1], "wait") == 0) {
    int Seconds = argc > 3 ? std::atoi(argv[3]) : 30;
    for (int Tick = 0; Tick < Seconds * 10; ++Tick) {
      HWND Window = FindWindowA(nullptr, Caption);
      if (Window && IsWindowVisible(Window)) return 0;
      Sleep(100);
    }
    std::fprintf(stderr, "qvwindow: no window \"%s\" after %d s\n", Caption, Seconds);
    return 1;
  }
  if (std::strcmp(argv[1], "close") == 0) {
    HWND Window = FindWindowA(nullptr, Caption);
    if (!Window) return 1;
    PostMessageA(Window, WM_CLOSE, 0, 0);
    return 0;
  }
  if (std::strcmp(argv[1], "click") == 0 && argc > 3) {
    HWND Window = FindWindowA(nullptr, Caption);
    HWND Button = Window ? FindWindowExA(Window, nullptr, "Button", argv[3]) : nullptr;
    if (!Button) {
      std::fprintf(stderr, "qvwindow: no button \"%s\" in \"%s\"\n", argv[3], Caption);
      return 1;
    }
    PostMessageA(Button, BM_CLICK, 0, 0);
    return 0;
  }
  std::fprintf(stderr, "qvwindow: unknown command %s\n", argv[1]);
  return 2;
}
