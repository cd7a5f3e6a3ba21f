// The logging set-up at start-up: skipped in the development environment, "logger.props"
// found through the shared data path or else in the program folder, the application
// logger chosen, and a configuration that fails part-way.
#include <windows.h>

#include "LogSetupFixture.h"
#include "LoggingSetup.h"

using LoggingSetup = LogSetupFixture;

// The props file here would open a log file if it were read, so a missing folder and an
// unregistered appender class show that the set-up stopped before doing anything.
TEST_F(LoggingSetup, DevelopmentEnvironmentInAnyLetterCaseConfiguresNothing) {
  Program->AddFile("logger.props", "qvlog.rootLogger=debug, F\r\nqvlog.appender.F=TQUARVENLogFileLogger\r\n");
  for (const char* Name : {"bds.exe", "BDS.EXE", "Bds.Exe"}) {
    LoggingInitializeFor(Name);
    EXPECT_EQ(AppLogger(), nullptr) << Name;
    EXPECT_EQ(LoggerPropsPath(), "") << Name;
    EXPECT_FALSE(LogAppenderClasses().Contains("TQUARVENLogFileLogger")) << Name;
  }
  EXPECT_FALSE(DirectoryExists(LocalQuarvenFolder()));  // no log file was opened
  LogDebug("to the debugger");
  // Without an application logger LogDebug falls back to the debugger output. The exact comparison
  // also shows that the three skipped set-ups wrote nothing there.
  EXPECT_EQ(Debug, std::vector<std::string>{"to the debugger"});

  // Any other name sets up.
  LoggingInitializeFor("bds.exe.exe");
  // The props file configures neither app.trace nor app, so the root is chosen.
  EXPECT_EQ(AppLogger(), &LogHierarchy().Root());
  for (const char* Class : {"TQUARVENLogFileLogger", "TConsoleLogger", "TClipboardLogger"}) {
    EXPECT_TRUE(LogAppenderClasses().Contains(Class)) << Class;
  }
  // The log file is there before any message was logged: building the appender is what opens it.
  EXPECT_TRUE(FileExists(LogFileName()));
}

TEST_F(LoggingSetup, WithoutAnyLoggerPropsTheRootLoggerAtErrorHearsNoDebug) {
  LoggingSetUp();
  // The path is the program folder's candidate even though no such file exists, so a set path does
  // not prove that a file was read.
  EXPECT_EQ(LoggerPropsPath(), Program->Path() + "logger.props");
  ASSERT_EQ(AppLogger(), &LogHierarchy().Root());
  EXPECT_EQ(&AppLogger()->EffectiveLevel(), &LogLevelError);
  EXPECT_FALSE(IsDebugLogEnabled());
  Debug.clear();  // the framework's note about the missing file
  LogDebug("abc");
  LogDebugFmt("x=%s", "1");
  // Once there is a logger, a message it turns down is lost: LogDebug does not go back to the
  // debugger output.
  EXPECT_TRUE(Debug.empty());
}

TEST_F(LoggingSetup, TheApplicationLoggerIsAppTraceElseAppElseTheRoot) {
  const struct {
    const char* Props;
    const char* Chosen;  // empty: the root logger
  } Rows[] = {
      {"qvlog.logger.app=debug\r\n", "app"},
      {"qvlog.logger.app.trace=debug\r\n", "app.trace"},
      {"qvlog.logger.app=info\r\nqvlog.logger.app.trace=debug\r\n", "app.trace"},
      {"qvlog.rootLogger=debug\r\nqvlog.logger.other=info\r\n", ""},
  };
  for (const auto& Row : Rows) {
    // Loggers of an earlier row must go first: app.trace from the third row would otherwise still
    // exist in the fourth and be chosen instead of the root.
    ResetLogging();
    Program->AddFile("logger.props", Row.Props);
    LoggingSetUp();
    ASSERT_NE(AppLogger(), nullptr);
    const std::string Expected = *Row.Chosen ? Row.Chosen : "root";
    EXPECT_EQ(AppLogger()->Name(), Expected) << Row.Props;
    // The name alone could belong to another object; this checks that the chosen logger is the
    // very one the hierarchy holds.
    EXPECT_EQ(*Row.Chosen ? LogHierarchy().Exists(Row.Chosen) : &LogHierarchy().Root(), AppLogger());
  }
}

