/*
 * Exercises the string helpers from three sides: the module's own table of checks, extra edge
 * cases written out here, and text in double-byte and UTF-8 code pages. The table is run once as
 * it stands and then once per row with that row's expectation spoiled, so a row that could not
 * fail would show up. Positions and offsets in these helpers count bytes from 1. The registration
 * test rebuilds the shared test registry, so it finalizes that registry both before and after its
 * work.
 */
#include <gtest/gtest.h>

#include "Exceptions.h"
#include "Strngutl.h"
#include "UnitTesting.h"

TEST(Strngutl, SelfTestPasses) { EXPECT_NO_THROW(StrngutlSelfTest()); }

// Every check must be able to fail: a wrong expectation in any row raises the assertion
// failure naming this module and that row's line, with the row's message.
TEST(Strngutl, EveryBrokenCheckFailsWithItsAssertionText) {
  const std::vector<TStrngutlCheck> Checks = StrngutlChecks();
  // Without this floor an empty table would pass the loop below without checking anything.
  ASSERT_GT(Checks.size(), 100u);
  for (size_t I = 0; I < Checks.size(); ++I) {
    std::vector<TStrngutlCheck> Broken = Checks;
    Broken[I].Expected += "#";
    const std::string Message = Checks[I].Message.empty() ? "Assertion failed" : "Assertion failure";
    const std::string Expected =
        Message + " (common32\\Strngutl, line " + std::to_string(Checks[I].Where.line()) + ")";
    try {
      RunStrngutlChecks(Broken);
      // ADD_FAILURE does not end the test, so the remaining rows are still tried.
      ADD_FAILURE() << "check " << I << " did not fail";
    } catch (const EAssertionFailed& E) {
      EXPECT_EQ(E.Message(), Expected) << "check " << I;
    }
  }
}

TEST(Strngutl, ChecksStandOnTheirOwnLinesAndLineSplittingChecksHaveNoMessage) {
  const std::vector<TStrngutlCheck> Checks = StrngutlChecks();
  int WithoutMessage = 0;
  // Strictly rising line numbers mean that no two rows share a line, so the line in a failure text
  // points to one row only. The loop starts at 1 because each row is compared with the one before
  // it.
  for (size_t I = 1; I < Checks.size(); ++I) {
    EXPECT_GT(Checks[I].Where.line(), Checks[I - 1].Where.line()) << "check " << I;
  }
  for (const TStrngutlCheck& C : Checks) WithoutMessage += C.Message.empty() ? 1 : 0;
  EXPECT_EQ(WithoutMessage, 8);  // the eight FirstNonBlankLine checks
}

TEST(Strngutl, FurtherEdgesOfTheSameRules) {
  // Lines end at the line feed alone: a carriage return stays in the result and counts as
  // non-blank, so "\r\nx" yields "\r". When all lines are blank, the last one is returned as it
  // is.
  EXPECT_EQ(FirstNonBlankLine("line\r\nnext"), "line\r");
  EXPECT_EQ(FirstNonBlankLine("  \n\t"), "\t");
  EXPECT_EQ(FirstNonBlankLine("  \n \n   "), "   ");
  EXPECT_EQ(FirstNonBlankLine("\r\nx"), "\r");
  // Only white space starts a new word here; a hyphen or an apostrophe does not, and a word that
  // starts with a digit keeps its letters as they are.
  EXPECT_EQ(TitleCase("rock-n-roll 2go"), "Rock-n-roll 2go");
  EXPECT_EQ(TitleCase("o'neil\tx\xE9y"), "O'neil\tX\xE9y");
  // An empty or absent separator gives the length plus one, here 3 + 1 = 4. That equals the
  // position of the last slash in "a/b/c", so the number alone does not tell a hit from a miss.
  EXPECT_EQ(LastPosOf("abc", ""), 4);
  EXPECT_EQ(LastPosOf("a/b/c", "/"), 4);
  EXPECT_EQ(LastPosOf("abc", "/"), 4);
  EXPECT_EQ(TextAfterLast("a/b/c", "/"), "c");
  EXPECT_EQ(PadLeft("ab", ' ', -1), "ab");
  EXPECT_TRUE(IsWhiteSpaceChar('\v'));
  EXPECT_FALSE(IsWhiteSpaceChar('\x08'));
  EXPECT_FALSE(IsWhiteSpaceChar('\xA0'));
  EXPECT_EQ(RemoveChars("abc", ""), "abc");
  // An empty tag on either side matches nothing and leaves the text unchanged.
  EXPECT_EQ(ReplaceTaggedSection("a(b)c", "(", "", "X"), "a(b)c");
  EXPECT_EQ(ReplaceTaggedSection("a(b)c", "", ")", "X"), "a(b)c");
  // The last argument is the start position. Starting at 2 skips the bracket at 1, so the pair
  // opening at 4 is replaced; 0 and 99 lie outside the text and change nothing.
  EXPECT_EQ(ReplaceTagContent("(a)(b)", "(", ")", "X", 2), "(a)(X)");
  EXPECT_EQ(ReplaceTagContent("(a)", "(", ")", "X", 0), "(a)");
  EXPECT_EQ(ReplaceTagContent("(a)", "(", ")", "X", 99), "(a)");
  // Empty text gives no pieces at all, not one empty piece.
  EXPECT_EQ(SplitOnAnyChar("", "/").size(), 0u);
  EXPECT_EQ(JoinQuotedStrings(",", {"say \"hi\""}), "\"say \"\"hi\"\"\"");
}

