// The export: base-folder choice, collection and save, and the texts the user reads.
#include <windows.h>

#include "ArchiveErrors.h"
#include "ArchiveSave.h"
#include "ArchiveTarget.h"
#include "CommandLine.h"
#include "ExportRun.h"
#include "FileReplacement.h"
#include "FileStream.h"
#include "Files.h"
#include "Ldsysutl.h"
#include "ListOfUserConfigurableKVDFiles.h"
#include "Logging.h"
#include "MainForm.h"
#include "Paths.h"
#include "RunningProcesses.h"
#include "QvVersion.h"
#include "SharedFilePath.h"
#include "StatusForm.h"
#include "SystemErrors.h"
#include "TextCompare.h"
#include "VirtualStore.h"
#include "Utility.h"
#include "ZipArchive.h"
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
  const std::string Name = OnDesktop ? ExportArchiveName : FileNameOf(ArchivePath);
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
  // A Quarven that Windows virtualizes reads its INI files' VirtualStore copies first: the
  // data folder is the one it sees.
  if (IsQuarvenVirtualized(InstallFolder)) {
    SetSettingsFileView([](const std::string& Path) {
      if (!IsVirtualizedLocation(Path)) return Path;
      const std::string Copy = VirtualStoreFolder(Path);
      return !Copy.empty() && FileExists(Copy) ? Copy : Path;
    });
  } else {
    SetSettingsFileView(nullptr);
  }
  const std::string DataFolder = GetSharedDataPath("?", true);
  // An empty answer names no folder: collecting from it would search the current folder.
  return !DataFolder.empty() && DataFolder != GetProgramFolder() ? DataFolder : InstallFolder;
}

bool LeftOutForItsName(const TLeftOutFile& File) {
  return File.Kind == lkSameName || File.Kind == lkNotInCodePage || File.Kind == lkEndsInDotOrSpace ||
         File.Kind == lkDeviceName;
}

namespace {
// The VirtualStore counterpart of BaseFolder when it holds any file, else empty.
std::string ExistingVirtualStoreFolder(const std::string& BaseFolder) {
  if (!IsVirtualizedLocation(BaseFolder)) return std::string();
  const std::string Folder = VirtualStoreFolder(IncludeTrailingBackslash(BaseFolder));
  return !Folder.empty() && DirectoryExists(Folder) ? Folder : std::string();
}
}  // namespace

std::string QuarvenVirtualStoreFolder(const std::string& InstallFolder, const std::string& BaseFolder) {
  const std::string Folder = ExistingVirtualStoreFolder(BaseFolder);
  return !Folder.empty() && IsQuarvenVirtualized(InstallFolder) ? Folder : std::string();
}

std::vector<std::string> VirtualStoreCopies(const std::string& StoreFolder) {
  std::vector<std::string> Names;
  if (StoreFolder.empty()) return Names;
  TMemoryStream Nowhere;  // only listed
  TCvZipArchive Listing(Nowhere, "VirtualStore");
  Listing.SetStoreOptions(TCvStoreOptions{soStripDrive, soRemoveDots});
  Listing.SetBaseDirectory(StoreFolder);
  Listing.AddFilesByMask(AddSamplesFolderMasks(GetUserConfigurableFileMasks()), GetExcludedFileMasks(), 0);
  for (int I = 0; I < Listing.Count(); ++I) Names.push_back(Listing.Item(I).StoredName());
  return Names;
}

std::string VirtualStoreNotExportedNote(const std::string& InstallFolder, const std::string& BaseFolder) {
  const std::string Folder = ExistingVirtualStoreFolder(BaseFolder);
  if (Folder.empty() || IsQuarvenVirtualized(InstallFolder)) return std::string();
  const size_t Count = VirtualStoreCopies(Folder).size();
  if (Count == 0) return std::string();
  return Format(Count == 1 ? "%d settings file in the VirtualStore folder %s was not exported: Quarven no longer "
                             "reads it"
                           : "%d settings files in the VirtualStore folder %s were not exported: Quarven no longer "
                             "reads them",
                static_cast<int>(Count), Folder);
}

