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
  // The configuration's path is text of the code page: references, like every other
  // character outside ASCII (the framework's header has made its own text so already).
  return HtmlCharacterReferencesOf(ReplaceTaggedSection(H, "<th>Logger", "NDC</th>", ""));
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

std::string HTMLAppenderRow(const TLogEvent& Event, const TFormatSettings& Settings, uint32_t ThreadId,
                            unsigned CodePage) {
  // The UTF-8 form of a message holds the names the code page cannot write; it becomes
  // references here, and the rest of the row, in the code page, below.
  std::string Row = "<tr><td align=\"center\">" + FormatDateTime(RowTimeFormat, Event.TimeStamp, Settings) +
                    "</td><td>" + std::to_string(ThreadId) + "</td><td>" + LevelCell(*Event.Level) + "</td><td>" +
                    (Event.MessageUtf8.empty() ? Event.Message : HtmlCharacterReferences(Event.MessageUtf8)) +
                    "</td></tr>";
  if (!Event.ExceptionMessage.empty()) {
    Row += std::string("<tr><td bgcolor=\"#993300\" ") +
           "style=\"color: White; font-size: xx-small;\" colspan=\"6\">" + Event.ExceptionMessage + "</td></tr>";
  }
  return HtmlCharacterReferencesOf(Row, CodePage);
}
