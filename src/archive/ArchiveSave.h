// Compression of single items for the save: the routines the archive component installs
// as the ZIP archive's compression callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ArchiveErrors.h"
#include "FileReplacement.h"
#include "FileStream.h"
#include "Streams.h"
#include "ZipArchive.h"

// Where compressing one item reports its progress: the archive's item progress handlers,
// or a record of the steps that the save passes on to them later.
class TCvItemProgress {
public:
  virtual ~TCvItemProgress() = default;
  // A step of the deflater's progress; may throw to stop it.
  virtual void Deflating(int32_t Percent) = 0;
  // A step of copying data stored as it is; setting Abort stops the item.
  virtual void Storing(uint8_t Percent, bool& Abort) = 0;
};

// How one item is compressed: the archive's settings, and where progress goes.
// KeepMemorySource: an item that ends stored from a memory stream is not copied: its
// stored data is the source itself (see CompressToStream).
struct TCvItemCompression {
  TCvZipSupportedMethod Method;
  TCvZipDeflationOption Deflation;
  TCvItemProgress& Progress;
  bool KeepMemorySource = false;
};

// Compresses the item's disk file (read while others may read but not write it) into
// ItemStream, with its attributes, size and last-write time.
void InsertFile(TCvZipArchive& Archive, TCvZipItem& Item, TStream& ItemStream);

// Compresses Source into ItemStream: deflated, stored, or the smaller of both, as the
// archive's settings say.
void CompressStream(TCvZipArchive& Archive, TCvZipItem& Item, TStream& ItemStream, TStream& Source);

// When a file was last changed: the times the system sets when it is written (last write)
// or changed in any way (change). A file rewritten at the same size has other times; a
// program that sets the last-write time back cannot set the change time. (One question
// to the system: a save asks it for every file.)
struct TCvFileStamp {
  int64_t LastWriteTime = 0;
  int64_t ChangeTime = 0;
  bool operator==(const TCvFileStamp&) const = default;
};

// The stamp of the open File; false when the system cannot tell.
bool FileStampOf(TFileStream& File, TCvFileStamp& Stamp);

// The steps of InsertFile: opens the item's disk file from the current folder, and sets
// the item's attributes, size and last-write time from it; Opened gets the file's stamp.
// A file that another program has open is tried again as SettingsFileHold says, with Pause
// between the tries (the thread sleeps without one); the last failure is raised. Any other
// failure is final at once.
std::unique_ptr<TFileStream> OpenItemFile(TCvZipItem& Item, const THoldPause& Pause, TCvFileStamp& Opened);
// Raised when a file gives other bytes than the size found at its opening promised: it
// changed while it was read, and an entry of it would not match what it holds.
class ECvFileChanged : public ECvException {
public:
  explicit ECvFileChanged(const std::string& Path) : ECvException("The file \"" + Path + "\" changed while it was read") {}
};
// Raised for a file (What: "The file \"X\"") or data larger than MaxItemSize.
class ECvFileTooLarge : public ECvException {
public:
  explicit ECvFileTooLarge(const std::string& What);
};

// An item's open file read as it was at its opening: exactly Size bytes (the size
// OpenItemFile found),
// however it grows meanwhile. Reading raises ECvFileChanged when the file ends before that;
// CheckUnchanged raises it when the file's stamp is another by now (its size, or its times:
// a file rewritten at the same size while it was read holds parts of two versions).
class TCvOpenedFileSource : public TStream {
public:
  TCvOpenedFileSource(TFileStream& File, int64_t Size, const TCvFileStamp& Opened)
      : FFile(File), FOpened(Opened), FSize(Size) {}
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  int64_t Size() override { return FSize; }
  void CheckUnchanged();

private:
  TFileStream& FFile;
  TCvFileStamp FOpened;
  int64_t FSize;
  int64_t FPosition = 0;
};

// Compresses Source into Compressed, an empty stream, and sets the item's method, flags,
// size and CRC-32; FinishedInPlace then sets the fields that the compressed data give.
// True when How.KeepMemorySource is set, Source is a TMemoryStream and the item ends
// stored: then Compressed is left empty and the whole of Source is the item's data, with
// the same fields and progress steps as a copy would give.
bool CompressToStream(const TCvItemCompression& How, TCvZipItem& Item, TStream& Source, TStream& Compressed);
void FinishedInPlace(TCvZipItem& Item, TStream& Compressed);

// The largest file the archive takes: sizes and offsets are 32-bit, and every item passes
// through a work stream of at most 2^31 - 1 bytes.
constexpr int64_t MaxItemSize = 0x7FFFFFFF - 0x10000;
// The limit as messages say it: a file "larger than 2,147,418,111 bytes".
constexpr char MaxItemSizeText[] = "larger than 2,147,418,111 bytes";
static_assert(MaxItemSize == 2147418111, "MaxItemSizeText names the limit");
