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

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
  bool GetWriteBehind() const noexcept { return FWriteBehind; }

 private:
  friend class TBlockFileWriter;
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

// The writer of a large file made in whole blocks: the caller fills the writer's buffers,
// and each full block goes to the disk directly (O_DIRECT) and asynchronously (Linux AIO)
// while the caller fills the next, so the bytes are neither copied into the page cache
// nor waited for one at a time. For a file that is synced once complete (the temporary
// file of a replacement): the blocks are on the disk when Finish returns, the file's
// metadata only after that fsync.
// - A file that never fills a block is written through the page cache in one write, as
//   is every file where the file system or the kernel offers no direct or asynchronous
//   writing (then each block is written as it is handed over and its write-out started).
// - The file's bytes from the stream's position on are the writer's until Finish, which
//   leaves the file's size at the end of what was written and the stream's position there.
// - A failed write raises EWriteError 'Cannot write file "<name>". <reason>' (from the call
//   that learns of it: WriteBlock, Patch or Finish).
// A file written directly is not in the page cache afterwards: its first read comes from
// the disk. The buffers (three of BlockSize + Spare, huge pages where the kernel has them)
// and the AIO context stay for the next writer of the process once the first is done.
class TBlockFileWriter {
 public:
  static constexpr std::size_t BlockSize = std::size_t(4) << 20;
  // Room behind a block's BlockSize bytes in each buffer: the caller may run over a block's
  // end by this much before handing it over.
  static constexpr std::size_t Spare = std::size_t(1) << 20;

  // File: opened for writing; what its buffer holds goes out first.
  explicit TBlockFileWriter(TFileStream& AFile);
  // Waits for the writes in flight (they must end before their buffers go).
  ~TBlockFileWriter();
  TBlockFileWriter(const TBlockFileWriter&) = delete;
  TBlockFileWriter& operator=(const TBlockFileWriter&) = delete;

  // The buffer being filled (BlockSize + Spare bytes); its first byte goes to the file at
  // Offset().
  uint8_t* Buffer() const noexcept { return FBuffers[FCurrent].get(); }
  int64_t Offset() const noexcept { return FOffset; }
  // Writes the first BlockSize bytes of the buffer and makes the next one current, with the
  // old buffer's Carry bytes after its block moved to its start. Carry <= Spare.
  void WriteBlock(std::size_t Carry);
  // Keeps a copy of the pages of the current buffer's block that hold the bytes
  // [At, At + Count), for a Patch of them once the block is handed over: such a patch then
  // reads nothing back from the disk. Called before WriteBlock.
  void Keep(int64_t At, std::size_t Count);
  // Overwrites Count bytes at file offset At, which a handed-over block holds.
  void Patch(int64_t At, const void* Data, std::size_t Count);
  // Writes the buffer's first Count bytes as the end of the file, waits for every write
  // and applies the patches.
  void Finish(std::size_t Count);

 private:
  struct TFreeBuffer {
    void operator()(uint8_t* P) const noexcept;
  };
  struct TPatch {
    int64_t At;
    uint8_t Bytes[8];
    std::size_t Count;
  };
  struct TKeptPage {
    int64_t At;
    int64_t Block;  // the number of the block it lies in
    std::unique_ptr<uint8_t, TFreeBuffer> Bytes;
  };
  static constexpr int BufferCount = 3;  // one being filled, the others' blocks in flight

  bool StartDirect();
  void Submit(int Index, std::size_t Count);
  void SubmitAt(const uint8_t* Data, std::size_t Count, int64_t At, uint64_t Tag);
  void Reap(int Least);
  void Drain() noexcept;
  void WriteBuffered(const uint8_t* Data, std::size_t Count, int64_t At);
  [[noreturn]] void Fail(int Code);

  TFileStream& FFile;
  int FHandle;
  int64_t FOffset;  // the file offset of the current buffer's first byte
  std::unique_ptr<uint8_t, TFreeBuffer> FBuffers[BufferCount];
  int FCurrent = 0;
  bool FStarted = false;  // a block was handed over
  bool FDirect = false;
  unsigned long FContext = 0;  // the AIO context (aio_context_t)
  int FInFlight = 0;
  int64_t FBlocks = 0;  // blocks submitted
  bool FBusy[BufferCount] = {};  // the buffer's block is being written
  std::size_t FCount[BufferCount] = {};  // the bytes of that write
  int64_t FFileSize = 0;  // direct writing: the file's size
  std::vector<TPatch> FPatches;
  std::vector<TKeptPage> FKept;
  int FError = 0;
};

}  // namespace vexa::Classes
