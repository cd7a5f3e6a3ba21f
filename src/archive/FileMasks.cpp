// Mask-list splitting and wildcard matching.
#include "FileMasks.h"

namespace {
bool IsTrimmed(char C) { return static_cast<unsigned char>(C) <= 32; }

char UpperAsciiLetter(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }

// Matches Name from I against Pattern from J (0-based), each character of both passed
// through Fold first. The fold is applied here, character by character, rather than to
// copies of both strings: a collection matches every entry of a folder against every mask
// of the catalogue, and a copy per call was most of its cost.
template <typename TFold>
bool MatchFrom(const std::string& Name, size_t I, const std::string& Pattern, size_t J, TFold Fold) {
  for (;;) {
    if (I >= Name.size() && J >= Pattern.size()) return true;
    if (J >= Pattern.size()) return false;
    char P = Fold(Pattern[J]);
    if (P == '*') {
      if (J + 1 == Pattern.size()) return true;
      for (size_t K = I; K <= Name.size(); ++K) {
        if (MatchFrom(Name, K, Pattern, J + 1, Fold)) return true;
      }
      return false;
    }
    if (I >= Name.size()) return false;
    if (P != '?' && P != Fold(Name[I])) return false;
    ++I;
    ++J;
  }
}

// "*" and "*.*" alone match every name; folding leaves both as they are.
bool MatchesEveryName(const std::string& Pattern) { return Pattern == "*" || Pattern == "*.*"; }
}  // namespace

std::vector<std::string> SplitMaskList(const std::string& MaskList) {
  std::vector<std::string> Masks;
  size_t Start = 0;
  while (Start < MaskList.size()) {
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

std::string MaskFolderPart(const std::string& Mask) {
  size_t Last = Mask.find_last_of("\\:");
  return Last == std::string::npos ? std::string() : Mask.substr(0, Last + 1);
}

std::string MaskNamePattern(const std::string& Mask) { return Mask.substr(MaskFolderPart(Mask).size()); }

bool MatchesMask(const std::string& Name, const std::string& Pattern) {
  if (Name.empty()) return Pattern.empty();
  if (MatchesEveryName(Pattern)) return true;
  return MatchFrom(Name, 0, Pattern, 0, [](char C) { return C; });
}

bool MatchesMaskIgnoringCase(const std::string& Name, const std::string& Pattern) {
  if (Name.empty()) return Pattern.empty();
  if (MatchesEveryName(Pattern)) return true;
  return MatchFrom(Name, 0, Pattern, 0, UpperAsciiLetter);
}
