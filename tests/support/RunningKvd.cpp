#include "RunningKvd.h"

#include "ProgramRun.h"

std::string PlaceKvdStandIn(const std::string& Folder) {
  const std::string Image = Folder + "kvd.exe";
  CopyFileA((TestProgramFolder() + "kvdstandin.exe").c_str(), Image.c_str(), FALSE);
  return Image;
}

TRunningKvd::TRunningKvd(const std::string& Image) {
  STARTUPINFOA Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Info{};
  std::string CommandLine = "\"" + Image + "\"";
  if (!CreateProcessA(Image.c_str(), CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup,
                      &Info)) {
    return;
  }
  CloseHandle(Info.hThread);
  FProcess.Reset(Info.hProcess);
  FId = Info.dwProcessId;
}

void TRunningKvd::End() {
  if (!FProcess) return;
  TerminateProcess(FProcess.Get(), 0);
  // TerminateProcess returns before the process has gone, so End waits for it, ten seconds at
  // most.
  WaitForSingleObject(FProcess.Get(), 10000);
  FProcess.Reset();
}
