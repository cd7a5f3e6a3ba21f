// The program's command line as the user typed it: the wide command line, each argument
// converted exactly to the system's code page.
#include <windows.h>

#include <shellapi.h>

#include "CodePages.h"
#include "CommandLine.h"
#include "Paths.h"

// Splits the process's wide command line into arguments, converts each to the code page and hands
// the converted list to ParseCommandLine, with an inexact conversion overriding whatever the
// parser reports.
TCommandLine ParseWideCommandLine(const std::vector<std::wstring>& Arguments, unsigned CodePage) {
  std::vector<std::string> Converted;
  std::string Inexact;
  for (const std::wstring& Argument : Arguments) {
    bool Exact = true;
    Converted.push_back(ExactAnsiOf(Argument, Exact, CodePage));
    if (!Exact && Inexact.empty()) Inexact = Converted.back();
  }
  TCommandLine Line = ParseCommandLine(Converted);
  // Set after parsing, so this message replaces an error that ParseCommandLine may have raised
  // over the altered text.
  if (!Inexact.empty()) {
    Line.Error = "The argument \"" + Inexact +
                 "\" holds characters that the system's code page cannot hold exactly (shown as ?): this program "
                 "reads paths in that code page and would reach another file or folder. Give the path without them "
                 "(rename the folder, or use a drive letter mapped to it).";
  }
  return Line;
}

TCommandLine ProgramCommandLine() {
  int Count = 0;
  LPWSTR* Wide = CommandLineToArgvW(GetCommandLineW(), &Count);
  std::vector<std::wstring> Arguments;
  // Element 0 is the program's name: with two switches typed, Count is 3 and elements 1 and 2 are
  // kept.
  for (int I = 1; Wide && I < Count; ++I) Arguments.emplace_back(Wide[I]);
  // One block holds the pointers and their strings, so it is freed only after the loop has copied
  // them.
  if (Wide) LocalFree(Wide);
  return ParseWideCommandLine(Arguments);
}
