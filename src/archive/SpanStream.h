// The archive file's own stream: a file stream that insists on a full path and, for
// writing, on a usable drive. (Writing sets of parts across disks is not supported yet.)
#pragma once

#include <string>

#include "FileStream.h"

class TCvSpanStream : public TFileStream {
public:
  // Raises ECvException "Full Path Required" for a name without a drive (":") or network
  // ("\\") part, and "Invalid Media" for writing to an existing file on a drive whose free
  // space cannot be determined.
  TCvSpanStream(const std::string& FileName, uint16_t Mode);
  // Writing: the create mode, or write-only access.
  bool Writing() const { return FWriting; }

private:
  bool FWriting;
};

// Free space of the drive that holds Path, in bytes, capped at 2^31 - 1; -1 when unknown.
int32_t DriveFreeSpace(const std::string& Path);
// True when Path lies on a removable drive.
bool IsRemovableDrive(const std::string& Path);
