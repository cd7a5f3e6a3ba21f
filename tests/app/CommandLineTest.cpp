// The unattended-mode switches.
#include <gtest/gtest.h>

#include "CommandLine.h"

// Checks how switches become a parsed command line: which combinations are accepted, which give an
// error, what run mode follows and what the error texts advise. Each table row goes through
// ParseCommandLine on its own, so rows do not affect one another. An argument list counts as
// refused when the result's Error is not empty.
TEST(CommandLine, SwitchesAreReadIgnoringCase) {
  struct Row {
    std::vector<std::string> Arguments;
    std::string InstallDir, Archive;
    bool Silent, List, Help, Bad;
  };
  // Columns after the arguments are the folder, the archive, then Silent, List, Help and Bad. In a
  // row with Bad true the other columns are not compared, so their values there prove nothing
  // about the parser.
  const Row Rows[] = {
      {{}, "", "", false, false, false, false},
      {{"/installdir=C:\\Kvd"}, "C:\\Kvd", "", false, false, false, false},
      {{"/INSTALLDIR=C:\\Kvd", "/Silent"}, "C:\\Kvd", "", true, false, false, false},
      {{"/installdir=C:\\Kvd", "/list", "/archive=D:\\x.QvZip"}, "C:\\Kvd", "D:\\x.QvZip", false, true, false, false},
      {{"/?"}, "", "", false, false, true, false},
      {{"/silent"}, "", "", true, false, false, true},            // needs /installdir
      {{"/list"}, "", "", false, true, false, true},
      {{"/installdir="}, "", "", false, false, false, true},      // no folder
      {{"/installdir"}, "", "", false, false, false, true},
      {{"/silently"}, "", "", false, false, false, true},         // unknown
      {{"C:\\Kvd"}, "", "", false, false, false, true},
      {{"/archive=x.zip", "/installdir=C:\\K"}, "C:\\K", "x.zip", false, false, false, false},
      {{"/installdir=C:\\K", "/silent", "/list"}, "", "", true, true, false, true},  // alternatives
      // "/installdir=C:\With Space\" /list as Windows splits it: the quote stays in the text.
      {{"/installdir=C:\\With Space\" /list"}, "", "", false, false, false, true},
      {{"/installdir=C:\\K", "/archive=D:\\x\" /silent"}, "", "", false, false, false, true},
      // /verify checks an archive alone (with /silent: no window); /log goes with any run.
      {{"/Verify=D:\\x.QvZip", "/silent", "/log=D:\\run.html"}, "", "", true, false, false, false},
      {{"/verify=D:\\x.QvZip", "/installdir=C:\\K"}, "", "", false, false, false, true},
      {{"/verify=D:\\x.QvZip", "/list"}, "", "", false, true, false, true},
      {{"/verify=D:\\x.QvZip", "/archive=D:\\y.QvZip"}, "", "", false, false, false, true},
      {{"/verify="}, "", "", false, false, false, true},
      {{"/log="}, "", "", false, false, false, true},
      {{"/installdir=C:\\K", "/silent", "/LOG=run.html"}, "C:\\K", "", true, false, false, false},
  };
  for (const Row& R : Rows) {
    const TCommandLine Line = ParseCommandLine(R.Arguments);
    std::string Shown = R.Arguments.empty() ? "(none)" : R.Arguments[0];
    EXPECT_EQ(!Line.Error.empty(), R.Bad) << Shown << ": " << Line.Error;
    // A refused line is checked for its error alone; what the parser left in the other fields is
    // open.
    if (R.Bad) continue;
    EXPECT_EQ(Line.InstallDir, R.InstallDir) << Shown;
    EXPECT_EQ(Line.Archive, R.Archive) << Shown;
    EXPECT_EQ(Line.Silent, R.Silent) << Shown;
    EXPECT_EQ(Line.List, R.List) << Shown;
    EXPECT_EQ(Line.Help, R.Help) << Shown;
  }
  EXPECT_NE(CommandLineUsage().find("Exit codes"), std::string::npos);
  // The table has no columns for Verify and Log, so their values are checked here on one accepted
  // line.
  const TCommandLine Both = ParseCommandLine({"/verify=D:\\x.QvZip", "/silent", "/log=D:\\run.html"});
  EXPECT_EQ(Both.Verify, "D:\\x.QvZip");
  EXPECT_EQ(Both.Log, "D:\\run.html");
}

// /verify wins over /silent when both are given. A folder alone still means the window, as it
// needs /silent or /list to run without one.
TEST(CommandLine, TheModeNamesHowTheProgramRuns) {
  const struct {
    std::vector<std::string> Arguments;
    const char* Mode;
  } Rows[] = {
      {{}, "window"},
      {{"/installdir=C:\\K"}, "window"},
      {{"/installdir=C:\\K", "/silent"}, "/silent"},
      {{"/installdir=C:\\K", "/list"}, "/list"},
      {{"/verify=x.QvZip", "/silent"}, "/verify"},
      {{"/?"}, "/?"},
  };
  for (const auto& R : Rows) EXPECT_EQ(ParseCommandLine(R.Arguments).Mode(), R.Mode);
}

// The error is searched for the advice only, so the words around it may change without breaking
// the test. In the first row the final backslash before the closing quote made that quote part of
// the text, and /list was swallowed with it.
TEST(CommandLine, ErrorsSayWhatToWrite) {
  struct Row {
    std::vector<std::string> Arguments;
    std::string Says;
  };
  const Row Rows[] = {
      {{"/installdir=C:\\With Space\" /list"}, "write the folder without its final backslash"},
      {{"/installdir=C:\\K", "/list", "/silent"}, "/silent and /list are alternatives: give one of them"},
  };
  for (const Row& R : Rows) {
    EXPECT_NE(ParseCommandLine(R.Arguments).Error.find(R.Says), std::string::npos) << R.Arguments[0];
  }
}
