// Loggers in their hierarchy: effective levels, the look-up that never creates, additivity,
// the hierarchy-wide threshold, and the diagnostic helpers on real loggers.
#include <memory>

#include "Exceptions.h"
#include "LogTestSupport.h"

namespace {
// Shared ownership lets a test give the appender to a logger and still read what was written, even
// after the logger has let go of it.
std::shared_ptr<TMemoryAppender> SimpleAppender(const std::string& Name) {
  auto Appender = std::make_shared<TMemoryAppender>();
  Appender->SetName(Name);
  Appender->Init();
  Appender->SetLayout(std::make_unique<TLogSimpleLayout>());
  return Appender;
}
}  // namespace

using LogHierarchyTest = LogFixture;

TEST_F(LogHierarchyTest, ChildrenInheritTheNearestLevelAndLookUpNeverCreates) {
  TLogHierarchy& H = LogHierarchy();
  // Levels are compared by address here and below: each is one global object.
  EXPECT_EQ(&H.Root().EffectiveLevel(), &LogLevelError);
  EXPECT_EQ(H.Exists("app"), nullptr);
  EXPECT_EQ(H.Exists("app.trace"), nullptr);
  EXPECT_EQ(H.Exists("app"), nullptr);  // asking did not create it

  // Creating "app.trace" also creates "app" and links it in between, so a level set on "app" later
  // reaches the child without any further call.
  TLogLogger& Trace = H.GetLogger("app.trace");
  TLogLogger* App = H.Exists("app");
  ASSERT_NE(App, nullptr);  // the parent came with the child
  EXPECT_EQ(Trace.Parent(), App);
  EXPECT_EQ(App->Parent(), &H.Root());
  EXPECT_EQ(&H.GetLogger("app.trace"), &Trace);

  EXPECT_EQ(&Trace.EffectiveLevel(), &LogLevelError);
  App->SetLevel(&LogLevelInfo);
  EXPECT_EQ(&Trace.EffectiveLevel(), &LogLevelInfo);
  EXPECT_TRUE(Trace.IsEnabledFor(LogLevelInfo));
  EXPECT_FALSE(Trace.IsEnabledFor(LogLevelDebug));
  Trace.SetLevel(&LogLevelDebug);
  EXPECT_TRUE(Trace.IsEnabledFor(LogLevelDebug));
  // Null takes away the logger's own level, so it inherits again and gets info from "app", not the
  // error level of the root.
  Trace.SetLevel(nullptr);
  EXPECT_EQ(&Trace.EffectiveLevel(), &LogLevelInfo);
}

TEST_F(LogHierarchyTest, EventsReachAncestorsAppendersAsFarAsAdditivityReaches) {
  TLogHierarchy& H = LogHierarchy();
  auto Root = SimpleAppender("R");
  auto App = SimpleAppender("A");
  auto Trace = SimpleAppender("T");
  // The level is decided at the logger that is called: "app.trace" has none of its own and takes
  // debug from the root, so info passes.
  H.Root().SetLevel(&LogLevelDebug);
  H.Root().AddAppender(Root);
  H.GetLogger("app").AddAppender(App);
  H.GetLogger("app.trace").AddAppender(Trace);

  H.GetLogger("app.trace").Log(LogLevelInfo, "one", nullptr);
  // Stops events on their way from "app" to the root. Those coming up from "app.trace" still reach
  // the appender of "app" itself, so "two" is missing at the root alone.
  H.GetLogger("app").SetAdditive(false);
  H.GetLogger("app.trace").Log(LogLevelInfo, "two", nullptr);
  EXPECT_EQ(Trace->All(), "INFO - one\r\nINFO - two\r\n");
  EXPECT_EQ(App->All(), "INFO - one\r\nINFO - two\r\n");
  EXPECT_EQ(Root->All(), "INFO - one\r\n");
}

