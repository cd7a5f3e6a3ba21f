// Calendar date and time of day as the local clock shows them, and their text through
// patterns ("m/d/yy", "h:nn:ss.z") with the user's date and time separators.
#pragma once

#include <string>
#include <string_view>

struct TDateTime {
  int Year = 1899, Month = 12, Day = 30;
  int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

// The separators a pattern's "/" and ":" stand for.
struct TFormatSettings {
  std::string DateSeparator = "/";
  std::string TimeSeparator = ":";
};

// Pattern letters: "yyyy" and "yy" (four or last two digits of the year), "m"/"mm" month,
// "d"/"dd" day, "h"/"hh" hour 0-23, "n"/"nn" minutes, "s"/"ss" seconds ("mm", "dd", ...
// with a leading zero), "zzz" milliseconds as three digits, "z" without leading zeros;
// "/" and ":" give the separators of Settings; text in double or single quotes is copied
// without its quotes; any other character is copied as it is.
std::string FormatDateTime(std::string_view Pattern, const TDateTime& Value, const TFormatSettings& Settings);

// The local date and time now, to the millisecond.
TDateTime Now();
// The user's date and time separators (on Windows from the user's locale; "/" and ":" elsewhere).
TFormatSettings LocaleFormatSettings();
// Value in the user's short date format, a space, and the long time format.
std::string ShortDateLongTimeText(const TDateTime& Value);
