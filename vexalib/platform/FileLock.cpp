// FileLock: the lock file beside a file and the bounded wait for its flock.
#include "vexalib/platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/OsError.h"

namespace vexa::FileLock {

namespace {

constexpr std::size_t MaxNameLength = 255;  // of one directory entry
constexpr const char* LockExt = ".lock";

uint64_t Fnv1a(const std::string& S) {
  uint64_t H = 1469598103934665603ull;
  for (unsigned char C : S) H = (H ^ C) * 1099511628211ull;
  return H;
}

}  // namespace

std::string LockFileName(const std::string& FileName) {
  const std::string Os = FileSys::ReplacedFileName(FileName);
  const std::size_t Slash = Os.rfind('/');
  const std::string Dir = Slash == std::string::npos ? "" : Os.substr(0, Slash + 1);
  const std::string Name = Slash == std::string::npos ? Os : Os.substr(Slash + 1);
  if (Name.size() + 5 <= MaxNameLength) return Dir + Name + LockExt;
  char Hash[24];
  std::snprintf(Hash, sizeof Hash, "~%016llx", static_cast<unsigned long long>(Fnv1a(Name)));
  return Dir + Name.substr(0, 64) + Hash + LockExt;
}

TFileLock::TFileLock(const std::string& FileName, int WaitMs) {
  const std::string Lock = LockFileName(FileName);
  FFd = ::open(Lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  // Another user's lock file may be read-only to us; an flock needs no write access.
  if (FFd < 0 && errno == EACCES) FFd = ::open(Lock.c_str(), O_RDONLY | O_CLOEXEC);
  if (FFd < 0) return;  // no lock file can be made here: nor can the file be replaced
  using Clock = std::chrono::steady_clock;
  const Clock::time_point Deadline = Clock::now() + std::chrono::milliseconds(WaitMs < 0 ? 0 : WaitMs);
  auto Pause = std::chrono::microseconds(200);
  for (;;) {
    if (::flock(FFd, LOCK_EX | LOCK_NB) == 0) return;
    const int Err = errno;
    if (Err == EINTR) continue;
    if (Err != EWOULDBLOCK || Clock::now() >= Deadline) {
      ::close(FFd);
      FFd = -1;
      if (Err != EWOULDBLOCK) {
        const int Code = OsError::FromErrno(Err);
        throw EFileLockTimeout("Cannot lock file \"" + FileName + "\". " + OsError::SysErrorMessage(Code), Code);
      }
      throw EFileLockTimeout("Cannot lock file \"" + FileName + "\": another process held it for " +
                                 std::to_string(WaitMs) + " ms.",
                             OsError::ERROR_SHARING_VIOLATION);
    }
    std::this_thread::sleep_for(Pause);
    if (Pause < std::chrono::milliseconds(20)) Pause *= 2;
  }
}

TFileLock::~TFileLock() {
  if (FFd >= 0) ::close(FFd);  // closing the last descriptor releases the flock
}

}  // namespace vexa::FileLock
