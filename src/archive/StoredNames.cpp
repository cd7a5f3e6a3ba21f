// Stored names for ZIP entries.
#include "StoredNames.h"

#include <algorithm>
#include <cctype>

std::string StripDrive(std::string Path) {
  std::replace(Path.begin(), Path.end(), '/', '\\');
  size_t NameStart = Path.find_last_of('\\');
  std::string Folder = NameStart == std::string::npos ? std::string() : Path.substr(0, NameStart + 1);
  std::string Name = NameStart == std::string::npos ? Path : Path.substr(NameStart + 1);
  if (Folder.find("\\\\") != std::string::npos) {
    // Everything before the fourth backslash of the folder part, with that backslash.
    size_t Count = 0, Cut = std::string::npos;
    for (size_t I = 0; I < Folder.size(); ++I) {
      if (Folder[I] == '\\' && ++Count == 4) {
        Cut = I;
        break;
      }
    }
    Folder = Cut == std::string::npos ? std::string() : Folder.substr(Cut + 1);
  } else if (size_t Colon = Folder.find(':'); Colon != std::string::npos) {
    Folder.erase(0, Colon + 1);
    if (!Folder.empty() && Folder[0] == '\\') Folder.erase(0, 1);
  }
  return Folder + Name;
}

std::string ZipStoredName(const std::string& Path, TCvStoreOptions Options) {
  std::string Name = StripDrive(Path);
  if (Name.size() > 1 && Name[0] == '\\') Name.erase(0, 1);
  if (Options.Contains(soStripPath)) {
    size_t Last = Name.find_last_of('\\');
    if (Last != std::string::npos) Name.erase(0, Last + 1);
  }
  if (Options.Contains(soRemoveDots)) {
    while (Name.rfind("..\\", 0) == 0) Name.erase(0, 3);
  }
  std::replace(Name.begin(), Name.end(), '\\', '/');
  return Name;
}

bool IsDeviceName(const std::string& Path) {
  const size_t Slash = Path.find_last_of("\\/");
  std::string Base = Path.substr(Slash == std::string::npos ? 0 : Slash + 1);
  Base = Base.substr(0, Base.find('.'));
  // The system drops spaces before the extension too: "nul .ini" is the device as well.
  while (!Base.empty() && Base.back() == ' ') Base.pop_back();
  std::transform(Base.begin(), Base.end(), Base.begin(), [](unsigned char C) { return static_cast<char>(std::toupper(C)); });
  if (Base == "CON" || Base == "PRN" || Base == "AUX" || Base == "NUL") return true;
  return Base.size() == 4 && (Base.rfind("COM", 0) == 0 || Base.rfind("LPT", 0) == 0) && Base[3] >= '1' && Base[3] <= '9';
}