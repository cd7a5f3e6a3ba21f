// The save of a ZIP archive: every item compressed or copied into a paged work stream,
// then the central directory and the end record. The finished archive goes into the archive
// file when that is empty, else beside it, replacing it in one step, so that a failed save
// leaves an old archive intact. A new single-file archive of new entries only, into an
// empty or missing archive file, is written into that file as it is assembled.
#include <windows.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "ArchiveErrors.h"
#include "ArchiveSave.h"
#include "ArchiveWriteStream.h"
#include "CodePages.h"
#include "Crc32.h"
#include "Deflate.h"
#include "FileStream.h"
#include "Files.h"
#include "Format.h"
#include "ItemReadAhead.h"
#include "Paths.h"
#include "SpanStream.h"
#include "SpanWriteStream.h"
#include "SystemErrors.h"
#include "VirtualMemoryStream.h"

namespace {
void SetItemTimeFromFileTime(TCvZipItem& Item, const FILETIME& Written) {
  FILETIME Local;
  WORD Date = 0, Time = 0;
  FileTimeToLocalFileTime(&Written, &Local);
  FileTimeToDosDateTime(&Local, &Date, &Time);
  Item.SetLastModFileDate(Date);
  Item.SetLastModFileTime(Time);
}

void SetItemTimeToNow(TCvZipItem& Item) {
  FILETIME Now;
  GetSystemTimeAsFileTime(&Now);
  SetItemTimeFromFileTime(Item, Now);
}

// Progress of an item compressed in the save's own loop: straight to the archive's handlers.
class TArchiveItemProgress : public TCvItemProgress {
public:
  explicit TArchiveItemProgress(TCvZipArchive& Archive) : FArchive(Archive) {}
  void Deflating(int32_t Percent) override { FArchive.DoProgressStep(Percent); }
  void Storing(uint8_t Percent, bool& Abort) override { FArchive.DoProgress(Percent, Abort); }

private:
  TCvZipArchive& FArchive;
};

void DeflateItem(const TCvItemCompression& How, TCvZipItem& Item, TStream& Output, TStream& Source) {
  TCvZipDirectoryFileHeader& R = Item.Record();
  R.CompressionMethod = ZipMethodDeflated;
  TCvDeflateHelper Helper;
  Helper.SetSourceSize(Source.Size());
  Helper.SetPreset('0');
  switch (How.Deflation) {
    case doNormal: Helper.SetPreset('n'); break;
    case doMaximum: Helper.SetPreset('x'); R.GeneralPurposeBitFlag |= 2; break;
    case doFast: Helper.SetPreset('f'); R.GeneralPurposeBitFlag |= 4; break;
    case doSuperFast: Helper.SetPreset('s'); R.GeneralPurposeBitFlag |= 6; break;
    case doInvalid: break;
  }
  Helper.SetOnProgressPercent([&How](int32_t Percent) { How.Progress.Deflating(Percent); });
  Source.SetPosition(0);
  Item.SetCRC32(Deflate(&Source, &Output, &Helper));
}

// Stores Source from its position: the CRC-32 into the item and the progress steps as
// every 1 KB is taken. The bytes go to Output; with no Output they are only taken (the
// caller keeps a memory Source as the stored data), which gives the same fields and steps.
void StoreItem(const TCvItemCompression& How, TCvZipItem& Item, TStream* Output, TStream& Source) {
  Item.Record().CompressionMethod = ZipMethodStored;
  bool Abort = false;
  uint32_t Crc = Crc32Start;
  int64_t Done = 0;
  int32_t LastPercent = 0;
  const int64_t Total = Source.Size();
  auto* Memory = Output ? nullptr : dynamic_cast<TMemoryStream*>(&Source);
  uint8_t Buffer[1024];
  auto Next = [&](const uint8_t*& Data) -> int32_t {
    if (!Memory) {
      Data = Buffer;
      return Source.Read(Buffer, sizeof Buffer);
    }
    const int64_t Position = Memory->Position();
    const int32_t Count = static_cast<int32_t>(std::clamp<int64_t>(Total - Position, 0, sizeof Buffer));
    Data = Memory->Memory() + Position;
    Memory->Seek(Count, soCurrent);
    return Count;
  };
  const uint8_t* Data = nullptr;
  int32_t Count = Next(Data);
  while (Count > 0 && !Abort) {
    Done += Count;
    int32_t Percent = ProgressPercent(Done, Total);
    if (Percent != LastPercent) {
      LastPercent = Percent;
      How.Progress.Storing(static_cast<uint8_t>(Percent), Abort);
    }
    UpdateCrc32(Crc, Data, Count);
    if (Output) Output->WriteBuffer(Data, Count);
    Count = Next(Data);
  }
  Item.SetCRC32(~Crc);
  if (LastPercent < 100) How.Progress.Storing(100, Abort);
  if (Abort) throw ECvUserAbort();
}

// Path with its extension (from the last dot of the file name) replaced by Extension.
std::string WithExtension(const std::string& Path, const std::string& Extension) {
  const size_t Dot = Path.find_last_of('.');
  const size_t Folder = Path.find_last_of("\\/");
  const bool HasExtension = Dot != std::string::npos && (Folder == std::string::npos || Dot > Folder);
  return (HasExtension ? Path.substr(0, Dot) : Path) + Extension;
}

// The default name of part PartNumber (2 and up) of a set written to local media: ".z02"
// to ".z09", then ".z10" and on.
std::string DefaultPartName(const std::string& ArchiveName, int32_t PartNumber) {
  return WithExtension(ArchiveName, Format(PartNumber < 10 ? ".z0%d" : ".z%d", PartNumber));
}

// Moves a part of a set that this save wrote (From) over To; raises EInOutError when it
// cannot. (Named apart from the system's ReplaceFile, a macro of the Windows headers.)
void MovePartOver(const std::string& From, const std::string& To) {
  const uint32_t Error = MoveFileOver(From, To);
  if (Error != ERROR_SUCCESS) {
    throw EInOutError(Format("Cannot replace the file \"%s\". %s", To, SysErrorMessage(Error)), Error);
  }
}

// An archive file that is empty or not there yet, opened to be written in place. A new
// file may be held for a moment by a program that looks into it (a virus scanner, the
// shell listing the Desktop): opening it waits for that. Restore leaves it as it was after
// a failed write: empty again, or gone when it was not there. Emptying it can only fail
// where the write failed too, and then that first failure is the one to report.
class TEmptyArchiveFile {
public:
  explicit TEmptyArchiveFile(const std::string& Name)
      : FName(Name),
        FExisted(FileExists(Name)),
        FFile(OpenRetryingWhileLocked([&] {
          return std::make_unique<TFileStream>(Name, FExisted ? fmOpenReadWrite | fmShareDenyWrite : fmCreate);
        })) {}
  TFileStream& File() { return *FFile; }
  void Close() { FFile.reset(); }
  void Restore() {
    try {
      FFile->SetSize(0);
    } catch (const std::exception&) {
    }
    Close();
    if (!FExisted) DeleteFileRetrying(FName);
  }

private:
  std::string FName;
  bool FExisted;
  std::unique_ptr<TFileStream> FFile;
};

void SetDiskLabel(const std::string& ArchiveName, int32_t DiskNumber) {
  SetVolumeLabelA(DriveRootOf(ArchiveName).c_str(), Format("PKBACK# %3.3d", DiskNumber).c_str());
}
}  // namespace

