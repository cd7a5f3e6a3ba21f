// The main window's layout and handlers.
#include "MainForm.h"

#include "Dialogs.h"
#include "ExportRun.h"
#include "Files.h"
#include "Logging.h"
#include "ProductName.h"
#include "RunLog.h"
#include "StatusForm.h"

const char* const MainApplicationExe = "kvd.exe";
const char* const FolderButtonName = "Browse for the Quarven folder";
const char* const NotTheInstallFolderText =
    "This folder does not hold kvd.exe: choose the folder in which Quarven is installed.";

std::string FolderHintText(const std::string& Folder) {
  if (Folder.empty()) return "Type or choose the folder in which Quarven is installed (the one that holds kvd.exe).";
  if (DirectoryExists(Folder)) {
    return FileExists(IncludeTrailingBackslash(Folder) + MainApplicationExe) ? std::string() : NotTheInstallFolderText;
  }
  if (FileExists(Folder)) return "This is a file, not a folder: choose the folder in which Quarven is installed.";
  return "This folder does not exist: choose the folder in which Quarven is installed.";
}

std::string FolderInBox(const std::string& Text) {
  auto Trimmed = [](const std::string& S) {
    const size_t First = S.find_first_not_of(" \t");
    if (First == std::string::npos) return std::string();
    return S.substr(First, S.find_last_not_of(" \t") - First + 1);
  };
  std::string Folder = Trimmed(Text);
  // Explorer's "Copy as path" puts the path in double quotes.
  if (Folder.size() >= 2 && Folder.front() == '"' && Folder.back() == '"') {
    Folder = Trimmed(Folder.substr(1, Folder.size() - 2));
  }
  return Folder;
}

std::string InstallFolderInBox(const std::string& Text, const TCodePageText& Page) {
  // The box may end in a character whose second byte is that of '\' (the Japanese 表):
  // that is no backslash, and the folder still needs one.
  return IncludeTrailingBackslash(FolderInBox(Text), Page);
}

const TGlyph& OpenFolderGlyph() {
  // 14 x 14, 16 colours; the olive of the bottom-left pixel is transparent.
  static const TGlyph Glyph{
      {
          "oooooooooooooo",
          "oooooooooooooo",
          "okkkkooooooooo",
          "kYwYwkkkkkkkoo",
          "kwYwYwYwYwYkoo",
          "kYwYwYwYwYwkoo",
          "kwYwYkkkkkkkkk",
          "kYwYkYYYYYYYYk",
          "kwYkYYYYYYYYko",
          "kYkYYYYYYYYYko",
          "kwkYYYYYYYYkoo",
          "kkYYYYYYYYYkoo",
          "kkkkkkkkkkkooo",
          "oooooooooooooo",
      },
      {{'o', RGB(128, 128, 0)}, {'k', RGB(0, 0, 0)}, {'Y', RGB(255, 255, 0)}, {'w', RGB(255, 255, 255)}},
  };
  return Glyph;
}

