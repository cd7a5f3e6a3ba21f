// Special folders (through a stand-in shell and through the real one), the temporary
// folder and the two file helpers, on real files.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include "CodePages.h"
#include "FakeShellFolders.h"
#include "Files.h"
#include "Handles.h"
#include "Ldsysutl.h"
#include "Paths.h"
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

// A Desktop that the system code page cannot name, such as a OneDrive for Business Desktop
// under "OneDrive - 株式会社" on a system of code page 1252.
TEST(Ldsysutl, ADesktopTheCodePageCannotNameIsReachedByItsShortNameOrNotAtAll) {
  const std::wstring Company = FolderNameTheCodePageLacks();
  if (Company.empty()) GTEST_SKIP() << "the system code page " << GetACP() << " holds the name";
  TFakeShellFolders Shell;
  const std::wstring Scratch = WideOf(Shell.Scratch().Path(), CP_ACP);
  const std::wstring Desktop = Scratch + Company + L"\\Desktop";
  ASSERT_TRUE(CreateDirectoryW((Scratch + Company).c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(Desktop.c_str(), nullptr));
  wchar_t Short[MAX_PATH];
  const DWORD Length = GetShortPathNameW(Desktop.c_str(), Short, MAX_PATH);
  ASSERT_GT(Length, 0u);
  ASSERT_LT(Length, static_cast<DWORD>(MAX_PATH));
  bool Exact = false;
  ExactAnsiOf(std::wstring(Short, Length), Exact);
  ASSERT_TRUE(Exact) << "the system gives no short name that the code page holds";

  // The folder itself, by its short name: it exists, and a file made there is in it.
  Shell.SetWideFolder(CsidlDesktop, Desktop);
  const std::string Found = GetDesktopFolder();
  EXPECT_EQ(WideOf(Found, CP_ACP), std::wstring(Short, Length) + L"\\");
  EXPECT_TRUE(DirectoryExists(Found));
  EXPECT_EQ(UnusableSpecialFolderName(CsidlDesktop), "");

  // A Desktop of such a name that has no short name (here: it does not exist) is not
  // reached, and no other folder is given in its place; its name shows what it lacks.
  LdsysutlFinalize();  // forgets the folder found
  Shell.SetWideFolder(CsidlDesktop, Scratch + L"Gone - \u682A\u5F0F\\Desktop");
  EXPECT_EQ(GetDesktopFolder(), "");
  EXPECT_EQ(UnusableSpecialFolderName(CsidlDesktop), Shell.Scratch().Path() + "Gone - ??\\Desktop");
  EXPECT_EQ(Shell.Calls(CsidlCommonDocuments), 0);
  // Once the shell names a folder that can be used, that answer is forgotten.
  Shell.SetFolder(CsidlDesktop, ExcludeTrailingBackslash(Shell.Scratch().AddFolder("Desktop2")));
  EXPECT_EQ(GetDesktopFolder(), Shell.Scratch().Path() + "Desktop2\\");
  EXPECT_EQ(UnusableSpecialFolderName(CsidlDesktop), "");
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
