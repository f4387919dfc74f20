/*
 * Exercises a serial port component in two groups of tests. The first needs no device: it checks
 * the conversion functions, the initial property values and the mapping between properties and the
 * TDCB control block in both directions. The second opens the slave side of a pseudo-terminal
 * while the test acts as the remote end through the master, and reads the driver's settings back
 * through its own slave descriptor. Port events reach their handlers on the main thread while the
 * test runs CheckSynchronize, so a test that expects an event has to pump instead of just
 * sleeping. Failures are compared as message plus code, and a log capture records what the
 * component wrote meanwhile.
 */
#include "vexalib/serial/CommInt.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "vexalib/platform/TestTemp.h"
#include "vexalib/platform/Threads.h"
#include "vexalib/serial/internal/TtyIo.h"
#include "vexalib/util/Links.h"

namespace {

using namespace vexa::CommInt;
using vexa::System::TObject;
using vexa::System::TOwned;
using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time cannot distort a time-out check. The cast
// cuts off fractions: 190.9 ms counts as 190.
long long MsSince(Clock::time_point Start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Start).count();
}

// ---------------------------------------------------------------------------------------
// Without a device

TEST(CommIntConversions, BaudRatesRoundTripAndUnknownFallsBack) {
  // The order is part of the check: the index is cast to TBaudrate, so rates[6], 9600, has to
  // belong to the enumerator with value 6. A rate inserted in the middle shifts the ones after it.
  const int32_t rates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                           19200, 38400, 56000, 57600, 115200, 128000, 256000};
  // The bound 15 is the length of rates and has to change together with the table.
  for (int i = 0; i < 15; ++i) {
    TBaudrate b = br110;
    EXPECT_EQ(BaudRatePropToUser(static_cast<TBaudrate>(i)), rates[i]);
    EXPECT_TRUE(BaudRateUserToProp(rates[i], b));
    EXPECT_EQ(b, i);
  }
  // Starts from a value other than the fallback, so br9600 afterwards proves that the failed
  // conversion wrote its output instead of leaving it alone.
  TBaudrate b = br110;
  EXPECT_FALSE(BaudRateUserToProp(250000, b));
  EXPECT_EQ(b, br9600);
}

TEST(CommIntConversions, ParityStopBitsDataBitsAndFlowControl) {
  // The position of a letter is its TParity value: 'E' at index 2 is even parity. The way back is
  // tested with lower-case letters, so input has to be accepted in either case.
  const char letters[] = "NOEMS";
  for (int i = 0; i < 5; ++i) {
    TParity p = paNone;
    EXPECT_EQ(ParityPropToUser(static_cast<TParity>(i)), letters[i]);
    EXPECT_TRUE(ParityUserToProp(static_cast<char>(std::tolower(letters[i])), p));
    EXPECT_EQ(p, i);
  }
  // Starts at paOdd, so that paNone afterwards must come from the refused call.
  TParity p = paOdd;
  EXPECT_FALSE(ParityUserToProp('X', p));
  EXPECT_EQ(p, paNone);

  // One and two stop bits have two accepted spellings each, 1 or 10 and 2 or 20, while one and a
  // half is 15. Other numbers are refused and give sb10, even 16, which lies next to a valid
  // value.
  struct {
    int32_t N;
    TStopbits S;
    bool Ok;
  } stops[] = {{1, sb10, true}, {15, sb15, true}, {2, sb20, true}, {10, sb10, true},
               {20, sb20, true}, {3, sb10, false}, {16, sb10, false}};
  for (const auto& c : stops) {
    TStopbits s = sb20;
    EXPECT_EQ(StopBitsUserToProp(c.N, s), c.Ok) << c.N;
    EXPECT_EQ(s, c.S) << c.N;
  }
  // The way back gives the short spelling, so 10 and 20 do not survive a round trip: 20 becomes
  // sb20 and then 2.
  EXPECT_EQ(StopBitsPropToUser(sb10), 1);
  EXPECT_EQ(StopBitsPropToUser(sb15), 15);
  EXPECT_EQ(StopBitsPropToUser(sb20), 2);

  for (int n = 4; n <= 8; ++n) {
    TDatabits d = da4;
    EXPECT_TRUE(DataBitsUserToProp(n, d));
    EXPECT_EQ(DataBitsPropToUser(d), n);
  }
  // A refused size falls back to da8, not to the nearest end of the range by way of an error
  // value; da5 beforehand makes the write visible.
  TDatabits d = da5;
  EXPECT_FALSE(DataBitsUserToProp(9, d));
  EXPECT_EQ(d, da8);

  TFlowControl f = fcDefault;
  EXPECT_TRUE(FlowControlUserToProp("software", f));
  EXPECT_EQ(f, fcSoftware);
  EXPECT_EQ(FlowControlPropToUser(fcCTS), "CTS");
  // A name has to match as a whole: "SOFT" is refused although "software" was accepted above. That
  // call left fcSoftware in f, so fcNone shows the fallback being written.
  EXPECT_FALSE(FlowControlUserToProp("SOFT", f));
  EXPECT_EQ(f, fcNone);
}

TEST(CommIntConversions, ErrorNamesInFixedOrderEachWithABlank) {
  // 0x0012 is 0x10 plus 0x02, two bits and so two names. A blank follows each name, the last one
  // too, and callers that compare the text have to allow for it.
  EXPECT_EQ(CommErrorsMsg(0x0012), "BREAK OVERRUN ");
  EXPECT_EQ(CommErrorsMsg(0), "");
  // With all sixteen bits set, eleven names appear, in alphabetical order; bits without a name add
  // nothing.
  EXPECT_EQ(CommErrorsMsg(0xFFFF), "BREAK DNS FRAME IOE MODE OOP OVERRUN PTO RXOVER RXPARITY TXFULL ");
}

TEST(CommIntNames, TablesHoldTheTexts) {
  // The text itself has 19 characters and one blank fills it up to the common length of 20 checked
  // below.
  EXPECT_EQ(CommOptionNames[2], "TX Continue On XOff ");
  for (const auto& n : CommOptionNames) EXPECT_EQ(n.Length(), 20);
  EXPECT_EQ(CommEventNames[8], "TXEMPTY");
  EXPECT_EQ(CommParityNames[4], "SPACE");
  EXPECT_EQ(CommFlowControlNames[3], "SOFTWARE");
}

