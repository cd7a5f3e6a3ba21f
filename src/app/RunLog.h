// The story of one run in the log: how the program ran (window, /silent, /list, /verify),
// its command line and the Windows it ran on at the start, its exit code at the end; and
// the run's own log file that /log= asks for.
#pragma once

#include <string>

// Where /log= puts the run's log, judged before anything is written. Log is the path as
// typed; Archive the full path of the archive the run writes or checks (empty when it
// touches none); InstallFolder the installation as typed (a folder without kvd.exe is none).
struct TRunLogPlace {
  std::string Path;     // the log file's full path; empty: no log file (NUL was given)
  std::string Refusal;  // not empty: the place is refused (a bad argument), and why
};
// NUL in any spelling, folder or extension ("nul", "C:\x\NUL.html") is what a user writes
// for no log: none is kept, and the run goes on. Refused: another device (AUX, CON, PRN,
// COM1-9, LPT1-9), a folder, the archive, the archive's lock file, and any place in the
// installation or settings folder (by what the folders are, as for the archive): a log
// there would replace or hold what the run writes or collects.
TRunLogPlace JudgeRunLogPlace(const std::string& Log, const std::string& Archive, const std::string& InstallFolder);

// Opens Path as the run's log: the HTML log at the debug level, whatever logger.props says,
// appended to a log already there. Returns what the user reads when the file cannot be
// written (why, and what to do), else the empty text.
std::string OpenRunLog(const std::string& Path);
// Closes the run's log, if one is open (its table is ended).
void CloseRunLog();

// Logs how the program runs (Mode, as TCommandLine::Mode names it), with its command line
// and the Windows version, once per run: the first call only. A run that does nothing (the
// usage, a window closed at once) never calls it, and its log gets no table.
void LogRunStart(const std::string& Mode);
// "Exit code N", when the run's start was logged.
void LogRunEnd(int ExitCode);
