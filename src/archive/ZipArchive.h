// The ZIP archive: items as ZIP entries, reading an existing ZIP file, and the save that
// writes the whole file (ArchiveSaveWin.cpp).
#pragma once

#include <optional>

#include "Archive.h"
#include "Files.h"
#include "ZipRecords.h"

class TCvZipArchive;
class TCvZipItem;
class TCvSpanWriteStream;
class TCvItemReadAhead;

// How a save lays the archive out: as one file, or as a set of parts of Capacity bytes
// each, where every position is a disk number and an offset on that disk.
struct TCvSpanLayout {
  bool MaySpan = false;
  bool Removable = false;
  int64_t Capacity = 0x7FFFFFFF;
  uint16_t DiskOf(int64_t Position) const;
  uint32_t OffsetOf(int64_t Position) const;
};

// Compresses an item's source into ItemStream (installed by the archive component).
using TCvInsertHelper = std::function<void(TCvZipArchive& Archive, TCvZipItem& Item, TStream& ItemStream)>;
using TCvInsertFromStreamHelper =
    std::function<void(TCvZipArchive& Archive, TCvZipItem& Item, TStream& Source, TStream& ItemStream)>;

class TCvZipArchive : public TCvArchive {
public:
  TCvZipArchive(const std::string& FileName, uint16_t Mode);
  TCvZipArchive(TStream& Stream, const std::string& ArchiveName);

  TCvZipSupportedMethod CompressionMethodToUse() const { return FCompressionMethodToUse; }
  void SetCompressionMethodToUse(TCvZipSupportedMethod Value) { FCompressionMethodToUse = Value; }
  TCvZipDeflationOption DeflationOption() const { return FDeflationOption; }
  void SetDeflationOption(TCvZipDeflationOption Value) { FDeflationOption = Value; }
  // Encryption is not supported: a save with a password set is refused.
  const std::string& Password() const { return FPassword; }
  void SetPassword(const std::string& Value) { FPassword = Value; }
  TCvZipDirectoryFileFooter& Footer() { return FFooter; }
  uint16_t CurrentDisk() const { return FCurrentDisk; }

  TCvRequestDiskEvent OnRequestBlankDisk;
  TCvRequestDiskEvent OnRequestLastDisk;
  TCvRequestNthDiskEvent OnRequestNthDisk;
  TCvInsertHelper InsertHelper;
  TCvInsertFromStreamHelper InsertFromStreamHelper;

  std::unique_ptr<TCvArchiveItem> CreateItem(const std::string& Path) override;
  std::string MakeStoredName(const std::string& Path) override;

protected:
  void LoadArchive() override;
  void SaveArchive() override;

private:
  void ReadCentralDirectory(TStream& Source);
  TCvSpanLayout PlanLayout(TStream& Old);
  void HoldBaseFolderForItems(std::optional<TCurrentFolder>& Folder);
  void CompressItem(TCvZipItem& Item, TStream& Work, TStream& CentralDirectory, const TCvSpanLayout& Layout,
                    TCvItemReadAhead* ReadAhead);
  // ECvZipException naming the first kept entry that a save cannot copy.
  void CheckKeptItemsCanBeCopied() const;
  void CopyKeptItem(TCvZipItem& Item, TStream& Old, TStream& Work, TStream& CentralDirectory,
                    const TCvSpanLayout& Layout);
  // Whether the save may write the archive file as it assembles it (see SaveArchive).
  bool WritesStraightIntoFile(TStream& Old, const TCvSpanLayout& Layout);
  void SaveStraightIntoFile(const TCvSpanLayout& Layout);
  void WriteStraight(TStream& Target, const std::function<void()>& Undo, const TCvSpanLayout& Layout);
  // Puts the entries, the central directory and the end record into Work; true when they
  // make a set of parts.
  bool AssembleArchive(TStream& Work, TStream& Old, const TCvSpanLayout& Layout);
  void WriteArchiveFile(TStream& Work, const TCvSpanLayout& Layout, bool WritesSet);
  void CheckArchiveFileWritable(const std::string& Name);
  void CopyToArchiveStream(TStream& Work, TStream& Target);
  void WriteSingleFile(TStream& Work);
  void WriteIntoEmptyFile(TStream& Work);
  void WriteBesideAndReplace(TStream& Work);
  void CheckRoomForArchive(int64_t Size);
  void WriteLocalSet(TStream& Work, const TCvSpanLayout& Layout);
  void WriteDiskSet(TStream& Work, const TCvSpanLayout& Layout);
  void RequestBlankDisk();
  void ReportWritingProgress(TCvSpanWriteStream& Target, int64_t TotalSize);

  TCvZipSupportedMethod FCompressionMethodToUse = smBestMethod;
  TCvZipDeflationOption FDeflationOption = doNormal;
  std::string FPassword;
  TCvZipDirectoryFileFooter FFooter;
  uint16_t FCurrentDisk = 65535;
  int64_t FStubSize = 0;
};
