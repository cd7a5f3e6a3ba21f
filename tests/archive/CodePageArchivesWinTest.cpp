// Archives written under the system code pages of Japanese, Chinese and Korean Windows and
// under UTF-8: names whose second bytes have the value of '\' or of a letter are stored
// whole and apart, read back byte for byte, and pass the archive's own check. The process
// must run in that page: check_code_pages.sh starts it under a locale of each (Wine takes
// the ANSI code page from the locale); in any other page the test reports itself skipped.
#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "ArchiveTestSupport.h"
#include "FileStream.h"
#include "TempFolder.h"
#include "VirtualMemoryStream.h"
#include "ZipCheck.h"
#include "Zipper.h"

namespace {
// The files of one code page's test, by their wide names below the base folder, whose own
// name ends in a character whose second byte is 0x5C where the page has such characters;
// Character is one of two bytes or more in the page.
struct TPageFiles {
  UINT Page;
  std::wstring Base;
  std::vector<std::wstring> Files;
  wchar_t Character;
};

const TPageFiles PageFiles[] = {
    // 表 95 5C, ソ 83 5C, 予 97 5C; ア 83 41 and ヂ 83 61: two names, not one.
    {932, L"Q表", {L"表.ini", L"ソ.ini", L"ア.ini", L"ヂ.ini", L"表nul.ini", L"samples\\予定表.xml", L"表\\x.ini"}, L'表'},
    // 乗 81 5C; 丄 81 41 and 乤 81 61.
    {936, L"Q乗", {L"乗.ini", L"丄.ini", L"乤.ini", L"乗nul.ini", L"samples\\乗乗.xml", L"乗\\x.ini"}, L'表'},
    // No second byte is 0x5C in 949; 갂 81 41 and 갵 81 61.
    {949, L"Q표", {L"갂.ini", L"갵.ini", L"samples\\표.xml", L"표\\x.ini"}, L'표'},
    // 功 A5 5C; 乙 A4 41 and 兀 A4 61.
    {950, L"Q功", {L"功.ini", L"乙.ini", L"兀.ini", L"功nul.ini", L"samples\\功課表.xml", L"功\\x.ini"}, L'表'},
    // Characters of two, three and four bytes, and a name of ASCII only.
    {65001, L"Q表", {L"café.ini", L"日本語.ini", L"😀.ini", L"plain.ini", L"samples\\予定表.xml", L"表\\x.ini"}, L'表'},
};

std::string AnsiOf(const std::wstring& Text) {
  const int Length = WideCharToMultiByte(CP_ACP, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr, nullptr);
  std::string Result(static_cast<size_t>(Length), '\0');
  WideCharToMultiByte(CP_ACP, 0, Text.data(), static_cast<int>(Text.size()), Result.data(), Length, nullptr, nullptr);
  return Result;
}

std::wstring WideOf(const std::string& Text) {
  const int Length = MultiByteToWideChar(CP_ACP, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0);
  std::wstring Result(static_cast<size_t>(Length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, Text.data(), static_cast<int>(Text.size()), Result.data(), Length);
  return Result;
}

// Writes Contents to the file at Path (wide, so that no code page splits it), making the
// folders it lies in.
void WriteWideFile(const std::wstring& Path, const std::string& Contents) {
  for (size_t At = Path.find(L'\\', 3); At != std::wstring::npos; At = Path.find(L'\\', At + 1)) {
    CreateDirectoryW(Path.substr(0, At).c_str(), nullptr);
  }
  HANDLE File = CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(File, INVALID_HANDLE_VALUE);
  DWORD Written = 0;
  WriteFile(File, Contents.data(), static_cast<DWORD>(Contents.size()), &Written, nullptr);
  CloseHandle(File);
}

uint32_t Crc32Of(const std::string& Data) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(Data.data()), static_cast<uInt>(Data.size())));
}

// The files of the system code page's test; null when the page is none of them.
const TPageFiles* FilesOfThisPage() {
  for (const TPageFiles& Files : PageFiles) {
    if (Files.Page == GetACP()) return &Files;
  }
  return nullptr;
}

