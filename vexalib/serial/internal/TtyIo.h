// TtyIo: the terminal-driver calls of the serial port, on the kernel's own termios record
// (termios2), so that any baud rate the driver takes can be set and read back.
//
// Every call returns 0 or the errno value of the failing call. Nothing here knows the
// port component; the caller turns errors into its own.
#pragma once

#include <cstdint>

namespace vexa::TtyIo {

// The line settings a terminal driver keeps.
struct TLineSettings {
  uint32_t BaudRate = 9600;
  int DataBits = 8;  // 5 to 8
  int Parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  bool TwoStopBits = false;
  bool ParityCheck = false;  // parity errors are checked on input
  bool RtsCts = false;       // hardware handshake both ways
  bool XonXoffOut = false;   // output stops on XOFF
  bool XonXoffIn = false;    // XOFF/XON sent when the input queue fills/empties
  uint8_t XonChar = 17;
  uint8_t XoffChar = 19;
  friend bool operator==(const TLineSettings&, const TLineSettings&) = default;
};

// Reads the settings of the device.
int GetLine(int Fd, TLineSettings& Line);
// Puts the device into raw mode (no echo, no line editing, no output processing, reads
// return at once with what has arrived) with Line's settings, then reads them back:
// EINVAL when the driver did not take them (a baud rate more than 2% off the asked one,
// a framing or flow control it changed). A pseudo-terminal keeps 8 data bits without
// parity whatever it is given; its framing is not checked.
int SetLine(int Fd, const TLineSettings& Line);
// Reads return at once with what has arrived (no minimum count, no inter-byte timer).
int SetReadReturnsAtOnce(int Fd);
// Only the baud rate, any number (for devices set up by others).
int SetBaudRate(int Fd, uint32_t Baud);

// Bytes in the driver's input or output queue.
int InQueue(int Fd, int& Count);
int OutQueue(int Fd, int& Count);
// Discards the input (In), the output (Out) or both queues.
int Discard(int Fd, bool In, bool Out);

// Modem lines (our own bit values).
constexpr int mlCTS = 0x01;
constexpr int mlDSR = 0x02;
constexpr int mlRing = 0x04;
constexpr int mlCD = 0x08;
constexpr int mlRTS = 0x10;
constexpr int mlDTR = 0x20;
int GetModemLines(int Fd, int& Lines);
// Raises (On) or drops the lines in Lines (mlRTS, mlDTR).
int SetModemLines(int Fd, int Lines, bool On);
int SetBreak(int Fd, bool On);
// Suspends (Resume false) or resumes the output, as if XOFF or XON had been received.
int FlowOutput(int Fd, bool Resume);

// The driver's line counters.
struct TCounters {
  int Cts = 0, Dsr = 0, Ring = 0, Cd = 0;
  int Frame = 0, Overrun = 0, Parity = 0, Break = 0, BufOverrun = 0;
  friend bool operator==(const TCounters&, const TCounters&) = default;
};
int GetCounters(int Fd, TCounters& Counters);

// True for the errno values of a driver that does not know a call (a pseudo-terminal has
// no modem lines and no counters).
bool Unsupported(int Err) noexcept;

// Claims the device for this process: exclusive terminal mode and an advisory lock.
// EBUSY when another holder has it.
int Claim(int Fd);
// Ends the exclusive terminal mode (the lock ends with the last descriptor).
void Release(int Fd) noexcept;

}  // namespace vexa::TtyIo
