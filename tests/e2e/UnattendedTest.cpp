// The program run unattended, as an IT department's script runs it: output on redirected
// standard output and error, and the exit code.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "ArchiveTestSupport.h"
#include "ExportRun.h"
#include "Files.h"
#include "Format.h"
#include "Handles.h"
#include "ProgramRun.h"
#include "RunningKvd.h"
#include "TempFolder.h"

namespace {
TProgramRun RunExporter(const std::string& Arguments) {
  return RunProgram(TestProgramFolder() + "MoveQUARVENFiles.exe", Arguments);
}

class Unattended : public ::testing::Test {
protected:
  void SetUp() override {
    Install = std::make_unique<TTempFolder>("qvsilent");
    Install->AddFile("kvd.exe", "MZ");
    Install->AddFile("kvd.ini", "[FilePaths]\r\n");
    Install->AddFile("plot.xml", std::string(3000, 'x'));
    Install->AddFile("samples\\s.ini", "s");
    Folder = Install->Path().substr(0, Install->Path().size() - 1);
    Out = std::make_unique<TTempFolder>("qvsilentout");
  }
  std::unique_ptr<TTempFolder> Install, Out;
  std::string Folder;
};
}  // namespace

TEST_F(Unattended, ListPrintsNamesAndSizesAndWritesNothing) {
  const std::string Archive = Out->Path() + "never.QvZip";
  TProgramRun Run = RunExporter("/installdir=\"" + Folder + "\" /list /archive=\"" + Archive + "\"");
  EXPECT_EQ(Run.ExitCode, 0u) << Run.Err;
  EXPECT_EQ(Run.Out, "plot.xml\t3000\r\nkvd.ini\t13\r\nsamples/s.ini\t1\r\n");  // in catalogue order
  EXPECT_EQ(GetFileAttributesA(Archive.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Unattended, ListGivesTheRealSizeOfAFileWhosePathIsLongerThanTheSystemLimit) {
  const std::string Deep = Install->AddFolder(std::string(100, 'd') + "\\" + std::string(90, 'e'));
  Install->AddFile(Deep.substr(Install->Path().size()) + "kvd.exe", "MZ");
  const std::string Name = std::string(40, 'c') + ".ini";
  ASSERT_GT(Deep.size() + Name.size(), static_cast<size_t>(MAX_PATH));
  {
    // Too long for a full path: made from inside its folder, as the export reads it.
    TCurrentFolder In(Deep);
    TFileHandle File(CreateFileA(Name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    ASSERT_TRUE(File.Valid());
    DWORD Written = 0;
    WriteFile(File.Get(), std::string(1234, 's').data(), 1234, &Written, nullptr);
  }
  TProgramRun Run = RunExporter("/installdir=\"" + Deep.substr(0, Deep.size() - 1) + "\" /list");
  EXPECT_EQ(Run.ExitCode, 0u) << Run.Err;
  EXPECT_EQ(Run.Out, Name + "\t1234\r\n");
  TCurrentFolder In(Deep);
  DeleteFileA(Name.c_str());
}

TEST_F(Unattended, SilentExportWritesTheArchiveAndSaysWhere) {
  const std::string Archive = Out->Path() + "settings.QvZip";
  TProgramRun Run = RunExporter("/INSTALLDIR=\"" + Folder + "\" /Silent /archive=\"" + Archive + "\"");
  EXPECT_EQ(Run.ExitCode, 0u) << Run.Err;
  EXPECT_NE(Run.Out.find("Archive written and checked: " + Archive), std::string::npos) << Run.Out;
  EXPECT_EQ(Run.Err, "");
  EXPECT_EQ(StoredNames(*ReadBack(Archive)), (std::vector<std::string>{"plot.xml", "kvd.ini", "samples/s.ini"}));
  KeepForCheckers(Archive, "unattended", {"plot.xml", "kvd.ini", "samples/s.ini"});
}

TEST_F(Unattended, FilesInUseAreNamedAndTheExitCodeSaysSo) {
  const std::string Archive = Out->Path() + "partial.QvZip";
  const std::string Held = Install->Path() + "plot.xml";
  HANDLE Writer = CreateFileA(Held.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(Writer, INVALID_HANDLE_VALUE);
  TProgramRun Run = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
  CloseHandle(Writer);
  EXPECT_EQ(Run.ExitCode, 3u);
  EXPECT_EQ(Run.Err, "Not included: plot.xml (in use by another program)\r\n");
  EXPECT_EQ(StoredNames(*ReadBack(Archive)), (std::vector<std::string>{"kvd.ini", "samples/s.ini"}));
}

TEST_F(Unattended, AnExportWhileQuarvenRunsWarnsNamingItsProcessesAndGoesOn) {
  const std::string Image = PlaceKvdStandIn(Install->Path());
  std::vector<std::unique_ptr<TRunningKvd>> Running;
  for (int I = 0; I < 2; ++I) {
    Running.push_back(std::make_unique<TRunningKvd>(Image));
    ASSERT_TRUE(Running.back()->Started());
  }
  const std::string Ids = std::to_string(std::min(Running[0]->Id(), Running[1]->Id())) + ", " +
                          std::to_string(std::max(Running[0]->Id(), Running[1]->Id()));
  const std::string Later = ": its latest settings may not be saved yet, and files it holds open may be left out. "
                            "Close it and export again to be sure.\r\n";
  struct Row {
    size_t StillRunning;  // the rows end the processes one by one
    const char* Switch;
    std::string Warning;
  };
  const Row Rows[] = {
      {2, "/silent", "Warning: Quarven is running (kvd.exe, processes " + Ids + ")" + Later},
      {1, "/list", ""},  // listing reads no file and writes none
      {1, "/silent", "Warning: Quarven is running (kvd.exe, process " + std::to_string(Running[0]->Id()) + ")" + Later},
      {0, "/silent", ""},
  };
  const std::string Archive = Out->Path() + "running.QvZip";
  for (const Row& R : Rows) {
    SCOPED_TRACE(std::to_string(R.StillRunning) + " running, " + R.Switch);
    while (Running.size() > R.StillRunning) Running.pop_back();
    DeleteFileA(Archive.c_str());
    TProgramRun Run = RunExporter("/installdir=\"" + Folder + "\" " + R.Switch + " /archive=\"" + Archive + "\"");
    EXPECT_EQ(Run.ExitCode, 0u) << Run.Err;
    EXPECT_EQ(Run.Err, R.Warning);
    if (std::string(R.Switch) == "/silent") {
      EXPECT_EQ(StoredNames(*ReadBack(Archive)), (std::vector<std::string>{"plot.xml", "kvd.ini", "samples/s.ini"}));
    }
  }
}

TEST_F(Unattended, BadArgumentsAndFailuresGiveTheirExitCodes) {
  struct Row {
    std::string Arguments;
    DWORD ExitCode;
    std::string ErrorStart;
  };
  const std::string OutFolder = Out->Path().substr(0, Out->Path().size() - 1);
  const Row Rows[] = {
      {"/silent", 2, "/silent needs the installation folder"},
      {"/installdir=\"" + OutFolder + "\" /silent", 2, "The folder"},  // no kvd.exe there
      {"/bogus", 2, "Unknown argument: /bogus"},
      {"/installdir=\"" + Folder + "\" /silent /archive=\"" + Out->Path() + "missing\\x.QvZip\"", 1,
       "Export failed: The folder \"" + Out->Path() + "missing\\\" for the archive does not exist: create it"},
      {"/installdir=\"C:\\" + std::string(300, 'q') + "\" /silent", 2, "The folder \"C:\\qqq"},  // too long
      {"/installdir=\"" + Folder + "\" /silent /list", 2, "/silent and /list are alternatives"},
  };
  for (const Row& R : Rows) {
    TProgramRun Run = RunExporter(R.Arguments);
    EXPECT_EQ(Run.ExitCode, R.ExitCode) << R.Arguments;
    EXPECT_EQ(Run.Err.rfind(R.ErrorStart, 0), 0u) << R.Arguments << "\n" << Run.Err;
    if (R.Arguments.find("qqq") != std::string::npos) {
      EXPECT_NE(Run.Err.find("has a path of 304 characters, too long for this program (at most 252)"), std::string::npos)
          << Run.Err;
    }
  }
  TProgramRun Help = RunExporter("/?");
  EXPECT_EQ(Help.ExitCode, 0u);
  EXPECT_EQ(Help.Out.rfind("Usage: MoveQUARVENFiles", 0), 0u);
}

namespace {
// A run started as the Run box or a shortcut starts it: no console, no standard handles.
struct TConsolelessRun {
  DWORD ExitCode = 999;
  std::vector<std::string> Boxes;  // the texts of the message boxes it showed, each answered with OK
};

struct TBoxSearch {
  DWORD Process;
  HWND Box;
};

BOOL CALLBACK FindBoxOf(HWND Window, LPARAM Param) {
  auto* Search = reinterpret_cast<TBoxSearch*>(Param);
  DWORD Process = 0;
  GetWindowThreadProcessId(Window, &Process);
  char Class[64] = {};
  GetClassNameA(Window, Class, sizeof Class);
  if (Process != Search->Process || std::string(Class) != "#32770" || !IsWindowVisible(Window)) return TRUE;
  Search->Box = Window;
  return FALSE;
}

TConsolelessRun RunExporterWithoutConsole(const std::string& Arguments) {
  // The test's own console, if it has one, would be attached to by the program.
  FreeConsole();
  STARTUPINFOA Startup{};
  Startup.cb = sizeof Startup;
  Startup.dwFlags = STARTF_USESTDHANDLES;  // all three null
  PROCESS_INFORMATION Info{};
  std::string CommandLine = "\"" + TestProgramFolder() + "MoveQUARVENFiles.exe\" " + Arguments;
  TConsolelessRun Run;
  if (!CreateProcessA(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                      &Startup, &Info)) {
    return Run;
  }
  for (int Tick = 0; Tick < 600 && WaitForSingleObject(Info.hProcess, 50) == WAIT_TIMEOUT; ++Tick) {
    TBoxSearch Search{Info.dwProcessId, nullptr};
    EnumWindows(FindBoxOf, reinterpret_cast<LPARAM>(&Search));
    if (!Search.Box) continue;
    Sleep(100);
    char Text[4096] = {};
    GetDlgItemTextA(Search.Box, 0xFFFF, Text, sizeof Text);
    Run.Boxes.push_back(Text);
    SendMessageA(Search.Box, WM_COMMAND, IDOK, 0);
    Sleep(200);
  }
  if (WaitForSingleObject(Info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(Info.hProcess, 998);
  WaitForSingleObject(Info.hProcess, 5000);
  GetExitCodeProcess(Info.hProcess, &Run.ExitCode);
  CloseHandle(Info.hProcess);
  CloseHandle(Info.hThread);
  return Run;
}
}  // namespace

TEST_F(Unattended, WithoutAConsoleTheUsageAndErrorsAppearInAMessageBoxButNeverForSilent) {
  const std::string OutFolder = Out->Path().substr(0, Out->Path().size() - 1);
  struct Row {
    std::string Arguments;
    DWORD ExitCode;
    std::string BoxStart;  // empty: no box at all
  };
  const Row Rows[] = {
      {"/?", 0, "Usage: MoveQUARVENFiles"},
      {"/bogus", 2, "Unknown argument: /bogus"},
      {"/installdir=\"" + OutFolder + "\" /list", 2, "The folder \"" + OutFolder + "\" does not hold kvd.exe"},
      // /silent shows no window, whatever goes wrong: the exit code tells.
      {"/installdir=\"" + OutFolder + "\" /silent", 2, ""},
      {"/silent", 2, ""},
      {"/installdir=\"" + Folder + "\" /silent /archive=\"" + Out->Path() + "missing\\x.QvZip\"", 1, ""},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Arguments);
    const TConsolelessRun Run = RunExporterWithoutConsole(R.Arguments);
    EXPECT_EQ(Run.ExitCode, R.ExitCode);
    if (R.BoxStart.empty()) {
      EXPECT_TRUE(Run.Boxes.empty()) << Run.Boxes[0];
    } else {
      ASSERT_EQ(Run.Boxes.size(), 1u);
      EXPECT_EQ(Run.Boxes[0].rfind(R.BoxStart, 0), 0u) << Run.Boxes[0];
    }
  }
}

TEST_F(Unattended, AScriptThatQuotesAFolderWithItsFinalBackslashIsToldTheFix) {
  // "%~dp0" and the like end with a backslash, which takes the closing quote with it: the
  // program sees no /list, and must neither open its window nor take the text as a path.
  const std::string Batch = Out->AddFile(
      "export.bat", "@\"" + TestProgramFolder() + "MoveQUARVENFiles.exe\" \"/installdir=" + Install->Path() +
                        "\" /list\r\n@exit /b %ERRORLEVEL%\r\n");
  char System[MAX_PATH];
  const std::string Cmd = std::string(System, GetSystemDirectoryA(System, MAX_PATH)) + "\\cmd.exe";
  TProgramRun Run = RunProgram(Cmd, "/c \"" + Batch + "\"", 30000);
  EXPECT_EQ(Run.ExitCode, 2u) << Run.Out << Run.Err;
  EXPECT_NE(Run.Err.find("write the folder without its final backslash"), std::string::npos) << Run.Err;
  EXPECT_EQ(Run.Out, "");
}

TEST_F(Unattended, DataFolderConfiguredInKvdIniIsTheOneExported) {
  TTempFolder Data("qvdata");
  Data.AddFile("elsewhere.xml", "<e/>");
  Install->AddFile("kvd.ini", "[FilePaths]\r\nDataFilePath=" + Data.Path() + "\r\n");
  const std::string Archive = Out->Path() + "data.QvZip";
  TProgramRun Run = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
  EXPECT_EQ(Run.ExitCode, 0u) << Run.Err;
  EXPECT_NE(Run.Out.find("from " + Data.Path()), std::string::npos) << Run.Out;
  EXPECT_EQ(StoredNames(*ReadBack(Archive)), std::vector<std::string>{"elsewhere.xml"});
}

// ---- nothing lost, nothing stale: an old archive in the way, failures, names

namespace {
const std::string OldArchiveBytes = "PK\x05\x06" + std::string(18, '\0');  // an empty archive from an earlier run

// Files of Folder whose names start with Prefix ("QVZ" for new archives, "VMS" for work files).
std::vector<std::string> FilesStartingWith(const std::string& Folder, const std::string& Prefix) {
  std::vector<std::string> Names;
  WIN32_FIND_DATAA Data;
  HANDLE Find = FindFirstFileA((Folder + Prefix + "*").c_str(), &Data);
  if (Find == INVALID_HANDLE_VALUE) return Names;
  do {
    Names.push_back(Data.cFileName);
  } while (FindNextFileA(Find, &Data));
  FindClose(Find);
  return Names;
}

bool DriveMapped(char Letter) {
  const std::string Root = std::string(1, Letter) + ":\\";
  return GetDriveTypeA(Root.c_str()) != DRIVE_NO_ROOT_DIR && GetDriveTypeA(Root.c_str()) != DRIVE_UNKNOWN;
}

// Sets an environment variable for the programs this test starts, and restores it.
class TEnvironmentValue {
public:
  TEnvironmentValue(const char* Name, const std::string& Value) : FName(Name) {
    char Old[MAX_PATH * 2];
    DWORD Length = GetEnvironmentVariableA(Name, Old, sizeof Old);
    FHad = Length > 0 && Length < sizeof Old;
    if (FHad) FOld.assign(Old, Length);
    SetEnvironmentVariableA(Name, Value.c_str());
  }
  ~TEnvironmentValue() { SetEnvironmentVariableA(FName, FHad ? FOld.c_str() : nullptr); }

private:
  const char* FName;
  bool FHad = false;
  std::string FOld;
};
}  // namespace

TEST_F(Unattended, AnOldArchiveThatCannotBeReplacedFailsTheExportAndStaysAsItWas) {
  struct Row {
    const char* Case;
    std::string Cause;
  };
  const Row Rows[] = {
      {"read-only", "is read-only: remove the attribute or delete it, then export again."},
      {"open in another program", "is open in another program: close it, then export again."},
      {"a folder", "is a folder, so the archive cannot be written there: rename or remove the folder"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    const std::string Archive = Out->Path() + "settings.QvZip";
    TFileHandle Holder;
    if (std::string(R.Case) == "a folder") {
      ASSERT_TRUE(CreateDirectoryA(Archive.c_str(), nullptr));
    } else {
      Out->AddFile("settings.QvZip", OldArchiveBytes);
      if (std::string(R.Case) == "read-only") SetFileAttributesA(Archive.c_str(), FILE_ATTRIBUTE_READONLY);
      // Another program reading the old archive, without letting it be deleted.
      if (std::string(R.Case) == "open in another program") {
        Holder.Reset(CreateFileA(Archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(Holder.Valid());
      }
    }
    TProgramRun Run = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
    Holder.Reset();
    EXPECT_EQ(Run.ExitCode, 1u) << Run.Out << Run.Err;
    EXPECT_NE(Run.Err.find("\"" + Archive + "\" " + R.Cause), std::string::npos) << Run.Err;
    if (std::string(R.Case) == "a folder") {
      EXPECT_TRUE(DirectoryExists(Archive));
      RemoveDirectoryA(Archive.c_str());
    } else {
      EXPECT_EQ(ReadFileBytes(Archive), OldArchiveBytes);
      SetFileAttributesA(Archive.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(Archive.c_str());
    }
    EXPECT_EQ(FilesStartingWith(Out->Path(), "QVZ"), std::vector<std::string>{});
  }
}

TEST_F(Unattended, AFailedExportLeavesThePreviousArchiveAndNoFileOfItsOwn) {
  struct Row {
    const char* Case;
    std::string ArchiveFolder;  // where the old archive stands
    std::string TempFolder;     // TEMP and TMP of the run; empty: as they are
    std::string Message;
  };
  const Row Rows[] = {
      {"data folder missing", Out->Path(), "",
       "Directory does not exist: the settings folder \"" + Out->Path() + "no such folder\\\" cannot be found. It is "
       "named by DataFilePath in " + Install->Path() + "KVD.INI: correct the value there or create the folder, then "
       "export again."},
      {"archive drive full", "Q:\\", "", "There is not enough space on drive Q: to write the archive"},
      {"temporary drive full", Out->Path(), "T:\\", "The archive's work file could not be written in the temporary folder"},
  };
  // Two megabytes that do not compress: more than either small drive holds.
  Install->AddFile("photo.jpg", RandomBytes(2 << 20, 7));
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    if ((R.ArchiveFolder == "Q:\\" && !DriveMapped('Q')) || (R.TempFolder == "T:\\" && !DriveMapped('T'))) {
      std::printf("skipped \"%s\": the small drives are not mapped (mounting needs root)\n", R.Case);
      continue;
    }
    if (std::string(R.Case) == "data folder missing") {
      Install->AddFile("kvd.ini", "[FilePaths]\r\nDataFilePath=" + Out->Path() + "no such folder\\\r\n");
    } else {
      Install->AddFile("kvd.ini", "[FilePaths]\r\n");
    }
    const std::string Archive = R.ArchiveFolder + "settings.QvZip";
    {
      TFileHandle Old(CreateFileA(Archive.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
      ASSERT_TRUE(Old.Valid());
      DWORD Written = 0;
      WriteFile(Old.Get(), OldArchiveBytes.data(), static_cast<DWORD>(OldArchiveBytes.size()), &Written, nullptr);
    }
    const size_t TempFilesBefore = R.TempFolder.empty() ? 0 : FilesStartingWith(R.TempFolder, "VMS").size();
    TProgramRun Run;
    {
      std::unique_ptr<TEnvironmentValue> Temp, Tmp;
      if (!R.TempFolder.empty()) {
        Temp = std::make_unique<TEnvironmentValue>("TEMP", R.TempFolder);
        Tmp = std::make_unique<TEnvironmentValue>("TMP", R.TempFolder);
      }
      Run = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
    }
    EXPECT_EQ(Run.ExitCode, 1u) << Run.Out << Run.Err;
    EXPECT_EQ(Run.Err.rfind("Export failed: ", 0), 0u) << Run.Err;
    EXPECT_NE(Run.Err.find(R.Message), std::string::npos) << Run.Err;
    EXPECT_EQ(ReadFileBytes(Archive), OldArchiveBytes);
    EXPECT_EQ(FilesStartingWith(R.ArchiveFolder, "QVZ"), std::vector<std::string>{});
    if (!R.TempFolder.empty()) {
      EXPECT_EQ(FilesStartingWith(R.TempFolder, "VMS").size(), TempFilesBefore);
    }
    DeleteFileA(Archive.c_str());
  }
}

TEST_F(Unattended, ANewArchiveDamagedBeforeItsCheckFailsTheExportAndKeepsThePreviousOne) {
  struct Row {
    const char* Damage;  // what the corrupting exporter flips in the new archive
    std::string Found;   // the check's finding, in the message
  };
  const Row Rows[] = {
      {"deflated", "(plot.xml: "},
      {"stored", "(kvd.ini: the CRC-32 of its data differs from the record's)"},
      {"name", "(plot.xml: the local header's name \"Plot.xml\" differs from the directory's)"},
  };
  const std::string Archive = Out->Path() + "settings.QvZip";
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Damage);
    Out->AddFile("settings.QvZip", OldArchiveBytes);
    TProgramRun Run = RunProgram(TestProgramFolder() + "corrupting_exporter.exe",
                                 std::string(R.Damage) + " /installdir=\"" + Folder + "\" /silent /archive=\"" +
                                     Archive + "\"");
    EXPECT_EQ(Run.ExitCode, 1u) << Run.Out << Run.Err;
    EXPECT_EQ(Run.Err.rfind("Export failed: The new archive did not pass its check (", 0), 0u) << Run.Err;
    EXPECT_NE(Run.Err.find(R.Found), std::string::npos) << Run.Err;
    EXPECT_NE(Run.Err.find("); the previous archive is kept"), std::string::npos) << Run.Err;
    EXPECT_EQ(ReadFileBytes(Archive), OldArchiveBytes);
    EXPECT_EQ(FilesStartingWith(Out->Path(), "QVZ"), std::vector<std::string>{});
  }
}

TEST_F(Unattended, AFileHeldForAMomentIsArchivedAndOneHeldThroughoutIsNamed) {
  struct Row {
    const char* Case;
    DWORD Access, Share;  // how this test, another program to the exporter, holds plot.xml
    bool Released;        // 400 ms after the export has begun its archive, else never
  };
  const Row Rows[] = {
      {"written to for a moment", GENERIC_WRITE, FILE_SHARE_READ, true},
      {"locked against reading for a moment", GENERIC_READ, 0, true},
      {"locked against reading throughout", GENERIC_READ, 0, false},
  };
  const std::string Held = Install->Path() + "plot.xml";
  const std::string Archive = Out->Path() + "held.QvZip";
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    DeleteFileA(Archive.c_str());
    TFileHandle Holder(CreateFileA(Held.c_str(), R.Access, R.Share, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(Holder.Valid());
    std::atomic<bool> Done{false};
    std::thread Releaser;
    if (R.Released) {
      // The new archive's file appears just before the files are collected and read.
      Releaser = std::thread([&] {
        while (!Done && FilesStartingWith(Out->Path(), "QVZ").empty()) Sleep(5);
        Sleep(400);
        Holder.Reset();
      });
    }
    TProgramRun Run = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
    Done = true;
    if (Releaser.joinable()) Releaser.join();
    Holder.Reset();
    if (R.Released) {
      EXPECT_EQ(Run.ExitCode, 0u) << Run.Err;
      EXPECT_EQ(Run.Err, "");
      EXPECT_EQ(StoredNames(*ReadBack(Archive)), (std::vector<std::string>{"plot.xml", "kvd.ini", "samples/s.ini"}));
    } else {
      EXPECT_EQ(Run.ExitCode, 3u);
      EXPECT_EQ(Run.Err, "Not included: plot.xml (in use by another program)\r\n");
      EXPECT_EQ(StoredNames(*ReadBack(Archive)), (std::vector<std::string>{"kvd.ini", "samples/s.ini"}));
    }
  }
}

TEST_F(Unattended, AnExportEndedMidwayLeavesThePreviousArchive) {
  Install->AddFile("photo.jpg", RandomBytes(24 << 20, 11));
  const std::string Archive = Out->Path() + "settings.QvZip";
  Out->AddFile("settings.QvZip", OldArchiveBytes);
  STARTUPINFOA Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Info{};
  std::string CommandLine = "\"" + TestProgramFolder() + "MoveQUARVENFiles.exe\" /installdir=\"" + Folder +
                            "\" /silent /archive=\"" + Archive + "\"";
  ASSERT_TRUE(CreateProcessA(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup, &Info));
  // Ended once the new archive's file exists, that is while the archive is being saved.
  const ULONGLONG Deadline = GetTickCount64() + 30000;
  while (FilesStartingWith(Out->Path(), "QVZ").empty() && GetTickCount64() < Deadline &&
         WaitForSingleObject(Info.hProcess, 10) == WAIT_TIMEOUT) {
  }
  Sleep(300);
  DWORD ExitCode = 0;
  GetExitCodeProcess(Info.hProcess, &ExitCode);
  EXPECT_EQ(ExitCode, STILL_ACTIVE) << "the export ended before it could be stopped";
  TerminateProcess(Info.hProcess, 9);
  WaitForSingleObject(Info.hProcess, 10000);
  CloseHandle(Info.hProcess);
  CloseHandle(Info.hThread);
  EXPECT_EQ(ReadFileBytes(Archive), OldArchiveBytes);
}

TEST_F(Unattended, FilesTheArchiveCannotHoldByTheirNamesAreNamedWithTheirCause) {
  struct Row {
    const char* Case;                 // an installation made outside Wine (export_cases.sh)
    std::vector<std::string> Causes;  // on standard error, one "Not included" line each, in any order
  };
  const Row Rows[] = {
      {"case", {"same name as "}},  // a.ini and A.ini
      {"codepage",                  // two names the code page shows as ??.ini
       {"name cannot be represented in the system code page", "name cannot be represented in the system code page"}},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    const std::string Installation = TestProgramFolder() + "..\\export-cases\\odd-names\\" + R.Case;
    ASSERT_TRUE(DirectoryExists(Installation)) << "made by export_cases.sh";
    const std::string Archive = Out->Path() + "names.QvZip";
    TProgramRun Run = RunExporter("/installdir=\"" + Installation + "\" /silent /archive=\"" + Archive + "\"");
    EXPECT_EQ(Run.ExitCode, 3u) << Run.Out << Run.Err;
    size_t Lines = 0;
    for (size_t At = Run.Err.find("Not included: "); At != std::string::npos; At = Run.Err.find("Not included: ", At + 1)) {
      ++Lines;
    }
    EXPECT_EQ(Lines, R.Causes.size()) << Run.Err;
    for (const std::string& Cause : R.Causes) EXPECT_NE(Run.Err.find(Cause), std::string::npos) << Run.Err;
    const int Archived = static_cast<int>(StoredNames(*ReadBack(Archive)).size());
    EXPECT_EQ(Archived, std::string(R.Case) == "case" ? 1 : 0);
    EXPECT_NE(Run.Out.find(Format("(%d of %d settings files", Archived, Archived + static_cast<int>(Lines))),
              std::string::npos)
        << Run.Out;
    DeleteFileA(Archive.c_str());
  }
}
