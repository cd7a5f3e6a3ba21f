// String operations for tagged text, separators and lists.
#include "Strngutl.h"

#include "Exceptions.h"
#include "TextCompare.h"
#include "UnitTesting.h"
#include "Utility.h"

namespace {
// Independent of the C locale: a byte outside a to z comes back as it is.
char UpperAscii(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C; }
// The letters are single-byte characters only: in a double-byte page the second byte of a
// character can be 0x61 (ヂ is 83 61 in 932) and is no letter.
bool IsLowerAsciiLetter(std::string_view Text, size_t At, size_t Length) {
  return Length == 1 && Text[At] >= 'a' && Text[At] <= 'z';
}
// The character starting at From, or from the next character start after it: a 1-based
// offset may point into a double-byte character.
size_t CharacterStartAtOrAfter(std::string_view Text, size_t From, const TCodePageText& Page) {
  // The walk begins at 0 because a byte in the middle of a text does not tell whether it starts a
  // character or ends one. For 表x (95 5C 78) a From of 1 points at the 5C and the result is 2. A
  // From behind the end stops at the end of the text.
  size_t At = 0;
  while (At < From && At < Text.size()) At += Page.CharLengthAt(Text, At);
  return At;
}

// Finds StartTag from the 0-based index From, then EndTag behind it. On success gives the
// index of StartTag and of the first byte behind EndTag.
bool FindTagPair(const std::string& Text, const std::string& StartTag, const std::string& EndTag, size_t From,
                 size_t& StartAt, size_t& EndBehind, const TCodePageText& Page) {
  // An empty tag marks no place in the text, so it counts as not found and the replacing functions
  // hand their text back unchanged.
  if (StartTag.empty() || EndTag.empty()) return false;
  size_t S = FindText(Text, StartTag, CharacterStartAtOrAfter(Text, From, Page), Page);
  if (S == std::string::npos) return false;
  // The search for the end starts behind the whole start tag. That lets one text serve as both
  // tags, and the start tag is not taken for its own end.
  size_t E = FindText(Text, EndTag, S + StartTag.size(), Page);
  if (E == std::string::npos) return false;
  // The results are written when both tags are known; after a false return the caller's variables
  // hold what they held before. For "XXX(Y)XXX" with "(" and ")" StartAt is 3 and EndBehind is 6,
  // so EndBehind - StartAt covers the section with its tags.
  StartAt = S;
  EndBehind = E + EndTag.size();
  return true;
}
}  // namespace

// Cuts lines off the front of a copy until one is not blank. The piece behind the last line feed
// is returned without a test: "\n" gives "", and a text of blank lines gives whatever blanks
// follow its last line feed.
std::string FirstNonBlankLine(const std::string& Text) {
  std::string R = Text;
  for (;;) {
    size_t LineFeed = R.find('\n');
    if (LineFeed == std::string::npos) return R;
    std::string Line = R.substr(0, LineFeed);
    if (IsNotBlank(Line)) return Line;
    // The line feed has to go with its line. Left in place, it would be found again at index 0 and
    // the loop would not end.
    R.erase(0, LineFeed + 1);
  }
}

// Counts occurrences that do not overlap, since the search resumes behind the match: "ZZ" in
// "ZZZZZ" is found at 0 and at 2, the single Z left at 4 is no match, and the count is 2.
int CountOccurrences(const std::string& Text, const std::string& SubText, const TCodePageText& Page) {
  // An empty SubText would not move P forward, so the loop below relies on this exit.
  if (SubText.empty()) return 0;
  int Count = 0;
  for (size_t P = FindText(Text, SubText, 0, Page); P != std::string::npos;
       P = FindText(Text, SubText, P + SubText.size(), Page)) {
    ++Count;
  }
  return Count;
}

// Without a separator in the text, or with an empty one, the whole text goes to Before and After
// becomes empty. A separator at the very end also leaves After empty, so the caller cannot tell
// these two cases apart by After alone.
void SplitAtFirst(const std::string& Text, const std::string& Separator, std::string& Before, std::string& After,
                  const TCodePageText& Page) {
  size_t P = Separator.empty() ? std::string::npos : FindText(Text, Separator, 0, Page);
  if (P == std::string::npos) {
    Before = Text;
    After.clear();
  } else {
    // Before is assigned while Text is still needed for After, so Before must not be the same
    // object as Text: the shortened string would make the second substr throw.
    Before = Text.substr(0, P);
    After = Text.substr(P + Separator.size());
  }
}

