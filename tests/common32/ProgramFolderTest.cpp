/*
 * Checks that the program folder is the running executable's directory by default, that a set
 * value replaces it unchanged, and that an empty value or UtilityFinalize brings the default back.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "Utility.h"

TEST(ProgramFolder, IsTheExecutablesFolderUntilSetAndAgainAfterClearing) {
  char Path[MAX_PATH];
  DWORD Length = GetModuleFileNameA(nullptr, Path, MAX_PATH);
  ASSERT_GT(Length, 0u);
  std::string Expected(Path, Length);
  Expected.erase(Expected.find_last_of('\\') + 1);

  UtilityFinalize();
  EXPECT_EQ(GetProgramFolder(), Expected);
  SetProgramFolder("D:\\Kit\\");
  EXPECT_EQ(GetProgramFolder(), "D:\\Kit\\");
  SetProgramFolder("D:\\NoSlash");  // stored unchanged
  EXPECT_EQ(GetProgramFolder(), "D:\\NoSlash");
  SetProgramFolder("");
  EXPECT_EQ(GetProgramFolder(), Expected);
  SetProgramFolder("X:\\");
  UtilityFinalize();
  EXPECT_EQ(GetProgramFolder(), Expected);
}
