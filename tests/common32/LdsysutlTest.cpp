// Special folders (through a stand-in shell and through the real one), the temporary
// folder and the two file helpers, on real files.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include "FakeShellFolders.h"
#include "Files.h"
#include "Handles.h"
#include "Ldsysutl.h"
#include "TempFolder.h"

namespace {
std::string ShellFolder(int Csidl) {
  char Path[MAX_PATH] = {};
  if (SHGetFolderPathA(nullptr, Csidl, nullptr, 0, Path) != S_OK) return std::string();
  return IncludeTrailingBackslash(Path);
}
}  // namespace

TEST(Ldsysutl, EachFolderIsAskedOnceWithItsIdentifierAndEndsWithABackslash) {
  TFakeShellFolders Shell;
  EXPECT_EQ(GetAppDataFolder(), Shell.Folder(CsidlAppDataCreate));
  EXPECT_EQ(GetAppDataFolder(), Shell.Folder(CsidlAppDataCreate));
  EXPECT_EQ(Shell.Calls(0x801A), 1);  // the second answer came from the cache
  EXPECT_EQ(GetLocalAppDataFolder(), Shell.Folder(0x801C));
  EXPECT_EQ(GetCommonDocumentsFolder(), Shell.Folder(0x002E));
  EXPECT_EQ(GetWindowsFolder(), Shell.Folder(0x0024));
  EXPECT_EQ(GetDesktopFolder(), Shell.Folder(0x0000));
  EXPECT_EQ(Shell.TotalCalls(), 5);
}

TEST(Ldsysutl, FailedLookUpsAreNotRememberedAndFallBack) {
  TFakeShellFolders Shell;
  const std::string AppData = Shell.Folder(CsidlAppDataCreate);
  Shell.Fail(CsidlAppDataCreate);
  EXPECT_EQ(GetAppDataFolder(), "");
  Shell.SetFolder(CsidlAppDataCreate, AppData.substr(0, AppData.size() - 1));
  EXPECT_EQ(GetAppDataFolder(), AppData);  // asked again
  EXPECT_EQ(Shell.Calls(CsidlAppDataCreate), 2);

  // No Desktop: the all-users documents folder instead.
  Shell.Fail(CsidlDesktop);
  EXPECT_EQ(GetDesktopFolder(), Shell.Folder(CsidlCommonDocuments));

  // No Windows folder from the shell: the system's own answer, with a backslash.
  Shell.Fail(CsidlWindows);
  char Windows[MAX_PATH];
  UINT Length = GetWindowsDirectoryA(Windows, MAX_PATH);
  ASSERT_GT(Length, 0u);
  EXPECT_EQ(GetWindowsFolder(), IncludeTrailingBackslash(std::string(Windows, Length)));
}

TEST(Ldsysutl, TheRealShellAnswersLikeShell32) {
  LdsysutlFinalize();
  EXPECT_EQ(GetAppDataFolder(), ShellFolder(CSIDL_APPDATA));
  EXPECT_EQ(GetCommonDocumentsFolder(), ShellFolder(CSIDL_COMMON_DOCUMENTS));
  EXPECT_EQ(GetDesktopFolder(), ShellFolder(CSIDL_DESKTOP));
  EXPECT_TRUE(DirectoryExists(GetLocalAppDataFolder()));
  EXPECT_EQ(GetWindowsFolder().back(), '\\');
  LdsysutlFinalize();
}

TEST(Ldsysutl, TemporaryFolderAndNewTemporaryFile) {
  char Temp[MAX_PATH];
  DWORD Length = GetTempPathA(MAX_PATH, Temp);
  ASSERT_GT(Length, 0u);
  EXPECT_EQ(GetTempFolder(), std::string(Temp, Length));

  const std::string Name = MakeTempFileName();
  ASSERT_FALSE(Name.empty());
  EXPECT_EQ(Name.substr(0, Name.find_last_of('\\') + 1), GetTempFolder());
  EXPECT_EQ(Name[Name.find_last_of('\\') + 1], '$');
  EXPECT_TRUE(FileExists(Name));
  EXPECT_EQ(FileSizeOf(Name), 0);
  const std::string Next = MakeTempFileName();
  EXPECT_NE(Next, Name);  // the first still exists, so the next is another
  if (!Next.empty()) DeleteFileA(Next.c_str());
  DeleteFileA(Name.c_str());
}

TEST(Ldsysutl, FileSizeOfSeesHiddenAndSystemFilesAndGivesZeroForNone) {
  TTempFolder Folder("qvsize");
  const std::string Hidden = Folder.AddFile("hidden.dat", "12345");
  ASSERT_TRUE(SetFileAttributesA(Hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(FileSizeOf(Hidden), 5);
  EXPECT_EQ(FileSizeOf(Folder.Path() + "*.dat"), 5);  // the first entry that matches
  EXPECT_EQ(FileSizeOf(Folder.Path() + "missing.dat"), 0);
  EXPECT_EQ(FileSizeOf(Folder.Path() + "nofolder\\x.dat"), 0);
}

TEST(Ldsysutl, ForceDeleteFileRemovesReadOnlyFilesAndNeverRaises) {
  TTempFolder Folder("qvdel");
  const std::string ReadOnly = Folder.AddFile("readonly.txt", "x");
  ASSERT_TRUE(SetFileAttributesA(ReadOnly.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  EXPECT_TRUE(ForceDeleteFile(ReadOnly));
  EXPECT_FALSE(FileExists(ReadOnly));
  EXPECT_TRUE(ForceDeleteFile(ReadOnly));  // nothing there: true

  // A file held open without delete sharing cannot go: false, and no exception.
  const std::string Held = Folder.AddFile("held.txt", "x");
  TFileHandle Holder(CreateFileA(Held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(Holder.Valid());
  EXPECT_FALSE(ForceDeleteFile(Held));
  EXPECT_TRUE(FileExists(Held));
}
