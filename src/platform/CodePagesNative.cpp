// One code page outside Windows: no conversion, ASCII upper case.
#include "CodePageText.h"
#include "CodePages.h"

bool FileApisAreAnsi() { return false; }

std::string OemTextToAnsi(const std::string& Text) { return Text; }

std::string AnsiUpperCase(std::string Text) {
  for (char& C : Text) {
    if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
  }
  return Text;
}

const TCodePageText& SystemCodePage() {
  static const TCodePageText Page = TCodePageText::SingleByte(1252);
  return Page;
}
