// Names and places in the unattended export: files the archive cannot hold by their names,
// places for the archive that would harm a file or cannot be written, the settings folder
// wherever the script runs.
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
