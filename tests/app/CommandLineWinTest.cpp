// The command line as the user typed it: arguments the system's code page cannot hold
// exactly are refused by name, never read as a look-alike path.
#include <gtest/gtest.h>
#include <windows.h>

#include "CommandLine.h"

TEST(CommandLineWin, ArgumentsTheCodePageCannotHoldExactlyAreRefusedByName) {
  struct Row {
    const char* Case;
    std::vector<std::wstring> Arguments;
    unsigned CodePage;
    std::string InstallDir, Archive, ErrorStart;  // ErrorStart empty: accepted
  };
  const std::string Refused = "The argument \"";
  const Row Rows[] = {
      {"plain", {L"/installdir=C:\\Quarven", L"/silent"}, 1252, "C:\\Quarven", "", ""},
      {"accented, western", {L"/installdir=C:\\M\u00FCller"}, 1252, "C:\\M\xFCller", "", ""},
      {"full-width Q", {L"/installdir=C:\\\uFF31uarven", L"/silent"}, 1252, "", "",
       Refused + "/installdir=C:\\?uarven\" holds characters that the system's code page cannot hold exactly"},
      {"full-width dots and backslash", {L"/installdir=C:\\Q", L"/archive=C:\\sub\\\uFF0E\uFF0E\uFF3Cx.QvZip"}, 1252,
       "", "", Refused + "/archive=C:\\sub\\???x.QvZip\" holds characters"},
      {"full-width Q, Japanese", {L"/installdir=C:\\\uFF31uarven"}, 932, "C:\\\x82\x70uarven", "", ""},
      {"an emoji, UTF-8", {L"/archive=C:\\\U0001F600.QvZip"}, 65001, "", "C:\\\xF0\x9F\x98\x80.QvZip", ""},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    const TCommandLine Line = ParseWideCommandLine(R.Arguments, R.CodePage);
    if (R.ErrorStart.empty()) {
      EXPECT_EQ(Line.Error, "");
      EXPECT_EQ(Line.InstallDir, R.InstallDir);
      EXPECT_EQ(Line.Archive, R.Archive);
    } else {
      EXPECT_EQ(Line.Error.rfind(R.ErrorStart, 0), 0u) << Line.Error;
    }
  }
  // /silent is known even when an argument before it is refused: no window then.
  EXPECT_TRUE(ParseWideCommandLine({L"/installdir=C:\\\uFF31", L"/silent"}, 1252).Silent);
}
