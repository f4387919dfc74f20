// VexaType: the types of the workstation application's settings: device and filter
// modes, the filter parameters, the limits of the spectrum view, and the record of the
// operating-system version (148 bytes, filled by GetOSVersionInfo).
#pragma once

#include <cstdint>

#include "vexalib/platform/System.h"

namespace vexa::VexaType {

using TShortString255 = System::ShortString<255>;

// How the instruments are reached; stored by ordinal.
VX_ENUM(TDeviceMode, dmVexa, dmPasive, dmExtDev, dmUnspecified)
// The filter applied to spectra; stored by ordinal.
VX_ENUM(TFilterType, ftNone, ftAvg, ftFilter1)

// The working filter settings.
struct TFilterPars {
  TFilterType FilterType = ftNone;
  int32_t AvgPointCount = 5;
  float Filter1 = 0.5f;
};

// The limits of the spectrum view, in this order.
struct TUserViewLimit {
  float MinX = 0.0f;
  float MinY = -0.1f;
  float MaxX = 20.0f;
  float MaxY = 2.0f;
};

// The operating-system version record. The caller sets dwOSVersionInfoSize to its size
// (148) before the query.
struct TOSVersionInfo {
  uint32_t dwOSVersionInfoSize = 0;
  uint32_t dwMajorVersion = 0;
  uint32_t dwMinorVersion = 0;
  uint32_t dwBuildNumber = 0;
  uint32_t dwPlatformId = 0;
  char szCSDVersion[128] = {};
};
static_assert(sizeof(TOSVersionInfo) == 148, "the version record is 148 bytes");

// The platform family in dwPlatformId: a POSIX kernel.
inline constexpr uint32_t VER_PLATFORM_POSIX = 3;

// Fills Info from the kernel (uname): major, minor and build (patch) numbers of its
// release, VER_PLATFORM_POSIX, and "<system name> <release>" in szCSDVersion. False, Info
// unchanged, when dwOSVersionInfoSize is not 148 or the kernel does not answer.
bool GetOSVersionInfo(TOSVersionInfo& Info);

}  // namespace vexa::VexaType
