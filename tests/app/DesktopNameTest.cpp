// An export to a Desktop whose name the system code page cannot write, such as a OneDrive
// for Business Desktop under "OneDrive - 株式会社" on a system of code page 1252, with no
// short name to reach it by: it fails saying so and what to do instead.
#include <gtest/gtest.h>
#include <windows.h>

#include "ArchiveTarget.h"
#include "CodePages.h"
#include "ExportRun.h"
#include "FakeShellFolders.h"
#include "Ldsysutl.h"
#include "Paths.h"
#include "TempFolder.h"
#include "Zipper.h"

TEST(DesktopName, AnExportToADesktopWhoseNameCannotBeUsedSaysSoAndNamesTheSwitch) {
  const std::wstring Company = FolderNameTheCodePageLacks();
  if (Company.empty()) GTEST_SKIP() << "the system code page " << GetACP() << " holds the name";
  TFakeShellFolders Shell;
  // No such folder, so no short name either.
  Shell.SetWideFolder(CsidlDesktop, WideOf(Shell.Scratch().Path(), CP_ACP) + Company + L"\\Desktop");
  TTempFolder Base("qvdesk");
  Base.AddFile("kvdwin.ini", "[Window]\r\n");

  TCvZipper Zipper;
  const TExportResult Result = ExportSettings(Zipper, Base.Path(), DesktopArchivePath(), [] {}, [] {});
  EXPECT_EQ(Result.Outcome, eoFailed);
  EXPECT_EQ(Result.Message, "The Desktop \"" + Shell.Scratch().Path() +
                                "OneDrive - ????\\Desktop\" has a name that this program cannot use: the system's "
                                "code page cannot write some of its characters (shown as ?), and the folder has no "
                                "short name. Give the archive another place with /archive=, for example "
                                "/archive=C:\\Export\\QUARVENConfigurationFiles.QvZip, then export again.");
}
