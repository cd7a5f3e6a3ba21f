// A program without a console of its own that logs through the console appender and
// reports what the console shows: its title, its buffer size, and the text attribute of
// each event's first character and of text written after the last event.
#include <windows.h>

#include <cstdio>
#include <string>

#include "ConsoleLogger.h"
#include "LogClassRegistry.h"
#include "LogFramework.h"
#include "LogHierarchy.h"
#include "LogPropertyConfigurator.h"

namespace {
WORD AttributeAt(COORD Where) {
  WORD Attribute = 0;
  DWORD Read = 0;
  ReadConsoleOutputAttribute(GetStdHandle(STD_OUTPUT_HANDLE), &Attribute, 1, Where, &Read);
  return Attribute;
}

COORD Cursor() {
  CONSOLE_SCREEN_BUFFER_INFO Info{};
  GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &Info);
  return Info.dwCursorPosition;
}
}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (__argc < 2) return 2;
  LogFrameworkInitialize();
  RegisterLogClass<TConsoleLogger>(LogAppenderClasses(), "TConsoleLogger");
  TLogPropertyConfigurator::ConfigureFromText(
      "qvlog.rootLogger=all, K\r\nqvlog.appender.K=TConsoleLogger\r\nqvlog.appender.K.layout=TLogSimpleLayout\r\n");
  std::string Report;
  char Title[256] = {};
  GetConsoleTitleA(Title, sizeof Title);
  CONSOLE_SCREEN_BUFFER_INFO Info{};
  GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &Info);
  Report += std::string("title ") + Title + "\n";
  Report += "buffer " + std::to_string(Info.dwSize.X) + "x" + std::to_string(Info.dwSize.Y) + "\n";
  const TLogLevel* Levels[] = {&LogLevelError, &LogLevelInfo, &LogLevelWarn, &LogLevelDebug,
                               &LogLevelAll,   &LogLevelFatal};
  for (const TLogLevel* Level : Levels) {
    const COORD Start = Cursor();
    LogHierarchy().Root().Log(*Level, "event", nullptr);
    Report += std::string(Level->Name()) + " " + std::to_string(AttributeAt(Start)) + "\n";
  }
  const COORD Start = Cursor();
  DWORD Written = 0;
  WriteConsoleA(GetStdHandle(STD_OUTPUT_HANDLE), "other text\r\n", 12, &Written, nullptr);
  Report += "after " + std::to_string(AttributeAt(Start)) + "\n";
  LogFrameworkFinalize();
  std::FILE* Out = std::fopen(__argv[1], "wb");
  if (!Out) return 3;
  std::fputs(Report.c_str(), Out);
  std::fclose(Out);
  return 0;
}
