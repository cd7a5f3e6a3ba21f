// The main window's layout and handlers.
#include "MainForm.h"

#include "Dialogs.h"
#include "Files.h"
#include "StatusForm.h"

const char* const MainApplicationExe = "kvd.exe";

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
  P.Caption = "Quarven Settings File Exporter";
  P.BorderStyle = bsDialog;
  P.ClientWidth = 619;
  P.ClientHeight = 182;
  P.FontName = "Tahoma";
  P.FontHeight = 15;
  return P;
}

std::vector<TControlProperties> MainControls() {
  TControlProperties Label1;
  Label1.Name = "Label1";
  Label1.Kind = ckLabel;
  Label1.Left = 17, Label1.Top = 17, Label1.Width = 573, Label1.Height = 43;
  Label1.Text =
      "This program will create a .QvZip file containing all of the settings used by your Quarven programs. "
      "You can use the file to move the settings to a new computer.";
  Label1.WordWrap = true;
  Label1.Transparent = true;

  TControlProperties Label2;
  Label2.Name = "Label2";
  Label2.Kind = ckLabel;
  Label2.Left = 30, Label2.Top = 72, Label2.Width = 473, Label2.Height = 18;
  Label2.Text = "What is the hard disk subdirectory where you have installed Quarven?";
  Label2.Transparent = true;
  Label2.AutoSize = true;

  TControlProperties DirBtn;
  DirBtn.Name = "DirBtn";
  DirBtn.Kind = ckSpeedButton;
  DirBtn.Left = 586, DirBtn.Top = 96, DirBtn.Width = 29, DirBtn.Height = 30;
  DirBtn.GroupIndex = 5;
  DirBtn.AllowAllUp = true;
  DirBtn.Glyph = OpenFolderGlyph();

  TControlProperties QvPath;
  QvPath.Name = "QvPath";
  QvPath.Kind = ckEdit;
  QvPath.Left = 55, QvPath.Top = 97, QvPath.Width = 522, QvPath.Height = 25;
  QvPath.TabOrder = 0;

  TControlProperties OkBtn;
  OkBtn.Name = "OkBtn";
  OkBtn.Kind = ckButton;
  OkBtn.Left = 25, OkBtn.Top = 140, OkBtn.Width = 80, OkBtn.Height = 26;
  OkBtn.Text = "&OK";
  OkBtn.Default = true;
  OkBtn.Enabled = false;
  OkBtn.TabOrder = 1;

  TControlProperties CancelBtn;
  CancelBtn.Name = "CancelBtn";
  CancelBtn.Kind = ckButton;
  CancelBtn.Left = 127, CancelBtn.Top = 140, CancelBtn.Width = 79, CancelBtn.Height = 26;
  CancelBtn.Text = "&Cancel";
  CancelBtn.Cancel = true;
  CancelBtn.TabOrder = 2;

  return {Label1, Label2, DirBtn, QvPath, OkBtn, CancelBtn};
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
    const std::string Folder = QvPath().Text();
    OkBtn().SetEnabled(DirectoryExists(Folder) && FileExists(IncludeTrailingBackslash(Folder) + MainApplicationExe));
  } catch (...) {
    // A folder that cannot be examined leaves OK as it was: the user may go on typing.
  }
}

void TMain::DirBtnClick() {
  std::string Folder;
  if (SelectDirectory("QUARVEN Install Directory", "", Folder)) QvPath().SetText(Folder);
  DirBtn().SetDown(false);
}

void TMain::OkBtnClick() {
  std::string InstallFolder = QvPath().Text();
  if (InstallFolder.empty() || InstallFolder.back() != '\\') InstallFolder += '\\';
  bool Succeeded = false;
  {
    // An error while the progress window is made leaves this handler: the main window
    // stays open so that the user can try again or cancel.
    TStatus Status(this, InstallFolder);
    if (!ArchivePath.empty()) Status.ArchivePath = ArchivePath;
    Status.ShowModal();
    Succeeded = Status.Succeeded();
  }
  // After a failed export the user is back in the main window.
  if (Succeeded) Close();
}

void TMain::CancelBtnClick() { Close(); }
