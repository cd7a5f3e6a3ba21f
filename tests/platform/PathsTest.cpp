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

// Paths in the double-byte code pages, where the second byte of a character can be 0x5C
// ('\') or an ASCII letter, and in UTF-8: split, ended and measured by characters.
namespace {
struct TPageRow {
  unsigned Page;
  const char* Path;
  const char* Folder;  // FolderOf
  const char* Name;    // FileNameOf
  bool EndsWithBackslash;
  size_t Utf16Units;
};
// 表 (932) 95 5C, ソ (932) 83 5C, 乗 (936) 81 5C, 么 (950) A4 5C, 갂 (949) 81 41.
const TPageRow PageRows[] = {
    {932, "C:\\Q\\\x95\x5C", "C:\\Q\\", "\x95\x5C", false, 6},
    {932, "C:\\Q\\\x95\x5C\\", "C:\\Q\\\x95\x5C\\", "", true, 7},
    {932, "\x95\x5C.ini", "", "\x95\x5C.ini", false, 5},
    {932, "samples\\\x83\x5C\x83t\x83g.xml", "samples\\", "\x83\x5C\x83t\x83g.xml", false, 15},
    {936, "D:\\\x81\x5C\\a\x81\x5C", "D:\\\x81\x5C\\", "a\x81\x5C", false, 7},
    {950, "\\\\srv\\\xA4\x5C\\x.ini", "\\\\srv\\\xA4\x5C\\", "x.ini", false, 13},
    {949, "C:\\\x81\x41\\\x81\x41.ini", "C:\\\x81\x41\\", "\x81\x41.ini", false, 10},
    // The page of one byte per character reads the same bytes as two characters each.
    {1252, "C:\\Q\\\x95\x5C", "C:\\Q\\\x95\x5C", "", true, 7},
    // UTF-8: é two bytes, 表 three, 😀 four (two UTF-16 units).
    {65001, "C:\\caf\xC3\xA9\\\xE8\xA1\xA8\\\xF0\x9F\x98\x80.ini", "C:\\caf\xC3\xA9\\\xE8\xA1\xA8\\",
     "\xF0\x9F\x98\x80.ini", false, 16},
};
}  // namespace

TEST(Paths, SplitEndedAndMeasuredByTheCharactersOfEachCodePage) {
  for (const TPageRow& R : PageRows) {
    const TCodePageText Page = TCodePageText::Known(R.Page);
    SCOPED_TRACE(testing::Message() << R.Page << ": " << testing::PrintToString(std::string(R.Path)));
    EXPECT_EQ(FolderOf(R.Path, Page), R.Folder);
    EXPECT_EQ(FileNameOf(R.Path, Page), R.Name);
    EXPECT_EQ(EndsWithSeparator(R.Path, "\\", Page), R.EndsWithBackslash);
    EXPECT_EQ(IncludeTrailingBackslash(R.Path, Page), R.EndsWithBackslash ? std::string(R.Path) : R.Path + std::string("\\"));
    EXPECT_EQ(ExcludeTrailingBackslash(IncludeTrailingBackslash(R.Path, Page), Page),
              R.EndsWithBackslash ? std::string(R.Path).substr(0, std::string(R.Path).size() - 1) : std::string(R.Path));
    EXPECT_EQ(PathLengthOf(R.Path, Page), R.Utf16Units);
  }
}

TEST(Paths, JoinsSharesFoldersAndSeparatorsByCharacters) {
  const TCodePageText Page = TCodePageText::Known(932);
  EXPECT_EQ(JoinPath("C:\\Q\\\x95\x5C", "a.ini", Page), "C:\\Q\\\x95\x5C\\a.ini");
  EXPECT_EQ(DriveOrShareOf("\\\\\x95\x5C\\\x83\x5C\\x", Page), "\\\\\x95\x5C\\\x83\x5C");
  EXPECT_EQ(ReplaceSeparators("samples\\\x97\x5C\x92\xE8\x95\x5C.xml", '\\', '/', Page),
            "samples/\x97\x5C\x92\xE8\x95\x5C.xml");
  EXPECT_EQ(ReplaceSeparators("a/\x95\x5C/b", '/', '\\', Page), "a\\\x95\x5C\\b");
  EXPECT_EQ(NextSeparatorOf("\x95\x5C\\x", 0, "\\", Page), 2u);
  EXPECT_EQ(LastSeparatorOf("a:\x95\x5C", "\\:", Page), 1u);
  // A folder whose last character ends in 0x5C holds only the paths below it.
  EXPECT_TRUE(IsInFolder("C:\\Q\\\x95\x5C\\a.ini", "C:\\Q\\\x95\x5C", Page));
  EXPECT_FALSE(IsInFolder("C:\\Q\\\x95\x5C" "a\\b.ini", "C:\\Q\\\x95\x5C", Page));
}

