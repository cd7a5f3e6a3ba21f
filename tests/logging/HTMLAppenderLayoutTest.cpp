// The log file's HTML layout: the edited header for new and continued files, the open
// footer, and the rows with their time, level colours, raw message and exception row.
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "HTMLAppenderLayout.h"
#include "Logging.h"
#include "ThreadId.h"

namespace {
// Splits at CR LF and drops the separators. The loop ends without moving Start, so Start is left
// just past the last CR LF: a tail without one, or a bare LF at the end, makes the size check fail
// instead of being lost. Empty text gives no lines.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> Result;
  size_t Start = 0;
  for (size_t End; (End = Text.find("\r\n", Start)) != std::string::npos; Start = End + 2) {
    Result.push_back(Text.substr(Start, End - Start));
  }
  EXPECT_EQ(Start, Text.size()) << "the text ends with CR LF";
  return Result;
}

const char* const CaptionStart = "Log session start time ";
const char* const TableTag = "<table cellspacing=\"0\" cellpadding=\"4\" border=\"1\" bordercolor=\"#224466\" width=\"100%\">";

class HTMLAppenderLayout : public ::testing::Test {
protected:
  // The path set here is read when a header is built. TearDown sets it to empty rather than to its
  // former value, so tests after this one start without a configuration path.
  void SetUp() override { SetLoggerPropsPath("C:\\Kit\\logger.props"); }
  void TearDown() override { SetLoggerPropsPath(""); }
};

// The date and time parts are single digits on purpose: month 3, day 1 and 4 ms show as "3/1/09"
// and "9:05:07.4", which tells the padded parts from the bare ones. The event keeps the address of
// Level, so the level must outlive it; the callers pass the global levels. The last field is the
// UTF-8 message, left empty here.
TLogEvent Event(const TLogLevel& Level, const std::string& Message, const std::string& Exception = "") {
  return TLogEvent{TDateTime{2009, 3, 1, 9, 5, 7, 4}, &Level, Message, Exception, "app", ""};
}
}  // namespace

TEST_F(HTMLAppenderLayout, NewFileHeaderIsTheDocumentHeadWithTheConfigurationAndFourColumns) {
  // With false the layout begins a new file: 13 lines of document head, the caption, a break, the
  // table tag and the column row make 17. The count is asserted because the indexes below rely on
  // it.
  const std::vector<std::string> Got = Lines(TLogHTMLAppenderLayout(false).Header());
  ASSERT_EQ(Got.size(), 17u);
  const std::vector<std::string> Head = {
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">",
      "<html>",
      "<head>",
      "<title></title>",
      "<style type=\"text/css\">",
      "<!--",
      "body, table {font-family: arial,sans-serif; font-size: x-small;}",
      "th {background: #336699; color: #FFFFFF; text-align: left;}",
      "-->",
      "</style>",
      "</head>",
      "<body bgcolor=\"#FFFFFF\" topmargin=\"6\" leftmargin=\"6\">",
      "<hr size=\"1\" noshade>",
  };
  EXPECT_EQ(std::vector<std::string>(Got.begin(), Got.begin() + 13), Head);
  const std::string& Caption = Got[13];
  // rfind with position 0 can match only at the start, so this is a "starts with" test.
  EXPECT_EQ(Caption.rfind(CaptionStart, 0), 0u) << Caption;
  const std::string Suffix = "; logger.props=C:\\Kit\\logger.props";
  // Guards the unsigned subtractions below: a caption shorter than the suffix would wrap around to
  // a huge position, and substr would throw.
  ASSERT_GT(Caption.size(), Suffix.size());
  EXPECT_EQ(Caption.substr(Caption.size() - Suffix.size()), Suffix);
  // Between them: the start in the rows' own format ("12/17/26 21:42:24.748"), on one line.
  const std::string Time = Caption.substr(std::string(CaptionStart).size(),
                                          Caption.size() - Suffix.size() - std::string(CaptionStart).size());
  // The rows' format: milliseconds without leading zeros, as "z" gives them.
  EXPECT_TRUE(std::regex_match(Time, std::regex(R"(\d{1,2}.\d{1,2}.\d\d \d{1,2}:\d\d:\d\d.\d{1,3})"))) << Time;
  EXPECT_EQ(Got[14], "<br>");
  EXPECT_EQ(Got[15], TableTag);
  EXPECT_EQ(Got[16], "<tr><th>Time</th><th>Thread</th><th>Level</th><th>Message</th></tr>");
}