TEST_F(LogHierarchyTest, ShutdownWritesEachFooterOnceAndKeepsTheLoggers) {
  TLogHierarchy& H = LogHierarchy();
  auto Shared = std::make_shared<TMemoryAppender>();
  Shared->Init();
  Shared->SetLayout(std::make_unique<TLogHTMLLayout>());
  // The same appender hangs on two loggers, so Shutdown meets it twice; the footer must still be
  // written once.
  H.Root().AddAppender(Shared);
  TLogLogger& App = H.GetLogger("app");
  App.AddAppender(Shared);
  H.Shutdown();
  EXPECT_EQ(Shared->All(), "</table>\r\n</body>\r\n</html>\r\n");
  EXPECT_TRUE(H.Root().Appenders().empty());
  // The logger is the same object as before, so references taken before Shutdown stay usable.
  EXPECT_EQ(H.Exists("app"), &App);
  App.Log(LogLevelFatal, "after the end", nullptr);  // nowhere to go, and no failure
  EXPECT_EQ(Shared->Written.size(), 1u);
}

TEST_F(LogHierarchyTest, RootAtItsStartingLevelDropsDebugWithoutAnyOutput) {
  auto Appender = SimpleAppender("R");
  LogHierarchy().Root().AddAppender(Appender);
  SetAppLogger(&LogHierarchy().Root());
  // The root starts at error, so both debug calls are dropped, and without a word in the
  // diagnostics; the error further down shows that the appender was working.
  LogDebug("abc");
  LogDebugFmt("x=%s", "1");
  EXPECT_FALSE(IsDebugLogEnabled());
  EXPECT_TRUE(Appender->Written.empty());
  EXPECT_TRUE(Debug.empty());
  LogAtLevel("bad", LogLevelError);
  EXPECT_EQ(Appender->All(), "ERROR - bad\r\n");
  EXPECT_TRUE(Debug.empty());
}

TEST_F(LogHierarchyTest, ThresholdAboveDebugDropsEventsThatTheLoggerEnables) {
  auto Appender = SimpleAppender("R");
  TLogLogger& App = LogHierarchy().GetLogger("app");
  App.SetLevel(&LogLevelDebug);
  App.AddAppender(Appender);
  SetAppLogger(&App);
  // A second limit, separate from the logger's level. IsDebugLogEnabled asks the logger and still
  // says yes, while the debug event is stopped by this threshold; info, equal to it, passes.
  LogHierarchy().SetThreshold(LogLevelInfo);
  EXPECT_TRUE(IsDebugLogEnabled());
  // The text is still built: a format that does not fit raises.
  EXPECT_THROW(LogDebugFmt("%d", "text"), EConvertError);
  LogDebug("abc");
  EXPECT_TRUE(Appender->Written.empty());
  LogAtLevel("heard", LogLevelInfo);
  EXPECT_EQ(Appender->All(), "INFO - heard\r\n");
}

TEST_F(LogHierarchyTest, EventsCarryLevelMessageExceptionTimeAndLogger) {
  // Overrides Append to keep whole events before a layout turns them into text. Write has nothing
  // left to do.
  struct TEventRecorder : TLogCustomAppender {
    std::vector<TLogEvent> Events;
    void Append(const TLogEvent& Event) override { Events.push_back(Event); }
    void Write(const std::string&) override {}
  };
  auto Recorder = std::make_shared<TEventRecorder>();
  // Not used for output, but an appender without a layout drops its events before they get to
  // Append.
  Recorder->SetLayout(std::make_unique<TLogSimpleLayout>());
  TLogLogger& App = LogHierarchy().GetLogger("app");
  App.SetLevel(&LogLevelDebug);
  App.AddAppender(Recorder);
  SetAppLogger(&App);
  const TDateTime Before = Now();
  LogDebug("abc");
  const EInOutError Failure("disk gone", 21);
  App.Log(LogLevelWarn, "with cause", &Failure);
  // Asserted, since the elements are accessed by index below.
  ASSERT_EQ(Recorder->Events.size(), 2u);
  const TLogEvent& First = Recorder->Events[0];
  EXPECT_EQ(First.Level, &LogLevelDebug);
  EXPECT_EQ(First.Message, "abc");
  EXPECT_EQ(First.ExceptionMessage, "");
  EXPECT_EQ(First.LoggerName, "app");
  // The clock runs on between Before and the event, so the date is compared and not the time.
  EXPECT_EQ(First.TimeStamp.Year, Before.Year);
  EXPECT_EQ(First.TimeStamp.Day, Before.Day);
  EXPECT_EQ(Recorder->Events[1].ExceptionMessage, "disk gone");
  EXPECT_TRUE(Debug.empty());
}
