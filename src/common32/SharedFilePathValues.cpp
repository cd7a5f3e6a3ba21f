// DataFilePath values made into folders.
#include "SharedFilePathValues.h"

#include <cctype>

namespace {
bool HasDrive(const std::string& Path) {
  return Path.size() >= 2 && Path[1] == ':' && std::isalpha(static_cast<unsigned char>(Path[0]));
}

// "C:" or "\\srv\share" of a full folder path: what a rooted value goes after.
std::string RootOf(const std::string& Folder) {
  if (HasDrive(Folder)) return Folder.substr(0, 2);
  if (Folder.rfind("\\\\", 0) == 0) {
    const size_t Server = Folder.find('\\', 2);
    if (Server == std::string::npos) return Folder;
    const size_t Share = Folder.find('\\', Server + 1);
    return Share == std::string::npos ? Folder : Folder.substr(0, Share);
  }
  return std::string();
}
}  // namespace

std::string WithoutEnclosingQuotes(const std::string& Value) {
  if (Value.size() >= 2 && (Value.front() == '"' || Value.front() == '\'') && Value.back() == Value.front()) {
    return Value.substr(1, Value.size() - 2);
  }
  return Value;
}

bool IsFullFolderPath(const std::string& Value) {
  return (HasDrive(Value) && Value.size() > 2 && (Value[2] == '\\' || Value[2] == '/')) ||
         Value.rfind("\\\\", 0) == 0 || Value.rfind("//", 0) == 0;
}

std::string DataPathAgainst(const std::string& Value, const std::string& InstallFolder) {
  if (Value.empty() || IsFullFolderPath(Value)) return Value;
  if (HasDrive(Value)) {
    const std::string Rest = Value.substr(2);
    const bool SameDrive = HasDrive(InstallFolder) && std::toupper(static_cast<unsigned char>(InstallFolder[0])) ==
                                                          std::toupper(static_cast<unsigned char>(Value[0]));
    return SameDrive ? InstallFolder + Rest : Value.substr(0, 2) + "\\" + Rest;
  }
  if (Value[0] == '\\' || Value[0] == '/') return RootOf(InstallFolder) + Value;
  return InstallFolder + Value;
}

namespace {
std::function<std::string(const std::string&)> SettingsFileView;
}  // namespace

void SetSettingsFileView(std::function<std::string(const std::string& Path)> View) {
  SettingsFileView = std::move(View);
}

std::string SettingsFileSeenAs(const std::string& Path) { return SettingsFileView ? SettingsFileView(Path) : Path; }
