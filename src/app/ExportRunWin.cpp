// The export: base-folder choice, collection and save, and the texts the user reads.
#include <windows.h>

#include "ArchiveErrors.h"
#include "ArchiveTarget.h"
#include "ExportRun.h"
#include "FileStream.h"
#include "Ldsysutl.h"
#include "ListOfUserConfigurableKVDFiles.h"
#include "Logging.h"
#include "MainForm.h"
#include "RunningProcesses.h"
#include "QvVersion.h"
#include "SharedFilePath.h"
#include "StatusForm.h"
#include "TextCompare.h"
#include "Utility.h"
#include "ZipCheck.h"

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

std::vector<uint32_t> RunningMainApplication(const std::string& InstallFolder) {
  return ProcessesRunningImage(IncludeTrailingBackslash(InstallFolder) + MainApplicationExe);
}

std::string MainApplicationRunningText(const std::vector<uint32_t>& Processes) {
  std::string Ids;
  for (uint32_t Id : Processes) Ids += (Ids.empty() ? "" : ", ") + std::to_string(Id);
  return Format("Quarven is running (%s, %s %s)", MainApplicationExe, Processes.size() == 1 ? "process" : "processes",
                Ids);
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

// Why the export collects from BaseFolder, in words.
std::string BaseFolderRule(const std::string& BaseFolder) {
  if (BaseFolder == GetProgramFolder()) return "the installation folder";
  const std::string Rule = SharedDataPathRule();
  return Rule.empty() ? std::string("as given") : Rule;
}

// Makes BaseFolder the folder to collect from; a folder that does not exist is named, with
// where it was configured and what to do.
void SetBaseFolder(TCvZipper& Zipper, const std::string& BaseFolder) {
  try {
    Zipper.SetBaseDirectory(BaseFolder);
  } catch (const ECvNoSuchDirectory& Error) {
    std::string Where = BaseFolderRule(BaseFolder);
    if (Where.rfind("DataFilePath", 0) == 0) {
      Where = "It is named by " + Where + ": correct the value there or create the folder";
    } else {
      Where = "It is " + Where + ": check that it is there and can be read";
    }
    throw ECvNoSuchDirectory(CvErrNoSuchDirectory, std::string(Error.what()) + ": the settings folder \"" +
                                                       BaseFolder + "\" cannot be found. " + Where +
                                                       ", then export again.");
  }
}

// Nothing of a failed run stays behind: the archive object lets go of the new file first.
void DiscardNewArchive(TCvZipper& Zipper, const std::string& NewArchive) {
  Zipper.FreeArchive();
  DeleteFileA(NewArchive.c_str());
}
}  // namespace

