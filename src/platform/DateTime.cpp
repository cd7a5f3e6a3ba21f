// Pattern formatting of dates and times.
#include "DateTime.h"

namespace {
// Turns a date and time into text by walking the pattern from left to right. Quoted text is copied
// first; otherwise the run of equal letters at the current place chooses the field and its width,
// and the walk moves on by the part of the run it used.
std::string Digits(int Value, int MinWidth) {
  std::string Text = std::to_string(Value);
  if (static_cast<int>(Text.size()) < MinWidth) Text.insert(0, static_cast<size_t>(MinWidth) - Text.size(), '0');
  return Text;
}

// How many times Letter repeats from Pattern[At] on.
size_t RunLength(std::string_view Pattern, size_t At) {
  size_t End = At;
  while (End < Pattern.size() && Pattern[End] == Pattern[At]) ++End;
  return End - At;
}
}  // namespace

std::string FormatDateTime(std::string_view Pattern, const TDateTime& Value, const TFormatSettings& Settings) {
  std::string Text;
  size_t At = 0;
  while (At < Pattern.size()) {
    const char C = Pattern[At];
    if (C == '"' || C == '\'') {
      size_t Close = Pattern.find(C, At + 1);
      // An unclosed quote takes the rest of the pattern, and the place after it ends the loop.
      if (Close == std::string_view::npos) Close = Pattern.size();
      Text.append(Pattern.substr(At + 1, Close - At - 1));
      At = Close + 1;
      continue;
    }
    size_t Run = RunLength(Pattern, At);
    switch (C) {
      case 'y':
        // For 2024, "yyyy" gives 2024 and "yy" gives 24.
        Text += Run >= 4 ? Digits(Value.Year, 4) : Digits(Value.Year % 100, 2);
        Run = Run >= 4 ? 4 : Run >= 2 ? 2 : 1;
        break;
      case 'm': Run = Run > 2 ? 2 : Run; Text += Digits(Value.Month, static_cast<int>(Run)); break;
      case 'd': Run = Run > 2 ? 2 : Run; Text += Digits(Value.Day, static_cast<int>(Run)); break;
      case 'h': Run = Run > 2 ? 2 : Run; Text += Digits(Value.Hour, static_cast<int>(Run)); break;
      case 'n': Run = Run > 2 ? 2 : Run; Text += Digits(Value.Minute, static_cast<int>(Run)); break;
      case 's': Run = Run > 2 ? 2 : Run; Text += Digits(Value.Second, static_cast<int>(Run)); break;
      case 'z':
        // With 7 milliseconds, "zzz" gives 007 and "z" gives 7.
        Run = Run >= 3 ? 3 : 1;
        Text += Digits(Value.Millisecond, Run == 3 ? 3 : 1);
        break;
      case '/': Run = 1; Text += Settings.DateSeparator; break;
      case ':': Run = 1; Text += Settings.TimeSeparator; break;
      default: Run = 1; Text += C; break;
    }
    // Run is at least 1 in every case, so the loop always ends.
    At += Run;
  }
  return Text;
}
