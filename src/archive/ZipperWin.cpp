// The archive component: file name, settings passed through to the archive, hooks from
// the archive to the meters and the component's own events.
#include "ArchiveErrors.h"
#include "ArchiveSave.h"
#include "FileReplacement.h"
#include "FileStream.h"
#include "Files.h"
#include "Zipper.h"

using namespace std::placeholders;

// With no meter set, the link accepts progress and drops it, so callers test only the link pointer
// and not what stands behind it.
void TCvVCLMeterLink::SetProgress(uint8_t Percent) {
  if (FMeter) FMeter->SetProgress(Percent);
}

void TCvVCLMeterLink::ResetProgress() {
  if (FMeter) FMeter->SetProgress(0);
}

// ---- TCvBaseBrowser

TCvBaseBrowser::~TCvBaseBrowser() = default;  // frees the archive without saving it

void TCvBaseBrowser::SetArchiveKind(TCvArchiveKind Value) {
  if (FArchive && FArchive->Status() == stInvalid) throw ECvArchiveBusy();
  FArchiveKind = Value;
}

void TCvBaseBrowser::SetBaseDirectory(const std::string& Value) {
  if (FArchive) {
    FArchive->SetBaseDirectory(Value);
    // The field takes what the archive reports back, not Value, so component and archive agree
    // even if the archive stores the folder in another form.
    FBaseDirectory = FArchive->BaseDirectory();
  } else {
    FBaseDirectory = Value;
  }
}

void TCvBaseBrowser::SetSpanningThreshold(int32_t Value) {
  FSpanningThreshold = Value;
  if (FArchive) FArchive->SetSpanningThreshold(Value);
}

void TCvBaseBrowser::SetTempDirectory(const std::string& Value) {
  FTempDirectory = Value;
  if (FArchive) FArchive->SetTempDirectory(Value);
}

void TCvBaseBrowser::SetLogFile(const std::string& Value) {
  FLogFile = Value;
  if (FArchive) FArchive->SetLogFile(Value);
  // Setting a log file also switches logging: a name turns it on, an empty one turns it off. To
  // have a name with logging off, call SetLogging(false) after this.
  SetLogging(!Value.empty());
}

void TCvBaseBrowser::SetLogging(bool Value) {
  FLogging = Value;
  if (FArchive) FArchive->SetLogging(Value);
}

void TCvBaseBrowser::AddFilesByMask(const std::string& FileMask, const std::string& ExclusionMask,
                                    uint32_t SearchAttr) {
  if (!FArchive) throw ECvNoArchive();
  FArchive->AddFilesByMask(FileMask, ExclusionMask, SearchAttr);
  // Reached only when the archive returned normally; an exception from the collection leaves
  // without OnChange.
  NotifyChange();
}

void TCvBaseBrowser::CloseCurrentArchive() {
  if (!FFileName.empty()) SetFileName(std::string());
}

// The way out when Save throws inside SetFileName: by then FFileName already holds the new value.
// After a failed close it is empty, so another CloseCurrentArchive would do nothing while the
// archive is still held.
void TCvBaseBrowser::FreeArchive() {
  FArchive.reset();
  FFileName.clear();
  NotifyChange();
}

void TCvBaseBrowser::RemoveMeterLink(TCvMeterLink* Link) {
  if (ItemProgressMeter == Link) ItemProgressMeter = nullptr;
  if (ArchiveProgressMeter == Link) ArchiveProgressMeter = nullptr;
}

void TCvBaseBrowser::ClearMeters() {
  if (ArchiveProgressMeter) ArchiveProgressMeter->ResetProgress();
  if (ItemProgressMeter) ItemProgressMeter->ResetProgress();
}

void TCvBaseBrowser::HandleItemProgress(TCvArchive& Sender, TCvArchiveItem* Item, uint8_t Progress, bool& Abort) {
  // Cleared before the handler runs, so only OnArchiveItemProgress can ask for an abort; without a
  // handler the work goes on.
  Abort = false;
  if (ItemProgressMeter) ItemProgressMeter->SetProgress(Progress);
  if (OnArchiveItemProgress) OnArchiveItemProgress(Sender, Item, Progress, Abort);
}

void TCvBaseBrowser::HandleArchiveProgress(TCvArchive& Sender, uint8_t Progress, bool& Abort) {
  Abort = false;
  if (ArchiveProgressMeter) ArchiveProgressMeter->SetProgress(Progress);
  if (OnArchiveProgress) OnArchiveProgress(Sender, Progress, Abort);
}

void TCvBaseBrowser::NotifyChange() {
  if (OnChange) OnChange(*this);
}

