// The program's HTML log file in the user's local QUARVEN folder: runs that append their
// own tables, the roll-over of an oversized file at start-up, and backups during a run.
#include <windows.h>

#include "HTMLAppenderLayout.h"
#include "LogSetupFixture.h"
#include "LoggingSetup.h"

namespace {
const char* const FileLogProps = "qvlog.rootLogger=debug, F\r\nqvlog.appender.F=TQUARVENLogFileLogger\r\n";
const char* const Rule = "<hr size=\"1\" noshade>\r\n";
const char* const FourColumns = "<tr><th>Time</th><th>Thread</th><th>Level</th><th>Message</th></tr>\r\n";

std::string Sized(const std::string& Start, int64_t Size) {
  return Start + std::string(static_cast<size_t>(Size) - Start.size(), 'x');
}
}  // namespace

class QUARVENLogFileLogger : public LogSetupFixture {
protected:
  // One run of the program as far as logging goes: set-up, messages, shut-down.
  void Run(const std::vector<std::string>& Messages) {
    ResetLogging();
    LoggingSetUp();
    for (const auto& Message : Messages) LogDebug(Message);
    ResetLogging();
  }
  // Writes an old log of Size bytes and a backup, then one run's appender with one row.
  void AppendOneRowAtSize(int64_t Size) {
    ResetLogging();
    SetLoggerPropsPath("P");
    WriteWholeFile(LogFileName(), Sized("OLD LOG", Size));
    WriteWholeFile(LogFileName() + ".1", "older backup");
    TQUARVENLogFileLogger Appender;
    Appender.Init();
    EXPECT_EQ(Appender.FileName(), LogFileName());
    EXPECT_EQ(Appender.MaxFileSize(), 10485760);
    EXPECT_EQ(Appender.GetOption("MaxFileSizeOpt"), "200000000GB");
    EXPECT_EQ(Appender.GetOption("append"), "yes");
    Appender.DoAppend(TLogEvent{Now(), &LogLevelInfo, "the run's row", "", "", ""});
  }
};

TEST_F(QUARVENLogFileLogger, ThreeRunsShareOneDocumentWithATablePerRun) {
  Program->AddFile("logger.props", FileLogProps);
  ASSERT_FALSE(DirectoryExists(LocalQuarvenFolder()));
  Run({"run 1 a", "run 1 b"});
  Run({"run 2 a<b>c"});
  Run({"run 3 a", "run 3 b"});

  const std::string Log = ReadWholeFile(LogFileName());
  EXPECT_EQ(Log.rfind("<!DOCTYPE HTML PUBLIC", 0), 0u);
  EXPECT_EQ(Occurrences(Log, "<!DOCTYPE"), 1);
  EXPECT_EQ(Occurrences(Log, "<head>"), 1);
  EXPECT_EQ(Occurrences(Log, Rule), 3);
  EXPECT_EQ(Occurrences(Log, FourColumns), 3);
  EXPECT_EQ(Occurrences(Log, "</table>\r\n"), 3);
  EXPECT_EQ(Log.find("</body>"), std::string::npos);
  EXPECT_EQ(Log.find("</html>"), std::string::npos);
  EXPECT_EQ(Occurrences(Log, "; logger.props=" + Program->Path() + "logger.props\r\n"), 3);

  // Each run: its rule, caption, break, table and head row, its rows, "</table>" CR LF.
  std::vector<std::string> Runs;
  for (size_t At = Log.find(Rule); At != std::string::npos;) {
    size_t Next = Log.find(Rule, At + 1);
    Runs.push_back(Log.substr(At, Next == std::string::npos ? std::string::npos : Next - At));
    At = Next;
  }
  ASSERT_EQ(Runs.size(), 3u);
  const char* const LastRows[] = {"<td>run 1 b</td></tr></table>\r\n", "<td>run 2 a<b>c</td></tr></table>\r\n",
                                  "<td>run 3 b</td></tr></table>\r\n"};
  for (size_t I = 0; I < 3; ++I) {
    const std::string& Part = Runs[I];
    const size_t HeadEnd = Part.find(FourColumns);
    ASSERT_NE(HeadEnd, std::string::npos);
    EXPECT_EQ(Occurrences(Part.substr(0, HeadEnd), "\r\n"), 4) << "five header lines in run " << I + 1;
    const std::string Rows = Part.substr(HeadEnd + std::string(FourColumns).size());
    EXPECT_EQ(Rows.rfind("<tr><td align=\"center\">", 0), 0u) << Rows;
    EXPECT_EQ(Rows.find("\r\n"), Rows.size() - 2) << "rows carry no line breaks";
    EXPECT_EQ(Rows.substr(Rows.size() - std::string(LastRows[I]).size()), LastRows[I]);
    EXPECT_NE(Rows.find("<td><font color=\"#339933\">debug</font></td><td>run "), std::string::npos);
  }
}

