// A fresh folder under the temporary folder, removed with everything in it at the end.
#pragma once

#include <windows.h>

#include <string>

class TTempFolder {
public:
  explicit TTempFolder(const std::string& Prefix);
  ~TTempFolder();
  const std::string& Path() const { return FPath; }  // ends with a backslash
  // Creates a sub-folder (with its parents) and returns its path with a backslash.
  std::string AddFolder(const std::string& RelativePath) const;
  // Writes a file with the given contents and returns its path.
  std::string AddFile(const std::string& RelativePath, const std::string& Contents = "") const;

private:
  std::string FPath;
};
