// The writability probe on the Windows file functions.
#include <windows.h>

#include <vector>

#include "Files.h"
#include "Handles.h"
#include "IsFileReadOnly.h"
#include "TempFileManager.h"

namespace {
std::string CurrentFolder() {
  DWORD Needed = GetCurrentDirectoryA(0, nullptr);
  if (Needed == 0) return std::string();
  std::vector<char> Buffer(Needed + 1);
  DWORD Length = GetCurrentDirectoryA(static_cast<DWORD>(Buffer.size()), Buffer.data());
  if (Length == 0 || Length >= Buffer.size()) return std::string();
  return std::string(Buffer.data(), Length);
}
}  // namespace

bool IsPathWritable(const std::string& Path) {
  // By characters: a folder whose name ends in the byte 0x5C (表 in 932) keeps it.
  if (DirectoryExists(ExcludeTrailingBackslash(Path))) {
    try {
      TTempFile Probe(Path);  // deleted again when it goes out of scope
      return true;
    } catch (const ETempFilenameCreationError&) {
      // The folder refused the new file: that is the answer, not an error.
      return false;
    }
  }
  if (FileExists(Path)) {
    TFileHandle File(CreateFileA(Path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    return File.Valid();
  }
  // Nothing here yet: writable when the nearest existing folder above accepts a new file.
  const size_t LastSep = LastSeparatorOf(Path, "\\:");
  std::string Parent =
      LastSep == std::string::npos ? CurrentFolder() : ExcludeTrailingBackslash(Path.substr(0, LastSep + 1));
  if (Parent == Path) return false;
  return IsPathWritable(Parent);
}
