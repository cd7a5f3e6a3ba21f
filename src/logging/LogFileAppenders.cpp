// File opening, byte counting, roll-over and the "maxFileSize" values.
#include "LogFileAppenders.h"

#include <cctype>
#include <limits>

#include "LogDiagnostics.h"
#include "LogFiles.h"

// Opens the log file, counts the bytes of events written to it and, in the rolling appender, moves
// a full file into numbered backups. Options arrive one at a time and "fileName" opens the file at
// once, so "append" and the layout must be set before it to affect that opening. Each opening goes
// through OpenFile, which also brings out the layout's header.
void TLogFileAppender::SetOption(const std::string& Name, const std::string& Value) {
  std::lock_guard<std::recursive_mutex> Guard(Lock());
  if (Name == "append") FAppend = LogOptionBool(Value, FAppend);
  TLogStreamAppender::SetOption(Name, Value);
  if (Name == "fileName") SetFileName(Value);
}

void TLogFileAppender::SetFileName(const std::string& FileName) { OpenFile(FileName, FAppend); }

void TLogFileAppender::OpenFile(const std::string& FileName, bool Append) {
  std::lock_guard<std::recursive_mutex> Guard(Lock());
  // The old file is closed first because its handle denies other writers, which would block
  // reopening the same name. If opening then throws, no stream is left and events are dropped.
  ReleaseStream();
  FFileName = FileName;
  SetStream(OpenLogFile(FileName, Append));
}

namespace {
// A decimal number without sign; 0 for anything else or on overflow.
int64_t ParseCount(const std::string& Text) {
  size_t First = Text.find_first_not_of(' ');
  size_t Last = Text.find_last_not_of(' ');
  if (First == std::string::npos) return 0;
  int64_t Value = 0;
  for (size_t I = First; I <= Last; ++I) {
    if (!std::isdigit(static_cast<unsigned char>(Text[I]))) return 0;
    // Leaves room for Value * 10 + 9. The bound is slightly strict: 9223372036854775807 itself
    // gives 0.
    if (Value > (std::numeric_limits<int64_t>::max() - 9) / 10) return 0;
    Value = Value * 10 + (Text[I] - '0');
  }
  return Value;
}
}  // namespace

int64_t ParseLogFileSize(const std::string& Value) {
  struct TSuffix {
    const char* Text;
    int64_t Factor;
  };
  static const TSuffix Suffixes[] = {{"KB", 1024}, {"MB", 1048576}, {"GB", 1073741824}};
  for (const TSuffix& Suffix : Suffixes) {
    if (Value.size() >= 2 && Value.compare(Value.size() - 2, 2, Suffix.Text) == 0) {
      // Spaces before the suffix are trimmed by ParseCount: "10 KB" gives 10 * 1024 = 10240.
      // Suffixes are case-sensitive, so "10kb" ends as 0.
      int64_t Count = ParseCount(Value.substr(0, Value.size() - 2));
      if (Count > std::numeric_limits<int64_t>::max() / Suffix.Factor) return 0;
      return Count * Suffix.Factor;
    }
  }
  return ParseCount(Value);
}

void TLogRollingFileAppender::Init() {
  TLogFileAppender::Init();
  FMaxFileSize = DefaultMaxFileSize;
  FMaxBackupIndex = DefaultMaxBackupIndex;
}

void TLogRollingFileAppender::SetOption(const std::string& Name, const std::string& Value) {
  std::lock_guard<std::recursive_mutex> Guard(Lock());
  if (Name == "maxFileSize") {
    int64_t Size = ParseLogFileSize(Value);
    FMaxFileSize = Size > 0 ? Size : DefaultMaxFileSize;
  }
  if (Name == "maxBackupIndex") {
    int64_t Count = ParseCount(Value);
    // ParseCount gives 0 both for zero and for bad text. Only spaces and zeros, or an empty value,
    // mean no backups; "x" gives the default, and 3000000000 is capped at 2147483647.
    bool Numeric = Count > 0 || Value.find_first_not_of(" 0") == std::string::npos;
    FMaxBackupIndex = !Numeric ? DefaultMaxBackupIndex
                      : Count > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                      : static_cast<int32_t>(Count);
  }
  TLogFileAppender::SetOption(Name, Value);
}

void TLogRollingFileAppender::Write(const std::string& Text) {
  if (!Stream()) return;
  if (!FCounting) {
    FCount = Stream()->Size();
    FCounting = true;
  }
  // Reaching the limit exactly is allowed: at 10485700 of 10485760 bytes, a text of 60 still fits
  // and one of 61 rolls over.
  if (FCount + static_cast<int64_t>(Text.size()) > FMaxFileSize) {
    // Restarting the count even when RollOver gives up spaces the attempts a full limit apart
    // instead of repeating them at every event.
    FCount = 0;
    RollOver();
  }
  WriteToStream(Text);
  FCount += static_cast<int64_t>(Text.size());
}

void TLogRollingFileAppender::RollOver() {
  std::lock_guard<std::recursive_mutex> Guard(Lock());
  if (FMaxBackupIndex < 1 || FileName().empty()) return;
  const std::string Name = FileName();
  auto Backup = [&Name](int32_t Number) { return Name + "." + std::to_string(Number); };
  DeleteLogFile(Backup(FMaxBackupIndex));
  // Working downwards frees each target name first: with three backups, 3 is deleted, 2 becomes 3,
  // then 1 becomes 2.
  for (int32_t K = FMaxBackupIndex - 1; K >= 1; --K) {
    if (LogFileExists(Backup(K))) RenameLogFile(Backup(K), Backup(K + 1));
  }
  // A backup 1 that could not be moved away (another program holds it open) would make the
  // rename fail, and starting the file anew then would destroy the log it holds: the file
  // stays as it is and grows until the next attempt.
  if (LogFileExists(Backup(1))) {
    LogDiagnosticError("cannot roll \"" + Name + "\" over: \"" + Backup(1) + "\" cannot be replaced");
    return;
  }
  // The file must be closed before renaming, since Windows refuses to rename one held open without
  // delete sharing.
  ReleaseStream();
  if (!RenameLogFile(Name, Backup(1))) {
    LogDiagnosticError("cannot rename \"" + Name + "\" to \"" + Backup(1) + "\"; appending to it");
    OpenFile(Name, true);
    return;
  }
  OpenFile(Name, false);
}
