// One code page outside Windows: no conversion of names, ASCII upper case; text of a named
// Windows code page converted by the C library's converter of that page.
#include <iconv.h>

#include <cerrno>

#include "CodePageText.h"
#include "CodePages.h"

namespace {
const char* const ReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// A converter from CodePage to UTF-8 while it lives; Valid() is false for a page the C
// library does not know.
class TToUtf8 {
public:
  explicit TToUtf8(unsigned CodePage)
      : FConverter(iconv_open("UTF-8", CodePage == 65001 ? "UTF-8" : ("CP" + std::to_string(CodePage)).c_str())) {}
  ~TToUtf8() {
    if (Valid()) iconv_close(FConverter);
  }
  TToUtf8(const TToUtf8&) = delete;
  TToUtf8& operator=(const TToUtf8&) = delete;
  bool Valid() const { return FConverter != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return FConverter; }

private:
  iconv_t FConverter;
};
}  // namespace

bool FileApisAreAnsi() { return false; }

std::string OemTextToAnsi(const std::string& Text) { return Text; }

std::string AnsiUpperCase(std::string Text) {
  for (char& C : Text) {
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
  }
  return Text;
}

std::string Utf8OfCodePage(const std::string& Text, unsigned CodePage) {
  if (TCodePageText::IsAscii(Text)) return Text;
  TToUtf8 Converter(CodePage);
  std::string Result;
  if (!Converter.Valid()) {
    // A page the C library does not know: its ASCII, and a replacement for the rest.
    for (char C : Text) Result += static_cast<unsigned char>(C) < 0x80 ? std::string(1, C) : ReplacementCharacter;
    return Result;
  }
  char Buffer[256];
  char* In = const_cast<char*>(Text.data());
  size_t InLeft = Text.size();
  while (InLeft > 0) {
    char* Out = Buffer;
    size_t OutLeft = sizeof Buffer;
    const size_t Done = iconv(Converter.Get(), &In, &InLeft, &Out, &OutLeft);
    const int Error = errno;
    Result.append(Buffer, static_cast<size_t>(Out - Buffer));
    if (Done != static_cast<size_t>(-1) || Error == E2BIG) continue;
    // A sequence the page does not define, or one cut short: one replacement for its first
    // byte, and on with the next.
    Result += ReplacementCharacter;
    ++In;
    --InLeft;
  }
  return Result;
}

const TCodePageText& SystemCodePage() {
  static const TCodePageText Page = TCodePageText::SingleByte(1252);
  return Page;
}