TEST_F(HTMLAppenderLayout, ContinuedFileHeaderIsFiveLinesAndFooterLeavesTheDocumentOpen) {
  // With true the header is meant to follow text already in the file, so the document head is left
  // out and the first line is the rule.
  TLogHTMLAppenderLayout Layout(true);
  const std::vector<std::string> Got = Lines(Layout.Header());
  ASSERT_EQ(Got.size(), 5u);
  EXPECT_EQ(Got[0], "<hr size=\"1\" noshade>");
  EXPECT_EQ(Got[1].rfind(CaptionStart, 0), 0u);
  EXPECT_EQ(Got[2], "<br>");
  EXPECT_EQ(Got[3], TableTag);
  EXPECT_EQ(Got[4], "<tr><th>Time</th><th>Thread</th><th>Level</th><th>Message</th></tr>");
  EXPECT_TRUE(Layout.ContinuesFile());
  // The body and html end tags are missing on purpose: the next run appends its own header and
  // table here, and they still fall inside the document.
  EXPECT_EQ(Layout.Footer(), "</table>\r\n");
  EXPECT_EQ(Layout.ContentType(), "text/html");
  EXPECT_FALSE(Layout.IgnoresException());
  EXPECT_FALSE(Layout.GetOption("dateFormat").empty());  // the framework defaults are in place
}

TEST_F(HTMLAppenderLayout, CaptionEndsBareWithoutConfigurationAndTitlesCanCatchTheEdits) {
  SetLoggerPropsPath("");
  const std::string Caption = Lines(TLogHTMLAppenderLayout(true).Header())[1];
  EXPECT_EQ(Caption.substr(Caption.size() - 15), "; logger.props=");

  SetLoggerPropsPath("P");
  TLogHTMLAppenderLayout WithBreak(false);
  // The configuration path takes the place of the first "<br>" in the header, normally the one
  // ending the caption. A title with a break comes earlier and catches it: "a<br>b" with path "P"
  // becomes "a; logger.props=Pb", and the caption stays as the framework wrote it.
  WithBreak.SetOption("title", "a<br>b");
  const std::vector<std::string> Got = Lines(WithBreak.Header());
  EXPECT_EQ(Got[3], "<title>a; logger.props=Pb</title>");
  EXPECT_EQ(Got[13].substr(Got[13].size() - 4), "<br>");  // the caption keeps its break

  TLogHTMLAppenderLayout WithRule(true);
  // For a continued file the header is cut to start at the first "<hr". With this title that is
  // inside the title element, so the result starts with "<hr y</title>" and the style block stays
  // in.
  WithRule.SetOption("title", "x<hr y");
  const std::string Header = WithRule.Header();
  EXPECT_EQ(Header.rfind("<hr y</title>\r\n<style", 0), 0u) << Header;
}

TEST(HTMLAppenderRow, TimeThreadLevelColoursRawMessageAndExceptionRow) {
  // The first member separates the date parts, the second the time parts. The second call below
  // swaps both and gives "3.1.09" and "9-05-07.4": the point before the milliseconds does not
  // follow either of them.
  const TFormatSettings Slash{"/", ":"};
  EXPECT_EQ(HTMLAppenderRow(Event(LogLevelDebug, "a<b>c"), Slash, 77),
            "<tr><td align=\"center\">3/1/09<br>9:05:07.4</td><td>77</td>"
            "<td><font color=\"#339933\">debug</font></td><td>a<b>c</td></tr>");
  EXPECT_EQ(HTMLAppenderRow(Event(LogLevelInfo, "m"), TFormatSettings{".", "-"}, 5),
            "<tr><td align=\"center\">3.1.09<br>9-05-07.4</td><td>5</td><td>info</td><td>m</td></tr>");

  // Warn and above are bold and coloured, debug (checked above) is coloured but not bold, info and
  // all are plain.
  const struct {
    const TLogLevel& Level;
    const char* Cell;
  } Levels[] = {
      {LogLevelAll, "<td>all</td>"},
      {LogLevelInfo, "<td>info</td>"},
      {LogLevelWarn, "<td><font color=\"#993300\"><strong>warn</strong></font></td>"},
      {LogLevelError, "<td><font color=\"#CC0000\"><strong>error</strong></font></td>"},
      {LogLevelFatal, "<td><font color=\"#CC0000\"><strong>fatal</strong></font></td>"},
      {LogLevelOff, "<td><font color=\"#CC0000\"><strong>off</strong></font></td>"},
  };
  for (const auto& Row : Levels) {
    // The search text runs from the end of the thread cell to the end of the message cell, so the
    // level cell has to match whole; a stray tag on either side of it would fail.
    EXPECT_NE(HTMLAppenderRow(Event(Row.Level, "m"), Slash, 1).find(std::string("</td>") + Row.Cell + "<td>m</td>"),
              std::string::npos)
        << Row.Level.Name();
  }

  // An exception text adds a second table row directly after the first, in the same string and
  // without a line break. With an empty one, as in the rows above, there is no second row.
  EXPECT_EQ(HTMLAppenderRow(Event(LogLevelError, "failed", "x"), Slash, 1),
            "<tr><td align=\"center\">3/1/09<br>9:05:07.4</td><td>1</td>"
            "<td><font color=\"#CC0000\"><strong>error</strong></font></td><td>failed</td></tr>"
            "<tr><td bgcolor=\"#993300\" style=\"color: White; font-size: xx-small;\" colspan=\"6\">x</td></tr>");
}

