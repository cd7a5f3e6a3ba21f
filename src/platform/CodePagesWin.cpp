// Code-page conversions through the Windows API.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "CodePageText.h"
#include "CodePages.h"

bool FileApisAreAnsi() { return AreFileApisANSI() != FALSE; }

std::string OemTextToAnsi(const std::string& Text) {
  // Bytes below 0x80 are the same characters in every OEM and ANSI code page the system
  // can have: such text (nearly every stored name and path) is its own conversion, with no
  // buffer and no call to the system, which a save asks for several times per file.
  if (std::all_of(Text.begin(), Text.end(), [](char C) { return static_cast<unsigned char>(C) < 0x80; })) return Text;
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

std::string Utf8OfCodePage(const std::string& Text, unsigned CodePage) {
  if (TCodePageText::IsAscii(Text)) return Text;
  return Utf8Of(WideOf(Text, CodePage));
}

std::string Utf8Of(const std::wstring& Text) {
  if (Text.empty()) return std::string();
  const int Length = WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr,
                                         nullptr);
  std::string Result(static_cast<size_t>(Length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, Text.data(), static_cast<int>(Text.size()), Result.data(), Length, nullptr, nullptr);
  return Result;
}

const TCodePageText& SystemCodePage() {
  // The file functions convert paths with the ANSI code page, which cannot change while
  // the process runs: asked once.
  static const TCodePageText Page = [] {
    const UINT Acp = GetACP();
    if (Acp == CP_UTF8) return TCodePageText::Utf8();
    CPINFO Info{};
    if (GetCPInfo(Acp, &Info) && Info.MaxCharSize == 2) {
      return TCodePageText::DoubleByte(Acp, [](unsigned P, uint8_t B) { return IsDBCSLeadByteEx(P, B) != FALSE; });
    }
    return TCodePageText::SingleByte(Acp);
  }();
  return Page;
}
