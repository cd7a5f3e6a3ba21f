// The archive writer's exceptions. Each carries a numeric code that selects its message
// from one table; ZIP-specific ones derive from ECvZipException.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Exceptions.h"

// Message numbers of the archive writer's table.
enum : int32_t {
  CvErrZipNoExtraction = 3,
  CvErrZipNoInsertion = 5,
  CvErrDuplicateName = 7,
  CvErrUserAbort = 9,
  CvErrArchiveBusy = 10,
  CvErrZipSpanOverwrite = 15,
  CvErrZipStreamFull = 18,
  CvErrNoSuchDirectory = 19,
  CvErrBadStream = 21,
  CvErrFileNotFound = 25,
  CvErrNoArchive = 27,
  CvErrZipInvalid = 28,
  CvErrReadError = 29,
  CvErrUnhandledType = 35,
  CvErrSpanningNotSupported = 36,
  CvErrNameNotInCodePage = 37,
  CvErrNameEndsInDotOrSpace = 38,
  CvErrNameOfADevice = 39,
  CvErrVMSInvalidOrigin = 201,
  CvErrVMSErrorOpenSwap = 202,
  CvErrVMSSeekFail = 203,
  CvErrVMSReadFail = 204,
  CvErrVMSWriteFail = 205,
};

// The table's text for a message number (a format pattern for the VMS messages); empty
// for a number the table does not hold.
std::string CvErrorMessage(int32_t Code);

class ECvException : public Exception {
public:
  // An exception with the table's message for Code.
  explicit ECvException(int32_t Code) : Exception(CvErrorMessage(Code)), FErrorCode(Code) {}
  // An exception with a message of its own and code 0 ("Full Path Required", ...).
  explicit ECvException(const std::string& Message) : Exception(Message), FErrorCode(0) {}
  ECvException(int32_t Code, const std::string& Message) : Exception(Message), FErrorCode(Code) {}
  int32_t ErrorCode() const noexcept { return FErrorCode; }

private:
  int32_t FErrorCode;
};

class ECvZipException : public ECvException { using ECvException::ECvException; };

#define QV_CV_EXCEPTION(Name, Parent, Code) \
  class Name : public Parent {              \
  public:                                   \
    Name() : Parent(Code) {}                \
    using Parent::Parent;                   \
  };

QV_CV_EXCEPTION(ECvZipNoExtraction, ECvZipException, CvErrZipNoExtraction)
QV_CV_EXCEPTION(ECvZipNoInsertion, ECvZipException, CvErrZipNoInsertion)
QV_CV_EXCEPTION(ECvDuplicateName, ECvException, CvErrDuplicateName)
QV_CV_EXCEPTION(ECvUserAbort, ECvException, CvErrUserAbort)
QV_CV_EXCEPTION(ECvArchiveBusy, ECvException, CvErrArchiveBusy)
QV_CV_EXCEPTION(ECvZipSpanOverwrite, ECvZipException, CvErrZipSpanOverwrite)
QV_CV_EXCEPTION(ECvZipStreamFull, ECvZipException, CvErrZipStreamFull)
QV_CV_EXCEPTION(ECvNoSuchDirectory, ECvException, CvErrNoSuchDirectory)
QV_CV_EXCEPTION(ECvFileNotFound, ECvException, CvErrFileNotFound)
QV_CV_EXCEPTION(ECvNoArchive, ECvException, CvErrNoArchive)
QV_CV_EXCEPTION(ECvZipInvalid, ECvZipException, CvErrZipInvalid)
QV_CV_EXCEPTION(ECvReadError, ECvZipException, CvErrReadError)
QV_CV_EXCEPTION(ECvUnhandledType, ECvException, CvErrUnhandledType)
QV_CV_EXCEPTION(ECvSpanningNotSupported, ECvException, CvErrSpanningNotSupported)
QV_CV_EXCEPTION(ECvNameNotInCodePage, ECvException, CvErrNameNotInCodePage)
QV_CV_EXCEPTION(ECvNameEndsInDotOrSpace, ECvException, CvErrNameEndsInDotOrSpace)
QV_CV_EXCEPTION(ECvNameOfADevice, ECvException, CvErrNameOfADevice)
#undef QV_CV_EXCEPTION

// "Invalid Stream", CR LF, and the wrapped exception's message; keeps the wrapped exception.
class ECvBadStream : public ECvException {
public:
  ECvBadStream(std::exception_ptr Inner, const std::string& InnerMessage)
      : ECvException(CvErrBadStream, CvErrorMessage(CvErrBadStream) + "\r\n" + InnerMessage), FInner(Inner) {}
  std::exception_ptr Inner() const { return FInner; }

private:
  std::exception_ptr FInner;
};

// Failures of the paged work stream's swap file; the message names the file. They concern
// the temporary folder, never a single item, so a save that meets one fails as a whole.
class ECvVMSException : public ECvZipException { using ECvZipException::ECvZipException; };
class ECvVMSInvalidOrigin : public ECvVMSException {
public:
  explicit ECvVMSInvalidOrigin(int Origin);
};
class ECvVMSErrorOpenSwap : public ECvVMSException {
public:
  explicit ECvVMSErrorOpenSwap(const std::string& SwapFile);
};
class ECvVMSSeekFail : public ECvVMSException {
public:
  explicit ECvVMSSeekFail(const std::string& SwapFile);
};
class ECvVMSReadFail : public ECvVMSException {
public:
  ECvVMSReadFail(int Count, const std::string& SwapFile);
};
class ECvVMSWriteFail : public ECvVMSException {
public:
  ECvVMSWriteFail(int Count, const std::string& SwapFile);
};

// An abort asked for through the compressor's progress callback. Not an ECvException.
class ECvAbortProgress : public Exception {
public:
  ECvAbortProgress() : Exception("Process aborted by user") {}
};
