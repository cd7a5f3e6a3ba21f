// Opening a file that another program holds for a moment, on real files.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <thread>

#include "Exceptions.h"
#include "FileReplacement.h"
#include "FileStream.h"
#include "Handles.h"
#include "TempFolder.h"

TEST(FileReplacement, AFileStreamOpensOnceAnotherProgramLetsGoAndFailsWhileItHoldsOn) {
  TTempFolder Folder("qvfr");
  const std::string Path = Folder.AddFile("new.tmp", "");
  struct Row {
    const char* What;
    DWORD HeldMs;     // 0: not held; INFINITE: throughout
    uint32_t Error;   // the system error of a failed open, 0 when it opens
  };
  const Row Rows[] = {
      {"free", 0, 0},
      {"held for 400 ms", 400, 0},
      {"held throughout", INFINITE, ERROR_SHARING_VIOLATION},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.What);
    TFileHandle Holder;
    if (R.HeldMs > 0) Holder.Reset(CreateFileA(Path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    std::thread Releaser;
    if (R.HeldMs > 0 && R.HeldMs != INFINITE) {
      Releaser = std::thread([&Holder, &R] {
        Sleep(R.HeldMs);
        Holder.Reset();
      });
    }
    uint32_t Error = 0;
    try {
      auto File = OpenRetryingWhileLocked(
          [&] { return std::make_unique<TFileStream>(Path, fmOpenReadWrite | fmShareDenyWrite); });
      File->WriteBuffer("x", 1);
    } catch (const EStreamError& E) {
      Error = E.SystemCode();
    }
    if (Releaser.joinable()) Releaser.join();
    EXPECT_EQ(Error, R.Error);
  }
  // Not held but missing: the open fails at once with its own reason.
  const ULONGLONG Started = GetTickCount64();
  EXPECT_THROW(OpenRetryingWhileLocked(
                   [&] { return std::make_unique<TFileStream>(Folder.Path() + "missing.tmp", fmOpenReadWrite); }),
               EFOpenError);
  EXPECT_LT(GetTickCount64() - Started, 1000u);
}
