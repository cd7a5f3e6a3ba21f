// The shared data folder, the per-user settings file and the per-user folders.
// Built for Windows only. The file keeps the module's plain name because the assertion
// failure of GetSharedDataPath reports it to the user as "common32\SharedFilePath".
#include <windows.h>

#include <vector>

#include "Files.h"
#include "IsFileReadOnly.h"
#include "Ldsysutl.h"
#include "Logging.h"
#include "SharedFilePath.h"
#include "SystemVersion.h"
#include "TextCompare.h"
#include "Utility.h"

namespace {
const char* const SettingsSection = "FilePaths";
const char* const DataPathKey = "DataFilePath";
const char* const UserSettingsFileName = "QUARVEN User Settings.INI";
const char* const QuarvenFolderName = "QUARVEN";

// What has been read in this run.
bool SourceOverrideRead = false;
std::string SourceOverride;
bool DataPathCached = false;
std::string CachedDataPath, CachedDataPathRule;  // the folder, and which rule gave it
bool UserValueRead = false;
std::string UserValue, UserValueFile;  // the value, and the file it was read from

// Creates Path (one level); true when it exists afterwards.
bool CreateOneFolder(const std::string& Path) {
  return CreateDirectoryA(Path.c_str(), nullptr) != 0 || DirectoryExists(Path);
}

// Creates Path together with any missing parent folders; true when it exists afterwards.
bool ForceDirectories(std::string Path) {
  Path = ExcludeTrailingBackslash(Path);  // by characters: 表 (95 5C in 932) keeps its 0x5C
  if (Path.empty()) return false;
  if (DirectoryExists(Path)) return true;
  const size_t LastSep = LastSeparatorOf(Path, "\\");
  if (LastSep != std::string::npos && LastSep > 0) {
    std::string Parent = Path.substr(0, LastSep);
    // A drive ("C:") is not a folder to create.
    if (!EndsWithSeparator(Parent, ":") && !ForceDirectories(Parent)) return false;
  }
  return CreateOneFolder(Path);
}

// Base followed by the QUARVEN sub-folder, created when missing; Base itself when that
// fails. Always with a trailing backslash.
std::string QuarvenFolderUnder(const std::string& Base) {
  std::string Folder = Base + QuarvenFolderName;
  if (!DirectoryExists(Folder) && !CreateOneFolder(Folder)) Folder = Base;
  return IncludeTrailingBackslash(Folder);
}
}  // namespace

std::string GetSourcePathOverride() {
  if (!SourceOverrideRead) {
    SourceOverrideRead = true;
    SourceOverride.clear();
    DWORD Needed = GetEnvironmentVariableA("PATH_TO_SOURCE", nullptr, 0);
    if (Needed > 0) {
      std::vector<char> Buffer(Needed);
      DWORD Length = GetEnvironmentVariableA("PATH_TO_SOURCE", Buffer.data(), Needed);
      if (Length > 0 && Length < Needed) SourceOverride.assign(Buffer.data(), Length);
    }
  }
  return SourceOverride;
}

bool UpdaterMarkerExists() { return FileExists(GetProgramFolder() + "qvupdater.ovr"); }

void ResetSharedDataPathCache() {
  DataPathCached = false;
  CachedDataPath.clear();
}

std::string GetUserLocalFolder() {
  std::string Local = GetLocalAppDataFolder();
  if (Local.empty()) {
    LogDebug("Failed to retrieve the per-user local file path. Attempting to use temp.");
    Local = GetTempFolder();
    if (Local.empty()) {
      throw EFatalException(
          "The software failed to locate a folder in which to store per-user configuration data. Please have your "
          "IT department contact QUARVEN software for further information.");
    }
    LogDebugFmt("   - using %s", Local);
  }
  return QuarvenFolderUnder(Local);
}

std::string GetUserRoamingFolder() {
  std::string AppData = GetAppDataFolder();
  if (AppData.empty()) {
    LogDebug("Failed to retrieve the per-user roaming local file path. Falling back to user-local.");
    return GetUserLocalFolder();
  }
  return QuarvenFolderUnder(AppData);
}

std::unique_ptr<TCustomIniFile> OpenUserSettingsIni(const std::string& FileName) {
  // A settings file that an older version left in the Windows folder stays in use there
  // while it can be written.
  const std::string InWindows = GetWindowsFolder() + FileName;
  if (FileExists(InWindows) && IsPathWritable(InWindows)) return std::make_unique<TIniFile>(InWindows);

  const std::string UserFolder = GetUserRoamingFolder();
  const std::string AppData = GetAppDataFolder();
  // Move a settings file left directly in the application data folder into the QUARVEN
  // sub-folder, unless one is there already. Without an application data folder there is
  // nothing to move (the source would be a file of that name in the current folder).
  if (!AppData.empty() && !SameTextIgnoringCase(UserFolder, AppData)) {
    const std::string Target = UserFolder + FileName;
    const std::string Source = AppData + FileName;
    if (!FileExists(Target) && FileExists(Source)) {
      // The copy refuses to overwrite; the original goes only when the copy is there.
      if (CopyFileA(Source.c_str(), Target.c_str(), TRUE)) DeleteFileA(Source.c_str());
    }
  }

  std::unique_ptr<TCustomIniFile> Ini;
  try {
    Ini = std::make_unique<TIniFile>(UserFolder + FileName);
  } catch (const std::exception&) {  // reported below, with a message the user can act on
  }
  if (!Ini) throw Exception("Could not locate a writeable user-local directory such as \"Documents and Settings\"");
  return Ini;
}

