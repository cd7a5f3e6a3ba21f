// Prints the roaming application data folder as the special-folder look-up finds it; with
// the argument "bare", what shfolder.dll loaded by its bare name answers instead.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "Ldsysutl.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "bare") == 0) {
    HMODULE Module = LoadLibraryA("shfolder.dll");
    if (!Module) return 2;
    auto Function = reinterpret_cast<TSHGetFolderPathA>(
        reinterpret_cast<void*>(GetProcAddress(Module, "SHGetFolderPathA")));
    char Path[MAX_PATH] = {};
    if (!Function || Function(nullptr, CsidlAppDataCreate, nullptr, 0, Path) != S_OK) return 3;
    std::fputs(Path, stdout);
    return 0;
  }
  std::fputs(GetAppDataFolder().c_str(), stdout);
  return 0;
}
