// The archive object's settings, dispatchers, lock, item log, and the load and save
// frames around the format's own LoadArchive and SaveArchive.
#include <windows.h>

#include "Archive.h"
#include "ArchiveErrors.h"
#include "Files.h"
#include "FileStream.h"
#include "Paths.h"
#include "SpanStream.h"
#include "Utility.h"

namespace {
// The start of the character of Text that holds the byte at Limit (Limit < Text.size()).
size_t CharacterStartAtOrBefore(std::string_view Text, size_t Limit) {
  // The walk starts at the first byte because a second byte cannot be told from a single-byte
  // character by its value alone. With Limit 253, a two-byte character at 252 ends at 254, so the
  // result is 252; one that ends exactly at 253 stays whole and the result is 253.
  size_t Start = 0;
  ForEachCharacter(Text, SystemCodePage(), [&](size_t At, size_t Length) {
    if (At + Length > Limit) {
      Start = At;
      return false;
    }
    Start = At + Length;
    return true;
  });
  return Start;
}
}  // namespace

void TCvPadLock::Lock() {
  FMutex.lock();
  ++FCount;
}

// An Unlock with no Lock outstanding leaves the mutex alone. The count goes down before the mutex
// is released, while it is still guarded.
void TCvPadLock::Unlock() {
  if (FCount <= 0) return;
  --FCount;
  FMutex.unlock();
}

// Rethrows the exception to find its type; the first handler that matches decides. Classes whose
// handler sets no code keep 0, and any type not listed stays ecOther.
void ClassifyException(std::exception_ptr Error, TCvErrorClass& ErrorClass, int32_t& ErrorCode) {
  ErrorClass = ecOther;
  ErrorCode = 0;
  try {
    std::rethrow_exception(Error);
  } catch (const ECvException& E) {
    ErrorClass = ecCorvala;
    ErrorCode = E.ErrorCode();
  } catch (const EInOutError& E) {
    ErrorClass = ecInOutError;
    ErrorCode = static_cast<int32_t>(E.ErrorCode());
  } catch (const EFilerError&) {
    ErrorClass = ecFilerError;
  } catch (const EFOpenError&) {
    ErrorClass = ecFileOpenError;
  } catch (const EFCreateError&) {
    ErrorClass = ecFileCreateError;
  } catch (...) {
  }
}

TCvArchive::TCvArchive(const std::string& FileName, uint16_t Mode) : FArchiveName(FileName), FMode(Mode) {
  SetOwnedStream(std::make_unique<TCvSpanStream>(FileName, Mode));
  SetBaseDirectory(GetProgramFolder());
  FStatus = stIdle;
}

// FOwnedStream stays empty here, so the caller's stream is not freed with the archive and must
// outlive its use.
TCvArchive::TCvArchive(TStream& Stream, const std::string& ArchiveName) : FStream(&Stream), FArchiveName(ArchiveName) {
  SetBaseDirectory(GetProgramFolder());
  FStatus = stIdle;
}

TCvArchive::~TCvArchive() { CloseLog(); }

// The new stream is already built when the old one is destroyed here. Where the old one must
// release the file first, CloseStream has to come before, as in SaveArchive.
void TCvArchive::SetOwnedStream(std::unique_ptr<TStream> Stream) {
  FOwnedStream = std::move(Stream);
  FStream = FOwnedStream.get();
}

void TCvArchive::CloseStream() {
  FOwnedStream.reset();
  FStream = nullptr;
}

