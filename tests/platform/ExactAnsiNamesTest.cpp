// The exact conversion of wide names to a code page: never a look-alike, a '?' where the
// page lacks a character, and UTF-8 (65001) by its own rule.
#include <gtest/gtest.h>
#include <windows.h>

#include "Paths.h"

TEST(ExactAnsiNames, ANameIsExactOnlyWhenTheCodePageHoldsItAndNeverBecomesALookAlike) {
  struct Row {
    const char* Case;
    std::wstring Name;
    unsigned CodePage;
    bool Exact;
    std::string Converted;  // as the page holds it; "" when not checked
  };
  const Row Rows[] = {
      {"plain, western", L"C:\\Quarven\\kvd.ini", 1252, true, "C:\\Quarven\\kvd.ini"},
      {"accented, western", L"M\u00FCller", 1252, true, "M\xFCller"},
      {"full-width Q, western", L"C:\\\uFF31uarven", 1252, false, "C:\\?uarven"},
      {"full-width dots and backslash, western", L"\uFF0E\uFF0E\uFF3Cx.QvZip", 1252, false, "???x.QvZip"},
      {"Japanese, western", L"\u8A2D\u5B9A.ini", 1252, false, "??.ini"},
      {"Japanese, Japanese", L"\u8A2D\u5B9A.ini", 932, true, "\x90\xDD\x92\xE8.ini"},
      {"full-width Q, Japanese", L"\uFF31", 932, true, "\x82\x70"},
      {"an emoji, Japanese", L"\U0001F600.ini", 932, false, ""},
      {"plain, UTF-8", L"C:\\Quarven", 65001, true, "C:\\Quarven"},
      {"Japanese, UTF-8", L"\u8A2D\u5B9A", 65001, true, "\xE8\xA8\xAD\xE5\xAE\x9A"},
      {"an emoji, UTF-8", L"\U0001F600", 65001, true, "\xF0\x9F\x98\x80"},
      {"a lone surrogate, UTF-8", std::wstring(1, wchar_t(0xD800)) + L"x", 65001, false, ""},
      {"a lone surrogate, western", std::wstring(1, wchar_t(0xD800)) + L"x", 1252, false, ""},
      {"empty", L"", 1252, true, ""},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Case);
    bool Exact = !R.Exact;
    const std::string Converted = ExactAnsiOf(R.Name, Exact, R.CodePage);
    EXPECT_EQ(Exact, R.Exact);
    if (!R.Converted.empty()) {
      EXPECT_EQ(Converted, R.Converted);
    }
    // Whatever is not exact holds a '?', which no file name has.
    if (!R.Exact) {
      EXPECT_NE(Converted.find('?'), std::string::npos) << Converted;
    }
  }
}
