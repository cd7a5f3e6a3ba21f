// Mask-list splitting and wildcard matching, by the characters of a code page.
#include "FileMasks.h"

#include <cstring>

#include "Paths.h"

namespace {
// Spaces and control characters: all below 0x40, so never a byte of a longer character.
bool IsTrimmed(char C) { return static_cast<unsigned char>(C) <= 32; }

char UpperAsciiLetter(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }

// True when the character of Length bytes at Name[I] and the one of PatternLength bytes at
// Pattern[J] are the same; Fold is applied to a character of one byte only.
template <typename TFold>
bool SameCharacter(const std::string& Name, size_t I, size_t Length, const std::string& Pattern, size_t J,
                   size_t PatternLength, TFold Fold) {
  if (Length != PatternLength) return false;
  if (Length == 1) return Fold(Name[I]) == Fold(Pattern[J]);
  return std::memcmp(Name.data() + I, Pattern.data() + J, Length) == 0;
}

// Matches Name from I against Pattern from J (0-based, each at the start of a character),
// character by character. The fold is applied here rather than to copies of both strings:
// a collection matches every entry of a folder against every mask of the catalogue, and a
// copy per call was most of its cost. '*' and '?' are below 0x40, the smallest second
// byte of a double-byte character: such a byte that begins a character is the wildcard.
template <typename TFold>
bool MatchFrom(const std::string& Name, size_t I, const std::string& Pattern, size_t J, const TCodePageText& Page,
               TFold Fold) {
  for (;;) {
    if (I >= Name.size() && J >= Pattern.size()) return true;
    if (J >= Pattern.size()) return false;
    const size_t PatternLength = Page.CharLengthAt(Pattern, J);
    if (PatternLength == 1 && Pattern[J] == '*') {
      if (J + 1 == Pattern.size()) return true;
      // The rest of the pattern tried at the start of every character that follows, and at
      // the end of the name.
      for (size_t K = I;; K += Page.CharLengthAt(Name, K)) {
        if (MatchFrom(Name, K, Pattern, J + 1, Page, Fold)) return true;
        if (K >= Name.size()) return false;
      }
    }
    if (I >= Name.size()) return false;
    const size_t Length = Page.CharLengthAt(Name, I);
    const bool AnyOne = PatternLength == 1 && Pattern[J] == '?';
    if (!AnyOne && !SameCharacter(Name, I, Length, Pattern, J, PatternLength, Fold)) return false;
    I += Length;
    J += PatternLength;
  }
}

// "*" and "*.*" alone match every name; folding leaves both as they are.
bool MatchesEveryName(const std::string& Pattern) { return Pattern == "*" || Pattern == "*.*"; }
}  // namespace

std::vector<std::string> SplitMaskList(const std::string& MaskList) {
  std::vector<std::string> Masks;
  size_t Start = 0;
  while (Start < MaskList.size()) {
    // ';' is below 0x40 too: a ';' byte is always the character.
    size_t End = MaskList.find(';', Start);
    if (End == std::string::npos) End = MaskList.size();
    size_t First = Start, Last = End;
    while (First < Last && IsTrimmed(MaskList[First])) ++First;
    while (Last > First && IsTrimmed(MaskList[Last - 1])) --Last;
    Masks.push_back(MaskList.substr(First, Last - First));
    Start = End + 1;
  }
  return Masks;
}

std::string MaskFolderPart(const std::string& Mask, const TCodePageText& Page) {
  const size_t Last = LastSeparatorOf(Mask, "\\:", Page);
  return Last == std::string::npos ? std::string() : Mask.substr(0, Last + 1);
}

std::string MaskNamePattern(const std::string& Mask, const TCodePageText& Page) {
  return Mask.substr(MaskFolderPart(Mask, Page).size());
}

bool MatchesMask(const std::string& Name, const std::string& Pattern, const TCodePageText& Page) {
  if (Name.empty()) return Pattern.empty();
  if (MatchesEveryName(Pattern)) return true;
  return MatchFrom(Name, 0, Pattern, 0, Page, [](char C) { return C; });
}

bool MatchesMaskIgnoringCase(const std::string& Name, const std::string& Pattern, const TCodePageText& Page) {
  if (Name.empty()) return Pattern.empty();
  if (MatchesEveryName(Pattern)) return true;
  return MatchFrom(Name, 0, Pattern, 0, Page, UpperAsciiLetter);
}