std::string GetSharedDataPath(const std::string& SubFolder, bool ForceReread) {
  // The failure text names this file and line (135): the tests pin both.
  Assert(SubFolder.empty() || SubFolder[0] != '\\', "do not include a leading backslash");

  const std::string Override = GetSourcePathOverride();
  if (!Override.empty() && !ForceReread) {
    // A developer's source tree: neither read nor change the cache.
    if (SubFolder == "?" || SubFolder.empty()) return GetProgramFolder();
    std::string Folder = IncludeTrailingBackslash(Override) + SubFolder;
    return DirectoryExists(Folder) ? Folder : GetProgramFolder();
  }

  if (DataPathCached) return CachedDataPath;

  // The in-memory reader keeps quotes that the Windows INI functions drop from the other
  // two files: all three give the same folder for the same line.
  const std::string KvdIni = SettingsFileSeenAs(GetProgramFolder() + "KVD.INI");
  std::string Result = WithoutEnclosingQuotes(TMemIniFile(KvdIni).ReadString(SettingsSection, DataPathKey, ""));
  std::string Rule = "DataFilePath in " + KvdIni;
  if (Result.empty()) {
    // The per-user value does not depend on the program folder: read once per run.
    if (!UserValueRead) {
      std::unique_ptr<TCustomIniFile> UserIni = OpenUserSettingsIni(UserSettingsFileName);
      UserValue = UserIni->ReadString(SettingsSection, DataPathKey, "");
      UserValueFile = UserIni->FileName();
      UserValueRead = true;
    }
    Result = UserValue;
    Rule = "DataFilePath in " + UserValueFile;
  }
  if (UpdaterMarkerExists()) {
    if (Result.empty()) {
      Result = GetDefaultDataFolder();
      Rule = "the default data folder, as " + GetProgramFolder() + "qvupdater.ovr asks";
    }
  } else if (Result.empty()) {
    // By its bare name the Windows INI functions look for KVDUSER.INI in the Windows folder.
    // A key written without a value names no folder, as a missing key does.
    const std::string InWindows = GetWindowsFolder() + "KVDUSER.INI";
    const std::string Seen = SettingsFileSeenAs(InWindows);
    Result = TIniFile(Seen == InWindows ? std::string("KVDUSER.INI") : Seen).ReadString(SettingsSection, DataPathKey, "");
    Rule = Seen == InWindows ? std::string("DataFilePath in KVDUSER.INI of the Windows folder") : "DataFilePath in " + Seen;
    if (Result.empty()) {
      Result = GetProgramFolder();
      Rule = "the program folder: no data folder is configured";
    }
  }
  if (!IsFullFolderPath(Result)) {
    // A relative value ("Q", "Z:") is taken against the installation folder, where KVD.INI
    // lies: the caller's current folder would make a script started elsewhere export
    // another folder. The rule says what the value became.
    const std::string Value = Result;
    Result = FullPathOf(DataPathAgainst(Value, GetProgramFolder()));
    Rule += ": \"" + Value + "\" taken against the installation folder " + GetProgramFolder();
  }
  CachedDataPath = Result;
  CachedDataPathRule = Rule;
  DataPathCached = true;
  return Result;
}

std::string SharedDataPathRule() { return DataPathCached ? CachedDataPathRule : std::string(); }

std::string GetDefaultDataFolder() {
  if (GetWindowsKind() < wkUnknown) return GetProgramFolder();  // Windows XP and earlier
  const std::string Folder = IncludeTrailingBackslash(GetCommonDocumentsFolder()) + QuarvenFolderName;
  if (!DirectoryExists(Folder) && !ForceDirectories(Folder)) {
    throw EFatalException("The program could not create the directory called \"" + Folder +
                          "\". This is a fatal error. Please contact QUARVEN Software technical support for "
                          "resolution suggestions.");
  }
  return Folder + "\\";
}

void SharedFilePathFinalize() {
  SourceOverrideRead = false;
  SourceOverride.clear();
  ResetSharedDataPathCache();
  UserValueRead = false;
  UserValue.clear();
  SetSettingsFileView(nullptr);
}
