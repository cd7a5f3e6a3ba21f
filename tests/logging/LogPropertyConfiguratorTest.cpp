// The property-file configurator: the order in which it reads the entries, loggers with
// levels, inheritance, additivity and shared appenders, appender options, layouts and
// filters, and what is left when an appender cannot be built.
#include "Exceptions.h"
#include "LogClassRegistry.h"
#include "LogPropertyConfigurator.h"
#include "LogTestSupport.h"

namespace {
// Lets a test reach the configurator's error path without a locked file on disk: building it by
// its registered name works, but Init then throws.
class TFailingAppender : public TMemoryAppender {
public:
  void Init() override { throw EFOpenError("Cannot open file \"locked.log\""); }
};

class LogConfigurator : public LogFixture {
protected:
  void SetUp() override {
    LogFixture::SetUp();
    RegisterLogClass<TMemoryAppender>(LogAppenderClasses(), "TMemoryAppender");
    RegisterLogClass<TFailingAppender>(LogAppenderClasses(), "TFailingAppender");
  }
  // LogFixture does not clear the class registry, so it is emptied here; otherwise the test
  // classes could stay registered for later tests in the same process.
  void TearDown() override {
    LogFixture::TearDown();
    LogAppenderClasses().Clear();
  }
  // Gives a borrowed pointer, or null both when Index is past the end and when the appender there
  // is of another class, so check it before dereferencing.
  static TMemoryAppender* Memory(const TLogLogger& Logger, size_t Index) {
    auto List = Logger.Appenders();
    return Index < List.size() ? dynamic_cast<TMemoryAppender*>(List[Index].get()) : nullptr;
  }
};
}  // namespace

// The value starts after the first equals sign, so the last entry keeps "x=y", and it counts
// without a closing line break. A repeated key keeps its first position but takes the later value:
// rootLogger stays in front with "warn".
TEST(ParseLogProperties, LinesCommentsTrimmingAndRepeatedKeys) {
  const std::string Text =
      "# comment\r\n"
      "! also a comment\n"
      "  qvlog.rootLogger = debug, A \r\n"
      "no equals sign here\n"
      "\n"
      "qvlog.logger.b=info\n"
      "qvlog.rootLogger=warn\n"
      "qvlog.appender.A=x=y";
  const std::vector<std::pair<std::string, std::string>> Expected = {
      {"qvlog.rootLogger", "warn"}, {"qvlog.logger.b", "info"}, {"qvlog.appender.A", "x=y"}};
  EXPECT_EQ(ParseLogProperties(Text), Expected);
}

// The text names app.trace before its parent app, and both before the root, so the inheritance
// checked below cannot depend on the order of the lines.
TEST_F(LogConfigurator, LoggersLevelsAdditivityAndSharedAppenders) {
  TLogPropertyConfigurator::ConfigureFromText(
      "qvlog.logger.app.trace=inherited, N\n"
      "qvlog.logger.app=info, M\n"
      "qvlog.rootLogger=DEBUG, M\n"
      "qvlog.threshold=info\n"
      "qvlog.additive.app.trace=false\n"
      "qvlog.appender.M=TMemoryAppender\n"
      "qvlog.appender.M.threshold=warn\n"
      "qvlog.appender.M.custom=kept\n"
      "qvlog.appender.M.layout=TLogSimpleLayout\n"
      "qvlog.appender.N=TMemoryAppender\n"
      "qvlog.appender.N.layout=TLogHTMLLayout\n"
      "qvlog.appender.N.layout.title=Run log\n");
  TLogHierarchy& H = LogHierarchy();
  EXPECT_EQ(&H.Threshold(), &LogLevelInfo);
  EXPECT_EQ(H.Root().Level(), &LogLevelDebug);
  TLogLogger* App = H.Exists("app");
  TLogLogger* Trace = H.Exists("app.trace");
  ASSERT_TRUE(App && Trace);
  EXPECT_EQ(App->Level(), &LogLevelInfo);
  EXPECT_EQ(Trace->Level(), nullptr);
  // With no level of its own, app.trace takes that of its nearest ancestor that has one: info from
  // app, not debug from the root.
  EXPECT_EQ(&Trace->EffectiveLevel(), &LogLevelInfo);
  EXPECT_FALSE(Trace->Additive());
  EXPECT_TRUE(App->Additive());

  TMemoryAppender* M = Memory(H.Root(), 0);
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(Memory(*App, 0), M);  // one appender object for one name
  EXPECT_EQ(M->Name(), "M");
  EXPECT_EQ(&M->Threshold(), &LogLevelWarn);
  EXPECT_EQ(M->GetOption("custom"), "kept");
  EXPECT_NE(dynamic_cast<TLogSimpleLayout*>(M->Layout()), nullptr);
  TMemoryAppender* N = Memory(*Trace, 0);
  ASSERT_NE(N, nullptr);
  auto* Html = dynamic_cast<TLogHTMLLayout*>(N->Layout());
  ASSERT_NE(Html, nullptr);
  EXPECT_EQ(Html->Title(), "Run log");
  EXPECT_FALSE(Html->GetOption("dateFormat").empty());  // the layout's initialiser ran

  // Held by app and by root: the event reaches it from each, as additivity says.
  App->Log(LogLevelError, "shared", nullptr);
  // Error stands above the three limits in the text, info for the hierarchy, info for app and warn
  // for M, so neither of the two deliveries is dropped.
  EXPECT_EQ(M->All(), "ERROR - shared\r\nERROR - shared\r\n");
}

