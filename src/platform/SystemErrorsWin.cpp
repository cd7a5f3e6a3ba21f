// Error texts from the system's message table.
#include <windows.h>

#include "Exceptions.h"
#include "Format.h"
#include "SystemErrors.h"

// Turns Windows error codes into text, falling back to the number when the system has no message;
// the final full stop is trimmed because RaiseLastOSError adds its own.
std::string SysErrorMessage(uint32_t ErrorCode) {
  char Buffer[512];
  DWORD Length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ErrorCode, 0,
                                Buffer, sizeof Buffer, nullptr);
  std::string Text(Buffer, Length);
  while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r' || Text.back() == ' ' || Text.back() == '.')) {
    Text.pop_back();
  }
  if (Text.empty()) Text = Format("System error %u", ErrorCode);
  return Text;
}

void RaiseLastOSError(const std::string& What) {
  // Read first, before the string work below can change the thread's last error.
  DWORD Code = GetLastError();
  throw EInOutError(What + ". " + SysErrorMessage(Code) + ".", Code);
}
