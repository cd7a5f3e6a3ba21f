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

std::wstring WideOf(const std::string& Text, unsigned CodePage) {
  if (Text.empty()) return std::wstring();
  const int Length = MultiByteToWideChar(CodePage, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
  std::wstring Result(static_cast<size_t>(Length), L'\0');
  MultiByteToWideChar(CodePage, 0, Text.data(), static_cast<int>(Text.size()), Result.data(), Length);
  return Result;
}

std::string Utf8Of(const std::wstring& Text) {
  if (Text.empty()) return std::string();
  const int Length = WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr,
                                         nullptr);
  std::string Result(static_cast<size_t>(Length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Result.data(), Length, nullptr, nullptr);
  return Result;
}

std::string ExactAnsiOf(const std::wstring& Text, bool& Exact, unsigned CodePage) {
  Exact = true;
  if (Text.empty()) return std::string();
  const unsigned Page = CodePage == CP_ACP ? GetACP() : CodePage;
  // UTF-8 takes neither WC_NO_BEST_FIT_CHARS nor a default character: the round trip tells.
  const bool Utf8 = Page == CP_UTF8;
  const DWORD Flags = Utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* Default = Utf8 ? nullptr : "?";
  BOOL UsedDefault = FALSE;
  BOOL* Used = Utf8 ? nullptr : &UsedDefault;
  const int Length =
      WideCharToMultiByte(Page, Flags, Text.data(), static_cast<int>(Text.size()), nullptr, 0, Default, Used);
  std::string Result(static_cast<size_t>(Length > 0 ? Length : 0), '\0');
  if (Length > 0) {
    WideCharToMultiByte(Page, Flags, Text.data(), static_cast<int>(Text.size()), Result.data(), Length, Default, Used);
  }
  Exact = Length > 0 && !UsedDefault && WideOf(Result, Page) == Text;
  if (!Exact && Result.find('?') == std::string::npos) Result += '?';  // never a name another file has
  return Result;
}