int UseVirtualStoreCopies(TCvArchive& Archive, const std::string& StoreFolder) {
  int Used = 0;
  for (const std::string& Name : VirtualStoreCopies(StoreFolder)) {
    const std::string Path = ReplaceSeparators(StoreFolder + Name, '/', '\\');
    // The copy is what Quarven reads, in the original's place or beside the originals;
    // either way under the name the file has in the settings folder.
    const int Index = Archive.Items().IndexOf(Name);
    if (Index >= 0) {
      Archive.Item(Index).DiskPath = Path;
    } else {
      std::unique_ptr<TCvArchiveItem> Item = Archive.CreateItem(Path);
      Item->SetStoredName(Name);
      Archive.AddItem(std::move(Item));
    }
    ++Used;
  }
  return Used;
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

TLeftOutKind LeftOutKindOf(std::exception_ptr Failure, uint32_t SystemCode) {
  if (Failure) {
    try {
      std::rethrow_exception(Failure);
    } catch (const ECvFileTooLarge&) {
      return lkTooLarge;
    } catch (const ECvFileChanged&) {
      return lkChanged;
    } catch (...) {
    }
  }
  switch (SystemCode) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return lkInUse;
    case ERROR_ACCESS_DENIED:
      return lkAccessDenied;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return lkNoLongerThere;
    case ERROR_FILENAME_EXCED_RANGE:
      return lkPathTooLong;
    default:
      return lkOther;
  }
}

std::string LeftOutCauseText(TLeftOutKind Kind, const std::string& Message, const std::string& OtherName) {
  switch (Kind) {
    case lkInUse: return "in use by another program";
    case lkAccessDenied: return "access denied";
    case lkNoLongerThere: return "no longer there";
    case lkPathTooLong: return "path too long";
    case lkTooLarge: return std::string("too large for an archive (") + MaxItemSizeText + ")";
    case lkChanged: return "changed while it was read";
    case lkSameName: return "same name as " + OtherName + " in the archive";
    case lkNotInCodePage: return "name cannot be represented in the system code page";
    case lkEndsInDotOrSpace: return "name ends in a dot or space";
    case lkDeviceName: return "name Windows keeps for a device";
    case lkOther: break;
  }
  // The platform's open error ends with the system's reason; say it as it is.
  return Message;
}

