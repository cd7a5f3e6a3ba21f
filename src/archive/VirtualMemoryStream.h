// The paged work stream in which the archive save assembles the archive: a seekable
// read-write stream of 32-bit size and position that keeps a fixed number of 4096-byte
// pages in memory and spills the least recently used ones to its own swap file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Streams.h"

// The swap file of one stream: a new unique file with the prefix "VMS", written and read
// in whole pages at the file offset equal to the page's stream offset. The platform files
// (VirtualMemoryStreamWin.cpp, VirtualMemoryStreamNative.cpp) implement it.
class TCvVMSSwapFile {
public:
  // Creates and opens the file in Folder when that names an existing folder, else in the
  // system's temporary folder. Raises ECvVMSErrorOpenSwap (after deleting a file it
  // created) when the file cannot be created or opened.
  explicit TCvVMSSwapFile(const std::string& Folder);
  // Closes and deletes the file.
  ~TCvVMSSwapFile();
  TCvVMSSwapFile(const TCvVMSSwapFile&) = delete;
  TCvVMSSwapFile& operator=(const TCvVMSSwapFile&) = delete;

  const std::string& FileName() const { return FFileName; }

  // Exactly Count bytes at Offset; a failed positioning raises ECvVMSSeekFail, a short
  // transfer ECvVMSWriteFail / ECvVMSReadFail with Count and the file name.
  void WriteAt(int64_t Offset, const uint8_t* Buffer, int32_t Count);
  void ReadAt(int64_t Offset, uint8_t* Buffer, int32_t Count);

private:
  struct TNative;  // the platform's open file
  std::string FFileName;
  std::unique_ptr<TNative> FNative;
};

class TCvVirtualMemoryStream : public TStream {
public:
  static constexpr int32_t PageSize = 4096;
  static constexpr int32_t DefaultMemoryBudget = 102400;  // 25 pages
  static constexpr int32_t MaxPagesInMemory = 256;         // 1 MiB
  // The largest size and position: both are 32-bit signed.
  static constexpr int64_t MaxSize = INT32_MAX;

  // An empty stream with one zero-filled page for offset 0 in memory and no swap file.
  // SwapFolder: where the swap file goes; empty or not an existing folder means the
  // system's temporary folder.
  explicit TCvVirtualMemoryStream(const std::string& SwapFolder = std::string(),
                                  int32_t MemoryBudget = DefaultMemoryBudget);
  // Frees the pages; the swap file is closed and deleted.
  ~TCvVirtualMemoryStream() override;

  // Reads never pass the size: at or beyond the end they return 0.
  int32_t Read(void* Buffer, int32_t Count) override;
  // Extends the size when the write passes the end; a gap behind the old end reads as
  // zeros. A write that would end beyond MaxSize raises ECvZipStreamFull and writes nothing.
  int32_t Write(const void* Buffer, int32_t Count) override;
  // Origin other than start, current or end: ECvVMSInvalidOrigin. A target before 0:
  // EStreamError; beyond MaxSize: ECvZipStreamFull. The position is unchanged on error.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // A smaller size drops the pages wholly beyond it, in memory and in the swap file; the
  // position is clamped to the size. Negative: EStreamError; beyond MaxSize: ECvZipStreamFull.
  void SetSize(int64_t NewSize) override;
  int64_t Size() override { return FSize; }

  const std::string& SwapFolder() const { return FSwapFolder; }
  // Takes effect when the swap file is created; an existing swap file stays where it is.
  void SetSwapFolder(const std::string& Value) { FSwapFolder = Value; }
  // The budget in bytes as applied: whole pages, at least 1, at most MaxPagesInMemory.
  int32_t MemoryBudget() const { return FMaxPages * PageSize; }
  // Rounds Bytes up to whole pages within 1..MaxPagesInMemory; when fewer pages are allowed
  // than are held, the least recently used ones are evicted (changed ones written out).
  void SetMemoryBudget(int32_t Bytes);

  // For observation: the swap file (empty name before it exists), the end of the furthest
  // page that the swap file holds, and the stream offsets of the pages in memory, ascending.
  bool HasSwapFile() const { return FSwapFile != nullptr; }
  std::string SwapFileName() const { return FSwapFile ? FSwapFile->FileName() : std::string(); }
  int64_t SwapSize() const { return static_cast<int64_t>(FInSwap.size()) * PageSize; }
  int32_t PagesInMemory() const { return static_cast<int32_t>(FPages.size()); }
  std::vector<int32_t> PageOffsetsInMemory() const;

private:
  struct TPage {
    int32_t Offset;  // stream offset of the page's first byte, a multiple of PageSize
    int32_t Stamp;   // use counter value at the last access; the lowest is evicted first
    bool Changed;    // written since it came into memory or was last saved to the swap file
    uint8_t Data[PageSize];
  };

  // The page holding stream offset PageOffset, brought into memory when needed, with its
  // use stamp renewed.
  TPage& AccessPage(int32_t PageOffset);
  // Index in FPages of the page at PageOffset, or -1.
  int32_t FindPage(int32_t PageOffset) const;
  // Brings the page at PageOffset into a free slot, or into the slot of the least
  // recently used page, and inserts it into the page list.
  TPage& FaultIn(int32_t PageOffset);
  // Removes the least recently used page from the list (written to the swap file first
  // when changed) and hands back its memory.
  std::unique_ptr<TPage> EvictLeastRecentlyUsed();
  // Writes a changed page to the swap file (creating it on first use) and clears Changed.
  void SaveToSwap(TPage& Page);
  // Fills a page from the swap file when it holds a copy, else with zeros.
  void LoadFromSwap(TPage& Page);
  void Touch(TPage& Page);

  std::string FSwapFolder;
  int32_t FMaxPages = DefaultMemoryBudget / PageSize;
  int64_t FSize = 0;
  int64_t FPosition = 0;
  int32_t FUseCounter = 0;
  // The pages in memory, sorted by stream offset; at most FMaxPages of them.
  std::vector<std::unique_ptr<TPage>> FPages;
  TPage* FLastPage = nullptr;  // the page used last, checked before the page list
  std::unique_ptr<TCvVMSSwapFile> FSwapFile;
  // One entry per page up to the furthest page written to the swap file (so its size
  // times PageSize is the swap size): true where the file holds that page's current
  // data. Pages dropped by a smaller size are cleared, so a later write beyond them
  // never brings their old bytes back into a gap that must read as zeros.
  std::vector<bool> FInSwap;
};