void TCvBaseBrowser::HandleConfirmProcessItem(TCvArchive& Sender, TCvArchiveItem* Item, TCvProcessType ProcessType,
                                              bool& Confirm) {
  // An item is processed unless the handler says no. The item meter goes back to zero here, before
  // the handler is asked about the item.
  Confirm = true;
  if (ItemProgressMeter) ItemProgressMeter->ResetProgress();
  if (OnConfirmProcessItem) OnConfirmProcessItem(Sender, Item, ProcessType, Confirm);
}

void TCvBaseBrowser::HandleLoad(TCvArchive& Sender) {
  if (OnLoad) OnLoad(Sender);
}

void TCvBaseBrowser::HandleProcessItemFailure(TCvArchive& Sender, TCvArchiveItem* Item, TCvProcessType ProcessType,
                                              TCvErrorClass ErrorClass, int32_t ErrorCode) {
  if (OnProcessItemFailure) OnProcessItemFailure(Sender, Item, ProcessType, ErrorClass, ErrorCode);
}

// Needs FArchive to be set, as it is dereferenced unchecked. Settings made while no archive was
// open reach the new one here, so this runs after construction and before Load.
void TCvBaseBrowser::BindArchive() {
  ClearMeters();
  TCvArchive& A = *FArchive;
  A.SetSpanningThreshold(FSpanningThreshold);
  A.SetLogFile(FLogFile);
  // Set on the archive directly and after the log file, so an FLogging of false together with a
  // log file name is kept.
  A.SetLogging(FLogging);
  A.SetTempDirectory(FTempDirectory);
  SetBaseDirectory(FBaseDirectory);
  // The hooks hold a plain pointer to this component and call virtual handlers, so overrides in
  // derived classes run. The handlers look up meters and events at each call, so those may be
  // changed while the archive is open.
  A.OnArchiveProgress = std::bind(&TCvBaseBrowser::HandleArchiveProgress, this, _1, _2, _3);
  A.OnArchiveItemProgress = std::bind(&TCvBaseBrowser::HandleItemProgress, this, _1, _2, _3, _4);
  A.OnConfirmProcessItem = std::bind(&TCvBaseBrowser::HandleConfirmProcessItem, this, _1, _2, _3, _4);
  A.OnLoad = std::bind(&TCvBaseBrowser::HandleLoad, this, _1);
  A.OnProcessItemFailure = std::bind(&TCvBaseBrowser::HandleProcessItemFailure, this, _1, _2, _3, _4, _5);
  // Handed over as it stands now, unlike the bound hooks: a handler assigned to the component
  // later does not reach this archive.
  A.OnRequestImage = OnRequestImage;
}

// ---- TCvCustomZipBrowser

void TCvCustomZipBrowser::SetPassword(const std::string& Value) {
  FPassword = Value;
  // ZipArchive gives null without an archive as well as for another type; the password then waits
  // in FPassword for BindArchive.
  if (TCvZipArchive* Zip = ZipArchive()) Zip->SetPassword(Value);
}

TCvArchiveItem& TCvCustomZipBrowser::GetItem(int Index) const {
  if (!FArchive) throw ECvNoArchive();
  return FArchive->Item(Index);
}

// ---- TCvCustomZipper

void TCvCustomZipper::SetAutoSave(bool Value) {
  FAutoSave = Value;
  if (FArchive) FArchive->SetAutoSave(Value);
}

void TCvCustomZipper::SetCompressionMethodToUse(TCvZipSupportedMethod Value) {
  FCompressionMethodToUse = Value;
  if (TCvZipArchive* Zip = ZipArchive()) Zip->SetCompressionMethodToUse(Value);
}

void TCvCustomZipper::SetDeflationOption(TCvZipDeflationOption Value) {
  FDeflationOption = Value;
  if (TCvZipArchive* Zip = ZipArchive()) Zip->SetDeflationOption(Value);
}

void TCvCustomZipper::SetDOSMode(bool Value) {
  FDOSMode = Value;
  if (FArchive) FArchive->SetDOSMode(Value);
}

void TCvCustomZipper::SetStoreOptions(TCvStoreOptions Value) {
  FStoreOptions = Value;
  if (FArchive) FArchive->SetStoreOptions(Value);
}

void TCvCustomZipper::SetArchiveComment(const std::string& Value) {
  TCvZipArchive* Zip = ZipArchive();
  // Unlike the settings, a comment is not remembered by the component, so there must be an archive
  // to take it.
  if (!Zip) throw ECvNoArchive();
  Zip->Footer().SetComment(Value);
  // The comment goes straight into the footer, so the archive is marked as changed separately.
  Zip->SetIsDirty(true);
}

void TCvCustomZipper::ClearMeters() {
  // BindArchive of the base class calls ClearMeters virtually, so the save meter is reset with the
  // other two at each new archive.
  TCvBaseBrowser::ClearMeters();
  if (ArchiveSaveProgressMeter) ArchiveSaveProgressMeter->ResetProgress();
}

