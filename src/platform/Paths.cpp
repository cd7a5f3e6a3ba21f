// Paths as text: their kinds, roots, folders and names, walked by characters.
#include "Paths.h"

#include "TextCompare.h"

namespace {
// Classifies, splits, joins and compares path texts without asking the file system. Kinds of path
// are told from leading bytes or a colon. Separators are found by walking whole characters of the
// given code page in LastSeparatorOf and NextSeparatorOf, and the splitting and joining functions
// build on these two. No state is kept between calls.
bool IsAsciiLetter(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
}  // namespace

bool HasDrive(const std::string& Path) { return Path.size() >= 2 && Path[1] == ':' && IsAsciiLetter(Path[0]); }

bool IsNetworkPath(const std::string& Path) { return Path.rfind("\\\\", 0) == 0 || Path.rfind("//", 0) == 0; }

bool IsFullPath(const std::string& Path) {
  return (HasDrive(Path) && Path.size() > 2 && (Path[2] == '\\' || Path[2] == '/')) || IsNetworkPath(Path);
}

bool HasDriveOrNetworkPart(const std::string& Path) {
  // ':' is below 0x40, the smallest second byte of a double-byte character: a ':' byte is
  // always the character.
  return Path.find(':') != std::string::npos || IsNetworkPath(Path);
}

std::string DriveOrShareOf(const std::string& Folder, const TCodePageText& Page) {
  if (HasDrive(Folder)) return Folder.substr(0, 2);
  if (Folder.rfind("\\\\", 0) == 0) {
    // For "\\srv\share\dir" Server is 5 and Share is 11, so the first 11 bytes, "\\srv\share", are
    // returned. With no backslash after the server or the share, the whole text is the answer.
    const size_t Server = NextSeparatorOf(Folder, 2, "\\", Page);
    if (Server == std::string::npos) return Folder;
    const size_t Share = NextSeparatorOf(Folder, Server + 1, "\\", Page);
    return Share == std::string::npos ? Folder : Folder.substr(0, Share);
  }
  return std::string();
}

std::string JoinPath(const std::string& Folder, const std::string& Name, const TCodePageText& Page) {
  if (Folder.empty() || EndsWithSeparator(Folder, "\\:", Page)) return Folder + Name;
  return Folder + "\\" + Name;
}

bool IsInFolder(const std::string& Path, const std::string& Folder, const TCodePageText& Page) {
  if (Folder.empty()) return false;
  // The final backslash keeps the match on whole names: "C:\ab\" does not begin with "C:\a\". Path
  // gets one too, so a folder counts as lying in itself.
  const std::string Prefix = IncludeTrailingBackslash(Folder, Page);
  const std::string Whole = Path.empty() ? Path : IncludeTrailingBackslash(Path, Page);
  // Both end in a '\' that is a character of its own; the system compares the texts as
  // characters, so equal bytes here are the same characters in both.
  return Whole.size() >= Prefix.size() && SameTextIgnoringCase(std::string_view(Whole).substr(0, Prefix.size()), Prefix);
}

size_t LastSeparatorOf(std::string_view Path, std::string_view Separators, const TCodePageText& Page) {
  size_t Last = std::string::npos;
  // Walks forward from the start, because a byte's role depends on the bytes before it; a search
  // from the end could stop at the second byte of a character. Only one-byte characters can match.
  ForEachCharacter(Path, Page, [&](size_t At, size_t N) {
    if (N == 1 && Separators.find(Path[At]) != std::string_view::npos) Last = At;
    return true;
  });
  return Last;
}

size_t NextSeparatorOf(std::string_view Path, size_t From, std::string_view Separators, const TCodePageText& Page) {
  if (From >= Path.size()) return std::string::npos;
  const std::string_view Rest = Path.substr(From);
  size_t First = std::string::npos;
  ForEachCharacter(Rest, Page, [&](size_t At, size_t N) {
    // At counts from the start of Rest, so From is added to give a place in Path. The result ends
    // the walk at the first match.
    if (N == 1 && Separators.find(Rest[At]) != std::string_view::npos) First = From + At;
    return First == std::string::npos;
  });
  return First;
}

bool EndsWithSeparator(std::string_view Path, std::string_view Separators, const TCodePageText& Page) {
  if (Path.empty()) return false;
  const size_t Last = LastSeparatorOf(Path, Separators, Page);
  return Last != std::string::npos && Last + 1 == Path.size();
}

std::string IncludeTrailingBackslash(const std::string& Path, const TCodePageText& Page) {
  return EndsWithSeparator(Path, "\\", Page) ? Path : Path + '\\';
}

std::string ExcludeTrailingBackslash(const std::string& Path, const TCodePageText& Page) {
  // Takes off one backslash at most. The root "C:\" becomes "C:", which means the drive's current
  // folder, so don't use the result as a root.
  return EndsWithSeparator(Path, "\\", Page) ? Path.substr(0, Path.size() - 1) : Path;
}

std::string FolderOf(const std::string& Path, const TCodePageText& Page) {
  const size_t Last = LastSeparatorOf(Path, "\\/", Page);
  // The separator stays with the folder, so FolderOf followed by FileNameOf gives Path back:
  // "C:\a\b.txt" splits into "C:\a\" and "b.txt".
  return Last == std::string::npos ? std::string() : Path.substr(0, Last + 1);
}

std::string FileNameOf(const std::string& Path, const TCodePageText& Page) {
  const size_t Last = LastSeparatorOf(Path, "\\/", Page);
  return Last == std::string::npos ? Path : Path.substr(Last + 1);
}

std::string ReplaceSeparators(std::string Path, char From, char To, const TCodePageText& Page) {
  ForEachCharacter(Path, Page, [&](size_t At, size_t N) {
    // One byte replaces one byte, so the places still to be walked don't shift.
    if (N == 1 && Path[At] == From) Path[At] = To;
    return true;
  });
  return Path;
}

size_t PathLengthOf(std::string_view Path, const TCodePageText& Page) { return Page.Utf16Length(Path); }

TReachedPath ReachByAnsiName(const TAnsiName& LongName, const std::optional<TAnsiName>& ShortName) {
  if (LongName.Exact) return {arLongName, LongName.Text};
  if (ShortName && ShortName->Exact) return {arShortName, ShortName->Text};
  return {arUnreachable, std::string()};
}