TEST(HTMLAppenderRow, FormatUsesTheLocaleSeparatorsAndTheCallingThread) {
  // The default locale of these machines, natively and under Wine, separates with "/" and ":".
  const std::string Row = TLogHTMLAppenderLayout(false).Format(Event(LogLevelWarn, "w"));
  // Format takes neither separators nor a thread number, so it has to find both itself. The
  // expected number is read on the thread that called Format, which is the one the row must name.
  EXPECT_EQ(Row.rfind("<tr><td align=\"center\">3/1/09<br>9:05:07.4</td><td>" + std::to_string(CurrentThreadId()) +
                          "</td>",
                      0),
            0u)
      << Row;
  EXPECT_EQ(Row.find("\n"), std::string::npos);
}

TEST(LogHTMLLayout, FrameworkLayoutKeepsAllSixColumnsAndClosesTheDocument) {
  // The layout that the edited one starts from. Its output is pinned here because the edits look
  // for pieces of it: the first break, the first rule and the column row.
  TLogHTMLLayout Layout;
  Layout.Init();
  const std::string Header = Layout.Header();
  EXPECT_NE(Header.find("<tr><th>Time</th><th>Thread</th><th>Level</th><th>Logger</th><th>NDC</th><th>Message</th></tr>\r\n"),
            std::string::npos);
  // Two breaks stand before the table: the first ends the caption and is the one the edited header
  // replaces with the path, the second is the lone "<br>" line that remains there.
  EXPECT_NE(Header.find("<br>\r\n<br>\r\n<table"), std::string::npos);
  EXPECT_EQ(Layout.Footer(), "</table>\r\n</body>\r\n</html>\r\n");
  // Here the message is escaped, whereas HTMLAppenderRow writes "a<b>c" as it is.
  EXPECT_NE(Layout.Format(Event(LogLevelInfo, "a<b>")).find("<td>a&lt;b&gt;</td>"), std::string::npos);
}

TEST(HTMLAppenderRow, AMessageInUtf8IsShownWithCharacterReferences) {
  struct Row {
    std::string Utf8, Expected;
  };
  // Worked example: E8 A8 AD carries the bits 8, 0x28 and 0x2D, so 8*4096 + 40*64 + 45 = 35373.
  // Bytes that form no valid character give one "?" apiece, hence three for the encoded surrogate.
  // C0 AF must not be read as the "/" it would decode to.
  const Row Rows[] = {
      {"Not included: \xE8\xA8\xAD\xE5\xAE\x9A.ini (x)", "Not included: &#35373;&#23450;.ini (x)"},
      {"\xEF\xBC\x8E\xEF\xBC\x8E\xEF\xBC\xBCo.ini", "&#65294;&#65294;&#65340;o.ini"},  // full-width ．．＼
      {"\xF0\x9F\x98\x80.ini", "&#128512;.ini"},                                    // outside the BMP
      {"\xC3\xA9", "&#233;"},
      {"a\xC3", "a?"},                          // cut short
      {"\xC0\xAF|\xED\xA0\x80|\x80", "??|???|?"},  // over-long, a surrogate, a stray continuation byte
  };
  for (const Row& R : Rows) EXPECT_EQ(HtmlCharacterReferences(R.Utf8), R.Expected) << R.Expected;
  TLogEvent Utf8Event{TDateTime{2009, 3, 1, 9, 5, 7, 4}, &LogLevelWarn, "Not included: ??.ini (x)", "", "app",
                  "Not included: \xE8\xA8\xAD\xE5\xAE\x9A.ini (x)"};
  const std::string Row = HTMLAppenderRow(Utf8Event, TFormatSettings{"/", ":"}, 1);
  EXPECT_NE(Row.find("<td>Not included: &#35373;&#23450;.ini (x)</td>"), std::string::npos) << Row;
}

