// How a code page spells its characters: which bytes begin a character of two bytes (the
// double-byte pages of Japanese, Chinese and Korean Windows) or of up to four (UTF-8), so
// that text is walked, folded and measured by characters, never by bytes. A value, so that
// portable code and its tests can take any code page's rule; the system's own is asked once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TCodePageText {
public:
  // A page of one byte per character (1252 and every other Western or Cyrillic page).
  static TCodePageText SingleByte(unsigned Number);
  // A double-byte page whose lead bytes are those for which IsLead answers true: a lead
  // byte and the byte after it are one character, and that second byte may be any value
  // from 0x40 up, '\' and the ASCII letters included.
  static TCodePageText DoubleByte(unsigned Number, bool (*IsLead)(unsigned Page, uint8_t Byte));
  // UTF-8 (65001): a lead byte and its continuation bytes (0x80 to 0xBF) are one character.
  static TCodePageText Utf8();
  // The rule of a page these machines know by number: 932, 936, 949 and 950 with their lead
  // bytes as Windows gives them, 65001, and one byte per character for every other page.
  static TCodePageText Known(unsigned Number);

  unsigned Number() const { return FNumber; }
  bool IsUtf8() const { return FUtf8; }
  // True when Byte begins a character of more than one byte.
  bool IsLeadByte(uint8_t Byte) const { return FLength[Byte] > 1; }

  // The number of bytes of the character that begins at At (At < Text.size()): 1 for a
  // byte of its own, and also for a lead byte that the text ends after, or that is not
  // followed by what its page requires (a broken sequence is taken byte by byte, so that a
  // walk always moves on and never reads past the text).
  size_t CharLengthAt(std::string_view Text, size_t At) const {
    const size_t N = FLength[static_cast<uint8_t>(Text[At])];
    return N == 1 ? 1 : CheckedLength(Text, At, N);
  }
  // The number of UTF-16 units the text converts to: what Windows counts against its path
  // limits. A character of a double-byte page is one unit, a four-byte UTF-8 character two.
  size_t Utf16Length(std::string_view Text) const;
  // True when every byte of Text is below 0x80 (one character each in every page).
  static bool IsAscii(std::string_view Text);

private:
  size_t CheckedLength(std::string_view Text, size_t At, size_t N) const;

  unsigned FNumber = 1252;
  bool FUtf8 = false;
  // The bytes of a character that begins with each byte value; 1 for a byte of its own.
  std::array<uint8_t, 256> FLength{};
};

// Calls Visit(At, Length) for each character of Text in turn: At its first byte, Length its
// bytes. Stopping early: Visit returns false.
template <typename TVisit>
void ForEachCharacter(std::string_view Text, const TCodePageText& Page, TVisit Visit) {
  for (size_t I = 0; I < Text.size();) {
    const size_t N = Page.CharLengthAt(Text, I);
    if (!Visit(I, N)) return;
    I += N;
  }
}

// The system's ANSI code page, as the file functions read paths: asked of the system once
// (GetACP and IsDBCSLeadByteEx on Windows); one byte per character elsewhere.
const TCodePageText& SystemCodePage();

// Text with the letters a to z made upper case where they are characters of their own; a
// byte of a character of several bytes is never changed, whatever its value.
std::string UpperCaseAsciiLetters(std::string Text, const TCodePageText& Page = SystemCodePage());
// The same with the letters A to Z made lower case.
std::string LowerCaseAsciiLetters(std::string Text, const TCodePageText& Page = SystemCodePage());
// True when A and B are the same characters, the letters a to z and A to Z taken as equal.
bool SameIgnoringAsciiCase(std::string_view A, std::string_view B, const TCodePageText& Page = SystemCodePage());

// The place of the first match of Sub in Text at or after From (the start of a character);
// npos when there is none, From itself for an empty Sub. A match begins and ends on
// characters of Text: a backslash is not found in 表 (95 5C in 932), nor "a\x95" in "a表".
size_t FindText(std::string_view Text, std::string_view Sub, size_t From = 0,
                const TCodePageText& Page = SystemCodePage());
// The place of the last such match; npos when there is none or Sub is empty.
size_t FindLastText(std::string_view Text, std::string_view Sub, const TCodePageText& Page = SystemCodePage());
// True when the character Char (all of its bytes) is one of the characters of Set.
bool IsOneOfCharacters(std::string_view Char, std::string_view Set, const TCodePageText& Page = SystemCodePage());
