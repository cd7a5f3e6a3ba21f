// ZIP items, stored names, and reading an existing ZIP file's central directory.
#include <windows.h>

#include "ArchiveErrors.h"
#include "CodePages.h"
#include "Paths.h"
#include "StoredNames.h"
#include "ZipDirectory.h"
#include "ZipArchive.h"

TCvZipArchive::TCvZipArchive(const std::string& FileName, uint16_t Mode) : TCvArchive(FileName, Mode) {}

TCvZipArchive::TCvZipArchive(TStream& Stream, const std::string& ArchiveName) : TCvArchive(Stream, ArchiveName) {}

// Asks the system for the 8.3 form of Path, retrying with a larger buffer until it fits. The path
// must exist: a missing file raises ECvFileNotFound, any other failure ECvException.
std::string ShortPathOf(const std::string& Path) {
  std::vector<char> Buffer(MAX_PATH);
  for (;;) {
    DWORD Length = GetShortPathNameA(Path.c_str(), Buffer.data(), static_cast<DWORD>(Buffer.size()));
    if (Length == 0) {
      DWORD Error = GetLastError();
      if (Error == ERROR_FILE_NOT_FOUND) throw ECvFileNotFound();
      throw ECvException(std::string("Path not found"));
    }
    if (Length < Buffer.size()) return std::string(Buffer.data(), Length);
    // On success the call returns the length without the final NUL, but when the buffer is too
    // small it returns the size needed with it. So a result of 300 against 260 characters grows
    // the buffer to 301, and the next pass returns 299.
    Buffer.resize(Length + 1);
  }
}

std::unique_ptr<TCvArchiveItem> TCvZipArchive::CreateItem(const std::string& Path) {
  auto Item = std::make_unique<TCvZipItem>();
  TCvZipDirectoryFileHeader& R = Item->Record();
  R.CompressionMethod = ZipMethodDeflated;
  R.GeneralPurposeBitFlag = 0;
  R.CompressedSize = 0;
  R.CRC32 = 0;
  R.RelativeOffsetOfLocalHeader = 0;
  // The full path against the current folder, which the collection has set to the base
  // folder. A path too long for the system's buffers is kept whole: AddItem refuses it.
  std::vector<char> Full(MAX_PATH);
  DWORD Length = GetFullPathNameA(Path.c_str(), static_cast<DWORD>(Full.size()), Full.data(), nullptr);
  if (Length >= Full.size()) {
    Full.resize(Length + 1);
    Length = GetFullPathNameA(Path.c_str(), static_cast<DWORD>(Full.size()), Full.data(), nullptr);
  }
  // When the system gives no full path, Path is kept as it came. The next line tests DiskPath, so
  // it must be set first.
  Item->DiskPath = (Length > 0 && Length < Full.size()) ? std::string(Full.data(), Length) : Path;
  R.VersionMadeBy = (!TCodePageText::IsAscii(Item->DiskPath) && FileApisAreAnsi()) ? (11 << 8) : 0;
  Item->SetStoredName(MakeStoredName(Path));
  return Item;
}

std::string TCvZipArchive::MakeStoredName(const std::string& Path) {
  std::string Source = Path;
  if (DOSMode()) {
    // "C:x" and "\x" both count as rooted and stay as they are; "a\b" gets the base directory put
    // before it, since the short name is looked up on disk.
    bool Rooted = (Source.size() > 1 && Source[1] == ':') || (!Source.empty() && Source[0] == '\\');
    if (!BaseDirectory().empty() && !Rooted) Source = IncludeTrailingBackslash(BaseDirectory()) + Source;
    Source = ShortPathOf(Source);
  }
  // A ZIP archive always strips the drive, and keeps the option set.
  SetStoreOptions(StoreOptions().Include(soStripDrive));
  return ZipStoredName(Source, StoreOptions());
}

// Fills FFooter and adds each item as the directory is read. The percentage needs
// FFooter.TotalEntries set before the first item arrives.
void TCvZipArchive::LoadArchive() {
  TZipDirectoryInfo Info;
  ReadZipDirectory(*Stream(), FFooter, Info, [this](std::unique_ptr<TCvZipItem> Item, int32_t Read) {
    Items().Add(std::move(Item));
    bool Abort = false;
    DoArchiveProgress(static_cast<uint8_t>(CvPercentage(Read, FFooter.TotalEntries)), Abort);
    if (Abort) {
      // Items added before the abort stay in the collection, so the status marks the archive
      // invalid before the exception leaves.
      SetStatus(stInvalid);
      throw ECvUserAbort();
    }
  });
  FCurrentDisk = FFooter.NumberOfThisDisk;
  SetSpanned(Info.Spanned);
  bool Abort = false;
  DoArchiveProgress(100, Abort);
  FStubSize = Info.StubSize;
  // Cleared last, so that adding the items above does not count as a change to save.
  SetIsDirty(false);
}
