// The rolling file appender on real files: opening for appending or anew with the header,
// counting from the file's size, roll-over with numbered backups, the footer at closing,
// and the "maxFileSize" values.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "LogFileAppenders.h"
#include "LogTestSupport.h"

namespace {
namespace fs = std::filesystem;

// Header "H", footer "F", each event its message; one line each.
class TMarkLayout : public TLogCustomLayout {
public:
  // The sizes matter to the roll-over tests: header and footer are 3 bytes each, an event is its
  // message plus 2 for CR LF.
  std::string Header() const override { return "H\r\n"; }
  std::string Footer() const override { return "F\r\n"; }
  std::string Format(const TLogEvent& Event) const override { return Event.Message + "\r\n"; }
};

// The time is left at its default, since TMarkLayout prints the message alone.
TLogEvent Event(const std::string& Message) { return TLogEvent{TDateTime{}, &LogLevelInfo, Message, "", "app", ""}; }

class LogFileAppenders : public LogFixture {
protected:
  void SetUp() override {
    LogFixture::SetUp();
    // The seed and the test's name go into the folder name, so tests do not meet in one folder.
    // Leftovers of an earlier run are removed, and the folder is not created here: opening the log
    // does that.
    Folder = fs::temp_directory_path() / ("qvlogfiles" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Folder);
  }
  void TearDown() override {
    // Runs after the test's local appenders are destroyed. Windows may refuse to delete a file
    // that is still open, so an appender must not outlive its test.
    fs::remove_all(Folder);
    LogFixture::TearDown();
  }
  std::string PathOf(const std::string& Name) const { return (Folder / Name).string(); }
  static std::string Contents(const std::string& Path) {
    // Binary mode keeps CR LF visible to the comparisons. A file that does not exist reads as
    // empty text, which the threads test uses for backups that were not made.
    std::ifstream In(Path, std::ios::binary);
    std::stringstream Text;
    Text << In.rdbuf();
    return Text.str();
  }
  // Leaves "fileName" to the caller, who sets it last: that option opens the file and writes the
  // header, so the layout and "append" have to be in place by then.
  std::unique_ptr<TLogRollingFileAppender> Appender(const std::string& MaxSize, const std::string& Backups) {
    auto A = std::make_unique<TLogRollingFileAppender>();
    A->Init();
    A->SetLayout(std::make_unique<TMarkLayout>());
    A->SetOption("maxFileSize", MaxSize);
    A->SetOption("maxBackupIndex", Backups);
    return A;
  }
  fs::path Folder;
};
}  // namespace

TEST(ParseLogFileSize, BytesAndUpperCaseSuffixes) {
  // Suffixes count in powers of 1024, so 3MB is 3 * 1048576 = 3145728. A space before the suffix
  // is allowed, a lower-case suffix is not. Zero stands for whatever cannot be used: no digits, a
  // negative number, or one beyond 64 bits.
  const struct {
    const char* Text;
    int64_t Bytes;
  } Rows[] = {
      {"1024", 1024},     {"10KB", 10240},      {"3MB", 3145728}, {"2GB", 2147483648LL},
      {"200000000GB", 214748364800000000LL},    {"10kb", 0},      {"10 KB", 10240},
      {"0", 0},           {"abc", 0},           {"KB", 0},        {"", 0},
      {"-5", 0},          {"99999999999999999999", 0},
  };
  for (const auto& Row : Rows) EXPECT_EQ(ParseLogFileSize(Row.Text), Row.Bytes) << Row.Text;
}

