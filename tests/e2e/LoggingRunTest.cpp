// The program with logging configured: the log file that runs of MoveQUARVENFiles.exe
// share, its roll-over at start-up, a configuration that fails, the clipboard at the end
// of a run, and an export whose log shows the shared-path fall-backs.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <algorithm>

#include "ArchiveTestSupport.h"
#include "Clipboard.h"
#include "DebugOutput.h"
#include "ExportRun.h"
#include "FakeShellFolders.h"
#include "Ldsysutl.h"
#include "LogHierarchy.h"
#include "Logging.h"
#include "ProgramModules.h"
#include "ExecutableName.h"
#include "QUARVENLogFileLogger.h"
#include "SharedFilePath.h"
#include "ProgramRun.h"
#include "TempFolder.h"
#include "Utility.h"

namespace {
const char* const FileLogProps = "qvlog.rootLogger=debug, F\r\nqvlog.appender.F=TQUARVENLogFileLogger\r\n";
const char* const Rule = "<hr size=\"1\" noshade>\r\n";

int Occurrences(const std::string& Text, const std::string& Part) {
  int Count = 0;
  for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + Part.size())) ++Count;
  return Count;
}

// A copy of the program in a folder of its own, with the logging configuration beside it,
// and an installation to export.
class ProgramWithLogging : public ::testing::Test {
protected:
  void SetUp() override {
    Folder = std::make_unique<TTempFolder>("qvlogrun");
    Program = Folder->Path() + "MoveQUARVENFiles.exe";
    ASSERT_TRUE(CopyFileA((TestProgramFolder() + "MoveQUARVENFiles.exe").c_str(), Program.c_str(), FALSE));
    Install = std::make_unique<TTempFolder>("qvloginstall");
    Install->AddFile("kvd.exe", "MZ");
    Install->AddFile("plot.xml", "<plot/>");
    InstallDir = Install->Path().substr(0, Install->Path().size() - 1);
    char Local[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, Local), S_OK);
    Log = QUARVENLogFileName(std::string(Local) + "\\QUARVEN\\", "MoveQUARVENFiles");
    RemoveLogs();
  }
  void TearDown() override { RemoveLogs(); }
  void RemoveLogs() const {
    DeleteFileA(Log.c_str());
    DeleteFileA((Log + ".1").c_str());
  }
  void Configure(const std::string& Props) const { Folder->AddFile("logger.props", Props); }
  TProgramRun Export(const std::string& ArchiveName) const {
    return RunProgram(Program, "/installdir=\"" + InstallDir + "\" /silent /archive=\"" + Folder->Path() + ArchiveName +
                                   "\"");
  }
  TProgramRun List() const { return RunProgram(Program, "/installdir=\"" + InstallDir + "\" /list"); }

  std::unique_ptr<TTempFolder> Folder, Install;
  std::string Program, InstallDir, Log;
};
}  // namespace

TEST_F(ProgramWithLogging, ThreeRunsAppendTheirTablesToOneLogInTheLocalQuarvenFolder) {
  Configure(FileLogProps);
  for (int Run = 1; Run <= 3; ++Run) {
    const std::string Archive = "run" + std::to_string(Run) + ".QvZip";
    TProgramRun Result = Export(Archive);
    ASSERT_EQ(Result.ExitCode, 0u) << "run " << Run << ": " << Result.Out << Result.Err;
    EXPECT_EQ(StoredNames(*ReadBack(Folder->Path() + Archive)), std::vector<std::string>{"plot.xml"});
  }
  const std::string Text = ReadFileBytes(Log);
  EXPECT_EQ(Text.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"", 0), 0u) << Text;
  EXPECT_EQ(Occurrences(Text, "<!DOCTYPE"), 1);
  EXPECT_EQ(Occurrences(Text, Rule), 3);
  EXPECT_EQ(Occurrences(Text, "; logger.props=" + Folder->Path() + "logger.props\r\n<br>\r\n"), 3);
  EXPECT_EQ(Occurrences(Text, "<tr><th>Time</th><th>Thread</th><th>Level</th><th>Message</th></tr>\r\n"), 3);
  EXPECT_EQ(Occurrences(Text, "</table>\r\n"), 3) << "each run closes its table";
  EXPECT_EQ(Occurrences(Text, "<td>info</td><td>Export by MoveQUARVENFiles "), 3);
  EXPECT_EQ(Text.find("</body>"), std::string::npos);
  EXPECT_EQ(Text.find("</html>"), std::string::npos);
  EXPECT_EQ(Text.substr(Text.size() - 10), "</table>\r\n");
  // The second and third runs start with their five-line continuation header.
  const size_t Second = Text.find(Rule, Text.find(Rule) + 1);
  ASSERT_NE(Second, std::string::npos);
  EXPECT_EQ(Text.substr(Second - 10, 10), "</table>\r\n");
}

