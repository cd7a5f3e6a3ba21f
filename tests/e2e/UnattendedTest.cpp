// The program run unattended, as an IT department's script runs it: the switches, their
// output on redirected standard output and error, and the exit codes.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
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
#include "UnattendedSupport.h"
#include "VirtualStore.h"
#include "ZipRecords.h"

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
      {"/verify=\"" + Out->Path() + "missing.QvZip\" /silent", 1, ""},
      {"/verify=\"" + Out->Path() + "missing.QvZip\"", 1, "The archive cannot be checked"},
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

// An archive carried to the new computer is checked as the export checks its own: sound,
// damaged on the way (a byte, a copy cut short) or no archive at all, each with its exit
// code and the entry at fault. Nothing is written.
TEST_F(Unattended, VerifyChecksACarriedArchiveAndNamesTheFirstDamage) {
  const std::string Sound = Out->Path() + "sound.QvZip";
  ASSERT_EQ(RunExporter("/installdir=\"" + Folder + "\" /silent /archive=\"" + Sound + "\"").ExitCode, 0u);
  const std::string Bytes = ReadFileBytes(Sound);
  std::string Flipped = Bytes;
  Flipped[30 + 8 + 2] ^= 0x20;  // inside the deflated data of plot.xml, the first entry
  const struct {
    const char* What;
    std::string Content;
    DWORD ExitCode;
    std::string Says;  // on standard output when sound, else on standard error
  } Rows[] = {
      {"sound", Bytes, 0, "Archive checked: 3 settings files, sound\r\n"},
      {"a byte changed", Flipped, 1, "is damaged (plot.xml: "},
      {"cut short", Bytes.substr(0, Bytes.size() / 2), 1, "is damaged (the archive: it has no end record"},
      {"no archive", "[Settings]\r\n", 1, "is not an archive"},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.What);
    const std::string Carried = Out->AddFile("carried.QvZip", R.Content);
    TProgramRun Run = RunExporter("/verify=\"" + Carried + "\" /silent");
    EXPECT_EQ(Run.ExitCode, R.ExitCode) << Run.Out << Run.Err;
    EXPECT_NE((R.ExitCode == 0 ? Run.Out : Run.Err).find(R.Says), std::string::npos) << Run.Out << Run.Err;
    EXPECT_EQ(ReadFileBytes(Carried), R.Content);
  }
  EXPECT_EQ(FilesOf(Out->Path()), (std::vector<std::string>{"carried.QvZip", "sound.QvZip"}));
}

namespace {
// An archive of stored entries {name, data}, laid out as the save lays it out.
std::string StoredArchive(const std::vector<std::pair<std::string, std::string>>& Entries) {
  TMemoryStream S, Directory;
  for (const auto& [Name, Data] : Entries) {
    TCvZipDirectoryFileHeader H;
    H.VersionNeededToExtract = 20;
    uint32_t Crc = Crc32Start;
    UpdateCrc32(Crc, Data.data(), static_cast<int32_t>(Data.size()));
    H.CRC32 = ~Crc;
    H.CompressedSize = H.UncompressedSize = static_cast<uint32_t>(Data.size());
    H.SetFileName(Name);
    H.RelativeOffsetOfLocalHeader = static_cast<uint32_t>(S.Position());
    TCvZipLocalFileHeader(H).SaveToStream(S);
    S.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
    H.SaveToStream(Directory);
  }
  TCvZipDirectoryFileFooter Footer;
  Footer.EntriesOnThisDisk = Footer.TotalEntries = static_cast<uint16_t>(Entries.size());
  Footer.CentralDirectoryOffset = static_cast<uint32_t>(S.Position());
  Footer.CentralDirectorySize = static_cast<uint32_t>(Directory.Size());
  S.CopyFrom(Directory, 0);
  Footer.SaveToStream(S);
  return std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
}

// kvd.ini of "A=1\r\n", written by Python's zipfile with force_zip64=True: Zip64 sizes in
// its local header.
const char Zip64FromPython[] =
    "\x50\x4b\x03\x04\x2d\x00\x00\x00\x00\x00\x00\x00\x21\x00\x6c\xbe\x22\xd1\xff\xff\xff\xff\xff\xff\xff\xff\x07\x00"
    "\x14\x00\x6b\x76\x64\x2e\x69\x6e\x69\x01\x00\x10\x00\x05\x00\x00\x00\x00\x00\x00\x00\x05\x00\x00\x00\x00\x00\x00"
    "\x00\x41\x3d\x31\x0d\x0a\x50\x4b\x01\x02\x2d\x03\x2d\x00\x00\x00\x00\x00\x00\x00\x21\x00\x6c\xbe\x22\xd1\x05\x00"
    "\x00\x00\x05\x00\x00\x00\x07\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x01\x00\x00\x00\x00\x6b\x76\x64\x2e"
    "\x69\x6e\x69\x50\x4b\x05\x06\x00\x00\x00\x00\x01\x00\x01\x00\x35\x00\x00\x00\x3e\x00\x00\x00\x00\x00";
}  // namespace

