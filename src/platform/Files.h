// Questions about files and folders by path.
#pragma once

#include <string>

// True when Path names an existing folder (the empty text names none).
bool DirectoryExists(const std::string& Path);
// True when Path names an existing file; a folder of that name does not count.
bool FileExists(const std::string& Path);
// Path with a backslash added when it does not already end with one.
std::string IncludeTrailingBackslash(const std::string& Path);
// The folder part of Path up to and with its last backslash or slash; empty when it has none.
std::string FolderOf(const std::string& Path);
// The name part of Path after its last backslash or slash; all of Path when it has none.
std::string FileNameOf(const std::string& Path);

#if defined(_WIN32)
// The full path of the running program's own file, however long. Raises EInOutError when
// the system cannot tell it.
std::string RunningExecutablePath();

// True when Path names an existing file of no bytes.
bool IsEmptyFile(const std::string& Path);

// Path made full against the process's current folder (as GetFullPathNameA does); Path
// itself when the system cannot expand it.
std::string FullPathOf(const std::string& Path);

// Makes Folder the process's current folder while it lives and then restores the old one;
// an empty Folder changes nothing. Raises EInOutError when the folder cannot be entered.
class TCurrentFolder {
public:
  explicit TCurrentFolder(const std::string& Folder);
  ~TCurrentFolder();
  TCurrentFolder(const TCurrentFolder&) = delete;
  TCurrentFolder& operator=(const TCurrentFolder&) = delete;

private:
  std::string FSaved;
  bool FChanged = false;
};
#endif