void TCvArchive::SetBaseDirectory(const std::string& Value) {
  std::string Folder = Value;
  // A final backslash goes, but not a root's ("\", "C:\"), which without it would name the
  // current folder. A final 0x5C byte is the backslash only when it is a character of its
  // own: "C:\Q\表" (0x95 0x5C at its end) keeps its last character whole. The byte before
  // a backslash is ':' only when it is that character: ':' is never a second byte.
  if (Folder.size() > 1 && EndsWithSeparator(Folder, "\\") && Folder[Folder.size() - 2] != ':') {
    Folder = ExcludeTrailingBackslash(Folder);
  }
  // An empty value is accepted unchecked and means no base folder. The checks come before the
  // assignment, so a refused folder leaves the former one in force.
  if (!Folder.empty()) {
    bool Wild = Folder.find_first_of("*?") != std::string::npos;
    if (Wild || !DirectoryExists(Folder)) throw ECvNoSuchDirectory();
  }
  FBaseDirectory = Folder;
}

// ---- item log

void TCvArchive::SetLogFile(const std::string& Value) {
  // The old log is closed before the name changes. If OpenLog then throws, the new name stays set
  // with no stream open, and WriteLogEntry does nothing.
  CloseLog();
  FLogFile = Value;
  OpenLog();
}

void TCvArchive::SetLogging(bool Value) {
  CloseLog();
  FLogging = Value;
  OpenLog();
}

void TCvArchive::CloseLog() { FLogStream.reset(); }

void TCvArchive::OpenLog() {
  if (!FLogging || FLogFile.empty()) return;
  try {
    FLogStream = std::make_unique<TFileStream>(FLogFile, fmCreate);
  } catch (const Exception&) {
    throw ECvException(std::string("Error creating Log File"));
  }
  WriteLogEntry(FArchiveName, " logging ");
}

void TCvArchive::WriteLogEntry(const std::string& Name, const std::string& Text) {
  if (!FLogStream) return;
  // Zeroed buffers read as empty strings should the system fail to format the date or time.
  char Date[80] = {}, Time[80] = {};
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, Date, sizeof Date);
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, Time, sizeof Time);
  std::string Entry = Name + Text + Date + " " + Time;
  // With CR LF at most 255 bytes, cut after a whole character: a lead byte left at the end
  // would take the CR with it as its second byte.
  if (Entry.size() > 253) Entry.resize(CharacterStartAtOrBefore(Entry, 253));
  Entry += "\r\n";
  FLogStream->WriteBuffer(Entry.data(), static_cast<int32_t>(Entry.size()));
}

// ---- dispatchers

void TCvArchive::DoProcessItemFailure(TCvArchiveItem* Item, TCvProcessType ProcessType, TCvErrorClass ErrorClass,
                                      int32_t ErrorCode) {
  if (OnProcessItemFailure) OnProcessItemFailure(*this, Item, ProcessType, ErrorClass, ErrorCode);
}

void TCvArchive::DoArchiveSaveProgress(uint8_t Progress, bool& Abort) {
  // Reset before the call, so a handler that leaves Abort alone lets the work go on, whatever the
  // caller passed in.
  Abort = false;
  if (OnArchiveSaveProgress) OnArchiveSaveProgress(*this, Progress, Abort);
}

void TCvArchive::DoArchiveProgress(uint8_t Progress, bool& Abort) {
  Abort = false;
  if (OnArchiveProgress) OnArchiveProgress(*this, Progress, Abort);
}

void TCvArchive::DoArchiveItemProgress(TCvArchiveItem* Item, uint8_t Progress, bool& Abort) {
  Abort = false;
  if (OnArchiveItemProgress) OnArchiveItemProgress(*this, Item, Progress, Abort);
}

void TCvArchive::DoConfirmProcessItem(TCvArchiveItem* Item, TCvProcessType ProcessType, bool& Confirm) {
  Confirm = true;
  if (OnConfirmProcessItem) OnConfirmProcessItem(*this, Item, ProcessType, Confirm);
  // The entry records the confirmation, not the outcome: it is written before this call returns to
  // the code that asked. Without an item there is no name to log.
  if (Confirm && FLogStream && Item) {
    static const char* const Texts[] = {" added ", " deleted ", " extracted ", " freshened ",
                                        " moved ", " replaced ", "Unhandled Entity"};
    WriteLogEntry(Item->StoredName(), Texts[ProcessType]);
  }
}

