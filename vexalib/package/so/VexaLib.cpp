// VexaLib: the C entry of libvexalib.so, for hosts that look the library up by a plain
// name (dlsym) rather than through the C++ interface its headers export.
#include "vexalib/package/Package.h"

// 1 while the library is started (it starts when it is loaded), else 0.
extern "C" int vexalib_started();
extern "C" __attribute__((visibility("default"))) int vexalib_started() {
  return vexa::Package::LibraryStarted() ? 1 : 0;
}
