// The paged work stream's swap file in the native build: a unique "VMS" file made by
// mkstemp in the swap folder (else TMPDIR, else /tmp), deleted when the stream goes.
// It stands in for the Windows temporary file so that paging runs in native tests.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "ArchiveErrors.h"
#include "VirtualMemoryStream.h"

namespace {
bool IsFolder(const std::string& Path) {
  struct stat Info;
  return !Path.empty() && stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}
}  // namespace

struct TCvVMSSwapFile::TNative {
  int Fd = -1;
  ~TNative() {
    if (Fd >= 0) close(Fd);
  }
};

TCvVMSSwapFile::TCvVMSSwapFile(const std::string& Folder) {
  std::string Where = Folder;
  if (!IsFolder(Where)) {
    const char* TempDir = std::getenv("TMPDIR");
    Where = TempDir != nullptr && IsFolder(TempDir) ? TempDir : "/tmp";
  }
  if (Where.back() != '/') Where += '/';
  std::string Pattern = Where + "VMSXXXXXX";
  std::vector<char> Name(Pattern.begin(), Pattern.end());
  Name.push_back('\0');
  auto Native = std::make_unique<TNative>();
  // mkstemp creates and opens in one step, so there is no created-but-unopened file to delete.
  Native->Fd = mkostemp(Name.data(), O_CLOEXEC);
  if (Native->Fd < 0) throw ECvVMSErrorOpenSwap(Pattern);
  FFileName = Name.data();
  FNative = std::move(Native);
}

TCvVMSSwapFile::~TCvVMSSwapFile() {
  FNative.reset();
  unlink(FFileName.c_str());
}

// pwrite and pread position themselves, so the seek failure has no counterpart here.
void TCvVMSSwapFile::WriteAt(int64_t Offset, const uint8_t* Buffer, int32_t Count) {
  int32_t Done = 0;
  while (Done < Count) {
    ssize_t N = pwrite(FNative->Fd, Buffer + Done, static_cast<size_t>(Count - Done), Offset + Done);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) throw ECvVMSWriteFail(Count, FFileName);
    Done += static_cast<int32_t>(N);
  }
}

void TCvVMSSwapFile::ReadAt(int64_t Offset, uint8_t* Buffer, int32_t Count) {
  int32_t Done = 0;
  while (Done < Count) {
    ssize_t N = pread(FNative->Fd, Buffer + Done, static_cast<size_t>(Count - Done), Offset + Done);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) throw ECvVMSReadFail(Count, FFileName);
    Done += static_cast<int32_t>(N);
  }
}
