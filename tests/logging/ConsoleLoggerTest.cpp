// The console appender in a program that has no console: the window it opens and the
// colour of each event, read back from the console by the program itself; and a write
// that fails.
#include <gtest/gtest.h>
#include <windows.h>

#include "ConsoleLogger.h"
#include "Exceptions.h"
#include "LogSetupFixture.h"

TEST(ConsoleLogger, AttributesByLevel) {
  const struct {
    const TLogLevel& Level;
    uint16_t Attribute;
  } Rows[] = {
      {LogLevelOff, 0x7C},  {LogLevelFatal, 0x7C}, {LogLevelError, 0x7C}, {LogLevelWarn, 0x04},
      {LogLevelInfo, 0x0A}, {LogLevelDebug, 0x0A}, {LogLevelAll, 0x07},
  };
  for (const auto& Row : Rows) EXPECT_EQ(ConsoleAttributeFor(Row.Level), Row.Attribute) << Row.Level.Name();
}

TEST(ConsoleLogger, EachEventShowsInItsLevelsColourAndLaterOutputKeepsIt) {
  char Own[MAX_PATH];
  std::string Folder(Own, GetModuleFileNameA(nullptr, Own, MAX_PATH));
  Folder.erase(Folder.find_last_of('\\') + 1);
  TTempFolder Scratch("qvconsole");
  const std::string Report = Scratch.Path() + "report.txt";
  std::string CommandLine = "\"" + Folder + "console_logger_probe.exe\" \"" + Report + "\"";
  STARTUPINFOA Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Info{};
  ASSERT_TRUE(CreateProcessA(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                             &Startup, &Info));
  EXPECT_EQ(WaitForSingleObject(Info.hProcess, 60000), WAIT_OBJECT_0);
  DWORD ExitCode = 999;
  GetExitCodeProcess(Info.hProcess, &ExitCode);
  CloseHandle(Info.hProcess);
  CloseHandle(Info.hThread);
  EXPECT_EQ(ExitCode, 0u);
  // Attributes in decimal: error 124 (0x7C), warn 4, info and debug 10 (0x0A), all 7.
  EXPECT_EQ(ReadWholeFile(Report),
            "title Debugging Messages\n"
            "buffer 120x5000\n"
            "error 124\n"
            "info 10\n"
            "warn 4\n"
            "debug 10\n"
            "all 7\n"
            "fatal 124\n"
            "after 124\n");
}

TEST(ConsoleLogger, AFailedWriteReachesTheCodeThatLogged) {
  HANDLE Read = nullptr, Write = nullptr;
  ASSERT_TRUE(CreatePipe(&Read, &Write, nullptr, 0));
  const HANDLE Saved = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, Read);  // standard output that cannot be written
  TLogLogger Logger("console", nullptr, nullptr);
  Logger.SetLevel(&LogLevelAll);
  {
    auto Appender = std::make_shared<TConsoleLogger>();  // not initialised: no console of its own
    Appender->SetLayout(std::make_unique<TLogSimpleLayout>());
    Logger.AddAppender(Appender);
  }
  SetAppLogger(&Logger);
  EXPECT_THROW(LogAtLevel("lost", LogLevelError), EInOutError);
  SetAppLogger(nullptr);
  Logger.RemoveAllAppenders();
  SetStdHandle(STD_OUTPUT_HANDLE, Saved);
  CloseHandle(Read);
  CloseHandle(Write);
}
