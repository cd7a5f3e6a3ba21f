// The appender's per-event sequence (threshold, filters, layout, exception text, closing)
// and the plain-text layout.
#include "LogTestSupport.h"

namespace {
// The same fixed time as in other layout tests, though the simple layout prints just the level and
// the message.
TLogEvent Event(const TLogLevel& Level, const std::string& Message, const std::string& Exception = "") {
  return TLogEvent{TDateTime{2009, 3, 1, 9, 5, 7, 4}, &Level, Message, Exception, "app", ""};
}
}  // namespace

using LogAppenders = LogFixture;

TEST_F(LogAppenders, ThresholdAndFiltersDecideWhatIsWritten) {
  TMemoryAppender Appender;
  Appender.Init();
  Appender.SetLayout(std::make_unique<TLogSimpleLayout>());
  // The threshold is inclusive: debug is dropped, info itself passes.
  Appender.SetOption("threshold", "info");
  Appender.DoAppend(Event(LogLevelDebug, "below"));
  Appender.DoAppend(Event(LogLevelInfo, "at"));
  Appender.SetOption("threshold", "loud");  // not a level: no change
  Appender.DoAppend(Event(LogLevelInfo, "still"));
  EXPECT_EQ(&Appender.Threshold(), &LogLevelInfo);

  // Only warn to error pass the range filter.
  auto Range = std::make_unique<TLogLevelRangeFilter>();
  // Both ends of the range are inclusive. The threshold still applies before it: info passes that
  // and is stopped by the filter, fatal is stopped for being above levelMax.
  Range->SetOption("levelMin", "warn");
  Range->SetOption("levelMax", "error");
  Appender.AddFilter(std::move(Range));
  for (const TLogLevel* Level : {&LogLevelInfo, &LogLevelWarn, &LogLevelError, &LogLevelFatal}) {
    Appender.DoAppend(Event(*Level, "filtered"));
  }
  EXPECT_EQ(Appender.All(), "INFO - at\r\nINFO - still\r\nWARN - filtered\r\nERROR - filtered\r\n");
}

TEST_F(LogAppenders, AcceptingFilterSkipsTheFiltersAfterIt) {
  TMemoryAppender Appender;
  Appender.SetLayout(std::make_unique<TLogSimpleLayout>());
  // An event inside the range is accepted at once, so "kept" does not reach the second filter,
  // whose range starts at off and would deny an error. The warning is below levelMin and is denied
  // by the first filter.
  auto AcceptErrors = std::make_unique<TLogLevelRangeFilter>();
  AcceptErrors->SetOption("levelMin", "error");
  AcceptErrors->SetOption("acceptOnMatch", "true");
  auto DenyAll = std::make_unique<TLogLevelRangeFilter>();
  DenyAll->SetOption("levelMin", "off");
  Appender.AddFilter(std::move(AcceptErrors));
  Appender.AddFilter(std::move(DenyAll));
  Appender.DoAppend(Event(LogLevelError, "kept"));
  Appender.DoAppend(Event(LogLevelWarn, "denied"));
  EXPECT_EQ(Appender.All(), "ERROR - kept\r\n");
}

TEST_F(LogAppenders, WithoutALayoutNothingIsWrittenAndTheDiagnosticsSaySoOnce) {
  TMemoryAppender Appender;
  Appender.SetName("C");
  // Both events are dropped, but the complaint names the appender and comes once, so a badly
  // configured appender does not flood the diagnostics.
  Appender.DoAppend(Event(LogLevelError, "lost"));
  Appender.DoAppend(Event(LogLevelError, "lost too"));
  EXPECT_TRUE(Appender.Written.empty());
  EXPECT_EQ(DebugText(), "qvlog: appender \"C\" has no layout\r\n");
}

TEST_F(LogAppenders, ExceptionTextFollowsWhenTheLayoutLeavesItOut) {
  TMemoryAppender Plain;
  Plain.SetLayout(std::make_unique<TLogSimpleLayout>());
  // The simple layout leaves the exception out, so the appender adds it as a line of its own after
  // the event.
  Plain.DoAppend(Event(LogLevelError, "failed", "disk full"));
  EXPECT_EQ(Plain.All(), "ERROR - failed\r\ndisk full\r\n");

  TMemoryAppender Html;
  Html.SetLayout(std::make_unique<TLogHTMLLayout>());
  Html.DoAppend(Event(LogLevelError, "failed", "disk full"));
  // The HTML layout prints the exception in its own row; nothing is added after it.
  EXPECT_EQ(Html.All().find("disk full"), Html.All().rfind("disk full"));
  EXPECT_NE(Html.All().find("<td colspan=\"6\">disk full</td>"), std::string::npos);
}

TEST_F(LogAppenders, ClosingWritesTheFooterOnceThroughWriteAndDropsLaterEvents) {
  TMemoryAppender Appender;
  Appender.SetLayout(std::make_unique<TLogHTMLLayout>());
  // The first Close passes the footer to Write. The second finds the appender closed and adds
  // nothing, and so does the event after it, which leaves exactly one entry.
  Appender.Close();
  Appender.Close();
  Appender.DoAppend(Event(LogLevelError, "late"));
  EXPECT_EQ(Appender.Written, std::vector<std::string>{"</table>\r\n</body>\r\n</html>\r\n"});
}

TEST(LogLevelByName, NamesIgnoreCaseAndSpaces) {
  EXPECT_EQ(LogLevelByName("DEBUG"), &LogLevelDebug);
  EXPECT_EQ(LogLevelByName(" warn "), &LogLevelWarn);
  EXPECT_EQ(LogLevelByName("All"), &LogLevelAll);
  EXPECT_EQ(LogLevelByName("off"), &LogLevelOff);
  // Names that stand for no level, the empty one included, give null, so a caller can tell them
  // apart and keep its old value, as the threshold "loud" does above.
  EXPECT_EQ(LogLevelByName("inherited"), nullptr);
  EXPECT_EQ(LogLevelByName(""), nullptr);
}
