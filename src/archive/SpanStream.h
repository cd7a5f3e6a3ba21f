// The archive file's own stream: a file stream that insists on a full path and, for
// writing, on a usable drive; and the drive queries of the save. Sets of parts are written
// through TCvSpanWriteStream.
#pragma once

#include <cstdint>
#include <string>

#include "FileStream.h"
#include "Paths.h"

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
// Bytes this user may still write in the folder that holds the file Path (no cap, quotas
// counted); -1 when unknown.
int64_t FreeSpaceForFile(const std::string& Path);
// True when Path lies on a removable drive.
bool IsRemovableDrive(const std::string& Path);

// Puts Query in place of the drive's own free-space figure (null: the drive's again) and
// returns the previous replacement; for saves that a test must make span small disks.
using TDriveFreeSpaceQuery = int32_t (*)(const std::string& Path);
TDriveFreeSpaceQuery SetDriveFreeSpaceOverride(TDriveFreeSpaceQuery Query);