// Replaces the first section together with its two tags: "XXX(Y)XXX" becomes "XXX", the
// replacement and "XXX". A missing tag leaves the text as it is. To keep the tags, use
// ReplaceTagContent.
std::string ReplaceTaggedSection(const std::string& Text, const std::string& StartTag, const std::string& EndTag,
                                 const std::string& Replacement, const TCodePageText& Page) {
  size_t StartAt = 0, EndBehind = 0;
  if (!FindTagPair(Text, StartTag, EndTag, 0, StartAt, EndBehind, Page)) return Text;
  return Text.substr(0, StartAt) + Replacement + Text.substr(EndBehind);
}

std::string ReplaceTagContent(const std::string& Text, const std::string& StartTag, const std::string& EndTag,
                              const std::string& NewContent, int Offset, const TCodePageText& Page) {
  size_t StartAt = 0, EndBehind = 0;
  // Offset is 1-based, FindTagPair counts from 0. The test for values below 1 has to stand first:
  // converted to size_t, -1 would become a huge index instead of an error.
  if (Offset < 1 || !FindTagPair(Text, StartTag, EndTag, static_cast<size_t>(Offset - 1), StartAt, EndBehind, Page)) {
    return Text;
  }
  // Both tags are written anew around the content, as EndBehind lies behind the old end tag.
  // "XXX(Y)XXX" with new content "Z" gives "XXX(Z)XXX".
  return Text.substr(0, StartAt) + StartTag + NewContent + EndTag + Text.substr(EndBehind);
}

std::string ExtractTagContentFrom(const std::string& Text, const std::string& StartTag, const std::string& EndTag,
                                  int& Offset, const TCodePageText& Page) {
  // A wrong Offset or an empty tag is a caller error here, whereas ReplaceTagContent returns its
  // text unchanged for both.
  Assert(Offset >= 1, "Assertion failure");
  Assert(!StartTag.empty() && !EndTag.empty(), "Assertion failure");
  size_t StartAt = 0, EndBehind = 0;
  if (!FindTagPair(Text, StartTag, EndTag, static_cast<size_t>(Offset - 1), StartAt, EndBehind, Page)) {
    // Offset keeps its value when no pair is found. An empty result alone does not mean the end,
    // because "()" has empty content too; a caller that loops has to see whether Offset moved.
    return std::string();
  }
  size_t ContentAt = StartAt + StartTag.size();
  // The next call continues behind this end tag. In "(1)(2)" the first call finds EndBehind 3 and
  // sets Offset to 4, the second sets it to 7, and the third finds nothing.
  Offset = static_cast<int>(EndBehind) + 1;
  // The length cannot go below zero, as the end tag was searched from ContentAt on. For "XX(Y)"
  // ContentAt is 3 and EndBehind 5, which leaves 5 - 1 - 3 = 1 byte.
  return Text.substr(ContentAt, EndBehind - EndTag.size() - ContentAt);
}

std::string ExtractTagContent(const std::string& Text, const std::string& StartTag, const std::string& EndTag,
                              const TCodePageText& Page) {
  // Starts at the first byte; the position that comes back is dropped, so this gives the first
  // section's content.
  int Offset = 1;
  return ExtractTagContentFrom(Text, StartTag, EndTag, Offset, Page);
}

std::string PadLeft(const std::string& Text, char PadChar, int Width) {
  // Width counts bytes, not characters. A text that is already wide enough is returned whole, not
  // cut: "999999999" stays nine digits for a width of 8. Testing Width for zero and below first
  // keeps a negative one from becoming a huge size.
  if (Width <= 0 || Text.size() >= static_cast<size_t>(Width)) return Text;
  return std::string(static_cast<size_t>(Width) - Text.size(), PadChar) + Text;
}

bool IsWhiteSpaceChar(char Ch) {
  unsigned char Code = static_cast<unsigned char>(Ch);
  // Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. The no-break
  // space (A0) does not count.
  return (Code >= 9 && Code <= 13) || Code == 32;
}

