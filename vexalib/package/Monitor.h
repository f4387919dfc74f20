// Monitor: the optional monitor module that takes part in the library's start and stop.
//
// At start the root directory of the installation (MonitorRoot) is made current, falling
// back to the executable's directory when that fails; the module "wld.so" of the root
// directory is loaded when present and its procedure "w" is called with the counted text
// "b vexalib" (length byte 9, then the nine characters). At stop, when that call returned
// 0, "w" is called with "e vexalib" in the same way and the module is freed. The previous
// current directory is restored both times, also when the module cannot be loaded or "w"
// is missing. Nothing else in the library depends on the module.
//
// Loading code is a security boundary. The module is taken only by its full name in the
// root directory (which must be an absolute path), never from the current directory or a
// search path, and only when the directory and the file (a regular file, not a symbolic
// link) are owned by root or by the current user and writable by nobody else. The file is opened once and checked and
// loaded through that open file, so it cannot be swapped in between. A module that is
// absent is skipped silently; one that is refused or fails to load is skipped and the
// execution log says why ("wld: ...").
#pragma once

#include <cstdint>
#include <string>

namespace vexa::Monitor {

// The procedure "w": the counted text in, 0 for "go on".
using TMonitorProc = int32_t (*)(const uint8_t* CountedText);

// The installation's root directory: VEXA_ROOT when set and not empty, else the directory
// the package was installed under ("<prefix>/lib/vexalib").
std::string MonitorRoot();

// The reason the module File in Dir may not be loaded, or "" when it may.
std::string MonitorRefusal(const std::string& Dir, const std::string& File);

void MonitorStart();
void MonitorStop();

// True while a module is loaded (its first call returned 0).
bool MonitorLoaded() noexcept;

}  // namespace vexa::Monitor
