// DrvLogu: the driver log, a logger ("DRV.LOG", the library's flags) for the text
// messages of the instrument driver. It exists from DrvLogInit to DrvLogDone when the
// setting UseDrvLog asks for it. Main thread only.
#pragma once

#include <string_view>

#include "vexalib/logging/Logu.h"

namespace vexa::DrvLogu {

// Setting of section "[Log]": DrvLogInit creates the driver log (initially false).
extern bool UseDrvLog;

// Registers "UseDrvLog" under "[Log]".
void DrvLogRegister();
// With UseDrvLog and no driver log yet: Logu::LogInit(0, 0x0C16, "DRV.LOG"). Its result
// code (0 also when there is nothing to do).
int DrvLogInit();
// Text with event 0 at the current time, when the driver log exists.
void DrvLog(std::string_view Text);
// LogDone of the driver log when it exists.
void DrvLogDone();
// The driver log, or nullptr.
Logu::TLogger* DriverLog();

// The process-end step (tests call it): DrvLogDone and UseDrvLog back to false.
void DrvLogStop();

}  // namespace vexa::DrvLogu
