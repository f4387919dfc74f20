// OsError: the platform's error codes. Codes that the system stores and compares keep
// the numbering of the desktop platform the library was designed for; errno values are
// translated in one table. An errno value the table does not know becomes
// ERROR_GEN_FAILURE (31).
#pragma once

#include <string>

namespace vexa::OsError {

constexpr int ERROR_SUCCESS = 0;
constexpr int ERROR_INVALID_FUNCTION = 1;
constexpr int ERROR_FILE_NOT_FOUND = 2;
constexpr int ERROR_PATH_NOT_FOUND = 3;
constexpr int ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr int ERROR_ACCESS_DENIED = 5;
constexpr int ERROR_INVALID_HANDLE = 6;
constexpr int ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr int ERROR_INVALID_DATA = 13;
constexpr int ERROR_INVALID_DRIVE = 15;
constexpr int ERROR_CURRENT_DIRECTORY = 16;
constexpr int ERROR_NOT_SAME_DEVICE = 17;
constexpr int ERROR_NO_MORE_FILES = 18;
constexpr int ERROR_WRITE_PROTECT = 19;
constexpr int ERROR_NOT_READY = 21;
constexpr int ERROR_SEEK = 25;
constexpr int ERROR_WRITE_FAULT = 29;
constexpr int ERROR_READ_FAULT = 30;
constexpr int ERROR_GEN_FAILURE = 31;
constexpr int ERROR_SHARING_VIOLATION = 32;
constexpr int ERROR_LOCK_VIOLATION = 33;
constexpr int ERROR_HANDLE_EOF = 38;
constexpr int ERROR_HANDLE_DISK_FULL = 39;
constexpr int ERROR_NOT_SUPPORTED = 50;
constexpr int ERROR_FILE_EXISTS = 80;
constexpr int ERROR_INVALID_PARAMETER = 87;
constexpr int ERROR_BROKEN_PIPE = 109;
constexpr int ERROR_OPEN_FAILED = 110;
constexpr int ERROR_BUFFER_OVERFLOW = 111;
constexpr int ERROR_DISK_FULL = 112;
constexpr int ERROR_CALL_NOT_IMPLEMENTED = 120;
constexpr int ERROR_INSUFFICIENT_BUFFER = 122;
constexpr int ERROR_INVALID_NAME = 123;
constexpr int ERROR_MOD_NOT_FOUND = 126;
constexpr int ERROR_PROC_NOT_FOUND = 127;
constexpr int ERROR_DIR_NOT_EMPTY = 145;
constexpr int ERROR_BUSY = 170;
constexpr int ERROR_ALREADY_EXISTS = 183;
constexpr int ERROR_FILENAME_EXCED_RANGE = 206;
constexpr int ERROR_DIRECTORY = 267;
constexpr int ERROR_NOT_OWNER = 288;
constexpr int ERROR_TOO_MANY_LINKS = 1142;
constexpr int ERROR_OPERATION_ABORTED = 995;
constexpr int ERROR_IO_INCOMPLETE = 996;
constexpr int ERROR_IO_PENDING = 997;
constexpr int ERROR_NOACCESS = 998;
constexpr int ERROR_TIMEOUT = 1460;
constexpr int ERROR_DEVICE_NOT_CONNECTED = 1167;

// The code for an errno value.
int FromErrno(int AErrno) noexcept;
// The code for the current errno.
int LastOsError() noexcept;
// The text of a code, as the platform's messages say it ("The system cannot find the file specified").
std::string SysErrorMessage(int ACode);

}  // namespace vexa::OsError
