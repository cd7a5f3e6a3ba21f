// The rolling file on Windows file semantics: others may read the open log but not write
// it; a backup that another program holds open cannot be replaced, and the log then goes
// on in the same file instead of being started anew.
#include <windows.h>

#include "LogFileAppenders.h"
#include "LogSetupFixture.h"

namespace {
class TLineLayout : public TLogCustomLayout {
public:
  std::string Header() const override { return "H\r\n"; }
  std::string Format(const TLogEvent& Event) const override { return Event.Message + "\r\n"; }
};
}  // namespace

TEST(RollingFileAppenderWin, ABackupHeldOpenKeepsTheLogInsteadOfEmptyingIt) {
  TTempFolder Folder("qvroll");
  const std::string Log = Folder.Path() + "app.log";
  WriteWholeFile(Log + ".1", "viewed backup");
  // A viewer has the backup open without letting anyone delete or rename it.
  HANDLE Viewer = CreateFileA((Log + ".1").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(Viewer, INVALID_HANDLE_VALUE);
  std::vector<std::string> Debug;
  TDebugOutputSink Previous = SetDebugOutputSink([&](const std::string& Text) { Debug.push_back(Text); });
  {
    TLogRollingFileAppender Appender;
    Appender.Init();
    Appender.SetLayout(std::make_unique<TLineLayout>());
    Appender.SetOption("maxFileSize", "20");
    Appender.SetOption("fileName", Log);
    for (const char* Message : {"first line", "second line", "third line"}) {
      Appender.DoAppend(TLogEvent{TDateTime{}, &LogLevelInfo, Message, "", "app", ""});
    }
  }
  SetDebugOutputSink(Previous);
  CloseHandle(Viewer);
  EXPECT_EQ(ReadWholeFile(Log), "H\r\nfirst line\r\nsecond line\r\nthird line\r\n");
  EXPECT_EQ(ReadWholeFile(Log + ".1"), "viewed backup");
  ASSERT_FALSE(Debug.empty());
  EXPECT_NE(Debug[0].find("cannot roll"), std::string::npos) << Debug[0];
}

TEST(RollingFileAppenderWin, OthersMayReadTheOpenLogButNotWriteIt) {
  TTempFolder Folder("qvshare");
  const std::string Log = Folder.Path() + "app.log";
  TLogRollingFileAppender Appender;
  Appender.Init();
  Appender.SetLayout(std::make_unique<TLineLayout>());
  Appender.SetOption("fileName", Log);
  const DWORD Share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE Reader = CreateFileA(Log.c_str(), GENERIC_READ, Share, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(Reader, INVALID_HANDLE_VALUE);
  if (Reader != INVALID_HANDLE_VALUE) CloseHandle(Reader);
  HANDLE Writer = CreateFileA(Log.c_str(), GENERIC_WRITE, Share, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(Writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (Writer != INVALID_HANDLE_VALUE) CloseHandle(Writer);
}
