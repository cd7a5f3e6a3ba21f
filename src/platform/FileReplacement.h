// Files that other programs may hold for a moment, and the one way a finished file takes
// another's place: it is written under a new name in the same folder ("QVZxxxx.tmp") and
// then moved over the old file in one step. Files of that name that no live process holds
// are leftovers of a run that died, and may be removed.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "Exceptions.h"
#include "Handles.h"

// True for the system's answers that mean another program has the file open just now.
bool HeldByAnotherProgram(uint32_t Error);

// Runs Attempt (which returns a system error code, ERROR_SUCCESS when done) and, while its
// answer is that another program holds the file, again every 100 ms, Retries times (by
// default for about 5 seconds: the shell, an indexer or a virus scanner may hold a file on
// the Desktop for a moment). Returns the last answer.
uint32_t RetryWhileLocked(const std::function<uint32_t()>& Attempt, int Retries = 50);

// Runs Open, which opens a file and returns an owner of it (raising EStreamError when it
// cannot), waiting as RetryWhileLocked does while another program holds the file; raises
// Open's last error when the file stays held or cannot be opened for another reason.
template <typename TOpen>
auto OpenRetryingWhileLocked(TOpen Open) -> decltype(Open()) {
  decltype(Open()) Opened;
  std::exception_ptr Failure;
  RetryWhileLocked([&]() -> uint32_t {
    try {
      Opened = Open();
      return 0;
    } catch (const EStreamError& Error) {
      Failure = std::current_exception();
      return Error.SystemCode();
    }
  });
  if (!Opened) std::rethrow_exception(Failure);
  return Opened;
}

// Deletes Path, waiting as RetryWhileLocked does while another program holds it. True when
// the file is gone.
bool DeleteFileRetrying(const std::string& Path);

// Moves From over To (replacing it, written through to the disk), waiting as
// RetryWhileLocked does while another program holds either. Returns ERROR_SUCCESS or the
// system's error code.
uint32_t MoveFileOver(const std::string& From, const std::string& To);

// A new empty file in Beside's folder under a name of the pattern QVZxxxx.tmp that no file
// had. It is created and held at once, so that nobody can take it for a leftover: while it
// is held, other processes may read and write it but not delete it. Raises EInOutError
// when it cannot be created. A file neither kept nor moved is deleted by the destructor.
class TNewFileBeside {
public:
  explicit TNewFileBeside(const std::string& Beside);
  ~TNewFileBeside();
  TNewFileBeside(const TNewFileBeside&) = delete;
  TNewFileBeside& operator=(const TNewFileBeside&) = delete;

  const std::string& FileName() const { return FFileName; }
  // Lets go of the file: needed before it can be moved or deleted by anyone.
  void LetGo() { FHeld.Reset(); }
  // Moves the file over Target (see MoveFileOver); on success it is no longer ours to
  // delete. Returns ERROR_SUCCESS or the system's error code.
  uint32_t MoveOver(const std::string& Target);

private:
  std::string FFileName;
  TFileHandle FHeld;
  bool FKeep = false;
};

// Deletes the files of the pattern QVZxxxx.tmp in Beside's folder that no live process
// holds (those a run left when it died); returns how many it deleted.
int RemoveLeftoversBeside(const std::string& Beside);
