// The message dialogs, shown by this thread on the test display and answered from another.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "DialogBoxes.h"
#include "Dialogs.h"
#include "Forms.h"

namespace {
// A push button of a dialog box as the user sees it, its frame in the box's client area.
struct TButtonSeen {
  std::string Text;
  RECT Frame;
  bool Default;
};

BOOL CALLBACK CollectButton(HWND Child, LPARAM Param) {
  char Class[64] = {}, Text[64] = {};
  GetClassNameA(Child, Class, sizeof Class);
  if (_stricmp(Class, "Button") != 0 || !IsWindowVisible(Child)) return TRUE;
  GetWindowTextA(Child, Text, sizeof Text);
  RECT Frame;
  GetWindowRect(Child, &Frame);
  MapWindowPoints(nullptr, GetParent(Child), reinterpret_cast<POINT*>(&Frame), 2);
  const bool Default = (GetWindowLongA(Child, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
  reinterpret_cast<std::vector<TButtonSeen>*>(Param)->push_back({Text, Frame, Default});
  return TRUE;
}

// The buttons from left to right.
std::vector<TButtonSeen> ButtonsOf(HWND Box) {
  std::vector<TButtonSeen> Buttons;
  EnumChildWindows(Box, CollectButton, reinterpret_cast<LPARAM>(&Buttons));
  std::sort(Buttons.begin(), Buttons.end(),
            [](const TButtonSeen& A, const TButtonSeen& B) { return A.Frame.left < B.Frame.left; });
  return Buttons;
}

// What the question shows, seen from another thread while it is open.
struct TQuestionSeen {
  std::string Text;
  RECT Client{};
  RECT TextFrame{};
  int TextNeeds = 0;  // the height the message needs, wrapped at its width in its font
  std::vector<TButtonSeen> Buttons;
};

BOOL CALLBACK FindText(HWND Child, LPARAM Param) {
  char Class[64] = {};
  GetClassNameA(Child, Class, sizeof Class);
  if (_stricmp(Class, "Static") != 0) return TRUE;
  auto* Seen = reinterpret_cast<TQuestionSeen*>(Param);
  GetWindowRect(Child, &Seen->TextFrame);
  MapWindowPoints(nullptr, GetParent(Child), reinterpret_cast<POINT*>(&Seen->TextFrame), 2);
  RECT Needed{0, 0, Seen->TextFrame.right - Seen->TextFrame.left, 0};
  HDC DC = GetDC(Child);
  HGDIOBJ Saved = SelectObject(DC, reinterpret_cast<HGDIOBJ>(SendMessageA(Child, WM_GETFONT, 0, 0)));
  char Text[4096] = {};
  GetWindowTextA(Child, Text, sizeof Text);
  DrawTextA(DC, Text, -1, &Needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(DC, Saved);
  ReleaseDC(Child, DC);
  Seen->TextNeeds = Needed.bottom;
  return FALSE;
}

// Asks the question, lets Answer press something once it is there, and returns the answer.
// With a Screenshot name, what the screen shows of the question goes to the artifacts.
TRetryAnswer AskAndAnswer(const std::string& Question, const std::function<void(HWND Box)>& Answer,
                          TQuestionSeen& Seen, const std::string& Screenshot = std::string()) {
  const DWORD Asker = GetCurrentThreadId();
  std::thread Answerer([&] {
    HWND Box = WaitForDialogOf(Asker);
    if (!Box) return;
    Sleep(200);  // laid out and painted
    Seen.Text = DialogText(Box);
    GetClientRect(Box, &Seen.Client);
    EnumChildWindows(Box, FindText, reinterpret_cast<LPARAM>(&Seen));
    Seen.Buttons = ButtonsOf(Box);
    if (!Screenshot.empty()) SaveScreenshot(Box, Screenshot);
    Answer(Box);
  });
  const TRetryAnswer Result = AskRetryIgnoreCancel(Question, "Quarven Settings File Exporter");
  Answerer.join();
  return Result;
}

std::function<void(HWND Box)> Press(const char* Label) {
  return [Label](HWND Box) { SendMessageA(ChildWithText(Box, Label), BM_CLICK, 0, 0); };
}

const char* const RunningText =
    "Quarven is running (kvd.exe, process 1234). Close it first so that its latest settings are saved, then press "
    "Retry.";

class RetryIgnoreCancel : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application().Initialize(); }
};
}  // namespace

TEST_F(RetryIgnoreCancel, ShowsTheThreeButtonsInOrderAndAnswersWithThePressedOne) {
  struct Row {
    const char* Way;
    std::function<void(HWND Box)> Answer;
    TRetryAnswer Expected;
  };
  const Row Rows[] = {
      {"Retry", Press("&Retry"), raRetry},
      {"Ignore", Press("&Ignore"), raIgnore},
      {"Cancel", Press("Cancel"), raCancel},
      // Keys as the window gets them, for the button that has the focus (the default one).
      {"Esc", [](HWND Box) { PostMessageA(ChildWithText(Box, "&Retry"), WM_KEYDOWN, VK_ESCAPE, 0); }, raCancel},
      {"Enter", [](HWND Box) { PostMessageA(ChildWithText(Box, "&Retry"), WM_KEYDOWN, VK_RETURN, 0); }, raRetry},
      {"the close box", [](HWND Box) { PostMessageA(Box, WM_SYSCOMMAND, SC_CLOSE, 0); }, raCancel},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Way);
    TQuestionSeen Seen;
    EXPECT_EQ(AskAndAnswer("Close it first, then press Retry.", R.Answer, Seen), R.Expected);
    EXPECT_EQ(Seen.Text, "Close it first, then press Retry.");
    ASSERT_EQ(Seen.Buttons.size(), 3u);
    EXPECT_EQ(Seen.Buttons[0].Text, "&Retry");
    EXPECT_EQ(Seen.Buttons[1].Text, "&Ignore");
    EXPECT_EQ(Seen.Buttons[2].Text, "Cancel");
    EXPECT_TRUE(Seen.Buttons[0].Default);
  }
}

TEST_F(RetryIgnoreCancel, EveryButtonLiesInsideTheWindowBelowTheWholeTextAtEachScreenDensity) {
  for (int Density : {96, 144}) {
    SCOPED_TRACE(Density);
    const int Previous = SetPixelsPerInchOverride(Density);
    TQuestionSeen Seen;
    EXPECT_EQ(AskAndAnswer(RunningText, Press("Cancel"), Seen,
                           "quarven-running-question-" + std::to_string(Density) + "dpi.bmp"),
              raCancel);
    SetPixelsPerInchOverride(Previous);
    EXPECT_EQ(Seen.Text, RunningText);
    EXPECT_LE(Seen.TextNeeds, Seen.TextFrame.bottom - Seen.TextFrame.top);
    ASSERT_EQ(Seen.Buttons.size(), 3u);
    for (const TButtonSeen& B : Seen.Buttons) {
      SCOPED_TRACE(B.Text);
      EXPECT_GE(B.Frame.left, 0);
      EXPECT_LE(B.Frame.right, Seen.Client.right);
      EXPECT_GE(B.Frame.top, Seen.TextFrame.bottom);  // below the message, never over it
      EXPECT_LE(B.Frame.bottom, Seen.Client.bottom);
      EXPECT_GT(B.Frame.right - B.Frame.left, 0);
    }
    EXPECT_LE(Seen.Buttons[0].Frame.right, Seen.Buttons[1].Frame.left);
    EXPECT_LE(Seen.Buttons[1].Frame.right, Seen.Buttons[2].Frame.left);
    EXPECT_LE(Seen.TextFrame.right, Seen.Client.right);
  }
}