TEST_F(LogFileAppenders, DefaultsAndOptionValuesThatGiveTheDefault) {
  TLogRollingFileAppender A;
  A.Init();
  EXPECT_EQ(A.MaxFileSize(), 10485760);
  EXPECT_EQ(A.MaxBackupIndex(), 1);
  A.SetOption("maxFileSize", "1KB");
  EXPECT_EQ(A.MaxFileSize(), 1024);
  for (const char* Text : {"0", "lots", "5kb"}) {
    // Set to 1KB first each time, so that the result shows the bad value bringing back the default
    // of 10 MB and not merely leaving the previous size.
    A.SetOption("maxFileSize", "1KB");
    A.SetOption("maxFileSize", Text);
    EXPECT_EQ(A.MaxFileSize(), 10485760) << Text;
  }
  A.SetOption("maxBackupIndex", "0");
  EXPECT_EQ(A.MaxBackupIndex(), 0);
  A.SetOption("maxBackupIndex", "3");
  EXPECT_EQ(A.MaxBackupIndex(), 3);
  A.SetOption("append", "No");
  EXPECT_FALSE(A.Append());
  A.SetOption("append", "maybe");
  EXPECT_FALSE(A.Append());
  A.SetOption("append", "TRUE");
  EXPECT_TRUE(A.Append());
}

TEST_F(LogFileAppenders, OpeningWritesTheHeaderAppendingOrAnewAndClosingTheFooterOnce) {
  const std::string Log = PathOf("sub\\dir/app.log");  // the folders are created
  {
    auto A = Appender("1MB", "1");
    A->SetOption("fileName", Log);
    A->DoAppend(Event("one"));
    A->Close();
  }
  EXPECT_EQ(Contents(Log), "H\r\none\r\nF\r\n");
  {
    auto A = Appender("1MB", "1");
    A->SetOption("fileName", Log);
    A->DoAppend(Event("two"));
  }  // destroyed without Close: the footer still comes, once
  // Appending puts a second header right after the first run's footer; what was there is not
  // touched.
  EXPECT_EQ(Contents(Log), "H\r\none\r\nF\r\nH\r\ntwo\r\nF\r\n");
  {
    auto A = Appender("1MB", "1");
    // Has to come before "fileName", because the old content is discarded when the file is opened.
    A->SetOption("append", "false");
    A->SetOption("fileName", Log);
    A->DoAppend(Event("three"));
    A->Close();
  }
  EXPECT_EQ(Contents(Log), "H\r\nthree\r\nF\r\n");
}

TEST_F(LogFileAppenders, RollOverShiftsBackupsAndDropsTheOldest) {
  const std::string Log = PathOf("app.log");
  // Three rolls, at b, d and f. The last drops the backup with a, moves the one with b and c to
  // ".2" and makes the file with d and e ".1". A file begun by a roll-over takes two events, 3 + 9
  // + 9 = 21 bytes, before the next roll, so there the count compared with the limit is lower than
  // the size on disk.
  auto A = Appender("20", "2");
  A->SetOption("fileName", Log);      // "H\r\n": 3 bytes
  A->DoAppend(Event("aaaaaaa"));     // 9 bytes: 12
  A->DoAppend(Event("bbbbbbb"));     // 21 > 20: roll, then write
  EXPECT_EQ(Contents(Log + ".1"), "H\r\naaaaaaa\r\n");  // no footer on the rolled file
  EXPECT_EQ(Contents(Log), "H\r\nbbbbbbb\r\n");
  A->DoAppend(Event("ccccccc"));
  A->DoAppend(Event("ddddddd"));
  A->DoAppend(Event("eeeeeee"));
  A->DoAppend(Event("fffffff"));
  A->Close();
  EXPECT_EQ(Contents(Log), "H\r\nfffffff\r\nF\r\n");
  EXPECT_EQ(Contents(Log + ".1"), "H\r\nddddddd\r\neeeeeee\r\n");
  EXPECT_EQ(Contents(Log + ".2"), "H\r\nbbbbbbb\r\nccccccc\r\n");
  EXPECT_FALSE(fs::exists(Log + ".3"));
}

