// The records of a ZIP file as this archive writer writes and reads them: local file
// header, data descriptor, central directory file header and end of central directory
// record, each loaded and saved field by field in little-endian order; the search for the
// end record; MS-DOS dates and times; progress percentages.
#pragma once

#include <cstdint>
#include <string>

#include "Streams.h"

constexpr uint32_t ZipLocalHeaderSignature = 0x04034B50;
constexpr uint32_t ZipCentralHeaderSignature = 0x02014B50;
constexpr uint32_t ZipEndRecordSignature = 0x06054B50;
constexpr uint32_t ZipSpanMarker = 0x08074B50;        // first bytes of a multi-part set
constexpr uint32_t ZipSingleSpanMarker = 0x30304B50;  // "PK00": a set that may span, one part so far

// General purpose flag bit 11: the entry's name (and comment) is UTF-8.
constexpr uint16_t ZipFlagUtf8Name = 0x0800;

constexpr uint16_t ZipMethodStored = 0;
constexpr uint16_t ZipMethodDeflated = 8;

// Fields shared by the local and the central directory file header.
class TCvZipFileHeader {
public:
  explicit TCvZipFileHeader(uint32_t ExpectedSignature) : FExpectedSignature(ExpectedSignature) {}
  virtual ~TCvZipFileHeader() = default;

  uint32_t ExpectedSignature() const { return FExpectedSignature; }
  uint32_t Signature = 0;  // as read
  uint16_t VersionNeededToExtract = 0;
  uint16_t GeneralPurposeBitFlag = 0;
  uint16_t CompressionMethod = 0;
  uint16_t LastModFileTime = 0;
  uint16_t LastModFileDate = 0;
  uint32_t CRC32 = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;

  const std::string& FileName() const { return FFileName; }
  const std::string& ExtraField() const { return FExtraField; }
  uint16_t FileNameLength() const { return static_cast<uint16_t>(FFileName.size()); }
  uint16_t ExtraFieldLength() const { return static_cast<uint16_t>(FExtraField.size()); }
  // Set the bytes and their length field; more than 65,535 bytes raises Exception.
  void SetFileName(const std::string& Value);
  void SetExtraField(const std::string& Value);

  bool ValidSignature() const { return Signature == FExpectedSignature; }
  bool IsEncrypted() const { return (GeneralPurposeBitFlag & 1) != 0; }
  bool NameIsUtf8() const { return (GeneralPurposeBitFlag & ZipFlagUtf8Name) != 0; }

private:
  uint32_t FExpectedSignature;
  std::string FFileName;
  std::string FExtraField;
};

class TCvZipDirectoryFileHeader;

class TCvZipLocalFileHeader : public TCvZipFileHeader {
public:
  TCvZipLocalFileHeader() : TCvZipFileHeader(ZipLocalHeaderSignature) {}
  // The local header of an entry: the central record's fields, name and extra field.
  explicit TCvZipLocalFileHeader(const TCvZipDirectoryFileHeader& Central);
  // Reads the record at the stream's position; ECvZipInvalid for a wrong signature,
  // ECvReadError when the stream ends inside it.
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream) const;
  uint32_t RecordSize() const { return 30u + FileNameLength() + ExtraFieldLength(); }
};

class TCvZipDirectoryFileHeader : public TCvZipFileHeader {
public:
  TCvZipDirectoryFileHeader() : TCvZipFileHeader(ZipCentralHeaderSignature) {}
  uint16_t VersionMadeBy = 0;
  uint16_t DiskNumberStart = 0;
  uint16_t InternalFileAttributes = 0;
  uint32_t ExternalFileAttributes = 0;
  uint32_t RelativeOffsetOfLocalHeader = 0;

  // True when the name is in the OEM code page: written on an MS-DOS host (upper byte of
  // "version made by" 0; this writer puts 11 there for names in the ANSI code page) and not
  // flagged as UTF-8.
  bool NameIsOem() const { return (VersionMadeBy >> 8) == 0 && !NameIsUtf8(); }

  const std::string& FileComment() const { return FFileComment; }
  uint16_t FileCommentLength() const { return static_cast<uint16_t>(FFileComment.size()); }
  void SetFileComment(const std::string& Value);

  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream) const;
  uint32_t RecordSize() const { return 46u + FileNameLength() + ExtraFieldLength() + FileCommentLength(); }

private:
  std::string FFileComment;
};

class TCvZipDataDescriptor {
public:
  uint32_t CRC32 = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
  void SaveToStream(TStream& Stream) const;
};

class TCvZipDirectoryFileFooter {
public:
  uint32_t ExpectedSignature() const { return ZipEndRecordSignature; }
  uint32_t Signature = 0;  // as read
  uint16_t NumberOfThisDisk = 0;
  uint16_t DiskWithCentralDirectory = 0;
  uint16_t EntriesOnThisDisk = 0;
  uint16_t TotalEntries = 0;
  uint32_t CentralDirectorySize = 0;
  uint32_t CentralDirectoryOffset = 0;

  const std::string& Comment() const { return FComment; }
  uint16_t CommentLength() const { return static_cast<uint16_t>(FComment.size()); }
  void SetComment(const std::string& Value);

  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream) const;

private:
  std::string FComment;
};

// Offset of the end of central directory record in Stream, which is left positioned at
// it; -1 when there is none (the position is then restored).
int64_t FindEndOfCentralDirectory(TStream& Stream);

// MS-DOS time and date words (two-second resolution, rounded down).
uint16_t DosTime(int Hour, int Minute, int Second);
uint16_t DosDate(int Year, int Month, int Day);

// Part out of Total as a whole percentage, with both scaled down first when Total is
// above 16,384,000 so that the product cannot overflow 32 bits.
int32_t CvPercentage(int32_t Part, int32_t Total);

// Little-endian field access on byte buffers.
inline uint16_t GetUInt16LE(const uint8_t* P) { return static_cast<uint16_t>(P[0] | (P[1] << 8)); }
inline uint32_t GetUInt32LE(const uint8_t* P) {
  return static_cast<uint32_t>(P[0]) | (static_cast<uint32_t>(P[1]) << 8) | (static_cast<uint32_t>(P[2]) << 16) |
         (static_cast<uint32_t>(P[3]) << 24);
}
inline void PutUInt16LE(uint8_t* P, uint16_t V) {
  P[0] = static_cast<uint8_t>(V);
  P[1] = static_cast<uint8_t>(V >> 8);
}
inline void PutUInt32LE(uint8_t* P, uint32_t V) {
  P[0] = static_cast<uint8_t>(V);
  P[1] = static_cast<uint8_t>(V >> 8);
  P[2] = static_cast<uint8_t>(V >> 16);
  P[3] = static_cast<uint8_t>(V >> 24);
}
