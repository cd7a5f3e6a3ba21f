// Windows' VirtualStore for a legacy Quarven: a 32-bit program that declares no execution
// level, run by a standard user, has its writes under Program Files (and the other
// protected folders) redirected to the user's VirtualStore folder, and reads its own copies
// there first. This module tells whether kvd.exe is such a program, from its image's
// headers and resources (it is never run), and where the VirtualStore copy of a folder is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CodePageText.h"

// What the headers and resources of a program image say.
struct TImageFacts {
  bool IsImage = false;                 // a readable Windows program image
  bool IsX86 = false;                   // built for 32-bit x86 (IMAGE_FILE_MACHINE_I386)
  bool HasManifest = false;             // it embeds the process manifest (type 24, id 1)
  bool DeclaresExecutionLevel = false;  // that manifest holds requestedExecutionLevel
};

// True when a manifest's text holds a requestedExecutionLevel element (UTF-8, or UTF-16
// with its byte order mark): as text, with comments and character data taken out. The
// program asks the system's XML reader on Windows (XmlManifestDeclaresExecutionLevel);
// this rule answers where that reader is missing, and outside Windows.
bool ManifestDeclaresExecutionLevel(const std::string& Manifest);

// A rule that tells whether a manifest's text declares an execution level.
using TManifestRule = std::function<bool(const std::string& Manifest)>;

// Reads Count bytes of an image at Offset into Out; false when the image does not hold them.
using TImageReader = std::function<bool(uint64_t Offset, uint32_t Count, uint8_t* Out)>;

// Reads the facts from an image as the loader does, and only what they need: its headers
// (at most 96 sections), three resource directories (type 24, id 1, its first language)
// and the manifest (at most 1 MB), each once; about a megabyte at most, whatever the
// image. Damaged, foreign or hostile bytes (a directory that loops, offsets past the end)
// give IsImage false, never an error.
// Declares reads the manifest.
TImageFacts InspectImage(const TImageReader& Read, const TManifestRule& Declares = ManifestDeclaresExecutionLevel);
// The same over the bytes of an image file in memory.
TImageFacts InspectImage(const std::vector<uint8_t>& Image,
                         const TManifestRule& Declares = ManifestDeclaresExecutionLevel);

// Whether Windows redirects the program's writes: a 32-bit x86 image that declares no
// level in its manifest: the embedded one, or when it has none ManifestBeside (the text of
// a "kvd.exe.manifest" beside it; empty when there is none).
bool IsVirtualizedImage(const TImageFacts& Image, const std::string& ManifestBeside,
                        const TManifestRule& Declares = ManifestDeclaresExecutionLevel);

// Folder's counterpart in the VirtualStore of LocalAppData: the path without its drive
// under "<LocalAppData>\VirtualStore" ("C:\Program Files\Quarven\" gives
// "<LocalAppData>\VirtualStore\Program Files\Quarven\"). Empty for a path without a drive
// letter (a network path is never virtualized). Both are text of the code page Page.
std::string VirtualStoreFolderOf(const std::string& Folder, const std::string& LocalAppData,
                                 const TCodePageText& Page = SystemCodePage());

#if defined(_WIN32)
// True when the manifest holds a requestedExecutionLevel element, as the system's XML
// reader (XmlLite) reads it: elements only (never a comment, character data or attribute
// text), in the encoding the manifest declares or marks; a manifest that is not well formed
// counts only the elements before its fault. Where XmlLite cannot be loaded, the text rule
// (ManifestDeclaresExecutionLevel) answers.
bool XmlManifestDeclaresExecutionLevel(const std::string& Manifest);

// True when Windows virtualizes the kvd.exe of InstallFolder for a standard user: Windows
// Vista or later, user account control and its virtualization not switched off by policy
// (EnableLUA, EnableVirtualization), and an image that IsVirtualizedImage accepts.
bool IsQuarvenVirtualized(const std::string& InstallFolder);

// True when Folder lies under a location whose writes Windows redirects: the program files
// folders (both kinds), the all-users application data folder, or the Windows folder.
bool IsVirtualizedLocation(const std::string& Folder);

// The current user's VirtualStore counterpart of Folder (in the local application data
// folder); empty when it has none.
std::string VirtualStoreFolder(const std::string& Folder);
#endif
