// Messages: message numbers and the message record (the queue arrives with the thread unit).
#pragma once
#include <cstdint>
#include "vexalib/platform/System.h"
namespace vexa::Messages {
struct TMessage {
  uint32_t Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
};
}  // namespace vexa::Messages
