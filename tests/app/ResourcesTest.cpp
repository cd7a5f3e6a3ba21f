// The program file's own resources: version information, manifest and icon.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {
// Reads the resources of the built executable without running it. The version test loads the
// version block into a buffer and looks strings up in it; the other test maps the file as data and
// searches the manifest text for required and forbidden entries. Both find the executable in the
// test program's own folder.
std::string ProgramPath() {
  char Path[MAX_PATH];
  DWORD Length = GetModuleFileNameA(nullptr, Path, MAX_PATH);
  std::string Own(Path, Length);
  return Own.substr(0, Own.find_last_of('\\') + 1) + "MoveQUARVENFiles.exe";
}

// Looks Key up in the string table named by language and code page, where hexadecimal 04E4 is
// 1252. Value points into Info, so the text is copied out; a missing key gives an empty string,
// which fails the callers' comparisons.
std::string VersionString(const std::vector<char>& Info, const char* Key) {
  char* Value = nullptr;
  UINT Length = 0;
  std::string Query = std::string("\\StringFileInfo\\040904E4\\") + Key;
  if (!VerQueryValueA(Info.data(), Query.c_str(), reinterpret_cast<void**>(&Value), &Length) || !Value) return "";
  return std::string(Value);
}
}  // namespace

TEST(ProgramResources, VersionInformationNamesTheProduct) {
  DWORD Handle = 0;
  // The size has to be known before the buffer can be made; zero means no version information
  // could be read.
  DWORD Size = GetFileVersionInfoSizeA(ProgramPath().c_str(), &Handle);
  ASSERT_GT(Size, 0u);
  std::vector<char> Info(Size);
  ASSERT_TRUE(GetFileVersionInfoA(ProgramPath().c_str(), 0, Size, Info.data()));
  EXPECT_EQ(VersionString(Info, "ProductName"), "Quarven Settings File Exporter");
  EXPECT_EQ(VersionString(Info, "FileDescription"), "Quarven Settings File Exporter");
  EXPECT_EQ(VersionString(Info, "OriginalFilename"), "MoveQUARVENFiles.exe");
  EXPECT_FALSE(VersionString(Info, "FileVersion").empty());
}

TEST(ProgramResources, ManifestAsksForVisualStylesAndPerMonitorScalingAndIconIsPresent) {
  // Mapped as a data file, the program's resources can be read while none of its code runs.
  HMODULE Program = LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(Program, nullptr);
  HRSRC Found = FindResourceA(Program, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
  ASSERT_NE(Found, nullptr);
  const char* Data = static_cast<const char*>(LockResource(LoadResource(Program, Found)));
  // Resource data carries no terminating null, so the length comes from SizeofResource. The string
  // is a copy and does not depend on the mapping.
  std::string Manifest(Data, SizeofResource(Program, Found));
  EXPECT_NE(Manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(Manifest.find("version=\"6.0.0.0\""), std::string::npos);
  // Per monitor, version 2 where the system has it; per monitor on 8.1.
  EXPECT_NE(Manifest.find(">true/pm</dpiAware>"), std::string::npos);
  // The leading bracket and the closing tag pin the element's whole text, so an extra value on
  // either side would fail.
  EXPECT_NE(Manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos);
  // Windows 8 is the last system named: later ones report themselves as 8 to the program.
  EXPECT_NE(Manifest.find("{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"), std::string::npos);
  EXPECT_EQ(Manifest.find("{1f676c76-80e1-4239-95bb-83d0f6d0da78}"), std::string::npos);  // 8.1
  EXPECT_EQ(Manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);  // 10
  EXPECT_NE(FindResourceA(Program, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(14)), nullptr);  // RT_GROUP_ICON
  FreeLibrary(Program);
}
