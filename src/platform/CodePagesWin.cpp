// Code-page conversions through the Windows API.
#include <windows.h>

#include <vector>

#include "CodePages.h"

bool FileApisAreAnsi() { return AreFileApisANSI() != FALSE; }

std::string OemTextToAnsi(const std::string& Text) {
  if (Text.empty()) return Text;
  std::vector<char> Buffer(Text.begin(), Text.end());
  OemToCharBuffA(Text.data(), Buffer.data(), static_cast<DWORD>(Buffer.size()));
  return std::string(Buffer.begin(), Buffer.end());
}

std::string AnsiUpperCase(std::string Text) {
  if (!Text.empty()) CharUpperBuffA(Text.data(), static_cast<DWORD>(Text.size()));
  return Text;
}
