// Where the paged work stream puts its swap file under Windows, what it is called, and
// that it is gone with the stream.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "TempFolder.h"
#include "VirtualMemoryStream.h"

namespace {
constexpr int32_t Page = TCvVirtualMemoryStream::PageSize;

// One more page than the default budget holds, so that a changed page goes out.
void FillPastMemory(TCvVirtualMemoryStream& S) {
  // Written rather than only sized: evicting unchanged pages needs no swap file.
  std::vector<uint8_t> Data(26 * Page, 0x5A);
  S.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
}

// Folder must end with a backslash, because the pattern is added straight to it. When nothing
// matches, FindFirstFileA gives INVALID_HANDLE_VALUE and the list is empty.
std::vector<std::string> SwapFilesIn(const std::string& Folder) {
  std::vector<std::string> Names;
  WIN32_FIND_DATAA Found;
  HANDLE Find = FindFirstFileA((Folder + "VMS*.tmp").c_str(), &Found);
  if (Find != INVALID_HANDLE_VALUE) {
    do Names.push_back(Found.cFileName);
    while (FindNextFileA(Find, &Found));
    FindClose(Find);
  }
  return Names;
}

std::string TempPath() {
  char Buffer[MAX_PATH + 1];
  DWORD Length = GetTempPathA(sizeof Buffer, Buffer);
  // Length leaves out the final null, and the path ends with a backslash, which FolderOf keeps so
  // that the two compare equal.
  return std::string(Buffer, Length);
}

std::string FolderOf(const std::string& Path) { return Path.substr(0, Path.find_last_of('\\') + 1); }
}  // namespace

TEST(VirtualMemoryStreamWin, SwapFileIsAVmsTempFileInTheSwapFolderAndGoesWithTheStream) {
  TTempFolder Folder("vmsswap");
  const std::string WithoutBackslash = Folder.Path().substr(0, Folder.Path().size() - 1);
  // With or without its last backslash the folder must lead to the same place, with exactly one
  // backslash before the file's name.
  for (const std::string& SwapFolder : {Folder.Path(), WithoutBackslash}) {
    SCOPED_TRACE(SwapFolder);
    {
      TCvVirtualMemoryStream S(SwapFolder);
      FillPastMemory(S);
      ASSERT_TRUE(S.HasSwapFile());
      std::vector<std::string> Found = SwapFilesIn(Folder.Path());
      ASSERT_EQ(Found.size(), 1u);
      EXPECT_EQ(S.SwapFileName(), Folder.Path() + Found[0]);
    }
    // The stream is destroyed by now; the empty folder also lets the next round expect exactly one
    // file.
    EXPECT_TRUE(SwapFilesIn(Folder.Path()).empty());
  }
}

TEST(VirtualMemoryStreamWin, SwapFolderThatIsNoFolderMeansTheTemporaryFolder) {
  TTempFolder Folder("vmsswap");
  const std::string AFile = Folder.AddFile("not-a-folder.txt", "x");
  // An empty name, a missing folder and a plain file: none may raise an error, and the swap file
  // is still made.
  for (const std::string& SwapFolder : {std::string(), Folder.Path() + "missing\\", AFile}) {
    SCOPED_TRACE(SwapFolder);
    TCvVirtualMemoryStream S(SwapFolder);
    FillPastMemory(S);
    ASSERT_TRUE(S.HasSwapFile());
    EXPECT_EQ(FolderOf(S.SwapFileName()), TempPath());
    EXPECT_EQ(S.SwapFileName().substr(TempPath().size(), 3), "VMS");
    EXPECT_NE(GetFileAttributesA(S.SwapFileName().c_str()), INVALID_FILE_ATTRIBUTES);
  }
}
