// The export: base-folder choice, collection and save, and the texts the user reads.
#include <windows.h>

#include "ArchiveErrors.h"
#include "ArchiveTarget.h"
#include "ExportRun.h"
#include "Ldsysutl.h"
#include "ListOfUserConfigurableKVDFiles.h"
#include "SharedFilePath.h"
#include "StatusForm.h"
#include "TextCompare.h"
#include "Utility.h"

const char* const ExportArchiveName = "QUARVENConfigurationFiles.QvZip";

namespace {
bool IsOnDesktop(const std::string& ArchivePath) {
  const std::string Desktop = GetSpecialFolder(CsidlDesktop);
  return !Desktop.empty() && SameTextIgnoringCase(ArchivePath, IncludeTrailingBackslash(Desktop) + ExportArchiveName);
}
}  // namespace

std::string CompletionMessage(const std::string& ArchivePath) {
  const bool OnDesktop = IsOnDesktop(ArchivePath);
  const std::string Name = OnDesktop ? ExportArchiveName : ArchivePath.substr(ArchivePath.find_last_of('\\') + 1);
  return "Your QUARVEN configuration has been stored in a file called\n"
         "            " + Name + "\n" +
         (OnDesktop ? std::string("which you can find on your Windows Desktop.") : "which you can find at " + ArchivePath) +
         "\n"
         "\n"
         "Move this file to the Windows Desktop on your new computer,\n"
         "then double-click on the newly-saved file to install your old settings.";
}

std::string ResolveBaseFolder(const std::string& InstallFolder) {
  SetProgramFolder(InstallFolder);
  ResetSharedDataPathCache();
  const std::string DataFolder = GetSharedDataPath("?", true);
  // An empty answer names no folder: collecting from it would search the current folder.
  return !DataFolder.empty() && DataFolder != GetProgramFolder() ? DataFolder : InstallFolder;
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

namespace {
// The cause of a refusal reported by the collection or the save, for the left-out list.
std::string FailureCause(TCvArchive& Archive, TCvArchiveItem* Item, TCvErrorClass ErrorClass, int32_t ErrorCode) {
  if (ErrorClass == ecCorvala && ErrorCode == CvErrDuplicateName && Item) {
    // Stored names compare without regard to case: a.ini and A.ini, or two names the code
    // page shows alike, would be one entry. The first one found is in the archive.
    const int Other = Archive.Items().IndexOf(Item->StoredName());
    const std::string OtherName = Other >= 0 ? Archive.Item(Other).StoredName() : Item->StoredName();
    return "same name as " + OtherName + " in the archive";
  }
  if (ErrorClass == ecCorvala && ErrorCode == CvErrNameNotInCodePage) {
    return "name cannot be represented in the system code page";
  }
  return LeftOutCause(Archive.FailureMessage(), Archive.FailureSystemCode());
}

// The temporary folder's failure, said as what ran out and where.
[[noreturn]] void RaiseWorkFileFailure(const ECvVMSException& Error) {
  throw EInOutError("The archive's work file could not be written in the temporary folder \"" + GetTempFolder() +
                        "\" (" + Error.what() + "). The drive may be full: free some space there, or set TEMP " +
                        "to a folder on another drive, then export again.",
                    ERROR_DISK_FULL);
}

// Nothing of a failed run stays behind: the archive object lets go of the new file first.
void DiscardNewArchive(TCvZipper& Zipper, const std::string& NewArchive) {
  Zipper.FreeArchive();
  DeleteFileA(NewArchive.c_str());
}
}  // namespace

int ExportSettings(TCvZipper& Zipper, const std::string& BaseFolder, const std::string& ArchivePath,
                   const std::function<void()>& BeforeSave, std::vector<TLeftOutFile>& LeftOut) {
  // The old archive stays as it is until the new one is complete: it is never opened,
  // extended or deleted first, and what cannot replace it is said before the work starts.
  CheckArchiveTarget(ArchivePath);
  const std::string NewArchive = NewArchiveNameBeside(ArchivePath);
  Zipper.OnProcessItemFailure = [&LeftOut](TCvArchive& Sender, TCvArchiveItem* Item, TCvProcessType ProcessType,
                                           TCvErrorClass ErrorClass, int32_t ErrorCode) {
    if (ProcessType != ptAdd) return;
    LeftOut.push_back({Item ? Item->StoredName() : std::string(), FailureCause(Sender, Item, ErrorClass, ErrorCode)});
  };
  try {
    Zipper.SetForceArchiveKind(true);
    Zipper.SetArchiveKind(akZip);
    Zipper.SetFileName(NewArchive);
    Zipper.SetBaseDirectory(BaseFolder);
    Zipper.AddFilesByMask(AddSamplesFolderMasks(GetUserConfigurableFileMasks()), GetExcludedFileMasks(), 0);
    const int Collected = Zipper.Archive()->Count();
    const size_t RefusedAtCollection = LeftOut.size();
    if (BeforeSave) BeforeSave();
    Zipper.CloseCurrentArchive();
    PutArchiveInPlace(NewArchive, ArchivePath);
    return Collected - static_cast<int>(LeftOut.size() - RefusedAtCollection);
  } catch (const ECvVMSException& Error) {
    DiscardNewArchive(Zipper, NewArchive);
    RaiseWorkFileFailure(Error);
  } catch (...) {
    DiscardNewArchive(Zipper, NewArchive);
    throw;
  }
}

std::string LeftOutMessage(const std::vector<TLeftOutFile>& LeftOut) {
  if (LeftOut.empty()) return std::string();
  std::string Text = "These settings files could not be included in the archive:\n";
  bool NameCauses = false, OtherCauses = false;
  for (const TLeftOutFile& F : LeftOut) {
    Text += "\n    " + F.StoredName + " (" + F.Cause + ")";
    const bool ByName = F.Cause.rfind("same name as ", 0) == 0 || F.Cause.rfind("name cannot be", 0) == 0;
    (ByName ? NameCauses : OtherCauses) = true;
  }
  Text += "\n";
  if (OtherCauses) Text += "\nClose the programs that use them and export again to include them.";
  if (NameCauses) {
    Text += "\nRename the files left out for their names (each name its own, in letters of the system's code "
            "page) and export again to include them.";
  }
  return Text;
}
