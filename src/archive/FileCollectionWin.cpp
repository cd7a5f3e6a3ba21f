// Turning mask lists into items, adding single items with their duplicate handling
// (refuse, freshen, replace), moving items, and the base form of stored names.
#include <windows.h>

#include <algorithm>
#include <map>

#include "Archive.h"
#include "ArchiveErrors.h"
#include "CodePages.h"
#include "ArchiveSave.h"
#include "FileMasks.h"
#include "FileStream.h"
#include "Files.h"
#include "Handles.h"
#include "Paths.h"
#include "StoredNames.h"
#include "SystemErrors.h"
#include "ZipArchive.h"
#include "TextCompare.h"

namespace {
// An entry is skipped when it carries the hidden, system, volume-label or directory
// attribute and Attributes does not allow it.
bool Allowed(DWORD EntryAttributes, uint32_t Attributes) {
  const uint32_t Excluding = faHidden | faSysFile | faVolumeID | faDirectory;
  return (EntryAttributes & Excluding & ~Attributes) == 0;
}

struct TFolderEntry {
  std::string Name;  // in the ANSI code page; '?' where the page lacks a character
  DWORD Attributes;
  std::string NameOnDisk;  // UTF-8, only when Name is not exactly the name on disk
  int64_t Size;
};

// A file found by a search: its path as the ANSI functions take it, and the real path in
// UTF-8 when a name along it is not exact.
struct TFoundFile {
  std::string Path;
  std::string PathOnDisk;
  int64_t Size;
};

// The entries of the folders one collection searches, each folder listed once: a mask list
// names the same folder many times, and listing a folder is the costly part of a search.
class TFolderListings {
public:
  // Every entry of the folder FolderPart ("" for the current folder), in the system's order.
  // The listing is by the names' own (wide) characters; see ExactAnsiOf.
  const std::vector<TFolderEntry>& EntriesOf(const std::string& FolderPart) {
    auto Found = FListings.find(FolderPart);
    if (Found != FListings.end()) return Found->second;
    std::vector<TFolderEntry>& Entries = FListings[FolderPart];
    WIN32_FIND_DATAW Data;
    TFindHandle Find(FindFirstFileW((WideOf(FolderPart, CP_ACP) + L"*").c_str(), &Data));
    if (!Find) return Entries;
    do {
      bool Exact = true;
      const int64_t Size = (static_cast<int64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow;
      TFolderEntry Entry{ExactAnsiOf(Data.cFileName, Exact), Data.dwFileAttributes, std::string(), Size};
      if (!Exact) Entry.NameOnDisk = Utf8Of(Data.cFileName);
      Entries.push_back(std::move(Entry));
    } while (FindNextFileW(Find.Get(), &Data));
    return Entries;
  }

private:
  std::map<std::string, std::vector<TFolderEntry>> FListings;
};

// A name a Win32 path cannot reach: the system drops a final dot or space from every
// path it is given, so "b.ini." would open "b.ini".
bool EndsInDotOrSpace(const std::string& Name) {
  return !Name.empty() && (Name.back() == '.' || Name.back() == ' ') && Name != "." && Name != "..";
}

void FindFiles(const std::string& Mask, uint32_t Attributes, std::vector<TFoundFile>& List, bool Recurse,
               TFolderListings& Listings) {
  const std::string Folder = MaskFolderPart(Mask);
  const std::string Pattern = MaskNamePattern(Mask);
  // Every entry of the folder, matched against the pattern by its long name: the system's
  // own search would also match 8.3 names ('*.HTM' finding 'page.html').
  for (const TFolderEntry& Entry : Listings.EntriesOf(Folder)) {
    if (Allowed(Entry.Attributes, Attributes) && MatchesMaskIgnoringCase(Entry.Name, Pattern)) {
      List.push_back(
          {Folder + Entry.Name, Entry.NameOnDisk.empty() ? std::string() : Utf8Of(WideOf(Folder, CP_ACP)) + Entry.NameOnDisk,
           Entry.Size});
    }
  }
  if (!Recurse) return;
  const std::string SubFolder = Folder.empty() ? Folder : IncludeTrailingBackslash(Folder);
  std::vector<std::string> Folders;
  for (const TFolderEntry& Entry : Listings.EntriesOf(SubFolder)) {
    if (Entry.Name == "." || Entry.Name == "..") continue;
    // A folder whose name the ANSI functions cannot reach exactly is not searched: its path
    // would lead into another folder.
    if (!Entry.NameOnDisk.empty() || EndsInDotOrSpace(Entry.Name)) continue;
    if ((Entry.Attributes & FILE_ATTRIBUTE_DIRECTORY) && Allowed(Entry.Attributes, Attributes | faDirectory)) {
      Folders.push_back(Entry.Name);
    }
  }
  for (const std::string& Name : Folders) FindFiles(SubFolder + Name + "\\" + Pattern, Attributes, List, true, Listings);
}

void FindFileList(const std::string& MaskList, uint32_t Attributes, std::vector<TFoundFile>& List, bool Recurse,
                  TFolderListings& Listings) {
  for (const std::string& Mask : SplitMaskList(MaskList)) {
    if (!Mask.empty()) FindFiles(Mask, Attributes, List, Recurse, Listings);
  }
}

}  // namespace

void TCvArchive::AddFilesByMask(const std::string& FileMask, const std::string& ExclusionMask, uint32_t SearchAttr) {
  CheckValid();
  const bool Wild = FileMask.find_first_of("*?") != std::string::npos;
  const bool Absolute = HasDriveOrNetworkPart(FileMask);
  std::string Inclusions = FileMask, Exclusions = ExclusionMask;
  Inclusions = ReplaceSeparators(std::move(Inclusions), '/', '\\');
  Exclusions = ReplaceSeparators(std::move(Exclusions), '/', '\\');

  // Relative masks, and the full paths items get, are resolved against the base folder.
  TCurrentFolder Folder(Absolute ? std::string() : FBaseDirectory);
  const uint32_t Attributes = SearchAttr & ~static_cast<uint32_t>(faDirectory);
  const bool Recurse = FStoreOptions.Contains(soRecurse);
  std::vector<TFoundFile> Excluded, Included;
  TFolderListings Listings;
  if (!Exclusions.empty()) FindFileList(Exclusions, Attributes, Excluded, Recurse, Listings);
  FindFileList(Inclusions, Attributes, Included, Recurse, Listings);

  for (const TFoundFile& Found : Included) {
    const std::string& Path = Found.Path;
    bool IsExcluded = std::any_of(Excluded.begin(), Excluded.end(),
                                  [&](const TFoundFile& E) { return SameTextIgnoringCase(E.Path, Path); });
    if (IsExcluded) continue;
    const std::string Compared = Wild ? JoinPath(FBaseDirectory, Path) : Path;
    if (Compared == FArchiveName) continue;  // never the archive itself
    std::unique_ptr<TCvArchiveItem> Item = CreateItem(Path);
    Item->NameOnDisk = Found.PathOnDisk;
    Item->ListedSize = Found.Size;
    AddItem(std::move(Item));
  }
}

void TCvArchive::AddItem(std::unique_ptr<TCvArchiveItem> Item) {
  CheckValid();
  if (PathLengthOf(Item->DiskPath) >= MAX_PATH) {
    // Longer paths do not fit the system's path buffers, which it counts in UTF-16 units
    // (a character of a double-byte page is one, of up to four UTF-8 bytes one or two):
    // refuse the file, keep collecting.
    ReportFailure(Item.get(), ptAdd,
                  std::make_exception_ptr(EInOutError("The path \"" + Item->DiskPath + "\" is too long",
                                                      ERROR_FILENAME_EXCED_RANGE)),
                  true);
    return;
  }
  if (Item->ListedSize > MaxItemSize) {
    // Found now rather than when the save reaches it, after compressing all before it.
    ReportFailure(Item.get(), ptAdd, std::make_exception_ptr(ECvFileTooLarge("The file \"" + Item->DiskPath + "\"")), true);
    return;
  }
  if (!Item->NameOnDisk.empty() || Item->DiskPath.find('?') != std::string::npos) {
    // The file search shows "?" for a character the system code page cannot hold, and no
    // file can be opened by such a name: refuse it by its cause, before it can take the
    // place of another file that the same question marks stand for.
    ReportFailure(Item.get(), ptAdd, std::make_exception_ptr(ECvNameNotInCodePage()), false, ecCorvala,
                  CvErrNameNotInCodePage);
    return;
  }
  const std::string Name = Item->StoredName();
  if (EndsInDotOrSpace(Name)) {
    // Opened by its path, "b.ini." would give b.ini's bytes under another entry's name.
    ReportFailure(Item.get(), ptAdd, std::make_exception_ptr(ECvNameEndsInDotOrSpace()), false, ecCorvala,
                  CvErrNameEndsInDotOrSpace);
    return;
  }
  if (IsDeviceName(Name)) {
    // Opened by its path, "nul.ini" would be the device NUL: an empty entry, or an error.
    ReportFailure(Item.get(), ptAdd, std::make_exception_ptr(ECvNameOfADevice()), false, ecCorvala, CvErrNameOfADevice);
    return;
  }
  if (FItems.IsActiveDuplicate(Name)) {
    if (FStoreOptions.Contains(soFreshen)) {
      FreshenItem(*Item);
    } else if (FStoreOptions.Contains(soReplace)) {
      ReplaceItem(*Item);
    } else {
      ReportFailure(Item.get(), ptAdd, std::make_exception_ptr(ECvDuplicateName()), false, ecCorvala,
                    CvErrDuplicateName);
    }
    return;
  }
  bool Confirm = true;
  DoConfirmProcessItem(Item.get(), ptAdd, Confirm);
  if (!Confirm) return;
  TLockGuard Guard(*this);
  Item->Action = iaAdd;
  FItems.Add(std::move(Item));
  FIsDirty = true;
  if (FAutoSave) Save();
}

std::string TCvArchive::ResolveDiskPath(const TCvArchiveItem& Item) {
  std::string Stored = Item.StoredName();
  std::string Result;
  if (FStoreOptions.Contains(soRecurse) && NextSeparatorOf(Stored, 0, "\\/:") == std::string::npos) {
    TCurrentFolder Folder(FBaseDirectory);
    std::vector<TFoundFile> Found;
    TFolderListings Listings;
    FindFiles(Stored, faAnyFile & ~static_cast<uint32_t>(faDirectory), Found, true, Listings);
    Result = Found.empty() ? std::string() : JoinPath(FBaseDirectory, Found.front().Path);
  } else if (!FBaseDirectory.empty()) {
    Result = JoinPath(FBaseDirectory, Stored);
  } else if (HasDriveOrNetworkPart(Item.DiskPath)) {
    Result = Item.DiskPath;
  } else {
    Result = Stored;
  }
  return ReplaceSeparators(std::move(Result), '/', '\\');
}

void TCvArchive::FreshenItem(TCvArchiveItem& NewItem) {
  int Index = FItems.IndexOf(NewItem.StoredName());
  if (Index < 0) return;
  TCvArchiveItem& Existing = FItems.Item(Index);
  if (HasDriveOrNetworkPart(NewItem.DiskPath)) Existing.DiskPath = NewItem.DiskPath;
  if (Existing.Action != iaNone) Save();
  TLockGuard Guard(*this);
  Existing.DiskPath = ResolveDiskPath(Existing);
  bool Changed = false;
  try {
    TCurrentFolder Folder(FBaseDirectory);
    TFileStream File(Existing.DiskPath, fmOpenRead | fmShareDenyWrite);
    FILETIME Write, Local;
    WORD Date = 0, Time = 0;
    GetFileTime(File.Handle(), nullptr, nullptr, &Write);
    FileTimeToLocalFileTime(&Write, &Local);
    FileTimeToDosDateTime(&Local, &Date, &Time);
    if (Date == Existing.LastModFileDate() && Time == Existing.LastModFileTime()) {
      Changed = File.Size() != static_cast<int64_t>(Existing.UncompressedSize());
    } else {
      Changed = true;
    }
  } catch (...) {
    ReportFailure(&Existing, ptFreshen, std::current_exception(), true);
    Changed = false;
  }
  if (!Changed) return;
  bool Confirm = true;
  DoConfirmProcessItem(&Existing, ptFreshen, Confirm);
  if (!Confirm) return;
  Existing.Action = iaFreshen;
  FIsDirty = true;
  if (FAutoSave) Save();
}

void TCvArchive::ReplaceItem(TCvArchiveItem& NewItem) {
  int Index = FItems.IndexOf(NewItem.StoredName());
  if (Index < 0) return;
  TCvArchiveItem& Existing = FItems.Item(Index);
  if (Existing.Action != iaNone) Save();
  TLockGuard Guard(*this);
  Existing.DiskPath = ResolveDiskPath(Existing);
  bool Confirm = true;
  DoConfirmProcessItem(&Existing, ptReplace, Confirm);
  if (!Confirm) return;
  Existing.Action = iaReplace;
  FIsDirty = true;
  if (FAutoSave) Save();
}

void TCvArchive::MoveItem(TCvArchiveItem& Item, const std::string& NewName) {
  CheckValid();
  const std::string Stored = MakeStoredName(NewName);
  for (int I = 0; I < Count(); ++I) {
    TCvArchiveItem& Other = FItems.Item(I);
    if (&Other != &Item && Other.Action != iaDelete && TCvArchiveList::SameName(Other.StoredName(), Stored)) {
      ReportFailure(&Item, ptMove, std::make_exception_ptr(ECvDuplicateName()), false, ecCorvala, CvErrDuplicateName);
      return;
    }
  }
  bool Confirm = true;
  DoConfirmProcessItem(&Item, ptMove, Confirm);
  if (!Confirm) return;
  TLockGuard Guard(*this);
  for (int I = 0; I < Count(); ++I) {
    if (&FItems.Item(I) == &Item) FItems.Rename(I, Stored);
  }
  Item.Action = iaMove;
  FIsDirty = true;
  if (FAutoSave) Save();
}

std::string TCvArchive::MakeStoredName(const std::string& Path) {
  std::string Name = Path;
  if (FDOSMode) {
    bool Rooted = (Name.size() > 1 && Name[1] == ':') || (!Name.empty() && Name[0] == '\\');
    if (!FBaseDirectory.empty() && !Rooted) Name = JoinPath(FBaseDirectory, Name);
    Name = ShortPathOf(Name);
  }
  if (FStoreOptions.Contains(soStripDrive)) Name = StripDrive(Name);
  if (!Name.empty() && Name[0] == '\\') Name.erase(0, 1);
  if (FStoreOptions.Contains(soStripPath)) {
    const size_t Last = LastSeparatorOf(Name, "\\");
    if (Last != std::string::npos) Name.erase(0, Last + 1);
  }
  if (FStoreOptions.Contains(soRemoveDots)) {
    while (Name.rfind("..\\", 0) == 0) Name.erase(0, 3);
  }
  return Name;
}
