// The program run unattended, as an IT department's script runs it: output on redirected
// standard output and error, and the exit code.
#include <gtest/gtest.h>
#include <windows.h>

#include "ArchiveTestSupport.h"
#include "ExportRun.h"
#include "Handles.h"
#include "ProgramRun.h"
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

TEST_F(Unattended, SilentExportWritesTheArchiveAndSaysWhere) {
  const std::string Archive = Out->Path() + "settings.QvZip";
  TProgramRun Run = RunExporter("/INSTALLDIR=\"" + Folder + "\" /Silent /archive=\"" + Archive + "\"");
  EXPECT_EQ(Run.ExitCode, 0u) << Run.Err;
  EXPECT_NE(Run.Out.find("Archive written: " + Archive), std::string::npos) << Run.Out;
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
      {"/installdir=\"" + Folder + "\" /silent /archive=\"" + Out->Path() + "missing\\x.QvZip\"", 1, "Export failed: "},
  };
  for (const Row& R : Rows) {
    TProgramRun Run = RunExporter(R.Arguments);
    EXPECT_EQ(Run.ExitCode, R.ExitCode) << R.Arguments;
    EXPECT_EQ(Run.Err.rfind(R.ErrorStart, 0), 0u) << R.Arguments << "\n" << Run.Err;
  }
  TProgramRun Help = RunExporter("/?");
  EXPECT_EQ(Help.ExitCode, 0u);
  EXPECT_EQ(Help.Out.rfind("Usage: MoveQUARVENFiles", 0), 0u);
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
