// The clipboard through the Windows API. The clipboard is opened without an owner window
// and closed on every path out.
#include <windows.h>

#include <cstring>

#include "Clipboard.h"
#include "SystemErrors.h"

namespace {
class TOpenClipboard {
public:
  TOpenClipboard() {
    if (!OpenClipboard(nullptr)) RaiseLastOSError("Cannot open the clipboard");
  }
  ~TOpenClipboard() { CloseClipboard(); }
  TOpenClipboard(const TOpenClipboard&) = delete;
  TOpenClipboard& operator=(const TOpenClipboard&) = delete;
};
}  // namespace

void SetClipboardText(const std::string& Text) {
  HGLOBAL Memory = GlobalAlloc(GMEM_MOVEABLE, Text.size() + 1);
  if (!Memory) RaiseLastOSError("Cannot allocate the clipboard text");
  // Owned here until the clipboard takes it.
  struct TOwned {
    HGLOBAL H;
    ~TOwned() {
      if (H) GlobalFree(H);
    }
  } Owned{Memory};
  char* Target = static_cast<char*>(GlobalLock(Memory));
  if (!Target) RaiseLastOSError("Cannot lock the clipboard text");
  std::memcpy(Target, Text.c_str(), Text.size() + 1);
  GlobalUnlock(Memory);

  TOpenClipboard Open;
  if (!EmptyClipboard()) RaiseLastOSError("Cannot empty the clipboard");
  if (!SetClipboardData(CF_TEXT, Memory)) RaiseLastOSError("Cannot set the clipboard text");
  Owned.H = nullptr;  // the clipboard owns the memory now
}

std::string ClipboardText() {
  TOpenClipboard Open;
  HANDLE Data = GetClipboardData(CF_TEXT);
  if (!Data) return std::string();
  const char* Text = static_cast<const char*>(GlobalLock(Data));
  if (!Text) return std::string();
  std::string Result(Text, strnlen(Text, GlobalSize(Data)));
  GlobalUnlock(Data);
  return Result;
}
