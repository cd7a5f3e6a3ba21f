// The message dialogs, shown by this thread on the test display and answered from another.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "DialogBoxes.h"
#include "Dialogs.h"

namespace {
// A push button of a dialog box as the user sees it.
struct TButtonSeen {
  std::string Text;
  LONG Left;
  bool Default;
};

BOOL CALLBACK CollectButton(HWND Child, LPARAM Param) {
  char Class[64] = {}, Text[64] = {};
  GetClassNameA(Child, Class, sizeof Class);
  if (std::string(Class) != "Button" || !IsWindowVisible(Child)) return TRUE;
  GetWindowTextA(Child, Text, sizeof Text);
  RECT Frame;
  GetWindowRect(Child, &Frame);
  const bool Default = (GetWindowLongA(Child, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
  reinterpret_cast<std::vector<TButtonSeen>*>(Param)->push_back({Text, Frame.left, Default});
  return TRUE;
}

// The buttons from left to right.
std::vector<TButtonSeen> ButtonsOf(HWND Box) {
  std::vector<TButtonSeen> Buttons;
  EnumChildWindows(Box, CollectButton, reinterpret_cast<LPARAM>(&Buttons));
  std::sort(Buttons.begin(), Buttons.end(), [](const TButtonSeen& A, const TButtonSeen& B) { return A.Left < B.Left; });
  return Buttons;
}
}  // namespace

TEST(RetryIgnoreCancel, ShowsTheThreeButtonsInOrderAndAnswersWithThePressedOne) {
  struct Row {
    const char* Way;
    std::function<void(HWND Box)> Answer;
    TRetryAnswer Expected;
  };
  auto Press = [](const char* Label) {
    return [Label](HWND Box) { SendMessageA(ChildWithText(Box, Label), BM_CLICK, 0, 0); };
  };
  const Row Rows[] = {
      {"Retry", Press("&Retry"), raRetry},
      {"Ignore", Press("&Ignore"), raIgnore},
      {"Cancel", Press("Cancel"), raCancel},
      // Esc as the box gets it: a key for the button that has the focus, the default one.
      {"Esc", [](HWND Box) { PostMessageA(ChildWithText(Box, "&Retry"), WM_KEYDOWN, VK_ESCAPE, 0); }, raCancel},
      {"the close box", [](HWND Box) { PostMessageA(Box, WM_SYSCOMMAND, SC_CLOSE, 0); }, raCancel},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Way);
    const DWORD Asker = GetCurrentThreadId();
    std::vector<TButtonSeen> Buttons;
    std::string Text;
    std::thread Answerer([&] {
      HWND Box = WaitForDialogOf(Asker);
      if (!Box) return;
      char Shown[256] = {};
      GetDlgItemTextA(Box, 0xFFFF, Shown, sizeof Shown);
      Text = Shown;
      Buttons = ButtonsOf(Box);
      R.Answer(Box);
    });
    const TRetryAnswer Answer = AskRetryIgnoreCancel("Close it first, then press Retry.");
    Answerer.join();
    EXPECT_EQ(Answer, R.Expected);
    EXPECT_EQ(Text, "Close it first, then press Retry.");
    ASSERT_EQ(Buttons.size(), 3u);
    EXPECT_EQ(Buttons[0].Text, "&Retry");
    EXPECT_EQ(Buttons[1].Text, "&Ignore");
    EXPECT_EQ(Buttons[2].Text, "Cancel");
    EXPECT_TRUE(Buttons[0].Default);
  }
}
