// The numbered message table of the archive writer.
#include "ArchiveErrors.h"

#include "Format.h"

// Turns an archive error number into its English text and builds the swap-file exceptions whose
// texts carry run-time values. Exceptions without such values take their text straight from the
// table through ECvException's one-argument constructor. The constructors below fetch a pattern,
// fill it with Format and hand the base class both the number and the finished text, so
// ErrorCode() still identifies the failure.
std::string CvErrorMessage(int32_t Code) {
  switch (Code) {
    case CvErrZipNoExtraction: return "Cannot extract file - no extraction support provided";
    case CvErrZipNoInsertion: return "Cannot insert file - no insertion support provided";
    case CvErrDuplicateName: return "Cannot insert file - duplicates stored name";
    // ECvAbortProgress spells out this same wording itself and has no code, so a change here does
    // not reach it.
    case CvErrUserAbort: return "Process aborted by user";
    case CvErrArchiveBusy: return "Archive is busy - cannot process new requests";
    case CvErrZipSpanOverwrite: return "Cannot update an existing spanned disk set";
    case CvErrZipStreamFull: return "Stream write error";
    case CvErrNoSuchDirectory: return "Directory does not exist";
    case CvErrBadStream: return "Invalid Stream";
    case CvErrFileNotFound: return "File not found";
    case CvErrNoArchive: return "Archive does not exist - Filename is blank";
    case CvErrZipInvalid: return "Invalid file - not a PKZip file";
    case CvErrReadError: return "Error reading archive";
    case CvErrUnhandledType: return "Unhandled Archive Type";
    case CvErrSpanningNotSupported: return "Spanning not supported by this Archive type";
    case CvErrNameNotInCodePage: return "Cannot insert file - its name cannot be represented in the system code page";
    case CvErrNameEndsInDotOrSpace: return "Cannot insert file - its name ends in a dot or space";
    case CvErrNameOfADevice: return "Cannot insert file - its name is one Windows keeps for a device";
    // From here to the default the texts are patterns, returned unfilled; their placeholders must
    // match, in order and type, what the constructors below pass.
    case CvErrVMSInvalidOrigin: return "VMS: invalid origin %d, should be 0, 1, 2";
    case CvErrVMSErrorOpenSwap: return "VMS: Cannot open swap file %s";
    case CvErrVMSSeekFail: return "VMS: Failed to seek in swap file %s";
    case CvErrVMSReadFail: return "VMS: Failed to read %d bytes from swap file %s";
    case CvErrVMSWriteFail: return "VMS: Failed to write %d bytes to swap file %s";
    // An unknown number raises nothing here: ECvException(99) would keep code 99 with an empty
    // message.
    default: return std::string();
  }
}

// An Origin of 3 gives code 201 and "VMS: invalid origin 3, should be 0, 1, 2".
ECvVMSInvalidOrigin::ECvVMSInvalidOrigin(int Origin)
    : ECvVMSException(CvErrVMSInvalidOrigin, Format(CvErrorMessage(CvErrVMSInvalidOrigin), Origin)) {}
ECvVMSErrorOpenSwap::ECvVMSErrorOpenSwap(const std::string& SwapFile)
    : ECvVMSException(CvErrVMSErrorOpenSwap, Format(CvErrorMessage(CvErrVMSErrorOpenSwap), SwapFile)) {}
ECvVMSSeekFail::ECvVMSSeekFail(const std::string& SwapFile)
    : ECvVMSException(CvErrVMSSeekFail, Format(CvErrorMessage(CvErrVMSSeekFail), SwapFile)) {}
// Count goes before SwapFile because the pattern has %d ahead of %s.
ECvVMSReadFail::ECvVMSReadFail(int Count, const std::string& SwapFile)
    : ECvVMSException(CvErrVMSReadFail, Format(CvErrorMessage(CvErrVMSReadFail), Count, SwapFile)) {}
ECvVMSWriteFail::ECvVMSWriteFail(int Count, const std::string& SwapFile)
    : ECvVMSException(CvErrVMSWriteFail, Format(CvErrorMessage(CvErrVMSWriteFail), Count, SwapFile)) {}