TEST(CodePageText, LettersFoldOnlyWhereTheyAreCharactersOfTheirOwn) {
  const struct {
    unsigned Page;
    const char *A, *B;
    bool Same;
    const char* Upper;  // of A
  } Rows[] = {
      {932, "\x83\x41.ini", "\x83\x61.INI", false, "\x83\x41.INI"},  // ア.ini and ヂ.INI
      {932, "\x83\x61.ini", "\x83\x61.INI", true, "\x83\x61.INI"},   // ヂ keeps its 0x61
      {936, "\xA9\x41", "\xA9\x61", false, "\xA9\x41"},
      {949, "\x81\x61x", "\x81\x41X", false, "\x81\x61X"},  // 갵x and 갂X
      {950, "\xA1\x42", "\xA1\x62", false, "\xA1\x42"},
      {1252, "\x83\x41", "\x83\x61", true, "\x83\x41"},  // two characters each: Aa
      {65001, "caf\xC3\xA9", "CAF\xC3\xA9", true, "CAF\xC3\xA9"},
      // A lead byte that begins a character in one text and the same byte ending one in the
      // other: different characters.
      {932, "a\x83\x41", "\x83\x41" "a", false, "A\x83\x41"},
  };
  for (const auto& R : Rows) {
    const TCodePageText Page = TCodePageText::Known(R.Page);
    SCOPED_TRACE(testing::Message() << R.Page << ": " << testing::PrintToString(std::string(R.A)));
    EXPECT_EQ(SameIgnoringAsciiCase(R.A, R.B, Page), R.Same);
    EXPECT_EQ(UpperCaseAsciiLetters(R.A, Page), R.Upper);
  }
}

TEST(CodePageText, BrokenSequencesAreTakenByteByByte) {
  const TCodePageText Utf8 = TCodePageText::Utf8();
  const std::string Rows[] = {"\xE8\xA1", "\xE8" "a\xA8", "\xC0\xAF", "\xF5\x80\x80\x80", "\x80"};
  for (const std::string& Text : Rows) {
    SCOPED_TRACE(testing::PrintToString(Text));
    EXPECT_EQ(Utf8.CharLengthAt(Text, 0), 1u);
    EXPECT_EQ(Utf8.Utf16Length(Text), Text.size());
  }
  const TCodePageText Japanese = TCodePageText::Known(932);
  EXPECT_EQ(Japanese.CharLengthAt(std::string_view("\x95\0", 2), 0), 1u);  // a NUL ends no character
  EXPECT_FALSE(Japanese.IsLeadByte('\\'));
  // A lead byte at the end is a byte of its own: the walk never reads past the text.
  EXPECT_EQ(FileNameOf("C:\\\x95", Japanese), "\x95");
  EXPECT_FALSE(Japanese.IsLeadByte(0xA1));  // half-width katakana: one byte each
}