uint16_t TCvSpanLayout::DiskOf(int64_t Position) const {
  if (!MaySpan) return 0;
  const int64_t Disk = Position / Capacity;
  if (Disk > 0xFFFF) {
    throw ECvException(Format("The archive would need more than 65,536 parts of %d bytes", static_cast<int32_t>(Capacity)));
  }
  return static_cast<uint16_t>(Disk);
}

uint32_t TCvSpanLayout::OffsetOf(int64_t Position) const {
  return static_cast<uint32_t>(Position - DiskOf(Position) * Capacity);
}

bool FileStampOf(TFileStream& File, TCvFileStamp& Stamp) {
  FILE_BASIC_INFO Basic;
  if (!GetFileInformationByHandleEx(File.Handle(), FileBasicInfo, &Basic, sizeof Basic)) return false;
  Stamp = {Basic.LastWriteTime.QuadPart, Basic.ChangeTime.QuadPart};
  return true;
}

std::unique_ptr<TFileStream> OpenItemFile(TCvZipItem& Item, const TCvRetryWait& Wait, TCvFileStamp& Opened) {
  std::string Path = Item.DiskPath;
  if (Path.size() >= MAX_PATH) {
    throw EInOutError("The path \"" + Path + "\" is too long", ERROR_FILENAME_EXCED_RANGE);
  }
  if ((Item.Record().VersionMadeBy >> 8) == 0) Path = OemTextToAnsi(Path);
  std::unique_ptr<TFileStream> File;
  for (int32_t Retries = 0; !File; ++Retries) {
    try {
      File = std::make_unique<TFileStream>(Path, fmOpenRead | fmShareDenyWrite);
    } catch (const EFOpenError& Error) {
      if (!HeldByAnotherProgram(Error.SystemCode()) || Retries == SettingsFileHold.Retries ||
          !Wait(SettingsFileHold.DelayMs)) {
        throw;
      }
    }
  }
  // Attributes and last-write time in one question to the open file, the size in another:
  // each call is a round trip to the system (to the server, under Wine), and a save asks
  // thousands of times. (The whole-file information costs more than both under Wine.)
  FILE_BASIC_INFO Basic;
  LARGE_INTEGER Length;
  if (!GetFileInformationByHandleEx(File->Handle(), FileBasicInfo, &Basic, sizeof Basic) ||
      !GetFileSizeEx(File->Handle(), &Length)) {
    RaiseLastOSError("Cannot examine \"" + Path + "\"");
  }
  Item.SetExternalFileAttributes(Basic.FileAttributes);
  const int64_t Size = Length.QuadPart;
  Opened = {Basic.LastWriteTime.QuadPart, Basic.ChangeTime.QuadPart};
  if (Size > MaxItemSize) {
    throw ECvException("The file \"" + Path + "\" is too large for the archive (" + MaxItemSizeText + ")");
  }
  Item.SetUncompressedSize(static_cast<uint32_t>(Size));
  FILETIME Written;
  Written.dwLowDateTime = static_cast<DWORD>(Basic.LastWriteTime.QuadPart);
  Written.dwHighDateTime = static_cast<DWORD>(Basic.LastWriteTime.QuadPart >> 32);
  SetItemTimeFromFileTime(Item, Written);
  return File;
}

