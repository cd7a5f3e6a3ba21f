// The main window: asks for the folder in which the main application is installed and
// enables OK only while that folder holds kvd.exe (else a line says why).
#pragma once

#include "CodePageText.h"
#include "Forms.h"

class TMain : public TForm {
public:
  TMain();

  TLabel& Label1() const { return Control<TLabel>("Label1"); }
  TLabel& Label2() const { return Control<TLabel>("Label2"); }
  TSpeedButton& DirBtn() const { return Control<TSpeedButton>("DirBtn"); }
  TEdit& QvPath() const { return Control<TEdit>("QvPath"); }
  TButton& OkBtn() const { return Control<TButton>("OkBtn"); }
  TButton& CancelBtn() const { return Control<TButton>("CancelBtn"); }
  // Says why OK cannot be pressed; shown while the folder typed is not an installation.
  TLabel& FolderHint() const { return Control<TLabel>("FolderHint"); }

  void QvPathChange();
  void DirBtnClick();
  // Runs the export in the progress window; the program ends after one that archived
  // every file (after one that left files out, the window stays for another try).
  // While Quarven runs from the folder, the user is first asked to close it: Retry looks
  // again, Ignore exports anyway, Cancel returns to this window.
  void OkBtnClick();
  void CancelBtnClick();

  // Where the export writes the archive; empty: the Desktop.
  std::string ArchivePath;
};

// The open-folder picture of the browse button.
const TGlyph& OpenFolderGlyph();

// The name of the main application's executable, which an install folder must hold.
extern const char* const MainApplicationExe;
// The folder button's name, for screen readers and its tooltip.
extern const char* const FolderButtonName;
// The line under the folder while it does not hold the main application.
extern const char* const NotTheInstallFolderText;

// Why OK cannot be pressed for Folder (as FolderInBox gives it): nothing typed yet, a
// folder that does not exist, a file, or a folder without the main application. Empty when
// Folder is an installation folder.
std::string FolderHintText(const std::string& Folder);

// The folder that the box's Text names: without the spaces around it and without the
// double quotes around it that a copied path carries.
std::string FolderInBox(const std::string& Text);
// The installation folder that OK exports from: the folder in the box, with a final
// backslash after its last character (Text is in the code page Page).
std::string InstallFolderInBox(const std::string& Text, const TCodePageText& Page = SystemCodePage());
