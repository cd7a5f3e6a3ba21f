#include <gtest/gtest.h>

#include "Exceptions.h"
#include "Strngutl.h"
#include "UnitTesting.h"

TEST(Strngutl, SelfTestPasses) { EXPECT_NO_THROW(StrngutlSelfTest()); }

// Every check must be able to fail: a wrong expectation in any row raises the assertion
// failure naming this module and that row's line, with the row's message.
TEST(Strngutl, EveryBrokenCheckFailsWithItsAssertionText) {
  const std::vector<TStrngutlCheck> Checks = StrngutlChecks();
  ASSERT_GT(Checks.size(), 100u);
  for (size_t I = 0; I < Checks.size(); ++I) {
    std::vector<TStrngutlCheck> Broken = Checks;
    Broken[I].Expected += "#";
    const std::string Message = Checks[I].Message.empty() ? "Assertion failed" : "Assertion failure";
    const std::string Expected =
        Message + " (common32\\Strngutl, line " + std::to_string(Checks[I].Where.line()) + ")";
    try {
      RunStrngutlChecks(Broken);
      ADD_FAILURE() << "check " << I << " did not fail";
    } catch (const EAssertionFailed& E) {
      EXPECT_EQ(E.Message(), Expected) << "check " << I;
    }
  }
}

TEST(Strngutl, ChecksStandOnTheirOwnLinesAndLineSplittingChecksHaveNoMessage) {
  const std::vector<TStrngutlCheck> Checks = StrngutlChecks();
  int WithoutMessage = 0;
  for (size_t I = 1; I < Checks.size(); ++I) {
    EXPECT_GT(Checks[I].Where.line(), Checks[I - 1].Where.line()) << "check " << I;
  }
  for (const TStrngutlCheck& C : Checks) WithoutMessage += C.Message.empty() ? 1 : 0;
  EXPECT_EQ(WithoutMessage, 8);  // the eight FirstNonBlankLine checks
}

TEST(Strngutl, FurtherEdgesOfTheSameRules) {
  EXPECT_EQ(FirstNonBlankLine("line\r\nnext"), "line\r");
  EXPECT_EQ(FirstNonBlankLine("  \n\t"), "\t");
  EXPECT_EQ(FirstNonBlankLine("  \n \n   "), "   ");
  EXPECT_EQ(FirstNonBlankLine("\r\nx"), "\r");
  EXPECT_EQ(TitleCase("rock-n-roll 2go"), "Rock-n-roll 2go");
  EXPECT_EQ(TitleCase("o'neil\tx\xE9y"), "O'neil\tX\xE9y");
  EXPECT_EQ(LastPosOf("abc", ""), 4);
  EXPECT_EQ(LastPosOf("a/b/c", "/"), 4);
  EXPECT_EQ(LastPosOf("abc", "/"), 4);
  EXPECT_EQ(TextAfterLast("a/b/c", "/"), "c");
  EXPECT_EQ(PadLeft("ab", ' ', -1), "ab");
  EXPECT_TRUE(IsWhiteSpaceChar('\v'));
  EXPECT_FALSE(IsWhiteSpaceChar('\x08'));
  EXPECT_FALSE(IsWhiteSpaceChar('\xA0'));
  EXPECT_EQ(RemoveChars("abc", ""), "abc");
  EXPECT_EQ(ReplaceTaggedSection("a(b)c", "(", "", "X"), "a(b)c");
  EXPECT_EQ(ReplaceTaggedSection("a(b)c", "", ")", "X"), "a(b)c");
  EXPECT_EQ(ReplaceTagContent("(a)(b)", "(", ")", "X", 2), "(a)(X)");
  EXPECT_EQ(ReplaceTagContent("(a)", "(", ")", "X", 0), "(a)");
  EXPECT_EQ(ReplaceTagContent("(a)", "(", ")", "X", 99), "(a)");
  EXPECT_EQ(SplitOnAnyChar("", "/").size(), 0u);
  EXPECT_EQ(JoinQuotedStrings(",", {"say \"hi\""}), "\"say \"\"hi\"\"\"");
}

TEST(Strngutl, ExtractTagContentFromWalksThroughTheText) {
  const std::string Text = "<b>1</b><b>2</b>";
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
