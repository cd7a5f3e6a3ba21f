// Conversions between the OEM and the ANSI code page: text of bytes below 0x80 is its own
// conversion, which OemTextToAnsi takes without asking the system.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "CodePageText.h"
#include "CodePages.h"

TEST(CodePages, BytesBelow0x80AreTheSameCharactersInEveryOemAndAnsiCodePage) {
  std::string Ascii;
  for (int C = 1; C < 0x80; ++C) Ascii += static_cast<char>(C);
  // The OEM and ANSI code pages a Windows system can have, single- and double-byte.
  for (unsigned CodePage : {437u, 720u, 737u, 775u, 850u, 852u, 855u, 857u, 858u, 862u, 866u, 874u, 932u, 936u,
                            949u, 950u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u, 1257u, 1258u, 65001u}) {
    if (!IsValidCodePage(CodePage)) continue;
    SCOPED_TRACE(testing::Message() << "code page " << CodePage);
    std::wstring Wide(Ascii.size(), L'\0');
    ASSERT_EQ(MultiByteToWideChar(CodePage, 0, Ascii.data(), static_cast<int>(Ascii.size()), Wide.data(),
                                  static_cast<int>(Wide.size())),
              static_cast<int>(Ascii.size()));
    for (size_t I = 0; I < Ascii.size(); ++I) EXPECT_EQ(Wide[I], static_cast<wchar_t>(Ascii[I])) << "byte " << I + 1;
  }
  // And the conversion gives what the system's gives, below 0x80 and above.
  for (const std::string& Text : {Ascii, std::string("samples\\caf\x82.ini"), std::string("\x81\x94\x99.xml")}) {
    std::string System(Text.size(), '\0');
    OemToCharBuffA(Text.data(), System.data(), static_cast<DWORD>(Text.size()));
    EXPECT_EQ(OemTextToAnsi(Text), System);
  }
  EXPECT_EQ(OemTextToAnsi(""), "");
}

// The character rule the portable code and its native tests take for each double-byte page
// is the system's own: the same lead bytes, and the same number of UTF-16 units for a path.
TEST(CodePages, KnownLeadBytesAndLengthsAreTheSystems) {
  for (unsigned CodePage : {932u, 936u, 949u, 950u}) {
    ASSERT_TRUE(IsValidCodePage(CodePage)) << CodePage;
    SCOPED_TRACE(testing::Message() << "code page " << CodePage);
    const TCodePageText Known = TCodePageText::Known(CodePage);
    std::string Text;
    for (unsigned B = 1; B < 0x100; ++B) {
      EXPECT_EQ(Known.IsLeadByte(static_cast<uint8_t>(B)), IsDBCSLeadByteEx(CodePage, static_cast<BYTE>(B)) != FALSE)
          << std::hex << B;
      // Every lead byte with a trail of 0x5C, then an ASCII letter: one character each.
      if (Known.IsLeadByte(static_cast<uint8_t>(B))) Text += {static_cast<char>(B), '\\', 'a'};
    }
    EXPECT_EQ(Known.Utf16Length(Text), WideOf(Text, CodePage).size());
  }
  // The process's own page is one of these machines' tables.
  EXPECT_EQ(SystemCodePage().Number(), GetACP());
}
