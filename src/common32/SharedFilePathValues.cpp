// DataFilePath values made into folders.
#include "Paths.h"
#include "SharedFilePathValues.h"

std::string WithoutEnclosingQuotes(const std::string& Value) {
  // The size test keeps a lone quote, which is front and back at once, from passing as a pair.
  if (Value.size() >= 2 && (Value.front() == '"' || Value.front() == '\'') && Value.back() == Value.front()) {
    return Value.substr(1, Value.size() - 2);
  }
  return Value;
}

bool IsFullFolderPath(const std::string& Value) { return IsFullPath(Value); }

std::string DataPathAgainst(const std::string& Value, const std::string& InstallFolder, const TCodePageText& Page) {
  // An empty value stays empty instead of turning into InstallFolder itself.
  if (Value.empty() || IsFullFolderPath(Value)) return Value;
  if (HasDrive(Value)) {
    // With InstallFolder "C:\Quarven\", "C:Data" gives "C:\Quarven\Data" and "Z:Data" gives
    // "Z:\Data". For a bare "Z:" Rest is empty and the root "Z:\" results.
    const std::string Rest = Value.substr(2);
    const bool SameDrive =
        HasDrive(InstallFolder) && SameIgnoringAsciiCase(InstallFolder.substr(0, 1), Value.substr(0, 1), Page);
    return SameDrive ? InstallFolder + Rest : Value.substr(0, 2) + "\\" + Rest;
  }
  // The first byte of a text always begins a character: a '\' there is one.
  if (Value[0] == '\\' || Value[0] == '/') return DriveOrShareOf(InstallFolder, Page) + Value;
  return InstallFolder + Value;
}

namespace {
// Calling an empty std::function throws, hence the test in SettingsFileSeenAs.
std::function<std::string(const std::string&)> SettingsFileView;
}  // namespace

void SetSettingsFileView(std::function<std::string(const std::string& Path)> View) {
  SettingsFileView = std::move(View);
}

std::string SettingsFileSeenAs(const std::string& Path) { return SettingsFileView ? SettingsFileView(Path) : Path; }