// A carried archive whose bytes are sound but which a restore must not write is refused
// with the entry and why, without the advice to copy it again; so is a Zip64 archive.
TEST_F(Unattended, VerifyRefusesAnArchiveThatARestoreMustNotWrite) {
  const struct {
    const char* What;
    std::string Content;
    std::string Says;  // on standard error
  } Rows[] = {
      {"..\\", StoredArchive({{"kvd.ini", "A=1"}, {"..\\..\\evil.ini", "x"}}),
       "must not be restored (..\\..\\evil.ini: its name leaves the settings folder (\"..\"))"},
      {"a drive", StoredArchive({{"C:\\Windows\\evil.ini", "x"}}), "(C:\\Windows\\evil.ini: its name has a drive)"},
      {"a device", StoredArchive({{"CON", "x"}}), "(CON: its name \"CON\" is a device's)"},
      {"twice", StoredArchive({{"a.ini", "1"}, {"A.ini", "2"}}), "(A.ini: a second entry has this name"},
      {"no entries", StoredArchive({}), "(the archive: it holds no settings file)"},
      {"Zip64", std::string(Zip64FromPython, sizeof Zip64FromPython - 1),
       "is a kind of ZIP archive that this program does not write or read (kvd.ini: its sizes are written for "
       "entries beyond 4 GB (Zip64))"},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.What);
    const std::string Carried = Out->AddFile("carried.QvZip", R.Content);
    TProgramRun Run = RunExporter("/verify=\"" + Carried + "\" /silent");
    EXPECT_EQ(Run.ExitCode, 1u) << Run.Out << Run.Err;
    EXPECT_NE(Run.Err.find(R.Says), std::string::npos) << Run.Err;
    EXPECT_EQ(Run.Err.find("copy it again"), std::string::npos) << Run.Err;
    EXPECT_EQ(Run.Out, "");
  }
}

// Only a file on a disk is read: a folder, a device and a pipe whose server never writes
// are named for what they are, at once.
TEST_F(Unattended, VerifyReadsOnlyAFileOnADisk) {
  const std::string PipeName = Format("\\\\.\\pipe\\qvverify%d", static_cast<int64_t>(GetCurrentProcessId()));
  TFileHandle Pipe(CreateNamedPipeA(PipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                                    nullptr));
  ASSERT_TRUE(Pipe.Get() != INVALID_HANDLE_VALUE) << GetLastError();
  const struct {
    const char* What;
    std::string Path;
    std::string Says;
  } Rows[] = {
      {"a folder", Folder, "\"" + Folder + "\" is a folder, not an archive file"},
      {"a pipe", PipeName, "\"" + PipeName + "\" is a pipe, not an archive file"},
      {"a device", "\\\\.\\NUL", "is a device, not an archive file"},
  };
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.What);
    const ULONGLONG Start = GetTickCount64();
    TProgramRun Run = RunProgram(TestProgramFolder() + "MoveQUARVENFiles.exe", "/verify=\"" + R.Path + "\" /silent", 20000);
    EXPECT_LT(GetTickCount64() - Start, 10000u);
    EXPECT_EQ(Run.ExitCode, 1u) << Run.Out << Run.Err;
    EXPECT_NE(Run.Err.find(R.Says), std::string::npos) << Run.Err;
  }
}

// The console twin MoveQUARVENFiles.com, which a prompt or a script runs for
// "MoveQUARVENFiles", starts the window program and passes on its output and exit code.
TEST_F(Unattended, TheConsoleTwinPassesOnTheProgramsOutputAndExitCode) {
  const std::string Twin = TestProgramFolder() + "MoveQUARVENFiles.com";
  TProgramRun Listed = RunProgram(Twin, "/installdir=\"" + Folder + "\" /list");
  EXPECT_EQ(Listed.ExitCode, 0u) << Listed.Err;
  EXPECT_EQ(Listed.Out, "plot.xml\t3000\r\nkvd.ini\t13\r\nsamples/s.ini\t1\r\n");
  const std::string NoInstallation = Out->Path().substr(0, Out->Path().size() - 1);
  TProgramRun Wrong = RunProgram(Twin, "/installdir=\"" + NoInstallation + "\" /silent");
  EXPECT_EQ(Wrong.ExitCode, 2u);
  EXPECT_NE(Wrong.Err.find("does not hold kvd.exe"), std::string::npos) << Wrong.Err;
  // As a script names it, without the extension: %ERRORLEVEL% is the export's.
  const std::string Archive = Out->Path() + "twin.QvZip";
  const std::string Batch = Out->AddFile(
      "export.bat", "@cd /d \"" + TestProgramFolder() + "\"\r\n@MoveQUARVENFiles /installdir=\"" + Folder +
                        "\" /silent /archive=\"" + Archive + "\"\r\n@echo errorlevel %ERRORLEVEL%\r\n");
  char System[MAX_PATH];
  const std::string Cmd = std::string(System, GetSystemDirectoryA(System, MAX_PATH)) + "\\cmd.exe";
  TProgramRun Scripted = RunProgram(Cmd, "/c \"" + Batch + "\"", 30000);
  EXPECT_NE(Scripted.Out.find("Archive written and checked: " + Archive), std::string::npos) << Scripted.Out;
  EXPECT_NE(Scripted.Out.find("errorlevel 0"), std::string::npos) << Scripted.Out;
}

// Alone in a folder, the twin says that it cannot start the window program; with its
// standard error redirected, the folder's name comes in the system's code page.
TEST_F(Unattended, TheConsoleTwinAloneNamesItsFolderInTheCodePage) {
  if (GetACP() != 1252) GTEST_SKIP() << "the folder's name is written for code page 1252";
  // The euro sign is 0x80 in 1252; cut to its low byte, U+20AC would read 0xAC.
  const std::string Alone = Out->AddFolder("twin \x80");
  const std::string Twin = Alone + "MoveQUARVENFiles.com";
  ASSERT_TRUE(CopyFileA((TestProgramFolder() + "MoveQUARVENFiles.com").c_str(), Twin.c_str(), TRUE));
  const TProgramRun Run = RunProgram(Twin, "/?");
  EXPECT_EQ(Run.ExitCode, 1u);
  EXPECT_EQ(Run.Err, "MoveQUARVENFiles.com cannot start \"" + Alone +
                         "MoveQUARVENFiles.exe\" (system error 2): it must lie in the same folder.\r\n");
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
