// The central directory reader.
#include "ZipDirectory.h"

#include <algorithm>
#include <vector>

#include "ArchiveErrors.h"
#include "Paths.h"

namespace {
// Where one entry lies in the file: its local header and its data.
struct TEntrySpan {
  int64_t Start;
  int64_t End;
};

// Reads the local header that Central points at and checks that it describes the same
// entry: the save copies the entry's data from behind it. The CRC-32 and the sizes are
// compared only when the local header carries them (without flag bit 3 they come before
// the data, with it in a data descriptor after the data). Both the header and the data
// must end before EntriesEnd. ECvZipInvalid otherwise.
TEntrySpan CheckLocalHeader(TStream& Source, const TCvZipDirectoryFileHeader& Central, int64_t EntriesEnd) {
  const int64_t Start = Central.RelativeOffsetOfLocalHeader;
  if (Start + 30 > EntriesEnd) throw ECvZipInvalid();
  Source.SetPosition(Start);
  TCvZipLocalFileHeader Local;
  Local.LoadFromStream(Source);
  const int64_t End = Start + Local.RecordSize() + Central.CompressedSize;
  if (End > EntriesEnd || !LocalHeaderMismatch(Local, Central, false).empty()) throw ECvZipInvalid();
  return {Start, End};
}

std::string Hex(uint32_t Value) {
  char Text[9];
  for (int I = 7; I >= 0; --I, Value >>= 4) Text[I] = "0123456789abcdef"[Value & 15];
  Text[8] = '\0';
  return Text;
}
}  // namespace

std::string LocalHeaderMismatch(const TCvZipLocalFileHeader& Local, const TCvZipDirectoryFileHeader& Central,
                                bool CompareFlags) {
  if (Local.FileName() != Central.FileName()) {
    return "the local header's name \"" + Local.FileName() + "\" differs from the directory's";
  }
  if (Local.CompressionMethod != Central.CompressionMethod) {
    return "the local header's method " + std::to_string(Local.CompressionMethod) + " differs from the directory's " +
           std::to_string(Central.CompressionMethod);
  }
  if (CompareFlags && Local.GeneralPurposeBitFlag != Central.GeneralPurposeBitFlag) {
    return "the local header's flags " + Hex(Local.GeneralPurposeBitFlag) + " differ from the directory's " +
           Hex(Central.GeneralPurposeBitFlag);
  }
  if ((Local.GeneralPurposeBitFlag & 8) != 0) return std::string();  // they follow the data
  if (Local.CRC32 != Central.CRC32) {
    return "the local header's CRC-32 " + Hex(Local.CRC32) + " differs from the directory's " + Hex(Central.CRC32);
  }
  if (Local.CompressedSize != Central.CompressedSize || Local.UncompressedSize != Central.UncompressedSize) {
    return "the local header's sizes differ from the directory's";
  }
  return std::string();
}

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
  // Where each entry lies, for the overlap check below: two numbers per directory record,
  // less than the record itself took. The entries of the last part of a set lie in other
  // parts and are not checked.
  std::vector<TEntrySpan> Spans;
  while (Source.Position() < EndRecord) {
    auto Item = std::make_unique<TCvZipItem>();
    Item->Record().LoadFromStream(Source);
    if (Source.Position() > EndRecord) throw ECvZipInvalid();  // a record runs into the end record
    if (!Info.Spanned) {
      const int64_t Next = Source.Position();
      Spans.push_back(CheckLocalHeader(Source, Item->Record(), Footer.CentralDirectoryOffset));
      Source.SetPosition(Next);
    }
    Item->Action = iaNone;
    // The name stays as the record holds it, with its flags: SetStoredName would mark it
    // again for this system's code page, and the entry is copied as it is.
    Item->DiskPath = ReplaceSeparators(Item->StoredName(), '/', '\\');
    Smallest = std::min<int64_t>(Smallest, Item->Record().RelativeOffsetOfLocalHeader);
    OnItem(std::move(Item), ++Read);
  }
  // Two records that share a local header, or entries whose data run into each other,
  // would be copied twice or cut short by a save.
  std::sort(Spans.begin(), Spans.end(), [](const TEntrySpan& A, const TEntrySpan& B) { return A.Start < B.Start; });
  for (size_t I = 1; I < Spans.size(); ++I) {
    if (Spans[I].Start < Spans[I - 1].End) throw ECvZipInvalid();
  }
  if (Info.SelfExtracting) Info.StubSize = Smallest;
}
