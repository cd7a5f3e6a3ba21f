// Where the Windows special folders are (Desktop, application data, all-users documents,
// the Windows folder, the temporary folder), and two small file operations. Every folder
// returned ends with a backslash; one that cannot be found is the empty string.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Folder identifiers (CSIDL values); 0x8000 asks the shell to create the folder.
constexpr int32_t CsidlDesktop = 0x0000;
constexpr int32_t CsidlAppDataCreate = 0x801A;
constexpr int32_t CsidlLocalAppDataCreate = 0x801C;
constexpr int32_t CsidlWindows = 0x0024;
constexpr int32_t CsidlCommonDocuments = 0x002E;

// The folder the shell's SHGetFolderPathW gives for Csidl (its current path), as the ANSI
// functions reach it: by its name when the system code page holds that exactly, else by
// its short (8.3) name; empty when it has neither (see UnusableSpecialFolderName). The
// shell function comes from shfolder.dll in the system folder, loaded on the first
// look-up; a folder found once is remembered for the run, a failed look-up is asked again
// next time.
std::string GetSpecialFolder(int32_t Csidl);
// When the last look-up of Csidl found a folder that the ANSI functions cannot reach: its
// name as far as the code page can write it ('?' for the rest); empty otherwise.
std::string UnusableSpecialFolderName(int32_t Csidl);
// The user's Desktop; the all-users documents folder when the shell knows no Desktop.
// Empty when the Desktop's name cannot be used (UnusableSpecialFolderName tells it).
std::string GetDesktopFolder();
// The user's roaming application data folder.
std::string GetAppDataFolder();
// The user's local (non-roaming) application data folder.
std::string GetLocalAppDataFolder();
// The documents folder shared by all users.
std::string GetCommonDocumentsFolder();
// The Windows folder, from the shell or else from GetWindowsDirectoryA. Raises Exception
// "Could not locate the Windows system directory." when neither knows it.
std::string GetWindowsFolder();
// The temporary folder: what GetTempPathA reports, else the folder of a new temporary file.
std::string GetTempFolder();
// Creates a new empty file with a unique name ("$" prefix) in the temporary folder and
// returns its full path, which the caller then owns; empty when no file could be created.
std::string MakeTempFileName();
// The size (low 32 bits) the directory listing gives for the first entry matching Path,
// whatever its attributes; 0 when nothing matches.
int32_t FileSizeOf(const std::string& Path);
// True when no file Path exists. Otherwise deletes it; when that fails, clears all of its
// attributes (read-only, hidden, system, archive) and answers whether a second delete
// worked. Never raises.
bool ForceDeleteFile(const std::string& Path);

// Module shut-down: unloads shfolder.dll and forgets the cached and the unusable folders.
void LdsysutlFinalize();

// The shell functions' shapes.
using TSHGetFolderPathA = HRESULT(WINAPI*)(HWND Owner, int Folder, HANDLE Token, DWORD Flags, LPSTR Path);
using TSHGetFolderPathW = HRESULT(WINAPI*)(HWND Owner, int Folder, HANDLE Token, DWORD Flags, LPWSTR Path);

// Puts Function in place of the shell's SHGetFolderPathW (null: the shell's again) and
// returns the previous replacement; for look-ups that a test must vary (a failing shell,
// folders in a scratch place, names the code page lacks). Does not touch the folder cache.
TSHGetFolderPathW SetSHGetFolderPathOverride(TSHGetFolderPathW Function);
