// The save of a ZIP archive: every item compressed or copied into a paged work stream,
// then the central directory and the end record; the finished archive then replaces the
// archive file in one step, so that a failed save leaves the old file intact.
#include <windows.h>

#include <algorithm>
#include <functional>

#include "ArchiveErrors.h"
#include "ArchiveSave.h"
#include "CodePages.h"
#include "Crc32.h"
#include "Deflate.h"
#include "FileStream.h"
#include "Files.h"
#include "Format.h"
#include "SpanStream.h"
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

void DeflateItem(TCvZipArchive& Archive, TCvZipItem& Item, TStream& Output, TStream& Source) {
  TCvZipDirectoryFileHeader& R = Item.Record();
  R.CompressionMethod = ZipMethodDeflated;
  TCvDeflateHelper Helper;
  Helper.SetSourceSize(Source.Size());
  Helper.SetPreset('0');
  switch (Archive.DeflationOption()) {
    case doNormal: Helper.SetPreset('n'); break;
    case doMaximum: Helper.SetPreset('x'); R.GeneralPurposeBitFlag |= 2; break;
    case doFast: Helper.SetPreset('f'); R.GeneralPurposeBitFlag |= 4; break;
    case doSuperFast: Helper.SetPreset('s'); R.GeneralPurposeBitFlag |= 6; break;
    case doInvalid: break;
  }
  Helper.SetOnProgressPercent([&Archive](int32_t Percent) { Archive.DoProgressStep(Percent); });
  Source.SetPosition(0);
  Item.SetCRC32(Deflate(&Source, &Output, &Helper));
}

void StoreItem(TCvZipArchive& Archive, TCvZipItem& Item, TStream& Output, TStream& Source) {
  Item.Record().CompressionMethod = ZipMethodStored;
  bool Abort = false;
  uint32_t Crc = Crc32Start;
  int64_t Done = 0;
  int32_t LastPercent = 0;
  const int64_t Total = Source.Size();
  uint8_t Buffer[1024];
  int32_t Count = Source.Read(Buffer, sizeof Buffer);
  while (Count > 0 && !Abort) {
    Done += Count;
    int32_t Percent = ProgressPercent(Done, Total);
    if (Percent != LastPercent) {
      LastPercent = Percent;
      Archive.DoProgress(static_cast<uint8_t>(Percent), Abort);
    }
    UpdateCrc32(Crc, Buffer, Count);
    Output.WriteBuffer(Buffer, Count);
    Count = Source.Read(Buffer, sizeof Buffer);
  }
  Item.SetCRC32(~Crc);
  if (LastPercent < 100) Archive.DoProgress(100, Abort);
  if (Abort) throw ECvUserAbort();
}

// Runs Attempt until it succeeds or fails for a reason other than a passing lock: the
// shell, an indexer or a virus scanner may hold a new file on the Desktop for a moment.
// Attempt returns 0 on success, else the system's error code.
DWORD RetryWhileLocked(const std::function<DWORD()>& Attempt) {
  DWORD Error = Attempt();
  for (int Retry = 0; Retry < 50 && (Error == ERROR_SHARING_VIOLATION || Error == ERROR_LOCK_VIOLATION); ++Retry) {
    Sleep(100);
    Error = Attempt();
  }
  return Error;
}

// The archive file's folder, with a backslash.
std::string FolderOf(const std::string& Path) { return Path.substr(0, Path.find_last_of("\\/") + 1); }
}  // namespace

void InsertFile(TCvZipArchive& Archive, TCvZipItem& Item, TStream& ItemStream) {
  std::unique_ptr<TFileStream> File;
  {
    TCurrentFolder Folder(Archive.BaseDirectory());
    std::string Path = Item.DiskPath;
    if (Path.size() >= MAX_PATH) {
      throw EInOutError("The path \"" + Path + "\" is too long", ERROR_FILENAME_EXCED_RANGE);
    }
    if ((Item.Record().VersionMadeBy >> 8) == 0) Path = OemTextToAnsi(Path);
    File = std::make_unique<TFileStream>(Path, fmOpenRead | fmShareDenyWrite);
    Item.SetExternalFileAttributes(GetFileAttributesA(Path.c_str()));
    const int64_t Size = File->Size();
    if (Size > MaxItemSize) {
      throw ECvException("The file \"" + Path + "\" is too large for the archive (2 GB or more)");
    }
    Item.SetUncompressedSize(static_cast<uint32_t>(Size));
  }
  FILETIME Written;
  if (GetFileTime(File->Handle(), nullptr, nullptr, &Written)) SetItemTimeFromFileTime(Item, Written);
  CompressStream(Archive, Item, ItemStream, *File);
}