TEST(CodePageText, TextIsFoundOnlyWhereItsCharactersBeginAndEnd) {
  const struct {
    unsigned Page;
    const char *Text, *Sub;
    size_t First, Last;  // FindText from 0, FindLastText
  } Rows[] = {
      {932, "C:\\Q\\\x95\x5C", "\\", 2, 4},              // 表 ends in 0x5C: not a backslash
      {932, "\x95\x5C\x83\x5C", "\\", std::string::npos, std::string::npos},
      {932, "a\x95\x5C" "a", "a\x95", std::string::npos, std::string::npos},  // half of 表
      {932, "\x83\x41" "A\x83\x41", "A", 2, 2},           // ア holds no A
      {932, "x\x95\x5C" "y\x95\x5C", "\x95\x5C", 1, 4},
      {936, "\x81\x5C\\\x81\x5C", "\\", 2, 2},
      {949, "\x81\x41\x81\x41", "A", std::string::npos, std::string::npos},
      {950, "\xA4\x5C<br>\xA4\x5C", "<br>", 2, 2},
      {1252, "\x95\x5C", "\\", 1, 1},                     // one byte per character
      {65001, "\xE8\xA1\xA8\\\xE8\xA1\xA8", "\\", 3, 3},
      {65001, "\xE8\xA1\xA8", "\xA1", std::string::npos, std::string::npos},
      {932, "ZZZ", "ZZ", 0, 1},                           // overlapping, as std::string finds them
      {932, "abc", "", 0, std::string::npos},
  };
  for (const auto& R : Rows) {
    const TCodePageText Page = TCodePageText::Known(R.Page);
    SCOPED_TRACE(testing::Message() << R.Page << ": " << testing::PrintToString(std::string(R.Text)) << " "
                                    << testing::PrintToString(std::string(R.Sub)));
    EXPECT_EQ(FindText(R.Text, R.Sub, 0, Page), R.First);
    EXPECT_EQ(FindLastText(R.Text, R.Sub, Page), R.Last);
  }
  const TCodePageText Japanese = TCodePageText::Known(932);
  EXPECT_EQ(FindText("\\\x95\x5C\\", "\\", 1, Japanese), 3u);  // from a character's start
  EXPECT_EQ(FindText("ab", "b", 3, Japanese), std::string::npos);
}

TEST(CodePageText, CharacterSetsAndLowerCaseTakeWholeCharacters) {
  const TCodePageText Japanese = TCodePageText::Known(932);
  EXPECT_TRUE(IsOneOfCharacters("\x95\x5C", "a\x95\x5C", Japanese));
  EXPECT_FALSE(IsOneOfCharacters("\\", "a\x95\x5C", Japanese));  // the set holds 表, not '\'
  EXPECT_FALSE(IsOneOfCharacters("\x83\x41", "\x83\x61", Japanese));
  EXPECT_TRUE(IsOneOfCharacters("\\", "\\\x95\x5C", Japanese));
  EXPECT_EQ(LowerCaseAsciiLetters("\x83\x41.INI", Japanese), "\x83\x41.ini");  // ア keeps its 0x41
  EXPECT_EQ(LowerCaseAsciiLetters("\x81\x41X", TCodePageText::Known(949)), "\x81\x41x");
  EXPECT_EQ(LowerCaseAsciiLetters("\x83\x41", TCodePageText::Known(1252)), "\x83\x61");
}

// A folder that the system names in UTF-16 is reached by its long name when the code page
// holds it exactly, else by its short name when that is exact, else not at all.
TEST(Paths, AFolderIsReachedByItsExactLongNameElseByItsShortNameElseNot) {
  const std::optional<TAnsiName> NoShortName;
  const struct {
    TAnsiName Long;
    std::optional<TAnsiName> Short;
    TAnsiReach Reach;
    const char* Path;
  } Rows[] = {
      {{"C:\\Users\\me\\Desktop", true}, NoShortName, arLongName, "C:\\Users\\me\\Desktop"},
      // The short name is not asked for when the long one will do.
      {{"C:\\Users\\me\\Desktop", true}, TAnsiName{"C:\\Users\\me\\DESKTO~1", true}, arLongName,
       "C:\\Users\\me\\Desktop"},
      {{"C:\\Users\\me\\OneDrive - ????\\Desktop", false}, TAnsiName{"C:\\Users\\me\\ONEDRI~1\\Desktop", true},
       arShortName, "C:\\Users\\me\\ONEDRI~1\\Desktop"},
      // No 8.3 names on the volume: the system gives the long name again.
      {{"C:\\Users\\me\\OneDrive - ????\\Desktop", false}, TAnsiName{"C:\\Users\\me\\OneDrive - ????\\Desktop", false},
       arUnreachable, ""},
      {{"C:\\Users\\me\\OneDrive - ????\\Desktop", false}, NoShortName, arUnreachable, ""},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Long.Text);
    const TReachedPath Reached = ReachByAnsiName(R.Long, R.Short);
    EXPECT_EQ(Reached.Reach, R.Reach);
    EXPECT_EQ(Reached.Path, R.Path);
  }
}
