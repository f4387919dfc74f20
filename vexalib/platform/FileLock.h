// FileLock: an exclusive lock that writers of one file take before they read, merge and
// replace it. A file replaced by rename cannot carry a lock itself, so the lock is an
// flock on a lock file beside it: the file's name with ".lock" appended (a name too long
// for that takes a shorter fixed-length name made from a hash of the name). The lock file
// is created when missing and left in place (removing it would let two writers lock two
// different files).
//
// Where no lock file can be made (a missing or read-only directory) no lock is taken:
// the write that follows fails there with its own error.
//
// A writer waits for a lock that another holder has, up to a bounded time, and then
// raises EFileLockTimeout naming the file; an flock held by a process ends with it, so a
// crashed writer never blocks the next one. Locks of one process on one file do not
// nest: a second TFileLock on the same file in the same process waits like any other.
#pragma once

#include <string>

#include "vexalib/platform/SysUtils.h"

namespace vexa::FileLock {

// The lock could not be had in time (ErrorCode ERROR_SHARING_VIOLATION), or flock
// failed (its platform code).
class EFileLockTimeout : public SysUtils::EInOutError {
 public:
  using EInOutError::EInOutError;
  const char* ClassName() const noexcept override { return "EFileLockTimeout"; }
};

// How long a writer waits for the lock, in milliseconds, unless told otherwise.
inline constexpr int DefaultLockWaitMs = 10000;

// The operating-system name of the lock file of FileName (in FileName's directory).
std::string LockFileName(const std::string& FileName);

// Holds the exclusive lock of one file for its lifetime.
class TFileLock {
 public:
  // Waits up to WaitMs for the lock of FileName; raises EFileLockTimeout when it cannot
  // be had.
  explicit TFileLock(const std::string& FileName, int WaitMs = DefaultLockWaitMs);
  ~TFileLock();
  TFileLock(const TFileLock&) = delete;
  // False when no lock file could be made.
  bool Locked() const noexcept { return FFd >= 0; }
  TFileLock& operator=(const TFileLock&) = delete;

 private:
  int FFd = -1;
};

}  // namespace vexa::FileLock
