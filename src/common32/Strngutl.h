// String operations for tagged text, separators and lists, case conversion and padding,
// with the module's own self-test (registered as "Strngutl" with the unit-test registry).
// Searches are exact and case-sensitive unless an operation says otherwise; positions are 1-based.
// Text is walked by the characters of a code page (the system's unless one is given): a
// separator or tag is found only where it is a character of the text, never in the second
// byte of a double-byte character, and only single-byte letters change case.
#pragma once

#include <string>
#include <vector>

#include "CodePageText.h"

using TStringList = std::vector<std::string>;

std::string FirstNonBlankLine(const std::string& Text);
int CountOccurrences(const std::string& Text, const std::string& SubText, const TCodePageText& Page = SystemCodePage());
void SplitAtFirst(const std::string& Text, const std::string& Separator, std::string& Before, std::string& After,
                  const TCodePageText& Page = SystemCodePage());
std::string ReplaceTaggedSection(const std::string& Text, const std::string& StartTag, const std::string& EndTag,
                                 const std::string& Replacement, const TCodePageText& Page = SystemCodePage());
std::string ReplaceTagContent(const std::string& Text, const std::string& StartTag, const std::string& EndTag,
                              const std::string& NewContent, int Offset, const TCodePageText& Page = SystemCodePage());
std::string ExtractTagContentFrom(const std::string& Text, const std::string& StartTag, const std::string& EndTag,
                                  int& Offset, const TCodePageText& Page = SystemCodePage());
std::string ExtractTagContent(const std::string& Text, const std::string& StartTag, const std::string& EndTag,
                              const TCodePageText& Page = SystemCodePage());
std::string PadLeft(const std::string& Text, char PadChar, int Width);
bool IsWhiteSpaceChar(char Ch);
std::string TitleCase(const std::string& Text, const TCodePageText& Page = SystemCodePage());
std::string CapitalizeFirstLetter(const std::string& Text, const TCodePageText& Page = SystemCodePage());
// Chars is a set of characters: a double-byte character in it is removed whole.
std::string RemoveChars(const std::string& Text, const std::string& Chars, const TCodePageText& Page = SystemCodePage());
TStringList SplitOnAnyChar(const std::string& Text, const std::string& Delimiters,
                           const TCodePageText& Page = SystemCodePage());
// For a Separator of one character (of one byte or two): the position of its first byte at
// its last occurrence. For longer ones the first occurrence in the reversed bytes, counted
// from the end.
int LastPosOf(const std::string& Text, const std::string& Separator, const TCodePageText& Page = SystemCodePage());
std::string TextBeforeLast(const std::string& Text, const std::string& Separator,
                           const TCodePageText& Page = SystemCodePage());
std::string TextAfterLast(const std::string& Text, const std::string& Separator,
                          const TCodePageText& Page = SystemCodePage());
std::string JoinStrings(const std::string& Separator, const TStringList& Values, bool IncludeEmpty);
std::string JoinQuotedStrings(const std::string& Separator, const TStringList& Values);
// Compares the prefix ignoring case as the user's locale defines it.
std::string RemoveLeadingText(const std::string& Text, const std::string& Prefix);

// Runs every check of the module in a fixed order; the first failing check raises
// EAssertionFailed naming this module and the check's line.
void StrngutlSelfTest();

// Module start-up: registers StrngutlSelfTest as "Strngutl".
void StrngutlInitialize();

// One check of the self-test: the operation's result as text, the expected text, the
// failure message, and where the check stands in the source.
#include <functional>

#include "Exceptions.h"

struct TStrngutlCheck {
  TStrngutlCheck(std::function<std::string()> Actual, std::string Expected, std::string Message,
                 TSourceLocation Where = TSourceLocation::current())
      : Actual(std::move(Actual)), Expected(std::move(Expected)), Message(std::move(Message)), Where(Where) {}
  std::function<std::string()> Actual;
  std::string Expected;
  std::string Message;  // empty: the assertion's default text
  TSourceLocation Where;
};

// The self-test's checks in the order they run.
std::vector<TStrngutlCheck> StrngutlChecks();
// Runs Checks in order; the first whose result differs raises EAssertionFailed.
void RunStrngutlChecks(const std::vector<TStrngutlCheck>& Checks);
