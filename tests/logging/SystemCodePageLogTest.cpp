// The log file in the system's double-byte code page: its folders when their names end in
// the byte 0x5C (表 is 95 5C in 932), and names in its rows. These tests need the system code page 932: the test
// wine:CodePage932.logging_setup_tests runs them in a process that has it; elsewhere they
// skip themselves.
#include <gtest/gtest.h>
#include <windows.h>

#include "Files.h"
#include "HTMLAppenderLayout.h"
#include "LogFiles.h"
#include "TempFolder.h"

namespace {
const char* const Hyou = "\x95\x5C";  // 表

bool HasCodePage932() { return GetACP() == 932; }
}  // namespace

TEST(CodePage932, TheLogFilesFoldersAreMadeWithTheirWholeNames) {
  if (!HasCodePage932()) GTEST_SKIP() << "needs the system code page 932";
  TTempFolder Base("qv932");
  const std::string Folder = Base.Path() + "a" + Hyou + "\\b" + Hyou;
  const std::string Log = Folder + "\\run.html";
  {
    const std::unique_ptr<TStream> Stream = OpenLogFile(Log, false);
    Stream->WriteBuffer("x", 1);
  }
  EXPECT_TRUE(FileExists(Log));
  EXPECT_FALSE(DirectoryExists(Base.Path() + "a\x95"));  // no folder of half a name
}

TEST(CodePage932, NamesInTheLogsRowsBecomeReferencesToTheirCharacters) {
  if (!HasCodePage932()) GTEST_SKIP() << "needs the system code page 932";
  const TLogEvent Event{TDateTime{2009, 3, 1, 9, 5, 7, 4}, &LogLevelInfo, "Adding \x95\x5C\\\x83\x41.ini", "", "app", ""};
  const std::string Row = TLogHTMLAppenderLayout(false).Format(Event);
  EXPECT_NE(Row.find("<td>Adding &#34920;\\&#12450;.ini</td>"), std::string::npos) << Row;  // 表\ア.ini
}
