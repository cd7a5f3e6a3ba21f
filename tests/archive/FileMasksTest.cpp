// Mask lists, wildcard matching and stored names.
#include <gtest/gtest.h>

#include <cctype>

#include "CodePageSamples.h"
#include "FileMasks.h"
#include "StoredNames.h"

TEST(FileMasks, WildcardsMatchAsTheCatalogueNeeds) {
  struct Row {
    const char* Name;
    const char* Pattern;
    bool Matches;
  };
  const Row Rows[] = {
      {"PLOT.XML", "*.XML", true},  {"PLOTXML", "*.XML", false},   {"A.ODT", "*.?DT", true},
      {"X.Y.ODT", "*.?DT", true},   {"A.DT", "*.?DT", false},      {"A.OODT", "*.?DT", false},
      {"SAVE.$01", "*.$*", true},   {"A.$", "*.$*", true},         {"A.B.$X", "*.$*", true},
      {"KVD.INI", "KVD.INI", true}, {"KVD.INIX", "KVD.INI", false}, {"README", "*.*", true},
      {"README", "*", true},        {"README", "*.", false},       {"A.", "*.", true},
      {"", "", true},               {"", "*", false},              {"A", "", false},
      {"ABC", "A?C", true},         {"AC", "A?C", false},          {"PAGE.HTML", "*.HTM", false},
      {"AB", "A*B*", true},         {"AXBYB", "A*B", true},        {"AXBYC", "A*B", false},
  };
  auto Lower = [](std::string Text) {
    for (char& C : Text) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return Text;
  };
  for (const Row& R : Rows) {
    EXPECT_EQ(MatchesMask(R.Name, R.Pattern), R.Matches) << R.Name << " ~ " << R.Pattern;
    // Ignoring case, the same answer with either side in lower case, or both.
    EXPECT_EQ(MatchesMaskIgnoringCase(Lower(R.Name), R.Pattern), R.Matches) << R.Name << " ~ " << R.Pattern;
    EXPECT_EQ(MatchesMaskIgnoringCase(R.Name, Lower(R.Pattern)), R.Matches) << R.Name << " ~ " << R.Pattern;
    EXPECT_EQ(MatchesMaskIgnoringCase(Lower(R.Name), Lower(R.Pattern)), R.Matches) << R.Name << " ~ " << R.Pattern;
  }
  EXPECT_FALSE(MatchesMask("plot.xml", "*.XML"));  // the plain match does not fold
  EXPECT_TRUE(MatchesMaskIgnoringCase("plot.xml", "*.XML"));
  EXPECT_TRUE(MatchesMaskIgnoringCase("KVD.ini", "kvd.INI"));
  EXPECT_FALSE(MatchesMaskIgnoringCase("caf\xE9", "CAF\xC9"));  // only a to z fold
}

// In a double-byte page "?" is one character of one or two bytes, a second byte is never
// folded or taken for '\', and 1252 sees the same bytes as two characters each.
TEST(FileMasks, WildcardsMatchCharactersOfTheCodePage) {
  struct Row {
    const char* Name;
    const char* Pattern;
    bool InPage;  // in the double-byte page
    bool In1252;  // the same bytes in 1252
  };
  const Row Rows[] = {
      {"{B}.ini", "?.ini", true, false},
      {"{B}.ini", "??.ini", false, true},
      {"{B}.ini", "*.INI", true, true},
      {"x{B}.ini", "*{B}.INI", true, true},
      {"{A}.ini", "*A.INI", false, true},   // the character before ".ini" is not 'A'
      {"{a}.ini", "*A.INI", false, true},   // nor 'a' folded
      {"{a}.ini", "{A}.INI", false, true},  // two characters, whatever 1252 folds
      {"{A}.ini", "{A}.INI", true, true},
      {"{A}{a}.ini", "{A}?.*", true, false},
      {"{W}{A}.xml", "?{A}.XML", true, false},
      {"{W}.ini", "?.ini", true, false},
      {"{W}{W}", "*{W}", true, true},
      {"abc{A}", "ABC?", true, false},
  };
  for (const TPageSample& Sample : PageSamples) {
    const TCodePageText Page = TCodePageText::Known(Sample.Page), Western = TCodePageText::Known(1252);
    for (const Row& R : Rows) {
      if (NeedsMissing(R.Name, Sample)) continue;
      const std::string Name = Spelled(R.Name, Sample), Pattern = Spelled(R.Pattern, Sample);
      EXPECT_EQ(MatchesMaskIgnoringCase(Name, Pattern, Page), R.InPage) << Sample.Page << ": " << R.Name << " ~ " << R.Pattern;
      EXPECT_EQ(MatchesMaskIgnoringCase(Name, Pattern, Western), R.In1252) << "1252: " << R.Name << " ~ " << R.Pattern;
    }
  }
  // Under UTF-8 a character is up to four bytes: "?" takes all of them.
  const TCodePageText Utf8 = TCodePageText::Known(65001);
  EXPECT_TRUE(MatchesMaskIgnoringCase("\xE8\xA1\xA8.ini", "?.INI", Utf8));       // 表
  EXPECT_TRUE(MatchesMaskIgnoringCase("\xF0\x9F\x98\x80.ini", "?.ini", Utf8));   // 😀
  EXPECT_FALSE(MatchesMaskIgnoringCase("\xE8\xA1\xA8.ini", "???.ini", Utf8));
  EXPECT_TRUE(MatchesMaskIgnoringCase("caf\xC3\xA9.ini", "CAF?.INI", Utf8));
  EXPECT_TRUE(MatchesMask("\xE8\xA1\xA8.INI", "?.INI", Utf8));
  EXPECT_FALSE(MatchesMask("\xE8\xA1\xA8.ini", "?.INI", Utf8));  // the plain match does not fold
}