TEST(Strngutl, ExtractTagContentFromWalksThroughTheText) {
  const std::string Text = "<b>1</b><b>2</b>";
  // Offset is both input and output: each hit moves it just past the closing tag. "<b>1</b>" is 8
  // bytes long, so it goes from 1 to 9 and then to 17, one past the end. A miss returns "" and
  // leaves it there.
  int Offset = 1;
  EXPECT_EQ(ExtractTagContentFrom(Text, "<b>", "</b>", Offset), "1");
  EXPECT_EQ(Offset, 9);
  EXPECT_EQ(ExtractTagContentFrom(Text, "<b>", "</b>", Offset), "2");
  EXPECT_EQ(Offset, 17);
  EXPECT_EQ(ExtractTagContentFrom(Text, "<b>", "</b>", Offset), "");
  EXPECT_EQ(Offset, 17);
}

TEST(Strngutl, ExtractTagContentFromChecksItsPreconditionsOffsetFirst) {
  int Offset = 0;
  std::string OffsetFailure, TagFailure;
  try {
    // Offset and tags are both invalid here, so the message shows which check comes first. The
    // second call has a valid offset and fails on the empty closing tag alone.
    ExtractTagContentFrom("x", "", "", Offset);
  } catch (const EAssertionFailed& E) {
    OffsetFailure = E.Message();
  }
  Offset = 1;
  try {
    ExtractTagContentFrom("x", "<b>", "", Offset);
  } catch (const EAssertionFailed& E) {
    TagFailure = E.Message();
  }
  // rfind with start position 0 can match only at the beginning, which makes this a prefix test
  // that leaves the line number open.
  EXPECT_EQ(OffsetFailure.rfind("Assertion failure (common32\\Strngutl, line ", 0), 0u) << OffsetFailure;
  EXPECT_EQ(TagFailure.rfind("Assertion failure (common32\\Strngutl, line ", 0), 0u) << TagFailure;
  auto LineOf = [](const std::string& Text) { return std::stoi(Text.substr(Text.rfind("line ") + 5)); };
  EXPECT_LT(LineOf(OffsetFailure), LineOf(TagFailure));  // two checks, the offset's first
}

TEST(Strngutl, RemoveLeadingTextIgnoresCase) {
  EXPECT_EQ(RemoveLeadingText("ABCtest", "abc"), "test");
  EXPECT_EQ(RemoveLeadingText("abc", "ABC"), "");
  EXPECT_EQ(RemoveLeadingText("abd", "ABC"), "abd");
}

TEST(Strngutl, RegistersItsSelfTestWhichRunsThroughTheRegistry) {
  // Drops whatever an earlier test left in the registry; the empty host below then makes
  // registrations stay in this program, where Count can see them.
  UnitTestingFinalize();
  UnitTestingInitialize(TUnitTestHost{});
  StrngutlInitialize();
  ASSERT_NE(TestRegistry(), nullptr);
  ASSERT_EQ(TestRegistry()->Count(), 1);
  EXPECT_EQ(TestRegistry()->Name(0), "Strngutl");
  EXPECT_EQ(TestRegistry()->Procedure(0), &StrngutlSelfTest);
  EXPECT_EQ(TestRegistry()->Method(0).Code, nullptr);
  EXPECT_NO_THROW(TestRegistry()->DoUnitTests());
  UnitTestingFinalize();
}

