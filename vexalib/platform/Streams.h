// Streams: byte streams of the class library — the abstract TStream, memory and string
// streams, streams over a POSIX descriptor and over a named file.
//
// Positions and sizes are 64-bit; one Read or Write moves at most 2^31-1 bytes. Seeking
// beyond the end is allowed: reading there gives nothing, writing there fills the gap
// with zeros. Read and Write report how much they moved; ReadBuffer and WriteBuffer raise
// EReadError / EWriteError when less than asked was moved.
//
// TFileStream is buffered (64 KiB): small reads and writes cost no system call each, and
// Position, Size and Seek stay exact. Pending writes reach the file when the buffer is
// left, before Size, SetSize and Flush, and when the stream is destroyed (a failure there
// is reported on standard error, not raised: call Flush() first to see it).
//
// Share modes are advisory locks that every TFileStream respects, in this process and in
// others: open-file-description locks on four bytes far beyond any data stand for "open
// for read", "open for write", "denies read" and "denies write". fmShareCompat behaves as
// fmShareExclusive, as on the desktop platform. Programs that do not use TFileStream are
// not held back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "vexalib/platform/System.h"

namespace vexa::Classes {

VX_ENUM(TSeekOrigin, soBeginning, soCurrent, soEnd)

// File modes: one access mode or-ed with one share mode, or fmCreate.
constexpr uint16_t fmCreate = 0xFFFF;  // create or truncate; read and write; exclusive
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

class TStream : public System::TObject {
  VX_CLASS(TStream, System::TObject);

 public:
  ~TStream() override;

  // Reads up to Count bytes at the position; returns how many were read (0 at the end).
  virtual int32_t Read(void* Buffer, int32_t Count) = 0;
  // Writes Count bytes at the position; returns how many were written.
  virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
  // Moves the position; returns the new position. Raises EStreamError for a position
  // before the start.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Value) { Seek(Value, soBeginning); }
  virtual int64_t Size();
  // Changes the size; the position stays unless it was beyond the new end, then it is the
  // end. Streams that cannot change their size raise EStreamError.
  virtual void SetSize(int64_t NewSize);

  // Reads exactly Count bytes or raises EReadError "Stream read error".
  void ReadBuffer(void* Buffer, int32_t Count);
  // Writes exactly Count bytes or raises EWriteError "Stream write error".
  void WriteBuffer(const void* Buffer, int32_t Count);
  // Copies Count bytes from Source's position; Count 0 (or less) copies all of Source
  // from its start. Returns the number of bytes copied.
  int64_t CopyFrom(TStream* Source, int64_t Count);

 protected:
  TStream() = default;
};

// A stream in one block of memory that grows as it is written.
class TMemoryStream : public TStream {
  VX_CLASS(TMemoryStream, TStream);

 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;

  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return FSize; }
  // Bytes added by growing are zero.
  void SetSize(int64_t NewSize) override;

  // The data; valid until the stream grows, shrinks its capacity or is cleared.
  void* Memory() const noexcept { return FMemory; }
  int64_t Capacity() const noexcept { return FCapacity; }
  // Raises EStreamError below Size or when the memory cannot be had.
  void SetCapacity(int64_t NewCapacity);
  // Empty, position 0, memory released.
  void Clear() noexcept;

  // Replaces the contents with all of Stream (read from its start); position 0 afterwards.
  void LoadFromStream(TStream* Stream);
  void LoadFromFile(const std::string& FileName);
  // Writes the whole contents at Stream's position.
  void SaveToStream(TStream* Stream) const;
  // Replaces the file atomically: either the old file or the complete new one.
  void SaveToFile(const std::string& FileName) const;

 private:
  void Reserve(int64_t Needed);

  char* FMemory = nullptr;
  int64_t FSize = 0;
  int64_t FCapacity = 0;
  int64_t FPosition = 0;
};

// A stream over a string.
class TStringStream : public TStream {
  VX_CLASS(TStringStream, TStream);

 public:
  explicit TStringStream(std::string AString = std::string()) : FDataString(std::move(AString)) {}

  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return static_cast<int64_t>(FDataString.size()); }
  void SetSize(int64_t NewSize) override;

  const std::string& DataString() const noexcept { return FDataString; }
  // Reads up to Count characters at the position.
  std::string ReadString(int32_t Count);
  // Writes S at the position.
  void WriteString(std::string_view S);

 private:
  void Resize(std::size_t NewSize);

  std::string FDataString;
  int64_t FPosition = 0;
};

// An unbuffered stream over a POSIX descriptor that it does not own. Failures of the
// operating system raise: EReadError, EWriteError, EStreamError for Seek and SetSize.
class THandleStream : public TStream {
  VX_CLASS(THandleStream, TStream);

 public:
  explicit THandleStream(int AHandle) : FHandle(AHandle) {}

  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;

  int Handle() const noexcept { return FHandle; }

 protected:
  int FHandle;
};

// A buffered stream over a named file, opened with a file mode (fmCreate or fmOpen* |
// fmShare*). Opening raises EFCreateError 'Cannot create file "<name>". <reason>' or
// EFOpenError 'Cannot open file "<name>". <reason>'; a share-mode conflict gives the
// sharing-violation reason. Create with share mode: 0xFF00 | fmShare* (fmCreate itself
// is exclusive). Reading a stream opened write-only gives 0 bytes; writing one opened
// read-only writes 0 bytes.
class TFileStream : public THandleStream {
  VX_CLASS(TFileStream, THandleStream);

 public:
  static constexpr int32_t BufferSize = 64 * 1024;

  TFileStream(const std::string& AFileName, uint16_t Mode);
  // Writes what is pending (a failure goes to standard error) and closes the file.
  ~TFileStream() override;

  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override;
  void SetSize(int64_t NewSize) override;

  // Writes pending data to the file and puts the descriptor's offset at Position, so that
  // Handle() can be used directly. Raises EWriteError naming the file.
  void Flush();
  const std::string& FileName() const noexcept { return FFileName; }
  // For a file that is synced once complete (the temporary file of a replacement): the
  // disk starts on each WriteBehindStep bytes as soon as they are written, so that the
  // final fsync waits only for the last of them. Off by default; the data is not durable
  // before that fsync either way.
  static constexpr int64_t WriteBehindStep = 4 << 20;
  void SetWriteBehind(bool Value) noexcept { FWriteBehind = Value; }

 private:
  void FlushBuffer();
  void DropBuffer() noexcept;
  void WriteAt(const char* Data, int64_t Count, int64_t Offset);
  int64_t ReadAt(char* Data, int64_t Count, int64_t Offset);

  std::string FFileName;
  bool FCanRead = false;
  bool FCanWrite = false;
  int64_t FPosition = 0;
  // The buffer mirrors the file bytes [FBufStart, FBufStart + FBufLen); the part
  // [FDirtyLo, FDirtyHi) of it is not yet written.
  std::unique_ptr<char[]> FBuffer;
  int64_t FBufStart = 0;
  int32_t FBufLen = 0;
  int32_t FDirtyLo = 0;
  int32_t FDirtyHi = 0;
  bool FWriteBehind = false;
  int64_t FWrittenBehind = 0;  // the file's bytes before this offset are on their way to the disk
};

}  // namespace vexa::Classes
