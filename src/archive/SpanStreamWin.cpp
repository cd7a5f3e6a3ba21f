// The archive file's stream and the drive queries of the save.
#include <windows.h>

#include <algorithm>
#include <climits>

#include "ArchiveErrors.h"
#include "Files.h"
#include "Paths.h"
#include "SpanStream.h"

namespace {
bool IsWritingMode(uint16_t Mode) { return Mode == fmCreate || (Mode & fmOpenWrite) != 0; }

const std::string& CheckedName(const std::string& FileName, uint16_t Mode) {
  if (!HasDriveOrNetworkPart(FileName)) throw ECvException(std::string("Full Path Required"));
  if (IsWritingMode(Mode) && FileExists(FileName) && DriveFreeSpace(FileName) == -1) {
    throw ECvException(std::string("Invalid Media"));
  }
  return FileName;
}

TDriveFreeSpaceQuery FreeSpaceOverride = nullptr;

int32_t Capped(int64_t Bytes) {
  if (Bytes < -1 || Bytes > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(Bytes);
}

// The one question for the free space of the drive that holds Folder: all that is free
// (Free) and what this user may still write there (quotas counted); -1 each when unknown.
struct TDiskSpace {
  int64_t Free = -1;
  int64_t Available = -1;
};
// Path up to and with its last backslash; empty when it has none (the space is then unknown).
std::string FolderWithBackslashOf(const std::string& Path) {
  const size_t Last = LastSeparatorOf(Path, "\\");
  return Last == std::string::npos ? std::string() : Path.substr(0, Last + 1);
}

TDiskSpace DiskSpaceOf(const std::string& Folder) {
  ULARGE_INTEGER Available, Total, Free;
  if (Folder.empty() || !GetDiskFreeSpaceExA(Folder.c_str(), &Available, &Total, &Free)) return TDiskSpace{};
  const auto Bytes = [](ULARGE_INTEGER Value) {
    return static_cast<int64_t>(std::min<ULONGLONG>(Value.QuadPart, static_cast<ULONGLONG>(INT64_MAX)));
  };
  return TDiskSpace{Bytes(Free), Bytes(Available)};
}
}  // namespace

TCvSpanStream::TCvSpanStream(const std::string& FileName, uint16_t Mode)
    : TFileStream(CheckedName(FileName, Mode), Mode), FWriting(IsWritingMode(Mode)) {}

TDriveFreeSpaceQuery SetDriveFreeSpaceOverride(TDriveFreeSpaceQuery Query) {
  TDriveFreeSpaceQuery Previous = FreeSpaceOverride;
  FreeSpaceOverride = Query;
  return Previous;
}

int32_t DriveFreeSpace(const std::string& Path) {
  if (FreeSpaceOverride) return FreeSpaceOverride(Path);
  if (!HasDriveOrNetworkPart(Path)) return -1;
  if (Path.rfind("\\\\", 0) == 0) return Capped(DiskSpaceOf(FolderWithBackslashOf(Path)).Free);
  std::string Root = DriveRootOf(Path);
  if (Root.empty()) return -1;
  switch (GetDriveTypeA(Root.c_str())) {
    case DRIVE_REMOVABLE:
    case DRIVE_REMOTE:
      return Capped(DiskSpaceOf(Root).Free);
    case DRIVE_FIXED:
    case DRIVE_CDROM: {
      DWORD SectorsPerCluster = 0, BytesPerSector = 0, FreeClusters = 0, TotalClusters = 0;
      if (!GetDiskFreeSpaceA(Root.c_str(), &SectorsPerCluster, &BytesPerSector, &FreeClusters, &TotalClusters)) {
        return -1;
      }
      return Capped(static_cast<int64_t>(BytesPerSector) * SectorsPerCluster * FreeClusters);
    }
    default:
      return -1;
  }
}

int64_t FreeSpaceForFile(const std::string& Path) {
  return DiskSpaceOf(FolderWithBackslashOf(Path)).Available;
}

bool IsRemovableDrive(const std::string& Path) {
  std::string Root = DriveRootOf(Path);
  return !Root.empty() && GetDriveTypeA(Root.c_str()) == DRIVE_REMOVABLE;
}
