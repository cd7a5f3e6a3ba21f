// Temporary files on GetTempFileNameA.
#include <windows.h>

#include "Format.h"
#include "Ldsysutl.h"
#include "Paths.h"
#include "TempFileManager.h"

namespace {
std::string TargetFolder(const std::string& Folder) {
  if (Folder.empty()) {
    char Buffer[MAX_PATH] = {};
    DWORD Length = GetTempPathA(MAX_PATH, Buffer);
    // A length beyond the buffer means the buffer holds nothing: no folder is known, and
    // the empty name must not send the file to wherever the current folder happens to be.
    if (Length == 0 || Length >= MAX_PATH) return std::string();
    return std::string(Buffer, Length);
  }
  // By characters: a folder whose name ends in the byte 0x5C (表 in 932) keeps it, or the
  // file would be made in another folder, or in none.
  return ExcludeTrailingBackslash(Folder);
}
}  // namespace

TTempFile::TTempFile(const std::string& Folder) {
  std::string Target = TargetFolder(Folder);
  char Buffer[MAX_PATH];
  if (Target.empty() || GetTempFileNameA(Target.c_str(), "$", 0, Buffer) == 0) {
    throw ETempFilenameCreationError(
        Format("Failed to create a temporary file. The directory \"%s\" may not be writeable.", Target));
  }
  FFileName = Buffer;
}

TTempFile::~TTempFile() {
  // ForceDeleteFile also removes a file that has become read-only; it never raises.
  if (!FKeep) ForceDeleteFile(FFileName);
}

std::shared_ptr<TTempFile> CreateTempFile(const std::string& Folder) { return std::make_shared<TTempFile>(Folder); }
