// Reading the central directory of an existing single-part ZIP file: safe on any input, a
// damaged or hostile file gives ECvZipInvalid or ECvReadError, never more memory than the
// file's own records take.
#pragma once

#include <functional>
#include <memory>

#include "ArchiveItems.h"
#include "ZipRecords.h"

// How the local header Local disagrees with its directory record Central, in words ("the
// name differs: ..."); empty when it agrees. Compared: the name, the method, with
// CompareFlags the general-purpose flags, and the CRC-32 and sizes when the local header
// carries them (without flag bit 3).
std::string LocalHeaderMismatch(const TCvZipLocalFileHeader& Local, const TCvZipDirectoryFileHeader& Central,
                                bool CompareFlags);

struct TZipDirectoryInfo {
  bool SelfExtracting = false;  // the file starts with "MZ"
  int64_t StubSize = 0;         // for a self-extracting file: the smallest local-header offset
  bool Spanned = false;         // the last part of a set of several parts
};

// Reads the end record into Footer and then every central directory header, handing each
// entry to OnItem (with the number of entries read so far) in file order. A file of size 0
// has no entries. A set that may span but has one part ("PK00" first) reads as one file;
// of a set of several parts only the last part, when it holds the whole central
// directory, can be read; any other part is refused with ECvZipInvalid. In a single file
// every entry's local header must lie before the central directory and match its record,
// and no two entries may share bytes (else ECvZipInvalid), so that a save can copy each
// entry from behind its local header.
void ReadZipDirectory(TStream& Source, TCvZipDirectoryFileFooter& Footer, TZipDirectoryInfo& Info,
                      const std::function<void(std::unique_ptr<TCvZipItem> Item, int32_t Read)>& OnItem);
