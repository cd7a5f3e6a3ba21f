// Which processes run a given program file: the stand-in for the main application run from
// test installations, and how two spellings of one path are found to be the same file.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "Files.h"
#include "RunningKvd.h"
#include "RunningProcesses.h"
#include "TempFolder.h"

namespace {
std::string ShortPathOf(const std::string& Path) {
  char Short[MAX_PATH] = {};
  const DWORD Length = GetShortPathNameA(Path.c_str(), Short, sizeof Short);
  return Length > 0 && Length < sizeof Short ? std::string(Short, Length) : std::string();
}

std::string Upper(std::string Text) {
  CharUpperBuffA(Text.data(), static_cast<DWORD>(Text.size()));
  return Text;
}

std::string Lower(std::string Text) {
  CharLowerBuffA(Text.data(), static_cast<DWORD>(Text.size()));
  return Text;
}

std::string WithForwardSlashes(std::string Path) {
  for (char& C : Path) {
    if (C == '\\') C = '/';
  }
  return Path;
}
}  // namespace

TEST(RunningProcesses, SpellingsOfOnePathNameTheSameFile) {
  TTempFolder Root("qvpaths");
  const std::string Image = Root.AddFile("Quarven Program Files\\kvd.exe", "MZ");
  Root.AddFile("Quarven Program Files\\kvdx.exe", "MZ");
  Root.AddFile("Other\\kvd.exe", "MZ");
  const std::string Short = ShortPathOf(Image);
  ASSERT_NE(Short, Image) << "the folder's name needs an 8.3 form of its own";
  TCurrentFolder InRoot(Root.Path());
  struct Row {
    const char* Case;
    std::string Other;
    bool Same;
  };
  const Row Rows[] = {
      {"as it is", Image, true},
      {"in capitals", Upper(Image), true},
      {"8.3 short form", Short, true},
      {"8.3 short form in small letters", Lower(Short), true},
      {"forward slashes", WithForwardSlashes(Image), true},
      {"relative to the current folder", "Quarven Program Files\\kvd.exe", true},
      {"through a dot folder", Root.Path() + "Other\\..\\Quarven Program Files\\kvd.exe", true},
      {"another file beside it", Root.Path() + "Quarven Program Files\\kvdx.exe", false},
      {"the same name in another folder", Root.Path() + "Other\\kvd.exe", false},
  };
  for (const Row& R : Rows) {
    EXPECT_EQ(SameFilePath(Image, R.Other), R.Same) << R.Case << ": " << R.Other;
    EXPECT_EQ(SameFilePath(R.Other, Image), R.Same) << R.Case << ", the other way round: " << R.Other;
  }
}

TEST(RunningProcesses, TheProcessesOfAProgramFileAreFoundUntilTheyEnd) {
  TTempFolder Installation("qvrun");
  TTempFolder Elsewhere("qvrunother");
  const std::string Image = PlaceKvdStandIn(Installation.Path());
  TRunningKvd First(Image);
  TRunningKvd Second(Image);
  TRunningKvd Other(PlaceKvdStandIn(Elsewhere.Path()));  // kvd.exe too, of another installation
  ASSERT_TRUE(First.Started() && Second.Started() && Other.Started());
  const std::vector<uint32_t> Both{std::min(First.Id(), Second.Id()), std::max(First.Id(), Second.Id())};
  EXPECT_EQ(ProcessesRunningImage(Image), Both);
  EXPECT_EQ(ProcessesRunningImage(ShortPathOf(Image)), Both);
  Second.End();
  EXPECT_EQ(ProcessesRunningImage(Image), std::vector<uint32_t>{First.Id()});
  First.End();
  EXPECT_EQ(ProcessesRunningImage(Image), std::vector<uint32_t>{});
  EXPECT_EQ(ProcessesRunningImage(Elsewhere.Path() + "kvd.exe"), std::vector<uint32_t>{Other.Id()});
}

// The system names a process by the form of its file's name it was started by: one started
// by the 8.3 form of a long name is found by the long path, and the reverse; a program of
// another name in the same folder is not.
TEST(RunningProcesses, AProcessIsFoundWhicheverFormOfTheNameStartedIt) {
  TTempFolder Installation("qvrunname");
  const std::string Kvd = PlaceKvdStandIn(Installation.Path());
  const std::string LongImage = Installation.Path() + "Quarven main application.exe";
  ASSERT_TRUE(CopyFileA(Kvd.c_str(), LongImage.c_str(), FALSE));
  const std::string ShortImage = ShortPathOf(LongImage);
  ASSERT_NE(FileNameOf(ShortImage), FileNameOf(LongImage)) << "the name needs an 8.3 form of its own";
  TRunningKvd ByShortName(ShortImage);
  TRunningKvd ByLongName(LongImage);
  TRunningKvd Beside(Kvd);
  ASSERT_TRUE(ByShortName.Started() && ByLongName.Started() && Beside.Started());
  const std::vector<uint32_t> Both{std::min(ByShortName.Id(), ByLongName.Id()), std::max(ByShortName.Id(), ByLongName.Id())};
  EXPECT_EQ(ProcessesRunningImage(LongImage), Both);
  EXPECT_EQ(ProcessesRunningImage(ShortImage), Both);
  EXPECT_EQ(ProcessesRunningImage(Kvd), std::vector<uint32_t>{Beside.Id()});
}