int32_t TCvOpenedFileSource::Read(void* Buffer, int32_t Count) {
  const int32_t Want = static_cast<int32_t>(std::clamp<int64_t>(FSize - FPosition, 0, Count));
  if (Want == 0) return 0;
  // A read gives all it is asked for until the end of the file.
  const int32_t Done = FFile.Read(Buffer, Want);
  FPosition += Done;
  if (Done < Want) throw ECvFileChanged(FFile.FileName());
  return Done;
}

int32_t TCvOpenedFileSource::Write(const void*, int32_t) { throw EWriteError("A file being archived is not written"); }

int64_t TCvOpenedFileSource::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int64_t Base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : FSize;
  const int64_t Target = Base + Offset;
  if (Target != FPosition) FPosition = FFile.Seek(Target, soBeginning);
  return FPosition;
}

void TCvOpenedFileSource::SetSize(int64_t) { throw EWriteError("A file being archived is not written"); }

void TCvOpenedFileSource::CheckUnchanged() {
  LARGE_INTEGER Length;
  TCvFileStamp Now;
  if ((GetFileSizeEx(FFile.Handle(), &Length) && Length.QuadPart != FSize) || (FileStampOf(FFile, Now) && Now != FOpened)) {
    throw ECvFileChanged(FFile.FileName());
  }
}

void InsertFile(TCvZipArchive& Archive, TCvZipItem& Item, TStream& ItemStream) {
  std::unique_ptr<TFileStream> File;
  TCvFileStamp Opened;
  {
    TCurrentFolder Folder(Archive.BaseDirectory());
    File = OpenItemFile(Item, [](uint32_t Milliseconds) {
      Sleep(Milliseconds);
      return true;
    }, Opened);
  }
  // The entry holds the file as it was opened: its size then, and exactly that many bytes.
  TCvOpenedFileSource Source(*File, Item.UncompressedSize(), Opened);
  TArchiveItemProgress Progress(Archive);
  CompressToStream({Archive.CompressionMethodToUse(), Archive.DeflationOption(), Progress}, Item, Source, ItemStream);
  Source.CheckUnchanged();
  FinishedInPlace(Item, ItemStream);
}

void CompressStream(TCvZipArchive& Archive, TCvZipItem& Item, TStream& ItemStream, TStream& Source) {
  if (!dynamic_cast<TFileStream*>(&Source)) {
    SetItemTimeToNow(Item);
    Item.SetExternalFileAttributes(0);
  }
  TArchiveItemProgress Progress(Archive);
  // Straight into the item stream, which is empty: a stream in between would only be
  // copied once more.
  CompressToStream({Archive.CompressionMethodToUse(), Archive.DeflationOption(), Progress}, Item, Source, ItemStream);
  FinishedInPlace(Item, ItemStream);
}

bool CompressToStream(const TCvItemCompression& How, TCvZipItem& Item, TStream& Source, TStream& Compressed) {
  TCvZipDirectoryFileHeader& R = Item.Record();
  const int64_t SourceSize = Source.Size();
  if (SourceSize > MaxItemSize) throw ECvException(std::string("The data is too large for the archive (") + MaxItemSizeText + ")");
  Item.SetUncompressedSize(static_cast<uint32_t>(SourceSize));
  R.GeneralPurposeBitFlag = 0;
  Item.SetCompressedSize(0);
  R.VersionMadeBy = static_cast<uint16_t>((R.VersionMadeBy & 0xFF00) | 20);
  // A source held in memory that ends stored is its own stored data: a copy of it would
  // cost as much memory again, and a paged copy a write and a read of every page.
  const bool KeepSource = How.KeepMemorySource && dynamic_cast<TMemoryStream*>(&Source) != nullptr;
  bool Kept = false;

  if (SourceSize > 0) {
    switch (How.Method) {
      case smStored:
        Kept = KeepSource && Source.Position() == 0;
        StoreItem(How, Item, Kept ? nullptr : &Compressed, Source);
        break;
      case smDeflated:
        DeflateItem(How, Item, Compressed, Source);
        break;
      case smBestMethod: {
        const int64_t Start = Source.Position();
        DeflateItem(How, Item, Compressed, Source);
        if (Compressed.Size() > SourceSize) {
          // Deflating made it larger: store it instead (an equal size stays deflated).
          Source.SetPosition(Start);
          Compressed.SetSize(0);
          Compressed.SetPosition(0);
          Kept = KeepSource && Start == 0;
          StoreItem(How, Item, Kept ? nullptr : &Compressed, Source);
        }
        break;
      }
    }
  } else {
    Item.SetCRC32(0);
    StoreItem(How, Item, &Compressed, Source);
  }
  R.VersionNeededToExtract = R.CompressionMethod == ZipMethodDeflated ? 20 : 10;
  return Kept;
}

