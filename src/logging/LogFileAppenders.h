// The file appender and the rolling file appender: a log file opened for appending or
// anew, and numbered backups when the file passes its size limit.
#pragma once

#include <cstdint>

#include "LogAppenders.h"

class TLogFileAppender : public TLogStreamAppender {
public:
  // "fileName": closes the current file and opens the named one; "append": "true"/"yes"
  // appends to an existing file, "false"/"no" starts it anew, other text changes nothing.
  void SetOption(const std::string& Name, const std::string& Value) override;
  // Closes the current file (without a footer) and opens FileName as OpenLogFile does,
  // writing the layout's header.
  void SetFileName(const std::string& FileName);
  const std::string& FileName() const { return FFileName; }
  bool Append() const { return FAppend; }

protected:
  // Opens FileName, appending or not, in place of the current file.
  void OpenFile(const std::string& FileName, bool Append);

private:
  std::string FFileName;
  bool FAppend = true;
};

class TLogRollingFileAppender : public TLogFileAppender {
public:
  static constexpr int64_t DefaultMaxFileSize = 10485760;
  static constexpr int32_t DefaultMaxBackupIndex = 1;

  // Sets the defaults: 10485760 bytes, one backup.
  void Init() override;
  // "maxFileSize": bytes, or a number followed by "KB", "MB" or "GB"; 0 or text that is
  // not such a number gives the default. "maxBackupIndex": the number of backups.
  void SetOption(const std::string& Name, const std::string& Value) override;
  int64_t MaxFileSize() const { return FMaxFileSize; }
  int32_t MaxBackupIndex() const { return FMaxBackupIndex; }
  // With at least one backup: shifts the backups up by one (the oldest goes), makes the
  // current file backup 1 (without a footer) and starts the file anew with a header.
  void RollOver();

protected:
  // Counts the file's bytes (from its size at the first write) and rolls over first when
  // Text would take the count past the size limit.
  void Write(const std::string& Text) override;

private:
  int64_t FMaxFileSize = DefaultMaxFileSize;
  int32_t FMaxBackupIndex = DefaultMaxBackupIndex;
  bool FCounting = false;
  int64_t FCount = 0;
};

// "maxFileSize" text to bytes; 0 when it is not a number (or reads as 0).
int64_t ParseLogFileSize(const std::string& Value);
