// Program entry: module start-up, the application object, the main window, the message
// loop, and module shut-down in reverse order.
#include <windows.h>

#include "Forms.h"
#include "MainForm.h"
#include "ProgramModules.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  try {
    TModuleLifetime Modules;
    Application().Initialize();
    TMain Main;  // the first window created: closing it ends the program
    Application().Run();
    return 0;
  } catch (const std::exception& Error) {
    MessageBoxA(nullptr, Error.what(), "MoveQUARVENFiles", MB_OK | MB_ICONERROR);
    return 1;
  }
}