class CodePageArchives : public ::testing::Test {
protected:
  void SetUp() override {
    if (const char* Expected = std::getenv("QV_EXPECTED_ACP")) {
      ASSERT_EQ(GetACP(), std::strtoul(Expected, nullptr, 10)) << "the locale did not give the code page asked for";
    }
    Files = FilesOfThisPage();
    if (!Files) {
      GTEST_SKIP() << "the system code page is " << GetACP()
                   << "; this test runs under a locale of 932, 936, 949, 950 or 65001 (check_code_pages.sh)";
    }
  }

  // A component that writes an archive of the files below Base to ArchivePath, with the
  // failures it reports kept in Failures.
  std::unique_ptr<TCvZipper> ZipperFor(const std::string& ArchivePath, const std::string& Base) {
    auto Zipper = std::make_unique<TCvZipper>();
    Zipper->SetForceArchiveKind(true);
    Zipper->SetArchiveKind(akZip);
    Zipper->OnProcessItemFailure = [this](TCvArchive& Sender, TCvArchiveItem* Item, TCvProcessType, TCvErrorClass,
                                          int32_t) {
      Failures.push_back((Item ? Item->StoredName() : std::string()) + ": " + Sender.FailureMessage());
    };
    Zipper->SetStoreOptions(TCvStoreOptions{soStripDrive, soRemoveDots, soRecurse});
    Zipper->SetFileName(ArchivePath);
    Zipper->SetBaseDirectory(Base);
    return Zipper;
  }

  const TPageFiles* Files = nullptr;
  std::vector<std::string> Failures;
};
}  // namespace

TEST_F(CodePageArchives, NamesWithSecondBytesLikeBackslashOrLettersRoundTrip) {
  TTempFolder Root("qvcp");
  const std::wstring Base = WideOf(Root.Path()) + Files->Base;
  ASSERT_TRUE(CreateDirectoryW(Base.c_str(), nullptr));
  // Each file holds its own name: content under another's name would show in its CRC-32.
  std::vector<std::string> Expected;
  for (const std::wstring& File : Files->Files) {
    std::wstring Stored = File;
    std::replace(Stored.begin(), Stored.end(), L'\\', L'/');
    Expected.push_back(AnsiOf(Stored));
    WriteWideFile(Base + L"\\" + File, "content of " + Expected.back());
  }

  const std::string ArchivePath = Root.Path() + "names.zip";
  std::vector<TCvZipExpectedEntry> Written;
  {
    // The base folder's last character may end in 0x5C: it is not a final backslash.
    auto Zipper = ZipperFor(ArchivePath, AnsiOf(Base));
    EXPECT_EQ(Zipper->BaseDirectory(), AnsiOf(Base));
    Zipper->SetBaseDirectory(AnsiOf(Base) + "\\");
    ASSERT_EQ(Zipper->BaseDirectory(), AnsiOf(Base));
    Zipper->AddFilesByMask("*.*", "", 0);
    Zipper->Archive()->Save();
    for (int I = 0; I < Zipper->Archive()->Count(); ++I) {
      const TCvArchiveItem& Item = Zipper->Archive()->Item(I);
      Written.push_back({Item.StoredName(), Item.CRC32(), Item.CompressedSize(), Item.UncompressedSize()});
    }
    Zipper->CloseCurrentArchive();
  }
  EXPECT_TRUE(Failures.empty()) << ::testing::PrintToString(Failures);

  // The archive's own check reads what the save wrote.
  {
    TFileStream File(ArchivePath, fmOpenRead | fmShareDenyNone);
    EXPECT_NO_THROW(CheckZipArchive(File, Written));
  }
  // Read back, every name is one of those on disk, byte for byte, with its own content; a
  // name is marked as UTF-8 exactly when the page is UTF-8 and the name is not ASCII.
  std::unique_ptr<TCvZipArchive> Back = ReadBack(ArchivePath);
  std::vector<std::string> Names;
  for (int I = 0; I < Back->Count(); ++I) {
    const auto& Item = static_cast<const TCvZipItem&>(Back->Item(I));
    const std::string Name = Item.StoredName();
    Names.push_back(Name);
    EXPECT_EQ(Item.CRC32(), Crc32Of("content of " + Name)) << Name;
    const bool Ascii = std::all_of(Name.begin(), Name.end(), [](char C) { return static_cast<unsigned char>(C) < 0x80; });
    EXPECT_EQ(Item.Record().NameIsUtf8(), Files->Page == CP_UTF8 && !Ascii) << Name;
    // "version made by" as always: 11 (names in the ANSI code page) in its upper byte, for
    // a path on disk that is not ASCII (the base folder's name is not).
    EXPECT_EQ(Item.Record().VersionMadeBy, 0x0B14) << Name;
  }
  std::vector<std::string> Sorted = Names, SortedExpected = Expected;
  std::sort(Sorted.begin(), Sorted.end());
  std::sort(SortedExpected.begin(), SortedExpected.end());
  EXPECT_EQ(Sorted, SortedExpected);
  // Python's zipfile, unzip, 7z and bsdtar read it afterwards (check_archives.sh); Python
  // must show the UTF-8 names as they are.
  KeepForCheckers(ArchivePath, "code-page-" + std::to_string(Files->Page), Names,
                  Files->Page == CP_UTF8 ? TNamesShown::AsUtf8 : TNamesShown::AsBytesOnly);
}

