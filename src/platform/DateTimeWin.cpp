// The local clock and the user's date and time formats, from Windows.
#include <windows.h>

#include "DateTime.h"

namespace {
// Takes the local time, the separators and the date and time formats from Windows. Each locale
// query has a fallback: a default separator, or the fixed pattern of FormatDateTime, which itself
// uses the separators found here.
std::string LocaleText(LCTYPE Item, const char* Default) {
  char Buffer[16] = {};
  int Length = GetLocaleInfoA(LOCALE_USER_DEFAULT, Item, Buffer, sizeof Buffer);
  // The length counts the terminating null: "/" gives 2. A failed call gives 0 and an empty
  // separator 1, and both yield Default.
  return Length > 1 ? std::string(Buffer, static_cast<size_t>(Length - 1)) : std::string(Default);
}

SYSTEMTIME ToSystemTime(const TDateTime& Value) {
  SYSTEMTIME Time{};
  Time.wYear = static_cast<WORD>(Value.Year);
  Time.wMonth = static_cast<WORD>(Value.Month);
  Time.wDay = static_cast<WORD>(Value.Day);
  Time.wHour = static_cast<WORD>(Value.Hour);
  Time.wMinute = static_cast<WORD>(Value.Minute);
  Time.wSecond = static_cast<WORD>(Value.Second);
  Time.wMilliseconds = static_cast<WORD>(Value.Millisecond);
  return Time;
}
}  // namespace

TDateTime Now() {
  SYSTEMTIME Time;
  GetLocalTime(&Time);
  // The values follow the field order of TDateTime; wDayOfWeek has no place there.
  return TDateTime{Time.wYear, Time.wMonth, Time.wDay, Time.wHour, Time.wMinute, Time.wSecond, Time.wMilliseconds};
}

TFormatSettings LocaleFormatSettings() {
  return TFormatSettings{LocaleText(LOCALE_SDATE, "/"), LocaleText(LOCALE_STIME, ":")};
}

std::string ShortDateLongTimeText(const TDateTime& Value) {
  const SYSTEMTIME Time = ToSystemTime(Value);
  char Date[128] = {};
  char Clock[128] = {};
  int DateLength = GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &Time, nullptr, Date, sizeof Date);
  int ClockLength = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &Time, nullptr, Clock, sizeof Clock);
  // Without the locale's help the text falls back to the pattern the row cells use.
  if (DateLength <= 1 || ClockLength <= 1) return FormatDateTime("m/d/yyyy h:nn:ss", Value, LocaleFormatSettings());
  // Both lengths count the terminating null, which must not enter the text.
  return std::string(Date, static_cast<size_t>(DateLength - 1)) + " " +
         std::string(Clock, static_cast<size_t>(ClockLength - 1));
}
