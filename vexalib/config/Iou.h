// Iou: a small table of numbered file handles with integer result codes, under the
// configuration file and the loggers' files.
//
// The table has 100 slots; it is allocated (zero-filled) on the first IOInit and freed
// at process end (or by IOStop), every slot still in use being released first. A handle
// is a slot number 1..100; 0 means none. Every write reaches the operating system before
// the call returns (nothing is held in a buffer of this process), so no written line is
// lost when the process dies. Reads are buffered.
//
// Result codes: 0 done, 6 invalid handle, 8 no memory for the slot table, 100 nothing
// could be read (end of file), 101 fewer bytes written than asked, 501 unknown property
// to read, 502 unknown property to set, 503 slot not in use, 504 no free slot.
// Errors are reported through Msgu::SysError.
//
// Main thread only (no operation locks).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa::Iou {

inline constexpr int ioOK = 0;
inline constexpr int ioInvalidHandle = 6;
inline constexpr int ioNoMemory = 8;
inline constexpr int ioReadError = 100;
inline constexpr int ioWriteError = 101;
inline constexpr int ioBadGetProp = 501;
inline constexpr int ioBadSetProp = 502;
inline constexpr int ioNotInUse = 503;
inline constexpr int ioNoFreeSlot = 504;

inline constexpr int IOMaxHandles = 100;

// Slot kinds: 0 free, 2 file stream (no other kind is created).
inline constexpr uint8_t iotFree = 0;
inline constexpr uint8_t iotFileStream = 2;

// Open modes (the old disk-service convention): 0x3C00 creates or empties the file; any
// other value opens the existing file with the access and share mode of its low byte
// (Classes::fmOpen* | fmShare*), e.g. 0x3D00 read, 0x3D02 read and write.
inline constexpr uint16_t ioCreate = 0x3C00;
inline constexpr uint16_t ioOpenRead = 0x3D00;
inline constexpr uint16_t ioOpenReadWrite = 0x3D02;

// Property codes of IOGetProp / IOSetProp and what Value points to:
//   get 1  bool          position equals size (end of file)
//   get 2  uint16_t      error code, always 0
//   set 3  int32_t       stored in the slot (no other effect)
//   set 4  uint8_t       stored in the slot (no other effect)
//   get 5  std::string   the text "not yet"
//   get 6  int32_t       the position;  set 6 int32_t: moves to that absolute position
//   get 7  int32_t       the size
//   set 15 (ignored)     accepted, no effect
//   set 16 (ignored)     cuts the file at the current position
//   set 17 (ignored)     accepted (the logger's flush; writes already reach the system)
//   get 18 Classes::TFileStream*  the stream object itself (owned by the slot)
inline constexpr int ipEof = 1;
inline constexpr int ipError = 2;
inline constexpr int ipUserLong = 3;
inline constexpr int ipUserByte = 4;
inline constexpr int ipName = 5;
inline constexpr int ipPosition = 6;
inline constexpr int ipSize = 7;
inline constexpr int ipNoEffect = 15;
inline constexpr int ipTruncate = 16;
inline constexpr int ipFlush = 17;
inline constexpr int ipStream = 18;

// Takes the first free slot and opens FileName as a file stream. A file the platform
// cannot open or create raises its file error (Classes::EFOpenError / EFCreateError).
// Handle := the slot number on success, else 0.
int IOInit(const std::string& FileName, uint16_t Mode, int32_t& Handle);
// Frees the stream and the slot; Handle := 0. 6 when Handle is not a file handle.
int IODone(int32_t& Handle);
// 0 for a file handle, 503 for a free slot (6 out of range).
int IOReset(int32_t Handle);
// Always 0.
int IOGetError(int32_t Handle);
// One byte; 100 when none could be read.
int IOGet(int32_t Handle, uint8_t& B);
// One byte; 101 when it could not be written.
int IOPut(int32_t Handle, uint8_t B);
// Count bytes; 101 when fewer were written.
int IOWrite(int32_t Handle, const void* Buffer, int32_t Count);
// Up to Size bytes (at most 65535 per call), Count := the number read; result 0.
int IORead(int32_t Handle, void* Buffer, int32_t Size, int32_t& Count);
// The first min(length, MaxLen) characters of Text, then CR LF, in one write.
int IOWriteLine(int32_t Handle, std::string_view Text, int MaxLen);
// One whole line up to LF (CRs skipped). MaxLen is lowered to 255; Line keeps at most
// MaxLen - 1 characters and the rest of a longer line is consumed and dropped. 0 when
// at least one byte was read, else 100 (end of file).
int IOReadLine(int32_t Handle, std::string& Line, int MaxLen);
// The characters of Text (all of them).
int IOWriteString(int32_t Handle, std::string_view Text);
// The characters of Text, then CR LF, in one write.
int IOWriteStringLine(int32_t Handle, std::string_view Text);
// Properties (see the table above). Unknown codes report and give 501 / 502.
int IOGetProp(int32_t Handle, int Code, void* Value);
int IOSetProp(int32_t Handle, int Code, const void* Value);
// Integer shorthands: the value of codes 1, 2, 6, 7 (0 on any error and for the
// non-integer codes 5 and 18); set passes Value (its low byte for code 4).
int32_t IOGetPropInt(int32_t Handle, int Code);
int IOSetPropInt(int32_t Handle, int Code, int32_t Value);

// Flushes what is written to the disk itself (fsync). 0, 6 or 101.
int IOSync(int32_t Handle);
// The number of slots in use (0 while the table does not exist).
int IOUsedCount();
// The process-end step: releases every slot in use and frees the table.
void IOStop();

}  // namespace vexa::Iou
