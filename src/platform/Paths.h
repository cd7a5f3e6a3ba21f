// Paths as text and as the system names them: what kind of path a text is, its root, its
// folder and name, whether it lies in a folder, and which folder it is whatever its name.
// Every module asks here. A path is walked by the characters of the system code page: in a
// double-byte page the second byte of a character can be 0x5C, the value of '\', and is
// never a separator (the Japanese 表 is 0x95 0x5C).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CodePageText.h"

// "C:" at its start (a drive letter and a colon).
bool HasDrive(const std::string& Path);
// "\\server\..." or "//server/...": a network (UNC) path.
bool IsNetworkPath(const std::string& Path);
// A full path: a drive with its root ("C:\...", "C:/...") or a network path. "C:x" (the
// current folder of drive C:) and "\x" (the root of the current drive) are not.
bool IsFullPath(const std::string& Path);
// A path with a drive or network part: a colon anywhere ("C:x", "C:\x") or a network path.
// Without one, a path is taken against the current folder.
bool HasDriveOrNetworkPart(const std::string& Path);
// The drive ("C:") or the server and share ("\\srv\share") of a full folder path: what a
// value rooted at "\" goes after. Empty for other paths.
std::string DriveOrShareOf(const std::string& Folder, const TCodePageText& Page = SystemCodePage());
// Name in Folder: Folder and Name with one backslash between them. A bare drive ("C:")
// gets none: "C:" + "x" is "C:x", the name in that drive's current folder, as the system
// reads it (a backslash would make it the drive's root). An empty Folder leaves Name.
std::string JoinPath(const std::string& Folder, const std::string& Name, const TCodePageText& Page = SystemCodePage());
// True when Path lies in Folder or below it (compared without regard to case, on whole
// folder names).
bool IsInFolder(const std::string& Path, const std::string& Folder, const TCodePageText& Page = SystemCodePage());

// The place of the last character of Path that is one of Separators (single-byte
// characters, "\\/" by default); npos when there is none.
size_t LastSeparatorOf(std::string_view Path, std::string_view Separators = "\\/",
                       const TCodePageText& Page = SystemCodePage());
// The place of the first character at or after From (the start of a character) that is one
// of Separators; npos when there is none.
size_t NextSeparatorOf(std::string_view Path, size_t From, std::string_view Separators = "\\/",
                       const TCodePageText& Page = SystemCodePage());
// True when the last character of Path is one of Separators.
bool EndsWithSeparator(std::string_view Path, std::string_view Separators = "\\",
                       const TCodePageText& Page = SystemCodePage());
// Path with a backslash added when its last character is not one.
std::string IncludeTrailingBackslash(const std::string& Path, const TCodePageText& Page = SystemCodePage());
// Path without its last character when that is a backslash.
std::string ExcludeTrailingBackslash(const std::string& Path, const TCodePageText& Page = SystemCodePage());
// The folder part of Path up to and with its last backslash or slash; empty when it has none.
std::string FolderOf(const std::string& Path, const TCodePageText& Page = SystemCodePage());
// The name part of Path after its last backslash or slash; all of Path when it has none.
std::string FileNameOf(const std::string& Path, const TCodePageText& Page = SystemCodePage());
// Path with every character From (a single-byte character: '/' or '\') made To.
std::string ReplaceSeparators(std::string Path, char From, char To, const TCodePageText& Page = SystemCodePage());
// The length of Path as Windows counts it against its limits: UTF-16 units.
size_t PathLengthOf(std::string_view Path, const TCodePageText& Page = SystemCodePage());

// A name that the system gives in UTF-16 (a shell folder's, say) in the system code page:
// the text, with '?' where the page lacks a character, and whether it is exact.
struct TAnsiName {
  std::string Text;
  bool Exact = false;
};
enum TAnsiReach { arLongName, arShortName, arUnreachable };
struct TReachedPath {
  TAnsiReach Reach;
  std::string Path;  // empty when unreachable
};
// How the ANSI functions reach a file or folder of the long name LongName and, when it has
// one, the short (8.3) name ShortName: by the long name when that is exact, else by the
// short one when that is exact, else not at all. A name that is not exact must not be
// used: its '?' names nothing, and the look-alikes the system would put in place of the
// missing characters ("best fit") can name another file.
TReachedPath ReachByAnsiName(const TAnsiName& LongName, const std::optional<TAnsiName>& ShortName);
#if defined(_WIN32)
// The root of Path's drive ("C:\"), after making it full against the current folder; empty
// for a network path or one the system cannot expand.
std::string DriveRootOf(const std::string& Path);

// Folder's long, full name with a final backslash, so that an 8.3 name or "..\" does not
// make another name of the same folder. A long name that the code page cannot write
// exactly is not taken: the short name given stays (it is the one that reaches the folder).
std::string CanonicalFolder(const std::string& Folder);
// Path's long, full name: the long names of its folder and, when it exists, of the file
// itself. An 8.3 name (BIG~1.QVZ) names the same file as the long one (big.QvZip). As
// with CanonicalFolder, only long names the code page writes exactly are taken.
std::string LongPathOf(const std::string& Path);

// What a file or folder is, whatever its name: its volume and its index on that volume.
// Another drive letter, a mapped drive, a junction or a link to a folder name the same one.
struct TFileIdentity {
  uint32_t Volume;
  uint32_t IndexHigh;
  uint32_t IndexLow;
  bool operator==(const TFileIdentity&) const = default;
};
// The identity of the folder (or file) at Path; none when it cannot be opened.
std::optional<TFileIdentity> IdentityOf(const std::string& Path);
// The identities of Folder (a full path ending in a backslash) and of every folder above it
// up to its root; those that cannot be opened are left out.
std::vector<TFileIdentity> IdentitiesUpFrom(std::string Folder);

// A wide name in the code page CodePage (CP_ACP: the system's ANSI code page) exactly as it
// is, for the ANSI functions that take paths; Exact is false when the page cannot hold it.
// The ANSI functions would give look-alikes
// ("best fit") for many characters a page lacks: full-width "．．＼" becomes "..\", "Ｑ"
// becomes "Q", names of other files and folders. Here such a character becomes '?', and
// a text that is not exact always holds a '?', so that it never names another file. The
// UTF-8 code page (65001, "Use Unicode UTF-8 for worldwide language support") holds every
// character; Windows refuses the best-fit flags for it, so it is converted plainly, and
// only a text that converts back to itself (no lone surrogate) is exact.
std::string ExactAnsiOf(const std::wstring& Text, bool& Exact, unsigned CodePage = 0);
// Path (in UTF-16) as the ANSI functions reach it, as ReachByAnsiName decides: its short
// name is asked of the system (GetShortPathNameW) only when the long one is not exact; a
// path that does not exist has none. LongName gets the long name as far as the code page
// can write it, for messages.
TReachedPath ReachByAnsiName(const std::wstring& Path, TAnsiName& LongName);
#endif
