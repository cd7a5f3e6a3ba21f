// Temporary files and the writability probe, on real files and folders.
#include <gtest/gtest.h>
#include <windows.h>

#include "Files.h"
#include "Handles.h"
#include "IsFileReadOnly.h"
#include "TempFileManager.h"
#include "TempFolder.h"

namespace {
// Folder must end with a backslash, because the wildcard is appended directly. Subfolders count as
// well as files, and a folder that cannot be listed gives 0.
int FileCount(const std::string& Folder) {
  WIN32_FIND_DATAA Data;
  TFindHandle Find(FindFirstFileA((Folder + "*").c_str(), &Data));
  int Count = 0;
  if (Find) {
    do {
      std::string Name = Data.cFileName;
      // Even an empty folder may list these two entries, which would spoil a comparison with 0.
      if (Name != "." && Name != "..") ++Count;
    } while (FindNextFileA(Find.Get(), &Data));
  }
  return Count;
}

FILETIME LastWrite(const std::string& Path) {
  WIN32_FILE_ATTRIBUTE_DATA Data{};
  GetFileAttributesExA(Path.c_str(), GetFileExInfoStandard, &Data);
  return Data.ftLastWriteTime;
}

// A drive letter with no drive behind it.
std::string MissingDrive() {
  // Bit 0 stands for A, bit 1 for B and so on up to bit 25 for Z.
  DWORD Drives = GetLogicalDrives();
  // Walks from 25 (Z) down to 3 (D), so A, B and C are never offered. With bit 25 clear the answer
  // is "Z:"; with D to Z all in use it is empty, which the caller must check.
  for (int Letter = 'Z' - 'A'; Letter >= 3; --Letter) {
    if (!(Drives & (1u << Letter))) return std::string(1, static_cast<char>('A' + Letter)) + ":";
  }
  return std::string();
}

// Whether this system refuses to open a read-only file for writing. Wine running as root
// does not: the owner's write permission it maps the attribute to does not bind root.
bool ReadOnlyAttributeIsEnforced(const std::string& ReadOnlyFile) {
  // Shares reading and writing, so that a refusal comes from the attribute and not from this
  // call's own sharing mode. OPEN_EXISTING leaves the contents alone.
  TFileHandle File(CreateFileA(ReadOnlyFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
  return !File.Valid();
}
}  // namespace

TEST(TempFileManager, TheFileLivesAsLongAsItsLastReference) {
  TTempFolder Folder("qvtmp");
  std::shared_ptr<TTempFile> First = CreateTempFile(Folder.Path());
  const std::string Name = First->FileName();
  // Folder.Path() already ends with a backslash, so the "$" is the first character of the file
  // name itself.
  EXPECT_EQ(Name.substr(0, Folder.Path().size() + 1), Folder.Path() + "$");
  EXPECT_EQ(Name.substr(Name.size() - 4), ".tmp");
  EXPECT_TRUE(FileExists(Name));
  std::shared_ptr<TTempFile> Second = First;
  // Drops one of two references; the file has to stay until Second goes too.
  First.reset();
  EXPECT_TRUE(FileExists(Name));
  // Deleted even when it has become read-only meanwhile.
  SetFileAttributesA(Name.c_str(), FILE_ATTRIBUTE_READONLY);
  Second.reset();
  EXPECT_FALSE(FileExists(Name));

  std::shared_ptr<TTempFile> Kept = CreateTempFile(Folder.Path());
  const std::string KeptName = Kept->FileName();
  Kept->SetKeep(true);
  Kept.reset();
  EXPECT_TRUE(FileExists(KeptName));

  // No folder: the system's temporary folder.
  char Temp[MAX_PATH];
  // The length excludes the terminating null and the path ends with a backslash, so the prefix
  // compared below covers the whole folder name.
  DWORD Length = GetTempPathA(MAX_PATH, Temp);
  std::shared_ptr<TTempFile> InTemp = CreateTempFile("");
  EXPECT_EQ(InTemp->FileName().substr(0, Length), std::string(Temp, Length));
}

TEST(TempFileManager, AFolderThatRefusesTheFileRaisesWithItsName) {
  TTempFolder Folder("qvtmp");
  const std::string Missing = Folder.Path() + "missing";
  try {
    // The folder is passed with a trailing backslash, but the message is expected to name it
    // without one.
    CreateTempFile(Missing + "\\");
    FAIL() << "no exception";
  } catch (const ETempFilenameCreationError& E) {
    EXPECT_EQ(E.Message(), "Failed to create a temporary file. The directory \"" + Missing + "\" may not be writeable.");
  }
}

TEST(IsPathWritable, FoldersAcceptANewFileWithoutKeepingIt) {
  TTempFolder Folder("qvwr");
  EXPECT_TRUE(IsPathWritable(Folder.Path()));
  const std::string WithoutBackslash = Folder.Path().substr(0, Folder.Path().size() - 1);
  EXPECT_TRUE(IsPathWritable(WithoutBackslash));
  EXPECT_EQ(FileCount(Folder.Path()), 0);  // the probe files are gone
}

TEST(IsPathWritable, ExistingFilesAreOpenedForWritingWithoutChange) {
  TTempFolder Folder("qvwr");
  const std::string File = Folder.AddFile("settings.ini", "[FilePaths]\r\n");
  const FILETIME Before = LastWrite(File);
  // Lets the clock move on, so that a probe which did touch the file would leave a visibly later
  // time than Before.
  Sleep(20);
  EXPECT_TRUE(IsPathWritable(File));
  const FILETIME After = LastWrite(File);
  EXPECT_EQ(CompareFileTime(&Before, &After), 0);

  // Held open by another handle that does not share writing: not writable now.
  {
    TFileHandle Holder(CreateFileA(File.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(Holder.Valid());
    EXPECT_FALSE(IsPathWritable(File));
  }
  // The holder went out of scope with the block above, so the same file can be opened for writing
  // again.
  EXPECT_TRUE(IsPathWritable(File));
}

TEST(IsPathWritable, ReadOnlyFileUntilTheAttributeIsCleared) {
  TTempFolder Folder("qvwr");
  const std::string File = Folder.AddFile("readonly.ini", "x");
  ASSERT_TRUE(SetFileAttributesA(File.c_str(), FILE_ATTRIBUTE_READONLY));
  // Found out by a direct open, independent of IsPathWritable, so the expectation below follows
  // what the system really does.
  const bool Enforced = ReadOnlyAttributeIsEnforced(File);
  if (Enforced) {
    EXPECT_FALSE(IsPathWritable(File));
  }
  ASSERT_TRUE(SetFileAttributesA(File.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(IsPathWritable(File));
  // Comes last because GTEST_SKIP leaves the test at once: the check with the attribute cleared
  // has then run on each system.
  if (!Enforced) GTEST_SKIP() << "this system opens read-only files for writing (Wine as root)";
}

TEST(IsPathWritable, MissingPathsAskTheNearestExistingFolder) {
  TTempFolder Folder("qvwr");
  EXPECT_TRUE(IsPathWritable(Folder.Path() + "new.ini"));
  // Neither "new" nor "deeper" exists, so the answer has to come from the scratch folder two
  // levels further up.
  EXPECT_TRUE(IsPathWritable(Folder.Path() + "new\\deeper\\new.ini"));
  EXPECT_EQ(FileCount(Folder.Path()), 0);  // nothing created on the way

  const std::string Drive = MissingDrive();
  ASSERT_FALSE(Drive.empty());
  // On a missing drive no parent exists either, so the search upwards ends without a folder to
  // ask.
  EXPECT_FALSE(IsPathWritable(Drive + "\\folder\\file.ini"));
  EXPECT_FALSE(IsPathWritable(Drive));
}
