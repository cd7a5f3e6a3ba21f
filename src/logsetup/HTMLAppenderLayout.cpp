// The log file's header edits, open footer and table rows.
#include "HTMLAppenderLayout.h"

#include "Logging.h"
#include "Strngutl.h"
#include "ThreadId.h"
#include "Utility.h"

namespace {
// A row's time, the date above the time of day; the session's start in the caption, on one line.
const char* const RowTimeFormat = "m/d/yy\"<br>\"h:nn:ss.z";
const char* const SessionTimeFormat = "m/d/yy h:nn:ss.z";
}  // namespace

TLogHTMLAppenderLayout::TLogHTMLAppenderLayout(bool ContinuesFile) : FContinuesFile(ContinuesFile) { Init(); }

std::string TLogHTMLAppenderLayout::Header() const {
  std::string H = TLogHTMLLayout::Header();
  // The edits act on the first "<hr" and "<br>" of the whole text, a title's included.
  if (FContinuesFile) H = "<hr" + TextAfter(H, "<hr");
  H = TextBefore(H, "<br>") + "; logger.props=" + LoggerPropsPath() + TextAfter(H, "<br>");
  // The session's start in the rows' own date and time format, so that one reading serves:
  // the framework's time runs up to the configuration's path or the caption's break.
  const std::string Caption = "Log session start time ";
  const size_t Start = H.find(Caption);
  if (Start != std::string::npos) {
    const size_t Time = Start + Caption.size();
    const size_t End = H.find_first_of(";<\r", Time);
    H.replace(Time, (End == std::string::npos ? H.size() : End) - Time,
              FormatDateTime(SessionTimeFormat, Now(), LocaleFormatSettings()));
  }
  return ReplaceTaggedSection(H, "<th>Logger", "NDC</th>", "");
}

std::string TLogHTMLAppenderLayout::Footer() const { return TextBefore(TLogHTMLLayout::Footer(), "</body>"); }

std::string TLogHTMLAppenderLayout::Format(const TLogEvent& Event) const {
  return HTMLAppenderRow(Event, LocaleFormatSettings(), CurrentThreadId());
}

namespace {
std::string LevelCell(const TLogLevel& Level) {
  if (&Level == &LogLevelDebug) return std::string("<font color=\"#339933\">") + Level.Name() + "</font>";
  // An error is told from a warning at a glance: red, where a warning is brown.
  if (Level.IsAtLeast(LogLevelError)) {
    return std::string("<font color=\"#CC0000\"><strong>") + Level.Name() + "</strong></font>";
  }
  if (Level.IsAtLeast(LogLevelWarn)) {
    return std::string("<font color=\"#993300\"><strong>") + Level.Name() + "</strong></font>";
  }
  return Level.Name();
}
}  // namespace

std::string HTMLAppenderRow(const TLogEvent& Event, const TFormatSettings& Settings, uint32_t ThreadId) {
  std::string Row = "<tr><td align=\"center\">" + FormatDateTime(RowTimeFormat, Event.TimeStamp, Settings) +
                    "</td><td>" + std::to_string(ThreadId) + "</td><td>" + LevelCell(*Event.Level) + "</td><td>" +
                    (Event.MessageUtf8.empty() ? Event.Message : HtmlCharacterReferences(Event.MessageUtf8)) +
                    "</td></tr>";
  if (!Event.ExceptionMessage.empty()) {
    Row += std::string("<tr><td bgcolor=\"#993300\" ") +
           "style=\"color: White; font-size: xx-small;\" colspan=\"6\">" + Event.ExceptionMessage + "</td></tr>";
  }
  return Row;
}

std::string HtmlCharacterReferences(const std::string& Utf8) {
  std::string Out;
  for (size_t I = 0; I < Utf8.size();) {
    const unsigned char Lead = static_cast<unsigned char>(Utf8[I]);
    if (Lead < 0x80) {
      Out += static_cast<char>(Lead);
      ++I;
      continue;
    }
    const size_t Length = Lead >= 0xF0 && Lead < 0xF5 ? 4 : Lead >= 0xE0 ? 3 : Lead >= 0xC2 && Lead < 0xE0 ? 2 : 0;
    uint32_t Code = Length == 4 ? Lead & 0x07u : Length == 3 ? Lead & 0x0Fu : Lead & 0x1Fu;
    bool Valid = Length > 0 && I + Length <= Utf8.size();
    for (size_t K = 1; Valid && K < Length; ++K) {
      const unsigned char Next = static_cast<unsigned char>(Utf8[I + K]);
      Valid = (Next & 0xC0) == 0x80;
      Code = (Code << 6) | (Next & 0x3Fu);
    }
    // Over-long forms, surrogates and values past U+10FFFF are no characters.
    Valid = Valid && !(Length == 3 && Code < 0x800) && !(Length == 4 && (Code < 0x10000 || Code > 0x10FFFF)) &&
            !(Code >= 0xD800 && Code < 0xE000);
    if (!Valid) {
      Out += '?';
      ++I;
      continue;
    }
    Out += "&#" + std::to_string(Code) + ";";
    I += Length;
  }
  return Out;
}