std::string TitleCase(const std::string& Text, const TCodePageText& Page) {
  // With the text in lower case first, the test for a lower-case letter below matches each ASCII
  // letter, whatever its case was. Changing R during the walk is possible because one single-byte
  // letter replaces another and the character boundaries stay where they are.
  std::string R = LowerCaseAsciiLetters(Text, Page);
  bool Capitalise = true;
  ForEachCharacter(R, Page, [&](size_t At, size_t N) {
    if (IsLowerAsciiLetter(R, At, N)) {
      if (Capitalise) R[At] = UpperAscii(R[At]);
      Capitalise = false;
    } else {
      // Decided anew at each character that is no letter: white space, '(' and '/' begin a word,
      // while a digit, a hyphen or a double-byte character does not. So "abc/def" gives "Abc/Def",
      // but "a-b" gives "A-b" and "1st" stays "1st".
      Capitalise = N == 1 && (IsWhiteSpaceChar(R[At]) || R[At] == '(' || R[At] == '/');
    }
    return true;
  });
  return R;
}

std::string CapitalizeFirstLetter(const std::string& Text, const TCodePageText& Page) {
  std::string R = LowerCaseAsciiLetters(Text, Page);
  ForEachCharacter(R, Page, [&](size_t At, size_t N) {
    // Blanks, digits and double-byte characters before the first letter are passed over: "  1
    // xABC" becomes "  1 Xabc".
    if (!IsLowerAsciiLetter(R, At, N)) return true;
    R[At] = UpperAscii(R[At]);
    // Returning false ends the walk; going on would turn the remaining letters into capitals as
    // well.
    return false;
  });
  return R;
}

std::string RemoveChars(const std::string& Text, const std::string& Chars, const TCodePageText& Page) {
  std::string R;
  R.reserve(Text.size());
  ForEachCharacter(Text, Page, [&](size_t At, size_t N) {
    // A view of the whole character, one or two bytes. Compared byte by byte, removing '\' would
    // tear the 5C out of 表 and leave half a character.
    const std::string_view Char = std::string_view(Text).substr(At, N);
    if (!IsOneOfCharacters(Char, Chars, Page)) R += Char;
    return true;
  });
  return R;
}

// Cuts the text at each character found in Delimiters and leaves out empty pieces, so the list can
// be shorter than the number of delimiters suggests and is empty for an empty text or one made of
// delimiters.
TStringList SplitOnAnyChar(const std::string& Text, const std::string& Delimiters, const TCodePageText& Page) {
  TStringList Result;
  size_t Start = 0;  // the first byte of the piece being read
  ForEachCharacter(Text, Page, [&](size_t At, size_t N) {
    if (!IsOneOfCharacters(std::string_view(Text).substr(At, N), Delimiters, Page)) return true;
    // Start equals At when two delimiters are neighbours or one opens the text. In "ABC*(DE" the
    // '*' at 3 yields "ABC" and sets Start to 4; the '(' at 4 then yields nothing.
    if (Start < At) Result.push_back(Text.substr(Start, At - Start));
    Start = At + N;
    return true;
  });
  // The text behind the last delimiter has no delimiter to end it and is added here. With empty
  // Delimiters this is the whole text as one piece.
  if (Start < Text.size()) Result.push_back(Text.substr(Start));
  return Result;
}

namespace {
// True when Text is exactly one character of Page.
bool IsOneCharacter(const std::string& Text, const TCodePageText& Page) {
  // The first character has to span the whole text: "\" and 表 pass, "ab" does not.
  return !Text.empty() && Page.CharLengthAt(Text, 0) == Text.size();
}
}  // namespace

int LastPosOf(const std::string& Text, const std::string& Separator, const TCodePageText& Page) {
  if (IsOneCharacter(Separator, Page)) {
    // Found only where it is a character of Text: the second byte of 表 is no '\'.
    const size_t Last = FindLastText(Text, Separator, Page);
    // The position is 1-based, and a missing separator gives one past the end, not 0. In "A\B\C\D"
    // the last '\' has index 5 and the result is 6; "ABC" gives 4. TextBeforeLast and
    // TextAfterLast both build on this value.
    return static_cast<int>(Last == std::string::npos ? Text.size() : Last) + 1;
  }
  // A longer separator: the first occurrence in the text's bytes reversed, as it always was.
  std::string Reversed(Text.rbegin(), Text.rend());
  size_t P = Separator.empty() ? std::string::npos : Reversed.find(Separator);
  int Position = P == std::string::npos ? 0 : static_cast<int>(P) + 1;
  return static_cast<int>(Text.size()) + 1 - Position;
}

