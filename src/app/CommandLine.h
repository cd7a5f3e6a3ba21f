// The program's command line for unattended use by IT departments. Without arguments the
// program shows its window as always.
//   /installdir=PATH   the installation folder (pre-fills the window's folder)
//   /silent            with /installdir: export without any window
//   /list              with /installdir: print what would be collected, write nothing
//   /archive=PATH      write the archive there instead of the Desktop
//   /verify=PATH       check an archive (one carried to a new computer, say), write nothing
//   /log=PATH          the run's log, at the debug level, also to PATH
//   /?                 usage
// Switch names are matched ignoring case.
#pragma once

#include <string>
#include <vector>

struct TCommandLine {
  std::string InstallDir;
  std::string Archive;
  std::string Verify;  // the archive to check
  std::string Log;     // where the run's log goes besides logger.props' appenders
  bool Silent = false;
  bool List = false;
  bool Help = false;
  std::string Error;  // not empty: the arguments are wrong, and why

  bool Unattended() const { return Silent || List || !Verify.empty(); }
  // How the program runs, as the log names it: "window", "/silent", "/list", "/verify" or
  // "/?".
  std::string Mode() const;
};

TCommandLine ParseCommandLine(const std::vector<std::string>& Arguments);

#if defined(_WIN32)
// The arguments as the user typed them (UTF-16), each converted exactly to the code page
// CodePage (the system's ANSI code page by default; see ExactAnsiOf) and parsed. An
// argument that the code page cannot hold exactly is refused by name: the ANSI command
// line would hold a look-alike ("Ｃ：＼Ｑuarven" read as C:\Quarven, another folder).
TCommandLine ParseWideCommandLine(const std::vector<std::wstring>& Arguments, unsigned CodePage = 0);
// The program's own arguments (GetCommandLineW, without the program's name), parsed so.
TCommandLine ProgramCommandLine();
#endif

// The usage text.
std::string CommandLineUsage();

// Exit codes of an unattended run.
enum : int {
  ExitArchived = 0,     // every collected file is in the archive
  ExitFailed = 1,       // nothing usable was written; the message says why
  ExitBadArguments = 2, // the usage is printed
  ExitFilesLeftOut = 3, // the archive is written, but some files could not be included
};
