// Program entry: module start-up, the application object, the main window, the message
// loop, and module shut-down in reverse order.
#include <windows.h>

#include <cstdlib>

#include "CommandLine.h"
#include "Files.h"
#include "Forms.h"
#include "MainForm.h"
#include "ProgramModules.h"
#include "Unattended.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  bool Silent = false;
  try {
    const TCommandLine Line = ProgramCommandLine();
    Silent = Line.Silent;
    TModuleLifetime Modules;
    if (Line.Unattended() || Line.Help || !Line.Error.empty()) return RunUnattended(Line);
    Application().Initialize();
    TMain Main;  // the first window created: closing it ends the program
    // A relative /archive= path means the same place as it does unattended.
    if (!Line.Archive.empty()) Main.ArchivePath = FullPathOf(Line.Archive);
    if (!Line.InstallDir.empty()) Main.QvPath().SetText(Line.InstallDir);
    Application().Run();
    return 0;
  } catch (const std::exception& Error) {
    // /silent never shows a window: its exit code tells.
    if (!Silent) MessageBoxA(nullptr, Error.what(), "MoveQUARVENFiles", MB_OK | MB_ICONERROR);
    return 1;
  }
}
