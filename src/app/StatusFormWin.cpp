// The progress window: its layout, and the export run on its first paint.
#include "Dialogs.h"
#include "StatusForm.h"

namespace {
TFormProperties StatusProperties() {
  TFormProperties P;
  P.Name = "Status";
  P.Caption = "Processing...";
  P.BorderStyle = bsSingle;
  P.StayOnTop = true;
  P.ClientWidth = 446;
  P.ClientHeight = 106;
  P.FontName = "MS Sans Serif";
  P.FontHeight = 14;
  return P;
}

TControlProperties Label(const char* Name, int Left, int Top, int Width, int Height, const char* Text) {
  TControlProperties P = ControlAt(Name, ckLabel, Left, Top, Width, Height, Text);
  P.AutoSize = true;
  return P;
}
}  // namespace

TStatus::TStatus(TForm* Owner, const std::string& InstallFolder) : TForm(StatusProperties(), Owner) {
  CreateControls({
      ControlAt("CvMeter1", ckMeter, 138, 40, 218, 20),
      ControlAt("CvMeter2", ckMeter, 138, 70, 218, 19),
      Label("Label1", 20, 40, 83, 16, "Item Progress"),
      Label("Label2", 20, 70, 103, 16, "Archive Progress"),
  });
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

void TStatus::FormPaint() {
  if (FExportStarted) return;
  FExportStarted = true;
  Repaint();
  try {
    ExportSettings(Zipper, FBaseFolder, ArchivePath,
                   [this] {
                     CvMeter1().SetProgress(0);
                     CvMeter2().SetProgress(100);
                     Repaint();
                   },
                   FLeftOut);
  } catch (const std::exception& Error) {
    // The message says what failed and what to do; then the user is back in the main
    // window, where the folder can be corrected or the program cancelled.
    Application().HandleException(Error);
    Close();
    return;
  }
  ShowMessageDialog(CompletionMessage(ArchivePath));
  // Files that could not be read are named, so that nothing is lost without a word.
  if (!FLeftOut.empty()) ShowWarningDialog(LeftOutMessage(FLeftOut));
  FSucceeded = true;
  Close();
}