TEST_F(QUARVENLogFileLogger, AnOversizedFileRollsOverAtStartUpAndTheLimitItselfDoesNot) {
  SetLoggerPropsPath("P");
  CreateDirectoryA(LocalQuarvenFolder().c_str(), nullptr);
  const int64_t Limit = 10485760;
  for (int64_t Extra : {0, 1}) {
    // The file rolls over when it would pass the limit with this run's continuation header
    // (written with the run's first row). The header's time has no fixed width (9:59 and
    // 10:00, 99 and 100 ms): a run whose header length changed while it ran is run again.
    int64_t HeaderSize = 0;
    for (int Attempt = 0; Attempt < 5; ++Attempt) {
      HeaderSize = static_cast<int64_t>(TLogHTMLAppenderLayout(true).Header().size());
      AppendOneRowAtSize(Limit - HeaderSize + Extra);
      if (HeaderSize == static_cast<int64_t>(TLogHTMLAppenderLayout(true).Header().size())) break;
    }
    const std::string Old = Sized("OLD LOG", Limit - HeaderSize + Extra);
    const std::string Current = ReadWholeFile(LogFileName());
    const std::string Backup = ReadWholeFile(LogFileName() + ".1");
    const std::string LastRow = "<td>the run's row</td></tr></table>\r\n";
    if (Extra == 0) {
      EXPECT_EQ(Backup, "older backup");
      EXPECT_EQ(Current.rfind(Old + Rule, 0), 0u);
      EXPECT_EQ(Current.find(FourColumns), static_cast<size_t>(Limit) - std::string(FourColumns).size());
    } else {
      EXPECT_EQ(Backup, Old);  // as it was: no header of a run that did not write to it
      EXPECT_EQ(Current.rfind("<!DOCTYPE HTML PUBLIC", 0), 0u);  // a fresh document
    }
    EXPECT_EQ(Current.substr(Current.size() - LastRow.size()), LastRow);
  }
}

TEST_F(QUARVENLogFileLogger, WithoutBackupsOnlyTheStartUpRollOverHappens) {
  CreateDirectoryA(LocalQuarvenFolder().c_str(), nullptr);
  const struct {
    const char* Backups;
    bool RollsDuringTheRun;
  } Rows[] = {{"0", false}, {"1", true}};
  for (const auto& Row : Rows) {
    ResetLogging();
    Program->AddFile("logger.props", std::string(FileLogProps) + "qvlog.appender.F.maxFileSize=1KB\r\n" +
                                         "qvlog.appender.F.maxBackupIndex=" + Row.Backups + "\r\n");
    WriteWholeFile(LogFileName(), Sized("TOO BIG", 10485761));
    DeleteFileA((LogFileName() + ".2").c_str());
    LoggingSetUp();
    const std::string AtStart = ReadWholeFile(LogFileName() + ".1");
    EXPECT_EQ(AtStart.rfind("TOO BIG", 0), 0u) << Row.Backups;
    for (int I = 0; I < 40; ++I) LogDebug(std::string(100, 'm'));
    ResetLogging();
    const std::string Log = ReadWholeFile(LogFileName());
    const std::string Backup = ReadWholeFile(LogFileName() + ".1");
    if (Row.RollsDuringTheRun) {
      EXPECT_LT(Log.size(), 2048u);
      EXPECT_EQ(Backup.rfind("<!DOCTYPE", 0), 0u);  // the run's first file, now a backup
    } else {
      EXPECT_GT(Log.size(), 40u * 100);  // grew past its limit
      EXPECT_EQ(Backup, AtStart);
    }
    EXPECT_FALSE(FileExists(LogFileName() + ".2"));
  }
}
