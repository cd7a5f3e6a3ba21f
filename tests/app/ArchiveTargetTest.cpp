// The archive place's length limits, counted as Windows counts them: in UTF-16 units of the
// path, whatever the bytes of the code page spell it with.
#include <gtest/gtest.h>

#include "ArchiveTarget.h"

namespace {
// "C:\" and folders of Character up to a folder of FolderUnits units with its backslash,
// then a name of NameUnits units ending in ".QvZip". Character is one unit, or two (Units).
std::string PathOfUnits(const std::string& Character, size_t Units, size_t FolderUnits, size_t NameUnits) {
  std::string Folder = "C:\\";
  size_t Length = 3;
  while (Length + Units + 1 <= FolderUnits) {
    Folder += Character;
    Length += Units;
  }
  Folder += std::string(FolderUnits - 1 - Length, 'f') + "\\";
  std::string Name;
  for (Length = 6; Length + Units <= NameUnits; Length += Units) Name += Character;
  return Folder + Name + std::string(NameUnits - Length, 'n') + ".QvZip";
}
}  // namespace

TEST(ArchiveTarget, PathLimitsCountUtf16UnitsNotBytesInEveryCodePage) {
  enum TVerdict { Fits, NameTooLong, FolderTooLong };
  struct Row {
    unsigned Page;
    std::string Character;  // of the page: several bytes, the last one often '\' or a letter
    size_t Units;           // UTF-16 units of Character
  };
  const Row Pages[] = {
      {1252, "\xE9", 1},              // é
      {932, "\x95\x5C", 1},           // 表, whose second byte is '\'
      {936, "\x81\x5C", 1},
      {949, "\x81\x41", 1},           // second byte 'A'
      {950, "\xA5\x5C", 1},           // 功
      {65001, "\xE8\xA1\xA8", 1},     // 表 in three bytes
      {65001, "\xF0\x9F\x98\x80", 2}, // 😀, outside the Basic Multilingual Plane: two units
  };
  const struct {
    size_t FolderUnits, NameUnits;
    TVerdict Verdict;
  } Sizes[] = {
      {248, 6, Fits},            // 254 in all: the longest of both
      {100, 154, Fits},
      {248, 7, NameTooLong},     // 255
      {100, 155, NameTooLong},
      {249, 6, FolderTooLong},   // QVZxxxx.tmp would need 260
  };
  for (const Row& P : Pages) {
    const TCodePageText Page = TCodePageText::Known(P.Page);
    for (const auto& S : Sizes) {
      const std::string Target = PathOfUnits(P.Character, P.Units, S.FolderUnits, S.NameUnits);
      ASSERT_EQ(Page.Utf16Length(Target), S.FolderUnits + S.NameUnits);
      const std::string Problem = ArchivePathLengthProblem(Target, Page);
      const std::string Shown = std::to_string(P.Page) + ": " + std::to_string(S.FolderUnits) + " + " +
                                std::to_string(S.NameUnits) + " units, " + std::to_string(Target.size()) + " bytes";
      switch (S.Verdict) {
        case Fits:
          EXPECT_EQ(Problem, "") << Shown;
          break;
        case NameTooLong:
          EXPECT_EQ(Problem, "The path \"" + Target + "\" is too long for this program (at most 254 characters): choose "
                             "a shorter folder for the archive, then export again.")
              << Shown;
          break;
        case FolderTooLong: {
          // The folder is named whole, up to its backslash: never cut at a second byte '\'.
          const std::string Folder = Target.substr(0, Target.rfind('\\') + 1);
          EXPECT_EQ(Problem, "The path \"" + Folder + "QVZxxxx.tmp\" is too long for this program (at most 259 "
                             "characters): choose a shorter folder for the archive, then export again. The archive "
                             "is first written there as a temporary file.")
              << Shown;
          break;
        }
      }
    }
  }
}

TEST(ArchiveTarget, ANameOfEightyEightCjkCharactersInUtf8FitsThoughItHasMoreBytesThanTheLimit) {
  std::string Name;
  for (int I = 0; I < 88; ++I) Name += "\xE8\xA1\xA8";
  const std::string Target = "C:\\out\\" + Name + ".QvZip";  // 277 bytes, 101 units
  EXPECT_EQ(ArchivePathLengthProblem(Target, TCodePageText::Utf8()), "");
  // The same bytes read one by one would be 277 characters.
  EXPECT_NE(ArchivePathLengthProblem(Target, TCodePageText::Known(1252)), "");
}
