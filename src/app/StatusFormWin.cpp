// The progress window: its layout, and the export run on its first paint.
#include "ArchiveErrors.h"
#include "Dialogs.h"
#include "Files.h"
#include "Logging.h"
#include "StatusForm.h"

namespace {
TFormProperties StatusProperties() {
  TFormProperties P;
  P.Name = "Status";
  P.Caption = "Processing...";
  P.BorderStyle = bsSingle;
  P.StayOnTop = true;
  P.ClientWidth = 446;
  P.ClientHeight = 146;
  P.FontName = "MS Sans Serif";
  P.FontHeight = 14;
  return P;
}

TControlProperties Label(const char* Name, int Left, int Top, int Width, int Height, const char* Text) {
  TControlProperties P = ControlAt(Name, ckLabel, Left, Top, Width, Height, Text);
  P.AutoSize = true;
  return P;
}

// One line across the window, above the meters; a long name loses its middle.
TControlProperties ActivityLine() {
  TControlProperties P = ControlAt("ActivityLabel", ckLabel, 20, 12, 406, 16, "Collecting the settings files...");
  P.PathEllipsis = true;
  return P;
}

TControlProperties CancelButtonProperties() {
  TControlProperties P = ControlAt("CancelBtn", ckButton, 276, 106, 80, 26, "Cancel");
  P.Cancel = true;  // Esc
  P.TabOrder = 0;
  return P;
}
}  // namespace

std::string LeftOutCompletionMessage(const std::string& ArchivePath, const std::vector<TLeftOutFile>& LeftOut) {
  std::string Text = "The archive is written, but these settings files could not be included:\n";
  bool NameCauses = false, OtherCauses = false;
  for (const TLeftOutFile& F : LeftOut) {
    Text += "\n    " + F.StoredName + " (" + F.Cause + ")";
    (LeftOutForItsName(F) ? NameCauses : OtherCauses) = true;
  }
  // Where it is: the first three lines of the completion message.
  const std::string Completion = CompletionMessage(ArchivePath);
  size_t End = 0;
  for (int Line = 0; Line < 3 && End != std::string::npos; ++Line) End = Completion.find('\n', End + (Line ? 1 : 0));
  Text += "\n\n" + Completion.substr(0, End) + "\n";
  if (OtherCauses) Text += "\nClose the programs that use them, then press OK again to include them.";
  if (NameCauses) {
    Text += "\nRename the files left out for their names (each name its own, in letters of the system's code "
            "page, not ending in a dot or space), then press OK again to include them.";
  }
  return Text;
}

TStatus::TStatus(TForm* Owner, const std::string& InstallFolder) : TForm(StatusProperties(), Owner) {
  CreateControls({
      ControlAt("CvMeter1", ckMeter, 138, 40, 218, 20),
      ControlAt("CvMeter2", ckMeter, 138, 70, 218, 19),
      Label("Label1", 20, 40, 83, 16, "Item Progress"),
      Label("Label2", 20, 70, 103, 16, "Archive Progress"),
      ActivityLine(),
      CancelButtonProperties(),
  });
  CancelBtn().OnClick = [this] { CancelBtnClick(); };
  // Every progress report of the save asks whether to go on.
  Zipper.OnArchiveProgress = [this](TCvArchive&, uint8_t Percent, bool& Abort) {
    ShowArchiveProgress(Percent);
    Abort = FCancelRequested;
  };
  Zipper.OnArchiveItemProgress = [this](TCvArchive&, TCvArchiveItem* Item, uint8_t, bool& Abort) {
    if (Item && Item != FShownItem) ShowItemStarted(*Item);
    Abort = FCancelRequested;
  };
  CvVCLMeterLink1.SetMeter(&CvMeter1());
  CvVCLMeterLink2.SetMeter(&CvMeter2());
  Zipper.ItemProgressMeter = &CvVCLMeterLink1;
  Zipper.ArchiveProgressMeter = &CvVCLMeterLink2;
  Zipper.SetAutoSave(false);
  Zipper.SetDOSMode(false);
  OnPaint = [this] { FormPaint(); };
  FormCreate();
  FBaseFolder = ResolveBaseFolder(InstallFolder);
  ArchivePath = DesktopArchivePath();
}

void TStatus::FormCreate() { FExportStarted = false; }

void TStatus::CancelBtnClick() {
  FCancelRequested = true;
  CancelBtn().SetEnabled(false);  // once is enough; the save stops at its next report
}

void TStatus::FormPaint() {
  if (FExportStarted) return;
  FExportStarted = true;
  // The main window's button stands for the program on the taskbar.
  FTaskbar = std::make_unique<TTaskbarProgress>(Application().MainForm() ? Application().MainForm()->Handle() : Handle());
  Repaint();
  FResult = ExportSettings(Zipper, FBaseFolder, ArchivePath,
                           [this] {
                             CvMeter1().SetProgress(0);
                             CvMeter2().SetProgress(100);
                             Repaint();
                             // Cancelled while the files were collected: nothing is saved.
                             if (FCancelRequested) throw ECvUserAbort();
                           },
                           [this] {
                             ShowChecking();
                             // Cancelled during the check or while the old archive is waited
                             // for: nothing is replaced.
                             Application().ProcessMessages();
                             if (FCancelRequested) throw ECvUserAbort();
                           });
  FTaskbar.reset();
  ShowExportResult();
  Close();
}

void TStatus::ShowItemStarted(const TCvArchiveItem& Item) {
  FShownItem = &Item;
  const std::string Name = ReplaceSeparators(Item.StoredName(), '/', '\\');
  // The file's name comes last: a line too long loses its folders, not the name. The label
  // shortens it itself (SS_PATHELLIPSIS), on the text as UTF-16, so that it cuts between
  // characters, never inside a character of two bytes.
  ActivityLabel().SetText("Adding to " + FileNameOf(ArchivePath) + ": " + Name);
}

void TStatus::ShowArchiveProgress(uint8_t Percent) {
  if (FTaskbar) FTaskbar->SetProgress(Percent);
}

void TStatus::ShowChecking() {
  // Called again while the old archive is waited for: the line is set once.
  if (FChecking) return;
  FChecking = true;
  ActivityLabel().SetText("Checking " + FileNameOf(ArchivePath) + "...");
  if (FTaskbar) FTaskbar->SetWaiting();
  Repaint();
}

void TStatus::ShowExportResult() {
  switch (FResult.Outcome) {
    case eoArchived:
      ShowMessageDialog(CompletionMessage(ArchivePath));
      break;
    case eoFilesLeftOut:
      // Files that could not be read are named, so that nothing is lost without a word.
      ShowWarningDialog(LeftOutCompletionMessage(ArchivePath, FResult.LeftOut));
      break;
    case eoCancelled:
      // The new file is gone and the previous archive untouched: back to the main window,
      // where OK starts again.
      break;
    case eoRefused:
    case eoFailed:
      // The message says what failed and what to do; then the user is back in the main
      // window, where the folder can be corrected or the program cancelled.
      Application().HandleException(Exception(FResult.Message));
      break;
  }
}

