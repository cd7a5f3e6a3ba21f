// The built program, started as its own process and driven with window messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "Handles.h"

namespace {
// Starts the real executable for each test, finds its main window by caption and drives it only
// through posted messages. The fixture keeps the process handle and the window handles; the tests
// post a key, a click or a close request and then wait on the process for its exit code. Tear-down
// ends a program that is still running.
const char* const MainCaption = "Quarven Settings File Exporter";

std::string ProgramPath() {
  char Path[MAX_PATH];
  DWORD Length = GetModuleFileNameA(nullptr, Path, MAX_PATH);
  std::string Own(Path, Length);
  // Keeps the test program's folder with its backslash, so C:\bin\tests.exe gives
  // C:\bin\MoveQUARVENFiles.exe.
  return Own.substr(0, Own.find_last_of('\\') + 1) + "MoveQUARVENFiles.exe";
}

class RunningProgram : public ::testing::Test {
protected:
  void SetUp() override {
    STARTUPINFOA Startup{};
    Startup.cb = sizeof Startup;
    PROCESS_INFORMATION Info{};
    // With no separate application name passed, the quotes keep a path with spaces in one piece.
    std::string CommandLine = "\"" + ProgramPath() + "\"";
    ASSERT_TRUE(CreateProcessA(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup,
                               &Info))
        << GetLastError();
    Process.Reset(Info.hProcess);
    CloseHandle(Info.hThread);
    WaitForInputIdle(Process.Get(), 10000);
    // Polls up to 200 times with 50 ms pauses, about ten seconds, since the window may appear some
    // time after the process starts.
    for (int Tick = 0; Tick < 200 && !Main; ++Tick) {
      HWND Found = FindWindowA(nullptr, MainCaption);
      if (Found && IsWindowVisible(Found)) Main = Found;
      else Sleep(50);
    }
    ASSERT_NE(Main, nullptr) << "the main window did not appear";
    Edit = FindWindowExA(Main, nullptr, "Edit", nullptr);
    ASSERT_NE(Edit, nullptr);
  }
  void TearDown() override {
    // Also runs when SetUp failed, so Process may be empty. A zero wait that times out means the
    // program still runs.
    if (Process && WaitForSingleObject(Process.Get(), 0) == WAIT_TIMEOUT) TerminateProcess(Process.Get(), 9);
  }
  // Presses a key in the edit box as the keyboard would.
  void PressKey(WORD Key) {
    PostMessageA(Edit, WM_KEYDOWN, Key, 1);
    // The low 1 is the repeat count; the two top bits mark a key that was down and is now
    // released.
    PostMessageA(Edit, WM_KEYUP, Key, 0xC0000001);
  }
  bool EndsWithin(DWORD Milliseconds, DWORD& ExitCode) {
    // On a timeout ExitCode keeps the caller's value.
    if (WaitForSingleObject(Process.Get(), Milliseconds) != WAIT_OBJECT_0) return false;
    GetExitCodeProcess(Process.Get(), &ExitCode);
    return true;
  }

  TKernelHandle Process;
  HWND Main = nullptr;
  HWND Edit = nullptr;
};
}  // namespace

TEST_F(RunningProgram, EnterDoesNothingWhileOkIsDisabledAndEscEndsTheProgram) {
  HWND Ok = FindWindowExA(Main, nullptr, "Button", "&OK");
  ASSERT_NE(Ok, nullptr);
  EXPECT_FALSE(IsWindowEnabled(Ok));
  PressKey(VK_RETURN);
  DWORD ExitCode = 0;
  // Waits the full second to show that Enter did not close the program.
  EXPECT_FALSE(EndsWithin(1000, ExitCode));
  EXPECT_TRUE(IsWindowVisible(Main));
  PressKey(VK_ESCAPE);
  ASSERT_TRUE(EndsWithin(15000, ExitCode)) << "Esc did not end the program";
  EXPECT_EQ(ExitCode, 0u);
}

TEST_F(RunningProgram, CancelEndsTheProgram) {
  HWND Cancel = FindWindowExA(Main, nullptr, "Button", "&Cancel");
  ASSERT_NE(Cancel, nullptr);
  PostMessageA(Cancel, BM_CLICK, 0, 0);
  DWORD ExitCode = 0;
  ASSERT_TRUE(EndsWithin(15000, ExitCode)) << "Cancel did not end the program";
  EXPECT_EQ(ExitCode, 0u);
}

TEST_F(RunningProgram, CloseBoxEndsTheProgram) {
  PostMessageA(Main, WM_CLOSE, 0, 0);
  DWORD ExitCode = 0;
  ASSERT_TRUE(EndsWithin(15000, ExitCode));
  EXPECT_EQ(ExitCode, 0u);
}