namespace {
// A refusal reported by the collection or the save, as the left-out list holds it.
TLeftOutFile LeftOutFileOf(TCvArchive& Archive, TCvArchiveItem* Item, TCvErrorClass ErrorClass, int32_t ErrorCode) {
  TLeftOutFile File;
  File.StoredName = Item ? Item->StoredName() : std::string();
  File.NameOnDisk = Item ? Item->NameOnDisk : std::string();
  if (Item) {
    // A path too long for the system is kept relative to the folder collected from.
    const std::string Path = IsFullPath(Item->DiskPath) ? Item->DiskPath : JoinPath(Archive.BaseDirectory(), Item->DiskPath);
    File.Folder = FolderOf(Path);
  }
  // The name on disk is UTF-8, whatever the system's code page.
  File.NameOnDisk = ReplaceSeparators(File.NameOnDisk, '\\', '/', TCodePageText::Utf8());
  std::string OtherName;
  if (ErrorClass == ecCorvala && ErrorCode == CvErrDuplicateName && Item) {
    // Stored names compare without regard to case: a.ini and A.ini, or two names the code
    // page shows alike, would be one entry. The first one found is in the archive.
    const int Other = Archive.Items().IndexOf(Item->StoredName());
    OtherName = Other >= 0 ? Archive.Item(Other).StoredName() : Item->StoredName();
    File.Kind = lkSameName;
  } else if (ErrorClass == ecCorvala && ErrorCode == CvErrNameNotInCodePage) {
    File.Kind = lkNotInCodePage;
  } else if (ErrorClass == ecCorvala && ErrorCode == CvErrNameEndsInDotOrSpace) {
    File.Kind = lkEndsInDotOrSpace;
  } else if (ErrorClass == ecCorvala && ErrorCode == CvErrNameOfADevice) {
    File.Kind = lkDeviceName;
  } else {
    File.Kind = LeftOutKindOf(Archive.Failure(), Archive.FailureSystemCode());
  }
  File.Cause = LeftOutCauseText(File.Kind, Archive.FailureMessage(), OtherName);
  return File;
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


// What the export says when there is nothing to archive: an empty archive must never take
// the place of a good one.
// It names the folder searched and why that one.
[[noreturn]] void RaiseNothingFound(const std::string& BaseFolder) {
  if (BaseFolder == GetProgramFolder()) {
    throw Exception("No settings files were found in \"" + BaseFolder +
                    "\". Check that this is the folder in which Quarven is installed.");
  }
  throw Exception("No settings files were found in \"" + BaseFolder + "\", the settings folder (" +
                  BaseFolderRule(BaseFolder) + "). Check that Quarven keeps its settings there, or correct that " +
                  "value.");
}

[[noreturn]] void RaiseNoneReadable(const std::vector<TLeftOutFile>& LeftOut) {
  std::string Files;
  bool NameCauses = false, OtherCauses = false;
  for (const TLeftOutFile& F : LeftOut) {
    Files += (Files.empty() ? "" : ", ") + F.StoredName + " (" + F.Cause + ")";
    (LeftOutForItsName(F) ? NameCauses : OtherCauses) = true;
  }
  std::string Remedy = OtherCauses ? "close the programs that hold them" : "";
  if (NameCauses) Remedy += std::string(OtherCauses ? " and " : "") + "rename the files left out for their names";
  throw Exception(Format("None of the %d settings files could be read: %s; %s, then export again.",
                         static_cast<int>(LeftOut.size()), Files, Remedy));
}

// An archive lists at most 65,535 entries: more files are refused before any work.
void CheckCollectionFits(int Collected, const std::string& BaseFolder) {
  if (Collected <= 0xFFFF) return;
  throw Exception(Format("The settings folder \"%s\" holds %d settings files, and an archive can hold at most "
                         "65,535. Move the files that Quarven no longer needs out of it, then export again.",
                         BaseFolder, Collected));
}
}  // namespace

namespace {
// The records the save wrote, in order, for the check of the new archive.
using TWrittenEntries = std::vector<TCvZipExpectedEntry>;

// The archive's own records once it is saved: the files archived with their sizes (in the
// log at debug level), the totals, and the entries the check expects.
void TakeArchivedItems(TCvArchive& Archive, TExportResult& Result, TWrittenEntries& Entries) {
  const bool Debug = IsDebugLogEnabled();
  for (int I = 0; I < Archive.Count(); ++I) {
    const TCvArchiveItem& Item = Archive.Item(I);
    Entries.push_back({Item.StoredName(), Item.CRC32(), Item.CompressedSize(), Item.UncompressedSize()});
    Result.BytesIn += Item.UncompressedSize();
    Result.BytesOut += Item.CompressedSize();
    // The row's name is the entry's, taken only when the row is written: below the debug
    // level nothing is built for it.
    if (Debug) {
      LogDebugFmt("Archived %s: %u bytes, %u in the archive", Entries.back().Name, Item.UncompressedSize(),
                  Item.CompressedSize());
    }
  }
}

std::function<void(TStream&)> NewArchiveHook;

// Reads the new archive back from the disk through File and checks it with code that did
// not write it (zlib inflates every entry), before it may replace anything. Two readers of
// the file, each at its own place, let a second processor check the later entries.
void CheckNewArchive(TFileStream& File, const TWrittenEntries& Entries) {
  TFileReadAtStream First(File.FileName(), File.Handle());
  TFileReadAtStream Second(File.FileName(), File.Handle());
  // The check reads record by record: through a buffer, not one system call per record.
  TReadBufferedStream BufferedFirst(First);
  TReadBufferedStream BufferedSecond(Second);
  try {
    CheckZipArchive(BufferedFirst, Entries, &BufferedSecond);
  } catch (const ECvZipCheckFailed& Failure) {
    throw Exception(std::string("The new archive did not pass its check (") + Failure.what() +
                    "); the previous archive is kept");
  }
}

// Files beside the archive that look like unfinished archives of earlier runs are named in
// the log, never removed: only a run that ended with the computer (a power cut) leaves
// one, and the name alone does not tell it from a file of the user's.
void LogUnfinishedFilesBeside(const std::string& ArchivePath) {
  for (const std::string& Name : NewFileNamesBeside(ArchivePath)) {
    LogAtLevel("A file named like an unfinished archive lies beside the archive: " + Name +
                   " (an export that ended with the computer may have left it; it is left as it is)",
               LogLevelInfo);
  }
}

// Collects the catalogue's files into a new archive beside Result's archive path and puts
// it in that place once complete; Result gets what is archived and what is left out.
void WriteFreshArchive(TCvZipper& Zipper, const std::function<void()>& BeforeSave,
                       const std::function<void()>& BeforePublish, TExportResult& Result) {
  const std::string& BaseFolder = Result.BaseFolder;
  const std::string& ArchivePath = Result.ArchivePath;
  std::vector<TLeftOutFile>& LeftOut = Result.LeftOut;
  // The old archive stays as it is until the new one is complete: it is never opened,
  // extended or deleted first, and what cannot replace it is said before the work starts.
  // A place the user chose inside the folders collected from is refused; the Desktop's
  // default is kept even there (the catalogue's masks match neither the archive's name nor
  // its temporary files).
  if (!SameTextIgnoringCase(ArchivePath, DesktopArchivePath())) {
    CheckArchiveOutsideCollection(ArchivePath, GetProgramFolder(), BaseFolder);
  }
  CheckArchiveTarget(ArchivePath);
  const TArchiveLock Lock(ArchivePath);
  LogUnfinishedFilesBeside(ArchivePath);
  // The new archive is written and checked through this one open of its file, which the
  // system deletes when the process ends in any way, until it is put in place.
  TNewFileUntilPublished NewArchive(ArchivePath);
  const std::unique_ptr<TFileStream> NewArchiveFile = NewArchive.OpenStream();
  Zipper.OnProcessItemFailure = [&LeftOut](TCvArchive& Sender, TCvArchiveItem* Item, TCvProcessType ProcessType,
                                           TCvErrorClass ErrorClass, int32_t ErrorCode) {
    if (ProcessType == ptAdd) LeftOut.push_back(LeftOutFileOf(Sender, Item, ErrorClass, ErrorCode));
  };
  TWrittenEntries Entries;
  Zipper.OnSave = [&Result, &Entries](TCvArchive& Sender) { TakeArchivedItems(Sender, Result, Entries); };
  try {
    Zipper.SetForceArchiveKind(true);
    Zipper.SetArchiveKind(akZip);
    Zipper.CreateArchiveInStream(*NewArchiveFile, NewArchive.FileName());
    Zipper.SetArchiveComment(ArchiveCommentOfThisProgram());
    SetBaseFolder(Zipper, BaseFolder);
    Zipper.AddFilesByMask(AddSamplesFolderMasks(GetUserConfigurableFileMasks()), GetExcludedFileMasks(), 0);
    const std::string StoreFolder = QuarvenVirtualStoreFolder(GetProgramFolder(), BaseFolder);
    if (!StoreFolder.empty()) {
      const int FromStore = UseVirtualStoreCopies(*Zipper.Archive(), StoreFolder);
      LogAtLevel(Format("Quarven is virtualized by Windows: %d settings files come from the VirtualStore folder %s",
                        FromStore, StoreFolder),
                 LogLevelInfo);
    }
    const int Collected = Zipper.Archive()->Count();
    if (Collected == 0 && LeftOut.empty()) RaiseNothingFound(BaseFolder);
    CheckCollectionFits(Collected, BaseFolder);
    const size_t RefusedAtCollection = LeftOut.size();
    if (BeforeSave) BeforeSave();
    Zipper.CloseCurrentArchive();
    const int Archived = Collected - static_cast<int>(LeftOut.size() - RefusedAtCollection);
    if (Archived == 0) RaiseNoneReadable(LeftOut);
    if (NewArchiveHook) NewArchiveHook(*NewArchiveFile);
    if (BeforePublish) BeforePublish();
    const ULONGLONG CheckStarted = GetTickCount64();
    CheckNewArchive(*NewArchiveFile, Entries);
    Result.CheckMs = GetTickCount64() - CheckStarted;
    PutArchiveInPlace(NewArchive, ArchivePath, BeforePublish);
    Result.Archived = Archived;
    Result.Outcome = LeftOut.empty() ? eoArchived : eoFilesLeftOut;
  } catch (const ECvVMSException& Error) {
    Zipper.FreeArchive();  // lets go of the new file's stream before the file goes
    RaiseWorkFileFailure(Error);
  } catch (...) {
    Zipper.FreeArchive();
    throw;
  }
}

// "Not included: NAME (CAUSE)", in the HTML log with the real name where the code page
// lacks it (the cause is plain ASCII).
void LogLeftOutFile(const TLeftOutFile& File) {
  const std::string Where = File.Folder.empty() ? std::string() : ", in " + File.Folder;
  const std::string Line = "Not included: " + File.StoredName + " (" + File.Cause + ")" + Where;
  if (File.NameOnDisk.empty()) {
    LogAtLevel(Line, LogLevelWarn);
  } else {
    LogAtLevel(Line, "Not included: " + File.NameOnDisk + " (" + File.Cause + ")" + Where, LogLevelWarn);
  }
}

// The end of the export's story in the log: what was left out and how it ended.
void LogExportResult(const TExportResult& Result) {
  if (Result.Outcome == eoFilesLeftOut || Result.Outcome == eoFailed) {
    for (const TLeftOutFile& File : Result.LeftOut) LogLeftOutFile(File);
  }
  switch (Result.Outcome) {
    case eoArchived:
    case eoFilesLeftOut: {
      const int LeftOutCount = static_cast<int>(Result.LeftOut.size());
      LogAtLevel(Format("Archive written and checked: %s, %d of %d settings files, %d bytes read, %d bytes in the "
                        "archive, in %d ms (the check %d ms); %s",
                        Result.ArchivePath, Result.Archived, Result.Archived + LeftOutCount, Result.BytesIn,
                        Result.BytesOut, static_cast<int64_t>(Result.DurationMs),
                        static_cast<int64_t>(Result.CheckMs),
                        LeftOutCount == 0 ? std::string("every file is in the archive")
                                          : Format(LeftOutCount == 1 ? "%d file left out" : "%d files left out",
                                                   LeftOutCount)),
                 LogLevelInfo);
      break;
    }
    case eoCancelled:
      LogAtLevel("Export cancelled by the user: the new archive is deleted, the previous one is kept", LogLevelWarn);
      break;
    case eoRefused:
    case eoFailed:
      LogAtLevel("Export failed: " + Result.Message, LogLevelError);
      break;
  }
}
}  // namespace

void SetNewArchiveHook(std::function<void(TStream& NewArchive)> Hook) { NewArchiveHook = std::move(Hook); }

int TExportResult::ExitCode() const {
  switch (Outcome) {
    case eoArchived: return ExitArchived;
    case eoFilesLeftOut: return ExitFilesLeftOut;
    case eoRefused: return ExitBadArguments;
    case eoCancelled:
    case eoFailed: break;
  }
  return ExitFailed;
}

TExportResult ExportSettings(TCvZipper& Zipper, const std::string& BaseFolder, const std::string& ArchivePath,
                             const std::function<void()>& BeforeSave, const std::function<void()>& BeforePublish) {
  TExportResult Result;
  Result.BaseFolder = BaseFolder;
  Result.ArchivePath = ArchivePath;
  const std::string StoreFolder = QuarvenVirtualStoreFolder(GetProgramFolder(), BaseFolder);
  LogAtLevel(Format("Export by MoveQUARVENFiles %s: installation folder %s, settings folder %s (%s)%s", QV_VERSION_TEXT,
                    GetProgramFolder(), BaseFolder, BaseFolderRule(BaseFolder),
                    StoreFolder.empty() ? std::string() : ", as Quarven sees it through the VirtualStore folder " + StoreFolder),
             LogLevelInfo);
  const std::string NotExported = VirtualStoreNotExportedNote(GetProgramFolder(), BaseFolder);
  if (!NotExported.empty()) LogAtLevel(NotExported, LogLevelWarn);
  const ULONGLONG Started = GetTickCount64();
  try {
    WriteFreshArchive(Zipper, BeforeSave, BeforePublish, Result);
  } catch (const ECvUserAbort&) {
    Result.Outcome = eoCancelled;
  } catch (const EArchiveTargetRefused& Error) {
    Result.Outcome = eoRefused;
    Result.Message = Error.what();
  } catch (const std::exception& Error) {
    Result.Outcome = eoFailed;
    Result.Message = Error.what();
  }
  Result.DurationMs = GetTickCount64() - Started;
  if (Result.Outcome != eoArchived && Result.Outcome != eoFilesLeftOut) Result.Archived = 0;
  LogExportResult(Result);
  return Result;
}
