// The progress window that performs the export, and its widening of the catalogue to the
// data folder's samples sub-folder.
#pragma once

#include <string>

// Masks followed by a copy of each of its masks under "samples\", joined with ";".
std::string AddSamplesFolderMasks(const std::string& Masks);

#if defined(_WIN32)
#include <vector>

#include "ExportRun.h"

// The one message after an export that left files out: the archive is written, where it
// is, which files are missing and why, and that OK in the main window tries again.
std::string LeftOutCompletionMessage(const std::string& ArchivePath, const std::vector<TLeftOutFile>& LeftOut);
#endif

#if defined(_WIN32)
#include <vector>

#include "ExportRun.h"
#include <memory>

#include "Forms.h"
#include "TaskbarProgress.h"
#include "Zipper.h"

class TStatus : public TForm {
public:
  // Takes InstallFolder (with a trailing backslash) as the program folder and resolves
  // the folder to collect from. Errors (no data folder can be made, say) propagate.
  TStatus(TForm* Owner, const std::string& InstallFolder);

  TCvMeter& CvMeter1() const { return Control<TCvMeter>("CvMeter1"); }
  TCvMeter& CvMeter2() const { return Control<TCvMeter>("CvMeter2"); }
  TLabel& Label1() const { return Control<TLabel>("Label1"); }
  TLabel& Label2() const { return Control<TLabel>("Label2"); }
  // What the export does now, above the meters: the file being archived and the archive.
  TLabel& ActivityLabel() const { return Control<TLabel>("ActivityLabel"); }
  TButton& CancelBtn() const { return Control<TButton>("CancelBtn"); }
  TCvZipper Zipper;
  TCvVCLMeterLink CvVCLMeterLink1;
  TCvVCLMeterLink CvVCLMeterLink2;

  void FormCreate();
  // Runs the export on the first paint only. A failed export shows its message and closes
  // the window, which returns the user to the main window; so does a cancelled one,
  // without a message. Files left out are named in the one message after the export.
  void FormPaint();
  // Asks the running export to stop (Cancel, Esc): the save ends at its next progress
  // report, the new file is deleted and the previous archive stays as it was.
  void CancelBtnClick();

  const std::string& BaseFolder() const { return FBaseFolder; }
  bool ExportStarted() const { return FExportStarted; }
  // True once the export has written the archive and the user has read the message.
  bool Succeeded() const { return FExportStarted && (FResult.Outcome == eoArchived || FResult.Outcome == eoFilesLeftOut); }
  // True when the user stopped the export.
  bool Cancelled() const { return FExportStarted && FResult.Outcome == eoCancelled; }
  // How the export ended (meaningful once it has started and the window has closed).
  const TExportResult& Result() const { return FResult; }
  // Where the archive goes (the Desktop unless set otherwise before the first paint).
  std::string ArchivePath;

private:
  // Shows in the activity line, and on the taskbar button, how far the export is.
  void ShowItemStarted(const TCvArchiveItem& Item);
  void ShowArchiveProgress(uint8_t Percent);
  void ShowChecking();
  // The one message after the export: where the archive is, what was left out, or why it
  // failed; nothing after a cancel.
  void ShowExportResult();

  bool FExportStarted = false;
  bool FCancelRequested = false;
  std::string FBaseFolder;
  TExportResult FResult;
  const TCvArchiveItem* FShownItem = nullptr;
  bool FChecking = false;
  std::unique_ptr<TTaskbarProgress> FTaskbar;
};
#endif
