// The export: base-folder choice, collection and save, and the texts the user reads.
#include <windows.h>

#include "ArchiveErrors.h"
#include "ExportRun.h"
#include "Ldsysutl.h"
#include "ListOfUserConfigurableKVDFiles.h"
#include "SharedFilePath.h"
#include "StatusForm.h"
#include "Utility.h"

const char* const ExportArchiveName = "QUARVENConfigurationFiles.QvZip";

std::string CompletionMessage() {
  return "Your QUARVEN configuration has been stored in a file called\n"
         "            QUARVENConfigurationFiles.QvZip\n"
         "which you can find on your Windows Desktop.\n"
         "\n"
         "Move this file to the Windows Desktop on your new computer,\n"
         "then double-click on the newly-saved file to install your old settings.";
}

std::string ResolveBaseFolder(const std::string& InstallFolder) {
  SetProgramFolder(InstallFolder);
  ResetSharedDataPathCache();
  const std::string DataFolder = GetSharedDataPath("?", true);
  return DataFolder != GetProgramFolder() ? DataFolder : InstallFolder;
}

std::string DesktopArchivePath() { return GetDesktopFolder() + ExportArchiveName; }

std::string LeftOutCause(const std::string& Message, uint32_t SystemCode) {
  switch (SystemCode) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "in use by another program";
    case ERROR_ACCESS_DENIED:
      return "access denied";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "no longer there";
    case ERROR_FILENAME_EXCED_RANGE:
      return "path too long";
    default:
      break;
  }
  if (Message.find("too large") != std::string::npos) return "too large";
  // The platform's open error ends with the system's reason; say it as it is.
  return Message;
}

void ExportSettings(TCvZipper& Zipper, const std::string& BaseFolder, const std::string& ArchivePath,
                    const std::function<void()>& BeforeSave, std::vector<TLeftOutFile>& LeftOut) {
  DeleteFileA(ArchivePath.c_str());  // a file that stays is opened and extended instead
  Zipper.OnProcessItemFailure = [&LeftOut](TCvArchive& Sender, TCvArchiveItem* Item, TCvProcessType ProcessType,
                                           TCvErrorClass ErrorClass, int32_t ErrorCode) {
    // A name already in an old archive keeps its old entry: that file is not lost.
    if (ProcessType != ptAdd || (ErrorClass == ecCorvala && ErrorCode == CvErrDuplicateName)) return;
    LeftOut.push_back({Item ? Item->StoredName() : std::string(),
                       LeftOutCause(Sender.FailureMessage(), Sender.FailureSystemCode())});
  };
  Zipper.SetForceArchiveKind(true);
  Zipper.SetArchiveKind(akZip);
  Zipper.SetFileName(ArchivePath);
  Zipper.SetBaseDirectory(BaseFolder);
  Zipper.AddFilesByMask(AddSamplesFolderMasks(GetUserConfigurableFileMasks()), GetExcludedFileMasks(), 0);
  if (BeforeSave) BeforeSave();
  Zipper.CloseCurrentArchive();
}

std::string LeftOutMessage(const std::vector<TLeftOutFile>& LeftOut) {
  if (LeftOut.empty()) return std::string();
  std::string Text = "These settings files could not be included in the archive:\n";
  for (const TLeftOutFile& F : LeftOut) Text += "\n    " + F.StoredName + " (" + F.Cause + ")";
  Text += "\n\nClose the programs that use them and export again to include them.";
  return Text;
}
