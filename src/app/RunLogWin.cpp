// The run's start and end rows, and the run's own log file.
#include "RunLog.h"

#include <windows.h>

#include <memory>
#include <optional>

#include "ArchiveTarget.h"
#include "CodePages.h"
#include "ExportRun.h"
#include "Files.h"
#include "Format.h"
#include "LogFileAppenders.h"
#include "Logging.h"
#include "MainForm.h"
#include "Paths.h"
#include "QUARVENLogFileLogger.h"
#include "QvVersion.h"
#include "StoredNames.h"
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

// True when the files First and Second are one: by their long, full names, or by what
// they are when both exist (an 8.3 name, another drive letter or a link to the same file).
bool SameFile(const std::string& First, const std::string& Second) {
  if (SameIgnoringAsciiCase(LongPathOf(First), LongPathOf(Second))) return true;
  const std::optional<TFileIdentity> A = IdentityOf(First);
  const std::optional<TFileIdentity> B = A ? IdentityOf(Second) : std::nullopt;
  return A && B && *A == *B;
}
}  // namespace

TRunLogPlace JudgeRunLogPlace(const std::string& Log, const std::string& Archive, const std::string& InstallFolder) {
  // Opening a device name opens the device, in every folder: NUL swallows the log, AUX or
  // COM1 would send it to a port, and the log's folder "\\.\" cannot be made.
  if (IsDeviceName(Log)) {
    const std::string Name = FileNameOf(Log);
    // Every device name starts with its ASCII letters; only NUL's start with "NUL".
    if (SameIgnoringAsciiCase(std::string_view(Name).substr(0, 3), "NUL")) return {};
    return {std::string(), "The log file \"" + Log + "\" names a device of the system (" + Name +
                               "), not a file: give a file name for the log, or NUL for none."};
  }
  const std::string Path = FullPathOf(Log);
  const auto Refused = [&](const std::string& Why) {
    return TRunLogPlace{std::string(), "The log file \"" + Path + "\" " + Why};
  };
  const DWORD Attributes = GetFileAttributesA(Path.c_str());
  if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Refused("is a folder: give a file name in it for the log (" + JoinPath(Path, "run.html") + ", say).");
  }
  if (!Archive.empty()) {
    if (SameFile(Path, Archive)) {
      return Refused("is the archive of this run: give the log another name (" + JoinPath(FolderOf(Path), "run.html") +
                     ", say).");
    }
    if (SameFile(Path, ArchiveLockName(Archive))) {
      return Refused("is the lock file that an export keeps beside the archive \"" + Archive +
                     "\": give the log another name (" + JoinPath(FolderOf(Path), "run.html") + ", say).");
    }
  }
  const std::string Installation = InstallFolder.empty() ? std::string() : IncludeTrailingBackslash(InstallFolder);
  // Only a folder that holds kvd.exe is an installation: the run refuses any other itself,
  // and its log says so.
  if (!Installation.empty() && FileExists(Installation + MainApplicationExe) && DirectoryExists(FolderOf(Path))) {
    std::string BaseFolder;
    try {
      BaseFolder = ResolveBaseFolder(Installation);
    } catch (const std::exception&) {
      // No settings folder: the run stops on it and says so; the installation is still
      // judged.
    }
    const TCollectedFolder Holding = CollectedFolderHolding(Path, Installation, BaseFolder);
    if (!Holding.What.empty()) {
      return Refused("would lie in the " + Holding.What + " \"" + Holding.Folder +
                     "\", whose files the export collects: give a place outside it for the log (the Desktop, say).");
    }
  }
  return {Path, std::string()};
}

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
  try {
    OpenHTMLLog(*Appender, Path);
  } catch (const std::exception& Error) {
    // Said as a bad argument, on the run's own output: never in a window of its own.
    return "The log file \"" + Path + "\" cannot be written (" + Error.what() +
           "): give a file in a folder that exists and that you may write to.";
  }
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
