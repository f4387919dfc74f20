// DcbMap: the device control block of the port to and from the terminal driver's line
// settings, and the driver's line counters and modem lines as event and error bits.
//
// What the driver cannot express is refused on the way in (1.5 stop bits, 4 data bits,
// DSR output flow, DTR handshake, RTS toggle, CTS flow without RTS handshake or the
// other way round, an unknown parity) and left as it was on the way out (DSR
// sensitivity, transmit on XOFF, error character, null stripping, abort on error, the
// XON/XOFF limits, the error, EOF and event characters).
#pragma once

#include "vexalib/serial/CommInt.h"
#include "vexalib/serial/internal/TtyIo.h"

namespace vexa::DcbMap {

// The line settings of the block; false when the driver has no form for one of them.
bool DCBToLine(const CommInt::TDCB& DCB, TtyIo::TLineSettings& Line);
// Puts the driver's settings into the block; the bits and fields the driver has no form
// for keep their values.
void LineToDCB(const TtyIo::TLineSettings& Line, CommInt::TDCB& DCB);

// The events (EV_...) between two readings of the line counters or of the modem lines.
uint32_t CounterEvents(const TtyIo::TCounters& Was, const TtyIo::TCounters& Now);
uint32_t LineEvents(int Was, int Now);
// The communication errors (CE_...) between two readings of the line counters.
int32_t CounterErrors(const TtyIo::TCounters& Was, const TtyIo::TCounters& Now);

}  // namespace vexa::DcbMap
