// How a DataFilePath value read from an INI file becomes a folder: its quotes, and a
// relative value taken against the installation folder instead of the caller's current
// folder; and which file the main application reads for one of its INI files. Portable.
#pragma once

#include <functional>
#include <string>

#include "CodePageText.h"

// Value without one pair of enclosing quotes ("..." or '...'), as the Windows INI
// functions read every value; anything else unchanged.
std::string WithoutEnclosingQuotes(const std::string& Value);

// True when Value names a folder by itself: "C:\Data", "\\srv\share\Data". Any other
// value depends on a current folder: "Q", "..\Data", "Z:", "Z:Data", "\Data".
bool IsFullFolderPath(const std::string& Value);

// Value as a folder against InstallFolder (a full path with a trailing backslash): a full
// value as written; a relative one after InstallFolder; a drive-relative one ("Z:Data")
// after InstallFolder when it names InstallFolder's drive, else after that drive's root
// ("Z:\Data"); a rooted one ("\Data") on InstallFolder's drive or share. The result is not
// normalised ("C:\Quarven\..\Data"). InstallFolder is walked by the characters of Page.
std::string DataPathAgainst(const std::string& Value, const std::string& InstallFolder,
                            const TCodePageText& Page = SystemCodePage());

// How the main application sees its own settings files: View maps the full path of
// KVD.INI or KVDUSER.INI to the file it reads (Windows may keep a copy aside for it, in
// the user's VirtualStore); by default, and with an empty View, each file is itself.
void SetSettingsFileView(std::function<std::string(const std::string& Path)> View);
// The file the main application reads for Path.
std::string SettingsFileSeenAs(const std::string& Path);
