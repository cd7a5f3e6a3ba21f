// The export through the real windows, in this process on the test display: type the
// folder, press OK, the progress window exports, the completion message appears.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "DebugOutput.h"
#include "DialogBoxes.h"
#include "ExportRun.h"
#include "FileStream.h"
#include "Forms.h"
#include "MainForm.h"
#include "RunningKvd.h"
#include "StatusForm.h"
#include "TempFolder.h"
#include "ZipArchive.h"

namespace {
BOOL CALLBACK PrintWindow(HWND Window, LPARAM) {
  char Class[64] = {}, Text[256] = {};
  GetClassNameA(Window, Class, sizeof Class);
  GetWindowTextA(Window, Text, sizeof Text);
  std::fprintf(stderr, "  window %p class %s text \"%s\" visible %d enabled %d\n", static_cast<void*>(Window), Class,
               Text, IsWindowVisible(Window) ? 1 : 0, IsWindowEnabled(Window) ? 1 : 0);
  return TRUE;
}

void DumpWindows(DWORD Thread) {
  std::fprintf(stderr, "windows of the test's thread:\n");
  EnumThreadWindows(Thread, PrintWindow, 0);
}

// Answers every message box of Thread, keeping their texts, until stopped: by pressing the
// button whose label Choose gives for the box's text, or with OK when it gives none.
class TMessageBoxAnswerer {
public:
  using TChoice = std::function<std::string(const std::string& Text)>;
  explicit TMessageBoxAnswerer(DWORD Thread, TChoice Choose = nullptr)
      : FWorker([this, Thread, Choose] {
          int Waited = 0;
          while (!FStop) {
            if (++Waited == 600) DumpWindows(Thread);  // 30 s without an end: show what is there
            if (HWND Box = DialogOf(Thread)) {
              const std::string Buffer = DialogText(Box);
              {
                std::lock_guard<std::mutex> Lock(FMutex);
                FTexts.push_back(Buffer);
              }
              std::fprintf(stderr, "message box: %s\n", Buffer.c_str());
              const std::string Label = Choose ? Choose(Buffer) : std::string();
              if (HWND Button = Label.empty() ? nullptr : ChildWithText(Box, Label)) {
                SendMessageA(Button, BM_CLICK, 0, 0);
              } else {
                SendMessageA(Box, WM_COMMAND, IDOK, 0);
              }
              Sleep(200);
            }
            Sleep(50);
          }
        }) {}
  ~TMessageBoxAnswerer() {
    FStop = true;
    FWorker.join();
  }
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> Lock(FMutex);
    return FTexts;
  }

private:
  std::atomic<bool> FStop{false};
  std::mutex FMutex;
  std::vector<std::string> FTexts;
  std::thread FWorker;
};

// What the program logs while it lives, with no log configured (the debugger output).
class TLogLines {
public:
  TLogLines() : FPrevious(SetDebugOutputSink([this](const std::string& Text) { FText += Text + "\n"; })) {}
  ~TLogLines() { SetDebugOutputSink(FPrevious); }
  bool Has(const std::string& Part) const { return FText.find(Part) != std::string::npos; }
  const std::string& Text() const { return FText; }

private:
  std::string FText;
  TDebugOutputSink FPrevious;
};

std::vector<std::string> ArchiveNames(const std::string& Path) {
  TCvZipArchive Archive(Path, fmOpenRead | fmShareDenyNone);
  Archive.Load();
  std::vector<std::string> Names;
  for (int I = 0; I < Archive.Count(); ++I) Names.push_back(Archive.Item(I).StoredName());
  return Names;
}

std::string ReadAll(const std::string& Path) {
  TFileStream File(Path, fmOpenRead | fmShareDenyNone);
  std::string Bytes(static_cast<size_t>(File.Size()), '\0');
  File.ReadBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
  return Bytes;
}

