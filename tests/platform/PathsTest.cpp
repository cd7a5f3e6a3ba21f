// Paths as text: what kind of path a text is, its drive or share, and whether it lies in a
// folder.
#include <gtest/gtest.h>

#include "Paths.h"

TEST(Paths, KindsOfPathsAndTheirDriveOrShare) {
  struct Row {
    const char* Path;
    bool Full, DriveOrNetwork;
    const char* DriveOrShare;
  };
  const Row Rows[] = {
      {"C:\\Quarven\\", true, true, "C:"},
      {"c:/Quarven", true, true, "c:"},
      {"C:Quarven", false, true, "C:"},  // the current folder of drive C:
      {"C:", false, true, "C:"},
      {"\\\\srv\\share\\Quarven", true, true, "\\\\srv\\share"},
      {"\\\\srv\\share", true, true, "\\\\srv\\share"},
      {"//srv/share/Quarven", true, true, ""},
      {"\\Quarven", false, false, ""},  // the root of the current drive
      {"Quarven\\data", false, false, ""},
      {"..\\x.ini", false, false, ""},
      {"", false, false, ""},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Path);
    EXPECT_EQ(IsFullPath(R.Path), R.Full);
    EXPECT_EQ(HasDriveOrNetworkPart(R.Path), R.DriveOrNetwork);
    EXPECT_EQ(DriveOrShareOf(R.Path), R.DriveOrShare);
  }
}

TEST(Paths, APathLiesInAFolderOnlyByWholeFolderNames) {
  EXPECT_TRUE(IsInFolder("C:\\PROGRAM FILES\\Quarven\\", "C:\\Program Files"));
  EXPECT_TRUE(IsInFolder("C:\\Program Files", "C:\\Program Files\\"));
  EXPECT_FALSE(IsInFolder("C:\\Program Files (x86)\\Quarven\\", "C:\\Program Files"));
  EXPECT_FALSE(IsInFolder("C:\\Quarven\\", "C:\\Program Files"));
  EXPECT_FALSE(IsInFolder("C:\\Quarven\\", ""));
}

TEST(Paths, ANameJoinsItsFolderWithOneBackslashButNotABareDrive) {
  const struct {
    const char *Folder, *Name, *Joined;
  } Rows[] = {
      {"C:\\Quarven", "kvd.ini", "C:\\Quarven\\kvd.ini"},
      {"C:\\Quarven\\", "kvd.ini", "C:\\Quarven\\kvd.ini"},
      {"C:\\", "kvd.ini", "C:\\kvd.ini"},
      {"C:", "kvd.ini", "C:kvd.ini"},  // the current folder of drive C:, not its root
      {"", "kvd.ini", "kvd.ini"},
      {"\\\\srv\\share", "samples\\a.ini", "\\\\srv\\share\\samples\\a.ini"},
  };
  for (const auto& R : Rows) EXPECT_EQ(JoinPath(R.Folder, R.Name), R.Joined) << R.Folder << " + " << R.Name;
}
