// Paths as the system names them: roots, long names and the identity of folders.
#include <windows.h>

#include "CodePages.h"
#include "Files.h"
#include "Handles.h"
#include "Paths.h"

std::string DriveRootOf(const std::string& Path) {
  char Full[MAX_PATH * 2] = {};
  const DWORD Length = GetFullPathNameA(Path.c_str(), sizeof Full, Full, nullptr);
  const std::string Expanded = (Length > 0 && Length < sizeof Full) ? std::string(Full, Length) : Path;
  if (Expanded.size() >= 2 && Expanded[1] == ':') return Expanded.substr(0, 2) + "\\";
  return std::string();
}

std::string CanonicalFolder(const std::string& Folder) {
  std::string Full = FullPathOf(Folder);
  char Long[MAX_PATH];
  const DWORD Length = GetLongPathNameA(Full.c_str(), Long, MAX_PATH);
  if (Length > 0 && Length < MAX_PATH) Full.assign(Long, Length);
  return IncludeTrailingBackslash(Full);
}

std::string LongPathOf(const std::string& Path) {
  const std::string Full = FullPathOf(Path);
  const std::string Folder = FolderOf(Full);
  std::string Name = Full.substr(Folder.size());
  if (!Name.empty() && Name.find_first_of("*?") == std::string::npos) {
    WIN32_FIND_DATAA Found;
    TFindHandle Find(FindFirstFileA(Full.c_str(), &Found));
    if (Find) Name = Found.cFileName;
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
    const size_t Slash = Folder.find_last_of('\\', Folder.size() >= 2 ? Folder.size() - 2 : 0);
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