// The save of a ZIP archive: every item compressed or copied into a work stream, then the
// central directory and the end record, laid out as one file or as a set of parts. The
// writers (ArchiveWritersWin.cpp) put the result into the archive file.
#include <windows.h>

#include <algorithm>
#include <optional>

#include "ArchiveErrors.h"
#include "ArchiveSave.h"
#include "Files.h"
#include "Format.h"
#include "ItemReadAhead.h"
#include "Paths.h"
#include "SpanStream.h"
#include "VirtualMemoryStream.h"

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
    // The item's compressed data: as the read-ahead delivers it, or compressed here into a
    // paged stream of its own, made only then (a stream made for every item cost an
    // allocation and a cleared page per file that the read-ahead had already done).
    std::unique_ptr<TStream> Compressed;
    if (Item.Action == iaStreamAdd) {
      if (!InsertFromStreamHelper || !InputStream()) throw ECvZipNoInsertion();
      Compressed = std::make_unique<TCvVirtualMemoryStream>(TempDirectory());
      InsertFromStreamHelper(*this, Item, *InputStream(), *Compressed);
    } else {
      if (!InsertHelper) throw ECvZipNoInsertion();
      if (ReadAhead) Compressed = ReadAhead->Deliver(Item);
      if (!Compressed) {
        Compressed = std::make_unique<TCvVirtualMemoryStream>(TempDirectory());
        InsertHelper(*this, Item, *Compressed);
      }
    }
    TCvZipLocalFileHeader(R).SaveToStream(Work);
    Work.CopyFrom(*Compressed, 0);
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
  // An archive on its caller's stream is one stream whatever the drive: nothing to ask of
  // the drive, and the archive's name may not even be one the system can open.
  if (!OwnsStream()) return Layout;
  Layout.Removable = IsRemovableDrive(ArchiveName());
  int64_t Capacity = DriveFreeSpace(ArchiveName());
  if (FStubSize > 0) {
    // The set's marker would overwrite the executable stub: such an archive stays one file.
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
