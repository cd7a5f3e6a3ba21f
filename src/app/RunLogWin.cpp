// The run's start and end rows, and the run's own log file.
#include "RunLog.h"

#include <windows.h>

#include <memory>

#include "CodePages.h"
#include "Format.h"
#include "LogFileAppenders.h"
#include "Logging.h"
#include "Paths.h"
#include "QUARVENLogFileLogger.h"
#include "QvVersion.h"
#include "SystemErrors.h"
#include "SystemVersion.h"

namespace {
std::shared_ptr<TLogFileAppender> RunLogFile;
bool RunStarted = false;

// The Windows the program runs on: its kind and, where the system tells them, the version
// numbers and the build.
std::string WindowsText() {
  std::string Text = WindowsKindNames[GetWindowsKind()];
  using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  // ntdll is always loaded in every process: no library is loaded by name here.
  const HMODULE Ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto RtlGetVersion =
      Ntdll ? reinterpret_cast<TRtlGetVersion>(reinterpret_cast<void*>(GetProcAddress(Ntdll, "RtlGetVersion")))
            : nullptr;
  OSVERSIONINFOW Version{};
  Version.dwOSVersionInfoSize = sizeof Version;
  if (RtlGetVersion && RtlGetVersion(&Version) == 0) {
    Text += Format(" (version %d.%d, build %d)", static_cast<int>(Version.dwMajorVersion),
                   static_cast<int>(Version.dwMinorVersion), static_cast<int>(Version.dwBuildNumber));
  }
  return Text;
}
}  // namespace

std::string OpenRunLog(const std::string& Path) {
  // Asked first, so that a wrong place is said at once and not in the framework's notes.
  HANDLE File = CreateFileA(Path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File == INVALID_HANDLE_VALUE) {
    const DWORD Error = GetLastError();
    // A run writes its log alone: rows of two runs in one table could not be read.
    if (Error == ERROR_SHARING_VIOLATION || Error == ERROR_LOCK_VIOLATION) {
      return "The log file \"" + Path + "\" is in use by another program (another run of this one, perhaps): " +
             "give another file, or start this run again when that one has ended.";
    }
    return "The log file \"" + Path + "\" cannot be written (" + SysErrorMessage(Error) +
           "): give a file in a folder that exists and that you may write to.";
  }
  CloseHandle(File);
  auto Appender = std::make_shared<TLogFileAppender>();
  Appender->SetName("run log");
  Appender->SetOption("append", "yes");
  OpenHTMLLog(*Appender, Path);
  RunLogFile = Appender;
  SetRunLog(Appender);
  return std::string();
}

void CloseRunLog() {
  SetRunLog(nullptr);
  if (RunLogFile) RunLogFile->Close();
  RunLogFile.reset();
}

void LogRunStart(const std::string& Mode) {
  if (RunStarted) return;
  RunStarted = true;
  const std::wstring Line = GetCommandLineW();
  bool Exact = true;
  const std::string Ansi = ExactAnsiOf(Line, Exact);
  const std::string Start = Format("MoveQUARVENFiles %s runs as %s on %s; command line: ", QV_VERSION_TEXT, Mode,
                                   WindowsText());
  // The HTML log shows the command line as typed where the code page cannot hold it.
  if (Exact) {
    LogAtLevel(Start + Ansi, LogLevelInfo);
  } else {
    LogAtLevel(Start + Ansi, Start + Utf8Of(Line), LogLevelInfo);
  }
}

void LogRunEnd(int ExitCode) {
  if (RunStarted) LogAtLevel(Format("Exit code %d", ExitCode), LogLevelInfo);
}
