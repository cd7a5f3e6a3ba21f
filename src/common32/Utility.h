// The program folder (the folder the program's own files come from) and the small text
// helpers used throughout the system. Positions are 1-based; counts out of range are clamped.
#pragma once

#include <string>
#include <vector>

#include "CodePageText.h"
#include "Exceptions.h"

// A condition after which the program cannot go on; the message is a complete sentence
// for the user.
class EFatalException : public Exception { using Exception::Exception; };

using TStringArray = std::vector<std::string>;

// The cached program folder; when empty, the running executable's folder with a trailing
// backslash.
std::string GetProgramFolder();
// Replaces the cache unchanged; the empty string makes the next look-up compute it again.
void SetProgramFolder(const std::string& Folder);
// Module shut-down: clears the cache.
void UtilityFinalize();

bool IsNotBlank(const std::string& S);
// The text helpers walk characters of Page (the system's code page unless one is given): a
// separator or a character of Chars is found only where it is a character of the text, not
// in the second byte of a double-byte character ('\' is the second byte of 表 in 932).
// Index (0-based) of the first character of Buffer that is one of the characters of Chars,
// or -1.
int ScanForAny(const char* Buffer, int BufferLength, const char* Chars, int CharsLength,
               const TCodePageText& Page = SystemCodePage());
int FirstPosOfAny(const std::string& S, const std::string& Chars, const TCodePageText& Page = SystemCodePage());
std::string LeftText(const std::string& S, int Count);
std::string RightText(const std::string& S, int Count);
std::string TextBefore(const std::string& S, const std::string& Separator, const TCodePageText& Page = SystemCodePage());
std::string TextAfter(const std::string& S, const std::string& Separator, const TCodePageText& Page = SystemCodePage());
void SplitText(const std::string& S, char Delimiter, TStringArray& Parts, const TCodePageText& Page = SystemCodePage());
std::string JoinText(const std::string& A, const std::string& B, const std::string& Separator);
