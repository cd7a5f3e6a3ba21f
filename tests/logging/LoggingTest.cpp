// The diagnostic helpers before logging is set up (debugger output only) and with an
// application logger (the logger only).
#include <gtest/gtest.h>

#include <vector>

#include "DebugOutput.h"
#include "Exceptions.h"
#include "Logging.h"

namespace {
// A logger at a fixed effective level that keeps what it is asked to log.
class TRecordingLogger : public TLogLogger {
public:
  // FLevel is a reference, so the level must outlive the logger; the tests pass the global level
  // objects.
  explicit TRecordingLogger(const TLogLevel& Level) : TLogLogger("recording", nullptr, nullptr), FLevel(Level) {}
  bool IsEnabledFor(const TLogLevel& Level) const override { return Level.IsAtLeast(FLevel); }
  // Records without asking IsEnabledFor, so an event that is absent was held back by the calling
  // helper, not by this logger. The level is kept by address and E is borrowed.
  void Log(const TLogLevel& Level, const std::string& Msg, const std::exception* E) override {
    Events.push_back({&Level, Msg, E});
  }
  struct TEvent {
    const TLogLevel* Level;
    std::string Msg;
    const std::exception* E;
  };
  std::vector<TEvent> Events;

private:
  const TLogLevel& FLevel;
};

class Logging : public ::testing::Test {
protected:
  void SetUp() override {
    SetAppLogger(nullptr);
    Previous = SetDebugOutputSink([this](const std::string& Text) { Debug.push_back(Text); });
  }
  void TearDown() override {
    SetDebugOutputSink(Previous);
    // The tests install loggers that live on their own stack, so the global pointer must be reset
    // before another test can use it.
    SetAppLogger(nullptr);
  }
  std::vector<std::string> Debug;
  TDebugOutputSink Previous;
};

// IsDebugLogEnabled is false without a logger, and LogDebugFmt stops there. LogDebug and
// LogAtLevel still write the bare text, with no mark of the level.
TEST_F(Logging, WithoutALoggerMessagesGoToTheDebuggerOutputAndFormattedOnesNowhere) {
  EXPECT_FALSE(IsDebugLogEnabled());
  LogDebug("abc");
  LogAtLevel("abc", LogLevelError);
  LogDebugFmt("x=%s", "1");
  // Nothing is formatted: even a format that does not fit its values goes unnoticed.
  EXPECT_NO_THROW(LogDebugFmt("%d %d", "not a number"));
  EXPECT_EQ(Debug, (std::vector<std::string>{"abc", "abc"}));
}

TEST_F(Logging, WithALoggerOnlyTheLoggerHearsAndItsLevelDecides) {
  TRecordingLogger Logger(LogLevelDebug);
  SetAppLogger(&Logger);
  EXPECT_TRUE(IsDebugLogEnabled());
  LogDebug("abc");
  LogDebugFmt("x=%s, n=%d", "1", 2);
  LogAtLevel("warned", LogLevelWarn);
  ASSERT_EQ(Logger.Events.size(), 3u);
  EXPECT_EQ(Logger.Events[0].Level, &LogLevelDebug);
  EXPECT_EQ(Logger.Events[0].Msg, "abc");
  EXPECT_EQ(Logger.Events[0].E, nullptr);
  EXPECT_EQ(Logger.Events[1].Msg, "x=1, n=2");
  EXPECT_EQ(Logger.Events[2].Level, &LogLevelWarn);
  // The same kind of mismatch went unnoticed without a logger; with debug enabled the text really
  // is formatted, and the error reaches the caller.
  EXPECT_THROW(LogDebugFmt("%d", "not a number"), EConvertError);
  EXPECT_TRUE(Debug.empty());

  // At "error" (the root logger's start): debug is off, so the formatted variant does nothing.
  TRecordingLogger Quiet(LogLevelError);
  SetAppLogger(&Quiet);
  EXPECT_FALSE(IsDebugLogEnabled());
  LogDebugFmt("x=%s", "1");
  // Quiet would have recorded the event had it arrived, so the helper itself checked the level
  // first.
  EXPECT_TRUE(Quiet.Events.empty());
  EXPECT_TRUE(Debug.empty());
}

// The end values are the limits of int32_t, so any level is at least "all" and none lies above
// "off".
TEST_F(Logging, SevenLevelsWithTheirValues) {
  const struct {
    const TLogLevel& Level;
    const char* Name;
    int32_t Value;
  } Levels[] = {
      {LogLevelAll, "all", INT32_MIN},       {LogLevelDebug, "debug", 10000}, {LogLevelInfo, "info", 20000},
      {LogLevelWarn, "warn", 30000},         {LogLevelError, "error", 40000}, {LogLevelFatal, "fatal", 50000},
      {LogLevelOff, "off", INT32_MAX},
  };
  for (const auto& L : Levels) {
    EXPECT_STREQ(L.Level.Name(), L.Name);
    EXPECT_EQ(L.Level.Value(), L.Value) << L.Name;
  }
  EXPECT_TRUE(LogLevelInfo.IsAtLeast(LogLevelDebug));
  // The comparison includes equality: 20000 is at least 20000, so a logger at info accepts info
  // events.
  EXPECT_TRUE(LogLevelInfo.IsAtLeast(LogLevelInfo));
  EXPECT_FALSE(LogLevelDebug.IsAtLeast(LogLevelInfo));
}

// Runs without the fixture, so it has to take its logger out again itself, before the local object
// is destroyed. LoggingFinalize clears the path but leaves that pointer in place.
TEST(LoggerPropsPath, IsClearedAtShutDownButTheLoggerStays) {
  TRecordingLogger Logger(LogLevelDebug);
  SetAppLogger(&Logger);
  SetLoggerPropsPath("C:\\Kit\\logger.props");
  EXPECT_EQ(LoggerPropsPath(), "C:\\Kit\\logger.props");
  LoggingFinalize();
  EXPECT_EQ(LoggerPropsPath(), "");
  EXPECT_EQ(AppLogger(), &Logger);
  SetAppLogger(nullptr);
}
}  // namespace