TEST(CommIntComponent, InitialValuesPublishedPropertiesAndPalette) {
  TOwned<TComm> c(TComm::Create(nullptr));
  EXPECT_FALSE(c->Enabled());
  EXPECT_EQ(c->DeviceName(), "Com2");
  EXPECT_EQ(c->ReadTimeout(), 1000);
  EXPECT_EQ(c->ReadBufSize(), 4096);
  EXPECT_EQ(c->WriteBufSize(), 2048);
  // 0x1FF is nine set bits, one for each of the nine event kinds dispatched in the DoSignal test
  // further down.
  EXPECT_EQ(c->MonitorEvents().Mask(), 0x1FFu);
  EXPECT_EQ(c->BaudRate(), br9600);
  EXPECT_EQ(c->Databits(), da8);
  EXPECT_EQ(c->FlowControl(), fcDefault);
  EXPECT_EQ(c->AfterOpenState(), aoSpecified);
  EXPECT_EQ(c->RTSOnOpen(), esOn);
  EXPECT_EQ(c->BreakOnOpen(), esOff);
  EXPECT_EQ(c->RTSState(), esDefault);
  EXPECT_EQ(c->EventChars()->XonChar(), 17);
  EXPECT_EQ(c->EventChars()->XoffChar(), 19);
  // A closed port answers -1, which keeps it apart from an open port with an empty queue, where
  // the count is 0.
  EXPECT_EQ(c->InQueCount(), -1);
  EXPECT_EQ(c->OutQueCount(), -1);
  EXPECT_FALSE(c->GetModemState(1));
  EXPECT_FALSE(c->GetComState(4));

  const auto& props = TComm::StaticClass()->Props();
  for (const char* name : {"DeviceName", "BaudRate", "EventChars", "FlowControl", "OnRxChar", "OnError"})
    EXPECT_GE(props.IndexOf(name), 0) << name;
  // Fixes the position as well as the presence: publishing another property ahead of EvtChar would
  // move it and fail here.
  EXPECT_EQ(TCommEventChars::StaticClass()->Props().IndexOf("EvtChar"), 4);

  // Cleared first so that the page found can only come from this Register call, and cleared again
  // at the end so that the registration does not reach other tests.
  vexa::Classes::ClearPalette();
  Register();
  EXPECT_EQ(vexa::Classes::PalettePageOf(TComm::StaticClass()), "Tesmar Freeware");
  vexa::Classes::ClearPalette();
}

TEST(CommIntComponent, EventCharsAssignCopiesTheFiveCharacters) {
  TOwned<TComm> a(TComm::Create(nullptr));
  TOwned<TComm> b(TComm::Create(nullptr));
  // Char and SetChar count from 1. The values 'b' to 'f' all differ, so two characters swapped or
  // left out by the assignment would show.
  for (int i = 1; i <= 5; ++i) a->EventChars()->SetChar(i, static_cast<char>('a' + i));
  b->SetEventChars(a->EventChars());
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(b->EventChars()->Char(i), 'a' + i);
}

// The control block the properties give, from a block with every flag bit set.
TEST(CommIntDcb, PropertiesToDCBTakesSettingsOptionsAndLimits) {
  TOwned<TComm> c(TComm::Create(nullptr));
  c->SetBaudRate(br57600);
  c->SetParity(paMark);
  c->SetStopbits(sb20);
  c->SetDatabits(da7);
  c->SetReadBufSize(1000);
  c->EventChars()->SetEvtChar('\r');
  // Both chosen options must keep their bits in the block, and the four left out must lose theirs.
  c->SetOptions({coParityCheck, coNullStrip});
  TDCB d;
  d.Flags = 0xFFFF;
  c->PropertiesToDCB(d);
  EXPECT_EQ(d.BaudRate, 57600u);
  // Parity is stored as its position in N, O, E, M, S, so mark is 3. ByteSize below holds the
  // number of bits itself.
  EXPECT_EQ(d.Parity, 3);
  EXPECT_EQ(d.StopBits, 2);
  EXPECT_EQ(d.ByteSize, 7);
  // Both limits come to a quarter of the read buffer set above: 1000 / 4 = 250.
  EXPECT_EQ(d.XonLim, 250);
  EXPECT_EQ(d.XoffLim, 250);
  EXPECT_EQ(d.XonChar, 17);
  EXPECT_EQ(d.EvtChar, '\r');
  // fcDefault leaves the flags; each option bit follows Options.
  EXPECT_EQ(d.Flags, 0xFFFFu & ~(dcb_DsrSensivity | dcb_TXContinueOnXoff | dcb_ErrorChar | dcb_AbortOnError));
}

TEST(CommIntDcb, FlowControlReplacesEarlierFlowBits) {
  struct {
    TFlowControl F;
    uint32_t Flow;  // the flow-control bits after the mapping
  } cases[] = {
      {fcNone, 0},
      {fcCTS, dcb_OutxCtsFlow | dcb_RtsControlHandshake},
      {fcDTR, dcb_OutxDsrFlow | dcb_DtrControlHandshake},
      {fcSoftware, dcb_OutX | dcb_InX},
  };
  TOwned<TComm> c(TComm::Create(nullptr));
  // Runs all 4 x 4 ordered pairs on one block per pair. The second mapping meets the bits of the
  // first and has to remove them: fcCTS followed by fcSoftware must end with dcb_OutX and dcb_InX
  // alone.
  for (const auto& first : cases)
    for (const auto& then : cases) {
      TDCB d;
      // A bit outside the flow-control group, set to show that the mapping leaves it in place.
      d.Flags = dcb_Binary;
      c->SetFlowControl(first.F);
      c->PropertiesToDCB(d);
      c->SetFlowControl(then.F);
      c->PropertiesToDCB(d);
      EXPECT_EQ(d.Flags & dcb_FlowControlBits, then.Flow) << int(first.F) << " then " << int(then.F);
      EXPECT_TRUE(d.Flags & dcb_Binary);
    }
  // fcNone is binary mode only, plus the chosen options.
  TDCB d;
  // Where fcDefault kept unrelated flags in the test above, fcNone has to bring the same 0xFFFF
  // down to two flags.
  d.Flags = 0xFFFF;
  c->SetFlowControl(fcNone);
  c->SetOptions({coAbortOnError});
  c->PropertiesToDCB(d);
  EXPECT_EQ(d.Flags, dcb_Binary | dcb_AbortOnError);
}

