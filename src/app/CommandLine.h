// The program's command line for unattended use by IT departments. Without arguments the
// program shows its window as always.
//   /installdir=PATH   the installation folder (pre-fills the window's folder)
//   /silent            with /installdir: export without any window
//   /list              with /installdir: print what would be collected, write nothing
//   /archive=PATH      write the archive there instead of the Desktop
//   /?                 usage
// Switch names are matched ignoring case.
#pragma once

#include <string>
#include <vector>

struct TCommandLine {
  std::string InstallDir;
  std::string Archive;
  bool Silent = false;
  bool List = false;
  bool Help = false;
  std::string Error;  // not empty: the arguments are wrong, and why

  bool Unattended() const { return Silent || List; }
};

TCommandLine ParseCommandLine(const std::vector<std::string>& Arguments);

// The usage text.
std::string CommandLineUsage();

// Exit codes of an unattended run.
enum : int {
  ExitArchived = 0,     // every collected file is in the archive
  ExitFailed = 1,       // nothing usable was written; the message says why
  ExitBadArguments = 2, // the usage is printed
  ExitFilesLeftOut = 3, // the archive is written, but some files could not be included
};