namespace {
TFormProperties MainProperties() {
  TFormProperties P;
  P.Name = "Main";
  P.Caption = ProductName;
  P.BorderStyle = bsDialog;
  P.ClientWidth = 619;
  P.ClientHeight = 182;
  P.FontName = "Tahoma";
  P.FontHeight = 15;
  return P;
}

std::vector<TControlProperties> MainControls() {
  TControlProperties Label1 = ControlAt(
      "Label1", ckLabel, 17, 17, 573, 43,
      "This program will create a .QvZip file containing all of the settings used by your Quarven programs. "
      "You can use the file to move the settings to a new computer.");
  Label1.WordWrap = true;
  Label1.Transparent = true;

  TControlProperties Label2 =
      ControlAt("Label2", ckLabel, 30, 72, 473, 18, "What is the hard disk subdirectory where you have installed Quarven?");
  Label2.Transparent = true;
  Label2.AutoSize = true;
  Label2.LabelFor = "QvPath";  // the folder box's name for screen readers

  // The picture is all a sighted user sees; its text is what a screen reader reads.
  TControlProperties DirBtn = ControlAt("DirBtn", ckSpeedButton, 586, 96, 29, 30, FolderButtonName);
  DirBtn.Hint = FolderButtonName;
  DirBtn.GroupIndex = 5;
  DirBtn.AllowAllUp = true;
  DirBtn.Glyph = OpenFolderGlyph();
  DirBtn.TabOrder = 1;

  TControlProperties QvPath = ControlAt("QvPath", ckEdit, 55, 97, 522, 25);
  QvPath.TabOrder = 0;

  TControlProperties OkBtn = ControlAt("OkBtn", ckButton, 25, 140, 80, 26, "&OK");
  OkBtn.Default = true;
  OkBtn.Enabled = false;
  OkBtn.TabOrder = 2;

  TControlProperties CancelBtn = ControlAt("CancelBtn", ckButton, 127, 140, 79, 26, "&Cancel");
  CancelBtn.Cancel = true;
  CancelBtn.TabOrder = 3;

  // Why OK cannot be pressed, beside the buttons and under the folder, while the box does
  // not name an installation folder: from the start, when it is empty.
  TControlProperties FolderHint = ControlAt("FolderHint", ckLabel, 222, 136, 390, 42, FolderHintText(""));
  FolderHint.WordWrap = true;
  FolderHint.Transparent = true;

  return {Label1, Label2, DirBtn, QvPath, OkBtn, CancelBtn, FolderHint};
}

// While Quarven runs from InstallFolder, asks the user to close it first: Retry looks
// again, Ignore exports anyway. False when the user cancels the export.
bool QuarvenClosedOrIgnored(const std::string& InstallFolder, TForm* Owner) {
  for (;;) {
    const std::vector<uint32_t> Running = RunningMainApplication(InstallFolder);
    if (Running.empty()) return true;
    const std::string Text = MainApplicationRunningText(Running);
    switch (AskRetryIgnoreCancel(Text + ". Close it first so that its latest settings are saved, then press Retry.",
                                 ProductName, Owner)) {
      case raRetry:
        break;
      case raIgnore:
        LogAtLevel(Text + ": the user exports all the same", LogLevelWarn);
        return true;
      case raCancel:
        LogAtLevel(Text + ": the user cancels the export and returns to the window", LogLevelInfo);
        return false;
    }
  }
}
}  // namespace

TMain::TMain() : TForm(MainProperties()) {
  CreateControls(MainControls());
  QvPath().OnChange = [this] { QvPathChange(); };
  DirBtn().OnClick = [this] { DirBtnClick(); };
  OkBtn().OnClick = [this] { OkBtnClick(); };
  CancelBtn().OnClick = [this] { CancelBtnClick(); };
}

void TMain::QvPathChange() {
  try {
    const std::string Hint = FolderHintText(FolderInBox(QvPath().Text()));
    OkBtn().SetEnabled(Hint.empty());
    if (!Hint.empty()) FolderHint().SetText(Hint);
    FolderHint().SetVisible(!Hint.empty());
  } catch (...) {
    // A folder that cannot be examined leaves OK as it was: the user may go on typing.
  }
}

void TMain::DirBtnClick() {
  // The dialog opens at the folder in the box when that is one; else at the top.
  std::string Folder = FolderInBox(QvPath().Text());
  if (SelectDirectory("QUARVEN Install Directory", "", Folder)) QvPath().SetText(Folder);
  DirBtn().SetDown(false);
}

void TMain::OkBtnClick() {
  const std::string InstallFolder = InstallFolderInBox(QvPath().Text());
  // The log tells this run's story from its first export on; a window closed without one
  // adds nothing to it.
  LogRunStart("window");
  // Nothing is exported, and the main window stays, when the user would rather wait.
  if (!QuarvenClosedOrIgnored(InstallFolder, this)) return;
  bool Succeeded = false;
  bool Complete = false;
  {
    // An error while the progress window is made leaves this handler: the main window
    // stays open so that the user can try again or cancel.
    TStatus Status(this, InstallFolder);
    if (!ArchivePath.empty()) Status.ArchivePath = ArchivePath;
    Status.ShowModal();
    Succeeded = Status.Succeeded();
    Complete = Status.Result().LeftOut.empty();
  }
  // After a failed or cancelled export, or one that left files out, the user is back in
  // the main window: OK tries again once the folder or the other program is seen to.
  if (Succeeded && Complete) Close();
}

void TMain::CancelBtnClick() { Close(); }
