// The progress window that performs the export, and its widening of the catalogue to the
// data folder's samples sub-folder.
#pragma once

#include <string>

// Masks followed by a copy of each of its masks under "samples\", joined with ";".
std::string AddSamplesFolderMasks(const std::string& Masks);

#if defined(_WIN32)
#include <vector>

#include "ExportRun.h"
#include "Forms.h"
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
  TCvZipper Zipper;
  TCvVCLMeterLink CvVCLMeterLink1;
  TCvVCLMeterLink CvVCLMeterLink2;

  void FormCreate();
  // Runs the export on the first paint only. A failed export shows its message and closes
  // the window, which returns the user to the main window.
  void FormPaint();

  const std::string& BaseFolder() const { return FBaseFolder; }
  bool ExportStarted() const { return FExportStarted; }
  // True once the export has written the archive and the user has read the message.
  bool Succeeded() const { return FSucceeded; }
  const std::vector<TLeftOutFile>& LeftOut() const { return FLeftOut; }
  // Where the archive goes (the Desktop unless set otherwise before the first paint).
  std::string ArchivePath;

private:
  bool FExportStarted = false;
  bool FSucceeded = false;
  std::string FBaseFolder;
  std::vector<TLeftOutFile> FLeftOut;
};
#endif
