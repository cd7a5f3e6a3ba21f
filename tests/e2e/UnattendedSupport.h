// What the tests of the unattended program share: the program run as a script runs it, a
// fresh installation and output folder for each test, and the looks into folders, archives
// and processes that they make.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Handles.h"
#include "ProgramRun.h"
#include "TempFolder.h"

// The exporter run with Arguments, its output and exit code.
TProgramRun RunExporter(const std::string& Arguments);

// A fresh installation (kvd.exe, kvd.ini, plot.xml, samples\s.ini) in Install, Folder its
// path without the final backslash, and an empty output folder Out.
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

// An empty archive from an earlier run.
extern const std::string OldArchiveBytes;
// An empty ZIP file whose end record carries Comment.
std::string ZipWithComment(const std::string& Comment);
// Files of Folder whose names start with Prefix ("QVZ" for new archives, "VMS" for work files).
std::vector<std::string> FilesStartingWith(const std::string& Folder, const std::string& Prefix);
// Every file of Folder, sorted.
std::vector<std::string> FilesOf(const std::string& Folder);
bool DriveMapped(char Letter);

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

// A stored name and the bytes its entry must hold.
using TEntries = std::vector<std::pair<std::string, std::string>>;
// The archive at Path holds exactly Expected, in order: names, sizes and CRC-32.
void ExpectEntries(const std::string& Path, const TEntries& Expected);
size_t CountOf(const std::string& Text, const std::string& Part);

// A run started as the Run box or a shortcut starts it: no console; no standard handles,
// or standard output and error both to the file Output (as the console twin's are when a
// script redirects them).
struct TConsolelessRun {
  DWORD ExitCode = 999;
  std::vector<std::string> Boxes;  // the texts of the message boxes it showed, each answered with OK
};
TConsolelessRun RunExporterWithoutConsole(const std::string& Arguments, const std::string& Output = std::string());

// Starts the exporter without waiting for it.
PROCESS_INFORMATION StartExporter(const std::string& Arguments);
// Waits for the process to end (at most TimeoutMs) and returns its exit code.
DWORD EndOf(PROCESS_INFORMATION& Info, DWORD TimeoutMs = 60000);
// Waits until Folder holds a file whose name starts with Prefix, or the process ends.
bool AppearsWhileRunning(const std::string& Folder, const std::string& Prefix, HANDLE Process);
// A process held still (suspended) from construction until Resume or destruction, so that
// it stays at one point of its work while a test looks or acts, however fast or loaded the
// machine is.
class THeldProcess {
public:
  explicit THeldProcess(DWORD ProcessId);
  ~THeldProcess() { Resume(); }
  THeldProcess(const THeldProcess&) = delete;
  THeldProcess& operator=(const THeldProcess&) = delete;
  bool HoldsAny() const { return FProcessHeld || !FThreads.empty(); }
  void Resume();

private:
  bool HoldThreadsNotYetSeen(DWORD ProcessId);
  TKernelHandle FProcess;
  bool FProcessHeld = false;
  std::vector<DWORD> FSeen;  // ids of the threads met in the lists, held or ended
  std::vector<TKernelHandle> FThreads;
};

// The size of the new archive's file (QVZxxxx.tmp) in Folder as a listing of the folder
// shows it; -1 while there is none.
int64_t NewArchiveSize(const std::string& Folder);
// Looks at the new archive in Folder about every millisecond until its size satisfies
// Reached, and holds the process there at once; nullptr when the process ends first or
// 30 s pass.
std::unique_ptr<THeldProcess> HoldWhenNewArchive(const std::string& Folder, const PROCESS_INFORMATION& Process,
                                                 const std::function<bool(int64_t Size)>& Reached);
// The path below Wine of a Windows path.
std::string UnixPathOf(const std::string& Path);
// Starts a program of the system below Wine (start /unix) without waiting for it; start
// does not wait for the program either.
PROCESS_INFORMATION StartUnixProgram(const std::string& CommandLine);
