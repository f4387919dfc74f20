/*
 * Keeps at most one logger for driver messages, created on request when the setting is on; writing
 * or closing without a logger does nothing.
 */
#include "vexalib/logging/DrvLogu.h"

#include "vexalib/config/Confu.h"

namespace vexa::DrvLogu {

bool UseDrvLog = false;

namespace {
Logu::TLogger* GDrvLog = nullptr;
}  // namespace

void DrvLogRegister() { Confu::AddGlobalVar("[Log]", "UseDrvLog", UseDrvLog); }

int DrvLogInit() {
  // An existing logger is kept and the call reports success.
  if (!UseDrvLog || GDrvLog) return Logu::lrOK;
  return Logu::LogInit(0, Logu::LibraryLogFlags, "DRV.LOG", GDrvLog);
}

void DrvLog(std::string_view Text) {
  if (GDrvLog) Logu::LogLog(GDrvLog, Text);
}

void DrvLogDone() {
  if (GDrvLog) Logu::LogDone(GDrvLog);
  GDrvLog = nullptr;
}

Logu::TLogger* DriverLog() { return GDrvLog; }

void DrvLogStop() {
  DrvLogDone();
  UseDrvLog = false;
}

}  // namespace vexa::DrvLogu