TEST(FileMasks, TheFolderPartEndsAtABackslashCharacter) {
  for (const TPageSample& Sample : PageSamples) {
    if (Sample.Backslashed.empty()) continue;
    const TCodePageText Page = TCodePageText::Known(Sample.Page);
    const std::string B = Sample.Backslashed;
    EXPECT_EQ(MaskFolderPart("samples\\" + B + "\\*.ini", Page), "samples\\" + B + "\\") << Sample.Page;
    EXPECT_EQ(MaskNamePattern("samples\\" + B + "\\*.ini", Page), "*.ini") << Sample.Page;
    EXPECT_EQ(MaskFolderPart(B + "*.ini", Page), "") << Sample.Page;
    EXPECT_EQ(MaskNamePattern(B + "*.ini", Page), B + "*.ini") << Sample.Page;
    EXPECT_EQ(MaskFolderPart(B + "*.ini", TCodePageText::Known(1252)), B) << "1252";
  }
}

TEST(FileMasks, ListsSplitAtSemicolonsWithTrimming) {
  EXPECT_EQ(SplitMaskList("*.ini;samples\\*.ini"), (std::vector<std::string>{"*.ini", "samples\\*.ini"}));
  EXPECT_EQ(SplitMaskList(" *.ini ;\t*.xml;"), (std::vector<std::string>{"*.ini", "*.xml"}));
  EXPECT_EQ(SplitMaskList(";;a"), (std::vector<std::string>{"", "", "a"}));
  EXPECT_EQ(SplitMaskList(";"), (std::vector<std::string>{""}));
  EXPECT_TRUE(SplitMaskList("").empty());
  EXPECT_EQ(MaskFolderPart("samples\\*.ini"), "samples\\");
  EXPECT_EQ(MaskNamePattern("samples\\*.ini"), "*.ini");
  EXPECT_EQ(MaskFolderPart("C:*.ini"), "C:");
  EXPECT_EQ(MaskFolderPart("*.ini"), "");
}

TEST(StoredNames, DriveAndServerAreStrippedAndSlashesGoForward) {
  const TCvStoreOptions Options{soStripDrive, soRemoveDots};
  struct Row {
    const char* Path;
    const char* Stored;
  };
  const Row Rows[] = {
      {"KVD.INI", "KVD.INI"},
      {"samples\\plot.xml", "samples/plot.xml"},
      {"C:\\Other\\x.ini", "Other/x.ini"},
      {"..\\Shared\\y.ini", "Shared/y.ini"},
      {"..\\..\\y.ini", "y.ini"},
      {"\\\\srv\\share\\dir\\z.ini", "dir/z.ini"},
      {"\\\\srv\\share\\z.ini", "z.ini"},
      {"\\root.ini", "root.ini"},
      {"C:/Program Files/KVD/a.ini", "Program Files/KVD/a.ini"},
  };
  for (const Row& R : Rows) EXPECT_EQ(ZipStoredName(R.Path, Options), R.Stored) << R.Path;
  EXPECT_EQ(ZipStoredName("..\\Shared\\y.ini", TCvStoreOptions{soStripDrive}), "../Shared/y.ini");
  EXPECT_EQ(ZipStoredName("C:\\Other\\x.ini", TCvStoreOptions{soStripDrive, soStripPath}), "x.ini");
}

