/*
 * Helpers that read, write and search whole files, so that tests can compare a log's exact bytes.
 */
#include "LogSetupFixture.h"

#include <windows.h>

#include "FileStream.h"

std::string ReadWholeFile(const std::string& Path) {
  // Sharing for writing is needed to read a log that an appender still holds open; without it the
  // open would fail and the text come back empty.
  HANDLE File = CreateFileA(Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  if (File == INVALID_HANDLE_VALUE) return std::string();
  std::string Text;
  char Buffer[65536];
  DWORD Read = 0;
  while (ReadFile(File, Buffer, sizeof Buffer, &Read, nullptr) && Read > 0) Text.append(Buffer, Read);
  CloseHandle(File);
  return Text;
}

void WriteWholeFile(const std::string& Path, const std::string& Contents) {
  TFileStream Stream(Path, fmCreate);
  if (!Contents.empty()) Stream.WriteBuffer(Contents.data(), static_cast<int32_t>(Contents.size()));
}

int Occurrences(const std::string& Text, const std::string& Part) {
  int Count = 0;
  // Matches do not overlap: "aa" occurs once in "aaa". Part must not be empty, or the search would
  // never advance.
  for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + Part.size())) ++Count;
  return Count;
}