TEST(CommIntDcb, DCBToPropertiesTakesFlowControlAndOptionsFromTheFlags) {
  // The rows also fix priority and completeness. With software and CTS bits both set, software
  // wins; dcb_OutX without dcb_InX is not enough for fcSoftware and gives fcDefault, as does a
  // word with no flow bits.
  struct {
    uint32_t Flags;
    TFlowControl F;
  } cases[] = {
      {dcb_OutX | dcb_InX | dcb_OutxCtsFlow | dcb_RtsControlHandshake, fcSoftware},
      {dcb_OutxCtsFlow | dcb_RtsControlHandshake, fcCTS},
      {dcb_OutxDsrFlow | dcb_DtrControlHandshake, fcDTR},
      {dcb_OutX, fcDefault},
      {0, fcDefault},
  };
  for (const auto& c : cases) {
    TOwned<TComm> port(TComm::Create(nullptr));
    // Differs from each expected result, so a mapping that left the property untouched would fail,
    // in the fcDefault rows too.
    port->SetFlowControl(fcNone);
    TDCB d;
    d.BaudRate = 19200;
    d.ByteSize = 7;
    d.Parity = 2;
    d.StopBits = 2;
    d.XonChar = 1;
    d.EvtChar = 5;
    // The two option bits must come back as exactly two options, with neither dcb_Binary nor the
    // flow bits adding one.
    d.Flags = dcb_Binary | c.Flags | dcb_DsrSensivity | dcb_NullStrip;
    port->DCBToProperties(d);
    EXPECT_EQ(port->FlowControl(), c.F) << c.Flags;
    EXPECT_EQ(port->Options(), (TCommOptions{coDsrSensitivity, coNullStrip}));
    EXPECT_EQ(port->BaudRate(), br19200);
    EXPECT_EQ(port->Parity(), paEven);
    EXPECT_EQ(port->Databits(), da7);
    EXPECT_EQ(port->Stopbits(), sb20);
    EXPECT_EQ(port->EventChars()->XonChar(), 1);
    EXPECT_EQ(port->EventChars()->EvtChar(), 5);
  }
}

// Captures the execution-log lines.
class TLogCapture : public vexa::Links::TExeLogTarget {
 public:
  // Registration lasts as long as the object, so a capture has to be created before the action
  // whose log lines it should hold.
  TLogCapture() { vexa::Links::ConnectExeLog(this); }
  ~TLogCapture() override { vexa::Links::DisconnectExeLog(this); }
  void ExeLogLine(const std::string& Msg) override { Lines.push_back(Msg); }
  void ExeLogError(const std::string& Msg) override { Errors.push_back(Msg); }
  std::vector<std::string> Lines, Errors;
};

TEST(CommIntDcb, DCBToPropertiesRefusesValuesOutsideTheTablesInOrder) {
  // The first row has all four fields wrong and expects the baud rate message, which fixes that
  // field as the first one checked. The other rows have one bad field each. BaudAfter shows that a
  // refusal does not roll back: with parity 5 the port has already taken 19200.
  struct {
    uint32_t Baud;
    uint8_t Parity, Stop, Size;
    const char* Message;
    TBaudrate BaudAfter;
  } cases[] = {
      {250000, 9, 9, 9, "Com2 DCBToProperties unknown BaudRate:250000 (Error: -1) ", br9600},
      {19200, 5, 0, 8, "Com2 DCBToProperties unknown Parity:5 (Error: -1) ", br19200},
      {19200, 0, 3, 8, "Com2 DCBToProperties unknown StopBits:3 (Error: -1) ", br19200},
      {19200, 0, 0, 3, "Com2 DCBToProperties unknown DataBits:3 (Error: -1) ", br19200},
  };
  for (const auto& c : cases) {
    // Declared before the port and therefore destroyed after it, so the log target is still
    // connected while the port is torn down.
    TLogCapture log;
    TOwned<TComm> port(TComm::Create(nullptr));
    TDCB d;
    d.BaudRate = c.Baud;
    d.Parity = c.Parity;
    d.StopBits = c.Stop;
    d.ByteSize = c.Size;
    try {
      port->DCBToProperties(d);
      ADD_FAILURE() << "no error for " << c.Message;
    } catch (const ECommError& E) {
      EXPECT_EQ(E.Message(), c.Message);
      EXPECT_EQ(E.ErrorCode, -1);
    }
    ASSERT_EQ(log.Errors.size(), 1u);
    // The log gets the same text as the exception, with "COM " in front.
    EXPECT_EQ(log.Errors[0], std::string("COM ") + c.Message);
    EXPECT_EQ(port->BaudRate(), c.BaudAfter);
  }
}

// ---------------------------------------------------------------------------------------
// On a pseudo-terminal: the port opens the slave side, the test drives the master.