std::string TextBeforeLast(const std::string& Text, const std::string& Separator, const TCodePageText& Page) {
  // The position less one is the number of bytes in front of the separator. For a missing
  // separator that is the full size, so the whole text comes back.
  return LeftText(Text, LastPosOf(Text, Separator, Page) - 1);
}

std::string TextAfterLast(const std::string& Text, const std::string& Separator, const TCodePageText& Page) {
  int P = LastPosOf(Text, Separator, Page);
  // A missing separator has to leave here: the start computed below would lie behind the end of
  // the text, where substr throws. TextBeforeLast and TextAfterLast both return the full text in
  // this case.
  if (P == static_cast<int>(Text.size()) + 1) return Text;
  // Behind the whole separator: a double-byte separator has a second byte to step over.
  const size_t Behind = IsOneCharacter(Separator, Page) ? static_cast<size_t>(P) - 1 + Separator.size()
                                                          : static_cast<size_t>(P);
  // A separator that ends the text puts Behind at the size of the text, which substr accepts:
  // "AB\" gives an empty string.
  return Text.substr(Behind);
}

std::string JoinStrings(const std::string& Separator, const TStringList& Values, bool IncludeEmpty) {
  std::string Result;
  bool First = true;
  for (const std::string& V : Values) {
    // Skipped before the separator is written, so a left-out value leaves no double separator:
    // "N", "", "B" gives "N/B", or "N//B" when empty values count.
    if (!IncludeEmpty && V.empty()) continue;
    // A flag is needed because Result can still be empty after a first value that is empty itself:
    // "", "N", "B" has to give "/N/B".
    if (!First) Result += Separator;
    First = false;
    Result += V;
  }
  return Result;
}

std::string JoinQuotedStrings(const std::string& Separator, const TStringList& Values) {
  TStringList Quoted;
  Quoted.reserve(Values.size());
  for (const std::string& V : Values) {
    std::string Q = "\"";
    for (char C : V) {
      // A quote inside a value is doubled, so a"b is written as "a""b" and the closing quote stays
      // recognisable.
      if (C == '"') Q += '"';
      Q += C;
    }
    Q += '"';
    Quoted.push_back(std::move(Q));
  }
  // By now each piece holds at least its two quotes, so an empty value keeps its place in the list
  // as "".
  return JoinStrings(Separator, Quoted, true);
}

std::string RemoveLeadingText(const std::string& Text, const std::string& Prefix) {
  // The size test comes first so that the comparison below has as many bytes of Text as Prefix.
  // Case is ignored there, and one occurrence is removed, not a repeated one.
  if (Prefix.empty() || Prefix.size() > Text.size()) return Text;
  if (!SameTextIgnoringCase(std::string_view(Text).substr(0, Prefix.size()), Prefix)) return Text;
  return Text.substr(Prefix.size());
}

// The self-test: every operation checked in a fixed order; each row's source line is the
// line its failure reports.
namespace {
const char* const Failure = "Assertion failure";
// The line-splitting checks report the assertion's default text.
const char* const NoMessage = "";

// The table compares texts, so a count is turned into one.
std::string Num(int Value) { return std::to_string(Value); }

// The brackets make an empty half visible: "BBBC" cut at "BBB" reads "[][C]".
std::string Halves(const std::string& Text, const std::string& Separator) {
  std::string Before, After;
  SplitAtFirst(Text, Separator, Before, After);
  return "[" + Before + "][" + After + "]";
}

std::string Pieces(const TStringList& List) {
  std::string R;
  for (const std::string& S : List) R += "[" + S + "]";
  return R;
}

// The empty value stands first, in the middle, last, at both ends and in all places, followed by a
// list without values: the cases in which a separator is easily lost or doubled.
const TStringList ENB{"", "N", "B"}, NEB{"N", "", "B"}, NBE{"N", "B", ""}, ENE{"", "N", ""}, EEE{"", "", ""}, None{};
}  // namespace

