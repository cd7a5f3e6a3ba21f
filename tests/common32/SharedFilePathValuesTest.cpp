// DataFilePath values made into folders: quotes, and relative values taken against the
// installation folder.
#include <gtest/gtest.h>

#include "SharedFilePathValues.h"

TEST(SharedFilePathValues, OnePairOfEnclosingQuotesGoes) {
  struct Row {
    std::string Value, Expected;
  };
  const Row Rows[] = {
      {"\"D:\\Data\"", "D:\\Data"}, {"'D:\\Data'", "D:\\Data"},   {"\"D:\\Data'", "\"D:\\Data'"},
      {"\"\"", ""},                 {"\"", "\""},                 {"D:\\\"x\"", "D:\\\"x\""},
      {"\"\"x\"\"", "\"x\""},       {"", ""},
  };
  for (const Row& R : Rows) EXPECT_EQ(WithoutEnclosingQuotes(R.Value), R.Expected) << R.Value;
}

TEST(SharedFilePathValues, RelativeValuesAreTakenAgainstTheInstallationFolder) {
  struct Row {
    std::string Value, Install, Expected;
  };
  const Row Rows[] = {
      {"D:\\Data", "C:\\Quarven\\", "D:\\Data"},  // full paths stay as written
      {"d:/Data", "C:\\Quarven\\", "d:/Data"},
      {"\\\\srv\\share\\Data", "C:\\Quarven\\", "\\\\srv\\share\\Data"},
      {"Q", "C:\\Quarven\\", "C:\\Quarven\\Q"},
      {"..\\Data", "C:\\Quarven\\", "C:\\Quarven\\..\\Data"},
      {"Z:", "C:\\Quarven\\", "Z:\\"},  // another drive: its root, whatever its current folder
      {"Z:Data", "C:\\Quarven\\", "Z:\\Data"},
      {"c:Data", "C:\\Quarven\\", "C:\\Quarven\\Data"},  // the installation's drive
      {"C:", "C:\\Quarven\\", "C:\\Quarven\\"},
      {"\\Data", "C:\\Quarven\\", "C:\\Data"},  // rooted: on the installation's drive
      {"\\Data", "\\\\srv\\apps\\Quarven\\", "\\\\srv\\apps\\Data"},
      {"Q", "\\\\srv\\apps\\Quarven\\", "\\\\srv\\apps\\Quarven\\Q"},
      {"Z:", "\\\\srv\\apps\\Quarven\\", "Z:\\"},
  };
  for (const Row& R : Rows) {
    EXPECT_EQ(DataPathAgainst(R.Value, R.Install), R.Expected) << R.Value << " against " << R.Install;
    EXPECT_EQ(IsFullFolderPath(R.Value), R.Value == R.Expected) << R.Value;
  }
}

// An installation folder whose last character ends in the byte 0x5C (表 is 95 5C in 932, 么
// A4 5C in 950) keeps it: a value rooted at "\" goes after its drive or share.
TEST(SharedFilePathValues, InstallationFoldersAreWalkedByTheirCharacters) {
  struct Row {
    unsigned Page;
    std::string Value, Install, Expected;
  };
  const Row Rows[] = {
      {932, "\\Data", "\\\\\x95\x5C\\\x83\x5C\\Q\\", "\\\\\x95\x5C\\\x83\x5C\\Data"},
      {950, "\\Data", "\\\\srv\\\xA4\x5C\\Q\\", "\\\\srv\\\xA4\x5C\\Data"},
      {932, "\x95\x5C", "C:\\Q\\", "C:\\Q\\\x95\x5C"},
      {932, "c:\x95\x5C", "C:\\\x95\x5C\\", "C:\\\x95\x5C\\\x95\x5C"},
      {932, "Z:\x95\x5C", "C:\\Q\\", "Z:\\\x95\x5C"},
  };
  for (const Row& R : Rows) {
    EXPECT_EQ(DataPathAgainst(R.Value, R.Install, TCodePageText::Known(R.Page)), R.Expected)
        << R.Page << ": " << testing::PrintToString(R.Value) << " against " << testing::PrintToString(R.Install);
  }
}
