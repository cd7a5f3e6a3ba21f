// The running system's answers reach the classification.
#include <gtest/gtest.h>
#include <windows.h>

#include "SystemVersion.h"

TEST(SystemVersionWin, TheRunningSystemClassifiesByItsVersionRecord) {
  OSVERSIONINFOEXA Info{};
  Info.dwOSVersionInfoSize = sizeof Info;
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&Info)));
  // Wine says Windows 7 by default; where the record names another system, skip.
  if (Info.dwMajorVersion != 6 || Info.dwMinorVersion != 1) GTEST_SKIP() << "not a 6.1 system";
  SystemVersionFinalize();
  EXPECT_EQ(GetWindowsKind(), Info.wProductType == VER_NT_WORKSTATION ? wk7 : wk2008Server);
  SystemVersionFinalize();
}
