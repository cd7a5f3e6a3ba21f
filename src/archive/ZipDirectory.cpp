// The central directory reader.
#include "ZipDirectory.h"

#include <algorithm>

#include "ArchiveErrors.h"

void ReadZipDirectory(TStream& Source, TCvZipDirectoryFileFooter& Footer, TZipDirectoryInfo& Info,
                      const std::function<void(std::unique_ptr<TCvZipItem> Item, int32_t Read)>& OnItem) {
  Info = TZipDirectoryInfo{};
  if (Source.Size() == 0) return;
  uint8_t First[4] = {};
  Source.SetPosition(0);
  if (Source.Read(First, 4) != 4) throw ECvZipInvalid();
  const uint32_t Lead = GetUInt32LE(First);
  // The first part of a set of several parts holds no central directory.
  if (Lead == ZipSpanMarker) throw ECvZipInvalid();
  Info.SelfExtracting = First[0] == 'M' && First[1] == 'Z';

  const int64_t EndRecord = FindEndOfCentralDirectory(Source);
  if (EndRecord < 0) throw ECvZipInvalid();
  Footer.LoadFromStream(Source);
  // The last part of a set is read when the whole directory lies in it; its entries'
  // data lie in other parts, so the archive is only listed, never rewritten.
  if (Footer.DiskWithCentralDirectory != Footer.NumberOfThisDisk) throw ECvZipInvalid();
  Info.Spanned = Footer.NumberOfThisDisk != 0;
  if (Info.Spanned) Info.SelfExtracting = false;
  if (Footer.CentralDirectoryOffset > EndRecord) throw ECvZipInvalid();

  Source.SetPosition(Footer.CentralDirectoryOffset);
  int32_t Read = 0;
  int64_t Smallest = EndRecord;
  while (Source.Position() < EndRecord) {
    auto Item = std::make_unique<TCvZipItem>();
    Item->Record().LoadFromStream(Source);
    if (Source.Position() > EndRecord) throw ECvZipInvalid();  // a record runs into the end record
    Item->Action = iaNone;
    Item->SetStoredName(Item->Record().FileName());
    std::string Disk = Item->StoredName();
    std::replace(Disk.begin(), Disk.end(), '/', '\\');
    Item->DiskPath = Disk;
    Smallest = std::min<int64_t>(Smallest, Item->Record().RelativeOffsetOfLocalHeader);
    OnItem(std::move(Item), ++Read);
  }
  if (Info.SelfExtracting) Info.StubSize = Smallest;
}
