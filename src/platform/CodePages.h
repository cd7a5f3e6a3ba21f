// Conversions between the process's code pages, as the Windows file functions see them.
// Outside Windows there is one code page and nothing is converted.
#pragma once

#include <string>

// True when the process's file functions use the ANSI code page (AreFileApisANSI).
bool FileApisAreAnsi();
// Text in the OEM code page converted to the ANSI code page (OemToCharA).
std::string OemTextToAnsi(const std::string& Text);
// Upper case as the user's locale defines it (CharUpperBuffA); ASCII letters elsewhere.
std::string AnsiUpperCase(std::string Text);

#if defined(_WIN32)
// Text of the code page CodePage (CP_ACP, CP_UTF8, ...) as UTF-16, and UTF-16 as UTF-8.
std::wstring WideOf(const std::string& Text, unsigned CodePage);
std::string Utf8Of(const std::wstring& Text);

// Text in the code page CodePage (CP_ACP: the system's ANSI code page) exactly as it is;
// Exact is false when the page cannot hold it. The ANSI functions would give look-alikes
// ("best fit") for many characters a page lacks: full-width "．．＼" becomes "..\", "Ｑ"
// becomes "Q", names of other files and folders. Here such a character becomes '?', and
// a text that is not exact always holds a '?', so that it never names another file. The
// UTF-8 code page (65001, "Use Unicode UTF-8 for worldwide language support") holds every
// character; Windows refuses the best-fit flags for it, so it is converted plainly, and
// only a text that converts back to itself (no lone surrogate) is exact.
std::string ExactAnsiOf(const std::wstring& Text, bool& Exact, unsigned CodePage = 0);
#endif
