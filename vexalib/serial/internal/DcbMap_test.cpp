/*
 * Checks the conversions and the event masks on plain values, without opening a device. Block
 * builds a valid 9600 baud block, and each table row departs from it in the settings under test,
 * so a failure points at one rule. The tests cover refusals, accepted settings, the way back from
 * the driver including a round trip, and finally counters and modem lines.
 */
#include "vexalib/serial/internal/DcbMap.h"

#include <gtest/gtest.h>

namespace {

using namespace vexa::CommInt;
using vexa::DcbMap::DCBToLine;
using vexa::DcbMap::LineToDCB;
using vexa::TtyIo::TLineSettings;

// The defaults describe 8 data bits, no parity and one stop bit; StopBits takes the block's code,
// so 2 means two stop bits and 1 means 1.5.
TDCB Block(uint32_t Flags, uint8_t ByteSize = 8, uint8_t Parity = 0, uint8_t StopBits = 0) {
  TDCB d;
  d.BaudRate = 9600;
  d.Flags = Flags;
  d.ByteSize = ByteSize;
  d.Parity = Parity;
  d.StopBits = StopBits;
  d.XonChar = 17;
  d.XoffChar = 19;
  return d;
}

TEST(DcbMap, RefusesWhatTheDriverCannotExpress) {
  struct {
    const char* What;
    TDCB DCB;
  } cases[] = {
      {"1.5 stop bits", Block(dcb_Binary, 8, 0, 1)},
      {"unknown stop bits", Block(dcb_Binary, 8, 0, 3)},
      {"4 data bits", Block(dcb_Binary, 4)},
      {"9 data bits", Block(dcb_Binary, 9)},
      {"unknown parity", Block(dcb_Binary, 8, 5)},
      {"DSR output flow", Block(dcb_Binary | dcb_OutxDsrFlow)},
      {"DTR handshake", Block(dcb_Binary | dcb_DtrControlHandshake)},
      {"RTS toggle", Block(dcb_Binary | dcb_RtsControlToggle)},
      {"CTS flow without RTS handshake", Block(dcb_Binary | dcb_OutxCtsFlow)},
      {"RTS handshake without CTS flow", Block(dcb_Binary | dcb_RtsControlHandshake)},
      {"baud rate 0", [] {
         // Block always sets 9600 baud, so this case has to overwrite the rate afterwards.
         TDCB d = Block(dcb_Binary);
         d.BaudRate = 0;
         return d;
       }()},
  };
  for (const auto& c : cases) {
    TLineSettings line;
    // The case's text is printed on failure, since the loop would otherwise not show which row was
    // accepted.
    EXPECT_FALSE(DCBToLine(c.DCB, line)) << c.What;
  }
}

TEST(DcbMap, MapsLineSettings) {
  struct {
    TDCB DCB;
    int Parity;
    bool TwoStop, RtsCts, XOut, XIn, Check;
  } cases[] = {
      {Block(dcb_Binary, 7, 2, 2), 2, true, false, false, false, false},
      {Block(dcb_Binary | dcb_ParityCheck, 8, 3), 3, false, false, false, false, true},
      {Block(dcb_Binary, 8, 4), 4, false, false, false, false, false},
      {Block(dcb_Binary | dcb_OutxCtsFlow | dcb_RtsControlHandshake, 8, 1), 1, false, true, false, false, false},
      {Block(dcb_Binary | dcb_OutX), 0, false, false, true, false, false},
      {Block(dcb_Binary | dcb_OutX | dcb_InX | dcb_DtrControlEnable), 0, false, false, true, true, false},
  };
  for (const auto& c : cases) {
    TLineSettings line;
    // ASSERT rather than EXPECT: after a refusal the line holds only its defaults, and the
    // comparisons below would mean nothing.
    ASSERT_TRUE(DCBToLine(c.DCB, line));
    EXPECT_EQ(line.DataBits, c.DCB.ByteSize);
    EXPECT_EQ(line.Parity, c.Parity);
    EXPECT_EQ(line.TwoStopBits, c.TwoStop);
    EXPECT_EQ(line.RtsCts, c.RtsCts);
    EXPECT_EQ(line.XonXoffOut, c.XOut);
    EXPECT_EQ(line.XonXoffIn, c.XIn);
    EXPECT_EQ(line.ParityCheck, c.Check);
  }
}

TEST(DcbMap, ReadingTheDriverKeepsWhatItCannotExpress) {
  const uint32_t kept = dcb_DsrSensivity | dcb_TXContinueOnXoff | dcb_ErrorChar | dcb_NullStrip | dcb_AbortOnError;
  // Starts with hardware handshake on, while the line read below has RtsCts false, so the call has
  // to take both handshake bits away.
  TDCB d = Block(dcb_Binary | kept | dcb_OutxCtsFlow | dcb_RtsControlHandshake | dcb_DtrControlEnable);
  d.XonLim = 77;
  d.ErrorChar = '?';
  d.EvtChar = '\n';
  TLineSettings line;
  line.BaudRate = 19200;
  line.DataBits = 7;
  line.Parity = 2;
  line.XonXoffOut = line.XonXoffIn = true;
  LineToDCB(line, d);
  EXPECT_EQ(d.BaudRate, 19200u);
  EXPECT_EQ(d.ByteSize, 7);
  EXPECT_EQ(d.Parity, 2);
  // RTS ends as enabled, not as handshake or disabled, and the CTS flow bit is gone; the kept bits
  // and DTR come through untouched.
  EXPECT_EQ(d.Flags, dcb_Binary | kept | dcb_OutX | dcb_InX | dcb_DtrControlEnable | dcb_RtsControlEnable);
  EXPECT_EQ(d.XonLim, 77);
  EXPECT_EQ(d.ErrorChar, '?');
  EXPECT_EQ(d.EvtChar, '\n');

  // Hardware handshake read from the driver comes back as both bits of the block.
  line.RtsCts = true;
  line.XonXoffOut = line.XonXoffIn = false;
  // Works on the block left by the first call, so RTS goes from enabled back to handshake.
  LineToDCB(line, d);
  EXPECT_EQ(d.Flags & dcb_FlowControlBits, dcb_OutxCtsFlow | dcb_RtsControlHandshake | dcb_DtrControlEnable);
  TLineSettings back;
  ASSERT_TRUE(DCBToLine(d, back));
  // Compares the whole record, so the rate, parity and XON/XOFF characters must survive the round
  // trip as well as the flags.
  EXPECT_EQ(back, line);
}

TEST(DcbMap, CountersAndModemLinesBecomeEventsAndErrors) {
  using vexa::TtyIo::TCounters;
  const TCounters was;
  struct {
    // A pointer to member lets one loop raise a different counter for each row while the others
    // stay 0.
    int TCounters::*Field;
    uint32_t Events;
    int32_t Errors;
  } cases[] = {
      {&TCounters::Cts, EV_CTS, 0},
      {&TCounters::Dsr, EV_DSR, 0},
      {&TCounters::Ring, EV_RING, 0},
      {&TCounters::Cd, EV_RLSD, 0},
      {&TCounters::Break, EV_BREAK, CE_BREAK},
      {&TCounters::Frame, EV_ERR, CE_FRAME},
      {&TCounters::Overrun, EV_ERR, CE_OVERRUN},
      {&TCounters::Parity, EV_ERR, CE_RXPARITY},
      {&TCounters::BufOverrun, EV_ERR, CE_RXOVER},
  };
  for (const auto& c : cases) {
    TCounters now;
    // A step of 3 must give the same single bit as a step of 1, because the masks say that
    // something happened, not how often.
    now.*c.Field = 3;
    EXPECT_EQ(vexa::DcbMap::CounterEvents(was, now), c.Events);
    EXPECT_EQ(vexa::DcbMap::CounterErrors(was, now), c.Errors);
  }
  EXPECT_EQ(vexa::DcbMap::CounterEvents(was, was), 0u);
  using namespace vexa::TtyIo;
  // 0x11 against 0x28 differs in 0x39, but RTS and DTR are outputs without an event, so only CTS
  // falling and CD rising are reported.
  EXPECT_EQ(vexa::DcbMap::LineEvents(mlCTS | mlRTS, mlCD | mlDTR), EV_CTS | EV_RLSD);
  EXPECT_EQ(vexa::DcbMap::LineEvents(mlDSR | mlRing, 0), EV_DSR | EV_RING);
}

}  // namespace
