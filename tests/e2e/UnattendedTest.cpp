// The program run unattended, as an IT department's script runs it: output on redirected
// standard output and error, and the exit code.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "ArchiveTestSupport.h"
#include "Crc32.h"
#include "ExportRun.h"
#include "Files.h"
#include "Format.h"
#include "Handles.h"
#include "Ldsysutl.h"
#include "ProgramRun.h"
#include "RunningKvd.h"
#include "TempFolder.h"
#include "VirtualStore.h"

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

// An empty ZIP file whose end record carries Comment.
std::string ZipWithComment(const std::string& Comment) {
  return "PK\x05\x06" + std::string(16, '\0') + static_cast<char>(Comment.size() & 0xFF) +
         static_cast<char>(Comment.size() >> 8) + Comment;
}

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

namespace {
// A stored name and the bytes its entry must hold.
using TEntries = std::vector<std::pair<std::string, std::string>>;

// The archive at Path holds exactly Expected, in order: names, sizes and CRC-32 (the
// export's own check has inflated every entry against its CRC-32 before this).
void ExpectEntries(const std::string& Path, const TEntries& Expected) {
  std::unique_ptr<TCvZipArchive> Archive = ReadBack(Path);
  ASSERT_EQ(Archive->Count(), static_cast<int>(Expected.size())) << Path;
  for (int I = 0; I < Archive->Count(); ++I) {
    const TCvArchiveItem& Item = Archive->Item(I);
    uint32_t Crc = Crc32Start;
    UpdateCrc32(Crc, Expected[I].second.data(), static_cast<int32_t>(Expected[I].second.size()));
    EXPECT_EQ(Item.StoredName(), Expected[I].first);
    EXPECT_EQ(Item.UncompressedSize(), Expected[I].second.size()) << Expected[I].first;
    EXPECT_EQ(Item.CRC32(), ~Crc) << Expected[I].first;
  }
}

size_t CountOf(const std::string& Text, const std::string& Part) {
  size_t Count = 0;
  for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1)) ++Count;
  return Count;
}
}  // namespace

TEST_F(Unattended, FilesTheArchiveCannotHoldByTheirNamesAreNamedWithTheirCause) {
  const std::string NotInCodePage = "name cannot be represented in the system code page";
  const std::string DotOrSpace = "name ends in a dot or space";
  const std::string Device = "name Windows keeps for a device";
  struct Row {
    const char* Case;                 // an installation made outside Wine (export_cases.sh)
    std::vector<std::string> Causes;  // on standard error, one "Not included" line each, in any order
    TEntries Entries;                 // the archive's, when one file of the case is certain to be in it
  };
  const Row Rows[] = {
      {"case", {"same name as "}, {}},  // a.ini and A.ini: whichever comes first
      // Two names the code page shows as ??.ini, left out; plain.ini beside them archived.
      {"codepage", {NotInCodePage, NotInCodePage}, {{"plain.ini", "plain.ini\n"}}},
      // Full-width names that the ANSI functions would take as ..\outside.ini, C:\windows\win.ini
      // and A.ini: left out, and A.ini archived with its own bytes.
      {"bestfit", {NotInCodePage, NotInCodePage, NotInCodePage}, {{"A.ini", "A.ini\n"}}},
      // b.$x. and b.$x would be opened as b.$x: only b.$x is archived, with its bytes.
      {"dots", {DotOrSpace, DotOrSpace}, {{"b.$x", "b.$x\n"}}},
      // NUL.ini would be the device NUL, COM1.xml a serial port: left out by their cause.
      {"devices", {Device, Device, Device, Device, Device}, {{"plain.ini", "plain.ini\n"}}},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    const std::string Installation = TestProgramFolder() + "..\\export-cases\\odd-names\\" + R.Case;
    ASSERT_TRUE(DirectoryExists(Installation)) << "made by export_cases.sh";
    const std::string Archive = Out->Path() + "names.QvZip";
    TProgramRun Run = RunExporter("/installdir=\"" + Installation + "\" /silent /archive=\"" + Archive + "\"");
    EXPECT_EQ(Run.ExitCode, 3u) << Run.Out << Run.Err;
    const size_t Lines = CountOf(Run.Err, "Not included: ");
    EXPECT_EQ(Lines, R.Causes.size()) << Run.Err;
    for (const std::string& Cause : R.Causes) {
      EXPECT_EQ(CountOf(Run.Err, "(" + Cause),
                static_cast<size_t>(std::count(R.Causes.begin(), R.Causes.end(), Cause)))
          << Run.Err;
    }
    const int Archived = static_cast<int>(StoredNames(*ReadBack(Archive)).size());
    EXPECT_EQ(Archived, std::string(R.Case) == "case" ? 1 : static_cast<int>(R.Entries.size()));
    if (!R.Entries.empty()) ExpectEntries(Archive, R.Entries);
    EXPECT_NE(Run.Out.find(Format("(%d of %d settings files", Archived, Archived + static_cast<int>(Lines))),
              std::string::npos)
        << Run.Out;
    DeleteFileA(Archive.c_str());
  }
}

namespace {
// Creates Base's sub-folders, each name at most 200 characters, so that the last one's path
// with its backslash is Length characters long; returns it. Longer than the ANSI functions
// create, so made through the wide ones.
std::string FolderOfLength(const std::string& Base, size_t Length) {
  std::string Folder = Base;
  while (Folder.size() < Length) {
    const size_t Name = std::min<size_t>(200, Length - Folder.size() - 1);
    Folder += std::string(Name, 'f') + "\\";
    const std::wstring Wide = L"\\\\?\\" + std::wstring(Folder.begin(), Folder.end());
    CreateDirectoryW(Wide.c_str(), nullptr);
  }
  return Folder;
}

// The names in Folder, made through the wide functions (the folder may be too long for the
// ANSI ones).
std::vector<std::string> NamesIn(const std::string& Folder) {
  std::vector<std::string> Names;
  WIN32_FIND_DATAW Data;
  const std::wstring Mask = L"\\\\?\\" + std::wstring(Folder.begin(), Folder.end()) + L"*";
  HANDLE Find = FindFirstFileW(Mask.c_str(), &Data);
  if (Find == INVALID_HANDLE_VALUE) return Names;
  do {
    const std::wstring Name = Data.cFileName;
    if (Name != L"." && Name != L"..") Names.push_back(std::string(Name.begin(), Name.end()));
  } while (FindNextFileW(Find, &Data));
  FindClose(Find);
  return Names;
}
}  // namespace