void CompressStream(TCvZipArchive& Archive, TCvZipItem& Item, TStream& ItemStream, TStream& Source) {
  auto Compressed = std::make_unique<TCvVirtualMemoryStream>(Archive.TempDirectory());
  TCvZipDirectoryFileHeader& R = Item.Record();
  const int64_t SourceSize = Source.Size();
  if (SourceSize > MaxItemSize) throw ECvException("The data is too large for the archive (2 GB or more)");
  Item.SetUncompressedSize(static_cast<uint32_t>(SourceSize));
  R.GeneralPurposeBitFlag = 0;
  Item.SetCompressedSize(0);
  if (!dynamic_cast<TFileStream*>(&Source)) {
    SetItemTimeToNow(Item);
    Item.SetExternalFileAttributes(0);
  }
  R.VersionMadeBy = static_cast<uint16_t>((R.VersionMadeBy & 0xFF00) | 20);

  if (SourceSize > 0) {
    switch (Archive.CompressionMethodToUse()) {
      case smStored:
        StoreItem(Archive, Item, *Compressed, Source);
        break;
      case smDeflated:
        DeflateItem(Archive, Item, *Compressed, Source);
        break;
      case smBestMethod: {
        const int64_t Start = Source.Position();
        DeflateItem(Archive, Item, *Compressed, Source);
        if (Compressed->Size() > SourceSize) {
          // Deflating made it larger: store it instead (an equal size stays deflated).
          Source.SetPosition(Start);
          Compressed = std::make_unique<TCvVirtualMemoryStream>(Archive.TempDirectory());
          StoreItem(Archive, Item, *Compressed, Source);
        }
        break;
      }
    }
  } else {
    Item.SetCRC32(0);
    StoreItem(Archive, Item, *Compressed, Source);
  }
  R.VersionNeededToExtract = R.CompressionMethod == ZipMethodDeflated ? 20 : 10;
  ItemStream.CopyFrom(*Compressed, 0);
  Item.SetCompressedSize(static_cast<uint32_t>(ItemStream.Size()));
  R.InternalFileAttributes = 0;
}

// ---------------------------------------------------------------------------------------

void TCvZipArchive::CopyKeptItem(TCvZipItem& Item, TStream& Old, TStream& Work, TStream& CentralDirectory) {
  TCvZipDirectoryFileHeader& R = Item.Record();
  Old.SetPosition(R.RelativeOffsetOfLocalHeader);
  R.DiskNumberStart = 0;
  R.RelativeOffsetOfLocalHeader = static_cast<uint32_t>(Work.Position());
  TCvZipLocalFileHeader OldLocal;
  OldLocal.LoadFromStream(Old);
  TCvZipLocalFileHeader(R).SaveToStream(Work);
  if (R.CompressedSize > 0) {
    if (Old.Position() + R.CompressedSize > Old.Size()) throw ECvReadError();
    Work.CopyFrom(Old, R.CompressedSize);
  }
  R.SaveToStream(CentralDirectory);
}