void FinishedInPlace(TCvZipItem& Item, TStream& Compressed) {
  Item.SetCompressedSize(static_cast<uint32_t>(Compressed.Size()));
  Item.Record().InternalFileAttributes = 0;
}

// ---------------------------------------------------------------------------------------

void TCvZipArchive::CopyKeptItem(TCvZipItem& Item, TStream& Old, TStream& Work, TStream& CentralDirectory,
                                 const TCvSpanLayout& Layout) {
  TCvZipDirectoryFileHeader& R = Item.Record();
  Old.SetPosition(R.RelativeOffsetOfLocalHeader);
  R.DiskNumberStart = Layout.DiskOf(Work.Position());
  R.RelativeOffsetOfLocalHeader = Layout.OffsetOf(Work.Position());
  TCvZipLocalFileHeader OldLocal;
  OldLocal.LoadFromStream(Old);
  TCvZipLocalFileHeader(R).SaveToStream(Work);
  if (R.CompressedSize > 0) {
    if (Old.Position() + R.CompressedSize > Old.Size()) throw ECvReadError();
    Work.CopyFrom(Old, R.CompressedSize);
  }
  R.SaveToStream(CentralDirectory);
}

// A kept entry is copied as it is, behind a local header built from its directory record.
// That gives a readable entry only for the data this writer knows: stored or deflated, and
// not encrypted (an encrypted entry's check bytes and data descriptor depend on how its
// writer laid it out). Any other kept entry refuses the whole save before anything is
// written, so that the archive file stays as it was.
void TCvZipArchive::CheckKeptItemsCanBeCopied() const {
  for (int I = 0; I < Count(); ++I) {
    const auto& Zip = static_cast<const TCvZipItem&>(Item(I));
    if (Zip.Action != iaNone && Zip.Action != iaMove) continue;
    const uint16_t Method = Zip.Record().CompressionMethod;
    std::string Why;
    if (Zip.IsEncrypted()) {
      Why = "is encrypted (password-protected archives are not supported)";
    } else if (Method != ZipMethodStored && Method != ZipMethodDeflated) {
      Why = Format("uses compression method %d, which is not supported", Method);
    } else {
      continue;
    }
    throw ECvZipException(
        Format("The archive \"%s\" cannot be extended: its entry \"%s\" %s", ArchiveName(), Zip.StoredName(), Why));
  }
}

void TCvZipArchive::CompressItem(TCvZipItem& Item, TStream& Work, TStream& CentralDirectory,
                                 const TCvSpanLayout& Layout, TCvItemReadAhead* ReadAhead) {
  TCvZipDirectoryFileHeader& R = Item.Record();
  const int64_t Start = Work.Position();
  try {
    R.DiskNumberStart = Layout.DiskOf(Start);
    R.RelativeOffsetOfLocalHeader = Layout.OffsetOf(Start);
    TCvVirtualMemoryStream ItemStream(TempDirectory());
    std::unique_ptr<TStream> Delivered;  // compressed ahead: goes into the work stream as it is
    if (Item.Action == iaStreamAdd) {
      if (!InsertFromStreamHelper || !InputStream()) throw ECvZipNoInsertion();
      InsertFromStreamHelper(*this, Item, *InputStream(), ItemStream);
    } else {
      if (!InsertHelper) throw ECvZipNoInsertion();
      if (ReadAhead) Delivered = ReadAhead->Deliver(Item);
      if (!Delivered) InsertHelper(*this, Item, ItemStream);
    }
    TCvZipLocalFileHeader(R).SaveToStream(Work);
    Work.CopyFrom(Delivered ? *Delivered : ItemStream, 0);
    R.SaveToStream(CentralDirectory);
  } catch (const ECvUserAbort&) {
    throw;
  } catch (const ECvAbortProgress&) {
    // A progress handler asked the compressor to stop: the save is stopped, as when a
    // stored copy is stopped; the item did not fail.
    throw ECvUserAbort();
  } catch (const ECvVMSException&) {
    throw;  // the temporary folder failed, not this item: no later item would fare better
  } catch (const ECvZipStreamFull&) {
    throw;  // the archive as a whole has outgrown the work stream
  } catch (...) {
    // The item is left out: nothing of it may stay in the archive.
    Work.SetSize(Start);
    Work.SetPosition(Start);
    Item.Action = iaDelete;
    ReportFailure(&Item, ptAdd, std::current_exception(), false, ecFileOpenError, 0);
  }
}

