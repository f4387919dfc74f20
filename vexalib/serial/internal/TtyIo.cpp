/*
 * Wraps the terminal driver's ioctl calls, working on a bare descriptor and keeping no state
 * between calls. Functions that change settings read the current record first, alter their part
 * and write it back, so whatever they do not touch survives. SetLine goes further and reads the
 * record again to see what the driver really took. Failures come back as errno values through
 * Call, and Unsupported lets a caller tell a missing feature from a real error.
 */
#include "vexalib/serial/internal/TtyIo.h"

// The kernel's termios2 record and its constants; the C library's <termios.h> declares a
// different record of the same name, so it is not included here.
#include <asm/termbits.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vexa::TtyIo {

namespace {

// errno is read straight after the call, before anything else can overwrite it.
int Call(int Result) noexcept { return Result < 0 ? errno : 0; }

int GetAttr(int Fd, termios2& T) { return Call(::ioctl(Fd, TCGETS2, &T)); }
int SetAttr(int Fd, const termios2& T) { return Call(::ioctl(Fd, TCSETS2, &T)); }

void PutSpeed(termios2& T, uint32_t Baud) {
  T.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  // BOTHER makes the kernel take the rate from c_ispeed and c_ospeed as plain numbers instead of a
  // Bxxx code; the shifted copy does the same for the input side.
  T.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  T.c_ispeed = Baud;
  T.c_ospeed = Baud;
}

bool SpeedClose(uint32_t Got, uint32_t Asked) {
  const long long diff = static_cast<long long>(Got) - static_cast<long long>(Asked);
  // Multiplying by 50 avoids a fraction: for 115200 a difference of 2304 passes and 2305 fails.
  // The 64-bit type keeps the subtraction from wrapping when Got is the smaller.
  return std::llabs(diff) * 50 <= static_cast<long long>(Asked);  // within 2%
}

constexpr tcflag_t LineCflags = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
// The framing of characters on the wire.
constexpr tcflag_t FrameCflags = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;

// A pseudo-terminal has no wire: it keeps 8 data bits without parity whatever it is given.
bool IsPseudoTerminal(int Fd) {
  struct stat st {};
  // A descriptor that cannot be examined counts as a real line, so SetLine then applies its full
  // check.
  if (::fstat(Fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned m = major(st.st_rdev);
  return m >= 136 && m <= 143;  // the slave sides of the pseudo-terminal multiplexer
}
constexpr tcflag_t LineIflags = IXON | IXOFF | INPCK;

}  // namespace

bool Unsupported(int Err) noexcept { return Err == ENOTTY || Err == EINVAL || Err == EOPNOTSUPP; }

int GetLine(int Fd, TLineSettings& Line) {
  termios2 t{};
  if (int e = GetAttr(Fd, t)) return e;
  // Only the output rate is reported; PutSpeed sets both directions alike.
  Line.BaudRate = t.c_ospeed;
  switch (t.c_cflag & CSIZE) {
    case CS5: Line.DataBits = 5; break;
    case CS6: Line.DataBits = 6; break;
    case CS7: Line.DataBits = 7; break;
    default: Line.DataBits = 8; break;
  }
  // With CMSPAR the parity bit is constant, and PARODD then chooses mark (3) over space (4)
  // instead of odd (1) over even (2).
  if (!(t.c_cflag & PARENB))
    Line.Parity = 0;
  else if (t.c_cflag & CMSPAR)
    Line.Parity = (t.c_cflag & PARODD) ? 3 : 4;
  else
    Line.Parity = (t.c_cflag & PARODD) ? 1 : 2;
  Line.TwoStopBits = (t.c_cflag & CSTOPB) != 0;
  Line.ParityCheck = (t.c_iflag & INPCK) != 0;
  Line.RtsCts = (t.c_cflag & CRTSCTS) != 0;
  Line.XonXoffOut = (t.c_iflag & IXON) != 0;
  Line.XonXoffIn = (t.c_iflag & IXOFF) != 0;
  Line.XonChar = t.c_cc[VSTART];
  Line.XoffChar = t.c_cc[VSTOP];
  return 0;
}

int SetLine(int Fd, const TLineSettings& Line) {
  // Refused before the device is touched; the data bits check also keeps the index into Sizes
  // within 0 to 3.
  if (Line.DataBits < 5 || Line.DataBits > 8 || Line.Parity < 0 || Line.Parity > 4 || Line.BaudRate == 0)
    return EINVAL;
  termios2 t{};
  if (int e = GetAttr(Fd, t)) return e;
  // LineIflags is cleared along with the translations, so a flow control or parity check left on
  // earlier does not outlive a Line that has it off.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXANY | IGNPAR |
                                      IUCLC | IMAXBEL | LineIflags);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~LineCflags;
  // CREAD turns the receiver on; CLOCAL makes the driver ignore carrier, so a device that does not
  // raise CD can still be used.
  t.c_cflag |= CREAD | CLOCAL;
  static constexpr tcflag_t Sizes[] = {CS5, CS6, CS7, CS8};
  // 7 data bits pick Sizes[2], which is CS7.
  t.c_cflag |= Sizes[Line.DataBits - 5];
  switch (Line.Parity) {
    case 1: t.c_cflag |= PARENB | PARODD; break;
    case 2: t.c_cflag |= PARENB; break;
    case 3: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (Line.TwoStopBits) t.c_cflag |= CSTOPB;
  if (Line.RtsCts) t.c_cflag |= CRTSCTS;
  if (Line.ParityCheck) t.c_iflag |= INPCK;
  if (Line.XonXoffOut) t.c_iflag |= IXON;
  if (Line.XonXoffIn) t.c_iflag |= IXOFF;
  t.c_cc[VSTART] = Line.XonChar;
  t.c_cc[VSTOP] = Line.XoffChar;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  PutSpeed(t, Line.BaudRate);
  if (int e = SetAttr(Fd, t)) return e;
  // The set call can succeed although the driver adjusted some values, so only a second read shows
  // the result. On a mismatch the device keeps what the driver took; the former settings are not
  // put back.
  termios2 back{};
  if (int e = GetAttr(Fd, back)) return e;
  // For a pseudo-terminal only CRTSCTS remains of the control flags to compare.
  const tcflag_t checked = IsPseudoTerminal(Fd) ? LineCflags & ~FrameCflags : LineCflags;
  if ((back.c_cflag & checked) != (t.c_cflag & checked) || (back.c_iflag & LineIflags) != (t.c_iflag & LineIflags) ||
      !SpeedClose(back.c_ospeed, Line.BaudRate))
    return EINVAL;
  return 0;
}

int SetReadReturnsAtOnce(int Fd) {
  termios2 t{};
  if (int e = GetAttr(Fd, t)) return e;
  // VMIN and VTIME count only outside canonical mode; with ICANON on, a read would still wait for
  // a whole line.
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return SetAttr(Fd, t);
}

int SetBaudRate(int Fd, uint32_t Baud) {
  termios2 t{};
  if (int e = GetAttr(Fd, t)) return e;
  PutSpeed(t, Baud);
  // Nothing is read back here, so 0 means the call was accepted, not that the exact rate was
  // reached.
  return SetAttr(Fd, t);
}

int InQueue(int Fd, int& Count) {
  Count = 0;
  return Call(::ioctl(Fd, FIONREAD, &Count));
}

int OutQueue(int Fd, int& Count) {
  Count = 0;
  return Call(::ioctl(Fd, TIOCOUTQ, &Count));
}

int Discard(int Fd, bool In, bool Out) {
  // Asking for neither queue succeeds without a call, since the choice below would otherwise fall
  // through to the output queue.
  if (!In && !Out) return 0;
  const int which = In && Out ? TCIOFLUSH : In ? TCIFLUSH : TCOFLUSH;
  return Call(::ioctl(Fd, TCFLSH, which));
}

int GetModemLines(int Fd, int& Lines) {
  int bits = 0;
  Lines = 0;
  if (int e = Call(::ioctl(Fd, TIOCMGET, &bits))) return e;
  if (bits & TIOCM_CTS) Lines |= mlCTS;
  if (bits & TIOCM_DSR) Lines |= mlDSR;
  if (bits & TIOCM_RI) Lines |= mlRing;
  if (bits & TIOCM_CD) Lines |= mlCD;
  if (bits & TIOCM_RTS) Lines |= mlRTS;
  if (bits & TIOCM_DTR) Lines |= mlDTR;
  return 0;
}

int SetModemLines(int Fd, int Lines, bool On) {
  int bits = 0;
  if (Lines & mlRTS) bits |= TIOCM_RTS;
  if (Lines & mlDTR) bits |= TIOCM_DTR;
  // Both requests touch only the bits passed, so lowering RTS leaves DTR as it is; input lines in
  // Lines are ignored.
  return Call(::ioctl(Fd, On ? TIOCMBIS : TIOCMBIC, &bits));
}

int SetBreak(int Fd, bool On) { return Call(::ioctl(Fd, On ? TIOCSBRK : TIOCCBRK)); }

int FlowOutput(int Fd, bool Resume) { return Call(::ioctl(Fd, TCXONC, Resume ? TCOON : TCOOFF)); }

int GetCounters(int Fd, TCounters& Counters) {
  serial_icounter_struct c{};
  // On failure Counters keeps its former reading, unlike the queue counts, which are zeroed first.
  if (int e = Call(::ioctl(Fd, TIOCGICOUNT, &c))) return e;
  Counters.Cts = c.cts;
  Counters.Dsr = c.dsr;
  Counters.Ring = c.rng;
  Counters.Cd = c.dcd;
  Counters.Frame = c.frame;
  Counters.Overrun = c.overrun;
  Counters.Parity = c.parity;
  Counters.Break = c.brk;
  Counters.BufOverrun = c.buf_overrun;
  return 0;
}

int Claim(int Fd) {
  // Exclusive mode turns away later opens, while the lock below also detects a holder that already
  // has the device open. A driver without exclusive mode relies on the lock alone.
  if (int e = Call(::ioctl(Fd, TIOCEXCL)); e && !Unsupported(e)) return e;
  if (::flock(Fd, LOCK_EX | LOCK_NB) < 0) return errno == EWOULDBLOCK ? EBUSY : errno;
  return 0;
}

void Release(int Fd) noexcept { ::ioctl(Fd, TIOCNXCL); }

}  // namespace vexa::TtyIo
