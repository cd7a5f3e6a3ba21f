// Item compression: an item's file opened and read as it was at its opening, then deflated,
// stored, or the smaller of both, into its stream, with the fields the entry records.
#include <windows.h>

#include <algorithm>

#include "ArchiveErrors.h"
#include "ArchiveSave.h"
#include "CodePages.h"
#include "Crc32.h"
#include "Deflate.h"
#include "FileStream.h"
#include "Files.h"
#include "Paths.h"
#include "SystemErrors.h"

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

}  // namespace

ECvFileTooLarge::ECvFileTooLarge(const std::string& What)
    : ECvException(What + " is too large for the archive (" + MaxItemSizeText + ")") {}

bool FileStampOf(TFileStream& File, TCvFileStamp& Stamp) {
  FILE_BASIC_INFO Basic;
  if (!GetFileInformationByHandleEx(File.Handle(), FileBasicInfo, &Basic, sizeof Basic)) return false;
  Stamp = {Basic.LastWriteTime.QuadPart, Basic.ChangeTime.QuadPart};
  return true;
}

std::unique_ptr<TFileStream> OpenItemFile(TCvZipItem& Item, const THoldPause& Pause, TCvFileStamp& Opened) {
  std::string Path = Item.DiskPath;
  // The system counts its limit in UTF-16 units, whatever the bytes of the code page.
  if (PathLengthOf(Path) >= MAX_PATH) {
    throw EInOutError("The path \"" + Path + "\" is too long", ERROR_FILENAME_EXCED_RANGE);
  }
  if (Item.Record().NameIsOem()) Path = OemTextToAnsi(Path);
  std::unique_ptr<TFileStream> File = OpenRetryingWhileLocked(
      [&] { return std::make_unique<TFileStream>(Path, fmOpenRead | fmShareDenyWrite); }, SettingsFileHold, Pause);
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
    throw ECvFileTooLarge("The file \"" + Path + "\"");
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
    File = OpenItemFile(Item, nullptr, Opened);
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
  if (SourceSize > MaxItemSize) throw ECvFileTooLarge("The data");
  Item.SetUncompressedSize(static_cast<uint32_t>(SourceSize));
  // Every flag but the name's own is the compression's to set: the UTF-8 flag describes
  // the name, which stays.
  R.GeneralPurposeBitFlag &= ZipFlagUtf8Name;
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