TEST_F(ProgramWithLogging, TheLogTellsTheExportsStoryAtItsLevels) {
  Configure(FileLogProps);
  Install->AddFile("held.ini", "[Held]\r\n");
  HANDLE Writer = CreateFileA((Install->Path() + "held.ini").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(Writer, INVALID_HANDLE_VALUE);
  // A name the code page cannot write: the log shows it as it is.
  const std::wstring Unnamed = std::wstring(Install->Path().begin(), Install->Path().end()) + L"\x8A2D\x5B9A.ini";
  CloseHandle(CreateFileW(Unnamed.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  TProgramRun Partial = Export("story.QvZip");
  CloseHandle(Writer);
  DeleteFileW(Unnamed.c_str());  // the folder's clean-up goes by ANSI names and cannot reach it
  ASSERT_EQ(Partial.ExitCode, 3u) << Partial.Out << Partial.Err;
  // A failed run: the archive's folder does not exist.
  TProgramRun Failed = RunProgram(Program, "/installdir=\"" + InstallDir + "\" /silent /archive=\"" + Folder->Path() +
                                               "gone\\x.QvZip\"");
  ASSERT_EQ(Failed.ExitCode, 1u);

  const std::string Text = ReadFileBytes(Log);
  const std::string Warn = "<font color=\"#993300\"><strong>warn</strong></font>";
  const std::string Error = "<font color=\"#CC0000\"><strong>error</strong></font>";
  struct Row {
    std::string Level, MessageStart;
  };
  const Row Rows[] = {
      {"info", "Export by MoveQUARVENFiles "},
      {"<font color=\"#339933\">debug</font>", "Archived plot.xml: 7 bytes, "},
      {Warn, "Not included: held.ini (in use by another program)"},
      {"info", "Archive written and checked: " + Folder->Path() + "story.QvZip, 1 of 3 settings files, 7 bytes read, "},
      {"info", "Export by MoveQUARVENFiles "},
      {Error, "Export failed: The folder \"" + Folder->Path() + "gone\\\" for the archive does not exist"},
  };
  // In this order: the first run (what is archived, what is left out, the end), then the
  // second.
  size_t At = 0;
  for (const Row& R : Rows) {
    const size_t Found = Text.find("<td>" + R.Level + "</td><td>" + R.MessageStart, At);
    EXPECT_NE(Found, std::string::npos) << R.Level << " " << R.MessageStart << "\n" << Text;
    if (Found != std::string::npos) At = Found + 1;
  }
  EXPECT_NE(Text.find("installation folder " + Install->Path() + ", settings folder " + Install->Path() +
                      " (the installation folder)"),
            std::string::npos)
      << Text;
  // A file left out is named with its folder.
  EXPECT_NE(Text.find("<td>" + Warn + "</td><td>Not included: &#35373;&#23450;.ini (name cannot be represented in "
                      "the system code page), in " + Install->Path() + "</td>"),
            std::string::npos)
      << Text;
  EXPECT_EQ(Text.find("[Held]"), std::string::npos) << "no file content is logged";
}

// /log= gives a support person the whole story of one run, whatever logger.props says:
// how the program ran, every file, a failure on the arguments, and the exit code. A run
// that did nothing (the usage) adds no table, to either log.
TEST_F(ProgramWithLogging, TheRunLogTellsEveryDetailWhateverLoggerPropsSays) {
  Configure("qvlog.rootLogger=error, F\r\nqvlog.appender.F=TQUARVENLogFileLogger\r\n");
  const std::string RunLog = Folder->Path() + "run.html";
  TProgramRun Good = RunProgram(Program, "/installdir=\"" + InstallDir + "\" /silent /archive=\"" + Folder->Path() +
                                             "good.QvZip\" /log=\"" + RunLog + "\"");
  ASSERT_EQ(Good.ExitCode, 0u) << Good.Out << Good.Err;
  // Without its last backslash, which would escape the closing quote.
  const std::string NoKvd = Folder->Path().substr(0, Folder->Path().size() - 1);
  TProgramRun Wrong = RunProgram(Program, "/installdir=\"" + NoKvd + "\" /silent /log=\"" + RunLog + "\"");
  ASSERT_EQ(Wrong.ExitCode, 2u);
  const std::string Told = ReadFileBytes(RunLog);
  TProgramRun Usage = RunProgram(Program, "/? /log=\"" + RunLog + "\"");
  EXPECT_EQ(Usage.ExitCode, 0u);
  EXPECT_EQ(ReadFileBytes(RunLog), Told) << "the usage adds nothing";

  const std::string Debug = "<td><font color=\"#339933\">debug</font></td><td>";
  const std::string Error = "<td><font color=\"#CC0000\"><strong>error</strong></font></td><td>";
  const std::string Rows[] = {
      "<td>info</td><td>MoveQUARVENFiles ",  // the first run: how it ran and its command line
      "runs as /silent on Windows",
      "/silent /archive=\"" + Folder->Path() + "good.QvZip\" /log=\"" + RunLog + "\"</td>",
      Debug + "Archived plot.xml: 7 bytes",
      "<td>info</td><td>Archive written and checked: ",
      "<td>info</td><td>Exit code 0</td>",
      "runs as /silent on Windows",  // the second: it fails on its folder
      Error + "The folder \"" + NoKvd + "\" does not hold kvd.exe",
      "<td>info</td><td>Exit code 2</td>",
  };
  size_t At = 0;
  for (const std::string& Row : Rows) {
    const size_t Found = Told.find(Row, At);
    EXPECT_NE(Found, std::string::npos) << Row << "\n" << Told;
    if (Found != std::string::npos) At = Found + Row.size();
  }
  EXPECT_EQ(Occurrences(Told, "<tr><th>Time</th>"), 2);
  EXPECT_EQ(Occurrences(Told, "</table>\r\n"), 2);
  // The program's own log, at error level, holds the failure alone: one table, one row.
  const std::string Own = ReadFileBytes(Log);
  EXPECT_EQ(Occurrences(Own, "<tr><th>Time</th>"), 1) << Own;
  EXPECT_EQ(Occurrences(Own, "<tr><td align"), 1) << Own;
  EXPECT_NE(Own.find(Error + "The folder \""), std::string::npos) << Own;
}

// A /log= file that cannot be written is a bad argument said at once, with what to do;
// one that another run is writing is named as in use; nothing is exported either way.
TEST_F(ProgramWithLogging, ARunLogThatCannotBeWrittenStopsTheRunWithWhatToDo) {
  const std::string Held = Folder->AddFile("held.html", "");
  HANDLE Holder = CreateFileA(Held.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(Holder, INVALID_HANDLE_VALUE);
  const struct {
    std::string Path, Said;
  } Rows[] = {
      {Folder->Path() + "no such folder\\run.html",
       "The log file \"" + Folder->Path() + "no such folder\\run.html\" cannot be written ("},
      {Held, "The log file \"" + Held + "\" is in use by another program (another run of this one, perhaps)"},
  };
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Path);
    TProgramRun Run = RunProgram(Program, "/installdir=\"" + InstallDir + "\" /silent /archive=\"" + Folder->Path() +
                                              "a.QvZip\" /log=\"" + Row.Path + "\"");
    EXPECT_EQ(Run.ExitCode, 2u);
    EXPECT_NE(Run.Err.find(Row.Said), std::string::npos) << Run.Err;
    EXPECT_EQ(GetFileAttributesA((Folder->Path() + "a.QvZip").c_str()), INVALID_FILE_ATTRIBUTES);
  }
  CloseHandle(Holder);
  EXPECT_EQ(ReadFileBytes(Held), "");  // the held log is left as it was
}

TEST_F(ProgramWithLogging, AnOversizedLogRollsOverAtStartUpEvenWithoutBackups) {
  Configure(std::string(FileLogProps) + "qvlog.appender.F.maxBackupIndex=0\r\n");
  CreateDirectoryA(Log.substr(0, Log.find_last_of('\\')).c_str(), nullptr);
  {
    HANDLE File = CreateFileA(Log.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(File, INVALID_HANDLE_VALUE);
    const std::string Block(1 << 20, 'x');
    DWORD Written = 0;
    WriteFile(File, "BIG", 3, &Written, nullptr);
    for (int I = 0; I < 10; ++I) WriteFile(File, Block.data(), static_cast<DWORD>(Block.size()), &Written, nullptr);
    CloseHandle(File);  // 10485763 bytes
  }
  TProgramRun Result = List();
  EXPECT_EQ(Result.ExitCode, 0u) << Result.Out << Result.Err;
  const std::string Backup = ReadFileBytes(Log + ".1");
  EXPECT_EQ(Backup.rfind("BIG", 0), 0u);
  EXPECT_EQ(Backup.size(), 10485763u);  // as it was: the run's header goes into the new file
  const std::string Text = ReadFileBytes(Log);
  EXPECT_EQ(Text.rfind("<!DOCTYPE HTML PUBLIC", 0), 0u);
  EXPECT_EQ(Text.substr(Text.size() - 10), "</table>\r\n");
}

TEST_F(ProgramWithLogging, ALogFileHeldByAnotherProgramStopsTheLoggingNotTheProgram) {
  Configure(FileLogProps);
  CreateDirectoryA(Log.substr(0, Log.find_last_of('\\')).c_str(), nullptr);
  HANDLE Holder = CreateFileA(Log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(Holder, INVALID_HANDLE_VALUE);
  TProgramRun Result = List();
  CloseHandle(Holder);
  EXPECT_EQ(Result.ExitCode, 0u);
  EXPECT_EQ(Result.Out, "plot.xml\t7\r\n");
  EXPECT_EQ(ReadFileBytes(Log), "");
}

TEST_F(ProgramWithLogging, TheClipboardHoldsTheRunsTextWhenTheProgramHasEnded) {
  // A listing logs how the program ran and its exit code: those two rows and the layout's
  // footer.
  Configure("qvlog.rootLogger=debug, C\r\nqvlog.appender.C=TClipboardLogger\r\nqvlog.appender.C.layout=TLogHTMLLayout\r\n");
  SetClipboardText("before the run");
  TProgramRun Result = List();
  EXPECT_EQ(Result.ExitCode, 0u) << Result.Out << Result.Err;
  const std::string Text = ClipboardText();
  EXPECT_EQ(Text.rfind("<tr><td>", 0), 0u) << Text;
  EXPECT_NE(Text.find("</td><td>MoveQUARVENFiles "), std::string::npos) << Text;
  EXPECT_NE(Text.find(" runs as /list on Windows "), std::string::npos) << Text;
  EXPECT_EQ(Occurrences(Text, "<tr>"), 2) << Text;
  const std::string End = "<td>Exit code 0</td></tr>\r\n</table>\r\n</body>\r\n</html>\r\n";
  EXPECT_EQ(Text.substr(Text.size() - std::min(Text.size(), End.size())), End);
}

// In this process, through the program's own module start-up and shut-down: the per-user
// folders cannot be found, so the export's look-ups fall back, and its log says so.
TEST(ExportWithDebugLog, ExportsCorrectlyAndTheLogShowsTheSharedPathFallBacks) {
  TFakeShellFolders Shell;
  Shell.Fail(CsidlAppDataCreate);
  Shell.Fail(CsidlLocalAppDataCreate);
  const std::string Temp = Shell.Scratch().AddFolder("Temp");
  char SavedTmp[MAX_PATH] = {};
  GetEnvironmentVariableA("TMP", SavedTmp, MAX_PATH);
  SetEnvironmentVariableA("TMP", Temp.c_str());
  TTempFolder ProgramFolder("qvlogprogram"), Data("qvlogdata"), Install("qvloginstall"), Out("qvlogout");
  // The program folder's KVD.INI names the data folder, so the start-up does not consult
  // the per-user settings; the export's installation names none, so the export does.
  ProgramFolder.AddFile("KVD.INI", "[FilePaths]\r\nDataFilePath=" + Data.Path() + "\r\n");
  Data.AddFile("logger.props", FileLogProps);
  Install.AddFile("kvd.exe", "MZ");
  Install.AddFile("plot.xml", "<plot/>");
  Install.AddFile("samples\\s.ini", "s");
  std::vector<std::string> Debug;
  TDebugOutputSink Previous = SetDebugOutputSink([&](const std::string& Text) { Debug.push_back(Text); });
  SetProgramFolder(ProgramFolder.Path());
  SharedFilePathFinalize();
  TExportResult Result;
  {
    TModuleLifetime Modules;
    EXPECT_EQ(LoggerPropsPath(), Data.Path() + "logger.props");
    TCvZipper Zipper;
    Result = ExportSettings(Zipper, ResolveBaseFolder(Install.Path()), Out.Path() + "settings.QvZip", [] {}, [] {});
  }
  LogHierarchy().Clear();
  SetAppLogger(nullptr);
  SetDebugOutputSink(Previous);
  SetEnvironmentVariableA("TMP", SavedTmp[0] ? SavedTmp : nullptr);

  EXPECT_EQ(Result.Outcome, eoArchived) << Result.Message;
  EXPECT_EQ(Result.ExitCode(), 0);
  EXPECT_EQ(StoredNames(*ReadBack(Out.Path() + "settings.QvZip")),
            (std::vector<std::string>{"plot.xml", "samples/s.ini"}));
  // The log file went to the temporary folder: there was no local application data folder.
  const std::string Log = ReadFileBytes(QUARVENLogFileName(Temp + "QUARVEN\\", RunningExecutableBaseName()));
  const std::string Debug0 = "<td><font color=\"#339933\">debug</font></td><td>";
  for (const std::string& Message :
       {std::string("Failed to retrieve the per-user roaming local file path. Falling back to user-local."),
        std::string("Failed to retrieve the per-user local file path. Attempting to use temp."),
        "   - using " + Temp}) {
    EXPECT_NE(Log.find(Debug0 + Message + "</td></tr>"), std::string::npos) << Message << "\n" << Log;
  }
  EXPECT_EQ(Log.substr(Log.size() - 10), "</table>\r\n");
  // Before the set-up had chosen a logger, the log file's own look-up went to the debugger.
  EXPECT_NE(std::find(Debug.begin(), Debug.end(), "Failed to retrieve the per-user local file path. Attempting to use temp."),
            Debug.end());
}
