// The framework's HTML document header, rows and footer.
#include "LogHTMLLayout.h"

#include "ThreadId.h"

void TLogHTMLLayout::SetOption(const std::string& Name, const std::string& Value) {
  if (Name == "title") FTitle = Value;
  TLogCustomLayout::SetOption(Name, Value);
}

std::string TLogHTMLLayout::Header() const {
  const char* const End = LogLineEnd;
  std::string H;
  H += std::string("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" ") +
       "\"http://www.w3.org/TR/html4/loose.dtd\">" + End;
  H += std::string("<html>") + End;
  H += std::string("<head>") + End;
  H += "<title>" + FTitle + "</title>" + End;
  H += std::string("<style type=\"text/css\">") + End;
  H += std::string("<!--") + End;
  H += std::string("body, table {font-family: arial,sans-serif; font-size: x-small;}") + End;
  H += std::string("th {background: #336699; color: #FFFFFF; text-align: left;}") + End;
  H += std::string("-->") + End;
  H += std::string("</style>") + End;
  H += std::string("</head>") + End;
  H += std::string("<body bgcolor=\"#FFFFFF\" topmargin=\"6\" leftmargin=\"6\">") + End;
  H += std::string("<hr size=\"1\" noshade>") + End;
  H += "Log session start time " + ShortDateLongTimeText(Now()) + "<br>" + End;
  H += std::string("<br>") + End;
  H += std::string("<table cellspacing=\"0\" cellpadding=\"4\" border=\"1\" ") +
       "bordercolor=\"#224466\" width=\"100%\">" + End;
  H += std::string("<tr><th>Time</th><th>Thread</th><th>Level</th><th>Logger</th><th>NDC</th><th>Message</th></tr>") +
       End;
  return H;
}

std::string TLogHTMLLayout::Footer() const { return std::string("</table>\r\n</body>\r\n</html>\r\n"); }

std::string TLogHTMLLayout::Format(const TLogEvent& Event) const {
  std::string Row = "<tr><td>" + FormatDateTime("hh:nn:ss.zzz", Event.TimeStamp, LocaleFormatSettings()) +
                    "</td><td>" + std::to_string(CurrentThreadId()) + "</td><td>" + Event.Level->Name() +
                    "</td><td>" + HtmlEscaped(Event.LoggerName) + "</td><td></td><td>" + HtmlEscaped(Event.Message) +
                    "</td></tr>" + LogLineEnd;
  if (!Event.ExceptionMessage.empty()) {
    Row += "<tr><td colspan=\"6\">" + HtmlEscaped(Event.ExceptionMessage) + "</td></tr>" + LogLineEnd;
  }
  return Row;
}

std::string HtmlEscaped(const std::string& Text) {
  std::string Out;
  for (char C : Text) {
    switch (C) {
      case '<': Out += "&lt;"; break;
      case '>': Out += "&gt;"; break;
      case '&': Out += "&amp;"; break;
      case '"': Out += "&quot;"; break;
      default: Out += C; break;
    }
  }
  return Out;
}
