// Log files through the Windows API.
#include <windows.h>

#include "Exceptions.h"
#include "FileStream.h"
#include "Files.h"
#include "LogFiles.h"
#include "SystemErrors.h"

namespace {
// Creates Folder with any missing parents; raises EInOutError when it cannot. Split by
// characters: a folder whose name ends in the byte 0x5C (表 in 932) is one folder.
void ForceFolder(std::string Folder) {
  while (EndsWithSeparator(Folder, "\\/")) Folder.pop_back();
  if (Folder.empty() || EndsWithSeparator(Folder, ":") || DirectoryExists(Folder)) return;
  const size_t Separator = LastSeparatorOf(Folder, "\\/");
  if (Separator != std::string::npos && Separator > 0) ForceFolder(Folder.substr(0, Separator));
  if (!CreateDirectoryA(Folder.c_str(), nullptr) && !DirectoryExists(Folder)) {
    RaiseLastOSError("Cannot create the folder \"" + Folder + "\"");
  }
}
}  // namespace

std::unique_ptr<TStream> OpenLogFile(const std::string& FileName, bool Append) {
  if (!Append || !FileExists(FileName)) {
    const size_t Separator = LastSeparatorOf(FileName, "\\/");
    if (Separator != std::string::npos) ForceFolder(FileName.substr(0, Separator));
    TFileStream Created(FileName, fmCreate);
  }
  auto Stream = std::make_unique<TFileStream>(FileName, fmOpenReadWrite | fmShareDenyWrite);
  Stream->Seek(0, soEnd);
  return Stream;
}

bool LogFileExists(const std::string& FileName) { return FileExists(FileName); }

bool DeleteLogFile(const std::string& FileName) {
  return DeleteFileA(FileName.c_str()) || !FileExists(FileName);
}

bool RenameLogFile(const std::string& From, const std::string& To) {
  return MoveFileA(From.c_str(), To.c_str()) != 0;
}

bool ReadLogConfigFile(const std::string& FileName, std::string& Text) {
  if (!FileExists(FileName)) return false;
  try {
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyNone);
    Text.assign(static_cast<size_t>(Stream.Size()), '\0');
    if (!Text.empty()) Stream.ReadBuffer(Text.data(), static_cast<int32_t>(Text.size()));
    return true;
  } catch (const EStreamError&) {  // the caller notes the unreadable file
    return false;
  }
}
