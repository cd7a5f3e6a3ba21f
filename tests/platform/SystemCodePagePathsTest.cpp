// Names in the system's double-byte code page, through the system: folders whose last
// character ends in the byte 0x5C (表 is 95 5C in 932, ソ 83 5C), letters that are second
// bytes (ヂ is 83 61), and paths longer in bytes than MAX_PATH. These tests need the
// system code page 932: the test wine:CodePage932.PlatformWinTests runs them in a process
// that has it; elsewhere they skip themselves.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "CodePages.h"
#include "Files.h"
#include "IniFiles.h"
#include "Paths.h"
#include "TempFolder.h"

namespace {
const char* const Hyou = "\x95\x5C";  // 表
const char* const So = "\x83\x5C";    // ソ

bool HasCodePage932() { return GetACP() == 932; }
}  // namespace

TEST(CodePage932, FoldersEndingInTheByte5CAreOneFolderEach) {
  if (!HasCodePage932()) GTEST_SKIP() << "needs the system code page 932";
  TTempFolder Base("qv932");
  const std::string Outer = Base.Path() + Hyou;
  const std::string Inner = Outer + "\\" + So;
  ASSERT_TRUE(CreateDirectoryA(Outer.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(Inner.c_str(), nullptr));

  EXPECT_EQ(CanonicalFolder(Inner), Inner + "\\");
  // Each folder up to the root once: ソ, then 表, then the base folder and those above it.
  const std::vector<TFileIdentity> Up = IdentitiesUpFrom(Inner + "\\");
  const std::vector<TFileIdentity> FromBase = IdentitiesUpFrom(Base.Path());
  ASSERT_EQ(Up.size(), FromBase.size() + 2);
  EXPECT_EQ(Up[0], IdentityOf(Inner));
  EXPECT_EQ(Up[1], IdentityOf(Outer));
  EXPECT_EQ(Up[2], FromBase[0]);
}

// A path of fewer than MAX_PATH characters can take more than MAX_PATH bytes: its long name
// is found all the same.
TEST(CodePage932, LongNamesLongerInBytesThanMaxPathAreFound) {
  if (!HasCodePage932()) GTEST_SKIP() << "needs the system code page 932";
  TTempFolder Base("qv932");
  std::string Folder = Base.Path();
  std::string Name;
  for (int I = 0; I < 40; ++I) Name += Hyou;
  for (int Level = 0; Level < 4; ++Level) {
    Folder += Name + "\\";
    ASSERT_TRUE(CreateDirectoryA(Folder.c_str(), nullptr)) << Level;
  }
  ASSERT_GT(Folder.size(), static_cast<size_t>(MAX_PATH));
  ASSERT_LT(PathLengthOf(Folder), static_cast<size_t>(MAX_PATH));
  char Short[MAX_PATH];
  const DWORD Length = GetShortPathNameA(Folder.c_str(), Short, MAX_PATH);
  ASSERT_GT(Length, 0u);
  ASSERT_LT(Length, static_cast<DWORD>(MAX_PATH));
  ASSERT_NE(std::string(Short, Length), Folder);
  EXPECT_EQ(CanonicalFolder(std::string(Short, Length)), Folder);
  EXPECT_EQ(DriveRootOf(Folder), Folder.substr(0, 3));
}

// CharUpperBuffA works in the system code page and leaves a double-byte character whole,
// whatever its second byte.
TEST(CodePage932, AnsiUpperCaseLeavesDoubleByteCharactersWhole) {
  if (!HasCodePage932()) GTEST_SKIP() << "needs the system code page 932";
  const struct {
    const char *Text, *Upper;
  } Rows[] = {
      {"\x83\x61.ini", "\x83\x61.INI"},  // ヂ keeps its 0x61
      {"\x83\x41.ini", "\x83\x41.INI"},  // ア
      {"a\x95\x5C" "b", "A\x95\x5C" "B"},
  };
  for (const auto& R : Rows) EXPECT_EQ(AnsiUpperCase(R.Text), R.Upper) << testing::PrintToString(std::string(R.Text));
}

// ']' is the second byte of ゾ (83 5D): a section of that name is read whole.
TEST(CodePage932, IniSectionsEndAtTheirClosingBracketCharacter) {
  if (!HasCodePage932()) GTEST_SKIP() << "needs the system code page 932";
  TTempFolder Base("qv932");
  const std::string File = Base.AddFile("s.ini", "[\x83\x5D" "x]\r\nKey=1\r\n[\x95\x5C]\r\nKey=2\r\n");
  TMemIniFile Ini(File);
  EXPECT_EQ(Ini.ReadString("\x83\x5D" "x", "Key", "none"), "1");
  EXPECT_EQ(Ini.ReadString(Hyou, "Key", "none"), "2");
}