void TCvArchive::DoConfirmSave(bool& Confirm) {
  Confirm = true;
  if (OnConfirmSave) OnConfirmSave(*this, Confirm);
}

void TCvArchive::DoLoad() {
  if (OnLoad) OnLoad(*this);
}

void TCvArchive::DoProgress(uint8_t Progress, bool& Abort) { DoArchiveItemProgress(FCurrentItem, Progress, Abort); }

void TCvArchive::DoSave() {
  if (OnSave) OnSave(*this);
}

void TCvArchive::DoProgressStep(int32_t Progress) {
  bool Abort = false;
  // Clamped before the cast, which would otherwise wrap: 300 would be reported as 44.
  DoProgress(static_cast<uint8_t>(Progress < 0 ? 0 : Progress > 255 ? 255 : Progress), Abort);
  // The step has no way to return an abort to its caller, so it throws; CompressItem turns this
  // exception into ECvUserAbort, which ends the save.
  if (Abort) throw ECvAbortProgress();
}

// The message, system code and exception are set only for the time the failure handler runs, and
// cleared after it. With UseClassification false the caller's class and code are passed on
// unchanged: CompressItem reports ecFileOpenError and 0 whatever was thrown.
void TCvArchive::ReportFailure(TCvArchiveItem* Item, TCvProcessType ProcessType, std::exception_ptr Error,
                               bool UseClassification, TCvErrorClass ErrorClass, int32_t ErrorCode) {
  FFailureMessage.clear();
  FFailureSystemCode = 0;
  FFailure = Error;
  try {
    std::rethrow_exception(Error);
  } catch (const EInOutError& E) {
    FFailureMessage = E.Message();
    FFailureSystemCode = E.ErrorCode();
  } catch (const EStreamError& E) {
    FFailureMessage = E.Message();
    FFailureSystemCode = E.SystemCode();
  } catch (const std::exception& E) {
    FFailureMessage = E.what();
  } catch (...) {
    FFailureMessage = "Unknown error";
  }
  if (UseClassification) ClassifyException(Error, ErrorClass, ErrorCode);
  DoProcessItemFailure(Item, ProcessType, ErrorClass, ErrorCode);
  FFailureMessage.clear();
  FFailureSystemCode = 0;
  FFailure = nullptr;
}

// ---- lock, load, save

void TCvArchive::CheckValid() const {
  // Load raises on an invalid archive, whereas Save returns quietly.
  if (FStatus == stInvalid) throw ECvNoArchive();
}

void TCvArchive::Lock() {
  FLock.Lock();
  // Set only once the lock is held, so a thread still waiting does not change the status.
  FStatus = stBusy;
}

void TCvArchive::Unlock() {
  // Only stBusy is turned back to stIdle; a status set to something else under the lock survives.
  if (FStatus == stBusy) FStatus = stIdle;
  FLock.Unlock();
}

void TCvArchive::Load() {
  CheckValid();
  Lock();
  // The failure is held back so that DoLoad and Unlock also run after a failed load; it is raised
  // again once the lock is released.
  std::exception_ptr Failure;
  try {
    LoadArchive();
    FStatus = stIdle;
  } catch (...) {
    Failure = std::current_exception();
  }
  DoLoad();
  Unlock();
  if (Failure) std::rethrow_exception(Failure);
}

void TCvArchive::Save() {
  if (FStatus == stInvalid) return;
  // An unchanged archive is skipped only if it has items: one with Count() 0 is saved even when it
  // is not dirty.
  if (!FIsDirty && Count() > 0) return;
  TLockGuard Guard(*this);
  bool Confirm = true;
  DoConfirmSave(Confirm);
  if (!Confirm) return;
  SaveArchive();
  // Reached only when SaveArchive returns. A declined confirmation skips this line too, so the
  // changes still count as unsaved and a later Save tries again.
  FIsDirty = false;
  DoSave();
}