void TCvZipArchive::SaveArchive() {
  if (Spanned()) {
    for (int I = 0; I < Count(); ++I) Item(I).Action = iaNone;
    SetIsDirty(false);
    throw ECvZipSpanOverwrite();
  }
  if (!Password().empty()) {
    throw ECvException(std::string("Encrypted archives are not supported: clear the password to save the archive"));
  }
  CheckKeptItemsCanBeCopied();
  // Kept entries are read from the archive file while the new one is assembled.
  if (auto* Span = dynamic_cast<TCvSpanStream*>(Stream()); Span && Span->Writing()) {
    CloseStream();
    SetOwnedStream(std::make_unique<TCvSpanStream>(ArchiveName(), fmOpenRead | fmShareDenyWrite));
  }
  // A save that failed while writing left no stream open: the archive file is as before.
  if (!Stream() && FileExists(ArchiveName())) {
    SetOwnedStream(std::make_unique<TCvSpanStream>(ArchiveName(), fmOpenRead | fmShareDenyWrite));
  }
  TMemoryStream NoOldArchive;
  TStream& Old = Stream() ? *Stream() : NoOldArchive;
  const TCvSpanLayout Layout = PlanLayout(Old);

  if (WritesStraightIntoFile(Old, Layout)) {
    SaveStraightIntoFile(Layout);
  } else {
    TCvVirtualMemoryStream Work(TempDirectory());
    const bool WritesSet = AssembleArchive(Work, Old, Layout);
    WriteArchiveFile(Work, Layout, WritesSet);
    SetSpanned(WritesSet);
  }

  for (int I = Count() - 1; I >= 0; --I) {
    if (Item(I).Action == iaDelete) {
      Items().Delete(I);
    } else {
      Item(I).Action = iaNone;
    }
  }
  bool Ignored = false;
  DoArchiveSaveProgress(100, Ignored);
  DoArchiveProgress(100, Ignored);
}

// The archive as it is laid out in the archive file, from its first byte: the stub or the
// marker of a set, the entries (new ones compressed, kept ones copied from Old), the central
// directory and the end record.
bool TCvZipArchive::AssembleArchive(TStream& Work, TStream& Old, const TCvSpanLayout& Layout) {
  if (FStubSize > 0) {
    Old.SetPosition(0);
    Work.CopyFrom(Old, FStubSize);
  } else if (Layout.MaySpan) {
    uint8_t Marker[4];
    PutUInt32LE(Marker, ZipSingleSpanMarker);
    Work.WriteBuffer(Marker, 4);
  }
  TMemoryStream CentralDirectory;
  FFooter.EntriesOnThisDisk = 0;
  FFooter.TotalEntries = 0;
  uint32_t Entries = 0;

  std::optional<TCurrentFolder> ItemFolder;
  HoldBaseFolderForItems(ItemFolder);
  // The items' files are read ahead only from a base folder held for the whole loop.
  std::optional<TCvItemReadAhead> ReadAhead;
  if (ItemFolder) ReadAhead.emplace(*this);
  const int Total = Count();
  for (int I = 0; I < Total; ++I) {
    auto& Zip = static_cast<TCvZipItem&>(Item(I));
    SetCurrentItem(&Zip);
    switch (Zip.Action) {
      case iaNone:
      case iaMove:
        CopyKeptItem(Zip, Old, Work, CentralDirectory, Layout);
        ++Entries;
        break;
      case iaAdd:
      case iaFreshen:
      case iaReplace:
      case iaStreamAdd:
        CompressItem(Zip, Work, CentralDirectory, Layout, ReadAhead ? &*ReadAhead : nullptr);
        if (Zip.Action != iaDelete) ++Entries;
        break;
      default:
        break;
    }
    // An entry whose flags say that a data descriptor follows its data gets one, stored
    // entries as well: readers look for it after the data of every such entry.
    if (Zip.Action != iaDelete && (Zip.Record().GeneralPurposeBitFlag & 8) != 0) {
      TCvZipDataDescriptor{Zip.CRC32(), Zip.CompressedSize(), Zip.UncompressedSize()}.SaveToStream(Work);
    }
    bool Abort = false;
    DoArchiveProgress(static_cast<uint8_t>(CvPercentage(9 * (I + 1), 10 * Total)), Abort);
    if (Abort) throw ECvUserAbort();
  }
  SetCurrentItem(nullptr);
  ReadAhead.reset();
  ItemFolder.reset();
  if (Entries > 0xFFFF) {
    throw ECvException(Format("The archive cannot hold %u files: a ZIP file lists at most 65,535", Entries));
  }

  // A central directory that does not fit in what is left of a disk starts on the next one.
  if (Layout.MaySpan) {
    const int64_t Left = Layout.Capacity - Layout.OffsetOf(Work.Position());
    // The 512 bytes to spare also hold the end record, unless a long comment needs more.
    const int64_t Spare = std::max<int64_t>(512, 22 + FFooter.CommentLength());
    if (Left > 0 && Left < CentralDirectory.Size() + Spare) {
      const std::vector<uint8_t> Padding(static_cast<size_t>(Left + 1), 0);  // the directory starts at offset 1
      Work.WriteBuffer(Padding.data(), static_cast<int32_t>(Padding.size()));
    }
  }
  FFooter.EntriesOnThisDisk = static_cast<uint16_t>(Entries);
  FFooter.TotalEntries = static_cast<uint16_t>(Entries);
  FFooter.DiskWithCentralDirectory = Layout.DiskOf(Work.Position());
  FFooter.CentralDirectoryOffset = Layout.OffsetOf(Work.Position());
  Work.CopyFrom(CentralDirectory, 0);
  FCurrentDisk = SpanningThreshold() > 0 ? Layout.DiskOf(Work.Position()) : FFooter.DiskWithCentralDirectory;
  FFooter.CentralDirectorySize = static_cast<uint32_t>(CentralDirectory.Size());
  FFooter.NumberOfThisDisk = FCurrentDisk;
  FFooter.SaveToStream(Work);

  // The archive counts as a set of parts once it has been written as one: a failed write
  // leaves the old file, which a later save may still replace.
  const bool WritesSet = FCurrentDisk > 0 && Layout.Capacity < Work.Size() && Layout.MaySpan;
  if (WritesSet) {
    uint8_t Marker[4];
    PutUInt32LE(Marker, ZipSpanMarker);
    Work.SetPosition(0);
    Work.WriteBuffer(Marker, 4);
    Work.Seek(0, soEnd);
  }

  return WritesSet;
}