// A second byte 0x5C is part of its character: the name, the folder or the share it ends
// stays whole, and 1252 still splits the same bytes at every backslash.
TEST(StoredNames, PathsAreSplitAtBackslashCharactersOnly) {
  const TCvStoreOptions Options{soStripDrive, soRemoveDots};
  struct Row {
    const char* Path;
    const char* Stored;      // in the double-byte page
    const char* Stored1252;  // the same bytes in 1252
  };
  const Row Rows[] = {
      {"C:\\Q\\{B}.ini", "Q/{B}.ini", "Q/{b}.ini"},
      {"samples\\{B}{W}{B}.xml", "samples/{B}{W}{B}.xml", "samples/{b}{W}{b}.xml"},
      {"C:\\Q\\{B}\\x.ini", "Q/{B}/x.ini", "x.ini"},  // 1252 sees "\\" in the folder: a server path
      {"C:/Q/{B}/x{A}.ini", "Q/{B}/x{A}.ini", "x{A}.ini"},
      {"\\\\srv\\sh{B}\\dir\\z.ini", "dir/z.ini", "dir/z.ini"},  // a share that ends in 0x5C
      {"\\\\srv{B}\\share\\z.ini", "z.ini", "share/z.ini"},        // a server that does
      {"..\\{B}\\y.ini", "{B}/y.ini", "y.ini"},
      {"C:\\Q\\{A}{a}.ini", "Q/{A}{a}.ini", "Q/{A}{a}.ini"},
      {"{a}\\{A}.ini", "{a}/{A}.ini", "{a}/{A}.ini"},
  };
  const TCodePageText Western = TCodePageText::Known(1252);
  for (const TPageSample& Sample : PageSamples) {
    const TCodePageText Page = TCodePageText::Known(Sample.Page);
    for (const Row& R : Rows) {
      if (NeedsMissing(R.Path, Sample)) continue;
      const std::string Path = Spelled(R.Path, Sample);
      EXPECT_EQ(ZipStoredName(Path, Options, Page), Spelled(R.Stored, Sample)) << Sample.Page << ": " << R.Path;
      EXPECT_EQ(ZipStoredName(Path, Options, Western), Spelled(R.Stored1252, Sample)) << "1252: " << R.Path;
    }
    if (Sample.Backslashed.empty()) continue;
    const std::string B = Sample.Backslashed;
    EXPECT_EQ(ZipStoredName("C:\\Q\\" + B + "\\x" + B + ".ini", {soStripDrive, soStripPath}, Page), "x" + B + ".ini");
    EXPECT_EQ(StripDrive("C:/Q/" + B + "/a.ini", Page), "Q\\" + B + "\\a.ini") << Sample.Page;
    EXPECT_EQ(StripDrive("\\\\srv\\" + B + "\\d\\z.ini", Page), "d\\z.ini") << Sample.Page;
    EXPECT_EQ(StripDrive("C:\\" + B, Page), B) << Sample.Page;
  }
  // UTF-8 has no second byte below 0x80: names of several-byte characters pass whole.
  const TCodePageText Utf8 = TCodePageText::Known(65001);
  EXPECT_EQ(ZipStoredName("C:\\Q\\caf\xC3\xA9\\\xE8\xA1\xA8.ini", Options, Utf8), "Q/caf\xC3\xA9/\xE8\xA1\xA8.ini");
}

TEST(StoredNames, NamesWindowsKeepsForDevicesAreKnownWithAnyExtensionAndCase) {
  for (const char* Device : {"NUL.ini", "con.ini", "Com1.xml", "aux.xml", "LPT1.ini", "prn", "nul.tar.gz", "nul .ini",
                             "samples/NUL.ini", "C:\\Quarven\\com9.ini"}) {
    EXPECT_TRUE(IsDeviceName(Device)) << Device;
  }
  for (const char* File : {"null.ini", "nul_.ini", "com0.ini", "com10.ini", "lpt.ini", "console.xml", "NUL/x.ini",
                           "x.nul", "coma.ini", ""}) {
    EXPECT_FALSE(IsDeviceName(File)) << File;
  }
  // A name that begins with a character ending in 0x5C is not split there.
  for (const TPageSample& Sample : PageSamples) {
    const TCodePageText Page = TCodePageText::Known(Sample.Page);
    EXPECT_TRUE(IsDeviceName("Q\\Nul.ini", Page)) << Sample.Page;
    if (Sample.Backslashed.empty()) continue;
    EXPECT_FALSE(IsDeviceName(Sample.Backslashed + "nul.ini", Page)) << Sample.Page;
    EXPECT_TRUE(IsDeviceName("C:\\" + Sample.Backslashed + "\\nul.ini", Page)) << Sample.Page;
    EXPECT_TRUE(IsDeviceName(Sample.Backslashed + "nul.ini", TCodePageText::Known(1252))) << "1252";
  }
}

// Only under the UTF-8 code page, and only for a name that is not ASCII, does the entry say
// that its name is UTF-8; other pages' names stay as they always were.
TEST(StoredNames, OnlyUtf8NamesBeyondAsciiAreMarkedUtf8) {
  const struct {
    unsigned Page;
    const char* Name;
    bool Marked;
  } Rows[] = {
      {65001, "caf\xC3\xA9.ini", true},
      {65001, "samples/\xE4\xBA\x88\xE5\xAE\x9A\xE8\xA1\xA8.xml", true},  // 予定表
      {65001, "\xF0\x9F\x98\x80.ini", true},
      {65001, "samples/plot.xml", false},
      {65001, "", false},
      {1252, "caf\xE9.ini", false},
      {1252, "kvd.ini", false},
      {932, "\x95\x5C.ini", false},
      {936, "\x81\x5C.ini", false},
      {949, "\x81\x41.ini", false},
      {950, "\xA5\x5C.ini", false},
      {437, "caf\x82.ini", false},
  };
  for (const auto& R : Rows) {
    EXPECT_EQ(StoredNameIsMarkedUtf8(R.Name, TCodePageText::Known(R.Page)), R.Marked) << R.Page << ": " << R.Name;
  }
}