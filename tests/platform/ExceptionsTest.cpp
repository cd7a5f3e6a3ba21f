/*
 * Checks the text that a failed Assert carries in its EAssertionFailed: the message, or a default
 * one, followed by the last folder and the file name without extension, and the line of the call.
 */
#include <gtest/gtest.h>

#include "Exceptions.h"

TEST(Assert, FailureTextNamesModuleAndLine) {
  EXPECT_EQ(AssertSourceName("/home/b/src/common32/Strngutl.cpp"), "common32\\Strngutl");
  EXPECT_EQ(AssertSourceName("C:\\src\\common32\\SharedFilePath.cpp"), "common32\\SharedFilePath");
  EXPECT_EQ(AssertSourceName("Strngutl.cpp"), "Strngutl");

  int Line = 0;
  try {
    // This must stay directly above the Assert call, since the expected number is this line plus
    // one.
    Line = __LINE__ + 1;
    Assert(false, "do not include a leading backslash");
    FAIL() << "no assertion failure";
  } catch (const EAssertionFailed& E) {
    EXPECT_EQ(E.Message(), "do not include a leading backslash (platform\\ExceptionsTest, line " + std::to_string(Line) + ")");
  }
}

TEST(Assert, MissingMessageGetsDefaultTextAndTrueConditionPasses) {
  EXPECT_NO_THROW(Assert(true, "never shown"));
  try {
    Assert(false);
    FAIL() << "no assertion failure";
  } catch (const EAssertionFailed& E) {
    EXPECT_EQ(E.Message().rfind("Assertion failed (platform\\ExceptionsTest, line ", 0), 0u) << E.Message();
  }
}
