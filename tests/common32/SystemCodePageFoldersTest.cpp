// Folders whose last character ends in the byte 0x5C in the system's double-byte code page
// (表 is 95 5C in 932): temporary files, writability, the data folder and the folders
// created for it. These tests need the system code page 932: the test
// wine:CodePage932.environment_tests runs them in a process that has it; elsewhere they skip
// themselves.
#include <gtest/gtest.h>
#include <windows.h>

#include "FakeShellFolders.h"
#include "Files.h"
#include "Handles.h"
#include "IsFileReadOnly.h"
#include "Ldsysutl.h"
#include "SharedFilePath.h"
#include "SystemVersion.h"
#include "TempFileManager.h"
#include "Utility.h"

namespace {
const char* const Hyou = "\x95\x5C";  // 表

bool HasCodePage932() { return GetACP() == 932; }

void PutFile(const std::string& Path, const std::string& Contents) {
  TFileHandle File(CreateFileA(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(File.Valid()) << Path;
  DWORD Written = 0;
  WriteFile(File.Get(), Contents.data(), static_cast<DWORD>(Contents.size()), &Written, nullptr);
}
}  // namespace

TEST(CodePage932, TemporaryFilesAndTheWritabilityProbeGoIntoTheFolderNamed) {
  if (!HasCodePage932()) GTEST_SKIP() << "needs the system code page 932";
  TTempFolder Base("qv932");
  const std::string Folder = Base.Path() + Hyou;
  ASSERT_TRUE(CreateDirectoryA(Folder.c_str(), nullptr));
  {
    TTempFile Probe(Folder);
    EXPECT_EQ(FolderOf(Probe.FileName()), Folder + "\\");
    EXPECT_TRUE(FileExists(Probe.FileName()));
  }
  EXPECT_TRUE(IsPathWritable(Folder));
  EXPECT_TRUE(IsPathWritable(Folder + "\\new\\x.txt"));  // the nearest folder that exists
}

TEST(CodePage932, TheDataFolderAndTheFoldersMadeForItKeepTheirLastCharacter) {
  if (!HasCodePage932()) GTEST_SKIP() << "needs the system code page 932";
  TFakeShellFolders Shell;
  const std::string Program = Shell.Scratch().AddFolder("Program");
  SetProgramFolder(Program);
  SharedFilePathFinalize();
  SetEnvironmentVariableA("PATH_TO_SOURCE", nullptr);

  // DataFilePath names a folder whose name ends in 0x5C: returned as written, and there.
  const std::string Data = Shell.Scratch().Path() + "Q" + Hyou;
  ASSERT_TRUE(CreateDirectoryA(Data.c_str(), nullptr));
  PutFile(Program + "KVD.INI", "[FilePaths]\r\nDataFilePath=" + Data + "\r\n");
  EXPECT_EQ(GetSharedDataPath("?", true), Data);

  // The default data folder is made with its parents, each of them ending in 0x5C.
  const std::string Documents = Shell.Scratch().Path() + "a" + Hyou + "\\b" + Hyou;
  Shell.SetFolder(CsidlCommonDocuments, Documents);
  SystemVersionFinalize();
  EXPECT_EQ(GetDefaultDataFolder(), Documents + "\\QUARVEN\\");
  EXPECT_TRUE(DirectoryExists(Documents + "\\QUARVEN"));
  EXPECT_FALSE(DirectoryExists(Shell.Scratch().Path() + "a\x95"));  // no folder of half a name

  SharedFilePathFinalize();
  SystemVersionFinalize();
  UtilityFinalize();
}