// The system's limit counts UTF-16 units: a path of more than MAX_PATH bytes within it (two
// bytes a character in a double-byte page, three under UTF-8) is one the system opens. Its
// files are archived, and the work stream's swap file can lie in its folder.
TEST_F(CodePageArchives, PathsOfMoreThanMaxPathBytesWithinTheSystemLimitWork) {
  TTempFolder Root("qvcp");
  // Two folders of 60 characters: a Unix file name holds at most 255 bytes.
  const std::wstring Sixty(60, Files->Character);
  const std::wstring Deep = WideOf(Root.Path()) + Sixty + L"\\" + Sixty;
  const std::wstring& Name = Files->Files.front();
  WriteWideFile(Deep + L"\\kvd.ini", "settings");
  WriteWideFile(Deep + L"\\" + Name, "more settings");
  ASSERT_GT(AnsiOf(Deep + L"\\kvd.ini").size(), size_t{MAX_PATH});
  ASSERT_LT(Deep.size() + 14, size_t{MAX_PATH});  // room for a temporary file's name

  const std::string ArchivePath = Root.Path() + "deep.zip";
  {
    auto Zipper = ZipperFor(ArchivePath, AnsiOf(Deep));
    Zipper->SetTempDirectory(AnsiOf(Deep));
    Zipper->AddFilesByMask("*.*", "", 0);
    Zipper->CloseCurrentArchive();
  }
  EXPECT_TRUE(Failures.empty()) << ::testing::PrintToString(Failures);
  std::vector<std::string> Names = StoredNames(*ReadBack(ArchivePath));
  std::sort(Names.begin(), Names.end());
  std::vector<std::string> Expected{"kvd.ini", AnsiOf(Name)};
  std::sort(Expected.begin(), Expected.end());
  EXPECT_EQ(Names, Expected);

  // One page more than the stream keeps in memory, so that a page goes out to the file.
  TCvVirtualMemoryStream Work(AnsiOf(Deep));
  const std::vector<uint8_t> Data(26 * TCvVirtualMemoryStream::PageSize, 0x5A);
  Work.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
  ASSERT_TRUE(Work.HasSwapFile());
  EXPECT_EQ(Work.SwapFileName().rfind(AnsiOf(Deep) + "\\VMS", 0), 0u) << Work.SwapFileName();
  EXPECT_NE(GetFileAttributesW(WideOf(Work.SwapFileName()).c_str()), INVALID_FILE_ATTRIBUTES);
}