// The error thrown for BAD does not leave ConfigureFromText: it is noted in the debugger output
// and the remaining steps are dropped. M, attached before it, stays; N, listed after it, is not
// reached.
TEST_F(LogConfigurator, AFailingAppenderEndsTheConfigurationAndKeepsWhatCameBefore) {
  TLogPropertyConfigurator::ConfigureFromText(
      "qvlog.logger.early=info, M\n"  // file order does not matter: loggers come after the root
      "qvlog.rootLogger=debug, M, BAD, N\n"
      "qvlog.logger.late=warn\n"
      "qvlog.threshold=debug\n"
      "qvlog.appender.M=TMemoryAppender\n"
      "qvlog.appender.M.layout=TLogSimpleLayout\n"
      "qvlog.appender.BAD=TFailingAppender\n"
      "qvlog.appender.N=TMemoryAppender\n");
  TLogHierarchy& H = LogHierarchy();
  EXPECT_EQ(&H.Threshold(), &LogLevelDebug);  // hierarchy-wide keys came first
  EXPECT_EQ(H.Root().Level(), &LogLevelDebug);
  ASSERT_EQ(H.Root().Appenders().size(), 1u);
  EXPECT_EQ(H.Root().Appenders()[0]->Name(), "M");
  EXPECT_EQ(H.Exists("early"), nullptr);
  EXPECT_EQ(H.Exists("late"), nullptr);
  EXPECT_NE(DebugText().find("configuration ended by an error: Cannot open file \"locked.log\""), std::string::npos)
      << DebugText();
}

// Unlike an appender whose Init throws, an unknown name does not stop the work: it is noted, that
// part is skipped, and app is still created after the root.
TEST_F(LogConfigurator, UnknownClassesAndMissingEntriesAreNotedAndSkipped) {
  TLogPropertyConfigurator::ConfigureFromText(
      "qvlog.rootLogger=loud, X, Y, M\n"
      "qvlog.logger.app=info\n"
      "qvlog.appender.X=TNoSuchAppender\n"
      "qvlog.appender.M=TMemoryAppender\n"
      "qvlog.appender.M.layout=TNoSuchLayout\n"
      "qvlog.appender.M.filter.1=TLogLevelRangeFilter\n"
      "qvlog.appender.M.filter.1.levelMin=fatal\n"
      "qvlog.loggerFactory=Anything\n");
  TLogHierarchy& H = LogHierarchy();
  EXPECT_EQ(H.Root().Level(), &LogLevelError);  // "loud" is no level
  ASSERT_EQ(H.Root().Appenders().size(), 1u);
  EXPECT_NE(H.Exists("app"), nullptr);
  TMemoryAppender* M = Memory(H.Root(), 0);
  ASSERT_NE(M, nullptr);
  EXPECT_EQ(M->Layout(), nullptr);
  const std::string Notes = DebugText();
  for (const char* Note : {"unknown level \"loud\"", "unknown appender class \"TNoSuchAppender\"",
                           "no class given for appender \"Y\"", "unknown layout class \"TNoSuchLayout\"",
                           "qvlog.loggerFactory is not supported"}) {
    EXPECT_NE(Notes.find(Note), std::string::npos) << Note << "\n" << Notes;
  }
  // The filter from the file lets only "fatal" through.
  M->SetLayout(std::make_unique<TLogSimpleLayout>());
  // The root at error lets both events through, so the filter decides: error (40000) lies under
  // levelMin fatal (50000) and is dropped.
  H.Root().Log(LogLevelError, "filtered", nullptr);
  H.Root().Log(LogLevelFatal, "passed", nullptr);
  EXPECT_EQ(M->All(), "FATAL - passed\r\n");
}

TEST_F(LogConfigurator, AnUnreadableFileConfiguresNothing) {
  TLogPropertyConfigurator::Configure("/no/such/folder/logger.props");
  // A root at error without appenders is the state a fresh hierarchy starts in, so nothing was
  // changed.
  EXPECT_EQ(LogHierarchy().Root().Level(), &LogLevelError);
  EXPECT_TRUE(LogHierarchy().Root().Appenders().empty());
  EXPECT_NE(DebugText().find("cannot read the configuration file \"/no/such/folder/logger.props\""), std::string::npos);
}
