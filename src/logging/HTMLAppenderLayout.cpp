// The log file's header edits, open footer and table rows.
#include "HTMLAppenderLayout.h"

#include "Logging.h"
#include "Strngutl.h"
#include "ThreadId.h"
#include "Utility.h"

// Turns the base layout's HTML document into one that a log file can hold several times over.
// Header and Footer edit the text the base class builds, so they depend on its exact tags, while
// Format passes each event to HTMLAppenderRow with the locale settings and the calling thread's
// id.
TLogHTMLAppenderLayout::TLogHTMLAppenderLayout(bool ContinuesFile) : FContinuesFile(ContinuesFile) { Init(); }

std::string TLogHTMLAppenderLayout::Header() const {
  std::string H = TLogHTMLLayout::Header();
  // The edits act on the first "<hr" and "<br>" of the whole text, a title's included.
  if (FContinuesFile) H = "<hr" + TextAfter(H, "<hr");
  H = TextBefore(H, "<br>") + "; logger.props=" + LoggerPropsPath() + TextAfter(H, "<br>");
  // Rows here have four cells (time, thread, level, message), so the Logger and NDC headings have
  // to go.
  return ReplaceTaggedSection(H, "<th>Logger", "NDC</th>", "");
}

// Cutting before the closing body tag keeps the end of the table but leaves the document open for
// a later session's text.
std::string TLogHTMLAppenderLayout::Footer() const { return TextBefore(TLogHTMLLayout::Footer(), "</body>"); }

std::string TLogHTMLAppenderLayout::Format(const TLogEvent& Event) const {
  return HTMLAppenderRow(Event, LocaleFormatSettings(), CurrentThreadId());
}

namespace {
std::string LevelCell(const TLogLevel& Level) {
  // Levels are compared by address: Debug means that one object, whatever its name.
  if (&Level == &LogLevelDebug) return std::string("<font color=\"#339933\">") + Level.Name() + "</font>";
  if (Level.IsAtLeast(LogLevelWarn)) {
    return std::string("<font color=\"#993300\"><strong>") + Level.Name() + "</strong></font>";
  }
  return Level.Name();
}
}  // namespace

std::string HTMLAppenderRow(const TLogEvent& Event, const TFormatSettings& Settings, uint32_t ThreadId) {
  std::string Row = "<tr><td align=\"center\">" + FormatDateTime("m/d/yy\"<br>\"h:nn:ss.z", Event.TimeStamp, Settings) +
                    "</td><td>" + std::to_string(ThreadId) + "</td><td>" + LevelCell(*Event.Level) + "</td><td>" +
                    Event.Message + "</td></tr>";
  if (!Event.ExceptionMessage.empty()) {
    Row += std::string("<tr><td bgcolor=\"#993300\" ") +
           "style=\"color: White; font-size: xx-small;\" colspan=\"6\">" + Event.ExceptionMessage + "</td></tr>";
  }
  return Row;
}
