// The archive object: its settings, its item list, its events with their dispatchers, its
// lock and status. TCvArchive holds everything that does not depend on the archive format;
// TCvZipArchive (ZipArchive.h) supplies the ZIP-specific operations.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ArchiveItems.h"
#include "ArchiveTypes.h"
#include "Streams.h"

class TCvArchive;

using TCvArchiveEvent = std::function<void(TCvArchive& Sender)>;
using TCvArchiveConfirmEvent = std::function<void(TCvArchive& Sender, bool& Confirm)>;
using TCvArchiveProgressEvent = std::function<void(TCvArchive& Sender, uint8_t Progress, bool& Abort)>;
using TCvArchiveItemConfirmEvent =
    std::function<void(TCvArchive& Sender, TCvArchiveItem* Item, TCvProcessType ProcessType, bool& Confirm)>;
using TCvArchiveItemFailureEvent = std::function<void(TCvArchive& Sender, TCvArchiveItem* Item,
                                                      TCvProcessType ProcessType, TCvErrorClass ErrorClass,
                                                      int32_t ErrorCode)>;
using TCvArchiveItemProgressEvent =
    std::function<void(TCvArchive& Sender, TCvArchiveItem* Item, uint8_t Progress, bool& Abort)>;
using TCvRequestDiskEvent = std::function<void(TCvArchive& Sender, bool& Abort)>;
using TCvRequestImageEvent =
    std::function<void(TCvArchive& Sender, int32_t ImageNumber, std::string& ImageName, bool& Abort)>;
using TCvRequestNthDiskEvent = std::function<void(TCvArchive& Sender, uint8_t DiskNumber, bool& Abort)>;

// A re-entrant lock: a critical section and a count of how often it is held.
class TCvPadLock {
public:
  void Lock();
  void Unlock();
  int Count() const { return FCount; }

private:
  std::recursive_mutex FMutex;
  int FCount = 0;
};

// The file attribute bits the collection looks at.
enum : uint32_t {
  faReadOnly = 0x01,
  faHidden = 0x02,
  faSysFile = 0x04,
  faVolumeID = 0x08,
  faDirectory = 0x10,
  faArchive = 0x20,
  faAnyFile = 0x3F,
};

// The short (8.3) form of a path as the file system reports it. ECvException "Path not
// found" for a missing folder, ECvFileNotFound for a missing file.
std::string ShortPathOf(const std::string& Path);

// The class and code under which an exception is reported to OnProcessItemFailure.
void ClassifyException(std::exception_ptr Error, TCvErrorClass& ErrorClass, int32_t& ErrorCode);

class TCvArchive {
public:
  // Opens the archive file by name with a file-open mode (fmCreate creates it empty).
  TCvArchive(const std::string& FileName, uint16_t Mode);
  // An archive on a caller's stream, which the archive does not free.
  TCvArchive(TStream& Stream, const std::string& ArchiveName);
  virtual ~TCvArchive();
  TCvArchive(const TCvArchive&) = delete;
  TCvArchive& operator=(const TCvArchive&) = delete;

  // ---- settings and state
  const std::string& ArchiveName() const { return FArchiveName; }
  bool AutoSave() const { return FAutoSave; }
  void SetAutoSave(bool Value) { FAutoSave = Value; }
  const std::string& BaseDirectory() const { return FBaseDirectory; }
  // Drops a trailing backslash except from a drive root; a non-empty value that is not an
  // existing folder raises ECvNoSuchDirectory and leaves the setting unchanged.
  void SetBaseDirectory(const std::string& Value);
  TCvArchiveItem* CurrentItem() const { return FCurrentItem; }
  void SetCurrentItem(TCvArchiveItem* Item) { FCurrentItem = Item; }
  bool DOSMode() const { return FDOSMode; }
  void SetDOSMode(bool Value) { FDOSMode = Value; }
  bool IsDirty() const { return FIsDirty; }
  void SetIsDirty(bool Value) { FIsDirty = Value; }
  TStream* InputStream() const { return FInputStream; }
  void SetInputStream(TStream* Value) { FInputStream = Value; }
  virtual int32_t SpanningThreshold() const { return FSpanningThreshold; }
  virtual void SetSpanningThreshold(int32_t Value) { FSpanningThreshold = Value; }
  TCvStoreOptions StoreOptions() const { return FStoreOptions; }
  void SetStoreOptions(TCvStoreOptions Value) { FStoreOptions = Value; }
  const std::string& TempDirectory() const { return FTempDirectory; }
  void SetTempDirectory(const std::string& Value) { FTempDirectory = Value; }
  bool Spanned() const { return FSpanned; }
  TCvArchiveState Status() const { return FStatus; }
  uint16_t Mode() const { return FMode; }

  // The item log: setting either closes an open log; with Logging on and a file name set
  // the log file is created and its first entry written.
  const std::string& LogFile() const { return FLogFile; }
  void SetLogFile(const std::string& Value);
  bool Logging() const { return FLogging; }
  void SetLogging(bool Value);

  // ---- items
  TCvArchiveList& Items() { return FItems; }
  int Count() const { return FItems.Count(); }
  TCvArchiveItem& Item(int Index) const { return FItems.Item(Index); }