// In a double-byte page the second byte of a character can be '\' (表 is 95 5C in 932), '/'
// is never one, and a letter can be (ア is 83 41, ヂ 83 61): such a byte is neither a
// separator nor a letter. UTF-8 characters are taken whole too.
TEST(Strngutl, TextIsWalkedByTheCharactersOfEachCodePage) {
  // Literals are split after some escapes because a hex escape takes in every hex digit that
  // follows: "\x61a" would be one escape, not two characters. Rows without a real backslash expect
  // the whole text from both TextBeforeLast and TextAfterLast.
  const struct {
    unsigned Page;
    std::string Text;
    std::string TitleCased, Capitalized, WithoutBackslashes, BeforeLastBackslash, AfterLastBackslash, Pieces;
  } Rows[] = {
      {932, "c:\\q\\\x95\x5C", "C:\\q\\\x95\x5C", "C:\\q\\\x95\x5C", "c:q\x95\x5C", "c:\\q", "\x95\x5C",
       "[c:][q][\x95\x5C]"},
      {932, "\x83\x61 b", "\x83\x61 B", "\x83\x61 B", "\x83\x61 b", "\x83\x61 b", "\x83\x61 b", "[\x83\x61 b]"},
      {932, "\x83\x41x\\Y", "\x83\x41x\\y", "\x83\x41X\\y", "\x83\x41xY", "\x83\x41x", "Y", "[\x83\x41x][Y]"},
      {936, "a\x81\x5C", "A\x81\x5C", "A\x81\x5C", "a\x81\x5C", "a\x81\x5C", "a\x81\x5C", "[a\x81\x5C]"},
      {949, "\x81\x61" "a", "\x81\x61" "a", "\x81\x61" "A", "\x81\x61" "a", "\x81\x61" "a", "\x81\x61" "a",
       "[\x81\x61" "a]"},
      {950, "\xA4\x5C\\x", "\xA4\x5C\\x", "\xA4\x5C\\X", "\xA4\x5Cx", "\xA4\x5C", "x", "[\xA4\x5C][x]"},
      // One byte per character: the same bytes are two characters each.
      {1252, "\x83\x61\\b", "\x83" "a\\b", "\x83" "A\\b", "\x83" "ab", "\x83" "a", "b", "[\x83" "a][b]"},
      {65001, "\xE8\xA1\xA8\\caf\xC3\xA9", "\xE8\xA1\xA8\\caf\xC3\xA9", "\xE8\xA1\xA8\\Caf\xC3\xA9",
       "\xE8\xA1\xA8" "caf\xC3\xA9", "\xE8\xA1\xA8", "caf\xC3\xA9", "[\xE8\xA1\xA8][caf\xC3\xA9]"},
  };
  for (const auto& R : Rows) {
    const TCodePageText Page = TCodePageText::Known(R.Page);
    SCOPED_TRACE(testing::Message() << R.Page << ": " << testing::PrintToString(R.Text));
    EXPECT_EQ(TitleCase(R.Text, Page), R.TitleCased);
    EXPECT_EQ(CapitalizeFirstLetter(R.Text, Page), R.Capitalized);
    EXPECT_EQ(RemoveChars(R.Text, "\\", Page), R.WithoutBackslashes);
    EXPECT_EQ(TextBeforeLast(R.Text, "\\", Page), R.BeforeLastBackslash);
    EXPECT_EQ(TextAfterLast(R.Text, "\\", Page), R.AfterLastBackslash);
    // Brackets around each piece make the split points visible in a single string comparison.
    std::string Pieces;
    for (const std::string& Piece : SplitOnAnyChar(R.Text, "\\", Page)) Pieces += "[" + Piece + "]";
    EXPECT_EQ(Pieces, R.Pieces);
  }
}

TEST(Strngutl, DoubleByteSeparatorsAndTagsAreWholeCharacters) {
  const TCodePageText Japanese = TCodePageText::Known(932);
  // 表 as the separator: found whole, and the text after it starts behind both of its bytes.
  EXPECT_EQ(LastPosOf("a\x95\x5C" "b\x95\x5C" "c", "\x95\x5C", Japanese), 5);
  // The separator found at 5 occupies bytes 5 and 6, so the remaining text starts at 7.
  EXPECT_EQ(TextAfterLast("a\x95\x5C" "b\x95\x5C" "c", "\x95\x5C", Japanese), "c");
  EXPECT_EQ(TextBeforeLast("a\x95\x5C" "b\x95\x5C" "c", "\x95\x5C", Japanese), "a\x95\x5C" "b");
  // The second argument is a set of characters, here 表 and A. The lone backslash and the 41 inside
  // ア equal only one byte of a character, so both stay.
  EXPECT_EQ(RemoveChars("\x95\x5C\\a\x83\x41", "\x95\x5C" "A", Japanese), "\\a\x83\x41");
  EXPECT_EQ(SplitOnAnyChar("x\x95\x5Cy", "\x95\x5C", Japanese), (TStringList{"x", "y"}));
  EXPECT_EQ(CountOccurrences("\x95\x5C\\\x95\x5C\\", "\\", Japanese), 2);
  EXPECT_EQ(CountOccurrences("\x83\x41\x83\x41", "A", Japanese), 0);
  std::string Before, After;
  SplitAtFirst("\x95\x5C\\x", "\\", Before, After, Japanese);
  EXPECT_EQ(Before + "|" + After, "\x95\x5C|x");
  // A tag that starts with a letter is not found in the second byte of ア (83 41).
  EXPECT_EQ(ReplaceTaggedSection("\x83\x41[x]A[y]", "A[", "]", "", Japanese), "\x83\x41[x]");
  EXPECT_EQ(ExtractTagContent("\x83\x41" "x" "A" "y" "B", "A", "B", Japanese), "y");
  // An offset inside a double-byte character starts at the next character.
  EXPECT_EQ(ReplaceTagContent("\x83\x41" "A" "B", "A", "B", "z", 2, Japanese), "\x83\x41" "AzB");
}
