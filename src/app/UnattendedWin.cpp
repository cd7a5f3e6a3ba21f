// Unattended export and listing.
#include <windows.h>

#include <algorithm>
#include <atomic>

#include "ArchiveErrors.h"
#include "CodePages.h"
#include "ArchiveTarget.h"
#include "ExportRun.h"
#include "FileStream.h"
#include "Files.h"
#include "Format.h"
#include "ListOfUserConfigurableKVDFiles.h"
#include "Logging.h"
#include "MainForm.h"
#include "ProductName.h"
#include "RunLog.h"
#include "StatusForm.h"
#include "SystemErrors.h"
#include "TextCompare.h"
#include "Unattended.h"
#include "ZipArchive.h"
#include "ZipCheck.h"

namespace {
// Set by Ctrl+C or Ctrl+Break in the console; the save stops at its next progress report.
std::atomic<bool> Interrupted{false};

BOOL WINAPI StopOnInterrupt(DWORD Event) {
  if (Event != CTRL_C_EVENT && Event != CTRL_BREAK_EVENT) return FALSE;
  Interrupted = true;
  return TRUE;  // handled: the process is not ended on the spot, which would leave the new file
}

bool Usable(HANDLE Handle) {
  return Handle && Handle != INVALID_HANDLE_VALUE && GetFileType(Handle) != FILE_TYPE_UNKNOWN;
}

// Standard output and error as the caller can read them.
class TCallerOutput {
public:
  TCallerOutput() : FOut(GetStdHandle(STD_OUTPUT_HANDLE)), FErr(GetStdHandle(STD_ERROR_HANDLE)) {
    if (Usable(FOut) && Usable(FErr)) return;
    // A GUI program has no console of its own: write to the one it was started from.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    HANDLE Console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (!Usable(Console)) return;
    FConsole.Reset(Console);
    if (!Usable(FOut)) FOut = Console;
    if (!Usable(FErr)) FErr = Console;
  }
  void Out(const std::string& Line) { Write(FOut, Line, WideOf(Line, CP_ACP)); }
  void Err(const std::string& Line) { Write(FErr, Line, WideOf(Line, CP_ACP)); }
  // Line on standard error, given in the ANSI code page (Ansi) and as UTF-16 (Wide), for
  // names the code page cannot hold.
  void Err(const std::string& Ansi, const std::wstring& Wide) { Write(FErr, Ansi, Wide); }
  bool OutReaches() const { return Usable(FOut); }
  bool ErrReaches() const { return Usable(FErr); }

private:
  // A console shows the wide text, whatever its own code page (as a rule the OEM one, in
  // which the ANSI bytes of a user folder with an umlaut would be garbled); a file or pipe
  // gets the ANSI bytes, which a script reads in the system's code page.
  template <typename TText>
  static TText WithCrLf(const TText& Text) {
    TText Lines;
    for (auto C : Text) {
      if (C == '\n') Lines += '\r';
      Lines += C;
    }
    Lines += '\r';
    Lines += '\n';
    return Lines;
  }
  static void Write(HANDLE Handle, const std::string& Ansi, const std::wstring& Wide) {
    if (!Usable(Handle)) return;
    DWORD Mode = 0, Written = 0;
    if (GetConsoleMode(Handle, &Mode)) {
      const std::wstring Lines = WithCrLf(Wide);
      WriteConsoleW(Handle, Lines.data(), static_cast<DWORD>(Lines.size()), &Written, nullptr);
    } else {
      const std::string Lines = WithCrLf(Ansi);
      WriteFile(Handle, Lines.data(), static_cast<DWORD>(Lines.size()), &Written, nullptr);
    }
  }
  HANDLE FOut;
  HANDLE FErr;
  TKernelHandle FConsole;
};

// "Not included: NAME (CAUSE)", with the name as it is on disk where the code page lacks it.
void ReportLeftOut(const TLeftOutFile& File, TCallerOutput& Output) {
  const std::string Cause = " (" + File.Cause + ")";
  const std::wstring Name = File.NameOnDisk.empty() ? WideOf(File.StoredName, CP_ACP) : WideOf(File.NameOnDisk, CP_UTF8);
  Output.Err("Not included: " + File.StoredName + Cause, L"Not included: " + Name + WideOf(Cause, CP_ACP));
}

int64_t SizeOfFile(const std::string& Path) {
  WIN32_FILE_ATTRIBUTE_DATA Data;
  if (!GetFileAttributesExA(Path.c_str(), GetFileExInfoStandard, &Data)) return -1;
  return (static_cast<int64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow;
}

// What the export would collect, one line per file: stored name, a tab, the size.
// A file that comes from the VirtualStore (the copy Quarven reads) is marked in a third
// column.
int ListCollection(const std::string& InstallFolder, const std::string& BaseFolder, TCallerOutput& Output) {
  TMemoryStream Nowhere;  // the listing writes no archive
  TCvZipArchive Archive(Nowhere, "listing");
  Archive.SetStoreOptions(TCvStoreOptions{soStripDrive, soRemoveDots});
  Archive.SetBaseDirectory(BaseFolder);
  Archive.AddFilesByMask(AddSamplesFolderMasks(GetUserConfigurableFileMasks()), GetExcludedFileMasks(), 0);
  const std::string StoreFolder = QuarvenVirtualStoreFolder(InstallFolder, BaseFolder);
  UseVirtualStoreCopies(Archive, StoreFolder);
  const std::vector<std::string> FromStore = VirtualStoreCopies(StoreFolder);
  // An item whose full path is too long for the system keeps its path relative to the base
  // folder, as the save opens it: ask from there.
  TCurrentFolder Base(BaseFolder);
  for (int I = 0; I < Archive.Count(); ++I) {
    const TCvArchiveItem& Item = Archive.Item(I);
    const bool Copy = std::any_of(FromStore.begin(), FromStore.end(),
                                  [&](const std::string& Name) { return SameTextIgnoringCase(Name, Item.StoredName()); });
    Output.Out(Format("%s\t%d%s", Item.StoredName(), SizeOfFile(Item.DiskPath), Copy ? "\tVirtualStore" : ""));
  }
  return ExitArchived;
}
}  // namespace

namespace {
// Started from the Run box or a shortcut, the program has no console and its output
// would go nowhere: the usage and errors are shown in a message box instead. Never for
// /silent, which must not show any window; there the exit code and the log tell.
class TTeller {
public:
  TTeller(TCallerOutput& Output, bool Silent) : FOutput(Output), FSilent(Silent) {}
  // Text for the user to read: the usage, or what a check found.
  void Inform(const std::string& Text) {
    if (FOutput.OutReaches()) {
      FOutput.Out(Text);
    } else if (!FSilent) {
      MessageBoxA(nullptr, Text.c_str(), Caption, MB_OK | MB_ICONINFORMATION);
    }
  }
  // Text, and the log: a run without a console and without a window (/silent from a
  // scheduled task) leaves its reason there. Usage is what follows Text, left out of the log.
  void Error(const std::string& Text, const std::string& Usage = std::string()) {
    LogAtLevel(Text, LogLevelError);
    ShowError(Usage.empty() ? Text : Text + "\n\n" + Usage);
  }
  // The same without the log, for what the export has logged itself.
  void ShowError(const std::string& Text) {
    if (FOutput.ErrReaches()) {
      FOutput.Err(Text);
    } else if (!FSilent) {
      MessageBoxA(nullptr, Text.c_str(), Caption, MB_OK | MB_ICONERROR);
    }
  }

private:
  static constexpr const char* Caption = ProductName;
  TCallerOutput& FOutput;
  bool FSilent;
};

// The export's result as a script reads it: the archive and its count on standard output,
// each file left out on standard error; a failure on standard error (with the usage when
// the archive's place was refused, as for any bad argument).
void ReportExportResult(const TExportResult& Result, TCallerOutput& Output, TTeller& Tell) {
  switch (Result.Outcome) {
    case eoArchived:
    case eoFilesLeftOut:
      Output.Out(Format("Archive written and checked: %s (%d of %d settings files from %s)", Result.ArchivePath,
                        Result.Archived, Result.Archived + static_cast<int>(Result.LeftOut.size()), Result.BaseFolder));
      for (const TLeftOutFile& F : Result.LeftOut) ReportLeftOut(F, Output);
      break;
    case eoCancelled:
      Tell.ShowError("Export stopped (Ctrl+C): the new archive is deleted, the previous one is kept.");
      break;
    case eoRefused:
      Tell.ShowError(Result.Message + "\n\n" + CommandLineUsage());
      break;
    case eoFailed:
      Tell.ShowError("Export failed: " + Result.Message);
      break;
  }
}

// Checks the archive at Path with the check the export gives its own new archive: every
// record read, every entry inflated against its size and CRC-32. A copy carried over a
// network or on a stick may have been damaged on the way.
// What Handle is when it is not a file on a disk, for the message ("a folder", "a pipe");
// empty for a disk file. Asked before any read: a pipe whose server never writes would
// hold the read for ever.
std::string NotADiskFile(HANDLE Handle) {
  switch (GetFileType(Handle)) {
    case FILE_TYPE_DISK: break;
    case FILE_TYPE_PIPE: return "a pipe";
    case FILE_TYPE_CHAR: return "a device";
    default: return "no file on a disk";
  }
  BY_HANDLE_FILE_INFORMATION Info;
  if (GetFileInformationByHandle(Handle, &Info) && (Info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return "a folder";
  }
  return std::string();
}

int VerifyArchive(const std::string& Path, TTeller& Tell) {
  // Opened for backup as well, so that a folder opens and is named as one; never
  // overlapped, never waiting for a pipe's server.
  HANDLE Opened = CreateFileA(Path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (Opened == INVALID_HANDLE_VALUE) {
    const DWORD Code = GetLastError();
    Tell.Error("The archive cannot be checked: Cannot open file \"" + Path + "\". " + SysErrorMessage(Code));
    return ExitFailed;
  }
  TFileHandle Handle(Opened);
  const std::string Kind = NotADiskFile(Handle.Get());
  if (!Kind.empty()) {
    Tell.Error("\"" + Path + "\" is " + Kind + ", not an archive file: give the file that the export wrote, " +
               ExportArchiveName + " unless it was named otherwise.");
    return ExitFailed;
  }
  auto File = std::make_unique<TFileStream>(Path, std::move(Handle));
  // Two readers, each at its own place in the file: a second processor checks the later entries.
  TFileReadAtStream First(Path, File->Handle());
  TFileReadAtStream Second(Path, File->Handle());
  TReadBufferedStream BufferedFirst(First);
  TReadBufferedStream BufferedSecond(Second);
  try {
    const size_t Entries = CheckZipArchive(BufferedFirst, &BufferedSecond);
    LogAtLevel(Format("Archive checked: %s, %d entries, sound", Path, static_cast<int64_t>(Entries)), LogLevelInfo);
    Tell.Inform(Format(Entries == 1 ? "Archive checked: %d settings file, sound" : "Archive checked: %d settings files, sound",
                       static_cast<int64_t>(Entries)));
    return ExitArchived;
  } catch (const ECvNotAZipArchive&) {
    Tell.Error("\"" + Path + "\" is not an archive (it has no ZIP end record): give the file that the export wrote, " +
               ExportArchiveName + " unless it was named otherwise.");
    return ExitFailed;
  } catch (const ECvZipNotSupported& Failure) {
    Tell.Error("\"" + Path + "\" is a kind of ZIP archive that this program does not write or read (" +
               Failure.what() + "): it did not come from the export.");
    return ExitFailed;
  } catch (const ECvZipEntryRefused& Failure) {
    Tell.Error("The archive \"" + Path + "\" must not be restored (" + Failure.what() +
               "): the export writes no such archive; export the settings on the old computer again.");
    return ExitFailed;
  } catch (const ECvZipCheckFailed& Failure) {
    Tell.Error("The archive \"" + Path + "\" is damaged (" + Failure.what() +
               "): copy it again from the old computer, or export the settings there again.");
    return ExitFailed;
  }
}
}  // namespace

int RunUnattended(const TCommandLine& Line) {
  TCallerOutput Output;
  TTeller Tell(Output, Line.Silent);
  if (Line.Help) {
    Tell.Inform(CommandLineUsage());
    return ExitArchived;
  }
  LogRunStart(Line.Mode());
  if (!Line.Error.empty()) {
    Tell.Error(Line.Error, CommandLineUsage());
    return ExitBadArguments;
  }
  if (!Line.Verify.empty()) return VerifyArchive(FullPathOf(Line.Verify), Tell);
  const std::string Folder = IncludeTrailingBackslash(Line.InstallDir);
  // kvd.exe in the folder must fit in MAX_PATH - 1, which Windows counts in UTF-16 units
  // (a Japanese character is two bytes and one unit); the message calls them characters.
  const size_t Longest = MAX_PATH - 1 - std::string(MainApplicationExe).size();
  const size_t Length = PathLengthOf(Folder);
  if (Length > Longest) {
    Tell.Error(Format("The folder \"%s\" has a path of %d characters, too long for this program (at most %d): "
                      "give a shorter path to the same folder (a mapped drive, say).",
                      Line.InstallDir, static_cast<int>(Length), static_cast<int>(Longest)),
               CommandLineUsage());
    return ExitBadArguments;
  }
  if (!DirectoryExists(Line.InstallDir) || !FileExists(Folder + MainApplicationExe)) {
    Tell.Error("The folder \"" + Line.InstallDir + "\" does not hold " + MainApplicationExe +
                   ": give the folder in which Quarven is installed.",
               CommandLineUsage());
    return ExitBadArguments;
  }
  try {
    const std::string BaseFolder = ResolveBaseFolder(Folder);
    if (Line.List) return ListCollection(Folder, BaseFolder, Output);
    const std::string NotExported = VirtualStoreNotExportedNote(Folder, BaseFolder);
    if (!NotExported.empty()) Output.Err("Note: " + NotExported + ".");

    // A script cannot be asked to wait: it is told, and the export goes on.
    const std::vector<uint32_t> Running = RunningMainApplication(Folder);
    if (!Running.empty()) {
      const std::string Text = MainApplicationRunningText(Running);
      Output.Err("Warning: " + Text + ": its latest settings may not be saved yet, and files it holds open may be left "
                 "out. Close it and export again to be sure.");
      LogAtLevel(Text + " while exporting unattended", LogLevelWarn);
    }

    const std::string ArchivePath = Line.Archive.empty() ? DesktopArchivePath() : FullPathOf(Line.Archive);
    TCvZipper Zipper;
    // Ctrl+C in the console the script runs in reaches this program only when it is
    // attached to that console, even with its output redirected.
    AttachConsole(ATTACH_PARENT_PROCESS);
    Interrupted = false;
    SetConsoleCtrlHandler(StopOnInterrupt, TRUE);
    Zipper.OnArchiveProgress = [](TCvArchive&, uint8_t, bool& Abort) { Abort = Interrupted; };
    Zipper.OnArchiveItemProgress = [](TCvArchive&, TCvArchiveItem*, uint8_t, bool& Abort) { Abort = Interrupted; };
    // Ctrl+C is honoured until the archive is put in place; after that it is done.
    const auto StopWhenInterrupted = [] {
      if (Interrupted) throw ECvUserAbort();
    };
    const TExportResult Result = ExportSettings(Zipper, BaseFolder, ArchivePath, StopWhenInterrupted,
                                                StopWhenInterrupted);
    ReportExportResult(Result, Output, Tell);
    return Result.ExitCode();
  } catch (const std::exception& Error) {
    Tell.Error(std::string("Export failed: ") + Error.what());
    return ExitFailed;
  }
}
