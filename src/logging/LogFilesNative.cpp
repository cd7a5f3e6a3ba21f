// Log files through the C library, for the portable build.
#include <cstdio>
#include <filesystem>

#include "Exceptions.h"
#include "LogFiles.h"

namespace {
// Implements the log file operations with C streams, TCFileStream owning the handle that
// OpenLogFile gives it. Opening takes two steps, creating the file when needed and then reopening
// it for update, so new and existing files end up in the same mode. Failures to open raise
// exceptions, while the delete, rename and read helpers answer with a bool.
class TCFileStream : public TStream {
public:
  explicit TCFileStream(std::FILE* File) : FFile(File) {}
  ~TCFileStream() override { std::fclose(FFile); }
  int32_t Read(void* Buffer, int32_t Count) override {
    return static_cast<int32_t>(std::fread(Buffer, 1, static_cast<size_t>(Count), FFile));
  }
  int32_t Write(const void* Buffer, int32_t Count) override {
    size_t Done = std::fwrite(Buffer, 1, static_cast<size_t>(Count), FFile);
    // Flushing each write hands the text to the system at once, so readers of the file see it and
    // a crash of the program does not lose it.
    std::fflush(FFile);
    return static_cast<int32_t>(Done);
  }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    std::fseek(FFile, static_cast<long>(Offset), Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END);
    return std::ftell(FFile);
  }
  void SetSize(int64_t) override { throw EWriteError("Cannot resize a log file"); }

private:
  std::FILE* FFile;
};
}  // namespace

std::unique_ptr<TStream> OpenLogFile(const std::string& FileName, bool Append) {
  namespace fs = std::filesystem;
  if (!Append || !fs::is_regular_file(FileName)) {
    fs::path Folder = fs::path(FileName).parent_path();
    // A folder that cannot be made is not reported here; the fopen below then fails and raises the
    // error.
    std::error_code Ignored;
    if (!Folder.empty()) fs::create_directories(Folder, Ignored);
    std::FILE* Created = std::fopen(FileName.c_str(), "wb");
    if (!Created) throw EFCreateError("Cannot create file \"" + FileName + "\"");
    std::fclose(Created);
  }
  // This mode neither creates nor truncates, which is why the file has to exist by now.
  std::FILE* File = std::fopen(FileName.c_str(), "r+b");
  if (!File) throw EFOpenError("Cannot open file \"" + FileName + "\"");
  auto Stream = std::make_unique<TCFileStream>(File);
  // Update mode starts at offset 0, where writing would overwrite the existing log.
  Stream->Seek(0, soEnd);
  return Stream;
}

bool LogFileExists(const std::string& FileName) { return std::filesystem::is_regular_file(FileName); }

bool DeleteLogFile(const std::string& FileName) {
  std::remove(FileName.c_str());
  return !LogFileExists(FileName);
}

bool RenameLogFile(const std::string& From, const std::string& To) {
  // POSIX rename silently replaces an existing target, so the promise not to overwrite is kept by
  // this check.
  if (LogFileExists(To)) return false;
  return std::rename(From.c_str(), To.c_str()) == 0;
}

bool ReadLogConfigFile(const std::string& FileName, std::string& Text) {
  if (!LogFileExists(FileName)) return false;
  std::FILE* File = std::fopen(FileName.c_str(), "rb");
  if (!File) return false;
  // Text is cleared only after a successful open, so the earlier failures leave the caller's value
  // untouched.
  Text.clear();
  char Buffer[4096];
  size_t Read;
  while ((Read = std::fread(Buffer, 1, sizeof Buffer, File)) > 0) Text.append(Buffer, Read);
  std::fclose(File);
  return true;
}
