// Date and time patterns with the locale's separators.
#include <gtest/gtest.h>

#include "DateTime.h"

// Every field of the first value except the year is below ten, which shows the padding: minute 5
// gives "5" for n and "05" for nn, and millisecond 4 gives "4" for z but "004" for zzz.
TEST(FormatDateTime, PatternLettersSeparatorsAndQuotedText) {
  const TDateTime Value{2009, 3, 1, 9, 5, 7, 4};
  // The first text replaces each unquoted / in a pattern and the second each unquoted colon.
  const TFormatSettings Slash{"/", ":"};
  const TFormatSettings Dots{".", "-"};
  const struct {
    const char* Pattern;
    const TFormatSettings& Settings;
    const char* Expected;
  } Rows[] = {
      {"m/d/yy\"<br>\"h:nn:ss.z", Slash, "3/1/09<br>9:05:07.4"},
      {"m/d/yy\"<br>\"h:nn:ss.z", Dots, "3.1.09<br>9-05-07.4"},
      {"yyyy-mm-dd hh:nn:ss.zzz", Slash, "2009-03-01 09:05:07.004"},
      {"'d'd 'm'm", Slash, "d1 m3"},
      {"h:n:s", Slash, "9:5:7"},
  };
  for (const auto& Row : Rows) EXPECT_EQ(FormatDateTime(Row.Pattern, Value, Row.Settings), Row.Expected) << Row.Pattern;

  const TDateTime Late{1999, 12, 31, 23, 59, 58, 999};
  EXPECT_EQ(FormatDateTime("m/d/yy h:nn:ss.z", Late, Slash), "12/31/99 23:59:58.999");
  // A z adds no zeros and drops none: 50 stays "50".
  const TDateTime Tens{2010, 10, 10, 10, 10, 10, 50};
  EXPECT_EQ(FormatDateTime("yy z", Tens, Slash), "10 50");
}
