// The name under which a file is stored in a ZIP archive, from its path, and how the
// archive says in which code page that name is written.
#pragma once

#include <string>

#include "ArchiveTypes.h"
#include "CodePageText.h"

// Drive or server-and-share removed, a leading backslash removed, then the options:
// soStripPath keeps only the file name, soRemoveDots drops leading "..\"; forward slashes.
// 'C:\Other\x.ini' gives 'Other/x.ini'; '\\srv\share\dir\z.ini' gives 'dir/z.ini'. The path
// is split by the characters of Page: a second byte 0x5C of a double-byte character (the
// Japanese 表 is 0x95 0x5C) is part of the name, never a separator.
std::string ZipStoredName(const std::string& Path, TCvStoreOptions Options, const TCodePageText& Page = SystemCodePage());

// Path with "/" changed to "\" and the drive ("C:") or the server and share ("\\srv\share")
// removed from its folder part.
std::string StripDrive(std::string Path, const TCodePageText& Page = SystemCodePage());

// True when the last name of Path is one Windows keeps for a device (CON, PRN, AUX, NUL,
// COM1 to COM9, LPT1 to LPT9, in any case, with any extension: "nul.ini", "Com1.xml"): a
// path to it opens the device, never a file of that name. Such files come from other
// systems.
bool IsDeviceName(const std::string& Path, const TCodePageText& Page = SystemCodePage());

// True when the entry of the stored name Name must say that its name is UTF-8 (bit 11 of
// the general purpose flags): under the UTF-8 system code page (65001), when a byte of the
// name is 0x80 or above. Without the flag every reader takes a name for one in the old
// MS-DOS code page (437 on most machines) and shows "café.ini" as "caf├⌐.ini". Under every
// other code page the names are written in the ANSI code page, without the flag, as they
// always were; an ASCII name reads the same either way and is left without it.
bool StoredNameIsMarkedUtf8(const std::string& Name, const TCodePageText& Page = SystemCodePage());
