// The two INI-file classes on real files.
#include <gtest/gtest.h>
#include <windows.h>

#include "Exceptions.h"
#include "Handles.h"
#include "IniFiles.h"
#include "TempFolder.h"

TEST(MemIniFile, ReadsTheWindowsIniFormat) {
  TTempFolder Folder("qvini");
  // The sample mixes both kinds of line break and repeats one key in three places: before any
  // section, where it must not count, and twice inside FilePaths, where the later one must not
  // replace the first.
  const std::string Path = Folder.AddFile("kvd.ini",
                                          "DataFilePath=before any section\r\n"
                                          "; comment\r\n"
                                          "  [ FilePaths ]  \r\n"
                                          "  DataFilePath =  D:\\Data  \r\n"
                                          "NoEquals\r\n"
                                          "DataFilePath=second\r\n"
                                          "Empty=\n"
                                          "[Other]\n"
                                          "Key=other value");
  TMemIniFile Ini(Path);
  const struct {
    const char* Section;
    const char* Key;
    const char* Expected;
  } Cases[] = {
      {"FilePaths", "DataFilePath", "D:\\Data"},  // trimmed; the first occurrence wins
      {"filepaths", "DATAFILEPATH", "D:\\Data"},  // letter case does not matter
      {"FilePaths", "Empty", ""},
      {"FilePaths", "NoEquals", "default"},
      {"FilePaths", "Key", "default"},            // belongs to another section
      {"Other", "Key", "other value"},            // last line without a line break
      {"Missing", "Key", "default"},
  };
  // A key with nothing after its equals sign exists and gives "", while a line without an equals
  // sign is no key and gives the default.
  for (const auto& Case : Cases) {
    EXPECT_EQ(Ini.ReadString(Case.Section, Case.Key, "default"), Case.Expected) << Case.Section << "/" << Case.Key;
  }
  // A missing file acts as an empty one: construction succeeds and each read gives its default.
  EXPECT_EQ(TMemIniFile(Folder.Path() + "missing.ini").ReadString("FilePaths", "DataFilePath", "d"), "d");
}

TEST(MemIniFile, ReadsAFileThatAnotherProgramHasOpenForWriting) {
  TTempFolder Folder("qvini");
  const std::string Path = Folder.AddFile("kvd.ini", "[FilePaths]\r\nDataFilePath=D:\\Data\r\n");
  // This handle has write access, so the class can open the file only if its own share mode allows
  // writers; sharing on this side alone would not be enough.
  TFileHandle Writer(CreateFileA(Path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr));
  ASSERT_TRUE(Writer.Valid());
  EXPECT_EQ(TMemIniFile(Path).ReadString("FilePaths", "DataFilePath", ""), "D:\\Data");
  // One that shares nothing cannot be read: that is an error, not an empty file.
  Writer.Reset();
  // The argument is evaluated before Reset takes the new handle, so the old one has to be closed
  // already: an open that shares nothing fails while another handle has the file open.
  Writer.Reset(CreateFileA(Path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(Writer.Valid());
  // The file is opened in the constructor, so that is where the error appears. The braces matter:
  // with parentheses this statement could be read as declaring a variable named Path.
  EXPECT_THROW(TMemIniFile{Path}, EFOpenError);
}

TEST(IniFile, ReadsThroughTheWindowsIniFunctions) {
  TTempFolder Folder("qvini");
  // A value of 5000 characters has to come back whole, which shows that a read cut off by a full
  // buffer is not taken as the result.
  const std::string Long(5000, 'x');
  const std::string Path = Folder.AddFile("user.ini", "[FilePaths]\r\nDataFilePath=U:\\User\r\nLong=" + Long + "\r\n");
  TIniFile Ini(Path);
  EXPECT_EQ(Ini.FileName(), Path);
  EXPECT_EQ(Ini.ReadString("FilePaths", "DataFilePath", ""), "U:\\User");
  EXPECT_EQ(Ini.ReadString("FilePaths", "Long", ""), Long);  // longer than the first buffer
  // The default comes back unchanged, with its trailing backslash.
  EXPECT_EQ(Ini.ReadString("FilePaths", "Missing", "C:\\Kit\\"), "C:\\Kit\\");
  EXPECT_EQ(TIniFile(Folder.Path() + "missing.ini").ReadString("FilePaths", "DataFilePath", "d"), "d");
}
