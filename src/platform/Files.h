// Questions about files and folders by path.
#pragma once

#include <string>

// The folder and name of a path, and its trailing backslash, are walked by characters in
// the path module; the callers of this one use them too.
#include "Paths.h"

// True when Path names an existing folder (the empty text names none).
bool DirectoryExists(const std::string& Path);
// True when Path names an existing file; a folder of that name does not count.
bool FileExists(const std::string& Path);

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
