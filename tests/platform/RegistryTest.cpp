// Registry reads with defaults, against values every Windows (and Wine) holds.
#include <gtest/gtest.h>
#include <windows.h>

#include "Registry.h"

namespace {
const char* const Key = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// Asks the Windows API itself, so the expected value does not come from the functions under test.
// Any failure gives an empty string, also a value too long for the 256 bytes.
std::string DirectString(const char* Name) {
  char Buffer[256] = {};
  DWORD Size = sizeof Buffer;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, Key, Name, RRF_RT_REG_SZ, nullptr, Buffer, &Size) != ERROR_SUCCESS) return "";
  return Buffer;
}
}  // namespace

TEST(Registry, ReadsValuesOfTheirTypeAndOtherwiseTheDefault) {
  const std::string Version = DirectString("CurrentVersion");
  // An empty string here means the direct read failed, and there would be nothing to compare with.
  ASSERT_FALSE(Version.empty());
  EXPECT_EQ(RegReadStringDef(HKEY_LOCAL_MACHINE, Key, "CurrentVersion", "none"), Version);
  EXPECT_EQ(RegReadStringDef(HKEY_LOCAL_MACHINE, Key, "NoSuchValue", "none"), "none");
  EXPECT_EQ(RegReadStringDef(HKEY_LOCAL_MACHINE, "SOFTWARE\\NoSuchKey\\Quarven", "CurrentVersion", "none"), "none");
  EXPECT_EQ(RegReadIntegerDef(HKEY_LOCAL_MACHINE, Key, "CurrentVersion", -1), -1);  // a string, not a number

  DWORD Date = 0;
  DWORD Size = sizeof Date;
  // The value is compared only where it exists as a DWORD. It is expected back as the same 32 bits
  // taken as signed, and the string read must refuse it.
  if (RegGetValueA(HKEY_LOCAL_MACHINE, Key, "InstallDate", RRF_RT_REG_DWORD, nullptr, &Date, &Size) == ERROR_SUCCESS) {
    EXPECT_EQ(RegReadIntegerDef(HKEY_LOCAL_MACHINE, Key, "InstallDate", -1), static_cast<int32_t>(Date));
    EXPECT_EQ(RegReadStringDef(HKEY_LOCAL_MACHINE, Key, "InstallDate", "none"), "none");
  }
  EXPECT_EQ(RegReadIntegerDef(HKEY_LOCAL_MACHINE, Key, "NoSuchValue", -1), -1);
}