// The items' files are opened from the base folder: keeping it the current folder for the
// whole item loop spares changing folders twice for every file. Not when the swap folder
// is a relative path, which would then resolve against the base folder, nor when the base
// folder cannot be entered (each item then reports that on its own).
void TCvZipArchive::HoldBaseFolderForItems(std::optional<TCurrentFolder>& Folder) {
  const std::string& Temp = TempDirectory();
  if (BaseDirectory().empty() || (!Temp.empty() && !HasDriveOrNetworkPart(Temp))) return;
  try {
    Folder.emplace(BaseDirectory());
  } catch (const Exception&) {
  }
}

// Where the work stream's bytes will land. A new archive on a removable drive may spread
// over several disks of the drive's free space each; on other drives a set of parts is
// written only when a threshold is set. Disk numbers and offsets are only ever split for
// a set that may span: a single file keeps plain offsets whatever the drive's free space.
TCvSpanLayout TCvZipArchive::PlanLayout(TStream& Old) {
  TCvSpanLayout Layout;
  Layout.Removable = IsRemovableDrive(ArchiveName());
  int64_t Capacity = DriveFreeSpace(ArchiveName());
  if (FStubSize > 0 || !OwnsStream()) {
    // The set's marker would overwrite the executable stub: such an archive stays one file.
    // So does an archive on its caller's stream, which is one stream whatever the drive.
    Layout.MaySpan = false;
  } else if (Layout.Removable) {
    Layout.MaySpan = Old.Size() == 0;
  } else if (SpanningThreshold() > 0) {
    Layout.MaySpan = true;
    Capacity = SpanningThreshold();
  }
  Layout.Capacity = Capacity > 0 ? Capacity : INT32_MAX;
  return Layout;
}

// Writes the assembled archive into a new file beside the archive file and then puts it
// in the archive file's place, so that a failure (a full disk, say) leaves the old archive
// as it was. A set of parts on removable disks is written in place, disk after disk.
void TCvZipArchive::WriteArchiveFile(TStream& Work, const TCvSpanLayout& Layout, bool WritesSet) {
  if (auto* Memory = dynamic_cast<TMemoryStream*>(Stream())) {
    Memory->SetSize(0);
    Memory->CopyFrom(Work, 0);
    return;
  }
  if (!OwnsStream()) {
    // The caller's stream takes the whole archive in place of what it held.
    Stream()->SetSize(0);
    Stream()->SetPosition(0);
    CopyToArchiveStream(Work, *Stream());
    auto* File = dynamic_cast<TFileStream*>(Stream());
    if (File && !FlushFileBuffers(File->Handle())) RaiseLastOSError("Cannot write \"" + ArchiveName() + "\"");
    return;
  }
  const std::string Name = ArchiveName();
  CloseStream();
  CheckArchiveFileWritable(Name);
  if (WritesSet && Layout.Removable) {
    WriteDiskSet(Work, Layout);
  } else if (SpanningThreshold() > 0) {
    WriteLocalSet(Work, Layout);
  } else {
    WriteSingleFile(Work);
  }
  SetOwnedStream(std::make_unique<TCvSpanStream>(Name, fmOpenRead | fmShareDenyWrite));
}

// A save may write the archive file as it assembles the archive when nothing of the file is
// needed meanwhile and no byte is placed again once written: a single file (no set that may
// span), no stub, no kept entries to copy from it, and an archive file that is empty or not
// there yet (one its caller made for it, say), so that a failure only has to empty it again.
// The other saves assemble the archive in the paged work stream first.
bool TCvZipArchive::WritesStraightIntoFile(TStream& Old, const TCvSpanLayout& Layout) {
  if (dynamic_cast<TMemoryStream*>(Stream()) || FStubSize > 0 || Layout.MaySpan || SpanningThreshold() > 0 ||
      Old.Size() > 0) {
    return false;
  }
  for (int I = 0; I < Count(); ++I) {
    if (Item(I).Action == iaNone || Item(I).Action == iaMove) return false;
  }
  // A caller's empty stream is written as it stands; an archive file by its name.
  return !OwnsStream() || !FileExists(ArchiveName()) || IsEmptyFile(ArchiveName());
}

