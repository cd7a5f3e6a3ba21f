// Files that other programs may hold for a moment, and the way a finished file takes
// another's place: it is written under a new name in the same folder ("QVZxxxx.tmp") and
// then moved over the old file in one step. Only files this process created are ever
// deleted or moved: a file of that name pattern may be the user's own.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "FileStream.h"
#include "Handles.h"

// True for the system's answers that mean another program has the file open just now.
bool HeldByAnotherProgram(uint32_t Error);

// How a file that another program holds is waited for: tried again Retries times, DelayMs
// apart, while the system answers that it is held (HeldByAnotherProgram). Every wait of the
// program is one of the three below.
struct THoldWait {
  int Retries;
  uint32_t DelayMs;
};
// The archive, its new file and the files beside it: the shell listing the Desktop, an
// indexer or a virus scanner looks into a file for a moment. About 5 seconds.
constexpr THoldWait MomentaryHold{50, 100};
// A settings file: a program saving it, a virus scanner or a backup holds it for a moment;
// one held longer is left out and named. Three more tries, 0.3 s apart.
constexpr THoldWait SettingsFileHold{3, 300};
// The lock of another export to the same archive that is just ending (its deletion is
// pending): half a second, then the export says that another one is writing.
constexpr THoldWait EndingExportHold{5, 100};

// How the time between two tries passes: Pause(Milliseconds) waits that long, or less, and
// returns false when the tries should end now (the work that needs the file has stopped).
// Without one, the thread sleeps.
using THoldPause = std::function<bool(uint32_t Milliseconds)>;

// Runs Attempt (which returns a system error code, ERROR_SUCCESS when done) and, while its
// answer is that another program holds the file, again as Wait says, with Pause between
// the tries. Returns the last answer.
uint32_t RetryWhileLocked(const std::function<uint32_t()>& Attempt, THoldWait Wait = MomentaryHold,
                          const THoldPause& Pause = nullptr);

// Runs Open, which opens a file and returns an owner of it (raising EStreamError when it
// cannot), waiting as RetryWhileLocked does while another program holds the file; raises
// Open's last error when the file stays held or cannot be opened for another reason.
template <typename TOpen>
auto OpenRetryingWhileLocked(TOpen Open, THoldWait Wait = MomentaryHold, const THoldPause& Pause = nullptr)
    -> decltype(Open()) {
  decltype(Open()) Opened;
  std::exception_ptr Failure;
  RetryWhileLocked(
      [&]() -> uint32_t {
        try {
          Opened = Open();
          return 0;
        } catch (const EStreamError& Error) {
          Failure = std::current_exception();
          return Error.SystemCode();
        }
      },
      Wait, Pause);
  if (!Opened) std::rethrow_exception(Failure);
  return Opened;
}

// Sets whether the system deletes File's file when its last handle closes (whoever holds
// it, however the process ends). Returns ERROR_SUCCESS or the system's code.
uint32_t SetDeleteWhenClosed(HANDLE File, bool Delete);

// 0 when the existing file at Path can be opened now for Access, sharing Share with the
// opens of others (system flags Flags), else the system's error code; it is closed again
// at once. Who holds a file, and how, is known only by trying.
uint32_t TryOpening(const std::string& Path, uint32_t Access, uint32_t Share, uint32_t Flags = 0);
// 0 when the file or folder at Path could be deleted now (no other program holds it
// without sharing its deletion), else the system's error code.
uint32_t TryOpenForDeleting(const std::string& Path);

// Deletes Path, waiting as RetryWhileLocked does while another program holds it. True when
// the file is gone.
bool DeleteFileRetrying(const std::string& Path);

// Moves From over To (replacing it, written through to the disk), waiting as
// RetryWhileLocked does while another program holds either. Returns ERROR_SUCCESS or the
// system's error code.
uint32_t MoveFileOver(const std::string& From, const std::string& To);

// A new file in Beside's folder (QVZxxxx.tmp, a name that no file had) that the system
// deletes by itself when the last handle to it closes, however the process ends (killed,
// crashed): until Publish renames it over its target, it is never a file of its own that
// someone must clean up. Nobody else can delete it meanwhile, and on Windows nobody can
// open it again, this process included: it is read and written only through OpenStream's
// streams, which share this one open of the file. Raises EInOutError when it cannot be
// created.
class TNewFileUntilPublished {
public:
  explicit TNewFileUntilPublished(const std::string& Beside);
  TNewFileUntilPublished(const TNewFileUntilPublished&) = delete;
  TNewFileUntilPublished& operator=(const TNewFileUntilPublished&) = delete;

  const std::string& FileName() const { return FFileName; }
  // A read-write stream over the file (another handle to the same open, with its own
  // position in use only while it is the one read or written).
  std::unique_ptr<TFileStream> OpenStream() const;
  // Makes the file permanent under Target's name, replacing a file there, in one step
  // through the file's own handle. A file at Target that another program holds is waited
  // for as MomentaryHold says (the system refuses to replace a file open without shared
  // deletion as "access denied": that is taken for a hold when the file is so held);
  // BeforeEachAttempt runs before every attempt and may stop the wait by raising. Returns
  // ERROR_SUCCESS or the system's code; on failure the file is again one that the system
  // deletes.
  uint32_t Publish(const std::string& Target, const std::function<void()>& BeforeEachAttempt = nullptr);

private:
  uint32_t RenameOver(const std::string& Target);

  std::string FFileName;
  TFileHandle FFile;
  bool FPublished = false;
};

// The names of the files of the pattern QVZxxxx.tmp in Beside's folder: a run that ended
// with the computer (a power cut) may have left one. They are named, never removed: the
// pattern alone does not tell them from a user's files.
std::vector<std::string> NewFileNamesBeside(const std::string& Beside);
