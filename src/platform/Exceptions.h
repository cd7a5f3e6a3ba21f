// The exception hierarchy every module raises, and the assertion check whose failure
// text names the module and line of the broken check.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

// Base of every error the system raises; the message is the text the user reads.
class Exception : public std::exception {
public:
  explicit Exception(std::string Message) : FMessage(std::move(Message)) {}
  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(std::string Message) { FMessage = std::move(Message); }
  const char* what() const noexcept override { return FMessage.c_str(); }

private:
  std::string FMessage;
};

// An operating-system call failed; ErrorCode is the system's error number.
class EInOutError : public Exception {
public:
  EInOutError(std::string Message, uint32_t ErrorCode) : Exception(std::move(Message)), FErrorCode(ErrorCode) {}
  uint32_t ErrorCode() const noexcept { return FErrorCode; }

private:
  uint32_t FErrorCode;
};

// A stream failed; SystemCode is the operating system's error number when one caused it.
class EStreamError : public Exception {
public:
  explicit EStreamError(std::string Message, uint32_t SystemCode = 0)
      : Exception(std::move(Message)), FSystemCode(SystemCode) {}
  uint32_t SystemCode() const noexcept { return FSystemCode; }

private:
  uint32_t FSystemCode;
};
class EFCreateError : public EStreamError { using EStreamError::EStreamError; };
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EFilerError : public EStreamError { using EStreamError::EStreamError; };
class EReadError : public EFilerError { using EFilerError::EFilerError; };
class EWriteError : public EFilerError { using EFilerError::EFilerError; };
class EConvertError : public Exception { using Exception::Exception; };
class EOutOfMemory : public Exception { using Exception::Exception; };
class EAssertionFailed : public Exception { using Exception::Exception; };

// Where a call stands in the source: taken at the call site by the default arguments.
// (std::source_location is not available to every compiler the project uses.)
struct TSourceLocation {
  static constexpr TSourceLocation current(const char* File = __builtin_FILE(), int Line = __builtin_LINE()) {
    return TSourceLocation{File, Line};
  }
  constexpr const char* file_name() const { return FFile; }
  constexpr int line() const { return FLine; }
  const char* FFile;
  int FLine;
};

// The module name an assertion reports for a source file: its folder and base name,
// joined by a backslash ("common32\Strngutl" for .../src/common32/Strngutl.cpp).
std::string AssertSourceName(std::string_view FilePath);

// The assertion failure's text: "<message> (<module>, line <n>)"; an empty message
// becomes "Assertion failed".
std::string AssertionText(std::string_view Message, std::string_view SourceName, int Line);

// Raises EAssertionFailed when Condition is false. The calling line is taken from the call site.
inline void Assert(bool Condition, std::string_view Message = {},
                   TSourceLocation Where = TSourceLocation::current()) {
  if (!Condition) {
    throw EAssertionFailed(AssertionText(Message, AssertSourceName(Where.file_name()), Where.line()));
  }
}