TEST_F(LogFileAppenders, CountingStartsFromTheSizeOfAnExistingFile) {
  const std::string Log = PathOf("app.log");
  fs::create_directories(Folder);
  // The stream is a temporary: it is flushed and closed at the end of this statement, before the
  // appender opens the same file.
  std::ofstream(Log, std::ios::binary) << std::string(15, 'x');
  auto A = Appender("20", "1");
  A->SetOption("fileName", Log);  // 15 + "H\r\n" = 18
  A->DoAppend(Event("abc"));     // 18 + 5 > 20: rolls before the first event
  A->Close();
  EXPECT_EQ(Contents(Log + ".1"), std::string(15, 'x') + "H\r\n");
  EXPECT_EQ(Contents(Log), "H\r\nabc\r\nF\r\n");
}

TEST_F(LogFileAppenders, NoBackupsMeansTheFileGrowsPastItsLimit) {
  const std::string Log = PathOf("app.log");
  auto A = Appender("10", "0");
  A->SetOption("fileName", Log);
  // The first event already passes the limit: 3 + 12 = 15 bytes against 10.
  for (int I = 0; I < 5; ++I) A->DoAppend(Event("0123456789"));
  // Asked for directly, a roll-over without backups does nothing either: the size below has room
  // for one header, five events of 12 bytes and one footer, 66 in all.
  A->RollOver();
  A->Close();
  EXPECT_EQ(Contents(Log).size(), 3u + 5 * 12 + 3);
  EXPECT_FALSE(fs::exists(Log + ".1"));
}

TEST_F(LogFileAppenders, ThreadsLoggingAtOnceLoseAndTearNoEvent) {
  const std::string Log = PathOf("app.log");
  // The 800 events take 5160 bytes, so 1KB files give a handful of roll-overs and 20 backups are
  // ample.
  auto A = Appender("1KB", "20");  // rolls over several times on the way
  A->SetOption("fileName", Log);
  TLogLogger& Logger = LogHierarchy().GetLogger("app");
  Logger.SetLevel(&LogLevelAll);
  // The logger takes over the appender and A is null from here on, so its options had to be set
  // before.
  Logger.AddAppender(std::shared_ptr<TLogCustomAppender>(std::move(A)));
  std::vector<std::thread> Threads;
  for (int T = 0; T < 4; ++T) {
    // T is captured by value because the loop goes on changing it; the logger can be captured by
    // reference because the threads are joined while it exists.
    Threads.emplace_back([&Logger, T] {
      for (int I = 0; I < 200; ++I) {
        Logger.Log(LogLevelInfo, std::to_string(T) + " " + std::to_string(I), nullptr);
      }
    });
  }
  for (auto& Thread : Threads) Thread.join();
  // Closes the appender, so the last file has its footer and is complete before it is read.
  LogHierarchy().Shutdown();
  // Every event is one whole line, each thread's in the order it logged them, from the
  // oldest backup to the file.
  std::string All;
  // The highest number is the oldest backup, so counting down puts the events in the order they
  // were written.
  for (int K = 20; K >= 1; --K) All += Contents(Log + "." + std::to_string(K));
  ASSERT_GT(All.size(), 0u);
  ASSERT_FALSE(fs::exists(Log + ".20"));  // nothing was dropped
  std::istringstream Lines(All + Contents(Log));
  int Next[4] = {0, 0, 0, 0};
  int Events = 0;
  for (std::string Line; std::getline(Lines, Line);) {
    // getline removes the LF and leaves the CR, hence the comparison with "H\r" and "F\r".
    if (Line == "H\r" || Line == "F\r") continue;
    int T = -1, I = -1;
    ASSERT_EQ(std::sscanf(Line.c_str(), "%d %d\r", &T, &I), 2) << Line;
    // Checked before T is used as an index into Next.
    ASSERT_TRUE(T >= 0 && T < 4) << Line;
    // Next holds the number expected from each thread, so a lost, doubled or reordered event shows
    // as a mismatch.
    EXPECT_EQ(I, Next[T]++) << Line;
    ++Events;
  }
  EXPECT_EQ(Events, 800);
}
