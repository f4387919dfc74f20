// SysUtils: the platform's exception classes, format settings, text and number
// conversion. Number and date text always follows the process-wide FormatSettings,
// never the C locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vexalib/platform/System.h"

namespace vexa::SysUtils {

using System::Exception;

VX_EXCEPTION(EConvertError, Exception);
VX_EXCEPTION(ERangeError, Exception);
VX_EXCEPTION(EIntError, Exception);
VX_EXCEPTION(EMathError, Exception);
VX_EXCEPTION(EListError, Exception);
VX_EXCEPTION(EStreamError, Exception);
VX_EXCEPTION(EReadError, EStreamError);
VX_EXCEPTION(EWriteError, EStreamError);
VX_EXCEPTION(EFOpenError, EStreamError);
VX_EXCEPTION(EFCreateError, EStreamError);
VX_EXCEPTION(EStringListError, EListError);
VX_EXCEPTION(EComponentError, Exception);
VX_EXCEPTION(EAbort, Exception);
VX_EXCEPTION(EOutOfMemory, Exception);
VX_EXCEPTION(EInvalidOperation, Exception);
VX_EXCEPTION(EThread, Exception);
VX_EXCEPTION(EClassNotFound, Exception);

// An input/output failure with the platform's error code (2 file not found, ...).
class EInOutError : public Exception {
 public:
  EInOutError(std::string AMessage, int AErrorCode) : Exception(std::move(AMessage)), ErrorCode(AErrorCode) {}
  const char* ClassName() const noexcept override { return "EInOutError"; }
  int ErrorCode;
};

// A failed operating-system call with the platform's error code.
class EOSError : public Exception {
 public:
  EOSError(std::string AMessage, int AErrorCode) : Exception(std::move(AMessage)), ErrorCode(AErrorCode) {}
  const char* ClassName() const noexcept override { return "EOSError"; }
  int ErrorCode;
};

// Raises EAbort with no message: the silent exception.
[[noreturn]] void Abort();

// ---------------------------------------------------------------------------------------
// Case, comparison and trimming (ASCII case only)

std::string UpperCase(std::string_view S);
std::string LowerCase(std::string_view S);
// <0, 0, >0 by byte value.
int CompareStr(std::string_view S1, std::string_view S2) noexcept;
// <0, 0, >0 ignoring ASCII case.
int CompareText(std::string_view S1, std::string_view S2) noexcept;
bool SameText(std::string_view S1, std::string_view S2) noexcept;
// Removes leading and trailing characters up to and including the blank (control characters too).
std::string Trim(std::string_view S);
std::string TrimLeft(std::string_view S);
std::string TrimRight(std::string_view S);

}  // namespace vexa::SysUtils