// The two files configure different loggers, so the name of the application logger tells which
// file was read: app.trace for the data folder, app for the program folder.
TEST_F(LoggingSetup, TheDataFoldersLoggerPropsWinsAndShowsInTheLogHeader) {
  TTempFolder Data("qvlogdata");
  Program->AddFile("KVD.INI", "[FilePaths]\r\nDataFilePath=" + Data.Path() + "\r\n");
  Program->AddFile("logger.props", "qvlog.logger.app=debug\r\n");
  Data.AddFile("logger.props",
               "qvlog.logger.app.trace=debug, F\r\nqvlog.appender.F=TQUARVENLogFileLogger\r\n");
  LoggingSetUp();
  EXPECT_EQ(LoggerPropsPath(), Data.Path() + "logger.props");
  EXPECT_EQ(AppLogger()->Name(), "app.trace");
  LogDebug("a row");  // the header goes in with the run's first row
  // The appender still has the log open at this point; the row and its header are already in the
  // file without a shut-down.
  EXPECT_NE(ReadWholeFile(LogFileName()).find("; logger.props=" + Data.Path() + "logger.props\r\n<br>\r\n"),
            std::string::npos);
}

TEST_F(LoggingSetup, ADataFolderWithoutBackslashFallsBackToTheProgramFoldersFile) {
  TTempFolder Data("qvlogdata");
  // Path() ends in a backslash, and this cuts it off. The shared path comes back just as the INI
  // file gives it, so a file name appended to it does not point into the folder.
  const std::string Bare = Data.Path().substr(0, Data.Path().size() - 1);
  Program->AddFile("KVD.INI", "[FilePaths]\r\nDataFilePath=" + Bare + "\r\n");
  Program->AddFile("logger.props", "qvlog.logger.app=debug\r\n");
  Data.AddFile("logger.props", "qvlog.logger.app.trace=debug\r\n");  // inside the folder: not the candidate
  LoggingSetUp();
  EXPECT_EQ(GetSharedDataPath("?", false), Bare);
  EXPECT_EQ(LoggerPropsPath(), Program->Path() + "logger.props");
  EXPECT_EQ(AppLogger()->Name(), "app");
}

TEST_F(LoggingSetup, TheSourceTreesLoggingFolderServesTheDeveloper) {
  TTempFolder Tree("qvlogtree");
  // LoggingSourceFolder ends in a backslash, as the joins below rely on; the folder is created by
  // its name without it.
  Tree.AddFolder(std::string(LoggingSourceFolder).substr(0, std::string(LoggingSourceFolder).size() - 1));
  Tree.AddFile(std::string(LoggingSourceFolder) + "logger.props", "qvlog.logger.app=debug\r\n");
  SetEnvironmentVariableA("PATH_TO_SOURCE", Tree.Path().c_str());
  SharedFilePathFinalize();  // the variable is read once per run
  LoggingSetUp();
  // Removes the variable again, since it belongs to the whole process and would reach later tests.
  // The checks below still hold because the path was settled during the set-up.
  SetEnvironmentVariableA("PATH_TO_SOURCE", nullptr);
  EXPECT_EQ(LoggerPropsPath(), Tree.Path() + LoggingSourceFolder + "logger.props");
  EXPECT_EQ(AppLogger()->Name(), "app");
}

TEST_F(LoggingSetup, AnAppenderThatCannotOpenItsFileEndsTheConfigurationAndTheStartGoesOn) {
  // Another copy of the program holds the log file open for writing.
  CreateDirectoryA(LocalQuarvenFolder().c_str(), nullptr);
  WriteWholeFile(LogFileName(), "");
  // Holder shares the file for reading only, so a second open for writing is refused while it
  // lives. The file has to exist beforehand because OPEN_EXISTING does not create it.
  HANDLE Holder = CreateFileA(LogFileName().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(Holder, INVALID_HANDLE_VALUE);
  Program->AddFile("logger.props",
                   "qvlog.threshold=info\r\n"
                   "qvlog.rootLogger=debug, F\r\n"
                   "qvlog.logger.app=debug\r\n"
                   "qvlog.appender.F=TQUARVENLogFileLogger\r\n");
  EXPECT_NO_THROW(LoggingSetUp());
  CloseHandle(Holder);
  EXPECT_EQ(&LogHierarchy().Threshold(), &LogLevelInfo);  // configured before the failure
  EXPECT_EQ(LogHierarchy().Root().Level(), &LogLevelDebug);
  // The root's level was set before its appender was built, so it stays at debug while the failed
  // appender is not attached.
  EXPECT_TRUE(LogHierarchy().Root().Appenders().empty());
  EXPECT_EQ(LogHierarchy().Exists("app"), nullptr);  // never reached
  // With neither app.trace nor app created, the choice falls to the root, so the program still has
  // an application logger, though one that writes nowhere.
  EXPECT_EQ(AppLogger(), &LogHierarchy().Root());
  EXPECT_NE(DebugText().find("configuration ended by an error: Cannot open file"), std::string::npos) << DebugText();
  EXPECT_EQ(ReadWholeFile(LogFileName()), "");
}
