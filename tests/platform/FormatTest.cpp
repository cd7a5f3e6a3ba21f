/*
 * Checks Format's rendering of typed arguments, and that a wrong argument type, a missing
 * argument, an unknown directive or a lone % at the end raises EConvertError instead of giving
 * partial text.
 */
#include <gtest/gtest.h>

#include "Exceptions.h"
#include "Format.h"

TEST(Format, RendersDirectivesWithWidthAndPrecision) {
  EXPECT_EQ(Format("%s (%s, line %d)", std::string("Assertion failure"), "common32\\Strngutl", 42),
            "Assertion failure (common32\\Strngutl, line 42)");
  // The precision is a minimum count of digits, filled with zeros; longer numbers are not cut.
  EXPECT_EQ(Format("%3.3d", 5), "005");
  EXPECT_EQ(Format("%3.3d", 12345), "12345");
  EXPECT_EQ(Format("%5d|%-5d|", 42, 42), "   42|42   |");
  // The largest 32-bit unsigned value would print as -1 if it were taken as signed.
  EXPECT_EQ(Format("%u %x %X", 4294967295u, 255, 255u), "4294967295 ff FF");
  EXPECT_EQ(Format("%.2f", 2.5), "2.50");
  EXPECT_EQ(Format("100%% of %d", 3), "100% of 3");
  EXPECT_EQ(Format("no directives"), "no directives");
}

TEST(Format, MismatchedOrMissingArgumentRaisesConvertError) {
  EXPECT_THROW(Format("%d", "text"), EConvertError);
  EXPECT_THROW(Format("%s", 3), EConvertError);
  EXPECT_THROW(Format("%d %d", 1), EConvertError);
  EXPECT_THROW(Format("%q", 1), EConvertError);
  EXPECT_THROW(Format("trailing %"), EConvertError);
}
