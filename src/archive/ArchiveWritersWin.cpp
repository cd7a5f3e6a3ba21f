// Writing the assembled archive into the archive file: in place into an empty one or the
// caller's stream, beside an old archive and then over it in one step, so that a failed
// save leaves the old archive intact, or as a set of parts on local or removable media.
#include <windows.h>

#include <algorithm>
#include <functional>

#include "ArchiveErrors.h"
#include "ArchiveSave.h"
#include "ArchiveWriteStream.h"
#include "FileReplacement.h"
#include "FileStream.h"
#include "Files.h"
#include "Format.h"
#include "Paths.h"
#include "SpanStream.h"
#include "SpanWriteStream.h"
#include "SystemErrors.h"
#include "VirtualMemoryStream.h"

namespace {
// Path with its extension (from the last dot of the file name) replaced by Extension.
std::string WithExtension(const std::string& Path, const std::string& Extension) {
  // A '.' byte is always the dot ('.' is never a second byte); a 0x5C byte may be one.
  const size_t Dot = Path.find_last_of('.');
  const size_t Folder = LastSeparatorOf(Path, "\\/");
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

// An archive file that is empty or not there yet, opened to receive the finished archive
// in place. A new file may be held for a moment by a program that looks into it (a virus
// scanner, the shell listing the Desktop): opening it waits for that. Restore leaves it as
// it was after a failed write: empty again, or gone when it was not there. Emptying it can only fail
// where the write failed too, and then that first failure is the one to report.
class TArchiveFileWrittenInPlace {
public:
  explicit TArchiveFileWrittenInPlace(const std::string& Name)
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
  TArchiveFileWrittenInPlace Target(Name);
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
    Error = RetryWhileLocked([&] { return TryOpening(Name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ); });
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
  TArchiveFileWrittenInPlace Target(ArchiveName());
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
// archive, as a file that the system deletes until it is published, and every further part
// under the name the image request gives (by default the archive's name with ".z02",
// ".z03", ...). Once all are written, the first part takes the archive's name with ".Z01"
// and the last one the archive's name, as unzipping tools expect of a split archive. A
// failure removes the parts of this save.
void TCvZipArchive::WriteLocalSet(TStream& Work, const TCvSpanLayout& Layout) {
  TNewFileUntilPublished FirstPart(ArchiveName());
  std::vector<std::string> LaterParts;  // created by name by this save
  std::string FirstPublishedAs;
  auto OpenFirst = [&](int32_t) { return FirstPart.OpenStream(); };
  auto OpenNext = [&](int32_t PartNumber) {
    std::string PartName = DefaultPartName(ArchiveName(), PartNumber);
    bool Abort = false;
    if (OnRequestImage) OnRequestImage(*this, PartNumber, PartName, Abort);
    if (Abort) throw ECvUserAbort();
    auto Part = std::make_unique<TFileStream>(PartName, fmCreate);
    LaterParts.push_back(PartName);
    return Part;
  };
  try {
    TCvSpanWriteStream Target(Layout.Capacity, OpenFirst, OpenNext);
    ReportWritingProgress(Target, Work.Size());
    CopyToArchiveStream(Work, Target);
    Target.Finish();
    const std::string FirstName = LaterParts.empty() ? ArchiveName() : WithExtension(ArchiveName(), ".Z01");
    const uint32_t Error = FirstPart.Publish(FirstName);
    if (Error != ERROR_SUCCESS) {
      throw EInOutError(Format("Cannot replace the file \"%s\". %s", FirstName, SysErrorMessage(Error)), Error);
    }
    if (!LaterParts.empty()) {
      FirstPublishedAs = FirstName;
      MovePartOver(LaterParts.back(), ArchiveName());
    }
  } catch (...) {
    // The first part, unless published, goes by itself when FirstPart closes.
    for (const std::string& Part : LaterParts) DeleteFileRetrying(Part);
    if (!FirstPublishedAs.empty()) DeleteFileRetrying(FirstPublishedAs);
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