class ExportWindow : public ::testing::Test {
protected:
  void SetUp() override {
    // Each test starts as a fresh program would: no request to end it (from the test
    // before) is waiting.
    MSG Message;
    while (PeekMessageA(&Message, nullptr, 0, 0, PM_REMOVE)) {
    }
    Application().Initialize();
    Install = std::make_unique<TTempFolder>("qvinst");
    Install->AddFile("kvd.exe", "MZ");
    Install->AddFile("KVDuser.ini", "[Settings]\r\nA=1\r\n");
    Install->AddFile("plot.xml", "<plot/>");
    Install->AddFile("abc.jdt", "excluded here");
    Install->AddFile("samples\\abc.jdt", "kept in samples");
    Install->AddFile("other\\deep.ini", "never searched");
    const std::string Hidden = Install->AddFile("user.zdc", "hidden");
    SetFileAttributesA(Hidden.c_str(), FILE_ATTRIBUTE_HIDDEN);
  }
  // Shows Main, types the installation's folder and presses OK; returns the texts of the
  // message boxes the export showed (each answered with OK).
  std::vector<std::string> ExportThrough(TMain& Main) const {
    Main.Show();
    Main.QvPath().SetText(Install->Path());
    Application().ProcessMessages();
    TMessageBoxAnswerer Answerer(GetCurrentThreadId());
    SendMessageA(Main.OkBtn().Handle(), BM_CLICK, 0, 0);
    return Answerer.Texts();
  }
  std::unique_ptr<TTempFolder> Install;
};
}  // namespace

