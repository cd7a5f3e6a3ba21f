// The archive component that windows place on their forms: it owns at most one ZIP archive
// object, creates or opens it when its FileName is set, copies its own settings and hooks
// into it, forwards file collection to it, links its progress to meters, and saves and
// frees it when the archive is closed.
#pragma once

#include <memory>
#include <string>

#include "ArchiveTypes.h"
#include "Meter.h"
#include "ZipArchive.h"

// Passes progress percentages to a meter.
class TCvMeterLink {
public:
  virtual ~TCvMeterLink() = default;
  virtual void SetProgress(uint8_t Percent) = 0;
  virtual void ResetProgress() = 0;
};

// A meter link to a meter control (not owned).
class TCvVCLMeterLink : public TCvMeterLink {
public:
  TCvCustomMeter* Meter() const { return FMeter; }
  void SetMeter(TCvCustomMeter* Value) { FMeter = Value; }
  void SetProgress(uint8_t Percent) override;
  void ResetProgress() override;

private:
  TCvCustomMeter* FMeter = nullptr;
};

class TCvBaseComponent {
public:
  virtual ~TCvBaseComponent() = default;
};

// The archive reference, meter links, file name, common settings and event dispatch.
class TCvBaseBrowser : public TCvBaseComponent {
public:
  ~TCvBaseBrowser() override;

  TCvArchive* Archive() const { return FArchive.get(); }
  TCvArchiveState ArchiveState() const { return FArchive ? FArchive->Status() : stInvalid; }
  const std::string& FileName() const { return FFileName; }
  virtual void SetFileName(const std::string& Value) = 0;

  TCvArchiveKind ArchiveKind() const { return FArchiveKind; }
  void SetArchiveKind(TCvArchiveKind Value);
  bool ForceArchiveKind() const { return FForceArchiveKind; }
  void SetForceArchiveKind(bool Value) { FForceArchiveKind = Value; }
  const std::string& BaseDirectory() const { return FBaseDirectory; }
  void SetBaseDirectory(const std::string& Value);
  int32_t SpanningThreshold() const { return FSpanningThreshold; }
  void SetSpanningThreshold(int32_t Value);
  const std::string& TempDirectory() const { return FTempDirectory; }
  void SetTempDirectory(const std::string& Value);
  const std::string& LogFile() const { return FLogFile; }
  void SetLogFile(const std::string& Value);
  bool Logging() const { return FLogging; }
  void SetLogging(bool Value);

  TCvMeterLink* ItemProgressMeter = nullptr;
  TCvMeterLink* ArchiveProgressMeter = nullptr;

  TCvArchiveProgressEvent OnArchiveProgress;
  TCvArchiveItemProgressEvent OnArchiveItemProgress;
  std::function<void(TCvBaseBrowser& Sender)> OnChange;
  TCvArchiveItemConfirmEvent OnConfirmProcessItem;
  TCvArchiveEvent OnLoad;
  TCvArchiveItemFailureEvent OnProcessItemFailure;
  TCvRequestImageEvent OnRequestImage;

  // ECvNoArchive without an archive; otherwise the archive collects the files.
  void AddFilesByMask(const std::string& FileMask, const std::string& ExclusionMask, uint32_t SearchAttr);
  // Saves and frees the archive by clearing FileName; nothing when none is open.
  void CloseCurrentArchive();
  // Frees the archive without saving it (after a failed save, say) and clears FileName.
  void FreeArchive();
  // Forgets a meter link that is going away.
  void RemoveMeterLink(TCvMeterLink* Link);

  virtual void ClearMeters();
  virtual void HandleItemProgress(TCvArchive& Sender, TCvArchiveItem* Item, uint8_t Progress, bool& Abort);
  virtual void HandleArchiveProgress(TCvArchive& Sender, uint8_t Progress, bool& Abort);
  virtual void NotifyChange();
  virtual void HandleConfirmProcessItem(TCvArchive& Sender, TCvArchiveItem* Item, TCvProcessType ProcessType,
                                        bool& Confirm);
  virtual void HandleLoad(TCvArchive& Sender);
  virtual void HandleProcessItemFailure(TCvArchive& Sender, TCvArchiveItem* Item, TCvProcessType ProcessType,
                                        TCvErrorClass ErrorClass, int32_t ErrorCode);
  virtual void BindArchive();

protected:
  std::unique_ptr<TCvArchive> FArchive;
  std::string FFileName;
  TCvArchiveKind FArchiveKind = akUnknown;
  bool FForceArchiveKind = false;
  std::string FBaseDirectory;
  int32_t FSpanningThreshold = 0;
  std::string FTempDirectory;
  std::string FLogFile;
  bool FLogging = false;
};

// The password and the multi-disk request events.
class TCvCustomZipBrowser : public TCvBaseBrowser {
public:
  const std::string& Password() const { return FPassword; }
  void SetPassword(const std::string& Value);
  TCvRequestDiskEvent OnRequestBlankDisk;
  TCvRequestDiskEvent OnRequestLastDisk;
  TCvRequestNthDiskEvent OnRequestNthDisk;

  virtual TCvArchiveItem& GetItem(int Index) const;
  virtual void SetArchiveComment(const std::string&) {}

protected:
  TCvZipArchive* ZipArchive() const { return dynamic_cast<TCvZipArchive*>(FArchive.get()); }
  std::string FPassword;
};

// The ZIP writing settings, the save events and the save meter link.
class TCvCustomZipper : public TCvCustomZipBrowser {
public:
  bool AutoSave() const { return FAutoSave; }
  void SetAutoSave(bool Value);
  TCvZipSupportedMethod CompressionMethodToUse() const { return FCompressionMethodToUse; }
  void SetCompressionMethodToUse(TCvZipSupportedMethod Value);
  TCvZipDeflationOption DeflationOption() const { return FDeflationOption; }
  void SetDeflationOption(TCvZipDeflationOption Value);
  bool DOSMode() const { return FDOSMode; }
  void SetDOSMode(bool Value);
  TCvStoreOptions StoreOptions() const { return FStoreOptions; }
  void SetStoreOptions(TCvStoreOptions Value);

  TCvMeterLink* ArchiveSaveProgressMeter = nullptr;
  TCvArchiveProgressEvent OnArchiveSaveProgress;
  TCvArchiveConfirmEvent OnConfirmSave;
  TCvArchiveEvent OnSave;

  void SetFileName(const std::string& Value) override;
  // As setting FileName to Name where no file of that name exists, but the new, empty ZIP
  // archive is written into Stream, which the caller owns and keeps until the archive is
  // closed: CloseCurrentArchive saves the archive into it (one plain archive, never a set
  // of parts). For a file that only the caller can reach, one nobody may open by name.
  void CreateArchiveInStream(TStream& Stream, const std::string& Name);
  void SetArchiveComment(const std::string& Value) override;
  void ClearMeters() override;
  void BindArchive() override;
  virtual void HandleArchiveSaveProgress(TCvArchive& Sender, uint8_t Progress, bool& Abort);
  virtual void HandleConfirmSave(TCvArchive& Sender, bool& Confirm);
  virtual void HandleSave(TCvArchive& Sender);

private:
  bool FAutoSave = false;
  TCvZipSupportedMethod FCompressionMethodToUse = smBestMethod;
  TCvZipDeflationOption FDeflationOption = doNormal;
  bool FDOSMode = false;
  TCvStoreOptions FStoreOptions{soStripDrive, soRemoveDots};
};

class TCvZipper : public TCvCustomZipper {};
