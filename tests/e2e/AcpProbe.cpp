// Prints the system ANSI code page that this process sees (GetACP) and, given a folder, the
// names of its files as the ANSI functions give them (FindFirstFileA), one a line. A test
// that runs the exporter under another locale tells from both that the locale took: Wine
// reads the code page from the locale's name, but the Unix names only decode when the
// locale itself loads.
//   acp_probe [FOLDER]
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  std::printf("%u\n", GetACP());
  if (argc < 2) return 0;
  WIN32_FIND_DATAA Data;
  HANDLE Find = FindFirstFileA((std::string(argv[1]) + "\\*").c_str(), &Data);
  if (Find == INVALID_HANDLE_VALUE) return 1;
  do {
    const std::string Name = Data.cFileName;
    if (Name != "." && Name != "..") std::printf("%s\n", Name.c_str());
  } while (FindNextFileA(Find, &Data));
  FindClose(Find);
  return 0;
}
