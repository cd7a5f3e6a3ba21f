// Running processes through a Toolhelp snapshot, and their program files through
// QueryFullProcessImageNameA.
#include <windows.h>
// after windows.h
#include <tlhelp32.h>

#include <algorithm>
#include <vector>

#include "Archive.h"
#include "ArchiveErrors.h"
#include "Files.h"
#include "Handles.h"
#include "RunningProcesses.h"
#include "TextCompare.h"

namespace {
// Path as one spelling of its file: full, with backslashes, in its long form. The long
// form needs the file to exist; otherwise the full path is as far as it goes.
std::string CanonicalPath(const std::string& Given) {
  const std::string Path = FullPathOf(ReplaceSeparators(Given, '/', '\\'));
  std::vector<char> Long(MAX_PATH);
  DWORD Length = GetLongPathNameA(Path.c_str(), Long.data(), static_cast<DWORD>(Long.size()));
  if (Length >= Long.size()) {
    Long.resize(Length + 1);
    Length = GetLongPathNameA(Path.c_str(), Long.data(), static_cast<DWORD>(Long.size()));
  }
  return Length > 0 && Length < Long.size() ? std::string(Long.data(), Length) : Path;
}

// The program file of process Id, or empty when the process cannot be asked.
std::string ImageOfProcess(DWORD Id) {
  TKernelHandle Process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, Id));
  if (!Process) return std::string();
  std::vector<char> Image(32768);  // the longest path the system has
  DWORD Length = static_cast<DWORD>(Image.size());
  if (!QueryFullProcessImageNameA(Process.Get(), 0, Image.data(), &Length)) return std::string();
  return std::string(Image.data(), Length);
}
}  // namespace

bool SameFilePath(const std::string& A, const std::string& B) {
  return SameTextIgnoringCase(CanonicalPath(A), CanonicalPath(B));
}

std::vector<uint32_t> ProcessesRunningImage(const std::string& ImagePath) {
  std::vector<uint32_t> Found;
  // A process runs the file only when the snapshot gives it the file's name, in its long or
  // its 8.3 form (the form it was started by). Asking every other process for its program
  // file would open each one, a round trip to the system apiece, hundreds on a busy machine.
  const std::string Canonical = CanonicalPath(ImagePath);
  const std::string LongName = FileNameOf(Canonical);
  std::string ShortName;
  try {
    ShortName = FileNameOf(ShortPathOf(Canonical));
  } catch (const ECvException&) {
    // No such file: no process can run it, and the long name alone decides.
  }
  TFileHandle Snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!Snapshot) return Found;
  PROCESSENTRY32 Entry{};
  Entry.dwSize = sizeof Entry;
  for (BOOL More = Process32First(Snapshot.Get(), &Entry); More; More = Process32Next(Snapshot.Get(), &Entry)) {
    const std::string Name = Entry.szExeFile;
    if (!SameTextIgnoringCase(Name, LongName) && (ShortName.empty() || !SameTextIgnoringCase(Name, ShortName))) continue;
    const std::string Image = ImageOfProcess(Entry.th32ProcessID);
    if (!Image.empty() && SameFilePath(Image, ImagePath)) Found.push_back(Entry.th32ProcessID);
  }
  std::sort(Found.begin(), Found.end());
  return Found;
}