class TPty {
 public:
  // Makes the master non-blocking, so that neither Send nor Receive can hang the test, and puts
  // the terminal into raw mode. Without raw mode the line discipline would echo sent bytes back to
  // the master, translate line ends and hold input until a line is complete.
  TPty() {
    if (::openpty(&Master, &Slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    ::fcntl(Master, F_SETFL, ::fcntl(Master, F_GETFL) | O_NONBLOCK);
    // ttyname returns static storage that a later call may overwrite, so the name is copied into
    // the string.
    SlaveName = ::ttyname(Slave);
    termios t{};
    ::tcgetattr(Master, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(Master, TCSANOW, &t);
  }
  ~TPty() {
    CloseMaster();
    if (Slave >= 0) ::close(Slave);
  }
  // Closing the master is how a test hangs up the line. The -1 makes a second call harmless, which
  // matters because the destructor calls this again.
  void CloseMaster() {
    if (Master >= 0) ::close(Master);
    Master = -1;
  }
  void Send(const std::string& Bytes) const {
    // ASSERT_EQ needs a function returning void, and on failure it leaves Send, not the calling
    // test. A short write counts as a failure as well.
    ASSERT_EQ(::write(Master, Bytes.data(), Bytes.size()), static_cast<ssize_t>(Bytes.size()));
  }
  // What arrives at the master within TimeoutMs (stops early once Want bytes came).
  std::string Receive(size_t Want, int TimeoutMs) const {
    // Can hold more than Want, since one read takes whatever is there up to the buffer size, or
    // less when the time runs out.
    std::string got;
    const auto start = Clock::now();
    while (got.size() < Want && MsSince(start) < TimeoutMs) {
      pollfd p{Master, POLLIN, 0};
      // Waits in slices of 10 ms so that the loop gets back to its time check; the limit can be
      // overrun by about one slice.
      if (::poll(&p, 1, 10) > 0) {
        char buf[4096];
        const ssize_t n = ::read(Master, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
      }
    }
    return got;
  }
  // Asks through the test's own slave descriptor, so the answer is what the driver really holds
  // and not what the port remembers. The result is a snapshot and has to be fetched again after a
  // change.
  vexa::TtyIo::TLineSettings Line() const {
    vexa::TtyIo::TLineSettings l;
    EXPECT_EQ(vexa::TtyIo::GetLine(Slave, l), 0);
    return l;
  }
  int Master = -1;
  // Kept open beside the port's own descriptor, so closing the port does not close the last slave,
  // which would make reads on the master fail. A value of -1 tells the destructor that a test
  // closed it already.
  int Slave = -1;
  std::string SlaveName;
};

class CommIntPty : public ::testing::Test {
 protected:
  void SetUp() override {
    Port.reset(TComm::Create(nullptr));
    Port->SetDeviceName(Pty.SlaveName);
    // Shorter than the initial 1000 ms, since several tests let a time-out run its full length.
    Port->SetReadTimeout(200);
    Port->SetWriteTimeout(200);
  }
  // Runs queued main-thread calls until Done() or TimeoutMs passed.
  template <class F>
  bool PumpUntil(F Done, int TimeoutMs = 2000) {
    // Done is asked before the first pump, so a condition that already holds returns true without
    // running any queued call. False means that the time ran out.
    const auto start = Clock::now();
    while (!Done()) {
      if (MsSince(start) > TimeoutMs) return false;
      vexa::Threads::CheckSynchronize(10);
    }
    return true;
  }
  // Pumps for the whole time with no condition, which is what a test needs to show that an event
  // does not come.
  void Pump(int Ms) {
    const auto start = Clock::now();
    while (MsSince(start) < Ms) vexa::Threads::CheckSynchronize(10);
  }
  // Joins message and code with a bar, so one comparison covers both: "... Read error (Error: 6)
  // |6". The blank before the bar belongs to the message. Exceptions of other types pass through
  // and fail the test.
  std::string ErrorOf(auto&& Action) {
    try {
      Action();
    } catch (const ECommError& E) {
      return E.Message() + "|" + std::to_string(E.ErrorCode);
    }
    return "no error";
  }

 public:
  // The order of these members matters: they are destroyed from the bottom up, so the port goes
  // first, while its terminal and the log target still exist.
  TLogCapture Log;
  TPty Pty;
  TOwned<TComm> Port;
};

TEST_F(CommIntPty, OpensAndClosesWithLogLines) {
  Port->Open();
  EXPECT_TRUE(Port->Enabled());
  EXPECT_EQ(Port->InQueCount(), 0);
  Port->Close();
  EXPECT_FALSE(Port->Enabled());
  Port->Close();  // closing a closed port does nothing
  // Counted before the port is opened again. The second Close must not have added a line, so one
  // Open and one Close remain.
  ASSERT_EQ(Log.Lines.size(), 2u);
  EXPECT_EQ(Log.Lines[0], Pty.SlaveName + ".Open");
  EXPECT_EQ(Log.Lines[1], Pty.SlaveName + ".Close");
  EXPECT_TRUE(Log.Errors.empty());
  Port->Open();  // and opens again
  EXPECT_TRUE(Port->Enabled());
}

TEST_F(CommIntPty, OpenErrors) {
  vexa::TestTemp::TTempDir dir("comm");
  const std::string file = dir.Path() + "/plain";
  ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));
  // The two rows fail at different stages: a missing path cannot be opened at all, while a plain
  // file exists but is not a terminal. The code in the message and the one in the exception have
  // to agree.
  struct {
    std::string Device;
    std::string Message;
    int Code;
  } cases[] = {
      {dir.Path() + "/missing", "Error accessing specified device", 2},
      {file, "Invalid device handle, access denied", -1},
  };
  for (const auto& c : cases) {
    // The port and the log are shared by all rows, so the errors of the previous row have to go
    // before the count below.
    Log.Errors.clear();
    Port->SetDeviceName(c.Device);
    EXPECT_EQ(ErrorOf([&] { Port->Open(); }), c.Device + " " + c.Message + " (Error: " + std::to_string(c.Code) + ") |" +
                                                  std::to_string(c.Code));
    EXPECT_FALSE(Port->Enabled());
    ASSERT_EQ(Log.Errors.size(), 1u);
    // rfind with position 0 finds the text at the very start or not at all, which makes this a
    // prefix test.
    EXPECT_EQ(Log.Errors[0].rfind("COM " + c.Device + " " + c.Message, 0), 0u);
  }
}

TEST_F(CommIntPty, OpenIsExclusive) {
  Port->Open();
  EXPECT_EQ(ErrorOf([&] { Port->Open(); }), Pty.SlaveName + " Port already assigned (open) (Error: -1) |-1");
  ASSERT_EQ(Log.Errors.size(), 1u);
  EXPECT_EQ(Log.Errors[0].rfind("COM ", 0), 0u);
  // Two refusals are kept apart: the same object opening twice gets -1 without asking the device,
  // while a second object on the same device gets 170. The first port's Close has to release the
  // device for the second.
  TOwned<TComm> other(TComm::Create(nullptr));
  other->SetDeviceName(Pty.SlaveName);
  EXPECT_EQ(ErrorOf([&] { other->Open(); }),
            Pty.SlaveName + " Error accessing specified device (Error: 170) |170");
  Port->Close();
  EXPECT_NO_THROW(other->Open());
}

TEST_F(CommIntPty, SettingsRefusedWhileOpen) {
  Port->Open();
  const std::string refused = " Port already assigned (open) (Error: -1) |-1";
  EXPECT_EQ(ErrorOf([&] { Port->SetDeviceName("Com1"); }), Pty.SlaveName + refused);
  EXPECT_EQ(ErrorOf([&] { Port->SetReadBufSize(10); }), Pty.SlaveName + refused);
  EXPECT_EQ(ErrorOf([&] { Port->SetWriteBufSize(10); }), Pty.SlaveName + refused);
  EXPECT_EQ(ErrorOf([&] { Port->SetMonitorEvents({evRxChar}); }), Pty.SlaveName + refused);
  // A refused change leaves the old value in place.
  EXPECT_EQ(Port->DeviceName(), Pty.SlaveName);
  EXPECT_NO_THROW(Port->SetReadBufSize(4096));  // the same value is no change
}

TEST_F(CommIntPty, SettingsApplyAtOnceWhileOpenAndOnlyStoreWhileClosed) {
  Port->SetBaudRate(br19200);
  // While the port is closed the new rate is stored in the property and the driver does not see it
  // until Open.
  EXPECT_NE(Pty.Line().BaudRate, 19200u);
  Port->Open();
  EXPECT_EQ(Pty.Line().BaudRate, 19200u);
  // Rates without a standard constant go through the arbitrary-rate interface.
  for (TBaudrate b : {br14400, br56000, br128000, br256000, br110}) {
    Port->SetBaudRate(b);
    EXPECT_EQ(Pty.Line().BaudRate, static_cast<uint32_t>(BaudRatePropToUser(b)));
  }
  Port->SetParity(paSpace);
  Port->SetDatabits(da6);
  Port->SetStopbits(sb20);
  EXPECT_TRUE(Pty.Line().TwoStopBits);
  // The pseudo-terminal ignores data bits and parity; the block keeps what was applied.
  EXPECT_EQ(Port->DCB().Parity, 4);
  EXPECT_EQ(Port->DCB().ByteSize, 6);
  // The character is set on the EventChars object, not on the port, and still has to reach the
  // open device at once.
  Port->EventChars()->SetXonChar('A');
  EXPECT_EQ(Pty.Line().XonChar, 'A');
}

TEST_F(CommIntPty, FlowControlChangeFromHardwareToSoftwareDropsTheHandshake) {
  Port->SetFlowControl(fcCTS);
  Port->Open();
  EXPECT_TRUE(Pty.Line().RtsCts);
  // The change has to take the hardware handshake away as well as add the software one; otherwise
  // output could still wait for a CTS signal.
  Port->SetFlowControl(fcSoftware);
  auto line = Pty.Line();
  EXPECT_FALSE(line.RtsCts);
  EXPECT_TRUE(line.XonXoffOut);
  EXPECT_TRUE(line.XonXoffIn);
  Port->SetFlowControl(fcNone);
  line = Pty.Line();
  EXPECT_FALSE(line.XonXoffOut || line.XonXoffIn || line.RtsCts);
}

TEST_F(CommIntPty, SettingsTheDriverCannotTakeAreRefused) {
  Port->Open();
  const std::string refused = Pty.SlaveName + " Error updating DataControlBlock (Error: 87) |87";
  EXPECT_EQ(ErrorOf([&] { Port->SetStopbits(sb15); }), refused);
  // Goes back to a value the driver accepts, so that the next refusal can be put down to the next
  // setting alone.
  Port->SetStopbits(sb10);
  EXPECT_EQ(ErrorOf([&] { Port->SetDatabits(da4); }), refused);
  Port->SetDatabits(da8);
  EXPECT_EQ(ErrorOf([&] { Port->SetFlowControl(fcDTR); }), refused);
  Port->SetFlowControl(fcNone);
  EXPECT_EQ(Pty.Line().DataBits, 8);
}

// A pseudo-terminal keeps the baud rate, stop bits and flow control it is given; it
// ignores data bits and parity (always 8, none).
TEST_F(CommIntPty, AfterOpenDefaultTakesTheDeviceSettings) {
  // Prepared here but applied after the first Open and Close, because that open writes the port's
  // own settings to the device and would replace these.
  termios t{};
  ::tcgetattr(Pty.Slave, &t);
  ::cfsetspeed(&t, B19200);
  t.c_cflag |= CSTOPB;
  t.c_iflag |= IXON | IXOFF;
  // An earlier open applied an option the driver has no form for: the block keeps it.
  Port->SetOptions({coNullStrip});
  Port->Open();
  Port->Close();
  ::tcsetattr(Pty.Slave, TCSANOW, &t);
  Port->SetAfterOpenState(aoDefault);
  // Flow control and options are set unlike the expected results, so what is found after Open must
  // have come from the device or the kept block.
  Port->SetFlowControl(fcNone);
  Port->SetOptions({});
  Port->Open();
  EXPECT_EQ(Port->BaudRate(), br19200);
  EXPECT_EQ(Port->Stopbits(), sb20);
  EXPECT_EQ(Port->Databits(), da8);
  EXPECT_EQ(Port->FlowControl(), fcSoftware);
  EXPECT_EQ(Port->Options(), TCommOptions{coNullStrip});  // kept in the block: the driver has no form for it
  const auto line = Pty.Line();  // applied back unchanged
  EXPECT_EQ(line.BaudRate, 19200u);
  EXPECT_TRUE(line.TwoStopBits);
  EXPECT_TRUE(line.XonXoffOut && line.XonXoffIn);
}

TEST_F(CommIntPty, AfterOpenDefaultRefusesABaudRateOutsideTheTable) {
  // Set through the test's descriptor, as the port has no property value for this rate.
  ASSERT_EQ(vexa::TtyIo::SetBaudRate(Pty.Slave, 250000), 0);
  Port->SetAfterOpenState(aoDefault);
  EXPECT_EQ(ErrorOf([&] { Port->Open(); }),
            Pty.SlaveName + " DCBToProperties unknown BaudRate:250000 (Error: -1) |-1");
  EXPECT_TRUE(Port->Enabled());  // a failure after the handle was made leaves the port open
  // Since the failed Open left the handle in place, a caller has to close the port before trying
  // again.
  Port->Close();
  EXPECT_FALSE(Port->Enabled());
}

TEST_F(CommIntPty, ReadReturnsWhatArrivedOrMinusOneInTime) {
  Port->Open();
  char buf[16] = {};
  auto start = Clock::now();
  EXPECT_EQ(Port->Read(buf, sizeof buf), -1);
  // Ten milliseconds below the time-out of 200, to leave room for rounding; the upper limit is
  // wide for a loaded machine.
  EXPECT_GE(MsSince(start), 190);
  EXPECT_LT(MsSince(start), 1000);

  Pty.Send("hello");
  // Waits until all five bytes are queued, so the first read can fill its three and leave exactly
  // two.
  PumpUntil([&] { return Port->InQueCount() == 5; });
  EXPECT_EQ(Port->Read(buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "hel");
  // Asks for 16 bytes and gets the 2 that are there: a read returns what has arrived and does not
  // wait to fill the buffer.
  EXPECT_EQ(Port->Read(buf, sizeof buf), 2);
  EXPECT_EQ(std::string(buf, 2), "lo");

  // Data that arrives while the read waits ends the wait.
  Port->SetReadTimeout(3000);
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Pty.Send("x");
  });
  start = Clock::now();
  EXPECT_EQ(Port->Read(buf, sizeof buf), 1);
  // Well below the 3000 ms time-out, so the read must have been ended by the byte sent after about
  // 50 ms.
  EXPECT_LT(MsSince(start), 2000);
  late.join();
  // A request for nothing gives 0, not the -1 that stands for a time-out.
  EXPECT_EQ(Port->Read(buf, 0), 0);
}

TEST_F(CommIntPty, WriteSendsAndGivesUpWhenTheQueueStaysFull) {
  Port->Open();
  EXPECT_EQ(Port->Write("ping", 4), 4);
  EXPECT_EQ(Pty.Receive(4, 1000), "ping");

  // Nobody reads the master: the queue fills, the write ends after its time-out.
  Port->SetWriteTimeout(100);
  // One mebibyte, 1048576 bytes, far more than a pseudo-terminal buffers, so the write cannot
  // finish while nobody reads.
  std::string big(1 << 20, 'z');
  const auto start = Clock::now();
  const int32_t n = Port->Write(big.data(), static_cast<int32_t>(big.size()));
  // A write cut off by its time-out reports how many bytes it did place. When it can place none,
  // as in the second call, the result is -1 and not 0.
  EXPECT_GT(n, 0);
  EXPECT_LT(n, static_cast<int32_t>(big.size()));
  EXPECT_LT(MsSince(start), 1000);
  EXPECT_EQ(Port->Write(big.data(), static_cast<int32_t>(big.size())), -1);  // still full
}

TEST_F(CommIntPty, PurgeDiscardsInput) {
  Port->Open();
  Pty.Send("abcdef");
  // Without this wait the purge could run before the bytes arrive, and they would then show up in
  // the queue afterwards.
  ASSERT_TRUE(PumpUntil([&] { return Port->InQueCount() == 6; }));
  Port->PurgeIn();
  EXPECT_EQ(Port->InQueCount(), 0);
  Port->SetReadTimeout(50);
  char buf[8];
  EXPECT_EQ(Port->Read(buf, sizeof buf), -1);
  Port->PurgeOut();
  EXPECT_EQ(Port->OutQueCount(), 0);
}

TEST_F(CommIntPty, OperationsOnAClosedPort) {
  char buf[4];
  // Three behaviours on a closed port: reading and writing raise code 6, changing a line raises
  // -1, and purging or flushing does nothing without an error.
  EXPECT_EQ(ErrorOf([&] { Port->Read(buf, 4); }), Pty.SlaveName + " Read error (Error: 6) |6");
  EXPECT_EQ(ErrorOf([&] { Port->Write(buf, 4); }), Pty.SlaveName + " Write error (Error: 6) |6");
  EXPECT_EQ(ErrorOf([&] { Port->SetDTRState(true); }),
            Pty.SlaveName + " Port not open, unable to complete operation (Error: -1) |-1");
  EXPECT_NO_THROW(Port->PurgeIn());
  EXPECT_NO_THROW(Port->Flush());
}

TEST_F(CommIntPty, LineOperationsOnADeviceWithoutModemLines) {
  Port->Open();  // RTS, DTR and XON on at open: a pseudo-terminal has no such lines
  // The states report what was last asked for, so they change even though the device has no such
  // lines.
  EXPECT_EQ(Port->RTSState(), esOn);
  EXPECT_EQ(Port->DTRState(), esOn);
  EXPECT_EQ(Port->XOnState(), esOn);
  EXPECT_EQ(Port->BreakState(), esOff);
  Port->SetRTSState(false);
  EXPECT_EQ(Port->RTSState(), esOff);
  EXPECT_FALSE(Port->GetModemState(1));
  // A function code that is not supported has to raise an error, in contrast to the missing lines
  // above, which are tolerated.
  EXPECT_EQ(ErrorOf([&] { Port->EscapeComm(7); }),
            Pty.SlaveName + " EscapeCommFunction failure (Error: 87) |87");
}

TEST_F(CommIntPty, XonStateSuspendsAndResumesOurOutput) {
  Port->Open();
  Port->SetXONState(false);
  EXPECT_TRUE(Port->GetComState(4));
  // A pseudo-terminal queues nothing while its output is held: the write times out.
  Port->SetWriteTimeout(100);
  // The hold also applies to the port's own writes, so all four bytes are refused and the result
  // is the time-out value.
  EXPECT_EQ(Port->Write("held", 4), -1);
  EXPECT_EQ(Pty.Receive(1, 100), "");  // nothing sent, and no XOFF character either
  Port->SetXONState(true);
  EXPECT_FALSE(Port->GetComState(4));
  EXPECT_EQ(Port->Write("free", 4), 4);
  EXPECT_EQ(Pty.Receive(4, 1000), "free");
}

// A port whose dispatcher the tests call directly.
class TProbeComm : public TComm {
  VX_CLASS(TProbeComm, TComm);