TEST_F(Unattended, ArchivePlacesThatWouldHarmAFileOrCannotBeWrittenAreRefusedFirst) {
  TTempFolder Data("qvdata");
  Data.AddFile("data.xml", "<d/>");
  Data.AddFile("a.ini", "[a]");
  Data.AddFile("samples\\t.ini", "t");
  const std::string InstallPath = Install->Path();
  const TEntries Everything = {{"plot.xml", std::string(3000, 'x')}, {"kvd.ini", "[FilePaths]\r\n"},
                               {"samples/s.ini", "s"}};
  const std::string Refused = ": choose another name, or move the file away, then export again.";
  const std::string Long248 = FolderOfLength(Out->Path(), 248), Long249 = FolderOfLength(Out->Path(), 249);
  const std::string Long240 = FolderOfLength(Out->Path(), 240);
  const std::string Missing300 = Long249 + std::string(52, 'm') + "\\";
  struct Row {
    const char* Case;
    std::string Archive;   // /archive=
    std::string Existing;  // bytes of a file at Archive before the run; "-": none
    bool DataFolder;       // DataFilePath names Data, else the installation folder is the settings folder
    DWORD ExitCode;
    std::string Message;   // on standard error; the archive's entries are Everything when the exit code is 0
  };
  const Row Rows[] = {
      {"a document", Out->Path() + "notes.txt", "my notes", false, 1,
       "Export failed: \"" + Out->Path() + "notes.txt\" exists and is not an archive" + Refused},
      {"an empty file of another kind", Out->Path() + "empty.txt", "", false, 1,
       "Export failed: \"" + Out->Path() + "empty.txt\" exists and is not an archive" + Refused},
      {"an empty archive of ours", Out->Path() + "empty.QvZip", "", false, 0, ""},
      {"an earlier archive", Out->Path() + "old.QvZip", OldArchiveBytes, false, 0, ""},
      {"a document that is a ZIP file", Out->Path() + "Thesis.docx", "PK\x03\x04" + std::string(40, 'd') + OldArchiveBytes,
       false, 1, "Export failed: \"" + Out->Path() + "Thesis.docx\" exists and is not an archive" + Refused},
      {"an empty ZIP file of another program", Out->Path() + "other.zip", OldArchiveBytes, false, 1,
       "Export failed: \"" + Out->Path() + "other.zip\" exists and is not an archive" + Refused},
      {"an archive of this program's under another name", Out->Path() + "carried.zip",
       ZipWithComment("Quarven settings, MoveQUARVENFiles 1.0.0"), false, 0, ""},
      {"the program", InstallPath + "kvd.exe", "MZ", false, 2,
       "The archive \"" + InstallPath + "kvd.exe\" would lie in the installation folder \"" + InstallPath + "\", whose files "
       "the export collects: choose a place outside it for the archive (the Desktop, say), then export again."},
      {"a new file in the installation's samples", InstallPath + "samples\\new.QvZip", "-", false, 2,
       "The archive \"" + InstallPath + "samples\\new.QvZip\" would lie in the installation folder"},
      {"a settings file", Data.Path() + "a.ini", "[a]", true, 2,
       "The archive \"" + Data.Path() + "a.ini\" would lie in the settings folder \"" + Data.Path() + "\""},
      {"a new file in the settings folder's samples", Data.Path() + "samples\\new.QvZip", "-", true, 2,
       "The archive \"" + Data.Path() + "samples\\new.QvZip\" would lie in the settings folder"},
      {"a folder of 248 characters", Long248 + "a.zip", "-", false, 0, ""},
      {"a folder of 249 characters", Long249 + "x.QvZip", "-", false, 1,
       "Export failed: The path \"" + Long249 + "QVZxxxx.tmp\" is too long for this program (at most 259 characters): "
       "choose a shorter folder for the archive, then export again."},
      {"a folder of 300 characters that does not exist", Missing300 + "x.QvZip", "-", false, 1,
       "Export failed: The path \"" + Missing300 + "QVZxxxx.tmp\" is too long for this program (at most 259 "
       "characters)"},
      {"a name of 20 characters in a folder of 240", Long240 + std::string(14, 'n') + ".QvZip", "-", false, 1,
       "Export failed: The path \"" + Long240 + std::string(14, 'n') + ".QvZip\" is too long for this program (at "
       "most 254 characters): choose a shorter folder for the archive, then export again."},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    Install->AddFile("kvd.ini", R.DataFolder ? "[FilePaths]\r\nDataFilePath=" + Data.Path() + "\r\n" : "[FilePaths]\r\n");
    if (R.Existing != "-") {
      TFileHandle File(CreateFileA(R.Archive.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
      ASSERT_TRUE(File.Valid());
      DWORD Written = 0;
      WriteFile(File.Get(), R.Existing.data(), static_cast<DWORD>(R.Existing.size()), &Written, nullptr);
    }
    const std::string ArchiveFolder = R.Archive.substr(0, R.Archive.find_last_of('\\') + 1);
    const std::vector<std::string> Before = NamesIn(ArchiveFolder);
    TProgramRun Run = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + R.Archive + "\"");
    EXPECT_EQ(Run.ExitCode, R.ExitCode) << Run.Out << Run.Err;
    if (R.ExitCode == 0) {
      EXPECT_EQ(Run.Err, "");
      ExpectEntries(R.Archive, R.DataFolder ? TEntries{} : Everything);
      const std::wstring Wide = L"\\\\?\\" + std::wstring(R.Archive.begin(), R.Archive.end());
      DeleteFileW(Wide.c_str());
    } else {
      EXPECT_EQ(Run.Err.rfind(R.Message, 0), 0u) << Run.Err;
      // Nothing created, nothing changed.
      EXPECT_EQ(NamesIn(ArchiveFolder), Before);
      if (R.Existing != "-") {
        EXPECT_EQ(ReadFileBytes(R.Archive), R.Existing);
      }
    }
    if (R.Existing != "-" && R.Archive.find(Out->Path()) == 0) DeleteFileA(R.Archive.c_str());
  }
  Install->AddFile("kvd.ini", "[FilePaths]\r\n");
  // The long folders, deepest first: the ANSI functions cannot remove them.
  for (const std::string& Deepest : {Long249, Long248, Long240}) {
    for (std::string Path = Deepest; Path.size() > Out->Path().size();
         Path = Path.substr(0, Path.find_last_of('\\', Path.size() - 2) + 1)) {
      const std::wstring Wide = L"\\\\?\\" + std::wstring(Path.begin(), Path.end());
      RemoveDirectoryW(Wide.c_str());
    }
  }
}

TEST_F(Unattended, ARelativeSettingsFolderIsTakenFromTheInstallationWhereverTheScriptRuns) {
  Install->AddFile("Q\\q.xml", "<q/>");
  Out->AddFile("Q\\decoy.xml", "<not this/>");  // the same value against the caller's folder
  Out->AddFile("decoy.ini", "not this");
  const TEntries Everything = {{"plot.xml", std::string(3000, 'x')}, {"kvd.ini", ""}, {"samples/s.ini", "s"}};
  const std::string InstallPath = Install->Path();
  struct Row {
    std::string Value;       // DataFilePath in KVD.INI
    std::string SettingsFolder;
    bool InstallationItself;  // the installation's own files are collected
  };
  const Row Rows[] = {
      {"Q", InstallPath + "Q", false},
      {"\"Q\"", InstallPath + "Q", false},
      {"'.\\Q'", InstallPath + "Q", false},
      {InstallPath.substr(0, 2), InstallPath, true},  // the installation's drive, without a folder
  };
  const std::string Archive = Out->Path() + "relative.QvZip";
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Value);
    const std::string Ini = "[FilePaths]\r\nDataFilePath=" + R.Value + "\r\n";
    Install->AddFile("kvd.ini", Ini);
    TProgramRun Run;
    {
      TCurrentFolder Caller(Out->Path());
      Run = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
    }
    EXPECT_EQ(Run.ExitCode, 0u) << Run.Out << Run.Err;
    EXPECT_NE(Run.Out.find(" settings files from " + R.SettingsFolder + ")"), std::string::npos) << Run.Out;
    if (R.InstallationItself) {
      ExpectEntries(Archive, {{"plot.xml", std::string(3000, 'x')}, {"kvd.ini", Ini}, {"samples/s.ini", "s"}});
    } else {
      ExpectEntries(Archive, {{"q.xml", "<q/>"}});
    }
    DeleteFileA(Archive.c_str());
  }
  Install->AddFile("kvd.ini", "[FilePaths]\r\n");
}

