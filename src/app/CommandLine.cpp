// Parsing of the unattended-mode switches.
#include "CommandLine.h"

#include "CodePageText.h"
#include "QvVersion.h"

namespace {
// True when Argument is the switch Name ("/silent"), or Name followed by "=" and a value.
// The names are ASCII and read alike in every locale and code page: only a to z fold, and
// the byte after a matching name begins a character (no ASCII byte is a lead byte).
bool IsSwitch(const std::string& Argument, const std::string& Name, std::string* Value) {
  if (Argument.size() < Name.size() || !SameIgnoringAsciiCase(std::string_view(Argument).substr(0, Name.size()), Name)) {
    return false;
  }
  if (!Value) return Argument.size() == Name.size();
  if (Argument.size() <= Name.size() || Argument[Name.size()] != '=') return false;
  *Value = Argument.substr(Name.size() + 1);
  return true;
}
}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& Arguments) {
  TCommandLine Result;
  for (const std::string& A : Arguments) {
    std::string Value;
    if (A.find('"') != std::string::npos) {
      // Windows reads \" as a quote that belongs to the text: a quoted folder that ends with
      // a backslash swallows its closing quote and the switches after it. Such an argument
      // is never taken as a path.
      Result.Error = "The argument \"" + A +
                     "\" holds a double quote: a quoted folder that ends with a backslash (\"C:\\Folder\\\") "
                     "takes the closing quote and the rest of the line into the folder: write the folder without "
                     "its final backslash (\"/installdir=C:\\Folder\").";
    } else if (IsSwitch(A, "/installdir", &Value)) {
      Result.InstallDir = Value;
      if (Value.empty()) Result.Error = "/installdir needs a folder: /installdir=PATH";
    } else if (IsSwitch(A, "/archive", &Value)) {
      Result.Archive = Value;
      if (Value.empty()) Result.Error = "/archive needs a file name: /archive=PATH";
    } else if (IsSwitch(A, "/verify", &Value)) {
      Result.Verify = Value;
      if (Value.empty()) Result.Error = "/verify needs the archive to check: /verify=PATH";
    } else if (IsSwitch(A, "/log", &Value)) {
      Result.Log = Value;
      if (Value.empty()) Result.Error = "/log needs a file name: /log=PATH";
    } else if (IsSwitch(A, "/silent", nullptr)) {
      Result.Silent = true;
    } else if (IsSwitch(A, "/list", nullptr)) {
      Result.List = true;
    } else if (A == "/?" || IsSwitch(A, "/help", nullptr)) {
      Result.Help = true;
    } else {
      Result.Error = "Unknown argument: " + A;
    }
    if (!Result.Error.empty()) return Result;
  }
  if (Result.Silent && Result.List) {
    Result.Error = "/silent and /list are alternatives: give one of them";
  } else if (!Result.Verify.empty() && (Result.List || !Result.InstallDir.empty() || !Result.Archive.empty())) {
    Result.Error = "/verify checks an archive and exports nothing: give it without /installdir, /list and /archive "
                   "(with /silent, no window shows)";
  } else if ((Result.Silent || Result.List) && Result.Verify.empty() && Result.InstallDir.empty()) {
    Result.Error = std::string(Result.Silent ? "/silent" : "/list") + " needs the installation folder: /installdir=PATH";
  }
  return Result;
}

std::string TCommandLine::Mode() const {
  if (Help) return "/?";
  if (!Verify.empty()) return "/verify";
  if (List) return "/list";
  if (Silent) return "/silent";
  return "window";
}

std::string CommandLineUsage() {
  return "Usage: MoveQUARVENFiles [/installdir=PATH [/silent | /list]] [/archive=PATH] [/log=PATH] [/?]\n"
         "       MoveQUARVENFiles /verify=PATH [/silent] [/log=PATH]\n"
         "\n"
         "  /installdir=PATH  the folder in which Quarven is installed (it holds kvd.exe)\n"
         "  /silent           export without any window\n"
         "  /list             print the files that would be archived, with their sizes; write nothing\n"
         "  /archive=PATH     write the archive there instead of the Desktop\n"
         "  /verify=PATH      check an archive carried to this computer; write nothing\n"
         "  /log=PATH         write the run's log (every detail) to PATH too\n"
         "  /?                show this text\n"
         "\n"
         "Exit codes: 0 every settings file archived (or the archive checked is sound); 3 archive\n"
         "written but some files left out; 1 failed (or the archive checked is damaged); 2 bad arguments.\n"
         "\n"
         "MoveQUARVENFiles " QV_VERSION_TEXT "\n";
}
