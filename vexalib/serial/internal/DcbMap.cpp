/*
 * Converts port settings between two representations, and pairs of driver readings into event and
 * error masks. The functions hold no state and make no driver calls: the caller supplies the
 * readings and acts on the result. The two conversions agree on flags, so a flag combination that
 * DCBToLine refuses is not one that LineToDCB leaves behind.
 */
#include "vexalib/serial/internal/DcbMap.h"

namespace vexa::DcbMap {

using namespace CommInt;

bool DCBToLine(const TDCB& DCB, TtyIo::TLineSettings& Line) {
  if (DCB.BaudRate == 0 || DCB.ByteSize < 5 || DCB.ByteSize > 8 || DCB.Parity > 4) return false;
  // Code 1 (1.5 stop bits) lies between the two accepted codes, so a range test would let it
  // through.
  if (DCB.StopBits != 0 && DCB.StopBits != 2) return false;
  const uint32_t f = DCB.Flags;
  if ((f & dcb_OutxDsrFlow) || (f & dcb_DtrControlMask) == dcb_DtrControlHandshake ||
      (f & dcb_DtrControlMask) == dcb_DtrControlMask)
    return false;
  const uint32_t rts = f & dcb_RtsControlMask;
  if (rts == dcb_RtsControlToggle) return false;
  const bool cts = (f & dcb_OutxCtsFlow) != 0;
  // Line.RtsCts is one switch for both directions, so CTS flow with RTS merely enabled (true !=
  // false) is refused.
  if (cts != (rts == dcb_RtsControlHandshake)) return false;
  // Writing starts only after the last refusal, so a false result leaves Line unchanged.
  Line.BaudRate = DCB.BaudRate;
  Line.DataBits = DCB.ByteSize;
  Line.Parity = DCB.Parity;
  Line.TwoStopBits = DCB.StopBits == 2;
  Line.ParityCheck = (f & dcb_ParityCheck) != 0;
  Line.RtsCts = cts;
  Line.XonXoffOut = (f & dcb_OutX) != 0;
  Line.XonXoffIn = (f & dcb_InX) != 0;
  Line.XonChar = static_cast<uint8_t>(DCB.XonChar);
  Line.XoffChar = static_cast<uint8_t>(DCB.XoffChar);
  return true;
}

void LineToDCB(const TtyIo::TLineSettings& Line, TDCB& DCB) {
  DCB.BaudRate = Line.BaudRate;
  DCB.ByteSize = static_cast<uint8_t>(Line.DataBits);
  DCB.Parity = static_cast<uint8_t>(Line.Parity);
  DCB.StopBits = Line.TwoStopBits ? 2 : 0;
  DCB.XonChar = static_cast<char>(Line.XonChar);
  DCB.XoffChar = static_cast<char>(Line.XoffChar);
  uint32_t f = DCB.Flags & ~(dcb_ParityCheck | dcb_OutxCtsFlow | dcb_OutxDsrFlow | dcb_OutX | dcb_InX);
  f |= dcb_Binary;
  // The driver has no DTR handshake; a handshake field reads back as a plain enabled line.
  if ((f & dcb_DtrControlMask) == dcb_DtrControlHandshake || (f & dcb_DtrControlMask) == dcb_DtrControlMask)
    f = (f & ~dcb_DtrControlMask) | dcb_DtrControlEnable;
  // A disabled RTS stays disabled; only handshake and toggle fall back to enabled when the driver
  // reports no hardware flow.
  const uint32_t rts = f & dcb_RtsControlMask;
  if (Line.RtsCts)
    f = (f & ~dcb_RtsControlMask) | dcb_RtsControlHandshake | dcb_OutxCtsFlow;
  else if (rts == dcb_RtsControlHandshake || rts == dcb_RtsControlToggle)
    f = (f & ~dcb_RtsControlMask) | dcb_RtsControlEnable;
  if (Line.ParityCheck) f |= dcb_ParityCheck;
  if (Line.XonXoffOut) f |= dcb_OutX;
  if (Line.XonXoffIn) f |= dcb_InX;
  DCB.Flags = f;
}

uint32_t CounterEvents(const TtyIo::TCounters& Was, const TtyIo::TCounters& Now) {
  uint32_t ev = 0;
  if (Now.Cts != Was.Cts) ev |= EV_CTS;
  if (Now.Dsr != Was.Dsr) ev |= EV_DSR;
  if (Now.Ring != Was.Ring) ev |= EV_RING;
  if (Now.Cd != Was.Cd) ev |= EV_RLSD;
  if (Now.Break != Was.Break) ev |= EV_BREAK;
  // A break has its own event, so its error bit is masked out: Break going 0 to 1 gives EV_BREAK
  // without EV_ERR.
  if (CounterErrors(Was, Now) & ~CE_BREAK) ev |= EV_ERR;
  return ev;
}

uint32_t LineEvents(int Was, int Now) {
  uint32_t ev = 0;
  // XOR marks lines whose level differs, in either direction; a pulse that ended between the
  // readings leaves no trace.
  const int changed = Was ^ Now;
  if (changed & TtyIo::mlCTS) ev |= EV_CTS;
  if (changed & TtyIo::mlDSR) ev |= EV_DSR;
  if (changed & TtyIo::mlRing) ev |= EV_RING;
  if (changed & TtyIo::mlCD) ev |= EV_RLSD;
  return ev;
}

int32_t CounterErrors(const TtyIo::TCounters& Was, const TtyIo::TCounters& Now) {
  int32_t e = 0;
  if (Now.Frame != Was.Frame) e |= CE_FRAME;
  if (Now.Overrun != Was.Overrun) e |= CE_OVERRUN;
  if (Now.Parity != Was.Parity) e |= CE_RXPARITY;
  if (Now.Break != Was.Break) e |= CE_BREAK;
  if (Now.BufOverrun != Was.BufOverrun) e |= CE_RXOVER;
  return e;
}

}  // namespace vexa::DcbMap