TEST_F(Unattended, TheDesktopsArchiveInTheSettingsFolderIsNeverCollected) {
  // The settings folder is the Desktop itself: the default archive lands there, and neither
  // it nor its temporary file may become an entry of the next export.
  const std::string Desktop = IncludeTrailingBackslash(DesktopArchivePath().substr(
      0, DesktopArchivePath().find_last_of('\\')));
  const std::string Settings = Desktop + "desk.ini";
  {
    TFileHandle File(CreateFileA(Settings.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(File.Valid());
    DWORD Written = 0;
    WriteFile(File.Get(), "[desk]", 6, &Written, nullptr);
  }
  Install->AddFile("kvd.ini", "[FilePaths]\r\nDataFilePath=" + Desktop + "\r\n");
  const std::string Archive = DesktopArchivePath();
  for (int Run = 0; Run < 2; ++Run) {
    SCOPED_TRACE(Run);
    TProgramRun Result = RunExporter("/installdir=\"" + Folder + "\" /silent");
    EXPECT_EQ(Result.ExitCode, 0u) << Result.Out << Result.Err;
    const std::vector<std::string> Names = StoredNames(*ReadBack(Archive));
    EXPECT_NE(std::find(Names.begin(), Names.end(), "desk.ini"), Names.end());
    for (const std::string& Name : Names) {
      EXPECT_EQ(Name.find(".QvZip"), std::string::npos) << Name;
      EXPECT_EQ(Name.find(".tmp"), std::string::npos) << Name;
    }
  }
  DeleteFileA(Archive.c_str());
  DeleteFileA(Settings.c_str());
  Install->AddFile("kvd.ini", "[FilePaths]\r\n");
}

// ---- the guards themselves: they never refuse a sound archive, one export per archive,
// nothing left by a dead run, nothing empty over a good archive

namespace {
// Starts the exporter without waiting for it.
PROCESS_INFORMATION StartExporter(const std::string& Arguments) {
  STARTUPINFOA Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Info{};
  std::string CommandLine = "\"" + TestProgramFolder() + "MoveQUARVENFiles.exe\" " + Arguments;
  if (!CreateProcessA(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &Startup, &Info)) {
    ADD_FAILURE() << "cannot start the exporter";
  }
  return Info;
}

// Waits for the process to end (at most TimeoutMs) and returns its exit code.
DWORD EndOf(PROCESS_INFORMATION& Info, DWORD TimeoutMs = 60000) {
  WaitForSingleObject(Info.hProcess, TimeoutMs);
  DWORD ExitCode = 999;
  GetExitCodeProcess(Info.hProcess, &ExitCode);
  CloseHandle(Info.hProcess);
  CloseHandle(Info.hThread);
  return ExitCode;
}

// Waits until Folder holds a file whose name starts with Prefix, or the process ends.
bool AppearsWhileRunning(const std::string& Folder, const std::string& Prefix, HANDLE Process) {
  const ULONGLONG Deadline = GetTickCount64() + 30000;
  while (FilesStartingWith(Folder, Prefix).empty()) {
    if (GetTickCount64() > Deadline || WaitForSingleObject(Process, 5) != WAIT_TIMEOUT) return false;
  }
  return true;
}

// The path below Wine of a Windows path.
std::string UnixPathOf(const std::string& Path) {
  using TUnixFileName = char*(CDECL*)(const WCHAR*);
  const auto UnixFileName = reinterpret_cast<TUnixFileName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!UnixFileName) return std::string();
  const std::wstring Wide(Path.begin(), Path.end());
  char* Name = UnixFileName(Wide.c_str());
  if (!Name) return std::string();
  std::string Result = Name;
  HeapFree(GetProcessHeap(), 0, Name);
  return Result;
}

// Starts a program of the system below Wine (start /unix) without waiting for it.
PROCESS_INFORMATION StartUnixProgram(const std::string& CommandLine) {
  STARTUPINFOA Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Info{};
  std::string Line = "start.exe /unix " + CommandLine;
  if (!CreateProcessA(nullptr, Line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &Startup,
                      &Info)) {
    ADD_FAILURE() << "cannot start " << CommandLine;
  }
  return Info;
}

std::vector<std::string> FilesOf(const std::string& Folder) {
  std::vector<std::string> Names = FilesStartingWith(Folder, "");
  Names.erase(std::remove_if(Names.begin(), Names.end(), [](const std::string& N) { return N == "." || N == ".."; }),
              Names.end());
  std::sort(Names.begin(), Names.end());
  return Names;
}
}  // namespace

TEST_F(Unattended, SettingsFilesOfUniformDataJustPastTheCheckBuffersAreExported) {
  // Sizes just past a multiple of the check's 64 KB output buffer, of data zlib inflates
  // in long bursts: once refused by the check although the archive was sound.
  Install->AddFile("zeros.ini", std::string(65537, '\0'));
  Install->AddFile("more-zeros.ini", std::string(131073, '\0'));
  Install->AddFile("ones.xml", std::string(65600, '\xFF'));
  Install->AddFile("blanks.ini", std::string(65601, ' '));
  const std::string Archive = Out->Path() + "uniform.QvZip";
  TProgramRun Run = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
  EXPECT_EQ(Run.ExitCode, 0u) << Run.Out << Run.Err;
  const std::vector<std::string> Names = StoredNames(*ReadBack(Archive));
  EXPECT_EQ(Names.size(), 7u);
  KeepForCheckers(Archive, "uniform", Names);
}

TEST_F(Unattended, ASecondExportToTheSameArchiveStopsAtOnceWhateverItsSpellingAndTheFirstOneLands) {
  // Large enough that the first export still runs when the others start, also on a loaded
  // machine.
  Install->AddFile("photo.jpg", RandomBytes(60 << 20, 5));
  const std::string Archive = Out->AddFile("the twice exported.QvZip", OldArchiveBytes);
  char Short[MAX_PATH];
  ASSERT_GT(GetShortPathNameA(Archive.c_str(), Short, MAX_PATH), 0u);
  ASSERT_NE(std::string(Short), Archive);
  PROCESS_INFORMATION First = StartExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
  ASSERT_TRUE(AppearsWhileRunning(Out->Path(), "QVZ", First.hProcess)) << "the first export ended too soon";
  // By the same name, and by the 8.3 name of the same file.
  for (const std::string& Spelling : {Archive, std::string(Short)}) {
    SCOPED_TRACE(Spelling);
    TProgramRun Second = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Spelling + "\"");
    EXPECT_EQ(Second.ExitCode, 1u) << Second.Out << Second.Err;
    EXPECT_EQ(Second.Err, "Export failed: Another export is writing \"" + Spelling +
                              "\": wait for it to finish, then export again.\r\n");
  }
  EXPECT_EQ(EndOf(First), 0u);
  EXPECT_EQ(StoredNames(*ReadBack(Archive)),
            (std::vector<std::string>{"plot.xml", "photo.jpg", "kvd.ini", "samples/s.ini"}));
  EXPECT_EQ(FilesOf(Out->Path()), std::vector<std::string>{"the twice exported.QvZip"});  // the lock is gone too
}

