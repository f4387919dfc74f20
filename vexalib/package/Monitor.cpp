// Monitor: loading the monitor module and its two calls.
#include "vexalib/package/Monitor.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/ScopeExit.h"
#include "vexalib/util/Links.h"

#ifndef VEXALIB_ROOT_DIR
// Used by MonitorRoot only when VEXA_ROOT is unset or empty; the #ifndef lets a build pass its own
// path instead.
#define VEXALIB_ROOT_DIR "/usr/local/lib/vexalib"
#endif

namespace vexa::Monitor {

namespace {

constexpr const char* ModuleName = "wld.so";

// Module and Proc go together: whenever MonitorStart or MonitorStop returns, both are set or both
// are null. During the start call itself both are already set, so MonitorLoaded answers true
// before the module has agreed to stay.
void* Module = nullptr;
TMonitorProc Proc = nullptr;

// Owned by root or by us, and not writable by group or others.
std::string BadOwnerOrMode(const struct stat& St, const std::string& What) {
  if (St.st_uid != 0 && St.st_uid != ::geteuid()) return What + " is owned by another user";
  // Mode 0775 & 0022 leaves 0020, so a file the group can write is refused with the same words as
  // one anybody can write; 0755 leaves 0 and passes.
  if (St.st_mode & (S_IWGRP | S_IWOTH)) return What + " is writable by others";
  return "";
}

// Makes the root directory current (else the executable's directory) and gives the
// directory that was current before.
std::string EnterRoot(const std::string& Root) {
  std::string before = FileSys::GetCurrentDir();
  if (!FileSys::SetCurrentDir(Root)) FileSys::SetCurrentDir(FileSys::ExtractFilePath(FileSys::GetModuleFileName()));
  return before;
}

// Calls the procedure with "<Letter> vexalib" in the root directory.
int32_t Call(char Letter) {
  // There is no closing zero byte, so the procedure must go by the length in text[0]. The array
  // lives on this stack frame and is valid only during the call.
  const uint8_t text[10] = {9, uint8_t(Letter), ' ', 'v', 'e', 'x', 'a', 'l', 'i', 'b'};
  const std::string before = EnterRoot(MonitorRoot());
  System::TScopeExit restore([&] { FileSys::SetCurrentDir(before); });
  return Proc(text);
}

void Unload() {
  if (Module) ::dlclose(Module);
  Module = nullptr;
  Proc = nullptr;
}

}  // namespace

std::string MonitorRoot() {
  const char* env = std::getenv("VEXA_ROOT");
  return env && *env ? env : VEXALIB_ROOT_DIR;
}

std::string MonitorRefusal(const std::string& Dir, const std::string& File) {
  if (Dir.empty() || Dir[0] != '/') return "the root directory " + Dir + " is not an absolute path";
  struct stat st{};
  // stat follows a link, so the root itself may be a symbolic link to a well-owned directory. The
  // file is looked at with lstat, which sees the link instead of its target.
  if (::stat(Dir.c_str(), &st) != 0) return "the directory " + Dir + " cannot be read: " + std::strerror(errno);
  if (std::string why = BadOwnerOrMode(st, "the directory " + Dir); !why.empty()) return why;
  if (::lstat(File.c_str(), &st) != 0) return File + " cannot be read: " + std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return File + " is a symbolic link";
  if (!S_ISREG(st.st_mode)) return File + " is not a regular file";
  return BadOwnerOrMode(st, File);
}

void MonitorStart() {
  if (Module) return;
  const std::string root = MonitorRoot();
  const std::string file = FileSys::IncludeTrailingPathDelimiter(root) + ModuleName;
  struct stat st{};
  // Only a missing file under an absolute root ends silently. A relative root skips this test and
  // reaches MonitorRefusal, so the log names the bad root even when no file is there.
  const bool absolute = !root.empty() && root[0] == '/';
  if (absolute && ::lstat(file.c_str(), &st) != 0 && errno == ENOENT) return;  // no monitor installed
  if (std::string why = MonitorRefusal(root, file); !why.empty()) {
    Links::ExeLogError("wld: not loaded: " + why);
    return;
  }
  // Check and load the same file: the open descriptor, checked again, is what dlopen gets.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    Links::ExeLogError("wld: not loaded: " + file + " cannot be opened: " + std::strerror(errno));
    return;
  }
  // Runs at every return below, also after success: the loaded module stays mapped once the
  // descriptor is closed.
  System::TScopeExit closeFd([&] { ::close(fd); });
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !BadOwnerOrMode(st, file).empty()) {
    Links::ExeLogError("wld: not loaded: " + file + " changed while it was checked");
    return;
  }
  {
    const std::string before = EnterRoot(root);
    System::TScopeExit restore([&] { FileSys::SetCurrentDir(before); });
    // The root is current here because a module's initializers run inside dlopen. RTLD_NOW makes
    // an unresolved function fail at this line, not later in the middle of a call.
    Module = ::dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (!Module) {
    const char* err = ::dlerror();
    Links::ExeLogError("wld: not loaded: " + file + ": " + (err ? err : "cannot be loaded"));
    return;
  }
  Proc = reinterpret_cast<TMonitorProc>(::dlsym(Module, "w"));
  if (!Proc) {
    Links::ExeLogError("wld: " + file + " has no procedure \"w\"");
    Unload();
    return;
  }
  const int32_t rc = Call('b');
  if (rc != 0) {
    Links::ExeLogLine("wld: \"w\" answered " + std::to_string(rc) + " to the start call");
    Unload();
    return;
  }
  Links::ExeLogLine("wld: " + file + " loaded");
}

void MonitorStop() {
  if (!Module) return;
  // Declared before the call so that the module is freed after "w" has returned, or when the call
  // raises.
  System::TScopeExit unload([] { Unload(); });
  Call('e');
}

bool MonitorLoaded() noexcept { return Module != nullptr; }

}  // namespace vexa::Monitor
