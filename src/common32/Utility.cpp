// Text helpers of the common library.
#include "Utility.h"

// Only the space character counts as blank, so a lone tab makes the text non-blank; empty text is
// blank.
bool IsNotBlank(const std::string& S) { return S.find_first_not_of(' ') != std::string::npos; }

int ScanForAny(const char* Buffer, int BufferLength, const char* Chars, int CharsLength, const TCodePageText& Page) {
  if (BufferLength <= 0 || CharsLength <= 0) return -1;
  const std::string_view Text(Buffer, static_cast<size_t>(BufferLength));
  const std::string_view Set(Chars, static_cast<size_t>(CharsLength));
  int Found = -1;
  ForEachCharacter(Text, Page, [&](size_t At, size_t N) {
    // Each character is compared whole, with At as its zero-based byte offset, so half of a
    // double-byte character cannot match.
    if (IsOneOfCharacters(Text.substr(At, N), Set, Page)) Found = static_cast<int>(At);
    return Found < 0;
  });
  return Found;
}

int FirstPosOfAny(const std::string& S, const std::string& Chars, const TCodePageText& Page) {
  if (S.empty()) return 0;
  int Index = ScanForAny(S.data(), static_cast<int>(S.size()), Chars.data(), static_cast<int>(Chars.size()), Page);
  // Converts the offset to a 1-based position, with 0 for no match: offset 2 becomes 3.
  return Index < 0 ? 0 : Index + 1;
}

std::string LeftText(const std::string& S, int Count) {
  if (Count <= 0) return std::string();
  return S.substr(0, static_cast<size_t>(Count));
}

std::string RightText(const std::string& S, int Count) {
  if (Count <= 0) return std::string();
  // Without this exit the subtraction below would wrap around for a Count larger than the text.
  // For "abcde" and 2, the copy starts at offset 3 and gives "de".
  if (static_cast<size_t>(Count) >= S.size()) return S;
  return S.substr(S.size() - static_cast<size_t>(Count));
}

std::string TextBefore(const std::string& S, const std::string& Separator, const TCodePageText& Page) {
  if (Separator.empty()) return S;
  size_t P = FindText(S, Separator, 0, Page);
  return P == std::string::npos ? S : S.substr(0, P);
}

std::string TextAfter(const std::string& S, const std::string& Separator, const TCodePageText& Page) {
  if (Separator.empty()) return S;
  size_t P = FindText(S, Separator, 0, Page);
  // For "6.2" and ".", P is 1 and the result "2"; without a separator the whole text returns, as
  // in TextBefore.
  return P == std::string::npos ? S : S.substr(P + Separator.size());
}

void SplitText(const std::string& S, char Delimiter, TStringArray& Parts, const TCodePageText& Page) {
  Parts.clear();
  // Blank text gives no parts at all, not one empty part.
  if (!IsNotBlank(S)) return;
  std::string Rest = S;
  for (;;) {
    // The part is added before the search, so the remainder always has a place: "a,b," gives "a",
    // "b" and an empty last part.
    Parts.emplace_back();
    size_t P = FindText(Rest, std::string_view(&Delimiter, 1), 0, Page);
    if (P == std::string::npos) break;
    Parts.back() = Rest.substr(0, P);
    Rest.erase(0, P + 1);
  }
  Parts.back() = Rest;
}

std::string JoinText(const std::string& A, const std::string& B, const std::string& Separator) {
  if (B.empty()) return A;
  if (A.empty()) return B;
  return A + Separator + B;
}
