// The paged work stream's swap file on Windows: a unique "VMS" temporary file made by
// GetTempFileNameW, opened for reading and writing and deleted when it is closed, so that
// the system removes it also when the process dies.
#include <windows.h>

#include "ArchiveErrors.h"
#include "CodePages.h"
#include "Files.h"
#include "Handles.h"
#include "Paths.h"
#include "VirtualMemoryStream.h"

namespace {
// The system's temporary folder, with a final backslash; empty when it cannot be had.
std::wstring SystemTempFolder() {
  wchar_t Temp[MAX_PATH + 1];
  const DWORD Length = GetTempPathW(MAX_PATH + 1, Temp);
  return Length > 0 && Length <= MAX_PATH ? std::wstring(Temp, Length) : std::wstring();
}

std::string AnsiOf(const std::wstring& Text) {
  bool Exact = true;
  return ExactAnsiOf(Text, Exact);
}
}  // namespace

struct TCvVMSSwapFile::TNative {
  TFileHandle Handle;
};

TCvVMSSwapFile::TCvVMSSwapFile(const std::string& Folder) {
  // The file is named and opened by the wide functions: in a folder within the system's
  // limit of MAX_PATH UTF-16 units its name can take more than MAX_PATH bytes (three per
  // unit under UTF-8, two in a double-byte page), which GetTempFileNameA does not give
  // back (under Wine it reports success and leaves its buffer unwritten).
  const std::wstring Where = DirectoryExists(Folder) ? WideOf(Folder, CP_ACP) : SystemTempFolder();
  wchar_t Name[MAX_PATH];
  if (Where.empty() || GetTempFileNameW(Where.c_str(), L"VMS", 0, Name) == 0) {
    // No file was made, so there is no name to report: name the place it was wanted in.
    throw ECvVMSErrorOpenSwap(IncludeTrailingBackslash(AnsiOf(Where)) + "VMS*.tmp");
  }
  FFileName = AnsiOf(Name);
  // GetTempFileNameW has created the file empty; open it for the pages.
  auto Native = std::make_unique<TNative>();
  Native->Handle.Reset(CreateFileW(Name, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!Native->Handle) {
    DeleteFileW(Name);
    throw ECvVMSErrorOpenSwap(FFileName);
  }
  FNative = std::move(Native);
}

TCvVMSSwapFile::~TCvVMSSwapFile() {
  // Closing the handle deletes the file.
  FNative.reset();
}

void TCvVMSSwapFile::WriteAt(int64_t Offset, const uint8_t* Buffer, int32_t Count) {
  LARGE_INTEGER Distance;
  Distance.QuadPart = Offset;
  if (!SetFilePointerEx(FNative->Handle.Get(), Distance, nullptr, FILE_BEGIN)) throw ECvVMSSeekFail(FFileName);
  DWORD Done = 0;
  if (!WriteFile(FNative->Handle.Get(), Buffer, static_cast<DWORD>(Count), &Done, nullptr) ||
      Done != static_cast<DWORD>(Count)) {
    throw ECvVMSWriteFail(Count, FFileName);
  }
}

void TCvVMSSwapFile::ReadAt(int64_t Offset, uint8_t* Buffer, int32_t Count) {
  LARGE_INTEGER Distance;
  Distance.QuadPart = Offset;
  if (!SetFilePointerEx(FNative->Handle.Get(), Distance, nullptr, FILE_BEGIN)) throw ECvVMSSeekFail(FFileName);
  DWORD Done = 0;
  if (!ReadFile(FNative->Handle.Get(), Buffer, static_cast<DWORD>(Count), &Done, nullptr) ||
      Done != static_cast<DWORD>(Count)) {
    throw ECvVMSReadFail(Count, FFileName);
  }
}
