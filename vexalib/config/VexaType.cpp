/*
 * Turns the release text from uname into three version numbers and a description, and writes to
 * the caller's record after both early returns are behind it.
 */
#include "vexalib/config/VexaType.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace vexa::VexaType {

bool GetOSVersionInfo(TOSVersionInfo& Info) {
  if (Info.dwOSVersionInfoSize != sizeof(TOSVersionInfo)) return false;
  utsname u{};
  if (::uname(&u) != 0) return false;
  // The release begins "major.minor.patch"; what follows (-generic ...) is not a number.
  uint32_t parts[3] = {0, 0, 0};
  const char* p = u.release;
  for (int i = 0; i < 3 && *p >= '0' && *p <= '9'; ++i) {
    uint64_t v = 0;
    while (*p >= '0' && *p <= '9') {
      // v stops growing once it exceeds 32 bits, so a long run of digits cannot overflow it; the
      // digits are still consumed and the part becomes UINT32_MAX.
      if (v <= UINT32_MAX) v = v * 10 + static_cast<uint64_t>(*p - '0');
      ++p;
    }
    parts[i] = v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v);
    // Parts not reached stay 0: "6.8-rc1" gives 6, 8, 0.
    if (*p != '.') break;
    ++p;
  }
  Info.dwMajorVersion = parts[0];
  Info.dwMinorVersion = parts[1];
  Info.dwBuildNumber = parts[2];
  Info.dwPlatformId = VER_PLATFORM_POSIX;
  const std::string text = std::string(u.sysname) + " " + u.release;
  std::memset(Info.szCSDVersion, 0, sizeof Info.szCSDVersion);
  std::memcpy(Info.szCSDVersion, text.data(), std::min(text.size(), sizeof Info.szCSDVersion - 1));
  return true;
}

}  // namespace vexa::VexaType
