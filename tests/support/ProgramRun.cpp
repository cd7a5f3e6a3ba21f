/*
 * Starts a program with its output and error going into two pipes, and gathers both texts until it
 * ends or its time is up. The loop in RunProgram takes turns between a short wait for the process
 * and emptying the pipes.
 */
#include "ProgramRun.h"

namespace {
struct TPipe {
  HANDLE Read = nullptr, Write = nullptr;
  TPipe() {
    SECURITY_ATTRIBUTES Inherit{sizeof Inherit, nullptr, TRUE};
    CreatePipe(&Read, &Write, &Inherit, 0);
    // Both ends were created inheritable; the read end is for this process alone.
    SetHandleInformation(Read, HANDLE_FLAG_INHERIT, 0);
  }
  ~TPipe() {
    if (Read) CloseHandle(Read);
    if (Write) CloseHandle(Write);
  }
  void CloseWriteEnd() {
    CloseHandle(Write);
    // Cleared so that the destructor does not close the handle a second time.
    Write = nullptr;
  }
  // Appends what the pipe holds now, without waiting for more.
  void Drain(std::string& Text) const {
    DWORD Available = 0;
    char Buffer[4096];
    // ReadFile would wait on an empty pipe, so it is called only when bytes are there.
    while (PeekNamedPipe(Read, nullptr, 0, nullptr, &Available, nullptr) && Available > 0) {
      DWORD Got = 0;
      if (!ReadFile(Read, Buffer, sizeof Buffer, &Got, nullptr) || Got == 0) break;
      Text.append(Buffer, Got);
    }
  }
};
}  // namespace

TProgramRun RunProgram(const std::string& Program, const std::string& Arguments, DWORD TimeoutMs) {
  TPipe Out, Err;
  STARTUPINFOA Startup{};
  Startup.cb = sizeof Startup;
  Startup.dwFlags = STARTF_USESTDHANDLES;
  Startup.hStdOutput = Out.Write;
  Startup.hStdError = Err.Write;
  Startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION Info{};
  // The program is found from the command line itself, so quotes keep a path with spaces together.
  std::string CommandLine = "\"" + Program + "\" " + Arguments;
  TProgramRun Run;
  const BOOL Started =
      CreateProcessA(nullptr, CommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &Startup, &Info);
  Out.CloseWriteEnd();
  Err.CloseWriteEnd();
  // ExitCode keeps its initial 999.
  if (!Started) return Run;
  // The pipes are emptied while the program runs, so that it never waits on a full one.
  const ULONGLONG Deadline = GetTickCount64() + TimeoutMs;
  while (WaitForSingleObject(Info.hProcess, 20) == WAIT_TIMEOUT) {
    Out.Drain(Run.Out);
    Err.Drain(Run.Err);
    if (GetTickCount64() > Deadline) {
      TerminateProcess(Info.hProcess, 998);
      WaitForSingleObject(Info.hProcess, 5000);
      Run.Err += "\n(the program did not end within the time limit)";
      break;
    }
  }
  // Takes what was written between the last round and the program's end.
  Out.Drain(Run.Out);
  Err.Drain(Run.Err);
  GetExitCodeProcess(Info.hProcess, &Run.ExitCode);
  CloseHandle(Info.hProcess);
  CloseHandle(Info.hThread);
  return Run;
}

std::string TestProgramFolder() {
  char Own[MAX_PATH];
  std::string Path(Own, GetModuleFileNameA(nullptr, Own, MAX_PATH));
  return Path.substr(0, Path.find_last_of('\\') + 1);
}
