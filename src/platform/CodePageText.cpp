// The character rule of a code page, and the folding of ASCII letters by characters.
#include "CodePageText.h"

#include <utility>

namespace {
// Lead bytes as Windows gives them (IsDBCSLeadByteEx) for the double-byte pages.
bool IsKnownLeadByte(unsigned Page, uint8_t Byte) {
  switch (Page) {
    case 932: return (Byte >= 0x81 && Byte <= 0x9F) || (Byte >= 0xE0 && Byte <= 0xFC);
    case 936:
    case 949:
    case 950: return Byte >= 0x81 && Byte <= 0xFE;
    default: return false;
  }
}

char UpperAscii(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }
char LowerAscii(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

// True when Text holds Sub at At (a character's start) and the match ends where a character
// of Text ends, so that it takes no byte of a character it does not hold whole.
bool MatchesWholeCharactersAt(std::string_view Text, std::string_view Sub, size_t At, const TCodePageText& Page) {
  if (Text.compare(At, Sub.size(), Sub) != 0) return false;
  size_t End = At;
  while (End < At + Sub.size()) End += Page.CharLengthAt(Text, End);
  return End == At + Sub.size();
}
}  // namespace

TCodePageText TCodePageText::SingleByte(unsigned Number) {
  TCodePageText Page;
  Page.FNumber = Number;
  Page.FLength.fill(1);
  return Page;
}

TCodePageText TCodePageText::DoubleByte(unsigned Number, bool (*IsLead)(unsigned, uint8_t)) {
  TCodePageText Page = SingleByte(Number);
  // Below 0x80 a byte is always an ASCII character of its own, whatever a table says.
  for (unsigned B = 0x80; B < 0x100; ++B) {
    if (IsLead(Number, static_cast<uint8_t>(B))) Page.FLength[B] = 2;
  }
  return Page;
}

TCodePageText TCodePageText::Utf8() {
  TCodePageText Page = SingleByte(65001);
  Page.FUtf8 = true;
  // 0xC0, 0xC1 and 0xF5 up begin no sequence that a converter accepts: bytes of their own.
  for (unsigned B = 0xC2; B <= 0xDF; ++B) Page.FLength[B] = 2;
  for (unsigned B = 0xE0; B <= 0xEF; ++B) Page.FLength[B] = 3;
  for (unsigned B = 0xF0; B <= 0xF4; ++B) Page.FLength[B] = 4;
  return Page;
}

TCodePageText TCodePageText::Known(unsigned Number) {
  if (Number == 65001) return Utf8();
  if (Number == 932 || Number == 936 || Number == 949 || Number == 950) return DoubleByte(Number, IsKnownLeadByte);
  return SingleByte(Number);
}

size_t TCodePageText::CheckedLength(std::string_view Text, size_t At, size_t N) const {
  if (At + N > Text.size()) return 1;
  if (!FUtf8) return Text[At + 1] == '\0' ? 1 : N;
  for (size_t K = 1; K < N; ++K) {
    if ((static_cast<uint8_t>(Text[At + K]) & 0xC0) != 0x80) return 1;
  }
  return N;
}

size_t TCodePageText::Utf16Length(std::string_view Text) const {
  size_t Units = 0;
  for (size_t I = 0; I < Text.size();) {
    const size_t N = CharLengthAt(Text, I);
    Units += N == 4 ? 2 : 1;  // beyond the first 65,536 characters: a surrogate pair
    I += N;
  }
  return Units;
}

bool TCodePageText::IsAscii(std::string_view Text) {
  for (char C : Text) {
    if (static_cast<uint8_t>(C) >= 0x80) return false;
  }
  return true;
}

namespace {
// Text with Fold applied to each character of one byte; the bytes of longer characters stay.
std::string FoldedLetters(std::string Text, const TCodePageText& Page, char (*Fold)(char)) {
  ForEachCharacter(Text, Page, [&](size_t At, size_t N) {
    if (N == 1) Text[At] = Fold(Text[At]);
    return true;
  });
  return Text;
}
}  // namespace

std::string UpperCaseAsciiLetters(std::string Text, const TCodePageText& Page) {
  return FoldedLetters(std::move(Text), Page, UpperAscii);
}

std::string LowerCaseAsciiLetters(std::string Text, const TCodePageText& Page) {
  return FoldedLetters(std::move(Text), Page, LowerAscii);
}

bool SameIgnoringAsciiCase(std::string_view A, std::string_view B, const TCodePageText& Page) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size();) {
    // Both texts must begin a character of the same length here: a lead byte in one and a
    // byte of its own in the other are different characters even when the bytes agree.
    const size_t N = Page.CharLengthAt(A, I);
    if (N != Page.CharLengthAt(B, I)) return false;
    if (N == 1) {
      if (UpperAscii(A[I]) != UpperAscii(B[I])) return false;
    } else if (A.substr(I, N) != B.substr(I, N)) {
      return false;
    }
    I += N;
  }
  return true;
}

size_t FindText(std::string_view Text, std::string_view Sub, size_t From, const TCodePageText& Page) {
  if (From > Text.size()) return std::string_view::npos;
  if (Sub.empty()) return From;
  for (size_t I = From; I + Sub.size() <= Text.size(); I += Page.CharLengthAt(Text, I)) {
    if (MatchesWholeCharactersAt(Text, Sub, I, Page)) return I;
  }
  return std::string_view::npos;
}

size_t FindLastText(std::string_view Text, std::string_view Sub, const TCodePageText& Page) {
  size_t Last = std::string_view::npos;
  if (Sub.empty()) return Last;
  for (size_t At = FindText(Text, Sub, 0, Page); At != std::string_view::npos;
       At = FindText(Text, Sub, At + Page.CharLengthAt(Text, At), Page)) {
    Last = At;
  }
  return Last;
}

bool IsOneOfCharacters(std::string_view Char, std::string_view Set, const TCodePageText& Page) {
  bool Found = false;
  ForEachCharacter(Set, Page, [&](size_t At, size_t N) {
    Found = Set.substr(At, N) == Char;
    return !Found;
  });
  return Found;
}