 public:
  using TCustomComm::DoSignal;
  void Note(TObject*) { Calls += "n"; }
  void Err(TObject*, int32_t) { Calls += "e"; }
  void Rx(TObject*, int32_t Count) { Calls += "r" + std::to_string(Count); }
  std::string Calls;

 protected:
  // Protected like the handlers' base access, so tests obtain the object through Create.
  explicit TProbeComm(vexa::Classes::TComponent* AOwner) : TComm(AOwner) {}
};

TEST_F(CommIntPty, DispatchRunsHandlersInOrderAndSkipsRxCharOnAnEmptyQueue) {
  TOwned<TProbeComm> p(TProbeComm::Create(nullptr));
  p->SetDeviceName(Pty.SlaveName);
  // With no events monitored, the event thread has nothing to report, and the order recorded below
  // comes from the direct DoSignal calls alone.
  p->SetMonitorEvents({});
  p->Open();
  std::string order;
  struct TRec {
    std::string* Out;
    void Brk(TObject*) { *Out += "B"; }
    void Cts(TObject*) { *Out += "C"; }
    void Dsr(TObject*) { *Out += "D"; }
    void Err(TObject*, int32_t) { *Out += "E"; }
    void Ring(TObject*) { *Out += "I"; }
    void Rlsd(TObject*) { *Out += "L"; }
    void Rx(TObject*, int32_t N) { *Out += "R" + std::to_string(N); }
    void Flag(TObject*) { *Out += "F"; }
    void Tx(TObject*) { *Out += "T"; }
  } rec{&order};
  using vexa::System::MakeEvent;
  p->SetOnBreak(MakeEvent<&TRec::Brk>(&rec));
  p->SetOnCts(MakeEvent<&TRec::Cts>(&rec));
  p->SetOnDsr(MakeEvent<&TRec::Dsr>(&rec));
  p->SetOnError(MakeEvent<&TRec::Err>(&rec));
  p->SetOnRing(MakeEvent<&TRec::Ring>(&rec));
  p->SetOnRlsd(MakeEvent<&TRec::Rlsd>(&rec));
  p->SetOnRxChar(MakeEvent<&TRec::Rx>(&rec));
  p->SetOnRxFlag(MakeEvent<&TRec::Flag>(&rec));
  p->SetOnTxEmpty(MakeEvent<&TRec::Tx>(&rec));
  // All nine event bits are set but eight letters are expected: the receive event is checked
  // against the real queue and dropped when that is empty.
  p->DoSignal(p.get(), 0x1FF);
  EXPECT_EQ(order, "BCDEILFT");  // nothing queued: no OnRxChar
  order.clear();
  Pty.Send("12");
  ASSERT_TRUE(PumpUntil([&] { return p->InQueCount() == 2; }));
  p->DoSignal(p.get(), EV_RXCHAR | EV_TXEMPTY);
  // The handler gets the number of queued bytes, 2, and runs before the one for the empty transmit
  // queue.
  EXPECT_EQ(order, "R2T");
}

TEST_F(CommIntPty, RxCharReachesTheMainThreadForNewBytes) {
  std::vector<int32_t> counts;
  std::vector<bool> onMain;
  std::string data;
  struct TRx {
    CommIntPty* T;
    std::vector<int32_t>* Counts;
    std::vector<bool>* OnMain;
    std::string* Data;
    void Rx(TObject*, int32_t Count) {
      Counts->push_back(Count);
      OnMain->push_back(vexa::Threads::IsMainThread());
      char buf[64];
      // Taking the bytes out empties the queue, so the next arrival is reported as new.
      const int32_t n = T->Port->Read(buf, sizeof buf);
      if (n > 0) Data->append(buf, static_cast<size_t>(n));
    }
  } rx{this, &counts, &onMain, &data};
  Port->SetOnRxChar(vexa::System::MakeEvent<&TRx::Rx>(&rx));
  Port->Open();
  Pty.Send("abc");
  ASSERT_TRUE(PumpUntil([&] { return data.size() == 3; }));
  Pty.Send("de");
  ASSERT_TRUE(PumpUntil([&] { return data.size() == 5; })) << data << " " << counts.size() << " q=" << Port->InQueCount();
  EXPECT_EQ(data, "abcde");
  ASSERT_GE(counts.size(), 2u);
  // "abc" went out in a single write, so the first event has to report all three bytes.
  EXPECT_EQ(counts[0], 3);
  for (bool m : onMain) EXPECT_TRUE(m);
  Pump(100);  // no event without new bytes
  EXPECT_EQ(counts.size(), onMain.size());
  // Taken after a first quiet period, so that an event still on its way is included; the second
  // period then has to leave the count unchanged.
  const size_t seen = counts.size();
  Pump(100);
  EXPECT_EQ(counts.size(), seen);
}

TEST_F(CommIntPty, UnreadBytesAreReportedAgainOnlyWhenMoreArrive) {
  int events = 0;
  struct TRx {
    int* Events;
    // Does not read on purpose: the byte has to stay in the queue for the checks below.
    void Rx(TObject*, int32_t) { ++*Events; }
  } rx{&events};
  Port->SetOnRxChar(vexa::System::MakeEvent<&TRx::Rx>(&rx));
  Port->Open();
  Pty.Send("a");
  ASSERT_TRUE(PumpUntil([&] { return events == 1; }));
  Pump(150);
  EXPECT_EQ(events, 1);  // the byte stays unread: no second event
  Pty.Send("b");
  ASSERT_TRUE(PumpUntil([&] { return events == 2; }));
  // Both bytes are still there, so reporting them took nothing out of the queue.
  EXPECT_EQ(Port->InQueCount(), 2);
}

TEST_F(CommIntPty, TxEmptyAfterAWrite) {
  int empty = 0;
  struct TTx {
    int* N;
    void Tx(TObject*) { ++*N; }
  } tx{&empty};
  Port->SetOnTxEmpty(vexa::System::MakeEvent<&TTx::Tx>(&tx));
  Port->Open();
  ASSERT_EQ(Port->Write("q", 1), 1);
  // At least one event is required, not exactly one, since the queue may be reported empty more
  // than once.
  EXPECT_TRUE(PumpUntil([&] { return empty >= 1; }));
}

// The event thread's wake-ups allowed in 300 ms with nothing to report: wide, but a
// thread that spins wakes thousands of times.
constexpr uint64_t MaxIdleWakeUps = 10;

TEST_F(CommIntPty, HangUpIsReportedOnceAndTheThreadDoesNotSpin) {
  std::vector<int32_t> errors;
  struct TErr {
    std::vector<int32_t>* Errors;
    void Err(TObject*, int32_t E) { Errors->push_back(E); }
  } err{&errors};
  Port->SetOnError(vexa::System::MakeEvent<&TErr::Err>(&err));
  Port->Open();
  ::close(Pty.Slave);  // only the port holds the slave now
  // Keeps the destructor from closing the number a second time, when it might already belong to
  // another descriptor.
  Pty.Slave = -1;
  Pty.CloseMaster();
  ASSERT_TRUE(PumpUntil([&] { return !errors.empty(); }));
  // Tests the one bit with a mask, because other error bits may be reported along with it.
  EXPECT_EQ(errors[0] & CE_IOE, CE_IOE);
  // Read after the error has arrived, so the wake-ups needed to report it are not counted.
  const uint64_t before = Port->EventWakeUps();
  Pump(300);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_LE(Port->EventWakeUps() - before, MaxIdleWakeUps);  // it waits instead of polling the dead line
  char buf[4];
  // A dead line gives code 31, where a closed port gives 6, so a caller can tell the two apart.
  EXPECT_EQ(ErrorOf([&] { Port->Read(buf, 4); }), Pty.SlaveName + " Read error (Error: 31) |31");
  EXPECT_EQ(ErrorOf([&] { Port->Write("x", 1); }), Pty.SlaveName + " Write error (Error: 31) |31");
  const auto start = Clock::now();
  // The event thread is waiting on a dead line at this point, and Close still has to end it
  // promptly.
  Port->Close();
  EXPECT_LT(MsSince(start), 1000);
}

TEST_F(CommIntPty, CloseWhileAReadWaitsEndsTheReadEarly) {
  Port->SetReadTimeout(5000);
  Port->Open();
  // Written by the reader thread and read by the test, hence atomic.
  std::atomic<int32_t> result{0};
  std::atomic<bool> started{false};
  std::thread reader([&] {
    char buf[8];
    // Set just before Read and so no proof that the read is waiting yet; the 50 ms pause after the
    // loop gives it time to get there.
    started = true;
    result = Port->Read(buf, sizeof buf);
  });
  while (!started) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto start = Clock::now();
  Port->Close();
  reader.join();
  // Less than half the read's own time-out of 5000 ms, so Close must have ended the wait.
  EXPECT_LT(MsSince(start), 2000);
  EXPECT_EQ(result.load(), -1);
  EXPECT_FALSE(Port->Enabled());
}

TEST_F(CommIntPty, CloseFromAnEventHandler) {
  bool closed = false;
  struct TRx {
    CommIntPty* T;
    bool* Closed;
    void Rx(TObject*, int32_t) {
      // Runs while the event is still being dispatched, so Close must not wait for this handler to
      // return, or the two would block each other.
      T->Port->Close();
      *Closed = !T->Port->Enabled();
    }
  } rx{this, &closed};
  Port->SetOnRxChar(vexa::System::MakeEvent<&TRx::Rx>(&rx));
  Port->Open();
  Pty.Send("x");
  ASSERT_TRUE(PumpUntil([&] { return closed; }));
  Pump(50);  // the thread ends by itself
  // Opening again shows that the closed session left nothing behind that holds the device.
  Port->Open();
  EXPECT_TRUE(Port->Enabled());
}

TEST_F(CommIntPty, AHandlerThatRaisesIsLoggedAndEventsGoOn) {
  int calls = 0;
  struct TRx {
    CommIntPty* T;
    int* Calls;
    void Rx(TObject*, int32_t) {
      ++*Calls;
      char buf[8];
      // Reads the byte before raising, so that the second byte meets an empty queue and is
      // reported in its own right.
      T->Port->Read(buf, sizeof buf);
      throw ECommError("handler failed", 1);
    }
  } rx{this, &calls};
  Port->SetOnRxChar(vexa::System::MakeEvent<&TRx::Rx>(&rx));
  Port->Open();
  Pty.Send("a");
  ASSERT_TRUE(PumpUntil([&] { return calls == 1; }));
  Pty.Send("b");
  // The second call proves that the exception neither ended the event thread nor escaped through
  // the pump into the test.
  ASSERT_TRUE(PumpUntil([&] { return calls == 2; }));
  ASSERT_GE(Log.Errors.size(), 1u);
  EXPECT_EQ(Log.Errors[0], "COM handler failed");
}

TEST_F(CommIntPty, IdlePortUsesNoCpu) {
  Port->Open();
  // An idle pseudo-terminal gives the event thread no reason to wake: a thread that
  // spins wakes thousands of times in the same time, however loaded the machine.
  const uint64_t before = Port->EventWakeUps();
  // A plain sleep is enough here: the counter belongs to the event thread, and no queued call has
  // to run on the main thread.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LE(Port->EventWakeUps() - before, MaxIdleWakeUps);
}

}  // namespace
