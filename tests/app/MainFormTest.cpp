// The main window, created in this process on the test display.
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "DialogBoxes.h"
#include "Forms.h"
#include "MainForm.h"
#include "ProgramRun.h"
#include "TempFolder.h"

namespace {
// Tests the main window by creating it for real, acting on it with window messages and reading
// back what Windows reports. The fixture makes and shows a new window for each of its tests; tests
// outside the fixture make their own or need none. Posted input takes effect only when the message
// queue is pumped. The folder dialog is modal and holds the GUI thread, so tests that open it
// first start a helper thread that waits for the dialog, inspects it and closes it. Results are
// read after that thread is joined.
class MainWindow : public ::testing::Test {
protected:
  // Runs once before the first test of this fixture. The layout tests below do not use the fixture
  // and call Initialize themselves.
  static void SetUpTestSuite() { Application().Initialize(); }

  void SetUp() override {
    Main = std::make_unique<TMain>();
    Main->Show();
    Pump();
  }
  void TearDown() override {
    // The window goes first, so that messages left by its destruction are in the queue when the
    // loop empties it. They are removed without being dispatched, a pending WM_QUIT included, and
    // cannot reach the next test's window.
    Main.reset();
    MSG Message;
    while (PeekMessageA(&Message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  static void Pump() { Application().ProcessMessages(); }
  // Replaces the whole text at once rather than sending keystrokes, then pumps so that the
  // window's reaction to the change is complete.
  void Type(const std::string& Text) {
    Main->QvPath().SetText(Text);
    Pump();
  }
  bool OkEnabled() const { return IsWindowEnabled(Main->OkBtn().Handle()) != FALSE; }
  RECT ClientRectOf(HWND Control) const {
    RECT R;
    GetWindowRect(Control, &R);
    // A RECT is passed as two points, so both corners move from screen to client coordinates in
    // one call.
    MapWindowPoints(nullptr, Main->Handle(), reinterpret_cast<POINT*>(&R), 2);
    return R;
  }

  std::unique_ptr<TMain> Main;
};

// The text of the item selected in the folder dialog's tree, or empty.
std::string SelectedFolderName(HWND Dialog) {
  // Gives an empty text while the tree does not exist yet or has nothing selected, so callers can
  // ask again until the expected name appears.
  HWND Tree = FindWindowExA(Dialog, nullptr, "SysTreeView32", nullptr);
  if (!Tree) return std::string();
  HTREEITEM Item = reinterpret_cast<HTREEITEM>(SendMessageA(Tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (!Item) return std::string();
  char Text[MAX_PATH] = {};
  TVITEMA Query{};
  Query.mask = TVIF_TEXT;
  Query.hItem = Item;
  Query.pszText = Text;
  Query.cchTextMax = sizeof Text;
  // Callers are on the helper thread: the call waits until the GUI thread, inside the dialog's
  // message loop, has filled Text.
  SendMessageA(Tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&Query));
  return Text;
}
}  // namespace

TEST_F(MainWindow, OpensWithItsCaptionFrameLayoutFontAndFocus) {
  char Caption[128] = {};
  GetWindowTextA(Main->Handle(), Caption, sizeof Caption);
  EXPECT_STREQ(Caption, "Quarven Settings File Exporter");

  LONG Style = GetWindowLongA(Main->Handle(), GWL_STYLE);
  EXPECT_TRUE(Style & WS_SYSMENU);
  EXPECT_FALSE(Style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));

  RECT Client;
  GetClientRect(Main->Handle(), &Client);
  // Expected sizes are design values passed through the window's own Scale, so the test holds at
  // the density of whatever display runs it.
  EXPECT_EQ(Client.right, Main->Scale(619));
  EXPECT_EQ(Client.bottom, Main->Scale(182));

  struct Row {
    TControl* Control;
    int Left, Top, Width, Height;
  };
  const Row Layout[] = {
      {&Main->Label1(), 17, 17, 573, 43}, {&Main->DirBtn(), 586, 96, 29, 30}, {&Main->QvPath(), 55, 97, 522, 25},
      {&Main->OkBtn(), 25, 140, 80, 26},  {&Main->CancelBtn(), 127, 140, 79, 26},
  };
  for (const Row& R : Layout) {
    RECT Actual = ClientRectOf(R.Control->Handle());
    EXPECT_EQ(Actual.left, Main->Scale(R.Left)) << R.Control->Name();
    EXPECT_EQ(Actual.top, Main->Scale(R.Top)) << R.Control->Name();
    EXPECT_EQ(Actual.right - Actual.left, Main->Scale(R.Width)) << R.Control->Name();
    EXPECT_EQ(Actual.bottom - Actual.top, Main->Scale(R.Height)) << R.Control->Name();
  }
  // Only the corner of this label is fixed here; its size is left to the layout test, which asks
  // that the text fits.
  RECT Label2 = ClientRectOf(Main->Label2().Handle());
  EXPECT_EQ(Label2.left, Main->Scale(30));
  EXPECT_EQ(Label2.top, Main->Scale(72));
  EXPECT_EQ(Main->Label2().Text(), "What is the hard disk subdirectory where you have installed Quarven?");
  EXPECT_EQ(Main->OkBtn().Text(), "&OK");
  EXPECT_EQ(Main->CancelBtn().Text(), "&Cancel");

  HFONT Font = reinterpret_cast<HFONT>(SendMessageA(Main->QvPath().Handle(), WM_GETFONT, 0, 0));
  LOGFONTA Log{};
  ASSERT_TRUE(GetObjectA(Font, sizeof Log, &Log));
  EXPECT_STREQ(Log.lfFaceName, "Tahoma");
  // A negative height asks for the character height, without the internal leading that a positive
  // one includes.
  EXPECT_EQ(Log.lfHeight, -Main->Scale(15));

  EXPECT_EQ(GetFocus(), Main->QvPath().Handle());
  EXPECT_EQ(Main->QvPath().Text(), "");
  EXPECT_FALSE(OkEnabled());
  // The answer carries the button's id in its low word and DC_HASDEFID in its high word. OK stays
  // the default button even while it is disabled.
  EXPECT_EQ(SendMessageA(Main->Handle(), DM_GETDEFID, 0, 0), MAKELRESULT(Main->OkBtn().Id(), DC_HASDEFID));
}

TEST_F(MainWindow, TabMovesFromTheFolderToTheFolderButtonToOkToCancelAndSkipsTheLabels) {
  HWND Edit = Main->QvPath().Handle();
  HWND Folder = Main->DirBtn().Handle();
  EXPECT_EQ(GetNextDlgTabItem(Main->Handle(), Edit, FALSE), Folder);
  EXPECT_EQ(GetNextDlgTabItem(Main->Handle(), Folder, FALSE), Main->CancelBtn().Handle());  // OK disabled
  // Enabled directly, without a valid folder, just to see its place in the tab order.
  Main->OkBtn().SetEnabled(true);
  EXPECT_EQ(GetNextDlgTabItem(Main->Handle(), Folder, FALSE), Main->OkBtn().Handle());
  EXPECT_EQ(GetNextDlgTabItem(Main->Handle(), Main->OkBtn().Handle(), FALSE), Main->CancelBtn().Handle());
  EXPECT_EQ(GetNextDlgTabItem(Main->Handle(), Main->CancelBtn().Handle(), FALSE), Edit);
  // A screen reader names the folder box by the label right before it in window order:
  // the question it answers.
  EXPECT_EQ(GetWindow(Edit, GW_HWNDPREV), Main->Label2().Handle());
  // No window before the label means that it is the first child, and the folder box, right behind
  // it, the first control that takes the focus.
  EXPECT_EQ(GetWindow(Main->Label2().Handle(), GW_HWNDPREV), nullptr) << "the folder box comes first";
}

TEST_F(MainWindow, TheFolderButtonHasANameATooltipAndOpensTheDialogFromTheKeyboard) {
  EXPECT_EQ(Main->DirBtn().Text(), "Browse for the Quarven folder");
  // A system button: screen readers read its text as its name and know it as a button.
  char Class[32] = {};
  GetClassNameA(Main->DirBtn().Handle(), Class, sizeof Class);
  EXPECT_STREQ(Class, "Button");
  EXPECT_TRUE(GetWindowLongA(Main->DirBtn().Handle(), GWL_STYLE) & WS_TABSTOP);

  // The tooltip window of the main window knows the button by the same words.
  HWND Tips = nullptr;
  // Tooltips are top-level windows, so they are not found among the children of the main window.
  // The loop walks all of that class on the desktop and keeps the one that the main window owns.
  for (HWND W = FindWindowExA(nullptr, nullptr, TOOLTIPS_CLASSA, nullptr); W;
       W = FindWindowExA(nullptr, W, TOOLTIPS_CLASSA, nullptr)) {
    if (GetWindow(W, GW_OWNER) == Main->Handle()) Tips = W;
  }
  ASSERT_NE(Tips, nullptr);
  char Tip[128] = {};
  TOOLINFOA Tool{};
  Tool.cbSize = sizeof Tool;
  Tool.hwnd = Main->Handle();
  // The tooltip looks a tool up by hwnd and uId together, so this finds text only if the button
  // was registered under its own window handle.
  Tool.uId = reinterpret_cast<UINT_PTR>(Main->DirBtn().Handle());
  Tool.lpszText = Tip;
  SendMessageA(Tips, TTM_GETTEXTA, sizeof Tip, reinterpret_cast<LPARAM>(&Tool));
  EXPECT_STREQ(Tip, "Browse for the Quarven folder");

  // Tab from the folder, then Space or Enter: the folder dialog opens (Enter does not
  // press OK there).
  auto Press = [](WORD Key) {
    PostMessageA(GetFocus(), WM_KEYDOWN, Key, 1);
    PostMessageA(GetFocus(), WM_KEYUP, Key, 0xC0000001);
    Pump();
  };
  Press(VK_TAB);
  ASSERT_EQ(GetFocus(), Main->DirBtn().Handle());
  // Taken before the thread starts, since the same call inside it would give the helper's own id.
  const DWORD GuiThread = GetCurrentThreadId();
  for (WORD Key : {VK_SPACE, VK_RETURN}) {
    SCOPED_TRACE(Key == VK_SPACE ? "Space" : "Enter");
    std::atomic<bool> DialogSeen{false};
    std::thread Helper([&] {
      HWND Dialog = WaitForDialogOf(GuiThread);
      if (!Dialog) return;
      DialogSeen = true;
      PostMessageA(Dialog, WM_COMMAND, IDCANCEL, 0);
    });
    PostMessageA(GetFocus(), WM_KEYDOWN, Key, 1);
    PostMessageA(GetFocus(), WM_KEYUP, Key, 0xC0000001);
    // The dialog opens inside Pump, which returns only after the helper has cancelled it. If no
    // dialog comes, the loop gives up after 100 waits of 50 ms, and the check of DialogSeen fails.
    for (int Tick = 0; Tick < 100 && !DialogSeen; ++Tick) {
      Pump();
      Sleep(50);
    }
    Helper.join();
    Pump();
    EXPECT_TRUE(DialogSeen);
    EXPECT_FALSE(Main->DirBtn().Down());
    EXPECT_FALSE(Application().Terminated());
  }
}

TEST_F(MainWindow, OkIsEnabledExactlyWhileTheFolderHoldsKvdExe) {
  TTempFolder Root("qvmain");
  const std::string App = Root.AddFolder("App");
  Root.AddFile("App\\kvd.exe", "MZ");
  const std::string NoKvd = Root.AddFolder("NoKvd");
  // A folder named kvd.exe must not pass for the program.
  Root.AddFolder("DirKvd\\kvd.exe");
  // AddFolder gives the path with a final backslash; users often type it without one, and both
  // forms are tested.
  const std::string AppNoSlash = App.substr(0, App.size() - 1);

  struct Row {
    std::string Text;
    bool Enabled;
    const char* Hint;  // the line that says why OK cannot be pressed; null: none shows
  };
  const char* const Empty = "Type or choose the folder in which Quarven is installed (the one that holds kvd.exe).";
  const char* const Missing = "This folder does not exist: choose the folder in which Quarven is installed.";
  const char* const NoApp = "This folder does not hold kvd.exe: choose the folder in which Quarven is installed.";
  const char* const AFile = "This is a file, not a folder: choose the folder in which Quarven is installed.";
  const Row Rows[] = {
      {"", false, Empty},
      {Root.Path() + "Missing", false, Missing},
      {NoKvd, false, NoApp},
      {Root.Path() + "DirKvd", false, NoApp},
      {AppNoSlash, true, nullptr},
      {App, true, nullptr},
      {Root.Path() + "App\\kvd.exe", false, AFile},  // a file is no folder
      {"   ", false, Empty},
      {AppNoSlash, true, nullptr},
      // As Explorer's "Copy as path" gives it, and with spaces around it.
      {"\"" + AppNoSlash + "\"", true, nullptr},
      {"  " + App + "  ", true, nullptr},
      {" \"" + AppNoSlash + "\" ", true, nullptr},
      {"\"" + NoKvd + "\"", false, NoApp},
      {"\"\"", false, Empty},
      {"", false, Empty},
  };
  // The rows run in order in one window, so each also tests the change from the row before: the
  // valid folder comes again after the blanks to see OK enabled anew.
  for (const Row& R : Rows) {
    Type(R.Text);
    EXPECT_EQ(OkEnabled(), R.Enabled) << "'" << R.Text << "'";
    EXPECT_EQ(Main->FolderHint().Visible(), R.Hint != nullptr) << "'" << R.Text << "'";
    if (R.Hint) {
      EXPECT_EQ(Main->FolderHint().Text(), R.Hint) << "'" << R.Text << "'";
    }
  }

  // Relative paths resolve against the current directory, which belongs to the whole process: it
  // is put back for later tests, and because Windows does not delete a folder that is current.
  // From App, ".\" and "." name App itself, while "..\NoKvd" names its neighbour without kvd.exe.
  char Saved[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, Saved);
  ASSERT_TRUE(SetCurrentDirectoryA(App.c_str()));
  Type(".\\");
  EXPECT_TRUE(OkEnabled());
  Type("..\\NoKvd");
  EXPECT_FALSE(OkEnabled());
  Type(".");
  EXPECT_TRUE(OkEnabled());
  SetCurrentDirectoryA(Saved);
}

TEST(MainWindowFolder, OkExportsFromTheFolderInTheBoxWithABackslashAfterItsLastCharacter) {
  const struct {
    unsigned Page;
    std::string Text, Folder;
  } Rows[] = {
      {1252, "C:\\Q", "C:\\Q\\"},
      {1252, " \"C:\\Q\\\" ", "C:\\Q\\"},
      // The last character's second byte is that of '\': 表 in 932, 功 in 950.
      {932, "C:\\Q\\\x95\x5C", "C:\\Q\\\x95\x5C\\"},
      {932, "\"C:\\Q\\\x95\x5C\"", "C:\\Q\\\x95\x5C\\"},
      {932, "C:\\Q\\\x95\x5C\\", "C:\\Q\\\x95\x5C\\"},
      {936, "C:\\Q\\\x81\x5C", "C:\\Q\\\x81\x5C\\"},
      {949, "C:\\Q\\\x81\x41", "C:\\Q\\\x81\x41\\"},
      {950, "C:\\Q\\\xA5\x5C", "C:\\Q\\\xA5\x5C\\"},
      {65001, "C:\\Q\\\xE8\xA1\xA8", "C:\\Q\\\xE8\xA1\xA8\\"},
  };
  // In page 932 the text ending in bytes 95 5C still gets a backslash, as that 5C is half of a
  // character; the text ending in 95 5C 5C already has one and gets no second. Looking at the last
  // byte alone would confuse the two.
  for (const auto& R : Rows) {
    EXPECT_EQ(InstallFolderInBox(R.Text, TCodePageText::Known(R.Page)), R.Folder) << R.Page << " '" << R.Text << "'";
  }
}

TEST_F(MainWindow, BrowseButtonOpensTheFolderDialogAndIsReleasedAfterCancel) {
  TTempFolder Root("qvbrowse");
  // This folder does not exist, which shows later that cancelling neither changes the text nor
  // enables OK.
  Type(Root.Path() + "typed");
  const DWORD GuiThread = GetCurrentThreadId();
  std::atomic<bool> DialogSeen{false}, TitleSeen{false}, DownWhileOpen{false};
  std::thread Helper([&] {
    HWND Dialog = WaitForDialogOf(GuiThread);
    if (!Dialog) return;
    DialogSeen = true;
    TitleSeen = ChildWithText(Dialog, "QUARVEN Install Directory") != nullptr;
    // Read while the dialog is open, as the button is up again once the click returns.
    DownWhileOpen = Main->DirBtn().Down();
    PostMessageA(Dialog, WM_COMMAND, IDCANCEL, 0);
  });
  // The click is sent and returns only when the dialog has closed, so the helper that closes it
  // must already be running.
  SendMessageA(Main->DirBtn().Handle(), BM_CLICK, 0, 0);
  Helper.join();
  Pump();
  EXPECT_TRUE(DialogSeen);
  EXPECT_TRUE(TitleSeen);
  EXPECT_TRUE(DownWhileOpen);
  EXPECT_FALSE(Main->DirBtn().Down());
  EXPECT_EQ(Main->QvPath().Text(), Root.Path() + "typed");
  EXPECT_FALSE(OkEnabled());
  EXPECT_TRUE(IsWindowEnabled(Main->Handle()));  // enabled again after the dialog
}

TEST_F(MainWindow, ChosenFolderBecomesTheTextAndEnablesOk) {
  TTempFolder Root("qvchoose");
  const std::string App = Root.AddFolder("App");
  Root.AddFile("App\\kvd.exe", "MZ");
  const std::string AppNoSlash = App.substr(0, App.size() - 1);
  const DWORD GuiThread = GetCurrentThreadId();
  std::thread Helper([&] {
    HWND Dialog = WaitForDialogOf(GuiThread);
    if (!Dialog) return;
    // The dialog fills its tree at its own pace: select until the folder shows as selected.
    for (int Tick = 0; Tick < 100 && SelectedFolderName(Dialog) != "App"; ++Tick) {
      // TRUE says that the last argument is a path in text form, not an item id list.
      SendMessageA(Dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(AppNoSlash.c_str()));
      Sleep(100);
    }
    // Posted even if the folder was never selected in 100 tries of 100 ms: the dialog must close,
    // or the click below would never return. The comparisons then report the failure.
    PostMessageA(Dialog, WM_COMMAND, IDOK, 0);
  });
  SendMessageA(Main->DirBtn().Handle(), BM_CLICK, 0, 0);
  Helper.join();
  Pump();
  // The shell gives the long path without a trailing backslash.
  char Long[MAX_PATH] = {};
  // The temporary folder's path may hold short names, so the expected path is lengthened before
  // the comparison, which also ignores case.
  GetLongPathNameA(AppNoSlash.c_str(), Long, MAX_PATH);
  EXPECT_TRUE(_stricmp(Main->QvPath().Text().c_str(), Long) == 0) << Main->QvPath().Text() << " vs " << Long;
  EXPECT_TRUE(OkEnabled());
  EXPECT_FALSE(Main->DirBtn().Down());
  EXPECT_EQ(GetFocus(), Main->DirBtn().Handle());  // back where the user left it
}

TEST_F(MainWindow, TheFolderDialogOpensAtTheFolderInTheBox) {
  TTempFolder Root("qvstart");
  const std::string App = Root.AddFolder("Quarven Start");
  // Quotes and spaces surround the path, so the dialog can open there only if it is given the
  // cleaned folder and not the raw text.
  Type(" \"" + App.substr(0, App.size() - 1) + "\" ");
  const DWORD GuiThread = GetCurrentThreadId();
  // Written by the helper alone and read here after join, so it needs no lock.
  std::string Selected;
  std::thread Helper([&] {
    HWND Dialog = WaitForDialogOf(GuiThread);
    if (!Dialog) return;
    // The dialog fills its tree at its own pace, slower on a loaded machine: up to 10 s.
    for (int Tick = 0; Tick < 100 && Selected != "Quarven Start"; ++Tick) {
      Sleep(100);
      Selected = SelectedFolderName(Dialog);
    }
    PostMessageA(Dialog, WM_COMMAND, IDCANCEL, 0);
  });
  SendMessageA(Main->DirBtn().Handle(), BM_CLICK, 0, 0);
  Helper.join();
  Pump();
  EXPECT_EQ(Selected, "Quarven Start");
}

TEST_F(MainWindow, KeysKeepWorkingWhenOkIsDisabledUnderTheFocusAndOkKeepsTheDefaultFrame) {
  TTempFolder Root("qvkeys");
  Root.AddFile("kvd.exe", "MZ");
  Type(Root.Path());
  ASSERT_TRUE(OkEnabled());
  auto Press = [](WORD Key) {
    PostMessageA(GetFocus(), WM_KEYDOWN, Key, 1);
    PostMessageA(GetFocus(), WM_KEYUP, Key, 0xC0000001);
    Pump();
  };
  // The button type is a number in the low style bits, not a flag, so it is masked out and
  // compared whole.
  auto Framed = [](TButton& Button) {
    return (GetWindowLongA(Button.Handle(), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  };
  TButton& Ok = Main->OkBtn();
  TButton& Cancel = Main->CancelBtn();
  struct Step {
    HWND Focus;
    bool OkFramed, CancelFramed;
  };
  // Tab round: a push button with the focus shows the frame; on the folder button, which
  // Enter presses, none does; elsewhere OK shows it.
  const Step Round[] = {{Main->DirBtn().Handle(), false, false},
                        {Ok.Handle(), true, false},
                        {Cancel.Handle(), false, true},
                        {Main->QvPath().Handle(), true, false}};
  // The focus starts in the folder box, so four Tabs visit the folder button, OK and Cancel and
  // come back to it.
  for (const Step& S : Round) {
    Press(VK_TAB);
    EXPECT_EQ(GetFocus(), S.Focus);
    EXPECT_EQ(Framed(Ok), S.OkFramed);
    EXPECT_EQ(Framed(Cancel), S.CancelFramed);
  }
  // Two more Tabs lead from the folder box over the folder button to OK.
  Press(VK_TAB);
  Press(VK_TAB);
  ASSERT_EQ(GetFocus(), Ok.Handle());
  // OK has the focus when the folder changes to one without kvd.exe (as the folder button
  // would fill it in): the folder text takes the focus, and Esc still cancels.
  Type(Root.Path() + "elsewhere");
  EXPECT_FALSE(OkEnabled());
  // A disabled button takes no keys, so with the focus left on OK neither Tab nor Esc would do
  // anything.
  EXPECT_EQ(GetFocus(), Main->QvPath().Handle());
  Press(VK_ESCAPE);
  EXPECT_TRUE(Application().Terminated());
}

namespace {
// The height Control's text needs when wrapped at its width in its own font.
int NeededTextHeight(const TControl& Control) {
  RECT Area;
  GetClientRect(Control.Handle(), &Area);
  // Only the width is given; DT_CALCRECT draws nothing and sets the bottom to the height of the
  // wrapped lines.
  RECT Needed{0, 0, Area.right, 0};
  HDC DC = GetDC(Control.Handle());
  // A fresh device context has the system font, which would measure other widths than the control
  // shows. The old font is selected again before the context is released.
  HGDIOBJ Saved = SelectObject(DC, reinterpret_cast<HGDIOBJ>(SendMessageA(Control.Handle(), WM_GETFONT, 0, 0)));
  const std::string Text = Control.Text();
  DrawTextA(DC, Text.c_str(), static_cast<int>(Text.size()), &Needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(DC, Saved);
  ReleaseDC(Control.Handle(), DC);
  return Needed.bottom;
}

}  // namespace

TEST(MainWindowLayout, EveryLabelHoldsItsWholeTextAtEachScreenDensity) {
  Application().Initialize();
  // These are 100, 125, 150 and 200 percent scaling.
  for (int Density : {96, 120, 144, 192}) {
    SCOPED_TRACE(Density);
    // Set before the window is created, as the window takes its density then. The inner block
    // destroys the window before the override is put back.
    const int Previous = SetPixelsPerInchOverride(Density);
    {
      TMain Main;
      Main.Show();
      Main.QvPath().SetText("C:\\not\\an\\installation");  // the line under the folder shows
      Application().ProcessMessages();
      RECT Client;
      GetClientRect(Main.Handle(), &Client);
      auto Frame = [&](const TControl& C) {
        RECT R;
        GetWindowRect(C.Handle(), &R);
        MapWindowPoints(nullptr, Main.Handle(), reinterpret_cast<POINT*>(&R), 2);
        return R;
      };
      ASSERT_TRUE(Main.FolderHint().Visible());
      for (TLabel* Label : {&Main.Label1(), &Main.Label2(), &Main.FolderHint()}) {
        RECT Area;
        // A label has no border, so its client height is the room its text has.
        GetClientRect(Label->Handle(), &Area);
        EXPECT_LE(NeededTextHeight(*Label), Area.bottom) << Label->Name();
      }
      EXPECT_GE(Frame(Main.Label1()).bottom - Frame(Main.Label1()).top, Main.Scale(43));  // never below the design
      // Nothing overlaps what is above it, and everything stays inside the window.
      EXPECT_LE(Frame(Main.Label1()).bottom, Frame(Main.Label2()).top);
      EXPECT_LE(Frame(Main.Label2()).bottom, Frame(Main.QvPath()).top);
      EXPECT_LE(Frame(Main.QvPath()).bottom, Frame(Main.OkBtn()).top);
      EXPECT_LE(Frame(Main.OkBtn()).bottom, Client.bottom);
      // The line beside the buttons, under the folder, inside the window.
      EXPECT_GE(Frame(Main.FolderHint()).left, Frame(Main.CancelBtn()).right);
      EXPECT_GE(Frame(Main.FolderHint()).top, Frame(Main.QvPath()).bottom);
      EXPECT_LE(Frame(Main.FolderHint()).right, Client.right);
      EXPECT_LE(Frame(Main.FolderHint()).bottom, Client.bottom);
      // The folder picture grows with the density: its yellow spans 12 of its 14 pixels
      // at 96 pixels per inch.
      RECT Button;
      GetWindowRect(Main.DirBtn().Handle(), &Button);
      // Reads the pixels really on the screen, in screen coordinates, so the window must be
      // visible and uncovered while this runs.
      HDC Screen = GetDC(nullptr);
      int Left = INT_MAX, Right = INT_MIN;
      for (int Y = Button.top; Y < Button.bottom; ++Y) {
        for (int X = Button.left; X < Button.right; ++X) {
          if (GetPixel(Screen, X, Y) != RGB(255, 255, 0)) continue;
          Left = std::min(Left, X);
          Right = std::max(Right, X);
        }
      }
      ReleaseDC(nullptr, Screen);
      // Both edges of the yellow are scaled and rounded separately, then subtracted. At 96 that is
      // 13 - 1 = 12; at 144, 19.5 and 1.5 round up to 20 and 2, which leaves 18.
      EXPECT_EQ(Right + 1 - Left, MulDiv(13, Density, 96) - MulDiv(1, Density, 96));
      SaveScreenshot(Main.Handle(), "main-window-" + std::to_string(Density) + "dpi.bmp");
    }
    SetPixelsPerInchOverride(Previous);
  }
}

TEST_F(MainWindow, CancelClosesTheMainWindowAndEndsTheMessageLoop) {
  // The click is sent, so its effects are complete on return and no pumping is needed.
  SendMessageA(Main->CancelBtn().Handle(), BM_CLICK, 0, 0);
  EXPECT_TRUE(Application().Terminated());
  EXPECT_FALSE(IsWindowVisible(Main->Handle()));
}

TEST(OpenFolderGlyph, IsA14By14PictureWithOliveAsTransparentColour) {
  const TGlyph& Glyph = OpenFolderGlyph();
  ASSERT_EQ(Glyph.Rows.size(), 14u);
  for (const std::string& Row : Glyph.Rows) EXPECT_EQ(Row.size(), 14u);
  // The lower left pixel decides the transparent colour. OliveCorner starts false, so a corner key
  // that the palette lacks fails the test too.
  char Corner = Glyph.Rows.back()[0];
  bool OliveCorner = false;
  for (const auto& [Key, Colour] : Glyph.Palette) {
    if (Key == Corner) OliveCorner = Colour == RGB(128, 128, 0);
  }
  EXPECT_TRUE(OliveCorner);
  EXPECT_LE(Glyph.Palette.size(), 16u);
}

// A window moved to a screen of another density is laid out as one opened there: the same
// client area, every control at the same place and size, the same font, at the corner the
// system suggests.
TEST(MainWindowLayout, AMoveToAScreenOfAnotherDensityLaysTheWindowOutAsIfOpenedThere) {
  Application().Initialize();
  // The client area comes first and the controls follow in a fixed order, so the index in a
  // failure's trace names the item: 0 is the client area, 1 the first label, 7 the hint line.
  auto Layout = [](const TMain& Main) {
    std::vector<RECT> Rects;
    RECT Client;
    GetClientRect(Main.Handle(), &Client);
    Rects.push_back(Client);
    for (const TControl* C : std::initializer_list<const TControl*>{&Main.Label1(), &Main.Label2(), &Main.QvPath(),
                                                                    &Main.DirBtn(), &Main.OkBtn(), &Main.CancelBtn(),
                                                                    &Main.FolderHint()}) {
      RECT R;
      GetWindowRect(C->Handle(), &R);
      MapWindowPoints(nullptr, Main.Handle(), reinterpret_cast<POINT*>(&R), 2);
      Rects.push_back(R);
    }
    return Rects;
  };
  auto FontHeight = [](const TControl& C) {
    LOGFONTA Font{};
    GetObjectA(reinterpret_cast<HGDIOBJ>(SendMessageA(C.Handle(), WM_GETFONT, 0, 0)), sizeof Font, &Font);
    return Font.lfHeight;
  };
  for (const auto& [From, To] : {std::pair{96, 144}, std::pair{144, 96}, std::pair{120, 192}}) {
    SCOPED_TRACE(std::to_string(From) + " to " + std::to_string(To));
    // Previous keeps the setting from before both overrides; the value returned by the second call
    // would be To.
    int Previous = SetPixelsPerInchOverride(To);
    TMain There;
    There.Show();
    SetPixelsPerInchOverride(From);
    TMain Moved;
    Moved.Show();
    // The override is gone before the message is sent, so the moved window can learn the new
    // density only from the message itself.
    SetPixelsPerInchOverride(Previous);
    Application().ProcessMessages();
    // The suggested size is deliberately not compared: the window takes the corner from here,
    // while its client area must equal that of the window opened at the new density.
    const RECT Suggested{40, 30, 40 + 600, 30 + 300};
    SendMessageA(Moved.Handle(), WM_DPICHANGED, MAKEWPARAM(To, To), reinterpret_cast<LPARAM>(&Suggested));
    Application().ProcessMessages();
    EXPECT_EQ(Moved.PixelsPerInch(), To);
    const std::vector<RECT> Expected = Layout(There), Actual = Layout(Moved);
    for (size_t I = 0; I < Expected.size(); ++I) {
      SCOPED_TRACE(I);
      EXPECT_EQ(Actual[I].left, Expected[I].left);
      EXPECT_EQ(Actual[I].top, Expected[I].top);
      EXPECT_EQ(Actual[I].right, Expected[I].right);
      EXPECT_EQ(Actual[I].bottom, Expected[I].bottom);
    }
    EXPECT_EQ(FontHeight(Moved.QvPath()), FontHeight(There.QvPath()));
    // Computed from the design height in one step; scaling the already rounded height of the old
    // density could end a pixel off.
    EXPECT_EQ(FontHeight(Moved.QvPath()), -MulDiv(Moved.Properties().FontHeight, To, 130));
    RECT Window;
    GetWindowRect(Moved.Handle(), &Window);
    EXPECT_EQ(Window.left, Suggested.left);
    EXPECT_EQ(Window.top, Suggested.top);
  }
}
