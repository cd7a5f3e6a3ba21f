// Items, ZIP items and the hashed item list.
#include "ArchiveItems.h"

#include <algorithm>

#include "CodePages.h"
#include "StoredNames.h"

std::string TCvZipItem::StoredName() const {
  // Names written in the ANSI code page say so in the upper byte of "version made by", and
  // UTF-8 names in their flag: under the UTF-8 system code page such a name is already in
  // the ANSI one.
  if (FRecord.NameIsOem() && FileApisAreAnsi()) return OemTextToAnsi(FRecord.FileName());
  return FRecord.FileName();
}

void TCvZipItem::SetStoredName(const std::string& Value) { SetStoredName(Value, SystemCodePage()); }

void TCvZipItem::SetStoredName(const std::string& Value, const TCodePageText& Page) {
  FStoredName = Value;
  FRecord.SetFileName(Value);
  // The flag goes with the name: a renamed entry gets or loses it with its new name.
  if (StoredNameIsMarkedUtf8(Value, Page)) {
    FRecord.GeneralPurposeBitFlag |= ZipFlagUtf8Name;
  } else {
    FRecord.GeneralPurposeBitFlag &= static_cast<uint16_t>(~ZipFlagUtf8Name);
  }
}

void TCvZipItem::SetUncompressedSize(uint32_t Value) {
  FUncompressedSize = Value;
  FRecord.UncompressedSize = Value;
}

TCvArchiveList::TCvArchiveList(const TCodePageText& Page) : FPage(Page), FBuckets(BucketCount, nullptr) {}

uint32_t TCvArchiveList::Bucket(const std::string& Name, const TCodePageText& Page) {
  // Folded as SameName folds (a to z only, where they are characters of one byte): names
  // that SameName finds equal land in one bucket, with no copy of the name and no call to
  // the system for each of the three look-ups that adding an item makes.
  uint32_t H = 0;
  for (size_t I = 0; I < Name.size();) {
    const size_t Length = Page.CharLengthAt(Name, I);
    for (const size_t End = I + Length; I < End; ++I) {
      char C = Name[I];
      if (Length == 1 && C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
      H = (H << 4) + static_cast<uint8_t>(C);
      uint32_t G = H & 0xF0000000u;
      if (G != 0) H ^= G >> 24;
      H &= ~G;
    }
  }
  return H % BucketCount;
}

bool TCvArchiveList::SameName(const std::string& A, const std::string& B, const TCodePageText& Page) {
  return SameIgnoringAsciiCase(A, B, Page);
}

void TCvArchiveList::Add(std::unique_ptr<TCvArchiveItem> Item) {
  uint32_t B = Bucket(Item->StoredName(), FPage);
  Item->NextInBucket = FBuckets[B];
  FBuckets[B] = Item.get();
  FItems.push_back(std::move(Item));
}

int TCvArchiveList::IndexOf(const std::string& Name) const {
  for (TCvArchiveItem* I = FBuckets[Bucket(Name, FPage)]; I; I = I->NextInBucket) {
    if (SameName(I->StoredName(), Name, FPage)) {
      auto It = std::find_if(FItems.begin(), FItems.end(), [I](const auto& P) { return P.get() == I; });
      return static_cast<int>(It - FItems.begin());
    }
  }
  return -1;
}

bool TCvArchiveList::IsActiveDuplicate(const std::string& Name) const {
  for (TCvArchiveItem* I = FBuckets[Bucket(Name, FPage)]; I; I = I->NextInBucket) {
    if (I->Action != iaDelete && SameName(I->StoredName(), Name, FPage)) return true;
  }
  return false;
}

void TCvArchiveList::Unlink(TCvArchiveItem* Target) {
  auto UnlinkFrom = [Target](TCvArchiveItem*& Head) {
    TCvArchiveItem** Link = &Head;
    while (*Link && *Link != Target) Link = &(*Link)->NextInBucket;
    if (!*Link) return false;
    *Link = Target->NextInBucket;
    Target->NextInBucket = nullptr;
    return true;
  };
  // An item whose name changed behind the list's back sits in the chain of its old name:
  // look there too, so that no chain keeps a link to a freed item.
  if (!UnlinkFrom(FBuckets[Bucket(Target->StoredName(), FPage)])) {
    for (TCvArchiveItem*& Head : FBuckets) {
      if (UnlinkFrom(Head)) break;
    }
  }
}

void TCvArchiveList::Delete(int Index) {
  Unlink(&Item(Index));
  FItems.erase(FItems.begin() + Index);
}

void TCvArchiveList::Rename(int Index, const std::string& NewName) {
  TCvArchiveItem* Target = &Item(Index);
  Unlink(Target);
  Target->SetStoredName(NewName);
  uint32_t B = Bucket(NewName, FPage);
  Target->NextInBucket = FBuckets[B];
  FBuckets[B] = Target;
}

void TCvArchiveList::Clear() {
  FItems.clear();
  std::fill(FBuckets.begin(), FBuckets.end(), nullptr);
}