// Writes the entries into the archive file as they are compressed, through a write buffer.
// The outcome is that of the paged route: the same bytes; an item that fails leaves nothing
// of itself (the file is cut back); a failure leaves the file empty, or not there when it was
// not; a drive too small for the archive gives the message of CheckRoomForArchive with the
// archive's whole size, for a write that fails only stops the writing and the save goes on
// counting the bytes.
void TCvZipArchive::SaveStraightIntoFile(const TCvSpanLayout& Layout) {
  if (!OwnsStream()) {
    // The caller's stream (a file it holds, say): emptied again when the save fails.
    TStream& Target = *Stream();
    WriteStraight(Target, [&Target] { Target.SetSize(0); }, Layout);
    SetSpanned(false);
    return;
  }
  const std::string Name = ArchiveName();
  CloseStream();
  CheckArchiveFileWritable(Name);
  TEmptyArchiveFile Target(Name);
  WriteStraight(Target.File(), [&Target] { Target.Restore(); }, Layout);
  Target.Close();
  SetSpanned(false);
  SetOwnedStream(std::make_unique<TCvSpanStream>(Name, fmOpenRead | fmShareDenyWrite));
}

// Assembles the archive into Target, an empty stream, through a write buffer, and writes a
// file stream through to the disk. On failure Undo runs (it must not raise) before the
// failure is raised again.
void TCvZipArchive::WriteStraight(TStream& Target, const std::function<void()>& Undo, const TCvSpanLayout& Layout) {
  int64_t Size = -1;  // the archive's size, once assembled
  try {
    TCvArchiveWriteStream Work(Target);
    TMemoryStream NoOldArchive;
    AssembleArchive(Work, NoOldArchive, Layout);
    Size = Work.Size();
    try {
      Work.Finish();
    } catch (const std::exception& E) {
      throw ECvBadStream(std::current_exception(), E.what());
    }
    auto* File = dynamic_cast<TFileStream*>(&Target);
    if (File && !FlushFileBuffers(File->Handle())) RaiseLastOSError("Cannot write \"" + ArchiveName() + "\"");
  } catch (...) {
    try {
      Undo();
    } catch (const std::exception&) {
      // Emptying can only fail where the write failed too: that first failure is reported.
    }
    // A write that failed because the drive filled up says so, not how it failed.
    if (Size >= 0) CheckRoomForArchive(Size);
    throw;
  }
}

