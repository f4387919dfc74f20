// Package: the start table of the library and the runner of start and stop.
#include "vexalib/package/Package.h"

#include <exception>

#include "vexalib/config/Confu.h"
#include "vexalib/config/Iou.h"
#include "vexalib/config/VexaGlob.h"
#include "vexalib/controls/DalCtrl.h"
#include "vexalib/controls/OneInst.h"
#include "vexalib/logging/DrvLogu.h"
#include "vexalib/logging/ExeLogu.h"
#include "vexalib/logging/Logu.h"
#include "vexalib/logging/PortLog.h"
#include "vexalib/package/Monitor.h"
#include "vexalib/package/Palette.h"
#include "vexalib/util/Dateu.h"
#include "vexalib/util/Msgu.h"

namespace vexa::Package {

namespace {

void StopOneInstance() { OneInst::OneInstanceDone(); }
void StopDalCtrls() { DalCtrl::DalCtrlsDone(); }

// Bottom layer first; inside a layer, each module after the modules it uses. Modules
// without a step of their own (no globals to set up, nothing to release) are not listed.
const TStartStep Steps[] = {
    {"Dateu", "vexalib/util/Dateu.h", &Dateu::Start, &Dateu::ExitProc},
    {"Iou", "vexalib/config/Iou.h", nullptr, &Iou::IOStop},
    {"Confu", "vexalib/config/Confu.h", nullptr, &Confu::ConfuStop},
    {"VexaGlob", "vexalib/config/VexaGlob.h", &VexaGlob::VexaGlobStart, &VexaGlob::VexaGlobStop},
    {"Logu", "vexalib/logging/Logu.h", nullptr, &Logu::LoguStop},
    {"PortLog", "vexalib/logging/PortLog.h", nullptr, &PortLog::PortLogStop},
    {"DrvLogu", "vexalib/logging/DrvLogu.h", nullptr, &DrvLogu::DrvLogStop},
    {"ExeLogu", "vexalib/logging/ExeLogu.h", &ExeLogu::ExeLogStart, &ExeLogu::ExeLogStop},
    {"OneInst", "vexalib/controls/OneInst.h", nullptr, &StopOneInstance},
    {"DalCtrl", "vexalib/controls/DalCtrl.h", nullptr, &StopDalCtrls},
    {"Palette", "vexalib/package/Palette.h", &Palette::RegisterPalette, &Palette::UnregisterPalette},
    {"Monitor", "vexalib/package/Monitor.h", &Monitor::MonitorStart, &Monitor::MonitorStop},
};

// Rethrowing is the way to get at the exception's type. E must not be null; both callers are
// inside a catch block, where current_exception gives the one being handled.
std::string MessageOf(std::exception_ptr E) {
  try {
    std::rethrow_exception(E);
  } catch (const std::exception& X) {
    return X.what();
  } catch (...) {
    return "unknown exception";
  }
}

TStarter& Library() {
  // Built on first use and then shared by LibraryStart, LibraryStop and LibraryStarted, which
  // therefore see the same started flag.
  static TStarter starter{StartSteps()};
  return starter;
}

}  // namespace

std::span<const TStartStep> StartSteps() { return Steps; }

void TStarter::Start() {
  if (FStarted) throw EPackageError("vexalib is already started");
  for (std::size_t i = 0; i < FSteps.size(); ++i) {
    // A step without a start is passed over here but still counts as started: its stop runs in
    // StopFirst.
    if (!FSteps[i].Start) continue;
    try {
      FSteps[i].Start();
    } catch (...) {
      const std::string msg = MessageOf(std::current_exception());
      // Step i itself is left out because its start did not finish. With i = 2, steps 1 and 0 are
      // stopped. FStarted is still false, so Start may be tried again.
      StopFirst(i, "start");
      throw EPackageError("vexalib start: " + std::string(FSteps[i].Module) + ": " + msg);
    }
  }
  FStarted = true;
}

void TStarter::Stop() {
  if (!FStarted) throw EPackageError("vexalib is not started");
  // Cleared before the steps run, so a stop step that asks sees the library as stopped, and one
  // that calls Stop gets the error instead of running the table again.
  FStarted = false;
  StopFirst(FSteps.size(), "stop");
}

void TStarter::StopFirst(std::size_t Count, const char* What) noexcept {
  // The index is unsigned, so it is tested before it is lowered: Count 3 visits 2, 1, 0, and Count
  // 0 visits nothing.
  for (std::size_t i = Count; i-- > 0;) {
    if (!FSteps[i].Stop) continue;
    // The try is inside the loop, so a step that raises is reported and the steps below it still
    // get their turn.
    try {
      FSteps[i].Stop();
    } catch (...) {
      Msgu::SysError("vexalib " + std::string(What) + ": " + FSteps[i].Module + ": " +
                     MessageOf(std::current_exception()));
    }
  }
}

void LibraryStart() { Library().Start(); }
void LibraryStop() { Library().Stop(); }
bool LibraryStarted() noexcept { return Library().Started(); }

TLibraryScope::~TLibraryScope() {
  // An exception leaving a destructor would end the program. LibraryStop raises, for example, when
  // the code inside the scope has already stopped the library.
  try {
    LibraryStop();
  } catch (const std::exception& E) {
    Msgu::SysError(E.what());
  }
}

}  // namespace vexa::Package