TEST_F(ExportWindow, OkExportsTheCatalogueAndShowsTheCompletionMessage) {
  const std::string Archive = DesktopArchivePath();
  TTempFolder Scratch("qvold");
  // An old archive on the Desktop (an empty one: the end record alone) is replaced.
  CopyFileA(Scratch.AddFile("old.zip", "PK\x05\x06" + std::string(18, '\0')).c_str(), Archive.c_str(), FALSE);
  TMain Main;
  Main.Show();
  Main.QvPath().SetText(Install->Path().substr(0, Install->Path().size() - 1));
  Application().ProcessMessages();
  ASSERT_TRUE(Main.OkBtn().Enabled());
  {
    TMessageBoxAnswerer Answerer(GetCurrentThreadId());
    SendMessageA(Main.OkBtn().Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(Answerer.Texts(), std::vector<std::string>{CompletionMessage(Archive)});
  }
  EXPECT_TRUE(Application().Terminated());  // the program ends after a successful export
  EXPECT_EQ(ArchiveNames(Archive), (std::vector<std::string>{"plot.xml", "KVDuser.ini", "samples/abc.jdt"}));
  DeleteFileA(Archive.c_str());
}

TEST_F(ExportWindow, AFileHeldByAnotherProgramIsNamedInOneMessageAndOkTriesAgain) {
  const std::string Held = Install->Path() + "plot.xml";
  HANDLE Writer = CreateFileA(Held.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(Writer, INVALID_HANDLE_VALUE);
  TMain Main;
  std::vector<std::string> Texts = ExportThrough(Main);
  ASSERT_EQ(Texts.size(), 1u);
  EXPECT_EQ(Texts[0], "The archive is written, but these settings files could not be included:\n"
                      "\n"
                      "    plot.xml (in use by another program)\n"
                      "\n"
                      "Your QUARVEN configuration has been stored in a file called\n"
                      "            QUARVENConfigurationFiles.QvZip\n"
                      "which you can find on your Windows Desktop.\n"
                      "\n"
                      "Close the programs that use them, then press OK again to include them.");
  EXPECT_EQ(ArchiveNames(DesktopArchivePath()), (std::vector<std::string>{"KVDuser.ini", "samples/abc.jdt"}));
  // The main window stays, with OK: the other program is closed, and OK exports again.
  EXPECT_FALSE(Application().Terminated());
  EXPECT_TRUE(IsWindowEnabled(Main.Handle()));
  EXPECT_TRUE(Main.OkBtn().Enabled());
  EXPECT_EQ(FindWindowA(nullptr, "Processing..."), nullptr);
  CloseHandle(Writer);
  {
    TMessageBoxAnswerer Answerer(GetCurrentThreadId());
    SendMessageA(Main.OkBtn().Handle(), BM_CLICK, 0, 0);
    Texts = Answerer.Texts();
  }
  EXPECT_EQ(Texts, std::vector<std::string>{CompletionMessage(DesktopArchivePath())});
  EXPECT_TRUE(Application().Terminated());
  EXPECT_EQ(ArchiveNames(DesktopArchivePath()),
            (std::vector<std::string>{"plot.xml", "KVDuser.ini", "samples/abc.jdt"}));
  DeleteFileA(DesktopArchivePath().c_str());
}

TEST_F(ExportWindow, CancelInTheProgressWindowStopsTheSaveAndKeepsThePreviousArchive) {
  // Enough data that the save is still running when Cancel is pressed.
  std::string Big(24 << 20, '\0');
  uint32_t Seed = 1;
  for (char& C : Big) C = static_cast<char>((Seed = Seed * 1103515245u + 12345u) >> 24);
  Install->AddFile("big.xml", Big);
  const std::string Archive = DesktopArchivePath();
  const std::string Desktop = Archive.substr(0, Archive.find_last_of('\\') + 1);
  struct Row {
    const char* Way;
    std::function<void(HWND Cancel)> Press;
  };
  const Row Rows[] = {
      {"the Cancel button", [](HWND Cancel) { SendMessageA(Cancel, BM_CLICK, 0, 0); }},
      {"Esc", [](HWND Cancel) {
         PostMessageA(Cancel, WM_KEYDOWN, VK_ESCAPE, 1);
         PostMessageA(Cancel, WM_KEYUP, VK_ESCAPE, 0xC0000001);
       }},
  };
  TTempFolder Scratch("qvold");
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Way);
    // An archive, empty: the export refuses to replace a file that is none.
    const std::string Previous = "PK\x05\x06" + std::string(18, '\0');
    CopyFileA(Scratch.AddFile("old.QvZip", Previous).c_str(), Archive.c_str(), FALSE);
    TMain Main;
    Main.Show();
    Main.QvPath().SetText(Install->Path());
    Application().ProcessMessages();
    std::atomic<bool> Pressed{false};
    std::thread Canceller([&] {
      for (int Tick = 0; Tick < 400 && !Pressed; ++Tick) {
        Sleep(50);
        HWND Status = FindWindowA(nullptr, "Processing...");
        HWND Cancel = Status ? FindWindowExA(Status, nullptr, "Button", "Cancel") : nullptr;
        if (!Cancel || !IsWindowVisible(Status)) continue;
        Sleep(300);  // the save is under way
        R.Press(Cancel);
        Pressed = true;
      }
    });
    std::vector<std::string> Texts;
    TLogLines Log;
    {
      TMessageBoxAnswerer Answerer(GetCurrentThreadId());
      SendMessageA(Main.OkBtn().Handle(), BM_CLICK, 0, 0);
      Texts = Answerer.Texts();
    }
    Canceller.join();
    EXPECT_TRUE(Log.Has("Export cancelled by the user: the new archive is deleted, the previous one is kept"))
        << Log.Text();
    // The cancel is told once: the file that was being compressed is not "left out".
    EXPECT_FALSE(Log.Has("Not included")) << Log.Text();
    EXPECT_TRUE(Pressed);
    EXPECT_TRUE(Texts.empty()) << Texts[0];  // no message: the user asked for it
    EXPECT_EQ(ReadAll(Archive), Previous);
    WIN32_FIND_DATAA Found;
    HANDLE Find = FindFirstFileA((Desktop + "QVZ*.tmp").c_str(), &Found);
    EXPECT_EQ(Find, INVALID_HANDLE_VALUE) << Found.cFileName;  // the new file is gone
    if (Find != INVALID_HANDLE_VALUE) FindClose(Find);
    EXPECT_FALSE(Application().Terminated());
    EXPECT_EQ(FindWindowA(nullptr, "Processing..."), nullptr);
    EXPECT_TRUE(IsWindowEnabled(Main.Handle()));
    EXPECT_TRUE(Main.OkBtn().Enabled());
  }
  DeleteFileA(Archive.c_str());
}

