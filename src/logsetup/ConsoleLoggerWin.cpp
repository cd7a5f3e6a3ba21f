// The console appender: the console window, the colours by level and the writes.
#include <windows.h>

#include "ConsoleLogger.h"
#include "Exceptions.h"
#include "LogDiagnostics.h"
#include "SystemErrors.h"

uint16_t ConsoleAttributeFor(const TLogLevel& Level) {
  if (Level.IsAtLeast(LogLevelError)) {
    return BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE | FOREGROUND_INTENSITY | FOREGROUND_RED;  // 0x7C
  }
  if (Level.IsAtLeast(LogLevelWarn)) return FOREGROUND_RED;                              // 0x04
  if (Level.IsAtLeast(LogLevelDebug)) return FOREGROUND_INTENSITY | FOREGROUND_GREEN;    // 0x0A
  return FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;                            // 0x07
}

TConsoleLogger::~TConsoleLogger() {
  // The footer goes out while the console is still there; destruction must not raise.
  try {
    Close();
  } catch (const std::exception& Error) {
    LogDiagnosticError("appender \"" + Name() + "\" could not close: " + Error.what());
  }
  FreeConsole();
}

void TConsoleLogger::Init() {
  TLogCustomAppender::Init();
  AllocConsole();  // fails when the process already has a console, which it then keeps
  SetConsoleTitleA("Debugging Messages");
  SetConsoleScreenBufferSize(GetStdHandle(STD_OUTPUT_HANDLE), COORD{120, 5000});
}

void TConsoleLogger::Append(const TLogEvent& Event) {
  SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), ConsoleAttributeFor(*Event.Level));
  TLogCustomAppender::Append(Event);
}

void TConsoleLogger::Write(const std::string& Text) {
  if (!FOutput) FOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!FOutput || FOutput == INVALID_HANDLE_VALUE) {
    throw EInOutError("Cannot write to the console: there is no standard output", ERROR_INVALID_HANDLE);
  }
  // WriteFile keeps nothing back, so the text is on the console when it returns.
  size_t Done = 0;
  while (Done < Text.size()) {
    DWORD Written = 0;
    if (!WriteFile(FOutput, Text.data() + Done, static_cast<DWORD>(Text.size() - Done), &Written, nullptr) ||
        Written == 0) {
      RaiseLastOSError("Cannot write to the console");
    }
    Done += Written;
  }
}
