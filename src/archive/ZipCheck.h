// Checking a ZIP archive that the save has written, with code that did not write it: the
// reader's view of the central directory, names marked as UTF-8 that are UTF-8, every local
// header against its record (name and flags as well), entries that do not overlap, and every
// entry's data inflated by zlib (or summed, when stored) against the record's size and CRC-32. The data pass through one fixed buffer and are
// never kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ArchiveErrors.h"
#include "CodePageText.h"
#include "Streams.h"

// The first difference the check found: in which entry ("the archive" for the whole) and
// what differs. The message is "<entry>: <what>".
class ECvZipCheckFailed : public ECvZipException {
public:
  ECvZipCheckFailed(const std::string& Entry, const std::string& What)
      : ECvZipException(Entry + ": " + What), FEntry(Entry), FWhat(What) {}
  const std::string& Entry() const { return FEntry; }
  const std::string& What() const { return FWhat; }

private:
  std::string FEntry, FWhat;
};

// The file holds no ZIP archive at all: no end record where one must be.
class ECvNotAZipArchive : public ECvZipCheckFailed {
public:
  using ECvZipCheckFailed::ECvZipCheckFailed;
};

// The file is a ZIP archive of a kind this program neither writes nor reads (Zip64: end
// records or size fields for archives beyond 4 GB or 65535 entries). Not damage: copying
// it again would not help.
class ECvZipNotSupported : public ECvZipCheckFailed {
public:
  using ECvZipCheckFailed::ECvZipCheckFailed;
};

// An entry of a carried archive that a restore must not write, however sound its bytes: a
// name that leaves the settings folder, is absolute, has a drive or server, holds a control
// character or names a device; a folder entry with data; a second entry of a name; or an
// archive without any settings file. The export writes none of them.
class ECvZipEntryRefused : public ECvZipCheckFailed {
public:
  using ECvZipCheckFailed::ECvZipCheckFailed;
};

// What the save recorded for one entry it wrote.
struct TCvZipExpectedEntry {
  std::string Name;
  uint32_t CRC32 = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
};

// Checks the archive in Archive, which must hold exactly the entries Expected, in that
// order, with their CRC-32 and sizes. Raises ECvZipCheckFailed at the first difference.
// Second, when given, is another reader of the same bytes that another thread may use while
// Archive is read (a reader of its own over the same file): the later entries are then
// checked through it meanwhile, on a second processor; the result is the same.
void CheckZipArchive(TStream& Archive, const std::vector<TCvZipExpectedEntry>& Expected, TStream* Second = nullptr);
// Checks the archive in Archive as it stands, whoever wrote it (one carried to another
// computer, say): every check above but the comparison with what a save wrote, and what a
// restore needs of its names (ECvZipEntryRefused above). Names marked as UTF-8 are taken by
// UTF-8's characters, others by those of Page. Returns how many settings files it holds;
// raises ECvNotAZipArchive for a file that holds no archive, ECvZipNotSupported for a Zip64
// one and ECvZipCheckFailed at the first difference.
size_t CheckZipArchive(TStream& Archive, TStream* Second = nullptr, const TCodePageText& Page = SystemCodePage());
