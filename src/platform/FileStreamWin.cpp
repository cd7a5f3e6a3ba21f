// The file stream on CreateFileA and friends.
#include <windows.h>

#include "Exceptions.h"
#include "FileStream.h"
#include "Format.h"
#include "SystemErrors.h"

namespace {
// Carries stream reads, writes, seeks and resizes to Windows file handles. One stream owns its
// handle and works at the handle's own file position. The other borrows a handle, keeps its
// position in a field that it passes with each read, and refuses writes and resizing. Two helpers
// split a mode number into sharing and access flags for opening an existing file.
DWORD ShareFlags(uint16_t Mode) {
  switch (Mode & 0x00F0) {
    case fmShareExclusive: return 0;
    case fmShareDenyWrite: return FILE_SHARE_READ;
    case fmShareDenyRead: return FILE_SHARE_WRITE;
    case fmShareDenyNone: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default: return FILE_SHARE_READ | FILE_SHARE_WRITE;  // compatibility mode: share as much as possible
  }
}

DWORD AccessFlags(uint16_t Mode) {
  switch (Mode & 0x0003) {
    case fmOpenWrite: return GENERIC_WRITE;
    case fmOpenReadWrite: return GENERIC_READ | GENERIC_WRITE;
    default: return GENERIC_READ;
  }
}
}  // namespace

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode) : FFileName(FileName) {
  // The whole value is compared before any masking: fmCreate has all bits set, so the helpers
  // would take it for a shared open for reading.
  if (Mode == fmCreate) {
    FHandle.Reset(CreateFileA(FileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!FHandle) {
      // The code is saved first, because building the message may make system calls that overwrite
      // it.
      DWORD Code = GetLastError();
      throw EFCreateError(Format("Cannot create file \"%s\". %s", FileName, SysErrorMessage(Code)), Code);
    }
  } else {
    FHandle.Reset(CreateFileA(FileName.c_str(), AccessFlags(Mode), ShareFlags(Mode), nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!FHandle) {
      DWORD Code = GetLastError();
      throw EFOpenError(Format("Cannot open file \"%s\". %s", FileName, SysErrorMessage(Code)), Code);
    }
  }
}

int32_t TFileStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  DWORD Done = 0;
  if (!ReadFile(FHandle.Get(), Buffer, static_cast<DWORD>(Count), &Done, nullptr)) {
    RaiseLastOSError(Format("Cannot read file \"%s\"", FFileName));
  }
  // May be less than Count near the end of the file, and is 0 at the end.
  return static_cast<int32_t>(Done);
}

int32_t TFileStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  DWORD Done = 0;
  if (!WriteFile(FHandle.Get(), Buffer, static_cast<DWORD>(Count), &Done, nullptr)) {
    RaiseLastOSError(Format("Cannot write file \"%s\"", FFileName));
  }
  return static_cast<int32_t>(Done);
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  LARGE_INTEGER Distance, NewPosition;
  Distance.QuadPart = Offset;
  DWORD Method = Origin == soBeginning ? FILE_BEGIN : Origin == soCurrent ? FILE_CURRENT : FILE_END;
  if (!SetFilePointerEx(FHandle.Get(), Distance, &NewPosition, Method)) {
    RaiseLastOSError(Format("Cannot seek in file \"%s\"", FFileName));
  }
  return NewPosition.QuadPart;
}

void TFileStream::SetSize(int64_t NewSize) {
  int64_t Saved = Position();
  // SetEndOfFile cuts or extends the file at the current position, so the position must move there
  // first. Afterwards it goes back, but not past the new end: from 100, a resize to 40 leaves it
  // at 40.
  Seek(NewSize, soBeginning);
  if (!SetEndOfFile(FHandle.Get())) RaiseLastOSError(Format("Cannot set the size of file \"%s\"", FFileName));
  Seek(Saved < NewSize ? Saved : NewSize, soBeginning);
}

int32_t TFileReadAtStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  OVERLAPPED At{};
  // The 64-bit position is passed as two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
  At.Offset = static_cast<DWORD>(static_cast<uint64_t>(FPosition));
  At.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(FPosition) >> 32);
  DWORD Done = 0;
  if (!ReadFile(FHandle, Buffer, static_cast<DWORD>(Count), &Done, &At)) {
    // With an explicit offset, a read at or past the end fails with this code; it is turned into a
    // normal result of 0 bytes.
    if (GetLastError() != ERROR_HANDLE_EOF) RaiseLastOSError(Format("Cannot read file \"%s\"", FFileName));
    Done = 0;
  }
  FPosition += Done;
  return static_cast<int32_t>(Done);
}

int32_t TFileReadAtStream::Write(const void*, int32_t) { throw EStreamError("The stream is read-only"); }

void TFileReadAtStream::SetSize(int64_t) { throw EStreamError("The stream is read-only"); }

int64_t TFileReadAtStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int64_t From = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : Size();
  // Checked before FPosition changes, so a refused seek leaves the position as it was. A position
  // past the end is accepted.
  if (From + Offset < 0) throw EStreamError(Format("Cannot seek before the start of file \"%s\"", FFileName));
  FPosition = From + Offset;
  return FPosition;
}

int64_t TFileReadAtStream::Size() {
  LARGE_INTEGER Size;
  if (!GetFileSizeEx(FHandle, &Size)) RaiseLastOSError(Format("Cannot read the size of file \"%s\"", FFileName));
  return Size.QuadPart;
}
