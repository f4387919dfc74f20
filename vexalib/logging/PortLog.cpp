/*
 * Keeps the bytes that pass a port in up to two logs: a ring in memory, written out as a table
 * when it is destroyed, and a logger that writes each byte at once. PortLogInit creates the logs
 * the settings ask for, PortLogAddRecord hands each byte to those that exist and drops it when
 * there is none, and PortLogDone destroys them. The settings and the two log pointers are shared
 * by these functions without a lock, so bytes added before PortLogInit are lost.
 */
#include "vexalib/logging/PortLog.h"

#include <algorithm>
#include <exception>
#include <new>

#include "vexalib/config/Confu.h"
#include "vexalib/logging/Timer.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/util/BinHex.h"
#include "vexalib/util/Msgu.h"
#include "vexalib/util/Stru.h"

namespace vexa::PortLog {

uint8_t PortLogging = 0;
int32_t AllocPortlogSize = 4000;
uint8_t ShowPortLogProgress = 0;

namespace {

constexpr uint8_t OtherKindCode = 15;

uint8_t KindCode(char Kind) {
  switch (Kind) {
    case 'p': return 0;
    case 'i': return 1;
    case 'g': return 2;
    case 'd': return 3;
    default: return OtherKindCode;
  }
}

// Code 15 comes back as '?', so the original letter of an unlisted kind is lost in the ring.
char KindLetter(uint8_t Code) {
  static constexpr char Letters[] = "pigd";
  return Code < 4 ? Letters[Code] : '?';
}

// Right-aligned in Width columns.
std::string RightAligned(uint32_t Value, int Width) {
  std::string s = std::to_string(Value);
  if (static_cast<int>(s.size()) < Width) s.insert(0, static_cast<std::size_t>(Width) - s.size(), ' ');
  return s;
}

TPortLog* GMemLog = nullptr;
TStreamPortLog* GStreamLog = nullptr;

}  // namespace

std::string PortLogRecordText(uint8_t Port, char Kind, uint8_t Data) {
  std::string s(1, ' ');
  s.append(Stru::IntToStr(Port)).append("  ");
  s.push_back(Kind);
  s.push_back(' ');
  s.append(Stru::IntToString(Data, 3)).append("  ");
  // Bytes from 127 up go out unchanged, so the text may hold raw bytes such as 0xC8 for 200.
  s.push_back(Data < 32 ? '.' : static_cast<char>(Data));
  s.append("  $").append(BinHex::ByteToHex(Data));
  return s;
}

// ---------------------------------------------------------------------------------------
// TPortLog

TPortLog::TPortLog(const std::string& FileName, int32_t Records) : FFileName(FileName) {
  if (Records < 1) throw SysUtils::ERangeError("TPortLog: " + std::to_string(Records) + " records");
  // Cut before the cast: 65536 would turn into 0 in 16 bits.
  FCapacity = static_cast<uint16_t>(Records > MaxPortLogRecords ? MaxPortLogRecords : Records);
  FRing.reset(new (std::nothrow) TPortLogRecord[FCapacity]);
  if (!FRing) throw SysUtils::EOutOfMemory("TPortLog: no memory for " + std::to_string(FCapacity) + " records");
}

TPortLog::~TPortLog() {
  try {
    WriteDump(FFileName);
  } catch (const std::exception& E) {
    Msgu::SysError(std::string("TPortLog: ") + E.what());
  }
}

void TPortLog::AddRecord(uint8_t Port, char Kind, uint8_t Data) {
  // The wrap waits for the next byte: after exactly 500 records in a ring of 500, FPos is 500 and
  // nothing is overwritten yet.
  if (FPos == FCapacity) {
    FWrapped = true;
    FPos = 0;
  }
  const uint32_t t = Timer::mstime();
  if (FFirstTime == 0) FFirstTime = t;
  // Both totals cover the life of the log, overwritten records included.
  if (Kind == 'g')
    ++FReceived;
  else if (Kind == 'p')
    ++FSent;
  // Four bits hold the port, so 0 to 15 fit. Port 2 with kind 'g' gives 0x22.
  FRing[FPos] = TPortLogRecord{t, static_cast<uint8_t>((Port << 4) | KindCode(Kind)), Data, 0};
  ++FPos;
  // After a wrap this counts from slot 0 again, so it is 1 after the 501st byte in a ring of 500.
  FRecords = FPos;
  FLastTime = t;
}

void TPortLog::WriteDump(const std::string& FileName) const {
  if (FPos == 0 && !FWrapped) return;
  std::string out;
  out.reserve(64u * (FWrapped ? FCapacity : FPos) + 128u);
  out += " Received : " + std::to_string(FReceived) + "  Sent : " + std::to_string(FSent) + "  " +
         "  Duration: " + std::to_string(FLastTime - FFirstTime) + "\r\n";
  out += " Time  Count COM ? Dec Chr Hex\r\n";
  const uint16_t count = FWrapped ? FCapacity : FPos;
  // Once wrapped, the oldest record lies at FPos. FPos may equal the capacity, which the modulo
  // below turns into slot 0.
  const uint16_t start = FWrapped ? FPos : 0;
  uint32_t seqG = 0, seqP = 0, seqOther = 0;
  int prevCode = -1;
  for (uint16_t n = 0; n < count; ++n) {
    const TPortLogRecord& r = FRing[(start + n) % FCapacity];
    const uint8_t code = r.PortKind & 0x0F;
    const char kind = KindLetter(code);
    const uint32_t seq = kind == 'g' ? ++seqG : kind == 'p' ? ++seqP : ++seqOther;
    // A change of kind starts a new block, except 'g' right after 'i'; a change of port alone does
    // not. The initial -1 matches no code, so the first row gets an empty line too.
    if (code != prevCode && !(prevCode == KindCode('i') && kind == 'g')) out += "\r\n";
    prevCode = code;
    out += RightAligned(r.Time - FFirstTime, 6) + " " + RightAligned(seq, 5) + " " +
           PortLogRecordText(static_cast<uint8_t>(r.PortKind >> 4), kind, r.Data) + "\r\n";
  }
  try {
    FileSys::AtomicWriteFile(FileName, out);
  } catch (const std::exception&) {
    // a table file that cannot be written is skipped
  }
}

// ---------------------------------------------------------------------------------------
// TStreamPortLog

TStreamPortLog::TStreamPortLog(const std::string& FileName) : Logu::TLogger(FileName, Logu::LibraryLogFlags) {}

void TStreamPortLog::AddRecord(uint8_t Port, char Kind, uint8_t Data) {
  if (Kind != FLastKind || Port != FLastPort) {
    Log("");
    FLastKind = Kind;
    FLastPort = Port;
  }
  // The kind goes out as given: 'x' reads "x" here but "?" in the table.
  LogEvent(PortLogEvent, 0, PortLogRecordText(Port, Kind, Data));
}

// ---------------------------------------------------------------------------------------
// The module's port logs

void PortLogRegister() {
  Confu::AddGlobalVar("[Log]", "PortLogging", &PortLogging, 'b');
  Confu::AddGlobalVar("[Log]", "AllocPortlogSize", &AllocPortlogSize, 'l');
  Confu::AddGlobalVar("[Log]", "ShowPortLogProgress", &ShowPortLogProgress, 'b');
}

bool PortLogInit() {
  if (PortLogging == 0) return false;
  // Must come before LogDir is read, as both file names are built from it.
  Logu::SettleLogDir();
  const std::string dir = Logu::LogDir.Str();
  if ((PortLogging & 1) && !GMemLog) {
    // The count is taken in 32 bits and cut to 8000; below 1 record there is no ring.
    const int32_t records = std::min(AllocPortlogSize / 8, MaxPortLogRecords);
    if (records >= 1) {
      try {
        GMemLog = TPortLog::Create(dir + "PORTMEM.LOG", records);
      } catch (const SysUtils::EOutOfMemory&) {
        // Lack of memory for the ring does not stop the start: the stream log is still tried.
        GMemLog = nullptr;
      }
    }
  }
  if ((PortLogging & 2) && !GStreamLog) {
    try {
      GStreamLog = TStreamPortLog::Create(dir + "PORT.LOG");
    } catch (const std::exception& E) {
      Msgu::SysError(std::string("PortLogInit: ") + E.what());
    }
  }
  return PortLogIsOn();
}

void PortLogAddRecord(uint8_t Port, char Kind, uint8_t Data) {
  if (GStreamLog) GStreamLog->AddRecord(Port, Kind, Data);
  if (GMemLog) GMemLog->AddRecord(Port, Kind, Data);
}

void PortLogDone() {
  System::FreeAndNil(GMemLog);
  System::FreeAndNil(GStreamLog);
}

bool PortLogFlush() {
  // The new ring counts from zero, and its table later replaces the one just written. Changed
  // settings take effect here, since PortLogInit alone keeps a log that exists.
  if (PortLogIsOn()) PortLogDone();
  return PortLogInit();
}

bool PortLogIsOn() { return GMemLog || GStreamLog; }

// The pointer is valid until PortLogDone, PortLogFlush or PortLogStop destroys the log.
TPortLog* MemoryPortLog() { return GMemLog; }
TStreamPortLog* StreamPortLog() { return GStreamLog; }

void PortLogStop() {
  PortLogDone();
  // These values repeat the initial ones at the top of the file and must change with them.
  PortLogging = 0;
  AllocPortlogSize = 4000;
  ShowPortLogProgress = 0;
}

}  // namespace vexa::PortLog
