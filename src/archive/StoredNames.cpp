// Stored names for ZIP entries, split by the characters of the system code page.
#include "StoredNames.h"

#include "Paths.h"

namespace {
// True when Folder holds two backslash characters in a row (a network path's start, or
// one inside the text). A 0x5C byte that begins a character is always the backslash: only
// a second byte of a character can be 0x5C otherwise.
bool HasDoubleBackslash(const std::string& Folder, const TCodePageText& Page) {
  for (size_t At = NextSeparatorOf(Folder, 0, "\\", Page); At != std::string::npos;
       At = NextSeparatorOf(Folder, At + 1, "\\", Page)) {
    if (At + 1 < Folder.size() && Folder[At + 1] == '\\') return true;
  }
  return false;
}

// The place of the Count-th backslash character of Text; npos when it has fewer.
size_t NthBackslash(const std::string& Text, int Count, const TCodePageText& Page) {
  size_t At = std::string::npos;
  for (size_t From = 0; Count > 0; --Count, From = At + 1) {
    At = NextSeparatorOf(Text, From, "\\", Page);
    if (At == std::string::npos) break;
  }
  return At;
}
}  // namespace

std::string StripDrive(std::string Path, const TCodePageText& Page) {
  Path = ReplaceSeparators(std::move(Path), '/', '\\', Page);
  const size_t NameStart = LastSeparatorOf(Path, "\\", Page);
  std::string Folder = NameStart == std::string::npos ? std::string() : Path.substr(0, NameStart + 1);
  std::string Name = NameStart == std::string::npos ? Path : Path.substr(NameStart + 1);
  if (HasDoubleBackslash(Folder, Page)) {
    // Everything before the fourth backslash of the folder part, with that backslash.
    const size_t Cut = NthBackslash(Folder, 4, Page);
    Folder = Cut == std::string::npos ? std::string() : Folder.substr(Cut + 1);
  } else if (size_t Colon = Folder.find(':'); Colon != std::string::npos) {
    // ':' is below 0x40, the smallest second byte of a double-byte character: the byte is
    // always the character.
    Folder.erase(0, Colon + 1);
    if (!Folder.empty() && Folder[0] == '\\') Folder.erase(0, 1);
  }
  return Folder + Name;
}

std::string ZipStoredName(const std::string& Path, TCvStoreOptions Options, const TCodePageText& Page) {
  std::string Name = StripDrive(Path, Page);
  if (Name.size() > 1 && Name[0] == '\\') Name.erase(0, 1);
  if (Options.Contains(soStripPath)) {
    const size_t Last = LastSeparatorOf(Name, "\\", Page);
    if (Last != std::string::npos) Name.erase(0, Last + 1);
  }
  if (Options.Contains(soRemoveDots)) {
    while (Name.rfind("..\\", 0) == 0) Name.erase(0, 3);
  }
  return ReplaceSeparators(std::move(Name), '\\', '/', Page);
}

bool IsDeviceName(const std::string& Path, const TCodePageText& Page) {
  const size_t Slash = LastSeparatorOf(Path, "\\/", Page);
  std::string Base = Path.substr(Slash == std::string::npos ? 0 : Slash + 1);
  Base = Base.substr(0, Base.find('.'));
  // The system drops spaces before the extension too: "nul .ini" is the device as well.
  while (!Base.empty() && Base.back() == ' ') Base.pop_back();
  Base = UpperCaseAsciiLetters(std::move(Base), Page);
  if (Base == "CON" || Base == "PRN" || Base == "AUX" || Base == "NUL") return true;
  return Base.size() == 4 && (Base.rfind("COM", 0) == 0 || Base.rfind("LPT", 0) == 0) && Base[3] >= '1' && Base[3] <= '9';
}

bool StoredNameIsMarkedUtf8(const std::string& Name, const TCodePageText& Page) {
  return Page.IsUtf8() && !TCodePageText::IsAscii(Name);
}
