// String operations for tagged text, separators and lists, case conversion and padding,
// with the module's own self-test (registered as "Strngutl" with the unit-test registry).
// Searches are exact and case-sensitive unless an operation says otherwise; positions are 1-based.
#pragma once

#include <string>
#include <vector>

using TStringList = std::vector<std::string>;

std::string FirstNonBlankLine(const std::string& Text);
int CountOccurrences(const std::string& Text, const std::string& SubText);
void SplitAtFirst(const std::string& Text, const std::string& Separator, std::string& Before, std::string& After);
std::string ReplaceTaggedSection(const std::string& Text, const std::string& StartTag, const std::string& EndTag,
                                 const std::string& Replacement);
std::string ReplaceTagContent(const std::string& Text, const std::string& StartTag, const std::string& EndTag,
                              const std::string& NewContent, int Offset);
std::string ExtractTagContentFrom(const std::string& Text, const std::string& StartTag, const std::string& EndTag,
                                  int& Offset);
std::string ExtractTagContent(const std::string& Text, const std::string& StartTag, const std::string& EndTag);
std::string PadLeft(const std::string& Text, char PadChar, int Width);
bool IsWhiteSpaceChar(char Ch);
std::string TitleCase(const std::string& Text);
std::string CapitalizeFirstLetter(const std::string& Text);
std::string RemoveChars(const std::string& Text, const std::string& Chars);
TStringList SplitOnAnyChar(const std::string& Text, const std::string& Delimiters);
int LastPosOf(const std::string& Text, const std::string& Separator);
std::string TextBeforeLast(const std::string& Text, const std::string& Separator);
std::string TextAfterLast(const std::string& Text, const std::string& Separator);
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
