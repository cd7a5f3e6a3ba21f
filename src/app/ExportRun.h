// The export itself, shared by the progress window and the unattended mode: which folder
// holds the settings, and collecting and saving them into the archive.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Zipper.h"

// The file name of the archive on the Desktop.
extern const char* const ExportArchiveName;

// The text the user reads when the archive is written to ArchivePath: on the Desktop it
// says so; anywhere else its second and third lines name the file and where it is.
std::string CompletionMessage(const std::string& ArchivePath);

// Why a settings file could not be put into the archive.
enum TLeftOutKind {
  lkInUse,             // another program holds it
  lkAccessDenied,      // this user may not read it
  lkNoLongerThere,     // deleted (or its folder) between collection and save
  lkPathTooLong,       // longer than the system's paths
  lkTooLarge,          // larger than MaxItemSize
  lkChanged,           // changed while it was read
  lkSameName,          // the same stored name as another file (a.ini and A.ini)
  lkNotInCodePage,     // a name the system code page cannot hold
  lkEndsInDotOrSpace,  // a name a Win32 path cannot reach
  lkDeviceName,        // a name Windows keeps for a device
  lkOther,             // the system's own reason, in Cause
};

// A settings file that could not be put into the archive, and why: the kind, and the words
// the console, the window and the log show for it.
struct TLeftOutFile {
  std::string StoredName;
  TLeftOutKind Kind = lkOther;
  std::string Cause;
  // The name on disk in UTF-8 (with '/' between folders), when the system code page cannot
  // write it: StoredName then shows '?' in its place. Empty otherwise.
  std::string NameOnDisk;
  // The folder on disk that holds it (full, with a final backslash), for the log.
  std::string Folder;
};

// Makes InstallFolder the program folder, resolves the data folder afresh, and returns the
// folder to collect from: the data folder when it differs from the install folder (exact,
// case-sensitive comparison), else the install folder.
std::string ResolveBaseFolder(const std::string& InstallFolder);

// The VirtualStore folder whose copies of BaseFolder's settings files Quarven reads in
// their place (Windows virtualizes the installation's kvd.exe, and BaseFolder lies where
// writes are redirected); empty when there is none.
std::string QuarvenVirtualStoreFolder(const std::string& InstallFolder, const std::string& BaseFolder);
// The stored names of the catalogue's files in StoreFolder (empty names none).
std::vector<std::string> VirtualStoreCopies(const std::string& StoreFolder);
// Puts the catalogue's files of StoreFolder into Archive under their names in the settings
// folder: in place of the originals collected there, or beside them. Returns how many.
int UseVirtualStoreCopies(TCvArchive& Archive, const std::string& StoreFolder);
// When BaseFolder's VirtualStore counterpart holds settings files that Quarven does not
// read (it is not virtualized), a sentence that says how many and where; else empty.
std::string VirtualStoreNotExportedNote(const std::string& InstallFolder, const std::string& BaseFolder);

// Ids of the main application's processes started from InstallFolder's kvd.exe, lowest
// first. While it runs, its latest settings may not be saved yet, and the files it holds
// open cannot be read.
std::vector<uint32_t> RunningMainApplication(const std::string& InstallFolder);

// "Quarven is running (kvd.exe, process 1234)"; with several, "... processes 12, 34)".
std::string MainApplicationRunningText(const std::vector<uint32_t>& Processes);

// Desktop folder followed by the archive's name.
std::string DesktopArchivePath();

// The kind of a failure reported while collecting or saving a file: by the error's type,
// else by the system's error code (SystemCode), else lkOther.
TLeftOutKind LeftOutKindOf(std::exception_ptr Failure, uint32_t SystemCode);
// The words for a kind; Message is the system's reason for lkOther, OtherName the file of
// the same name for lkSameName.
std::string LeftOutCauseText(TLeftOutKind Kind, const std::string& Message, const std::string& OtherName);

// How an export ended.
enum TExportOutcome {
  eoArchived,      // every settings file found is in the archive
  eoFilesLeftOut,  // the archive is in place, but the files in LeftOut are not in it
  eoCancelled,     // stopped by the user (Cancel, Ctrl+C) before the archive was put in place
  eoRefused,       // the archive's place was refused before any work (Message says why)
  eoFailed,        // nothing was put in place (Message says why and what to do)
};

// One export's result, as the console, the window and the log each tell it.
struct TExportResult {
  TExportOutcome Outcome = eoFailed;
  std::string ArchivePath;
  std::string BaseFolder;
  int Archived = 0;                  // settings files in the archive
  std::vector<TLeftOutFile> LeftOut; // settings files found and not in it, with their causes
  std::string Message;               // what failed, for eoRefused and eoFailed
  int64_t BytesIn = 0;               // read from the settings files archived
  int64_t BytesOut = 0;              // their bytes in the archive
  uint64_t DurationMs = 0;
  uint64_t CheckMs = 0;              // of DurationMs, the check of the new archive

  // The process's exit code for this result: 0, 3 (files left out), 2 (place refused) or 1.
  int ExitCode() const;
};

// The catalogue's files in BaseFolder (and its samples sub-folder) into a new archive,
// which then replaces any old file at ArchivePath. The new archive is written beside it, as
// a file that the system deletes when the process ends, and takes ArchivePath's place only
// once complete and checked, in one rename; on any failure the old file stays as it was and
// no file of this run remains. BeforeSave runs between collection and save; BeforePublish
// before the check and before every attempt to put the archive in place (either may stop
// the export by raising ECvUserAbort, as may the zipper's progress events through Abort).
// Before the new archive replaces anything it is read back and checked (zlib inflates
// every entry); a difference fails the export. Nothing is raised: the result says how the
// export ended, and the log has told it.
TExportResult ExportSettings(TCvZipper& Zipper, const std::string& BaseFolder, const std::string& ArchivePath,
                             const std::function<void()>& BeforeSave, const std::function<void()>& BeforePublish);

// For tests: Hook runs on every new archive between its writing and its check (to damage
// it, say), with the new archive's file; none by default.
void SetNewArchiveHook(std::function<void(TStream& NewArchive)> Hook);

// True when File was left out for its name (renaming it helps: the same name as another
// file, a name the code page cannot hold, a name ending in a dot or space, a device's
// name), not for what happened to the file.
bool LeftOutForItsName(const TLeftOutFile& File);
