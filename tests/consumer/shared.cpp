// Uses the installed shared library (vexalib::vexalib) as an application does: it does not
// start the library itself, the library started when it was loaded.
#include <iostream>

#include "vexalib/logging/ExeLogu.h"
#include "vexalib/package/Package.h"
#include "vexalib/platform/Classes.h"

int main() {
  if (!vexa::Package::LibraryStarted() || !vexa::ExeLogu::ExeLog) {
    std::cerr << "shared: the library did not start when it was loaded\n";
    return 1;
  }
  if (vexa::Classes::PalettePageOf(vexa::Classes::GetClass("TComm")) != "Tesmar Freeware") {
    std::cerr << "shared: the palette is not registered\n";
    return 1;
  }
  std::cout << "shared: vexalib started at load\n";
  return 0;
}
