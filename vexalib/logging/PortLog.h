// PortLog: the port log, a record of every byte that passes the instrument port.
//
// Two forms, chosen by the setting PortLogging (bit value 1, 2 or both):
// - the memory port log (TPortLog): a ring of 8-byte records (time, port and kind, data
//   byte) written out as a table ("PORTMEM.LOG", CR LF line ends) when it ends;
// - the stream port log (TStreamPortLog): a logger ("PORT.LOG") writing one line per
//   byte as it comes.
// There is at most one of each. Kinds: 'p' sent, 'g' received, 'i' and 'd' logged but not
// counted; in the ring they are coded 0, 1, 2, 3 in the order p, i, g, d, any other kind
// as 15, shown as '?' in the table.
//
// Main thread only (bytes are added from one thread at a time); nothing locks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vexalib/logging/Logu.h"
#include "vexalib/platform/System.h"

namespace vexa::PortLog {

// ---- Settings of section "[Log]" (registered by PortLogRegister)

extern uint8_t PortLogging;         // bit value 1 memory port log, 2 stream port log (initially 0)
extern int32_t AllocPortlogSize;    // bytes of the memory port log, 8 a record (initially 4000)
extern uint8_t ShowPortLogProgress;  // stored only (initially 0)

inline constexpr int32_t MaxPortLogRecords = 8000;
inline constexpr int32_t PortLogEvent = 0x40100;  // the logger shows it as "PA"

// One record of the ring.
struct TPortLogRecord {
  uint32_t Time;     // Timer::mstime
  uint8_t PortKind;  // port number in the high 4 bits, kind code in the low 4
  uint8_t Data;
  uint16_t Fill;
};
static_assert(sizeof(TPortLogRecord) == 8, "a port log record takes 8 bytes");

// The text of one byte: " 1  g  65  A  $41" (port, kind, decimal in 3 columns, the
// character or "." below 32, hex).
std::string PortLogRecordText(uint8_t Port, char Kind, uint8_t Data);

// The memory port log.
class TPortLog : public System::TObject {
  VX_CLASS(TPortLog, System::TObject);

 public:
  // Writes the table to the log's file (WriteDump).
  ~TPortLog() override;

  // Adds one byte to the ring (the oldest record is overwritten once it is full).
  void AddRecord(uint8_t Port, char Kind, uint8_t Data);
  // Writes the table of the records in the ring to FileName (replacing it); nothing when
  // no record was added; a file that cannot be written is skipped silently.
  void WriteDump(const std::string& FileName) const;

  const std::string& FileName() const noexcept { return FFileName; }
  uint16_t Records() const noexcept { return FRecords; }
  uint16_t Capacity() const noexcept { return FCapacity; }
  bool Wrapped() const noexcept { return FWrapped; }
  uint32_t ReceivedCount() const noexcept { return FReceived; }
  uint32_t SentCount() const noexcept { return FSent; }

 protected:
  // Records above 8000 are cut to 8000; below 1 raise ERangeError; EOutOfMemory when the
  // ring cannot be had.
  TPortLog(const std::string& FileName, int32_t Records);

 private:
  std::string FFileName;
  std::unique_ptr<TPortLogRecord[]> FRing;
  uint16_t FRecords = 0;
  uint16_t FCapacity = 0;
  uint16_t FPos = 0;
  bool FWrapped = false;
  uint32_t FReceived = 0;
  uint32_t FSent = 0;
  uint32_t FFirstTime = 0;
  uint32_t FLastTime = 0;
};

// The stream port log: a logger with the library's flags (0x0C16).
class TStreamPortLog : public Logu::TLogger {
  VX_CLASS(TStreamPortLog, Logu::TLogger);

 public:
  // One line with event "PA" and the record text; an empty line (prefix fields only)
  // first when the kind or the port differs from the previous byte's.
  void AddRecord(uint8_t Port, char Kind, uint8_t Data);

 protected:
  explicit TStreamPortLog(const std::string& FileName);

 private:
  char FLastKind = ' ';
  uint8_t FLastPort = 0;
};

// Registers "PortLogging", "AllocPortlogSize", "ShowPortLogProgress" under "[Log]".
void PortLogRegister();
// Creates the port logs PortLogging asks for, named in the settled log directory
// (Logu::SettleLogDir): the memory port log with AllocPortlogSize div 8 records (taken in
// 32 bits, cut to 8000), none when that is below 1.
// True when at least one port log exists.
bool PortLogInit();
// Adds one byte to every port log that exists.
void PortLogAddRecord(uint8_t Port, char Kind, uint8_t Data);
// Destroys the port logs (the memory port log writes its table).
void PortLogDone();
// PortLogDone when a port log exists, then PortLogInit; its result.
bool PortLogFlush();
bool PortLogIsOn();
// The port logs, or nullptr.
TPortLog* MemoryPortLog();
TStreamPortLog* StreamPortLog();

// The process-end step (tests call it): PortLogDone and the settings back to their
// initial values.
void PortLogStop();

}  // namespace vexa::PortLog