TEST_F(ExportWindow, ProgressWindowRunsTheExportOnceAndShowsItsLayout) {
  TMain Main;
  TStatus Status(&Main, Install->Path());
  EXPECT_EQ(Status.BaseFolder(), Install->Path());
  char Caption[64] = {};
  GetWindowTextA(Status.Handle(), Caption, sizeof Caption);
  EXPECT_STREQ(Caption, "Processing...");
  LONG Style = GetWindowLongA(Status.Handle(), GWL_STYLE);
  EXPECT_FALSE(Style & WS_SYSMENU);
  EXPECT_TRUE(GetWindowLongA(Status.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT Client;
  GetClientRect(Status.Handle(), &Client);
  EXPECT_EQ(Client.right, Status.Scale(446));
  EXPECT_EQ(Client.bottom, Status.Scale(146));
  EXPECT_EQ(Status.Label1().Text(), "Item Progress");
  EXPECT_EQ(Status.Label2().Text(), "Archive Progress");
  // Cancel under the meters, inside the window; Esc presses it.
  EXPECT_EQ(Status.CancelBtn().Text(), "Cancel");
  EXPECT_EQ(Status.CancelButton(), &Status.CancelBtn());
  RECT Cancel;
  GetWindowRect(Status.CancelBtn().Handle(), &Cancel);
  MapWindowPoints(nullptr, Status.Handle(), reinterpret_cast<POINT*>(&Cancel), 2);
  RECT Meter;
  GetWindowRect(Status.CvMeter2().Handle(), &Meter);
  MapWindowPoints(nullptr, Status.Handle(), reinterpret_cast<POINT*>(&Meter), 2);
  EXPECT_GE(Cancel.top, Meter.bottom);
  EXPECT_LE(Cancel.bottom, Client.bottom);
  EXPECT_LE(Cancel.right, Client.right);
  int Exports = 0;
  Status.Zipper.OnLoad = [&](TCvArchive&) { ++Exports; };
  {
    TMessageBoxAnswerer Answerer(GetCurrentThreadId());
    Status.ShowModal();
  }
  EXPECT_TRUE(Status.Succeeded());
  // Later paints (the window covered and uncovered) find the export done.
  Status.FormPaint();
  Status.FormPaint();
  EXPECT_TRUE(Status.ExportStarted());
  EXPECT_EQ(ArchiveNames(DesktopArchivePath()).size(), 3u);
  DeleteFileA(DesktopArchivePath().c_str());
}

// The line above the meters names the file being archived and the archive, then the check;
// it lies above the meters inside the window at each density (screenshots kept).
TEST_F(ExportWindow, TheProgressWindowSaysWhichFileItArchivesAndThenThatItChecks) {
  for (int Density : {96, 144}) {
    SCOPED_TRACE(Density);
    const int Previous = SetPixelsPerInchOverride(Density);
    {
      TMain Main;
      TStatus Status(&Main, Install->Path());
      SetPixelsPerInchOverride(Previous);
      RECT Client, Line, Meter;
      GetClientRect(Status.Handle(), &Client);
      for (auto [Control, Rect] : {std::pair{Status.ActivityLabel().Handle(), &Line},
                                   std::pair{Status.CvMeter1().Handle(), &Meter}}) {
        GetWindowRect(Control, Rect);
        MapWindowPoints(nullptr, Status.Handle(), reinterpret_cast<POINT*>(Rect), 2);
      }
      EXPECT_LE(Line.bottom, Meter.top);
      EXPECT_LE(Line.right, Client.right);
      std::vector<std::string> Lines;
      const auto ShowsItem = Status.Zipper.OnArchiveItemProgress;
      Status.Zipper.OnArchiveItemProgress = [&](TCvArchive& Sender, TCvArchiveItem* Item, uint8_t Percent,
                                                bool& Abort) {
        ShowsItem(Sender, Item, Percent, Abort);
        if (Lines.empty() || Lines.back() != Status.ActivityLabel().Text()) {
          Lines.push_back(Status.ActivityLabel().Text());
          if (Lines.size() == 1) {
            Status.Repaint();
            SaveScreenshot(Status.Handle(), "progress-window-" + std::to_string(Density) + "dpi.bmp");
          }
        }
      };
      std::string AtTheEnd;
      {
        // The message after the export comes once the check is done: the line says so.
        TMessageBoxAnswerer Answerer(GetCurrentThreadId(), [&](const std::string&) {
          char Text[512] = {};
          GetWindowTextA(Status.ActivityLabel().Handle(), Text, sizeof Text);
          AtTheEnd = Text;
          return std::string();
        });
        Status.ShowModal();
      }
      EXPECT_TRUE(Status.Succeeded());
      const std::vector<std::string> Expected = {"Adding to QUARVENConfigurationFiles.QvZip: KVDuser.ini",
                                                 "Adding to QUARVENConfigurationFiles.QvZip: plot.xml",
                                                 "Adding to QUARVENConfigurationFiles.QvZip: samples\\abc.jdt"};
      std::vector<std::string> Sorted = Lines;
      std::sort(Sorted.begin(), Sorted.end());
      EXPECT_EQ(Sorted, Expected);
      EXPECT_EQ(AtTheEnd, "Checking QUARVENConfigurationFiles.QvZip...");
    }
    DeleteFileA(DesktopArchivePath().c_str());
  }
}

TEST_F(ExportWindow, TheCompletionMessageNamesThePlaceTheArchiveIsIn) {
  EXPECT_EQ(CompletionMessage(DesktopArchivePath()),
            "Your QUARVEN configuration has been stored in a file called\n"
            "            QUARVENConfigurationFiles.QvZip\n"
            "which you can find on your Windows Desktop.\n"
            "\n"
            "Move this file to the Windows Desktop on your new computer,\n"
            "then double-click on the newly-saved file to install your old settings.");
  // Elsewhere (/archive=), the message names the file and its full path.
  TTempFolder Out("qvmoved");
  const std::string Archive = Out.Path() + "moved.QvZip";
  TMain Main;
  Main.ArchivePath = Archive;
  const std::vector<std::string> Texts = ExportThrough(Main);
  ASSERT_EQ(Texts.size(), 1u);
  EXPECT_EQ(Texts[0], "Your QUARVEN configuration has been stored in a file called\n"
                      "            moved.QvZip\n"
                      "which you can find at " + Archive + "\n"
                      "\n"
                      "Move this file to the Windows Desktop on your new computer,\n"
                      "then double-click on the newly-saved file to install your old settings.");
  EXPECT_EQ(ArchiveNames(Archive).size(), 3u);
}

TEST_F(ExportWindow, AfterAFailedExportTheUserIsBackInTheMainWindow) {
  Install->AddFile("KVD.INI", "[FilePaths]\r\nDataFilePath=" + Install->Path() + "gone\\\r\n");
  const std::string Archive = DesktopArchivePath();
  TTempFolder Scratch("qvold");
  // An empty archive of an earlier run (the end record alone).
  const std::string Previous = "PK\x05\x06" + std::string(18, '\0');
  CopyFileA(Scratch.AddFile("old.QvZip", Previous).c_str(), Archive.c_str(), FALSE);
  TMain Main;
  const std::vector<std::string> Texts = ExportThrough(Main);
  ASSERT_EQ(Texts.size(), 1u);
  EXPECT_EQ(Texts[0].rfind("Directory does not exist", 0), 0u) << Texts[0];
  EXPECT_EQ(FindWindowA(nullptr, "Processing..."), nullptr);  // the progress window is gone
  EXPECT_FALSE(Application().Terminated());
  EXPECT_TRUE(IsWindowEnabled(Main.Handle()));
  EXPECT_TRUE(Main.OkBtn().Enabled());  // the user may correct the folder and try again
  EXPECT_EQ(ReadAll(Archive), Previous);
  DeleteFileA(Archive.c_str());
}

TEST_F(ExportWindow, WhileQuarvenRunsOkAsksToCloseItFirst) {
  // How the user answers each "Quarven is running" box; every other box gets OK.
  enum TAnswer { Retry, EndItThenRetry, Ignore, Cancel };
  struct Row {
    const char* Case;
    std::vector<TAnswer> Answers;
    bool Exports;
  };
  const Row Rows[] = {
      {"Retry while it runs asks again; Retry once it has ended exports", {Retry, EndItThenRetry}, true},
      {"Ignore exports while it runs", {Ignore}, true},
      {"Cancel returns to the main window", {Cancel}, false},
  };
  const std::string Image = PlaceKvdStandIn(Install->Path());
  const std::string Archive = DesktopArchivePath();
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    DeleteFileA(Archive.c_str());
    TRunningKvd Quarven(Image);
    ASSERT_TRUE(Quarven.Started());
    const std::string Running = "Quarven is running (kvd.exe, process " + std::to_string(Quarven.Id()) +
                                "). Close it first so that its latest settings are saved, then press Retry.";
    std::vector<std::string> Texts;
    {
      TMain Main;
      Main.Show();
      Main.QvPath().SetText(Install->Path());
      Application().ProcessMessages();
      size_t Answered = 0;
      TMessageBoxAnswerer Answerer(GetCurrentThreadId(), [&](const std::string& Text) -> std::string {
        if (Text != Running || Answered == R.Answers.size()) return std::string();
        switch (R.Answers[Answered++]) {
          case Retry: return "&Retry";
          case EndItThenRetry: Quarven.End(); return "&Retry";
          case Ignore: return "&Ignore";
          case Cancel: return "Cancel";
        }
        return std::string();
      });
      TLogLines Log;
      SendMessageA(Main.OkBtn().Handle(), BM_CLICK, 0, 0);
      Texts = Answerer.Texts();
      EXPECT_EQ(Application().Terminated(), R.Exports);  // after an export the program ends
      // Each answer that exports nothing, or exports all the same, is in the log.
      EXPECT_EQ(Log.Has("Quarven is running (kvd.exe, process " + std::to_string(Quarven.Id()) +
                        "): the user cancels the export and returns to the window"),
                R.Answers.back() == Cancel);
      EXPECT_EQ(Log.Has(": the user exports all the same"), R.Answers.back() == Ignore);
      if (!R.Exports) {
        EXPECT_TRUE(IsWindowEnabled(Main.Handle()));
        EXPECT_EQ(FindWindowA(nullptr, "Processing..."), nullptr);
      }
    }
    std::vector<std::string> Expected(R.Answers.size(), Running);
    if (R.Exports) Expected.push_back(CompletionMessage(Archive));
    EXPECT_EQ(Texts, Expected);
    EXPECT_EQ(GetFileAttributesA(Archive.c_str()) != INVALID_FILE_ATTRIBUTES, R.Exports);
    if (R.Exports) {
      EXPECT_EQ(ArchiveNames(Archive), (std::vector<std::string>{"plot.xml", "KVDuser.ini", "samples/abc.jdt"}));
    }
    // The next row starts as a fresh program would: no request to end it is waiting.
    MSG Message;
    while (PeekMessageA(&Message, nullptr, 0, 0, PM_REMOVE)) {
    }
    Application().Initialize();
  }
  DeleteFileA(Archive.c_str());
}