void TCvZipArchive::CompressItem(TCvZipItem& Item, TStream& Work, TStream& CentralDirectory) {
  TCvZipDirectoryFileHeader& R = Item.Record();
  const int64_t Start = Work.Position();
  try {
    R.DiskNumberStart = 0;
    R.RelativeOffsetOfLocalHeader = static_cast<uint32_t>(Start);
    TCvVirtualMemoryStream ItemStream(TempDirectory());
    if (Item.Action == iaStreamAdd) {
      if (!InsertFromStreamHelper || !InputStream()) throw ECvZipNoInsertion();
      InsertFromStreamHelper(*this, Item, *InputStream(), ItemStream);
    } else {
      if (!InsertHelper) throw ECvZipNoInsertion();
      InsertHelper(*this, Item, ItemStream);
    }
    TCvZipLocalFileHeader(R).SaveToStream(Work);
    Work.CopyFrom(ItemStream, 0);
    R.SaveToStream(CentralDirectory);
  } catch (const ECvUserAbort&) {
    throw;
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
  if (SpanningThreshold() > 0) throw ECvSpanningNotSupported();

  // Kept entries are read from the archive file while the new one is assembled.
  if (auto* Span = dynamic_cast<TCvSpanStream*>(Stream()); Span && Span->Writing()) {
    CloseStream();
    SetOwnedStream(std::make_unique<TCvSpanStream>(ArchiveName(), fmOpenRead | fmShareDenyWrite));
  }
  TStream& Old = *Stream();

  TCvVirtualMemoryStream Work(TempDirectory());
  if (FStubSize > 0) {
    Old.SetPosition(0);
    Work.CopyFrom(Old, FStubSize);
  }
  TMemoryStream CentralDirectory;
  FFooter.EntriesOnThisDisk = 0;
  FFooter.TotalEntries = 0;
  uint32_t Entries = 0;

  const int Total = Count();
  for (int I = 0; I < Total; ++I) {
    auto& Zip = static_cast<TCvZipItem&>(Item(I));
    SetCurrentItem(&Zip);
    switch (Zip.Action) {
      case iaNone:
      case iaMove:
        CopyKeptItem(Zip, Old, Work, CentralDirectory);
        ++Entries;
        break;
      case iaAdd:
      case iaFreshen:
      case iaReplace:
      case iaStreamAdd:
        CompressItem(Zip, Work, CentralDirectory);
        if (Zip.Action != iaDelete) ++Entries;
        break;
      default:
        break;
    }
    if (Zip.Action != iaDelete && Zip.Record().CompressionMethod == ZipMethodDeflated &&
        (Zip.Record().GeneralPurposeBitFlag & 8) != 0) {
      TCvZipDataDescriptor{Zip.CRC32(), Zip.CompressedSize(), Zip.UncompressedSize()}.SaveToStream(Work);
    }
    bool Abort = false;
    DoArchiveProgress(static_cast<uint8_t>(CvPercentage(9 * (I + 1), 10 * Total)), Abort);
    if (Abort) throw ECvUserAbort();
  }
  SetCurrentItem(nullptr);
  if (Entries > 0xFFFF) {
    throw ECvException(Format("The archive cannot hold %u files: a ZIP file lists at most 65,535", Entries));
  }

  FFooter.EntriesOnThisDisk = static_cast<uint16_t>(Entries);
  FFooter.TotalEntries = static_cast<uint16_t>(Entries);
  FFooter.DiskWithCentralDirectory = 0;
  FFooter.CentralDirectoryOffset = static_cast<uint32_t>(Work.Position());
  Work.CopyFrom(CentralDirectory, 0);
  FFooter.CentralDirectorySize = static_cast<uint32_t>(CentralDirectory.Size());
  FFooter.NumberOfThisDisk = 0;
  FFooter.SaveToStream(Work);
  FCurrentDisk = 0;
  SetSpanned(false);

  WriteArchiveFile(Work);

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

// Writes the assembled archive into a new file beside the archive file and then puts it
// in the archive file's place, so that a failure (a full disk, say) leaves the old archive
// as it was.
void TCvZipArchive::WriteArchiveFile(TStream& Work) {
  if (auto* Memory = dynamic_cast<TMemoryStream*>(Stream())) {
    Memory->SetSize(0);
    Memory->CopyFrom(Work, 0);
    return;
  }
  const std::string Name = ArchiveName();
  CloseStream();
  // The archive file must be writable, as writing it in place would need.
  DWORD Attributes = GetFileAttributesA(Name.c_str());
  if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_READONLY)) {
    throw EFOpenError(Format("Cannot open file \"%s\". %s", Name, SysErrorMessage(ERROR_ACCESS_DENIED)), ERROR_ACCESS_DENIED);
  }
  if (Attributes != INVALID_FILE_ATTRIBUTES) {
    DWORD Error = RetryWhileLocked([&] {
      HANDLE Check = CreateFileA(Name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
      if (Check == INVALID_HANDLE_VALUE) return GetLastError();
      CloseHandle(Check);
      return static_cast<DWORD>(ERROR_SUCCESS);
    });
    if (Error != ERROR_SUCCESS) {
      throw EFOpenError(Format("Cannot open file \"%s\". %s", Name, SysErrorMessage(Error)), Error);
    }
  }

  char TempName[MAX_PATH] = {};
  if (!GetTempFileNameA(FolderOf(Name).c_str(), "QVZ", 0, TempName)) {
    RaiseLastOSError("Cannot create a new file beside \"" + Name + "\"");
  }
  try {
    TFileStream Target(TempName, fmOpenReadWrite | fmShareDenyWrite);
    Target.SetSize(0);
    Target.SetPosition(0);
    try {
      Target.CopyFrom(Work, 0);
    } catch (const ECvUserAbort&) {
      throw;
    } catch (const std::exception& E) {
      throw ECvBadStream(std::current_exception(), E.what());
    }
    if (!FlushFileBuffers(Target.Handle())) RaiseLastOSError("Cannot write \"" + std::string(TempName) + "\"");
  } catch (...) {
    DeleteFileA(TempName);
    throw;
  }
  DWORD Error = RetryWhileLocked([&] {
    return MoveFileExA(TempName, Name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? static_cast<DWORD>(ERROR_SUCCESS)
               : GetLastError();
  });
  if (Error != ERROR_SUCCESS) {
    DeleteFileA(TempName);
    throw EInOutError(Format("Cannot replace the archive file \"%s\". %s", Name, SysErrorMessage(Error)), Error);
  }
  SetOwnedStream(std::make_unique<TCvSpanStream>(Name, fmOpenRead | fmShareDenyWrite));
}
