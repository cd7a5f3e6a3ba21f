// The paged work stream's swap file on Windows: a unique "VMS" temporary file made by
// GetTempFileNameA, opened for reading and writing and deleted when it is closed, so that
// the system removes it also when the process dies.
#include <windows.h>

#include "ArchiveErrors.h"
#include "Files.h"
#include "Handles.h"
#include "VirtualMemoryStream.h"

struct TCvVMSSwapFile::TNative {
  TFileHandle Handle;
};

TCvVMSSwapFile::TCvVMSSwapFile(const std::string& Folder) {
  std::string Where = Folder;
  if (!DirectoryExists(Where)) {
    char Temp[MAX_PATH + 1];
    DWORD Length = GetTempPathA(sizeof Temp, Temp);
    Where = Length > 0 && Length < sizeof Temp ? std::string(Temp, Length) : std::string();
  }
  char Name[MAX_PATH];
  if (Where.empty() || GetTempFileNameA(Where.c_str(), "VMS", 0, Name) == 0) {
    // No file was made, so there is no name to report: name the place it was wanted in.
    throw ECvVMSErrorOpenSwap(IncludeTrailingBackslash(Where) + "VMS*.tmp");
  }
  FFileName = Name;
  // GetTempFileNameA has created the file empty; open it for the pages.
  auto Native = std::make_unique<TNative>();
  Native->Handle.Reset(CreateFileA(Name, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!Native->Handle) {
    DeleteFileA(Name);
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
