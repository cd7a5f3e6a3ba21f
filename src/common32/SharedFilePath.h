// In which folder the main application's shared data and settings files live, the
// per-user settings file "QUARVEN User Settings.INI", and the per-user folders.
#pragma once

#include <memory>
#include <string>

#include "IniFiles.h"
#include "SharedFilePathValues.h"

// The data folder. SubFolder names a folder under the developer's source tree (the
// PATH_TO_SOURCE environment variable); "?" asks for the data folder itself. With that
// variable set and ForceReread false, the answer is the sub-folder of the tree when it
// exists, else the program folder. Otherwise the first of: DataFilePath of KVD.INI in the
// program folder, of the per-user settings file, the default data folder when the program
// folder holds qvupdater.ovr, DataFilePath of KVDUSER.INI in the Windows folder, the
// program folder. Values from INI files are returned as written, without enclosing
// quotes, when they are full paths; a relative value is taken against the program folder
// (see DataPathAgainst) and made a full path. The answer is cached
// until ResetSharedDataPathCache. A SubFolder with a leading backslash is a caller error
// (assertion failure).
std::string GetSharedDataPath(const std::string& SubFolder, bool ForceReread);
// Which of those gave the cached data folder, in words for messages and the log
// ("DataFilePath in C:\Quarven\KVD.INI", ...); empty while nothing is cached.
std::string SharedDataPathRule();
// Forgets the cached data folder, not the per-user settings file's value.
void ResetSharedDataPathCache();
// PATH_TO_SOURCE, read from the environment on the first call only.
std::string GetSourcePathOverride();
// True when the program folder holds the marker file qvupdater.ovr.
bool UpdaterMarkerExists();
// Up to Windows XP the program folder; later the QUARVEN folder under the all-users
// documents folder, created with its parents when missing, with a trailing backslash.
// Raises EFatalException when that folder cannot be created.
std::string GetDefaultDataFolder();
// The per-user settings file FileName: in the Windows folder while one there can be
// written, else in the roaming per-user folder, into which a file left directly in the
// application data folder is moved first. The caller owns the object.
std::unique_ptr<TCustomIniFile> OpenUserSettingsIni(const std::string& FileName);
// The QUARVEN folder under the roaming application data folder (created when missing; the
// application data folder itself when that fails); the local one when there is none.
std::string GetUserRoamingFolder();
// The QUARVEN folder under the local application data folder, else under the temporary
// folder; raises EFatalException when neither exists.
std::string GetUserLocalFolder();

// Module shut-down: forgets everything read (override, data folder, per-user value).
void SharedFilePathFinalize();
