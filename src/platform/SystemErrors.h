// Texts of Windows error codes, and the error raised for a failed Windows call.
#pragma once

#include <cstdint>
#include <string>

// The system's message for an error code, without a trailing line break.
std::string SysErrorMessage(uint32_t ErrorCode);

// Raises EInOutError: "<What>. <system message>", carrying GetLastError().
[[noreturn]] void RaiseLastOSError(const std::string& What);
