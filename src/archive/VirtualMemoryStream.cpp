// The paged work stream: page list, least-recently-used replacement, reads, writes,
// seeks and size changes. The swap file itself is platform glue (TCvVMSSwapFile).
//
// Invariant that keeps gaps zero: every byte at or beyond the size is zero in the copy of
// its page that counts (the page in memory, else the swap file's copy when FInSwap marks
// one, else nothing, which reads as zeros). Writes only put bytes below the new size, and a
// smaller size clears the tail of the page it cuts and forgets the pages beyond it.
#include "VirtualMemoryStream.h"

#include <algorithm>
#include <cstring>

#include "ArchiveErrors.h"
#include "Exceptions.h"

namespace {
[[noreturn]] void RaiseStreamFull() {
  throw ECvZipStreamFull(CvErrZipStreamFull,
                         CvErrorMessage(CvErrZipStreamFull) + " - the work stream cannot grow beyond 2147483647 bytes");
}
}  // namespace

TCvVirtualMemoryStream::TCvVirtualMemoryStream(const std::string& SwapFolder, int32_t MemoryBudget)
    : FSwapFolder(SwapFolder) {
  SetMemoryBudget(MemoryBudget);
  auto First = std::make_unique<TPage>();  // value-initialised: all zeros
  First->Offset = 0;
  First->Stamp = 0;
  First->Changed = false;
  FPages.push_back(std::move(First));
}

TCvVirtualMemoryStream::~TCvVirtualMemoryStream() = default;

int32_t TCvVirtualMemoryStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0 || FPosition >= FSize) return 0;
  int32_t Total = static_cast<int32_t>(std::min<int64_t>(Count, FSize - FPosition));
  uint8_t* Target = static_cast<uint8_t*>(Buffer);
  int32_t Left = Total;
  while (Left > 0) {
    int32_t InPage = static_cast<int32_t>(FPosition % PageSize);
    int32_t N = std::min(Left, PageSize - InPage);
    TPage& Page = AccessPage(static_cast<int32_t>(FPosition - InPage));
    std::memcpy(Target, Page.Data + InPage, static_cast<size_t>(N));
    Target += N;
    Left -= N;
    FPosition += N;
  }
  return Total;
}

int32_t TCvVirtualMemoryStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  if (FPosition + Count > MaxSize) RaiseStreamFull();
  const uint8_t* Source = static_cast<const uint8_t*>(Buffer);
  int32_t Left = Count;
  while (Left > 0) {
    int32_t InPage = static_cast<int32_t>(FPosition % PageSize);
    int32_t N = std::min(Left, PageSize - InPage);
    TPage& Page = AccessPage(static_cast<int32_t>(FPosition - InPage));
    std::memcpy(Page.Data + InPage, Source, static_cast<size_t>(N));
    Page.Changed = true;
    Source += N;
    Left -= N;
    FPosition += N;
    // Grown page by page, so that a swap error in the middle leaves no written bytes
    // beyond the size (they would break the zero gap of a later write).
    if (FPosition > FSize) FSize = FPosition;
  }
  return Count;
}

int64_t TCvVirtualMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t Base;
  switch (Origin) {
    case soBeginning: Base = 0; break;
    case soCurrent: Base = FPosition; break;
    case soEnd: Base = FSize; break;
    default: throw ECvVMSInvalidOrigin(static_cast<int>(Origin));
  }
  // Compared before adding, so that no offset can overflow into a valid-looking position.
  if (Offset < -Base) throw EStreamError("VMS: seek before the start of the stream");
  if (Offset > MaxSize - Base) RaiseStreamFull();
  FPosition = Base + Offset;
  return FPosition;
}

void TCvVirtualMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError("Invalid stream size");
  if (NewSize > MaxSize) RaiseStreamFull();
  if (NewSize < FSize) {
    // The page cut by the new size keeps bytes beyond it; clear them first (a fault here
    // may raise a swap error, and then nothing has changed yet).
    int32_t InPage = static_cast<int32_t>(NewSize % PageSize);
    if (InPage != 0) {
      TPage& Cut = AccessPage(static_cast<int32_t>(NewSize - InPage));
      std::memset(Cut.Data + InPage, 0, static_cast<size_t>(PageSize - InPage));
      Cut.Changed = true;
    }
    // Drop the pages that lie wholly beyond the new size, in memory and in the swap file.
    int64_t KeptPages = (NewSize + PageSize - 1) / PageSize;
    auto FirstDropped = std::lower_bound(FPages.begin(), FPages.end(), KeptPages * PageSize,
                                         [](const std::unique_ptr<TPage>& P, int64_t Off) { return P->Offset < Off; });
    for (auto It = FirstDropped; It != FPages.end(); ++It) {
      if (It->get() == FLastPage) FLastPage = nullptr;
    }
    FPages.erase(FirstDropped, FPages.end());
    if (static_cast<int64_t>(FInSwap.size()) > KeptPages) FInSwap.resize(static_cast<size_t>(KeptPages));
  }
  FSize = NewSize;
  if (FPosition > FSize) FPosition = FSize;
}