TEST_F(Unattended, NothingOfAnExportKilledMidwayRemainsEvenBeforeTheNextExport) {
  // Large enough that the export still runs at the last moment, also on a fast machine.
  Install->AddFile("photo.jpg", RandomBytes(60 << 20, 3));
  const std::string Archive = Out->AddFile("settings.QvZip", OldArchiveBytes);
  const std::string Arguments = "/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"";
  const TTempFolder Temp("qvkilltemp");
  const TEnvironmentValue TempValue("TEMP", Temp.Path()), TmpValue("TMP", Temp.Path());
  // Killed at several moments: as the new archive appears, while the files are read and
  // compressed, and later, while the archive is written or checked.
  for (const DWORD After : {0, 300, 1200}) {
    SCOPED_TRACE(After);
    PROCESS_INFORMATION Run = StartExporter(Arguments);
    ASSERT_TRUE(AppearsWhileRunning(Out->Path(), "QVZ", Run.hProcess));
    Sleep(After);
    ASSERT_EQ(WaitForSingleObject(Run.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "ended before it was killed";
    TerminateProcess(Run.hProcess, 9);
    EndOf(Run);
    // The system has removed the new archive, the lock and the work file by itself.
    EXPECT_EQ(FilesOf(Out->Path()), std::vector<std::string>{"settings.QvZip"});
    EXPECT_TRUE(ReadFileBytes(Archive) == OldArchiveBytes) << "the old archive was replaced";
    EXPECT_EQ(FilesOf(Temp.Path()), std::vector<std::string>{});
  }
  TProgramRun Next = RunExporter(Arguments);
  EXPECT_EQ(Next.ExitCode, 0u) << Next.Out << Next.Err;
  EXPECT_EQ(FilesOf(Out->Path()), std::vector<std::string>{"settings.QvZip"});
}

TEST_F(Unattended, AnOldArchiveTakenByAnotherProgramDuringTheExportIsNamedAtTheMove) {
  Install->AddFile("photo.jpg", RandomBytes(8 << 20, 17));
  const std::string Archive = Out->AddFile("settings.QvZip", OldArchiveBytes);
  PROCESS_INFORMATION Run = StartExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
  ASSERT_TRUE(AppearsWhileRunning(Out->Path(), "QVZ", Run.hProcess)) << "the export ended too soon";
  // Past the checks before the work: another program opens the old archive without letting
  // it be replaced, and keeps it open. The move waits for it a few seconds, then says why.
  TFileHandle Holder(CreateFileA(Archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(Holder.Valid());
  const ULONGLONG Started = GetTickCount64();
  EXPECT_EQ(EndOf(Run), 1u);
  EXPECT_GE(GetTickCount64() - Started, 4000u) << "the move did not wait for the other program";
  Holder.Reset();
  EXPECT_TRUE(ReadFileBytes(Archive) == OldArchiveBytes) << "the old archive was replaced";
  EXPECT_EQ(FilesOf(Out->Path()), std::vector<std::string>{"settings.QvZip"});
}

TEST_F(Unattended, TheUsersFilesNamedLikeTheExportsOwnSurviveEveryExport) {
  const std::string Mine = "the user's own";
  const std::string EarlierLock = "MoveQUARVENFiles export lock: an export is writing the archive beside this file.\r\n";
  Out->AddFile("QVZ1234.tmp", Mine);
  Out->AddFile("qvzBEEF.TMP", Mine);
  Out->AddFile("x.QvZip.lock", Mine);
  ASSERT_TRUE(CreateDirectoryA((Out->Path() + "folder.QvZip.lock").c_str(), nullptr));
  const std::vector<std::string> UsersFiles = {"QVZ1234.tmp", "qvzBEEF.TMP", "x.QvZip.lock"};
  TTempFolder NoSettings("qvnosettings");
  NoSettings.AddFile("kvd.exe", "MZ");
  const std::string NoSettingsFolder = NoSettings.Path().substr(0, NoSettings.Path().size() - 1);
  struct Row {
    const char* Case;
    std::string Installation;
    std::string Archive;  // in Out
    DWORD ExitCode;
    std::string Message;  // the start of standard error
  };
  const Row Rows[] = {
      {"a good export", Folder, "settings.QvZip", 0, ""},
      {"an export without settings files", NoSettingsFolder, "settings.QvZip", 1,
       "Export failed: No settings files were found in"},
      {"a user's file at the lock's name", Folder, "x.QvZip", 1,
       "Export failed: The archive cannot be written beside \"" + Out->Path() + "x.QvZip\": the file \"" +
           Out->Path() + "x.QvZip.lock\" is in the way of its lock file, and it is not one of this program's. Rename "
           "or move that file, or choose another place, then export again."},
      {"a folder at the lock's name", Folder, "folder.QvZip", 1,
       "Export failed: The archive cannot be written beside \"" + Out->Path() + "folder.QvZip\": a folder \"" +
           Out->Path() + "folder.QvZip.lock\" is in the way of its lock file."},
      {"an earlier lock of this program's that nobody holds", Folder, "earlier.QvZip", 0, ""},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    Out->AddFile("earlier.QvZip.lock", EarlierLock);
    const std::vector<std::string> Before = FilesOf(Out->Path());
    TProgramRun Run = RunExporter("/installdir=\"" + R.Installation + "\" /silent /archive=\"" + Out->Path() + R.Archive + "\"");
    EXPECT_EQ(Run.ExitCode, R.ExitCode) << Run.Out << Run.Err;
    EXPECT_EQ(Run.Err.rfind(R.Message, 0), 0u) << Run.Err;
    for (const std::string& Name : UsersFiles) EXPECT_EQ(ReadFileBytes(Out->Path() + Name), Mine) << Name;
    EXPECT_TRUE(DirectoryExists(Out->Path() + "folder.QvZip.lock"));
    std::vector<std::string> After = FilesOf(Out->Path());
    if (R.Archive == "earlier.QvZip") {
      // Taken over and gone when the export ended; the archive is new.
      EXPECT_EQ(std::count(After.begin(), After.end(), "earlier.QvZip.lock"), 0) << "the earlier lock stayed";
      After.push_back("earlier.QvZip.lock");
      std::sort(After.begin(), After.end());
      EXPECT_EQ(std::count(Before.begin(), Before.end(), "earlier.QvZip"), 0);
      After.erase(std::find(After.begin(), After.end(), "earlier.QvZip"));
    } else if (R.ExitCode == 0 && std::count(Before.begin(), Before.end(), R.Archive) == 0) {
      After.erase(std::find(After.begin(), After.end(), R.Archive));
    }
    EXPECT_EQ(After, Before);
  }
  RemoveDirectoryA((Out->Path() + "folder.QvZip.lock").c_str());
}

TEST_F(Unattended, NothingToArchiveFailsTheExportAndKeepsTheArchiveThere) {
  const std::string Archive = Out->Path() + "settings.QvZip";
  {
    SCOPED_TRACE("no settings files in the folder");
    const TTempFolder Empty("qvempty");
    Empty.AddFile("kvd.exe", "MZ");
    Out->AddFile("settings.QvZip", OldArchiveBytes);
    const std::string EmptyFolder = Empty.Path().substr(0, Empty.Path().size() - 1);
    TProgramRun Run = RunExporter("/installdir=\"" + EmptyFolder + "\" /silent /archive=\"" + Archive + "\"");
    EXPECT_EQ(Run.ExitCode, 1u) << Run.Out << Run.Err;
    EXPECT_EQ(Run.Err, "Export failed: No settings files were found in \"" + Empty.Path() +
                           "\". Check that this is the folder in which Quarven is installed.\r\n");
    EXPECT_EQ(ReadFileBytes(Archive), OldArchiveBytes);
  }
  {
    SCOPED_TRACE("no settings files in the folder that KVD.INI names");
    const TTempFolder Empty("qvemptydata");
    Install->AddFile("kvd.ini", "[FilePaths]\r\nDataFilePath=" + Empty.Path() + "\r\n");
    TProgramRun Run = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
    Install->AddFile("kvd.ini", "[FilePaths]\r\n");
    EXPECT_EQ(Run.ExitCode, 1u) << Run.Out << Run.Err;
    EXPECT_EQ(Run.Err, "Export failed: No settings files were found in \"" + Empty.Path() + "\", the settings folder "
                       "(DataFilePath in " + Install->Path() + "KVD.INI). Check that Quarven keeps its settings there, "
                       "or correct that value.\r\n");
    EXPECT_TRUE(ReadFileBytes(Archive) == OldArchiveBytes);
  }
  {
    SCOPED_TRACE("every settings file held by another program");
    DeleteFileA((Install->Path() + "kvd.ini").c_str());  // the installation's own INI file is read first
    std::vector<TFileHandle> Holders;
    for (const char* Name : {"plot.xml", "samples\\s.ini"}) {
      Holders.emplace_back(CreateFileA((Install->Path() + Name).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      ASSERT_TRUE(Holders.back().Valid());
    }
    TProgramRun Run = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
    EXPECT_EQ(Run.ExitCode, 1u) << Run.Out << Run.Err;
    EXPECT_EQ(Run.Err, "Export failed: None of the 2 settings files could be read: plot.xml (in use by another "
                       "program), samples/s.ini (in use by another program); close the programs that hold them, "
                       "then export again.\r\n");
    EXPECT_EQ(ReadFileBytes(Archive), OldArchiveBytes);
  }
  EXPECT_EQ(FilesOf(Out->Path()), std::vector<std::string>{"settings.QvZip"});
}

TEST_F(Unattended, MoreFilesThanAnArchiveCanHoldFailTheExportBeforeAnyWork) {
  const std::string Installation = TestProgramFolder() + "..\\export-cases\\many";
  ASSERT_TRUE(DirectoryExists(Installation)) << "made by export_cases.sh";
  const std::string Archive = Out->Path() + "many.QvZip";
  TProgramRun Run = RunExporter("/installdir=\"" + Installation + "\" /silent /archive=\"" + Archive + "\"");
  EXPECT_EQ(Run.ExitCode, 1u) << Run.Out << Run.Err;
  EXPECT_NE(Run.Err.find("holds 65536 settings files, and an archive can hold at most 65,535. Move the files that "
                         "Quarven no longer needs out of it, then export again."),
            std::string::npos)
      << Run.Err;
  EXPECT_EQ(FilesOf(Out->Path()), std::vector<std::string>{});
}

TEST_F(Unattended, AFileLargerThanAnArchiveCanHoldIsLeftOutBeforeAnyWork) {
  const std::string Installation = TestProgramFolder() + "..\\export-cases\\huge";
  ASSERT_TRUE(DirectoryExists(Installation)) << "made by export_cases.sh";
  const std::string Archive = Out->Path() + "huge.QvZip";
  TProgramRun Run = RunExporter("/installdir=\"" + Installation + "\" /silent /archive=\"" + Archive + "\"");
  EXPECT_EQ(Run.ExitCode, 3u) << Run.Out << Run.Err;
  EXPECT_EQ(Run.Err, "Not included: photo.jpg (too large for an archive (larger than 2,147,418,111 bytes))\r\n");
  ExpectEntries(Archive, {{"a.ini", "[a]\n"}});
}

TEST_F(Unattended, ALargeFileThatGrowsWhileItIsReadIsArchivedAsReadOrNamed) {
  // Beyond what is read ahead whole (64 MB): the save reads it as it compresses, and a file
  // that does not compress is read a second time to be stored.
  const std::string Growing = Install->AddFile("photo.jpg", RandomBytes(70 << 20, 13));
  const std::string Archive = Out->Path() + "growing.QvZip";
  // Windows programs cannot write a file the export holds (it denies writing): a program
  // of the system below Wine can, as one on a file server might. It appends while the stop
  // file is missing.
  // The writer lets go of the output it inherits, which the test's runner waits for.
  const std::string Script = Out->AddFile("grow.sh", "exec >/dev/null 2>&1; i=0\n"
                                                     "while [ ! -e \"$2/stop\" ] && [ $i -lt 1000 ]; do\n"
                                                     "  head -c 4096 /dev/zero >> \"$1\"; sleep 0.02; i=$((i+1))\n"
                                                     "done\n");
  TProgramRun Run;
  {
    const std::string OutFolder = UnixPathOf(Out->Path());
    ASSERT_FALSE(OutFolder.empty());
    PROCESS_INFORMATION Writer =
        StartUnixProgram("/bin/sh " + UnixPathOf(Script) + " " + UnixPathOf(Growing) + " " + OutFolder);
    const int64_t Before = SizeOfFile(Growing);
    for (int I = 0; I < 200 && SizeOfFile(Growing) == Before; ++I) Sleep(10);
    EXPECT_GT(SizeOfFile(Growing), Before) << "the writer does not write";
    Run = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
    Out->AddFile("stop");
    EndOf(Writer, 10000);
    Sleep(200);  // the writer sees the stop file before the folder goes
  }
  ASSERT_TRUE(Run.ExitCode == 0u || Run.ExitCode == 3u) << Run.ExitCode << Run.Out << Run.Err;
  std::vector<std::string> Names{"plot.xml", "kvd.ini", "samples/s.ini"};
  if (Run.ExitCode == 3u) {
    EXPECT_EQ(Run.Err, "Not included: photo.jpg (changed while it was read)\r\n");
  } else {
    Names.insert(Names.begin() + 1, "photo.jpg");
  }
  EXPECT_EQ(StoredNames(*ReadBack(Archive)), Names);
}

TEST_F(Unattended, AFileRewrittenAtTheSameSizeWhileItIsReadIsLeftOutAndNamed) {
  // Read whole ahead of the save (under 64 MB), and read as the save compresses (beyond).
  for (const size_t Size : {size_t(40) << 20, size_t(70) << 20}) {
    SCOPED_TRACE(Size);
    const std::string Rewritten = Install->AddFile("photo.jpg", RandomBytes(Size, 19));
    const std::string Archive = Out->Path() + "rewritten.QvZip";
    // As a program outside Windows' file sharing would (one on a file server): blocks of the
    // file written anew in place, its size unchanged, until the stop file appears.
    const std::string Script = Out->AddFile("rewrite.sh", "exec >/dev/null 2>&1; i=0\n"
                                                          "while [ ! -e \"$2/stop\" ] && [ $i -lt 20000 ]; do\n"
                                                          "  head -c 4096 /dev/urandom | dd of=\"$1\" bs=4096 seek=$((i % 64)) conv=notrunc\n"
                                                          "  i=$((i+1))\n"
                                                          "done\n");
    TProgramRun Run;
    {
      PROCESS_INFORMATION Writer = StartUnixProgram("/bin/sh " + UnixPathOf(Script) + " " + UnixPathOf(Rewritten) + " " +
                                                    UnixPathOf(Out->Path()));
      Sleep(300);
      Run = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
      Out->AddFile("stop");
      EndOf(Writer, 10000);
      Sleep(200);  // the writer sees the stop file before it is removed
      DeleteFileA((Out->Path() + "stop").c_str());
    }
    EXPECT_EQ(SizeOfFile(Rewritten), static_cast<int64_t>(Size));
    EXPECT_EQ(Run.ExitCode, 3u) << Run.Out << Run.Err;
    EXPECT_EQ(Run.Err, "Not included: photo.jpg (changed while it was read)\r\n");
    EXPECT_EQ(StoredNames(*ReadBack(Archive)), (std::vector<std::string>{"plot.xml", "kvd.ini", "samples/s.ini"}));
    DeleteFileA(Archive.c_str());
  }
}

// ---- the settings a legacy Quarven really uses: its VirtualStore copies

namespace {
// An installation under the program files folder with a kvd.exe stand-in (built by
// make_kvd_images.sh), and its VirtualStore counterpart in the user's local application
// data; both removed at the end.
class TProtectedInstallation {
public:
  TProtectedInstallation(const std::string& Image, const std::string& Parent) {
    Folder = Parent + "QuarvenVS" + std::to_string(GetCurrentProcessId()) + "\\";
    Store = VirtualStoreFolder(Folder);
    for (const std::string& F : {Folder, Folder + "samples\\", Store, Store + "samples\\"}) MakeFolders(F);
    CopyFileA((TestProgramFolder() + "..\\tests\\app\\kvd-images\\" + Image).c_str(), (Folder + "kvd.exe").c_str(), FALSE);
  }
  ~TProtectedInstallation() {
    for (const std::string& Root : {Folder, Store}) RemoveTree(Root);
  }
  TProtectedInstallation(const TProtectedInstallation&) = delete;
  TProtectedInstallation& operator=(const TProtectedInstallation&) = delete;
  void Add(const std::string& Where, const std::string& Name, const std::string& Bytes) const {
    TFileHandle File(CreateFileA((Where + Name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD Written = 0;
    WriteFile(File.Get(), Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr);
  }
  std::string Folder, Store;

private:
  static void MakeFolders(const std::string& Path) {
    for (size_t At = Path.find('\\', 3); At != std::string::npos; At = Path.find('\\', At + 1)) {
      CreateDirectoryA(Path.substr(0, At).c_str(), nullptr);
    }
  }
  static void RemoveTree(const std::string& Folder) {
    for (const std::string& Name : FilesStartingWith(Folder, "")) {
      if (Name == "." || Name == "..") continue;
      if (DirectoryExists(Folder + Name)) {
        RemoveTree(Folder + Name + "\\");
      } else {
        DeleteFileA((Folder + Name).c_str());
      }
    }
    RemoveDirectoryA(Folder.c_str());
  }
};
}  // namespace

// User account control as a policy value says (Wine's prefix has it off: Wine virtualizes
// nothing); the value is restored at the end.
class TUserAccountControl {
public:
  explicit TUserAccountControl(DWORD On) {
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", 0, nullptr, 0,
                    KEY_READ | KEY_WRITE, nullptr, &FKey, nullptr);
    DWORD Size = sizeof FOld;
    FHad = RegQueryValueExA(FKey, "EnableLUA", nullptr, nullptr, reinterpret_cast<BYTE*>(&FOld), &Size) == ERROR_SUCCESS;
    Set(On);
  }
  ~TUserAccountControl() {
    if (FHad) {
      Set(FOld);
    } else {
      RegDeleteValueA(FKey, "EnableLUA");
    }
    RegCloseKey(FKey);
  }
  TUserAccountControl(const TUserAccountControl&) = delete;
  TUserAccountControl& operator=(const TUserAccountControl&) = delete;
  void Set(DWORD On) { RegSetValueExA(FKey, "EnableLUA", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&On), sizeof On); }

private:
  HKEY FKey = nullptr;
  DWORD FOld = 0;
  bool FHad = false;
};

TEST_F(Unattended, AVirtualizedQuarvenIsExportedWithTheSettingsItSeesInItsVirtualStore) {
  TUserAccountControl Control(1);
  const std::string ProgramFiles = GetSpecialFolder(0x0026);  // the program files folder
  ASSERT_FALSE(ProgramFiles.empty());
  struct Row {
    const char* Case;
    std::string Image;   // the kvd.exe stand-in
    std::string Parent;  // where the installation lies
    DWORD UserAccountControl;
    bool Virtualized;  // the archive holds the VirtualStore's a.ini and v.ini
    bool Noted;        // standard error says the VirtualStore's files were not exported
  };
  const Row Rows[] = {
      {"a 32-bit program without a level", "kvd32.exe", ProgramFiles, 1, true, false},
      {"a program that declares its level", "kvd32-level.exe", ProgramFiles, 1, false, true},
      {"a 64-bit program", "kvd64.exe", ProgramFiles, 1, false, true},
      {"user account control switched off", "kvd32.exe", ProgramFiles, 0, false, true},
      {"not under a redirected folder", "kvd32.exe", Out->Path(), 1, false, false},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    Control.Set(R.UserAccountControl);
    const TProtectedInstallation Quarven(R.Image, R.Parent);
    ASSERT_TRUE(FileExists(Quarven.Folder + "kvd.exe")) << "made by make_kvd_images.sh";
    Quarven.Add(Quarven.Folder, "a.ini", "[original]");
    Quarven.Add(Quarven.Folder, "samples\\s.xml", "<s/>");
    Quarven.Add(Quarven.Store, "a.ini", "[as Quarven saved it]");
    Quarven.Add(Quarven.Store, "v.ini", "[only in the VirtualStore]");
    const std::string Installation = Quarven.Folder.substr(0, Quarven.Folder.size() - 1);
    const std::string Archive = Out->Path() + "vs.QvZip";
    TProgramRun List = RunExporter("/installdir=\"" + Installation + "\" /list");
    TProgramRun Run = RunExporter("/installdir=\"" + Installation + "\" /silent /archive=\"" + Archive + "\"");
    EXPECT_EQ(Run.ExitCode, 0u) << Run.Out << Run.Err;
    if (R.Virtualized) {
      ExpectEntries(Archive, {{"a.ini", "[as Quarven saved it]"}, {"samples/s.xml", "<s/>"}, {"v.ini", "[only in the VirtualStore]"}});
      EXPECT_NE(List.Out.find("a.ini\t21\tVirtualStore\r\n"), std::string::npos) << List.Out;
      EXPECT_NE(List.Out.find("v.ini\t26\tVirtualStore\r\n"), std::string::npos) << List.Out;
      EXPECT_NE(List.Out.find("samples/s.xml\t4\r\n"), std::string::npos) << List.Out;
    } else {
      ExpectEntries(Archive, {{"a.ini", "[original]"}, {"samples/s.xml", "<s/>"}});
      EXPECT_EQ(List.Out.find("VirtualStore"), std::string::npos) << List.Out;
    }
    EXPECT_EQ(Run.Err, R.Noted ? "Note: 2 settings files in the VirtualStore folder " + Quarven.Store +
                                     " were not exported: Quarven no longer reads them.\r\n"
                               : std::string())
        << Run.Err;
    DeleteFileA(Archive.c_str());
  }
}

TEST_F(Unattended, AKvdIniThatOnlyTheVirtualStoreHoldsNamesTheDataFolder) {
  const TUserAccountControl Control(1);
  const TProtectedInstallation Quarven("kvd32.exe", GetSpecialFolder(0x0026));
  TTempFolder Data("qvvsdata");
  Data.AddFile("d.ini", "[data]");
  Quarven.Add(Quarven.Folder, "a.ini", "[installation]");
  Quarven.Add(Quarven.Store, "KVD.INI", "[FilePaths]\r\nDataFilePath=" + Data.Path() + "\r\n");
  const std::string Archive = Out->Path() + "vsdata.QvZip";
  TProgramRun Run = RunExporter("/installdir=\"" + Quarven.Folder.substr(0, Quarven.Folder.size() - 1) +
                                "\" /silent /archive=\"" + Archive + "\"");
  EXPECT_EQ(Run.ExitCode, 0u) << Run.Out << Run.Err;
  EXPECT_NE(Run.Out.find("settings files from " + Data.Path() + ")"), std::string::npos) << Run.Out;
  ExpectEntries(Archive, {{"d.ini", "[data]"}});
}

namespace {
// The volume label of the drive whose root is Root ("A:\\").
std::string VolumeLabel(const std::string& Root) {
  char Label[MAX_PATH + 1] = {};
  GetVolumeInformationA(Root.c_str(), Label, sizeof Label, nullptr, nullptr, nullptr, nullptr, 0);
  return Label;
}
}  // namespace

TEST_F(Unattended, AnArchiveOnARemovableDriveIsOnePlainArchiveAndAFullOneSaysSo) {
  // A: is a removable drive with room; R: a removable drive of 1 MB (export_cases.sh).
  ASSERT_EQ(GetDriveTypeA("A:\\"), static_cast<UINT>(DRIVE_REMOVABLE)) << "set up by the Wine session";
  const std::string Archive = "A:\\stick settings.QvZip";
  const std::string Label = VolumeLabel("A:\\");
  for (int Run = 0; Run < 2; ++Run) {
    SCOPED_TRACE(Run);
    TProgramRun Result = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
    EXPECT_EQ(Result.ExitCode, 0u) << Result.Out << Result.Err;
    EXPECT_EQ(ReadFileBytes(Archive).substr(0, 4), "PK\x03\x04");
    EXPECT_EQ(StoredNames(*ReadBack(Archive)), (std::vector<std::string>{"plot.xml", "kvd.ini", "samples/s.ini"}));
  }
  EXPECT_EQ(VolumeLabel("A:\\"), Label);
  DeleteFileA(Archive.c_str());
  if (!DriveMapped('R')) {
    std::printf("skipped the full removable drive: it is not mapped (mounting needs root)\n");
    return;
  }
  ASSERT_EQ(GetDriveTypeA("R:\\"), static_cast<UINT>(DRIVE_REMOVABLE));
  Install->AddFile("photo.jpg", RandomBytes(2 << 20, 13));  // more than the drive holds
  const std::string FullLabel = VolumeLabel("R:\\");
  const std::vector<std::string> Before = FilesOf("R:\\");
  TProgramRun Full = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=R:\\settings.QvZip");
  EXPECT_EQ(Full.ExitCode, 1u) << Full.Out << Full.Err;
  EXPECT_EQ(Full.Err.rfind("Export failed: There is not enough space on drive R: to write the archive", 0), 0u)
      << Full.Err;
  EXPECT_EQ(VolumeLabel("R:\\"), FullLabel);
  EXPECT_EQ(FilesOf("R:\\"), Before);
}

TEST_F(Unattended, TheInstallationReachedThroughAnotherNameIsRefusedAsTheArchivesPlace) {
  const std::string Refused = "The archive \"";
  // Another drive letter for the installation's folder (as "subst" or a mapped drive makes
  // one), and a link to it in the output folder.
  const std::string Drive = UnixPathOf("C:\\") + "../dosdevices/s:";
  const std::string Link = Out->Path() + "link";
  for (const std::string& Name : {Drive, UnixPathOf(Out->Path()) + "link"}) {
    PROCESS_INFORMATION MakeLink = StartUnixProgram("/bin/ln -sfn \"" + UnixPathOf(Folder) + "\" \"" + Name + "\"");
    EndOf(MakeLink);
  }
  // start /unix does not wait for the program it starts.
  for (const ULONGLONG Deadline = GetTickCount64() + 10000;
       (!DirectoryExists("S:\\samples") || !DirectoryExists(Link)) && GetTickCount64() < Deadline;) {
    Sleep(20);
  }
  ASSERT_TRUE(DirectoryExists("S:\\samples")) << "the drive was not made";
  ASSERT_TRUE(DirectoryExists(Link)) << "the link was not made";
  for (const std::string& Archive : {std::string("S:\\settings.QvZip"), std::string("S:\\samples\\settings.QvZip"),
                                     Link + "\\settings.QvZip"}) {
    SCOPED_TRACE(Archive);
    TProgramRun Run = RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Archive + "\"");
    EXPECT_EQ(Run.ExitCode, 2u) << Run.Out << Run.Err;
    EXPECT_EQ(Run.Err.rfind(Refused + Archive + "\" would lie in the installation folder", 0), 0u) << Run.Err;
    EXPECT_FALSE(FileExists(Archive));
  }
  PROCESS_INFORMATION RemoveLinks = StartUnixProgram("/bin/rm \"" + Drive + "\" \"" + UnixPathOf(Out->Path()) + "link\"");
  EndOf(RemoveLinks);
  // Gone before the output folder is removed, which would otherwise go through the link.
  for (const ULONGLONG Deadline = GetTickCount64() + 10000; DirectoryExists(Link) && GetTickCount64() < Deadline;) {
    Sleep(20);
  }
  EXPECT_FALSE(DirectoryExists(Link));
}
