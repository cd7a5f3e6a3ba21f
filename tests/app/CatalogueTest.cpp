// The catalogue of settings-file masks and its samples widening.
#include <gtest/gtest.h>

#include "FileMasks.h"
#include "ListOfUserConfigurableKVDFiles.h"
#include "StatusForm.h"

namespace {
// Pins the catalogue of settings-file masks: its exact content and order, its widening to the
// samples folder, and the file names it matches. IncludeRows is the expected list, and the tests
// compare the program's list with it entry by entry. Included splits the program's own list and
// tries each mask in turn, without looking at the exclusions.
const std::vector<std::string> IncludeRows = {
    "*.?dt", "*.xml", "*.bmp", "*.pcx", "*.jpg", "*.png", "*.pqf", "*.vlq", "QVSavedProgramSettings.dat",
    "hvln.dat", "qvspec.dat", "lunqet.dat", "user grade bands.dat", "qv4spec.dat", "*.ndx", "*.$*", "*.cs",
    "*.qv", "*.tbw", "*.sh", "*.wz", "user.zdc", "*.rpt", "*.ini", "*.KVDValidate", "QVStdSiv.dat",
    "*.KVDSelectionList", "plomrdb'.mdb", "plomrdb.mdb"};

bool Included(const std::string& Name) {
  for (const std::string& Mask : SplitMaskList(GetUserConfigurableFileMasks())) {
    if (MatchesMaskIgnoringCase(Name, Mask)) return true;
  }
  return false;
}
}  // namespace

TEST(Catalogue, ListsTheTwentyNineMasksInOrderAndTheTwoExclusions) {
  EXPECT_EQ(SplitMaskList(GetUserConfigurableFileMasks()), IncludeRows);
  EXPECT_EQ(GetExcludedFileMasks(), "*.jdt;*.5dt");
}

TEST(Catalogue, SamplesWideningGivesFiftyEightMasks) {
  const std::vector<std::string> Masks = SplitMaskList(AddSamplesFolderMasks(GetUserConfigurableFileMasks()));
  ASSERT_EQ(Masks.size(), 58u);
  for (size_t I = 0; I < 29; ++I) {
    EXPECT_EQ(Masks[I], IncludeRows[I]);
    EXPECT_EQ(Masks[29 + I], "samples\\" + IncludeRows[I]);
  }
  EXPECT_EQ(Masks[29], "samples\\*.?dt");
  EXPECT_EQ(AddSamplesFolderMasks(""), "");
  // An empty entry between two semicolons is kept and widened too.
  EXPECT_EQ(AddSamplesFolderMasks("a;;b"), "a;;b;samples\\a;samples\\;samples\\b");
}

TEST(Catalogue, MatchesTheFilesItNames) {
  struct Row {
    const char* Name;
    bool Included;
  };
  // The ? stands for exactly one character: abc.odt matches *.?dt, abc.dt and abc.xydt do not.
  // abc.jdt counts as included here although *.jdt is an exclusion.
  const Row Rows[] = {
      {"abc.odt", true},  {"abc.jdt", true},        {"abc.dt", false},         {"abc.xydt", false},
      {"SAVE.$01", true}, {"user grade bands.dat", true}, {"plomrdb'.mdb", true}, {"KVD.INI", true},
      {"kvd.exe", false}, {"notes.txt", false},     {"Report.RPT", true},      {"other.dat", false},
  };
  for (const Row& R : Rows) EXPECT_EQ(Included(R.Name), R.Included) << R.Name;
}