std::vector<TStrngutlCheck> StrngutlChecks() {
  using C = TStrngutlCheck;
  // A row holds a function to call, the text it must return and the message for a failure.
  // Building the table runs none of the operations; that happens in RunStrngutlChecks, row after
  // row.
  return {
      C([] { return JoinStrings("/", ENB, true); }, "/N/B", Failure),
      C([] { return JoinStrings("/", ENB, false); }, "N/B", Failure),
      C([] { return JoinStrings("/", NEB, true); }, "N//B", Failure),
      C([] { return JoinStrings("/", ENB, false); }, "N/B", Failure),
      C([] { return JoinStrings("", None, true); }, "", Failure),
      C([] { return JoinStrings("", None, false); }, "", Failure),
      C([] { return JoinStrings("/", NBE, true); }, "N/B/", Failure),
      C([] { return JoinStrings("/", NBE, false); }, "N/B", Failure),
      C([] { return JoinStrings("/", ENE, true); }, "/N/", Failure),
      C([] { return JoinStrings("/", ENE, false); }, "N", Failure),
      C([] { return JoinStrings("/", EEE, true); }, "//", Failure),
      C([] { return JoinStrings("/", EEE, false); }, "", Failure),

      C([] { return JoinQuotedStrings("/", ENB); }, "\"\"/\"N\"/\"B\"", Failure),
      C([] { return JoinQuotedStrings("/", NEB); }, "\"N\"/\"\"/\"B\"", Failure),
      C([] { return JoinQuotedStrings("/", ENB); }, "\"\"/\"N\"/\"B\"", Failure),
      C([] { return JoinQuotedStrings("/", None); }, "", Failure),
      C([] { return JoinQuotedStrings("/", NBE); }, "\"N\"/\"B\"/\"\"", Failure),
      C([] { return JoinQuotedStrings("/", ENE); }, "\"\"/\"N\"/\"\"", Failure),
      C([] { return JoinQuotedStrings("/", EEE); }, "\"\"/\"\"/\"\"", Failure),

      C([] { return FirstNonBlankLine(""); }, "", NoMessage),
      C([] { return FirstNonBlankLine("ZZZ"); }, "ZZZ", NoMessage),
      C([] { return FirstNonBlankLine("ZZZ\n"); }, "ZZZ", NoMessage),
      C([] { return FirstNonBlankLine("ZZZ\nZZZ"); }, "ZZZ", NoMessage),
      C([] { return FirstNonBlankLine("\nZZZ"); }, "ZZZ", NoMessage),
      C([] { return FirstNonBlankLine("\n\nZZZ"); }, "ZZZ", NoMessage),
      C([] { return FirstNonBlankLine("\n"); }, "", NoMessage),
      C([] { return FirstNonBlankLine("\n\nZZZ\n\n"); }, "ZZZ", NoMessage),

      C([] { return Num(CountOccurrences("", "")); }, "0", Failure),
      C([] { return Num(CountOccurrences("zzzzzz", "")); }, "0", Failure),
      C([] { return Num(CountOccurrences("ZZZZZ", "ZZ")); }, "2", Failure),
      C([] { return Num(CountOccurrences("ZZZZZ", "Z")); }, "5", Failure),
      C([] { return Num(CountOccurrences("Z Z Z", "ZZ")); }, "0", Failure),
      C([] { return Num(CountOccurrences("Z Z Z", "Z")); }, "3", Failure),
      C([] { return Num(CountOccurrences("AZZBZZZ", "ZZ")); }, "2", Failure),
      C([] { return Num(CountOccurrences("AZZBZZ", "ZZ")); }, "2", Failure),
      C([] { return Num(CountOccurrences("ZZBZAZAZ", "ZZ")); }, "1", Failure),

      C([] { return Halves("ABBBC", "BBB"); }, "[A][C]", Failure),
      C([] { return Halves("BBBC", "BBB"); }, "[][C]", Failure),
      C([] { return Halves("ABBB", "BBB"); }, "[A][]", Failure),
      C([] { return Halves("", "BBB"); }, "[][]", Failure),
      C([] { return Halves("ABCDEF1GHI", "1"); }, "[ABCDEF][GHI]", Failure),

      C([] { return ReplaceTaggedSection("()", "(", ")", "XXX"); }, "XXX", Failure),
      C([] { return ReplaceTaggedSection("(", "(", ")", "XXX"); }, "(", Failure),
      C([] { return ReplaceTaggedSection(")", "(", ")", "XXX"); }, ")", Failure),
      C([] { return ReplaceTaggedSection("XXX()", "(", ")", "XXX"); }, "XXXXXX", Failure),
      C([] { return ReplaceTaggedSection("()XXX", "(", ")", "XXX"); }, "XXXXXX", Failure),
      C([] { return ReplaceTaggedSection("XXX()XXX", "(", ")", "XXX"); }, "XXXXXXXXX", Failure),
      C([] { return ReplaceTaggedSection("XXX(Y)XXX", "(", ")", "XXX"); }, "XXXXXXXXX", Failure),
      C([] { return ReplaceTaggedSection("", "A", "B", "XXX"); }, "", Failure),
      C([] {
          // An empty replacement takes the section out, both tags included, and joins what stood
          // around it.
          return ReplaceTaggedSection("YABADABBADOO<CS_PROGRAM_SETTINGS>ABCDEFGH</CS_PROGRAM_SETTINGS>HITHERE",
                                      "<CS_PROGRAM_SETTINGS>", "</CS_PROGRAM_SETTINGS>", "");
        }, "YABADABBADOOHITHERE", Failure),
      C([] { return ReplaceTaggedSection("ABCDEFGH", "B", "EFG", "DDD"); }, "ADDDH", Failure),
      C([] { return ReplaceTaggedSection("ABCDEFGH", "BCD", "G", "DDD"); }, "ADDDH", Failure),
      C([] { return ReplaceTaggedSection("ABCDEFGH", "B", "EFG", ""); }, "AH", Failure),
      C([] { return ReplaceTaggedSection("ABCDEFGH", "BCD", "G", ""); }, "AH", Failure),

      C([] { return ReplaceTagContent("()", "(", ")", "XXX", 1); }, "(XXX)", Failure),
      C([] { return ReplaceTagContent("(", "(", ")", "XXX", 1); }, "(", Failure),
      C([] { return ReplaceTagContent(")", "(", ")", "XXX", 1); }, ")", Failure),
      C([] { return ReplaceTagContent("XXX()", "(", ")", "XXX", 1); }, "XXX(XXX)", Failure),
      C([] { return ReplaceTagContent("()XXX", "(", ")", "XXX", 1); }, "(XXX)XXX", Failure),
      C([] { return ReplaceTagContent("XXX()XXX", "(", ")", "XXX", 1); }, "XXX(XXX)XXX", Failure),
      C([] { return ReplaceTagContent("XXX(Y)XXX", "(", ")", "XXX", 1); }, "XXX(XXX)XXX", Failure),
      C([] { return ReplaceTagContent("", "A", "B", "XXX", 1); }, "", Failure),
      C([] { return ReplaceTagContent("XXX<aBBB/>CCC", "<a", "/>", "D", 1); }, "XXX<aD/>CCC", Failure),

      C([] { return PadLeft("", '0', 8); }, "00000000", Failure),
      C([] { return PadLeft("8888", '0', 8); }, "00008888", Failure),
      C([] { return PadLeft("999999999", '0', 8); }, "999999999", Failure),

      C([] { return TitleCase("AB 1 cD r abc eF"); }, "Ab 1 Cd R Abc Ef", Failure),
      C([] { return TitleCase("abc/def"); }, "Abc/Def", Failure),
      C([] { return TitleCase("abc (def)"); }, "Abc (Def)", Failure),
      C([] { return TitleCase(""); }, "", Failure),
      C([] { return TitleCase("  "); }, "  ", Failure),
      C([] { return TitleCase("1"); }, "1", Failure),

      C([] { return CapitalizeFirstLetter("  1 xABC DEF ghi"); }, "  1 Xabc def ghi", Failure),
      C([] { return CapitalizeFirstLetter(""); }, "", Failure),
      C([] { return CapitalizeFirstLetter("  "); }, "  ", Failure),
      C([] { return CapitalizeFirstLetter("1"); }, "1", Failure),

      C([] { return ExtractTagContent("sdsdsd<ul>TEST HERE</ul>sdsdsd", "<ul>", "</ul>"); }, "TEST HERE", Failure),
      C([] { return ExtractTagContent("<ul>TEST HERE</ul>sdsdsd", "<ul>", "</ul>"); }, "TEST HERE", Failure),
      C([] { return ExtractTagContent("sdsdsd<ul>TEST HERE</ul>", "<ul>", "</ul>"); }, "TEST HERE", Failure),
      C([] { return ExtractTagContent("<ul>TEST HERE</ul>", "<ul>", "<ul>"); }, "", Failure),

      C([] { return RemoveChars("??a.b*c\\d..e?", ".*\\?"); }, "abcde", Failure),
      C([] { return RemoveChars("", "abcde"); }, "", Failure),
      C([] { return RemoveChars("abcde", "abcde"); }, "", Failure),
      C([] { return RemoveChars("?abcde", "?"); }, "abcde", Failure),
      C([] { return RemoveChars("abcde?", "?"); }, "abcde", Failure),
      C([] { return RemoveChars(".??.\\", "\\*.?"); }, "", Failure),

      C([] { return Pieces(SplitOnAnyChar("ABC*(DE +FGH/", "(* +/")); }, "[ABC][DE][FGH]", Failure),
      C([] { return Pieces(SplitOnAnyChar("/ABC", "/")); }, "[ABC]", Failure),
      C([] { return Pieces(SplitOnAnyChar("ABC/", "/")); }, "[ABC]", Failure),
      C([] { return Pieces(SplitOnAnyChar("//ABC", "/")); }, "[ABC]", Failure),
      C([] { return Pieces(SplitOnAnyChar("*A*B*C*", " *")); }, "[A][B][C]", Failure),
      C([] { return Pieces(SplitOnAnyChar("ABC DEF GH", "")); }, "[ABC DEF GH]", Failure),

      C([] { return TextBeforeLast("A\\B\\C\\D", "\\"); }, "A\\B\\C", Failure),
      C([] { return TextBeforeLast("A\\B", "\\"); }, "A", Failure),
      C([] { return TextBeforeLast("AB\\", "\\"); }, "AB", Failure),
      C([] { return TextBeforeLast("ABC", "\\"); }, "ABC", Failure),
      C([] { return TextBeforeLast("", "\\"); }, "", Failure),

      C([] { return TextAfterLast("A\\B\\C\\D", "\\"); }, "D", Failure),
      C([] { return TextAfterLast("A\\B", "\\"); }, "B", Failure),
      C([] { return TextAfterLast("AB\\", "\\"); }, "", Failure),
      C([] { return TextAfterLast("ABC", "\\"); }, "ABC", Failure),
      C([] { return TextAfterLast("", "\\"); }, "", Failure),

      C([] { return RemoveLeadingText("@test", "@"); }, "test", Failure),
      C([] { return RemoveLeadingText("@test", ""); }, "@test", Failure),
      C([] { return RemoveLeadingText("ABCtest", "abc"); }, "test", Failure),
      C([] { return RemoveLeadingText("test@", "@"); }, "test@", Failure),
      C([] { return RemoveLeadingText("abCtest", "ABc"); }, "test", Failure),
      C([] { return RemoveLeadingText("x", "ABCDEF"); }, "x", Failure),
      C([] { return RemoveLeadingText("x", "xx"); }, "x", Failure),
  };
}

void RunStrngutlChecks(const std::vector<TStrngutlCheck>& Checks) {
  for (const TStrngutlCheck& Check : Checks) {
    // Check.Where is passed along so that a failure names the row in the table instead of this
    // line.
    Assert(Check.Actual() == Check.Expected, Check.Message, Check.Where);
  }
}

// The rows read lists defined at namespace scope (ENB and the others), so this must not run before
// the static objects of this module are constructed.
void StrngutlSelfTest() { RunStrngutlChecks(StrngutlChecks()); }

// Hands over the function itself; no check runs in this statement's argument list.
void StrngutlInitialize() { UnitTestRegister(StrngutlSelfTest, "Strngutl", false); }