// The archive file must be writable, as writing it in place would need.
void TCvZipArchive::CheckArchiveFileWritable(const std::string& Name) {
  const DWORD Attributes = GetFileAttributesA(Name.c_str());
  if (Attributes == INVALID_FILE_ATTRIBUTES) return;
  DWORD Error = ERROR_ACCESS_DENIED;
  if ((Attributes & FILE_ATTRIBUTE_READONLY) == 0) {
    Error = RetryWhileLocked([&] {
      HANDLE Check = CreateFileA(Name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
      if (Check == INVALID_HANDLE_VALUE) return GetLastError();
      CloseHandle(Check);
      return static_cast<DWORD>(ERROR_SUCCESS);
    });
  }
  if (Error != ERROR_SUCCESS) {
    throw EFOpenError(Format("Cannot open file \"%s\". %s", Name, SysErrorMessage(Error)), Error);
  }
}

// Copies the work stream to Target; a failure other than an abort becomes ECvBadStream.
void TCvZipArchive::CopyToArchiveStream(TStream& Work, TStream& Target) {
  try {
    Target.CopyFrom(Work, 0);
  } catch (const ECvUserAbort&) {
    throw;
  } catch (const std::exception& E) {
    throw ECvBadStream(std::current_exception(), E.what());
  }
}

// An archive file that is empty or not there yet (a new file its caller made for it, say)
// is written in place: there is nothing to lose. One that holds an archive is written
// beside it and replaces it once complete, so that a failure leaves it as it was.
void TCvZipArchive::WriteSingleFile(TStream& Work) {
  CheckRoomForArchive(Work.Size());
  try {
    if (!FileExists(ArchiveName()) || IsEmptyFile(ArchiveName())) {
      WriteIntoEmptyFile(Work);
    } else {
      WriteBesideAndReplace(Work);
    }
  } catch (...) {
    // A write that failed because the drive filled up meanwhile says so, not how it failed.
    CheckRoomForArchive(Work.Size());
    throw;
  }
}

void TCvZipArchive::WriteIntoEmptyFile(TStream& Work) {
  TEmptyArchiveFile Target(ArchiveName());
  try {
    CopyToArchiveStream(Work, Target.File());
    if (!FlushFileBuffers(Target.File().Handle())) RaiseLastOSError("Cannot write \"" + ArchiveName() + "\"");
  } catch (...) {
    Target.Restore();
    throw;
  }
}

void TCvZipArchive::WriteBesideAndReplace(TStream& Work) {
  // A new file that the system deletes if the process ends before it replaces the archive.
  TNewFileUntilPublished NewFile(ArchiveName());
  {
    const std::unique_ptr<TFileStream> Target = NewFile.OpenStream();
    CopyToArchiveStream(Work, *Target);
    if (!FlushFileBuffers(Target->Handle())) RaiseLastOSError("Cannot write \"" + NewFile.FileName() + "\"");
  }
  const uint32_t Error = NewFile.Publish(ArchiveName());
  if (Error != ERROR_SUCCESS) {
    throw EInOutError(Format("Cannot replace the file \"%s\". %s", ArchiveName(), SysErrorMessage(Error)), Error);
  }
}

// Raises EInOutError (ERROR_DISK_FULL) naming the drive when the archive's folder has less
// room than Size bytes; nothing when it has room or the system cannot tell.
void TCvZipArchive::CheckRoomForArchive(int64_t Size) {
  const int64_t Free = FreeSpaceForFile(ArchiveName());
  if (Free < 0 || Free >= Size) return;
  const std::string Root = DriveRootOf(ArchiveName());
  const std::string Place = Root.empty() ? "in \"" + FolderOf(ArchiveName()) + "\"" : "on drive " + Root.substr(0, 2);
  throw EInOutError(Format("There is not enough space %s to write the archive \"%s\": it needs %d bytes and %d "
                           "are free. Free some space there or write the archive elsewhere, then try again.",
                           Place, ArchiveName(), Size, Free),
                    ERROR_DISK_FULL);
}

// A set of parts of at most SpanningThreshold bytes. The first part is written beside the
// archive and every further part under the name the image request gives (by default the
// archive's name with ".z02", ".z03", ...). Once all are written, the first part takes the
// archive's name with ".Z01" and the last one the archive's name, as unzipping tools
// expect of a split archive. A failure removes the parts of this save.
void TCvZipArchive::WriteLocalSet(TStream& Work, const TCvSpanLayout& Layout) {
  TNewFileBeside NewFile(ArchiveName());
  const std::string FirstPart = NewFile.FileName();
  std::vector<std::string> Parts{FirstPart};
  auto OpenFirst = [&](int32_t) { return std::make_unique<TFileStream>(FirstPart, fmOpenReadWrite | fmShareDenyWrite); };
  auto OpenNext = [&](int32_t PartNumber) {
    std::string PartName = DefaultPartName(ArchiveName(), PartNumber);
    bool Abort = false;
    if (OnRequestImage) OnRequestImage(*this, PartNumber, PartName, Abort);
    if (Abort) throw ECvUserAbort();
    auto Part = std::make_unique<TFileStream>(PartName, fmCreate);
    Parts.push_back(PartName);
    return Part;
  };
  try {
    TCvSpanWriteStream Target(Layout.Capacity, OpenFirst, OpenNext);
    ReportWritingProgress(Target, Work.Size());
    CopyToArchiveStream(Work, Target);
    Target.Finish();
    NewFile.LetGo();
    if (Parts.size() > 1) {
      MovePartOver(FirstPart, WithExtension(ArchiveName(), ".Z01"));
      Parts.front() = WithExtension(ArchiveName(), ".Z01");
    }
    MovePartOver(Parts.back(), ArchiveName());
  } catch (...) {
    NewFile.LetGo();  // its own hold would keep the first part from being deleted
    for (const std::string& Part : Parts) DeleteFileRetrying(Part);
    throw;
  }
}

// A set of parts on the disks of a removable drive, each disk filled with as many bytes as
// the first one had free: the archive file on every disk, the disks labelled
// "PKBACK# 001", "PKBACK# 002", ... Every disk after the first is asked for
// (OnRequestBlankDisk, else a message box); the archive file then holds the last part.
void TCvZipArchive::WriteDiskSet(TStream& Work, const TCvSpanLayout& Layout) {
  FCurrentDisk = 0;
  SetDiskLabel(ArchiveName(), 1);
  auto OpenFirst = [&](int32_t) { return std::make_unique<TFileStream>(ArchiveName(), fmCreate); };
  auto OpenNext = [&](int32_t PartNumber) {
    RequestBlankDisk();
    SetDiskLabel(ArchiveName(), PartNumber);
    FCurrentDisk = static_cast<uint16_t>(PartNumber - 1);
    return std::make_unique<TFileStream>(ArchiveName(), fmCreate);
  };
  TCvSpanWriteStream Target(Layout.Capacity, OpenFirst, OpenNext);
  ReportWritingProgress(Target, Work.Size());
  CopyToArchiveStream(Work, Target);
}

// The writing of a set reports its percentage as save progress; it cannot be aborted.
void TCvZipArchive::ReportWritingProgress(TCvSpanWriteStream& Target, int64_t TotalSize) {
  Target.SetTotalSize(TotalSize);
  Target.OnProgress = [this](int32_t Percent) {
    bool Ignored = false;
    DoArchiveSaveProgress(static_cast<uint8_t>(Percent), Ignored);
  };
}

void TCvZipArchive::RequestBlankDisk() {
  bool Abort = false;
  if (OnRequestBlankDisk) {
    OnRequestBlankDisk(*this, Abort);
  } else {
    Abort = MessageBoxA(nullptr, "Insert a blank floppy disk", "Insert floppy", MB_OKCANCEL | MB_TASKMODAL) != IDOK;
  }
  if (Abort) throw ECvUserAbort();
}
