// Timer: the millisecond counter of the loggers and the port log.
//
// mstime counts milliseconds since system start on the monotonic clock and wraps at 2^32
// (after about 49.7 days), so differences of two readings are taken in uint32_t.
// Tests can replace the counter's source (SetMsTimeSource) to get fixed stamps; msdelay
// always waits on the real clock.
#pragma once

#include <cstdint>

namespace vexa::Timer {

// Milliseconds since system start, modulo 2^32.
uint32_t mstime();
// Waits (sleeping, not spinning) until Ms milliseconds have passed; gives the last value
// of mstime read.
uint32_t msdelay(uint32_t Ms);

// The source of mstime; nullptr gives back the monotonic clock.
using TMsTimeSource = uint32_t (*)();
void SetMsTimeSource(TMsTimeSource Source);

}  // namespace vexa::Timer
