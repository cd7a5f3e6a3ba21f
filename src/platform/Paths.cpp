// Paths as text: their kinds, roots and folders.
#include "Paths.h"

#include <cctype>

#include "TextCompare.h"

bool HasDrive(const std::string& Path) {
  return Path.size() >= 2 && Path[1] == ':' && std::isalpha(static_cast<unsigned char>(Path[0]));
}

bool IsNetworkPath(const std::string& Path) { return Path.rfind("\\\\", 0) == 0 || Path.rfind("//", 0) == 0; }

bool IsFullPath(const std::string& Path) {
  return (HasDrive(Path) && Path.size() > 2 && (Path[2] == '\\' || Path[2] == '/')) || IsNetworkPath(Path);
}

bool HasDriveOrNetworkPart(const std::string& Path) {
  return Path.find(':') != std::string::npos || IsNetworkPath(Path);
}

std::string DriveOrShareOf(const std::string& Folder) {
  if (HasDrive(Folder)) return Folder.substr(0, 2);
  if (Folder.rfind("\\\\", 0) == 0) {
    const size_t Server = Folder.find('\\', 2);
    if (Server == std::string::npos) return Folder;
    const size_t Share = Folder.find('\\', Server + 1);
    return Share == std::string::npos ? Folder : Folder.substr(0, Share);
  }
  return std::string();
}

std::string JoinPath(const std::string& Folder, const std::string& Name) {
  if (Folder.empty() || Folder.back() == '\\' || Folder.back() == ':') return Folder + Name;
  return Folder + "\\" + Name;
}

bool IsInFolder(const std::string& Path, const std::string& Folder) {
  if (Folder.empty()) return false;
  const std::string Prefix = Folder.back() == '\\' ? Folder : Folder + '\\';
  const std::string Whole = Path.empty() || Path.back() == '\\' ? Path : Path + '\\';
  return Whole.size() >= Prefix.size() && SameTextIgnoringCase(std::string_view(Whole).substr(0, Prefix.size()), Prefix);
}
