// Special folders through the shell's SHGetFolderPathW, loaded at run time so that the
// program also starts where shfolder.dll is missing, with a cache of the folders found;
// and the temporary-folder and file helpers.
#include "Ldsysutl.h"

#include <cwchar>
#include <map>
#include <memory>
#include <vector>

#include "Files.h"
#include "Handles.h"
#include "Utility.h"

namespace {
TModuleHandle ShFolderLibrary;
TSHGetFolderPathW ShellGetFolderPath = nullptr;  // null while the library or the function is missing
TSHGetFolderPathW GetFolderPathOverride = nullptr;
// Created on the first successful look-up; holds successful look-ups only.
std::unique_ptr<std::map<int32_t, std::string>> FolderCache;
// The folders of the last look-ups that the ANSI functions cannot reach, by their names as
// far as the code page can write them.
std::map<int32_t, std::string> UnusableFolders;

// shfolder.dll by its full path in the system folder. Loading it by its bare name would
// search the program's folder (and, on older systems, the current folder) first, so a DLL
// of that name planted there would run inside the program.
HMODULE LoadShFolderFromSystemFolder() {
  char SystemFolder[MAX_PATH];
  UINT Length = GetSystemDirectoryA(SystemFolder, MAX_PATH);
  if (Length == 0 || Length >= MAX_PATH) return nullptr;
  std::string Path = IncludeTrailingBackslash(std::string(SystemFolder, Length)) + "shfolder.dll";
  // No "file not found" box from the system when the library is missing.
  UINT PreviousMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  // The altered search path makes the library's own dependencies come from its folder too.
  HMODULE Module = LoadLibraryExA(Path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  SetErrorMode(PreviousMode);
  return Module;
}

TSHGetFolderPathW FolderPathFunction() {
  if (GetFolderPathOverride) return GetFolderPathOverride;
  if (!ShFolderLibrary) {
    // A failed load is tried again on the next look-up.
    ShFolderLibrary.Reset(LoadShFolderFromSystemFolder());
    if (ShFolderLibrary) {
      FARPROC Address = GetProcAddress(ShFolderLibrary.Get(), "SHGetFolderPathW");
      ShellGetFolderPath = reinterpret_cast<TSHGetFolderPathW>(reinterpret_cast<void*>(Address));
    }
  }
  return ShellGetFolderPath;
}
}  // namespace

std::string GetSpecialFolder(int32_t Csidl) {
  if (FolderCache) {
    auto Found = FolderCache->find(Csidl);
    if (Found != FolderCache->end()) return Found->second;
  }
  TSHGetFolderPathW GetFolderPath = FolderPathFunction();
  if (!GetFolderPath) return std::string();
  wchar_t Buffer[MAX_PATH] = {};
  // Only S_OK counts: S_FALSE (a folder that does not exist) and errors give "not found",
  // and are not cached, so the next look-up asks again.
  if (GetFolderPath(nullptr, Csidl, nullptr, 0, Buffer) != S_OK) return std::string();
  // The folder by its UTF-16 name: the ANSI look-up would give '?' or a look-alike ("best
  // fit") for a character the code page lacks (a OneDrive Desktop under "OneDrive -
  // 株式会社" on a system of code page 1252), a folder that does not exist or another one.
  TAnsiName Name;
  const TReachedPath Reached = ReachByAnsiName(std::wstring(Buffer, wcsnlen(Buffer, MAX_PATH)), Name);
  if (Reached.Reach == arUnreachable) {
    UnusableFolders[Csidl] = Name.Text;
    return std::string();
  }
  UnusableFolders.erase(Csidl);
  std::string Result = Reached.Path;
  if (!Result.empty()) Result = IncludeTrailingBackslash(Result);
  if (!FolderCache) FolderCache = std::make_unique<std::map<int32_t, std::string>>();
  (*FolderCache)[Csidl] = Result;
  return Result;
}

std::string UnusableSpecialFolderName(int32_t Csidl) {
  auto Found = UnusableFolders.find(Csidl);
  return Found == UnusableFolders.end() ? std::string() : Found->second;
}

std::string GetDesktopFolder() {
  std::string Folder = GetSpecialFolder(CsidlDesktop);
  // A Desktop whose name cannot be used is not swapped for another folder: the export
  // says why it cannot write there.
  if (!Folder.empty() || !UnusableSpecialFolderName(CsidlDesktop).empty()) return Folder;
  return GetCommonDocumentsFolder();
}

std::string GetAppDataFolder() { return GetSpecialFolder(CsidlAppDataCreate); }

std::string GetLocalAppDataFolder() { return GetSpecialFolder(CsidlLocalAppDataCreate); }

std::string GetCommonDocumentsFolder() { return GetSpecialFolder(CsidlCommonDocuments); }

std::string GetWindowsFolder() {
  std::string Folder = GetSpecialFolder(CsidlWindows);
  if (!Folder.empty()) return Folder;
  char Buffer[MAX_PATH];
  UINT Length = GetWindowsDirectoryA(Buffer, MAX_PATH);
  // A length of MAX_PATH or more is the size the path would need: the buffer holds nothing.
  if (Length == 0 || Length >= MAX_PATH) throw Exception("Could not locate the Windows system directory.");
  return IncludeTrailingBackslash(std::string(Buffer, Length));
}

std::string GetTempFolder() {
  char Buffer[MAX_PATH + 1];
  DWORD Length = GetTempPathA(MAX_PATH, Buffer);
  if (Length >= 1 && Length <= MAX_PATH) return std::string(Buffer, Length);
  std::string FileName = MakeTempFileName();
  const size_t LastSep = LastSeparatorOf(FileName, "\\");
  std::string Folder = LastSep == std::string::npos ? std::string() : FileName.substr(0, LastSep + 1);
  if (IsNotBlank(FileName)) DeleteFileA(FileName.c_str());
  return Folder;
}

std::string MakeTempFileName() {
  // Ask for the temporary path's size first: the file name function needs the whole path.
  DWORD Needed = GetTempPathA(0, nullptr);
  if (Needed == 0) return std::string();
  std::vector<char> TempPath(Needed + 1);
  DWORD Length = GetTempPathA(static_cast<DWORD>(TempPath.size()), TempPath.data());
  if (Length == 0 || Length >= TempPath.size()) return std::string();
  char FileName[MAX_PATH];
  if (GetTempFileNameA(TempPath.data(), "$", 0, FileName) == 0) return std::string();
  return FileName;
}

int32_t FileSizeOf(const std::string& Path) {
  WIN32_FIND_DATAA Data;
  TFindHandle Find(FindFirstFileA(Path.c_str(), &Data));
  if (!Find) return 0;
  return static_cast<int32_t>(Data.nFileSizeLow);
}

bool ForceDeleteFile(const std::string& Path) {
  if (!FileExists(Path)) return true;
  if (DeleteFileA(Path.c_str())) return true;
  // A read-only (or hidden or system) file refuses the delete: clear every attribute.
  SetFileAttributesA(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return DeleteFileA(Path.c_str()) != 0;
}

void LdsysutlFinalize() {
  FolderCache.reset();
  UnusableFolders.clear();
  ShellGetFolderPath = nullptr;
  ShFolderLibrary.Reset();
}

TSHGetFolderPathW SetSHGetFolderPathOverride(TSHGetFolderPathW Function) {
  TSHGetFolderPathW Previous = GetFolderPathOverride;
  GetFolderPathOverride = Function;
  return Previous;
}
