// The clipboard appender: what a run logged is on the clipboard at its end, read back
// through the Windows clipboard; a clipboard held by someone else is left alone.
#include <windows.h>

#include <atomic>
#include <thread>

#include "Clipboard.h"
#include "ClipboardLogger.h"
#include "LogSetupFixture.h"
#include "LoggingSetup.h"

using ClipboardLogger = LogSetupFixture;

TEST_F(ClipboardLogger, TheRunsEventsReplaceTheClipboardAtItsEnd) {
  Program->AddFile("logger.props",
                   "qvlog.rootLogger=debug, C\r\n"
                   "qvlog.appender.C=TClipboardLogger\r\n"
                   "qvlog.appender.C.layout=TLogSimpleLayout\r\n"
                   "qvlog.appender.C.threshold=info\r\n");
  SetClipboardText("before the run");
  LoggingSetUp();
  LogDebug("below the threshold");
  LogAtLevel("one", LogLevelInfo);
  LogAtLevel("two", LogLevelError);
  EXPECT_EQ(ClipboardText(), "before the run");  // nothing until the end
  ResetLogging();
  EXPECT_EQ(ClipboardText(), "INFO - one\r\nERROR - two\r\n");
}

TEST_F(ClipboardLogger, ARunThatLogsNothingLeavesTheFooterAlone) {
  const struct {
    const char* Layout;
    const char* Clipboard;
  } Rows[] = {{"TLogSimpleLayout", ""}, {"TLogHTMLLayout", "</table>\r\n</body>\r\n</html>\r\n"}};
  for (const auto& Row : Rows) {
    ResetLogging();
    Program->AddFile("logger.props", std::string("qvlog.rootLogger=debug, C\r\nqvlog.appender.C=TClipboardLogger\r\n") +
                                         "qvlog.appender.C.layout=" + Row.Layout + "\r\n");
    SetClipboardText("before the run");
    LoggingSetUp();
    ResetLogging();
    EXPECT_EQ(ClipboardText(), Row.Clipboard) << Row.Layout;
  }
}

TEST_F(ClipboardLogger, AClipboardHeldElsewhereIsLeftAsItIs) {
  SetClipboardText("kept");
  // Another thread has the clipboard open while the appender ends.
  std::atomic<int> Held{0};  // 1: opened, -1: could not open
  std::atomic<bool> Release{false};
  std::thread Holder([&] {
    // Opened for a window: an open without one would let any thread of the process in.
    HWND Window = CreateWindowA("STATIC", "holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    Held = Window && OpenClipboard(Window) ? 1 : -1;
    while (!Release) Sleep(5);
    if (Held == 1) CloseClipboard();
    if (Window) DestroyWindow(Window);
  });
  while (Held == 0) Sleep(5);
  ASSERT_EQ(Held, 1) << (Release = true, Holder.join(), "the clipboard could not be opened");
  {
    auto Appender = std::make_unique<TClipboardLogger>();
    Appender->SetName("C");
    Appender->SetLayout(std::make_unique<TLogSimpleLayout>());
    Appender->DoAppend(TLogEvent{Now(), &LogLevelError, "lost", "", "root", ""});
    EXPECT_NO_THROW(Appender.reset());
  }
  Release = true;
  Holder.join();
  EXPECT_EQ(ClipboardText(), "kept");
  EXPECT_NE(DebugText().find("appender \"C\" could not fill the clipboard"), std::string::npos) << DebugText();
}
