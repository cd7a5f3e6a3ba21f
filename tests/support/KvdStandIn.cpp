// The main application's stand-in: a Windows program that only waits, so that a test can
// run it as kvd.exe from an installation folder and end it when it likes. It ends by
// itself after two minutes, so that a test that stops early leaves nothing running.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Sleep(120000);
  return 0;
}
