// LibraryLoad: libvexalib.so starts the library when it is loaded and stops it when it is
// unloaded (dlclose or process end).
//
// This file is linked last, so its initialiser runs after those of every module. The stop
// is registered with atexit after the start: handlers run last first, so the stop runs
// before the destructors of anything the start created, whether at dlclose or at exit.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "vexalib/package/Package.h"

namespace {

void Unload() {
  try {
    if (vexa::Package::LibraryStarted()) vexa::Package::LibraryStop();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "vexalib: %s\n", E.what());
  }
}

struct TLoad {
  TLoad() {
    try {
      vexa::Package::LibraryStart();
      std::atexit(&Unload);
    } catch (const std::exception& E) {
      std::fprintf(stderr, "vexalib: %s\n", E.what());  // nothing started: nothing to stop
    }
  }
};

const TLoad Load;

}  // namespace
