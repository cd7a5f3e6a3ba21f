// Program entry: module start-up, the application object, the main window, the message
// loop, and module shut-down in reverse order.
#include <windows.h>

#include <cstdlib>

#include "CommandLine.h"
#include "ExportRun.h"
#include "Files.h"
#include "Forms.h"
#include "Logging.h"
#include "MainForm.h"
#include "ProductName.h"
#include "ProgramModules.h"
#include "RunLog.h"
#include "Unattended.h"

namespace {
// The run as the command line asks for it: unattended, or the main window and its loop.
int Run(TCommandLine Line) {
  if (!Line.Log.empty() && Line.Error.empty()) {
    // The archive the run writes (the window's too, unless its user picks another) or checks.
    std::string Archive;
    if (!Line.Verify.empty()) {
      Archive = FullPathOf(Line.Verify);
    } else if (!Line.List) {
      Archive = Line.Archive.empty() ? DesktopArchivePath() : FullPathOf(Line.Archive);
    }
    const TRunLogPlace Place = JudgeRunLogPlace(Line.Log, Archive, Line.InstallDir);
    if (!Place.Refusal.empty()) {
      Line.Error = Place.Refusal;
    } else if (!Place.Path.empty()) {
      Line.Error = OpenRunLog(Place.Path);
    }
  }
  if (Line.Unattended() || Line.Help || !Line.Error.empty()) return RunUnattended(Line);
  Application().Initialize();
  TMain Main;  // the first window created: closing it ends the program
  // A relative /archive= path means the same place as it does unattended.
  if (!Line.Archive.empty()) Main.ArchivePath = FullPathOf(Line.Archive);
  if (!Line.InstallDir.empty()) Main.QvPath().SetText(Line.InstallDir);
  Application().Run();
  return 0;
}
}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  bool Silent = false;
  try {
    const TCommandLine Line = ProgramCommandLine();
    Silent = Line.Silent;
    TModuleLifetime Modules;
    int ExitCode = 1;
    try {
      ExitCode = Run(Line);
    } catch (const std::exception& Error) {
      LogRunStart(Line.Mode());
      LogAtLevel(std::string("The program stopped: ") + Error.what(), LogLevelError);
      LogRunEnd(ExitCode);
      CloseRunLog();
      throw;
    }
    LogRunEnd(ExitCode);
    CloseRunLog();
    return ExitCode;
  } catch (const std::exception& Error) {
    // /silent never shows a window: its exit code tells.
    if (!Silent) MessageBoxA(nullptr, Error.what(), ProductName, MB_OK | MB_ICONERROR);
    return 1;
  }
}
