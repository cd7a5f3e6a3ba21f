// Paths as the system names them: roots, long names and the identity of folders.
#include <windows.h>

#include <vector>

#include "CodePages.h"
#include "Files.h"
#include "Handles.h"
#include "Paths.h"

std::string DriveRootOf(const std::string& Path) {
  // The full path however many bytes it takes: MAX_PATH counts UTF-16 units, and a path of
  // 260 of them is up to 520 bytes in a double-byte page and 780 in UTF-8.
  const std::string Expanded = FullPathOf(Path);
  if (HasDrive(Expanded)) return Expanded.substr(0, 2) + "\\";
  return std::string();
}

namespace {
// Name (a long name the system gives in UTF-16) in the code page, or Given (the name it was
// asked for) when the page cannot write it exactly: the ANSI look-up would give '?' or a
// look-alike, a name of no file or of another one, in place of a short name that works
// (C:\Users\me\ONEDRI~1 for "OneDrive - 株式会社" in code page 1252).
std::string ExactOr(const std::wstring& Name, const std::string& Given) {
  bool Exact = false;
  const std::string Ansi = ExactAnsiOf(Name, Exact);
  return Exact ? Ansi : Given;
}

// Path's long name; Path itself when the system cannot give one (it does not exist) or
// the code page cannot write it.
std::string LongNameOf(const std::string& Path) {
  const std::wstring Wide = WideOf(Path, CP_ACP);
  std::vector<wchar_t> Long(MAX_PATH);
  DWORD Length = GetLongPathNameW(Wide.c_str(), Long.data(), static_cast<DWORD>(Long.size()));
  if (Length >= Long.size()) {
    Long.resize(Length);  // the size needed, with its NUL
    Length = GetLongPathNameW(Wide.c_str(), Long.data(), static_cast<DWORD>(Long.size()));
  }
  return Length > 0 && Length < Long.size() ? ExactOr(std::wstring(Long.data(), Length), Path) : Path;
}
}  // namespace

std::string CanonicalFolder(const std::string& Folder) { return IncludeTrailingBackslash(LongNameOf(FullPathOf(Folder))); }

std::string LongPathOf(const std::string& Path) {
  const std::string Full = FullPathOf(Path);
  const std::string Folder = FolderOf(Full);
  std::string Name = Full.substr(Folder.size());
  if (!Name.empty() && Name.find_first_of("*?") == std::string::npos) {
    WIN32_FIND_DATAW Found;
    TFindHandle Find(FindFirstFileW(WideOf(Full, CP_ACP).c_str(), &Found));
    if (Find) Name = ExactOr(Found.cFileName, Name);
  }
  return CanonicalFolder(Folder) + Name;
}

std::optional<TFileIdentity> IdentityOf(const std::string& Path) {
  TFileHandle Handle(CreateFileA(Path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION Info;
  if (!Handle || !GetFileInformationByHandle(Handle.Get(), &Info)) return std::nullopt;
  return TFileIdentity{Info.dwVolumeSerialNumber, Info.nFileIndexHigh, Info.nFileIndexLow};
}

std::vector<TFileIdentity> IdentitiesUpFrom(std::string Folder) {
  std::vector<TFileIdentity> Identities;
  while (!Folder.empty()) {
    if (const std::optional<TFileIdentity> Identity = IdentityOf(Folder)) Identities.push_back(*Identity);
    // The backslash before the last folder's name: a name ending in the byte 0x5C (表 in
    // 932) is one folder, not a folder and its parent.
    const size_t Slash = LastSeparatorOf(std::string_view(Folder).substr(0, Folder.size() - 1), "\\");
    if (Slash == std::string::npos || Slash + 1 >= Folder.size()) break;
    Folder.resize(Slash + 1);
  }
  return Identities;
}

std::string ExactAnsiOf(const std::wstring& Text, bool& Exact, unsigned CodePage) {
  Exact = true;
  if (Text.empty()) return std::string();
  const unsigned Page = CodePage == CP_ACP ? GetACP() : CodePage;
  // UTF-8 takes neither WC_NO_BEST_FIT_CHARS nor a default character: the round trip tells.
  const bool Utf8 = Page == CP_UTF8;
  const DWORD Flags = Utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const char* Default = Utf8 ? nullptr : "?";
  BOOL UsedDefault = FALSE;
  BOOL* Used = Utf8 ? nullptr : &UsedDefault;
  const int Length =
      WideCharToMultiByte(Page, Flags, Text.data(), static_cast<int>(Text.size()), nullptr, 0, Default, Used);
  std::string Result(static_cast<size_t>(Length > 0 ? Length : 0), '\0');
  if (Length > 0) {
    WideCharToMultiByte(Page, Flags, Text.data(), static_cast<int>(Text.size()), Result.data(), Length, Default, Used);
  }
  Exact = Length > 0 && !UsedDefault && WideOf(Result, Page) == Text;
  if (!Exact && Result.find('?') == std::string::npos) Result += '?';  // never a name another file has
  return Result;
}
TReachedPath ReachByAnsiName(const std::wstring& Path, TAnsiName& LongName) {
  LongName.Text = ExactAnsiOf(Path, LongName.Exact);
  std::optional<TAnsiName> ShortName;
  if (!LongName.Exact) {
    std::vector<wchar_t> Short(Path.size() + 1);
    DWORD Length = GetShortPathNameW(Path.c_str(), Short.data(), static_cast<DWORD>(Short.size()));
    if (Length >= Short.size()) {
      Short.resize(Length);  // the size needed, with its NUL
      Length = GetShortPathNameW(Path.c_str(), Short.data(), static_cast<DWORD>(Short.size()));
    }
    if (Length > 0 && Length < Short.size()) {
      ShortName.emplace();
      ShortName->Text = ExactAnsiOf(std::wstring(Short.data(), Length), ShortName->Exact);
    }
  }
  return ReachByAnsiName(LongName, ShortName);
}
