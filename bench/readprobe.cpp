// readprobe: the floor of an export's file reading under Wine. Opens, reads whole and closes
// every file an export collects, on a few threads, and does nothing else: no size or time
// query, no compression, no archive. What an export costs per file beyond this is its own.
//   readprobe FOLDER LIST [THREADS]
// LIST holds the lines that `MoveQUARVENFiles /list` prints (a stored name, '/' between
// folders, a tab and the size); THREADS is 2 unless given (the exporter reads ahead on two
// workers on a two-core machine). Files are shared out in the list's order, one at a time
// to whichever thread asks next. Prints the files, the bytes read and the milliseconds from
// the first open to the last close. Exit status 0, 1 on failure, 2 for bad arguments.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Handles.h"

namespace {

// The names of LIST, as full paths below Folder.
bool ListedPaths(const std::string& Folder, const std::string& ListPath, std::vector<std::string>& Paths) {
  TFileHandle List(CreateFileA(ListPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER Size;
  if (!List || !GetFileSizeEx(List.Get(), &Size)) return false;
  std::string Text(static_cast<size_t>(Size.QuadPart), '\0');
  DWORD Got = 0;
  if (!Text.empty() && (!ReadFile(List.Get(), Text.data(), static_cast<DWORD>(Text.size()), &Got, nullptr) ||
                        Got != Text.size())) {
    return false;
  }
  size_t Start = 0;
  while (Start < Text.size()) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    std::string Name = Text.substr(Start, std::min(Text.find('\t', Start), End) - Start);
    if (!Name.empty() && Name.back() == '\r') Name.pop_back();
    if (!Name.empty()) {
      std::string Path = Folder + "\\" + Name;
      for (char& C : Path) {
        if (C == '/') C = '\\';
      }
      Paths.push_back(std::move(Path));
    }
    Start = End + 1;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: readprobe FOLDER LIST [THREADS]\n");
    return 2;
  }
  const int Threads = argc == 4 ? std::atoi(argv[3]) : 2;
  if (Threads < 1 || Threads > 64) {
    std::fprintf(stderr, "readprobe: THREADS is 1 to 64\n");
    return 2;
  }
  std::vector<std::string> Paths;
  if (!ListedPaths(argv[1], argv[2], Paths)) {
    std::fprintf(stderr, "readprobe: cannot read the list %s (system error %lu)\n", argv[2], GetLastError());
    return 1;
  }
  std::atomic<size_t> Next{0};
  std::atomic<int64_t> Bytes{0};
  std::atomic<bool> Failed{false};
  const ULONGLONG Started = GetTickCount64();
  std::vector<std::thread> Workers;
  for (int T = 0; T < Threads; ++T) {
    Workers.emplace_back([&] {
      std::vector<uint8_t> Buffer(1 << 16);
      for (size_t I = Next++; I < Paths.size(); I = Next++) {
        // Shared for reading as the exporter opens a settings file.
        TFileHandle File(CreateFileA(Paths[I].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!File) {
          std::fprintf(stderr, "readprobe: cannot open %s (system error %lu)\n", Paths[I].c_str(), GetLastError());
          Failed = true;
          return;
        }
        // Until a read gives less than it asked for: the end of the file.
        DWORD Got = 0;
        do {
          if (!ReadFile(File.Get(), Buffer.data(), static_cast<DWORD>(Buffer.size()), &Got, nullptr)) {
            Failed = true;
            return;
          }
          Bytes += Got;
        } while (Got == Buffer.size());
      }
    });
  }
  for (std::thread& Worker : Workers) Worker.join();
  if (Failed) return 1;
  std::printf("%zu files, %lld bytes, %llu ms\n", Paths.size(), static_cast<long long>(Bytes.load()),
              static_cast<unsigned long long>(GetTickCount64() - Started));
  return 0;
}
