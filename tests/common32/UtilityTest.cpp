/*
 * Exercises the text helpers by value: cutting at a length or separator, joining, testing for
 * blankness, finding one of several characters, splitting into an array. The first three tests
 * pass no code page, and the last passes one explicitly to show that a separator matches whole
 * characters rather than single bytes. FirstPosOfAny answers in 1-based bytes, with 0 for no hit.
 */
#include <gtest/gtest.h>

#include "Utility.h"

TEST(TextHelpers, ClampCountsAndFindSeparators) {
  struct Row {
    std::string Actual, Expected;
  };
  const Row Rows[] = {
      {RightText("abc", 5), "abc"},       {RightText("abc", 0), ""},         {RightText("abc", -3), ""},
      {RightText("abc", 2), "bc"},        {LeftText("abc", -1), ""},         {LeftText("abc", 0), ""},
      {LeftText("abc", 2), "ab"},         {LeftText("abc", 9), "abc"},       {TextBefore("key=value", "="), "key"},
      {TextAfter("key=value", "="), "value"}, {TextAfter("key=", "="), ""},  {TextBefore("=v", "="), ""},
      {TextBefore("novalue", "="), "novalue"}, {TextAfter("novalue", "="), "novalue"},
      {TextBefore("a=b", ""), "a=b"},     {TextAfter("a=b", ""), "a=b"},     {TextAfter("a==b", "=="), "b"},
      {TextBefore("Key", "k"), "Key"},    {JoinText("", "b", ";"), "b"},     {JoinText("a", "", ";"), "a"},
      {JoinText("a", "b", ";"), "a;b"},   {JoinText("", "", ";"), ""},
  };
  for (size_t I = 0; I < std::size(Rows); ++I) EXPECT_EQ(Rows[I].Actual, Rows[I].Expected) << "row " << I;
}

TEST(TextHelpers, BlanknessAndFirstPositionOfAny) {
  EXPECT_FALSE(IsNotBlank(""));
  EXPECT_FALSE(IsNotBlank("   "));
  // Spaces alone are blank, but a tab counts as content.
  EXPECT_TRUE(IsNotBlank("\t"));
  EXPECT_TRUE(IsNotBlank("  x "));

  EXPECT_EQ(FirstPosOfAny("", "x"), 0);
  EXPECT_EQ(FirstPosOfAny("abc", ""), 0);
  EXPECT_EQ(FirstPosOfAny("a.b\\c", "\\."), 2);
  EXPECT_EQ(FirstPosOfAny("abc", "xyz"), 0);
  EXPECT_EQ(FirstPosOfAny("abc", "c"), 3);
  // With a count of 0 the 'a' is not found, and the miss is -1, not the 0 of FirstPosOfAny.
  EXPECT_EQ(ScanForAny("abc", 0, "a", 1), -1);
}

TEST(TextHelpers, SplitKeepsEmptyElementsAndSkipsBlankText) {
  struct Row {
    std::string Text;
    TStringArray Expected;
  };
  const Row Rows[] = {
      {"a;b", {"a", "b"}},   {"a;", {"a", ""}},  {";a", {"", "a"}},       {";;", {"", "", ""}},
      {"abc", {"abc"}},      {"   ", {}},        {"", {}},                {" ;", {" ", ""}},
      {"a;b;", {"a", "b", ""}}, {" a ; b ", {" a ", " b "}},
  };
  // Starts filled and is reused for each row, so a row that expects {} also proves that SplitText
  // clears old elements.
  TStringArray Parts{"left over"};
  for (const Row& R : Rows) {
    SplitText(R.Text, ';', Parts);
    EXPECT_EQ(Parts, R.Expected) << "'" << R.Text << "'";
  }
}

// The second byte of a double-byte character is no separator (表 is 95 5C in 932, ア 83 41).
TEST(TextHelpers, SeparatorsAreFoundOnlyAsCharactersOfTheirOwn) {
  const TCodePageText Japanese = TCodePageText::Known(932);
  // The pair takes bytes 1 and 2, '.' is 3 and 'x' is 4, so the separator is at 5; a bytewise
  // search would answer 2.
  EXPECT_EQ(FirstPosOfAny("\x95\x5C.x\\", "\\", Japanese), 5);
  EXPECT_EQ(FirstPosOfAny("\x83\x41" "A", "A", Japanese), 3);
  EXPECT_EQ(FirstPosOfAny("\x95\x5C", "\\", Japanese), 0);
  EXPECT_EQ(FirstPosOfAny("a\x95\x5C", "\x95\x5C", Japanese), 2);
  EXPECT_EQ(TextBefore("\x95\x5C\\x", "\\", Japanese), "\x95\x5C");
  EXPECT_EQ(TextAfter("\x95\x5C\\x", "\\", Japanese), "x");
  // A bytewise search would match "A=" from the second byte of the first character and return
  // "A=b".
  EXPECT_EQ(TextAfter("\x83\x41=A=b", "A=", Japanese), "b");
  TStringArray Parts;
  SplitText("\x83\x41;A\x83\x41", 'A', Parts, Japanese);
  EXPECT_EQ(Parts, (TStringArray{"\x83\x41;", "\x83\x41"}));
  // UTF-8 and a page of one byte per character.
  EXPECT_EQ(TextBefore("\xE8\xA1\xA8\\x", "\\", TCodePageText::Known(65001)), "\xE8\xA1\xA8");
  // In 1252 the 5C is a character of its own, so the cut falls right after 95.
  EXPECT_EQ(TextBefore("\x95\x5C\\x", "\\", TCodePageText::Known(1252)), "\x95");
}
