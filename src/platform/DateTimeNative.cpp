// The local clock outside Windows; the separators and formats of the "C" locale.
#include <chrono>
#include <ctime>

#include "DateTime.h"

// Reads the system clock once, so that seconds and milliseconds belong to the same moment, and
// formats dates with fixed separators and one fixed pattern.
TDateTime Now() {
  const auto Clock = std::chrono::system_clock::now();
  const std::time_t Seconds = std::chrono::system_clock::to_time_t(Clock);
  const auto Millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock.time_since_epoch()).count() % 1000;
  std::tm Local{};
  localtime_r(&Seconds, &Local);
  // tm counts years from 1900 and months from 0: 124 and 2 mean March 2024.
  return TDateTime{Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday, Local.tm_hour,
                   Local.tm_min,         Local.tm_sec,     static_cast<int>(Millis)};
}

TFormatSettings LocaleFormatSettings() { return TFormatSettings{}; }

std::string ShortDateLongTimeText(const TDateTime& Value) {
  return FormatDateTime("m/d/yyyy h:nn:ss", Value, LocaleFormatSettings());
}
