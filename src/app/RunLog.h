// The story of one run in the log: how the program ran (window, /silent, /list, /verify),
// its command line and the Windows it ran on at the start, its exit code at the end; and
// the run's own log file that /log= asks for.
#pragma once

#include <string>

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
