// The console twin of the window program: MoveQUARVENFiles.com. Typed at a command prompt
// without its extension, "MoveQUARVENFiles" runs this one first (.COM comes before .EXE in
// PATHEXT). A window program returns to the prompt at once and its exit code is lost; this
// one starts MoveQUARVENFiles.exe from its own folder with the same arguments, the same
// console and standard handles, waits for it, and ends with its exit code, so that a
// script's %ERRORLEVEL% is the export's.
#include <windows.h>

#include <string>

namespace {
// The command line after the program's own name, as Windows reads that name: up to the
// next quote when it starts with one, else up to the first blank. The blank stays.
std::wstring ArgumentsOf(const std::wstring& Line) {
  size_t End = 0;
  if (!Line.empty() && Line[0] == L'"') {
    End = Line.find(L'"', 1);
    End = End == std::wstring::npos ? Line.size() : End + 1;
  } else {
    End = Line.find_first_of(L" \t");
    if (End == std::wstring::npos) End = Line.size();
  }
  return Line.substr(End);
}

// The window program beside this one: the same full path with ".exe" for ".com". Started by
// its full path, never by its bare name, so that no other folder's program can stand in.
std::wstring WindowProgram() {
  std::wstring Path(32768, L'\0');
  const DWORD Length = GetModuleFileNameW(nullptr, Path.data(), static_cast<DWORD>(Path.size()));
  if (Length == 0 || Length >= Path.size()) return std::wstring();
  Path.resize(Length);
  const size_t Dot = Path.find_last_of(L'.');
  const size_t Folder = Path.find_last_of(L"\\/");
  if (Dot == std::wstring::npos || (Folder != std::wstring::npos && Dot < Folder)) return std::wstring();
  return Path.substr(0, Dot) + L".exe";
}

void SayOnError(const std::wstring& Text) {
  HANDLE Err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD Mode = 0, Written = 0;
  const std::wstring Line = Text + L"\r\n";
  if (GetConsoleMode(Err, &Mode)) {
    WriteConsoleW(Err, Line.data(), static_cast<DWORD>(Line.size()), &Written, nullptr);
  } else {
    // A file or pipe gets the text in the system's code page, as the window program writes
    // its own: the path may hold any character (cut to its low byte, 表 would read "h").
    const int Length = static_cast<int>(Line.size());
    const int Size = WideCharToMultiByte(CP_ACP, 0, Line.data(), Length, nullptr, 0, nullptr, nullptr);
    std::string Ansi(Size > 0 ? static_cast<size_t>(Size) : 0, '\0');
    if (Size > 0) WideCharToMultiByte(CP_ACP, 0, Line.data(), Length, Ansi.data(), Size, nullptr, nullptr);
    WriteFile(Err, Ansi.data(), static_cast<DWORD>(Ansi.size()), &Written, nullptr);
  }
}

// Ctrl+C and Ctrl+Break reach both programs on the console: the window program stops its
// export and ends with its own exit code, which this one waits for and passes on.
BOOL WINAPI WaitForTheProgram(DWORD Event) { return Event == CTRL_C_EVENT || Event == CTRL_BREAK_EVENT; }
}  // namespace

int main() {
  const std::wstring Program = WindowProgram();
  if (Program.empty()) {
    SayOnError(L"MoveQUARVENFiles.com cannot tell its own file name.");
    return 1;
  }
  std::wstring CommandLine = L"\"" + Program + L"\"" + ArgumentsOf(GetCommandLineW());
  SetConsoleCtrlHandler(WaitForTheProgram, TRUE);
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  Startup.dwFlags = STARTF_USESTDHANDLES;
  Startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  Startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  Startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION Process{};
  if (!CreateProcessW(Program.c_str(), CommandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &Startup,
                      &Process)) {
    const DWORD Error = GetLastError();
    SayOnError(L"MoveQUARVENFiles.com cannot start \"" + Program + L"\" (system error " + std::to_wstring(Error) +
               L"): it must lie in the same folder.");
    return 1;
  }
  CloseHandle(Process.hThread);
  WaitForSingleObject(Process.hProcess, INFINITE);
  DWORD ExitCode = 1;
  GetExitCodeProcess(Process.hProcess, &ExitCode);
  CloseHandle(Process.hProcess);
  return static_cast<int>(ExitCode);
}
