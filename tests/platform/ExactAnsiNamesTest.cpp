// The exact conversion of wide names to a code page: never a look-alike, a '?' where the
// page lacks a character, and UTF-8 (65001) by its own rule.
#include <gtest/gtest.h>
#include <windows.h>

#include "CodePages.h"
#include "Handles.h"
#include "Paths.h"
#include "TempFolder.h"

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

// A folder or file whose long name the code page cannot write keeps the short name it was
// given: the long one would hold '?' (or a look-alike) and name no file, or another one.
TEST(ExactAnsiNames, LongNamesTheCodePageCannotWriteAreNotPutInPlaceOfShortOnes) {
  const std::wstring Company = L"OneDrive - \u682A\u5F0F\u4F1A\u793E";  // 株式会社
  bool Exact = true;
  ExactAnsiOf(Company, Exact);
  if (Exact) GTEST_SKIP() << "the system code page " << GetACP() << " holds the name";
  TTempFolder Base("qvlong");
  const std::wstring Folder = WideOf(Base.Path(), CP_ACP) + Company;
  ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
  const std::wstring File = Folder + L"\\\u8A2D\u5B9A.ini";  // 設定.ini
  TFileHandle Created(CreateFileW(File.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(Created.Valid());
  Created.Reset();
  const auto ShortOf = [](const std::wstring& Path) {
    wchar_t Short[MAX_PATH];
    const DWORD Length = GetShortPathNameW(Path.c_str(), Short, MAX_PATH);
    bool ShortExact = false;
    const std::string Ansi = Length > 0 && Length < MAX_PATH ? ExactAnsiOf(std::wstring(Short, Length), ShortExact) : "";
    return ShortExact ? Ansi : std::string();
  };
  const std::string ShortFolder = ShortOf(Folder), ShortFile = ShortOf(File);
  ASSERT_FALSE(ShortFolder.empty()) << "the system gives no short name that the code page holds";
  ASSERT_FALSE(ShortFile.empty());

  EXPECT_EQ(CanonicalFolder(ShortFolder), ShortFolder + "\\");
  EXPECT_EQ(LongPathOf(ShortFile), ShortFile);
  EXPECT_EQ(LongPathOf(ShortFolder + "\\new.QvZip"), ShortFolder + "\\new.QvZip");  // not there yet
  // Names the code page holds are still made long.
  const std::string Plain = Base.AddFile("Plain Long Name.QvZip");
  EXPECT_EQ(LongPathOf(ShortOf(WideOf(Plain, CP_ACP))), Plain);
}
