// The framework's HTML document header, rows and footer.
#include "LogHTMLLayout.h"

#include "CodePages.h"
#include "ThreadId.h"

// Builds the HTML log page in three parts: a header that opens a six-column table, one or two rows
// per event, and a footer that closes it. Values are escaped as HTML where a row takes them in,
// and the finished text then has its non-ASCII characters turned into numeric references. The page
// is therefore plain ASCII and reads the same under any ASCII-based character set, though it
// declares none.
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
  // The derived appender layout searches the header for this rule, the first line break and the
  // Logger and NDC headings, so changes to that markup must be matched there.
  H += std::string("<hr size=\"1\" noshade>") + End;
  H += "Log session start time " + ShortDateLongTimeText(Now()) + "<br>" + End;
  H += std::string("<br>") + End;
  H += std::string("<table cellspacing=\"0\" cellpadding=\"4\" border=\"1\" ") +
       "bordercolor=\"#224466\" width=\"100%\">" + End;
  H += std::string("<tr><th>Time</th><th>Thread</th><th>Level</th><th>Logger</th><th>NDC</th><th>Message</th></tr>") +
       End;
  return HtmlCharacterReferencesOf(H);  // the title, and the date in the user's format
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
  // References come after escaping; the other way round, HtmlEscaped would turn their ampersands
  // into visible text.
  return HtmlCharacterReferencesOf(Row);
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

std::string HtmlCharacterReferences(const std::string& Utf8) {
  std::string Out;
  for (size_t I = 0; I < Utf8.size();) {
    const unsigned char Lead = static_cast<unsigned char>(Utf8[I]);
    if (Lead < 0x80) {
      Out += static_cast<char>(Lead);
      ++I;
      continue;
    }
    // Bytes 0x80 to 0xC1 cannot start a character and get length 0, which makes them invalid.
    const size_t Length = Lead >= 0xF0 && Lead < 0xF5 ? 4 : Lead >= 0xE0 ? 3 : Lead >= 0xC2 && Lead < 0xE0 ? 2 : 0;
    uint32_t Code = Length == 4 ? Lead & 0x07u : Length == 3 ? Lead & 0x0Fu : Lead & 0x1Fu;
    // Checking the length first keeps the loop from reading past the end when a sequence is cut
    // off.
    bool Valid = Length > 0 && I + Length <= Utf8.size();
    // Each following byte adds six bits: E2 82 AC starts at 2, becomes 2 * 64 + 2 = 130, then 130
    // * 64 + 44 = 8364, the euro sign.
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
      // Skipping a single byte lets decoding recover at once: E2 followed by "A" gives "?A", and
      // the letter is kept.
      ++I;
      continue;
    }
    Out += "&#" + std::to_string(Code) + ";";
    I += Length;
  }
  return Out;
}

std::string HtmlCharacterReferencesOf(const std::string& Text, unsigned CodePage) {
  // ASCII text needs no references, so it skips the code page conversion.
  if (TCodePageText::IsAscii(Text)) return Text;
  return HtmlCharacterReferences(Utf8OfCodePage(Text, CodePage));
}