  // ---- events (raised only through the dispatchers below)
  TCvArchiveItemFailureEvent OnProcessItemFailure;
  TCvArchiveProgressEvent OnArchiveProgress;
  TCvArchiveProgressEvent OnArchiveSaveProgress;
  TCvArchiveItemProgressEvent OnArchiveItemProgress;
  TCvArchiveItemConfirmEvent OnConfirmProcessItem;
  TCvArchiveConfirmEvent OnConfirmSave;
  TCvArchiveEvent OnLoad;
  TCvArchiveEvent OnSave;
  TCvRequestImageEvent OnRequestImage;

  // While OnProcessItemFailure runs: the message of the error behind the failure, and the
  // operating system's error code when one is known (else 0).
  const std::string& FailureMessage() const { return FFailureMessage; }
  uint32_t FailureSystemCode() const { return FFailureSystemCode; }
  // The error itself, to be told by its type (rethrown and caught).
  std::exception_ptr Failure() const { return FFailure; }

  virtual void DoProcessItemFailure(TCvArchiveItem* Item, TCvProcessType ProcessType, TCvErrorClass ErrorClass,
                                    int32_t ErrorCode);
  virtual void DoArchiveSaveProgress(uint8_t Progress, bool& Abort);
  virtual void DoArchiveProgress(uint8_t Progress, bool& Abort);
  virtual void DoArchiveItemProgress(TCvArchiveItem* Item, uint8_t Progress, bool& Abort);
  virtual void DoConfirmProcessItem(TCvArchiveItem* Item, TCvProcessType ProcessType, bool& Confirm);
  virtual void DoConfirmSave(bool& Confirm);
  virtual void DoLoad();
  virtual void DoProgress(uint8_t Progress, bool& Abort);
  virtual void DoSave();
  // Item progress from the compressor; an abort becomes ECvAbortProgress.
  void DoProgressStep(int32_t Progress);

  // ---- operations
  // Collects the files matching FileMask, less those matching ExclusionMask, as new items.
  void AddFilesByMask(const std::string& FileMask, const std::string& ExclusionMask, uint32_t SearchAttr);
  // Adds an item made by CreateItem, with duplicate handling; takes ownership.
  virtual void AddItem(std::unique_ptr<TCvArchiveItem> Item);
  virtual std::unique_ptr<TCvArchiveItem> CreateItem(const std::string& Path) = 0;
  virtual std::string MakeStoredName(const std::string& Path);
  virtual void MoveItem(TCvArchiveItem& Item, const std::string& NewName);
  // Reads the archive file's entries into the item list.
  virtual void Load();
  // Writes the archive when it has unsaved changes or no items.
  virtual void Save();

protected:
  virtual void LoadArchive() = 0;
  virtual void SaveArchive() = 0;

  // Raises ECvNoArchive when the archive is not usable.
  void CheckValid() const;
  void Lock();
  void Unlock();
  class TLockGuard {
  public:
    explicit TLockGuard(TCvArchive& Archive) : FArchive(Archive) { FArchive.Lock(); }
    ~TLockGuard() { FArchive.Unlock(); }
    TLockGuard(const TLockGuard&) = delete;
    TLockGuard& operator=(const TLockGuard&) = delete;

  private:
    TCvArchive& FArchive;
  };

  // Reports a failure of Item from the exception being handled.
  void ReportFailure(TCvArchiveItem* Item, TCvProcessType ProcessType, std::exception_ptr Error,
                     bool UseClassification, TCvErrorClass ErrorClass = ecFileOpenError, int32_t ErrorCode = 0);
  void WriteLogEntry(const std::string& Name, const std::string& Text);

  // The archive file's stream (owned when the archive opened the file itself).
  TStream* Stream() const { return FStream; }
  void SetOwnedStream(std::unique_ptr<TStream> Stream);
  void CloseStream();
  bool OwnsStream() const { return FOwnedStream != nullptr; }

  void SetStatus(TCvArchiveState Value) { FStatus = Value; }
  void SetSpanned(bool Value) { FSpanned = Value; }

private:
  void FreshenItem(TCvArchiveItem& NewItem);
  void ReplaceItem(TCvArchiveItem& NewItem);
  std::string ResolveDiskPath(const TCvArchiveItem& Item);
  void CloseLog();
  void OpenLog();

  std::unique_ptr<TStream> FOwnedStream;
  TStream* FStream = nullptr;
  TCvArchiveState FStatus = stInvalid;
  std::string FArchiveName;
  bool FAutoSave = false;
  std::string FBaseDirectory;
  TCvArchiveItem* FCurrentItem = nullptr;
  bool FDOSMode = false;
  TStream* FInputStream = nullptr;
  bool FIsDirty = false;
  int32_t FSpanningThreshold = 0;
  TCvArchiveList FItems;
  std::string FLogFile;
  bool FLogging = false;
  std::unique_ptr<TStream> FLogStream;
  uint16_t FMode = 0;
  TCvPadLock FLock;
  bool FSpanned = false;
  TCvStoreOptions FStoreOptions{soStripDrive};
  std::string FTempDirectory;
  std::string FFailureMessage;
  uint32_t FFailureSystemCode = 0;
  std::exception_ptr FFailure;
};
