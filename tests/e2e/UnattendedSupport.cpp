// What the tests of the unattended program share (see UnattendedSupport.h).
#include "UnattendedSupport.h"

#include <tlhelp32.h>

#include <algorithm>

#include "ArchiveTestSupport.h"
#include "Crc32.h"
#include "Handles.h"

TProgramRun RunExporter(const std::string& Arguments) {
  return RunProgram(TestProgramFolder() + "MoveQUARVENFiles.exe", Arguments);
}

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
DWORD EndOf(PROCESS_INFORMATION& Info, DWORD TimeoutMs) {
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

namespace {
// NtSuspendProcess and NtResumeProcess of ntdll: one request that stops or restarts every
// thread of a process.
using TProcessCall = LONG(NTAPI*)(HANDLE Process);
TProcessCall NtdllProcessCall(const char* Name) {
  return reinterpret_cast<TProcessCall>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), Name)));
}
}  // namespace

THeldProcess::THeldProcess(DWORD ProcessId) : FProcess(OpenProcess(PROCESS_SUSPEND_RESUME, FALSE, ProcessId)) {
  // The whole process first, in one request: the writing of a new archive of 60 MB is over
  // in some 40 ms here, and listing and holding the threads one by one takes 2 to 5 ms.
  const TProcessCall SuspendProcess = NtdllProcessCall("NtSuspendProcess");
  FProcessHeld = FProcess && SuspendProcess && SuspendProcess(FProcess.Get()) >= 0;
  // Then every thread on its own count, through the documented calls. SuspendThread only
  // asks a thread to stop, and one that has not stopped yet may start another thread: the
  // list is taken again, a moment after the last thread newly held, until it shows no
  // thread that was not there before. (Waiting for each thread to stop through
  // GetThreadContext is no way: under Wine 8 it never returned for one thread of the
  // export in about one hold of ten.)
  while (HoldThreadsNotYetSeen(ProcessId)) Sleep(20);
}

void THeldProcess::Resume() {
  for (const TKernelHandle& Thread : FThreads) ResumeThread(Thread.Get());
  FThreads.clear();
  const TProcessCall ResumeProcess = NtdllProcessCall("NtResumeProcess");
  if (FProcessHeld && ResumeProcess) ResumeProcess(FProcess.Get());
  FProcessHeld = false;
}

// Holds every thread of the process that a fresh list shows and that no earlier list
// showed; false when there was none.
bool THeldProcess::HoldThreadsNotYetSeen(DWORD ProcessId) {
  const TFileHandle Snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!Snapshot) return false;
  THREADENTRY32 Entry{};
  Entry.dwSize = sizeof Entry;
  bool Found = false;
  for (BOOL More = Thread32First(Snapshot.Get(), &Entry); More; More = Thread32Next(Snapshot.Get(), &Entry)) {
    if (Entry.th32OwnerProcessID != ProcessId ||
        std::find(FSeen.begin(), FSeen.end(), Entry.th32ThreadID) != FSeen.end()) {
      continue;
    }
    FSeen.push_back(Entry.th32ThreadID);
    Found = true;
    TKernelHandle Thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, Entry.th32ThreadID));
    if (Thread && SuspendThread(Thread.Get()) != static_cast<DWORD>(-1)) FThreads.push_back(std::move(Thread));
  }
  return Found;
}

int64_t NewArchiveSize(const std::string& Folder) {
  WIN32_FIND_DATAA Data;
  const TFindHandle Find(FindFirstFileA((Folder + "QVZ*").c_str(), &Data));
  if (!Find) return -1;
  return static_cast<int64_t>(Data.nFileSizeHigh) << 32 | Data.nFileSizeLow;
}

std::unique_ptr<THeldProcess> HoldWhenNewArchive(const std::string& Folder, const PROCESS_INFORMATION& Process,
                                                 const std::function<bool(int64_t Size)>& Reached) {
  const ULONGLONG Deadline = GetTickCount64() + 30000;
  while (!Reached(NewArchiveSize(Folder))) {
    if (GetTickCount64() > Deadline || WaitForSingleObject(Process.hProcess, 1) != WAIT_TIMEOUT) return nullptr;
  }
  return std::make_unique<THeldProcess>(Process.dwProcessId);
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

namespace {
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

}  // namespace

TConsolelessRun RunExporterWithoutConsole(const std::string& Arguments, const std::string& Output) {
  // The test's own console, if it has one, would be attached to by the program.
  FreeConsole();
  STARTUPINFOA Startup{};
  Startup.cb = sizeof Startup;
  Startup.dwFlags = STARTF_USESTDHANDLES;  // all three null, unless Output is given
  TFileHandle Redirected;
  if (!Output.empty()) {
    SECURITY_ATTRIBUTES Inherited{sizeof Inherited, nullptr, TRUE};
    Redirected.Reset(CreateFileA(Output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &Inherited,
                                 CREATE_ALWAYS, 0, nullptr));
    Startup.hStdOutput = Startup.hStdError = Redirected.Get();
  }
  PROCESS_INFORMATION Info{};
  std::string CommandLine = "\"" + TestProgramFolder() + "MoveQUARVENFiles.exe\" " + Arguments;
  TConsolelessRun Run;
  if (!CreateProcessA(nullptr, CommandLine.data(), nullptr, nullptr, Redirected ? TRUE : FALSE, DETACHED_PROCESS, nullptr, nullptr,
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