void TCvVirtualMemoryStream::SetMemoryBudget(int32_t Bytes) {
  int64_t Pages = (std::max<int64_t>(Bytes, 0) + PageSize - 1) / PageSize;
  // At least one page: a page fault needs a slot to bring the page into.
  FMaxPages = static_cast<int32_t>(std::clamp<int64_t>(Pages, 1, MaxPagesInMemory));
  while (static_cast<int32_t>(FPages.size()) > FMaxPages) EvictLeastRecentlyUsed();
}

std::vector<int32_t> TCvVirtualMemoryStream::PageOffsetsInMemory() const {
  std::vector<int32_t> Result;
  Result.reserve(FPages.size());
  for (const auto& Page : FPages) Result.push_back(Page->Offset);
  return Result;
}

TCvVirtualMemoryStream::TPage& TCvVirtualMemoryStream::AccessPage(int32_t PageOffset) {
  TPage* Page = FLastPage;
  if (Page == nullptr || Page->Offset != PageOffset) {
    int32_t Index = FindPage(PageOffset);
    Page = Index >= 0 ? FPages[static_cast<size_t>(Index)].get() : &FaultIn(PageOffset);
  }
  Touch(*Page);
  FLastPage = Page;
  return *Page;
}

int32_t TCvVirtualMemoryStream::FindPage(int32_t PageOffset) const {
  int32_t Count = static_cast<int32_t>(FPages.size());
  if (Count > 3) {
    int32_t Low = 0, High = Count - 1;
    while (Low <= High) {
      int32_t Middle = Low + (High - Low) / 2;
      int32_t Offset = FPages[static_cast<size_t>(Middle)]->Offset;
      if (Offset == PageOffset) return Middle;
      if (Offset < PageOffset) Low = Middle + 1;
      else High = Middle - 1;
    }
    return -1;
  }
  for (int32_t I = 0; I < Count; ++I) {
    if (FPages[static_cast<size_t>(I)]->Offset == PageOffset) return I;
  }
  return -1;
}

TCvVirtualMemoryStream::TPage& TCvVirtualMemoryStream::FaultIn(int32_t PageOffset) {
  std::unique_ptr<TPage> Slot;
  // Normally one eviction; more only when an earlier lowering of the budget stopped at a
  // swap error and left more pages than allowed.
  while (static_cast<int32_t>(FPages.size()) >= FMaxPages) Slot = EvictLeastRecentlyUsed();
  if (!Slot) Slot.reset(new TPage);
  Slot->Offset = PageOffset;
  Slot->Stamp = 0;
  Slot->Changed = false;
  // On a read error the slot is freed; the evicted page is safe in the swap file.
  LoadFromSwap(*Slot);
  auto Where = std::lower_bound(FPages.begin(), FPages.end(), PageOffset,
                                [](const std::unique_ptr<TPage>& P, int32_t Off) { return P->Offset < Off; });
  return **FPages.insert(Where, std::move(Slot));
}

std::unique_ptr<TCvVirtualMemoryStream::TPage> TCvVirtualMemoryStream::EvictLeastRecentlyUsed() {
  size_t Victim = 0;
  for (size_t I = 1; I < FPages.size(); ++I) {
    if (FPages[I]->Stamp < FPages[Victim]->Stamp) Victim = I;
  }
  // Written out before it leaves the list: a swap error keeps the page, and its data, in memory.
  if (FPages[Victim]->Changed) SaveToSwap(*FPages[Victim]);
  std::unique_ptr<TPage> Slot = std::move(FPages[Victim]);
  FPages.erase(FPages.begin() + static_cast<std::ptrdiff_t>(Victim));
  if (FLastPage == Slot.get()) FLastPage = nullptr;
  return Slot;
}

void TCvVirtualMemoryStream::SaveToSwap(TPage& Page) {
  if (!FSwapFile) FSwapFile = std::make_unique<TCvVMSSwapFile>(FSwapFolder);
  FSwapFile->WriteAt(Page.Offset, Page.Data, PageSize);
  size_t Index = static_cast<size_t>(Page.Offset / PageSize);
  if (FInSwap.size() <= Index) FInSwap.resize(Index + 1, false);
  FInSwap[Index] = true;
  Page.Changed = false;
}

void TCvVirtualMemoryStream::LoadFromSwap(TPage& Page) {
  size_t Index = static_cast<size_t>(Page.Offset / PageSize);
  if (Index < FInSwap.size() && FInSwap[Index]) {
    FSwapFile->ReadAt(Page.Offset, Page.Data, PageSize);
  } else {
    std::memset(Page.Data, 0, PageSize);
  }
}

void TCvVirtualMemoryStream::Touch(TPage& Page) {
  // Stamps only order the pages; when the counter would overflow, everything restarts
  // at 0 and the order is rebuilt by the accesses that follow.
  if (++FUseCounter == INT32_MAX) {
    FUseCounter = 0;
    for (auto& Each : FPages) Each->Stamp = 0;
  }
  Page.Stamp = FUseCounter;
}