void TCvCustomZipper::HandleArchiveSaveProgress(TCvArchive& Sender, uint8_t Progress, bool& Abort) {
  Abort = false;
  if (ArchiveSaveProgressMeter) ArchiveSaveProgressMeter->SetProgress(Progress);
  if (OnArchiveSaveProgress) OnArchiveSaveProgress(Sender, Progress, Abort);
}

void TCvCustomZipper::HandleConfirmSave(TCvArchive& Sender, bool& Confirm) {
  Confirm = true;
  if (OnConfirmSave) OnConfirmSave(Sender, Confirm);
}

void TCvCustomZipper::HandleSave(TCvArchive& Sender) {
  if (OnSave) OnSave(Sender);
}

void TCvCustomZipper::BindArchive() {
  TCvBaseBrowser::BindArchive();
  TCvZipArchive* Zip = ZipArchive();
  if (!Zip) return;
  Zip->SetPassword(FPassword);
  Zip->OnRequestLastDisk = OnRequestLastDisk;
  Zip->OnRequestNthDisk = OnRequestNthDisk;
  Zip->SetAutoSave(FAutoSave);
  Zip->SetCompressionMethodToUse(FCompressionMethodToUse);
  Zip->SetDeflationOption(FDeflationOption);
  Zip->SetDOSMode(FDOSMode);
  Zip->SetStoreOptions(FStoreOptions);
  Zip->OnArchiveSaveProgress = std::bind(&TCvCustomZipper::HandleArchiveSaveProgress, this, _1, _2, _3);
  Zip->OnConfirmSave = std::bind(&TCvCustomZipper::HandleConfirmSave, this, _1, _2);
  Zip->OnRequestBlankDisk = OnRequestBlankDisk;
  Zip->OnSave = std::bind(&TCvCustomZipper::HandleSave, this, _1);
  Zip->InsertHelper = InsertFile;
  // The helper gets Source before ItemStream, while CompressStream takes ItemStream first; both
  // are TStream, so the compiler would not notice a swap.
  Zip->InsertFromStreamHelper = [](TCvZipArchive& Archive, TCvZipItem& Item, TStream& Source, TStream& ItemStream) {
    CompressStream(Archive, Item, ItemStream, Source);
  };
}

void TCvCustomZipper::SetFileName(const std::string& Value) {
  // Stored before the old archive is saved, so handlers that run during that save already see the
  // new name.
  FFileName = Value;
  if (FArchive) {
    FArchive->Save();  // not guarded: a failing save leaves the old archive in place
    FArchive.reset();
  }
  if (!FFileName.empty()) {
    // Without forcing, the kind is akZip whatever FArchiveKind holds from before.
    const TCvArchiveKind Kind = FForceArchiveKind ? FArchiveKind : akZip;
    const bool IsZipKind = Kind == akZip || Kind == akZipSpanned || Kind == akZipSelfExtracting;
    // An empty file (a new file made for the archive) holds no archive to load: the
    // archive is new. A program that looks into a new file for a moment (a virus scanner,
    // the shell listing the Desktop) is waited for.
    if (!FileExists(FFileName) || IsEmptyFile(FFileName)) {
      // Only a plain ZIP can be created. With akZipSpanned forced, a missing file is refused here,
      // while an existing non-empty one is opened below. The old archive is already saved and
      // freed by then.
      if (Kind != akZip) throw ECvUnhandledType();
      FArchive = OpenRetryingWhileLocked([this] { return std::make_unique<TCvZipArchive>(FFileName, fmCreate); });
      BindArchive();
    } else {
      if (!IsZipKind) throw ECvUnhandledType();
      FArchive = std::make_unique<TCvZipArchive>(FFileName, fmOpenRead | fmShareDenyNone);
      BindArchive();
      // Loading comes after binding so that the password, the progress hooks and OnLoad are in
      // place while the archive is read.
      FArchive->Load();
    }
    FArchiveKind = Kind;
  }
  // Also reached with an empty name, so closing raises OnChange too.
  NotifyChange();
}

void TCvCustomZipper::CreateArchiveInStream(TStream& Stream, const std::string& Name) {
  SetFileName(std::string());  // saves and frees an archive that is open
  // Checked after the close: a refused kind leaves the component with no archive and an empty
  // name.
  if (FForceArchiveKind && FArchiveKind != akZip) throw ECvUnhandledType();
  // Assigned directly, because SetFileName would create or open a file of that name.
  FFileName = Name;
  FArchive = std::make_unique<TCvZipArchive>(Stream, Name);
  BindArchive();
  FArchiveKind = akZip;
  NotifyChange();
}
