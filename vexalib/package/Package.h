// Package: the one start and the one stop of the whole library.
//
// Start runs the start step of every module in the order of one table (StartSteps), each
// module after the modules it uses; stop runs the stop steps in the reverse order. A step
// may have only a start or only a stop. Start gives the globals their defaults
// (VexaGlobStart), makes "." the decimal separator, creates ExeLog (ExeLogStart),
// registers the palette and runs the monitor hook.
//
// - Start when started, and stop when not started, raise EPackageError and change nothing.
// - A start step that raises stops the steps that ran before it, in reverse order, and
//   start raises EPackageError "vexalib start: <module>: <message>"; the library is then
//   not started.
// - Stop runs every stop step even when one raises; what a stop step raises is reported
//   through Msgu::SysError ("vexalib stop: <module>: <message>").
//
// An application either calls LibraryStart/LibraryStop (or holds a TLibraryScope) in main,
// linking the subsystem libraries, or links libvexalib.so, which starts when it is loaded
// and stops when it is unloaded. Main thread only.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "vexalib/platform/System.h"

namespace vexa::Package {

VX_EXCEPTION(EPackageError, System::Exception);

// One module's part in start and stop; either procedure may be null.
struct TStartStep {
  const char* Module;  // the module's name, as in its header's file name
  const char* Header;  // its header, rooted at the repository ("vexalib/config/VexaGlob.h")
  void (*Start)();
  void (*Stop)();
};

// The library's table, in start order.
std::span<const TStartStep> StartSteps();

// Runs a table of steps once: Start, then Stop. The library's own runner uses StartSteps;
// tests give their own tables.
class TStarter {
 public:
  explicit TStarter(std::span<const TStartStep> Steps) noexcept : FSteps(Steps) {}
  void Start();
  void Stop();
  bool Started() const noexcept { return FStarted; }

 private:
  // Stops steps [0, Count) last first, reporting what a stop step raises through SysError.
  void StopFirst(std::size_t Count, const char* What) noexcept;
  std::span<const TStartStep> FSteps;
  bool FStarted = false;
};

// The library's start and stop (StartSteps, through one TStarter).
void LibraryStart();
void LibraryStop();
bool LibraryStarted() noexcept;

// LibraryStart now, LibraryStop at the end of the scope (a failure there is reported
// through SysError, never thrown).
class TLibraryScope {
 public:
  TLibraryScope() { LibraryStart(); }
  ~TLibraryScope();
  TLibraryScope(const TLibraryScope&) = delete;
  TLibraryScope& operator=(const TLibraryScope&) = delete;
};

}  // namespace vexa::Package