// The log is ASCII: a name in the system code page, double-byte or not, becomes character
// references, so that a browser shows it whatever character set it takes the file for, and
// runs under different code pages can append to one file. The second byte of 表 (95 5C in
// 932) is no backslash, and that of ア (83 41) no letter.
TEST(HtmlCharacterReferencesOf, TextOfEachCodePageBecomesReferencesToItsCharacters) {
  // The 950 row has three 5C bytes: the first and last are real backslashes and stay, the middle
  // one is the second half of a character and goes into its reference. In 1252 the byte 80 is the
  // euro sign, 8364, so byte values cannot be used as character numbers. The 65001 row expects one
  // reference for a character outside the BMP, not two surrogates.
  const struct {
    unsigned CodePage;
    std::string Text, Expected;
  } Rows[] = {
      {932, "Adding \x95\x5C.ini", "Adding &#34920;.ini"},
      {932, "\x83\x41\x83\x61\\x", "&#12450;&#12482;\\x"},  // アヂ\x
      {936, "\x81\x5C", "&#20055;"},                      // 乗
      {949, "\x81\x41.ini", "&#44034;.ini"},              // 갂
      {950, "C:\\\xA4\x5C\\a", "C:\\&#20040;\\a"},        // 么
      {65001, "\xE8\xA1\xA8\xF0\x9F\x98\x80", "&#34920;&#128512;"},
      {1252, "caf\xE9 \x80", "caf&#233; &#8364;"},
      {932, "plain <b> & \"text\"", "plain <b> & \"text\""},  // ASCII as it is: no escaping here
  };
  for (const auto& R : Rows) {
    EXPECT_EQ(HtmlCharacterReferencesOf(R.Text, R.CodePage), R.Expected) << R.CodePage << ": " << R.Expected;
  }
}

TEST(HtmlCharacterReferencesOf, RowsAndHeadersOfBothLayoutsAreWrittenInAscii) {
  TLogEvent Named{TDateTime{2009, 3, 1, 9, 5, 7, 4}, &LogLevelInfo, "Adding \x95\x5C.ini", "failed: \x95\x5C", "app", ""};
  // The code page is given as the last argument, so this half gives the same result whatever the
  // system's own is. Message and exception text are both converted.
  const std::string Row = HTMLAppenderRow(Named, TFormatSettings{"/", ":"}, 1, 932);
  EXPECT_NE(Row.find("<td>Adding &#34920;.ini</td>"), std::string::npos) << Row;
  EXPECT_NE(Row.find(">failed: &#34920;</td>"), std::string::npos) << Row;

  // In the system's code page (1252 natively and in these Wine tests): the configuration's
  // path in the caption, the framework layout's title and rows.
  if (SystemCodePage().Number() != 1252) GTEST_SKIP() << "needs the system code page 1252";
  // This test does not use the fixture, so no TearDown clears the path; it is emptied again as
  // soon as the header has been built.
  SetLoggerPropsPath("C:\\Caf\xE9\\logger.props");
  const std::string Header = TLogHTMLAppenderLayout(true).Header();
  SetLoggerPropsPath("");
  EXPECT_NE(Header.find("; logger.props=C:\\Caf&#233;\\logger.props"), std::string::npos) << Header;
  TLogHTMLLayout Framework;
  Framework.Init();
  Framework.SetOption("title", "Caf\xE9");
  EXPECT_NE(Framework.Header().find("<title>Caf&#233;</title>"), std::string::npos);
  // Escaping and conversion meet in one cell: the angle brackets become entities, E9 becomes a
  // reference, and the reference's own "&" is not escaped again.
  const std::string FrameworkRow = Framework.Format(Event(LogLevelInfo, "a<\xE9>"));
  EXPECT_NE(FrameworkRow.find("<td>a&lt;&#233;&gt;</td>"), std::string::npos) << FrameworkRow;
  // The checks above look at single pieces; this one covers the whole of each text.
  for (const std::string& Text : {Row, Header, FrameworkRow}) EXPECT_TRUE(TCodePageText::IsAscii(Text)) << Text;
}
