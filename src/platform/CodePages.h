// Conversions between the process's code pages, as the Windows file functions see them.
// Outside Windows there is one code page and the file names are not converted; text of a
// named code page still converts to UTF-8 there, through the C library.
#pragma once

#include <string>

// True when the process's file functions use the ANSI code page (AreFileApisANSI).
bool FileApisAreAnsi();
// Text in the OEM code page converted to the ANSI code page (OemToCharA).
std::string OemTextToAnsi(const std::string& Text);
// Upper case as the user's locale defines it (CharUpperBuffA); ASCII letters elsewhere.
std::string AnsiUpperCase(std::string Text);
// Text of the code page CodePage (932, 1252, 65001, ...) in UTF-8, as the system converts
// it; a byte sequence the page does not define becomes a replacement character. Text of
// bytes below 0x80 is its own conversion.
std::string Utf8OfCodePage(const std::string& Text, unsigned CodePage);

#if defined(_WIN32)
// Text of the code page CodePage (CP_ACP, CP_UTF8, ...) as UTF-16, and UTF-16 as UTF-8.
std::wstring WideOf(const std::string& Text, unsigned CodePage);
std::string Utf8Of(const std::wstring& Text);
#endif
