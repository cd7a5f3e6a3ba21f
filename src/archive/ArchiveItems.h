// The items of an archive and the list that holds them in entry order with a hash index
// over their stored names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CodePageText.h"
#include "ZipRecords.h"

// What the next save does with an item.
enum TCvItemAction { iaNone, iaAdd, iaDelete, iaFreshen, iaReplace, iaMove, iaStreamAdd };

class TCvArchiveItem {
public:
  virtual ~TCvArchiveItem() = default;

  TCvItemAction Action = iaNone;
  std::string DiskPath;
  // The file's name on disk in UTF-8, set by the collection only when the system code page
  // cannot write that name exactly: DiskPath then holds '?' for what the page lacks, and
  // the item is refused; this is the name the user is shown so that the file can be found.
  std::string NameOnDisk;
  // The file's size as the collection's listing gave it (-1: not listed), so that a file
  // too large for the archive is refused before any work; the save takes the size again
  // from the open file.
  int64_t ListedSize = -1;
  TCvArchiveItem* NextInBucket = nullptr;  // link of the name index's chain

  virtual uint32_t CompressedSize() const { return FCompressedSize; }
  virtual uint32_t CRC32() const { return FCRC32; }
  virtual uint32_t ExternalFileAttributes() const { return FExternalFileAttributes; }
  virtual std::string StoredName() const { return FStoredName; }
  virtual bool IsEncrypted() const { return FIsEncrypted; }
  virtual uint16_t LastModFileDate() const { return FLastModFileDate; }
  virtual uint16_t LastModFileTime() const { return FLastModFileTime; }
  virtual uint32_t UncompressedSize() const { return FUncompressedSize; }
  virtual void SetCompressedSize(uint32_t Value) { FCompressedSize = Value; }
  virtual void SetCRC32(uint32_t Value) { FCRC32 = Value; }
  virtual void SetExternalFileAttributes(uint32_t Value) { FExternalFileAttributes = Value; }
  virtual void SetStoredName(const std::string& Value) { FStoredName = Value; }
  virtual void SetIsEncrypted(bool Value) { FIsEncrypted = Value; }
  virtual void SetLastModFileDate(uint16_t Value) { FLastModFileDate = Value; }
  virtual void SetLastModFileTime(uint16_t Value) { FLastModFileTime = Value; }
  virtual void SetUncompressedSize(uint32_t Value) { FUncompressedSize = Value; }

protected:
  uint32_t FCompressedSize = 0;
  uint32_t FCRC32 = 0;
  uint32_t FExternalFileAttributes = 0;
  std::string FStoredName;
  bool FIsEncrypted = false;
  uint16_t FLastModFileDate = 0;
  uint16_t FLastModFileTime = 0;
  uint32_t FUncompressedSize = 0;
};

// A ZIP entry: its fields live in the central directory record it owns.
class TCvZipItem : public TCvArchiveItem {
public:
  TCvZipDirectoryFileHeader& Record() { return FRecord; }
  const TCvZipDirectoryFileHeader& Record() const { return FRecord; }

  uint32_t CompressedSize() const override { return FRecord.CompressedSize; }
  uint32_t CRC32() const override { return FRecord.CRC32; }
  uint32_t ExternalFileAttributes() const override { return FRecord.ExternalFileAttributes; }
  // The record's name, converted from the OEM code page when the entry says neither that
  // it was written in the ANSI code page nor that it is UTF-8.
  std::string StoredName() const override;
  bool IsEncrypted() const override { return FRecord.IsEncrypted(); }
  uint16_t LastModFileDate() const override { return FRecord.LastModFileDate; }
  uint16_t LastModFileTime() const override { return FRecord.LastModFileTime; }
  uint32_t UncompressedSize() const override { return FRecord.UncompressedSize; }
  void SetCompressedSize(uint32_t Value) override { FRecord.CompressedSize = Value; }
  void SetCRC32(uint32_t Value) override { FRecord.CRC32 = Value; }
  void SetExternalFileAttributes(uint32_t Value) override { FRecord.ExternalFileAttributes = Value; }
  // A name in the system code page, with the entry's UTF-8 flag as that page needs it
  // (StoredNameIsMarkedUtf8).
  void SetStoredName(const std::string& Value) override;
  // The same for a name in the code page Page.
  void SetStoredName(const std::string& Value, const TCodePageText& Page);
  void SetLastModFileDate(uint16_t Value) override { FRecord.LastModFileDate = Value; }
  void SetLastModFileTime(uint16_t Value) override { FRecord.LastModFileTime = Value; }
  void SetUncompressedSize(uint32_t Value) override;

private:
  TCvZipDirectoryFileHeader FRecord;
};

// The items in insertion order, which is the order of the entries in the archive file,
// with a 1021-bucket hash index over the stored names. Names compare ignoring the case of
// the letters A to Z only, where they are characters of their own in the list's code page
// (the system's unless given): in the Japanese page 932 "ア.ini" (0x83 0x41) and
// "ヂ.ini" (0x83 0x61) are two names, whose second bytes only look like 'A' and 'a'.
class TCvArchiveList {
public:
  static constexpr uint32_t BucketCount = 1021;

  explicit TCvArchiveList(const TCodePageText& Page = SystemCodePage());
  TCvArchiveList(const TCvArchiveList&) = delete;
  TCvArchiveList& operator=(const TCvArchiveList&) = delete;

  // The chain of Name: names that SameName finds equal always share one.
  static uint32_t Bucket(const std::string& Name, const TCodePageText& Page = SystemCodePage());
  static bool SameName(const std::string& A, const std::string& B, const TCodePageText& Page = SystemCodePage());

  void Add(std::unique_ptr<TCvArchiveItem> Item);
  // Position of the item with that name, or -1.
  int IndexOf(const std::string& Name) const;
  // True when an item with that name exists whose action is not iaDelete.
  bool IsActiveDuplicate(const std::string& Name) const;
  void Delete(int Index);
  // Gives the item at Index a new stored name and moves it to that name's chain.
  void Rename(int Index, const std::string& NewName);
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  TCvArchiveItem& Item(int Index) const { return *FItems.at(static_cast<size_t>(Index)); }

private:
  void Unlink(TCvArchiveItem* Target);
  TCodePageText FPage;
  std::vector<std::unique_ptr<TCvArchiveItem>> FItems;
  std::vector<TCvArchiveItem*> FBuckets;
};
