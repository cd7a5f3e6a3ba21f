// Temporary files that delete themselves: a TTempFile owns a freshly created, uniquely
// named empty file and deletes it when the last reference to it is released.
#pragma once

#include <memory>
#include <string>

#include "Exceptions.h"

// No temporary file could be created in the folder.
class ETempFilenameCreationError : public Exception { using Exception::Exception; };

class TTempFile {
public:
  // Creates a new empty file ("$" prefix, unique number) in Folder, or in the system's
  // temporary folder when Folder is empty. Raises ETempFilenameCreationError when the
  // folder does not accept a new file.
  explicit TTempFile(const std::string& Folder);
  // Deletes the file unless it is to be kept; a failed delete is ignored.
  ~TTempFile();
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  const std::string& FileName() const { return FFileName; }
  bool Keep() const { return FKeep; }
  void SetKeep(bool Value) { FKeep = Value; }

private:
  std::string FFileName;
  bool FKeep = false;
};

// A counted reference to a new TTempFile in Folder.
std::shared_ptr<TTempFile> CreateTempFile(const std::string& Folder);