namespace {
// What the export's log tells of one run: the files archived, with their sizes, and the
// totals, from the archive's own records once it is saved.
struct TExportTotals {
  int64_t BytesIn = 0;
  int64_t BytesOut = 0;
  std::vector<std::string> Names;  // as the save wrote them, in order
  uint64_t CheckMs = 0;
};

void LogArchivedItems(TCvArchive& Archive, TExportTotals& Totals) {
  for (int I = 0; I < Archive.Count(); ++I) {
    const TCvArchiveItem& Item = Archive.Item(I);
    Totals.Names.push_back(Item.StoredName());
    Totals.BytesIn += Item.UncompressedSize();
    Totals.BytesOut += Item.CompressedSize();
    LogDebugFmt("Archived %s: %u bytes, %u in the archive", Item.StoredName(), Item.UncompressedSize(),
                Item.CompressedSize());
  }
}

std::function<void(const std::string&)> NewArchiveHook;

// Reads the new archive back from the disk and checks it with code that did not write it
// (zlib inflates every entry), before it may replace anything.
void CheckNewArchive(const std::string& Path, const std::vector<std::string>& Names) {
  TFileStream File(Path, fmOpenRead | fmShareDenyWrite);
  // The check reads record by record: through a buffer, not one system call per record.
  TReadBufferedStream Buffered(File);
  try {
    CheckZipArchive(Buffered, Names);
  } catch (const ECvZipCheckFailed& Failure) {
    throw Exception(std::string("The new archive did not pass its check (") + Failure.what() +
                    "); the previous archive is kept");
  }
}

// Collects the catalogue's files into a new archive beside ArchivePath and puts it in
// ArchivePath's place once complete; returns how many files it holds.
int WriteFreshArchive(TCvZipper& Zipper, const std::string& BaseFolder, const std::string& ArchivePath,
                      const std::function<void()>& BeforeSave, std::vector<TLeftOutFile>& LeftOut,
                      TExportTotals& Totals) {
  // The old archive stays as it is until the new one is complete: it is never opened,
  // extended or deleted first, and what cannot replace it is said before the work starts.
  CheckArchiveTarget(ArchivePath);
  const std::string NewArchive = NewArchiveNameBeside(ArchivePath);
  Zipper.OnProcessItemFailure = [&LeftOut](TCvArchive& Sender, TCvArchiveItem* Item, TCvProcessType ProcessType,
                                           TCvErrorClass ErrorClass, int32_t ErrorCode) {
    if (ProcessType != ptAdd) return;
    LeftOut.push_back({Item ? Item->StoredName() : std::string(), FailureCause(Sender, Item, ErrorClass, ErrorCode)});
    LogAtLevel("Not included: " + LeftOut.back().StoredName + " (" + LeftOut.back().Cause + ")", LogLevelWarn);
  };
  Zipper.OnSave = [&Totals](TCvArchive& Sender) { LogArchivedItems(Sender, Totals); };
  try {
    Zipper.SetForceArchiveKind(true);
    Zipper.SetArchiveKind(akZip);
    Zipper.SetFileName(NewArchive);
    SetBaseFolder(Zipper, BaseFolder);
    Zipper.AddFilesByMask(AddSamplesFolderMasks(GetUserConfigurableFileMasks()), GetExcludedFileMasks(), 0);
    const int Collected = Zipper.Archive()->Count();
    const size_t RefusedAtCollection = LeftOut.size();
    if (BeforeSave) BeforeSave();
    Zipper.CloseCurrentArchive();
    if (NewArchiveHook) NewArchiveHook(NewArchive);
    const ULONGLONG CheckStarted = GetTickCount64();
    CheckNewArchive(NewArchive, Totals.Names);
    Totals.CheckMs = GetTickCount64() - CheckStarted;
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
}  // namespace

void SetNewArchiveHook(std::function<void(const std::string& NewArchive)> Hook) { NewArchiveHook = std::move(Hook); }

int ExportSettings(TCvZipper& Zipper, const std::string& BaseFolder, const std::string& ArchivePath,
                   const std::function<void()>& BeforeSave, std::vector<TLeftOutFile>& LeftOut) {
  LogAtLevel(Format("Export by MoveQUARVENFiles %s: installation folder %s, settings folder %s (%s)", QV_VERSION_TEXT,
                    GetProgramFolder(), BaseFolder, BaseFolderRule(BaseFolder)),
             LogLevelInfo);
  const ULONGLONG Started = GetTickCount64();
  TExportTotals Totals;
  try {
    const int Archived = WriteFreshArchive(Zipper, BaseFolder, ArchivePath, BeforeSave, LeftOut, Totals);
    LogAtLevel(Format("Archive written and checked: %s, %d of %d settings files, %d bytes read, %d bytes in the "
                      "archive, in %d ms (the check %d ms); %s",
                      ArchivePath, Archived, Archived + static_cast<int>(LeftOut.size()), Totals.BytesIn,
                      Totals.BytesOut, static_cast<int64_t>(GetTickCount64() - Started),
                      static_cast<int64_t>(Totals.CheckMs),
                      LeftOut.empty() ? std::string("every file is in the archive")
                                      : Format(LeftOut.size() == 1 ? "%d file left out" : "%d files left out",
                                               static_cast<int>(LeftOut.size()))),
               LogLevelInfo);
    return Archived;
  } catch (const ECvUserAbort&) {
    LogAtLevel("Export cancelled by the user: the new archive is deleted, the previous one is kept", LogLevelWarn);
    throw;
  } catch (const std::exception& Error) {
    LogAtLevel(std::string("Export failed: ") + Error.what(), LogLevelError);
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
