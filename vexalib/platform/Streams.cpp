#include "vexalib/platform/Streams.h"

#include <fcntl.h>
#include <linux/aio_abi.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/OsError.h"
#include "vexalib/platform/SysUtils.h"

namespace vexa::Classes {

using namespace vexa::SysUtils;
using namespace vexa::OsError;

namespace {

constexpr int64_t kMaxChunk = 1 << 30;  // bytes per Read/Write call in whole-stream copies

// The position Offset from Origin lands on; raises EStreamError before the start.
int64_t SeekTarget(int64_t Offset, TSeekOrigin Origin, int64_t Current, int64_t End) {
  int64_t Base = 0;
  switch (Origin) {
    case soBeginning: Base = 0; break;
    case soCurrent: Base = Current; break;
    case soEnd: Base = End; break;
    default: throw EStreamError("Invalid seek origin (" + std::to_string(int(Origin)) + ")");
  }
  int64_t Target = 0;
  if (__builtin_add_overflow(Base, Offset, &Target) || Target < 0)
    throw EStreamError("Invalid stream position (" + std::to_string(Offset) + ")");
  return Target;
}

std::string FileText(const char* What, const std::string& FileName, int Code) {
  return std::string(What) + " file \"" + FileName + "\". " + SysErrorMessage(Code);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TStream

TStream::~TStream() = default;

int64_t TStream::Size() {
  const int64_t Pos = Seek(0, soCurrent);
  const int64_t End = Seek(0, soEnd);
  Seek(Pos, soBeginning);
  return End;
}

void TStream::SetSize(int64_t /*NewSize*/) { throw EStreamError("Cannot change the size of a " + ClassName()); }

void TStream::ReadBuffer(void* Buffer, int32_t Count) {
  char* P = static_cast<char*>(Buffer);
  while (Count > 0) {
    const int32_t N = Read(P, Count);
    if (N <= 0) throw EReadError("Stream read error");
    P += N;
    Count -= N;
  }
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count) {
  const char* P = static_cast<const char*>(Buffer);
  while (Count > 0) {
    const int32_t N = Write(P, Count);
    if (N <= 0) throw EWriteError("Stream write error");
    P += N;
    Count -= N;
  }
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
  if (Count <= 0) {
    Source->SetPosition(0);
    Count = Source->Size();
  }
  std::vector<char> Buffer(static_cast<std::size_t>(std::min<int64_t>(Count, 64 * 1024)));
  int64_t Left = Count;
  while (Left > 0) {
    const int32_t N = static_cast<int32_t>(std::min<int64_t>(Left, static_cast<int64_t>(Buffer.size())));
    Source->ReadBuffer(Buffer.data(), N);
    WriteBuffer(Buffer.data(), N);
    Left -= N;
  }
  return Count;
}

// ---------------------------------------------------------------------------------------
// TMemoryStream

TMemoryStream::~TMemoryStream() { std::free(FMemory); }

int32_t TMemoryStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0 || FPosition >= FSize) return 0;
  const int32_t N = static_cast<int32_t>(std::min<int64_t>(Count, FSize - FPosition));
  std::memcpy(Buffer, FMemory + FPosition, static_cast<std::size_t>(N));
  FPosition += N;
  return N;
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  int64_t End = 0;
  if (__builtin_add_overflow(FPosition, int64_t(Count), &End)) throw EStreamError("Invalid stream position");
  if (End > FCapacity) Reserve(End);
  if (FPosition > FSize) std::memset(FMemory + FSize, 0, static_cast<std::size_t>(FPosition - FSize));
  std::memcpy(FMemory + FPosition, Buffer, static_cast<std::size_t>(Count));
  if (End > FSize) FSize = End;
  FPosition = End;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  FPosition = SeekTarget(Offset, Origin, FPosition, FSize);
  return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError("Invalid stream size (" + std::to_string(NewSize) + ")");
  if (NewSize > FCapacity) SetCapacity(NewSize);
  if (NewSize > FSize) std::memset(FMemory + FSize, 0, static_cast<std::size_t>(NewSize - FSize));
  FSize = NewSize;
  if (FPosition > FSize) FPosition = FSize;
}

void TMemoryStream::Reserve(int64_t Needed) {
  // Grow by half again at least, so that a stream written piece by piece copies its data
  // a logarithmic number of times.
  int64_t NewCapacity = FCapacity + FCapacity / 2;
  if (NewCapacity < 256) NewCapacity = 256;
  if (NewCapacity < Needed) NewCapacity = Needed;
  SetCapacity(NewCapacity);
}

void TMemoryStream::SetCapacity(int64_t NewCapacity) {
  if (NewCapacity < FSize) throw EStreamError("Memory stream capacity below its size");
  if (NewCapacity == FCapacity) return;
  if (NewCapacity == 0) {
    std::free(FMemory);
    FMemory = nullptr;
    FCapacity = 0;
    return;
  }
  if (static_cast<uint64_t>(NewCapacity) > std::numeric_limits<std::size_t>::max() / 2)
    throw EStreamError("Out of memory while expanding memory stream");
  void* P = std::realloc(FMemory, static_cast<std::size_t>(NewCapacity));
  if (!P) throw EStreamError("Out of memory while expanding memory stream");
  FMemory = static_cast<char*>(P);
  FCapacity = NewCapacity;
}

void TMemoryStream::Clear() noexcept {
  std::free(FMemory);
  FMemory = nullptr;
  FSize = 0;
  FCapacity = 0;
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  Stream->SetPosition(0);
  if (Stream == this) return;
  const int64_t Count = Stream->Size();
  FSize = 0;
  FPosition = 0;
  SetSize(Count);
  for (int64_t Done = 0; Done < Count;) {
    const int32_t N = static_cast<int32_t>(std::min(Count - Done, kMaxChunk));
    Stream->ReadBuffer(FMemory + Done, N);
    Done += N;
  }
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&Stream);
}

void TMemoryStream::SaveToStream(TStream* Stream) const {
  for (int64_t Done = 0; Done < FSize;) {
    const int32_t N = static_cast<int32_t>(std::min(FSize - Done, kMaxChunk));
    Stream->WriteBuffer(FMemory + Done, N);
    Done += N;
  }
}

void TMemoryStream::SaveToFile(const std::string& FileName) const {
  FileSys::AtomicWriteFile(FileName, std::string_view(FMemory, static_cast<std::size_t>(FSize)));
}

// ---------------------------------------------------------------------------------------
// TStringStream

void TStringStream::Resize(std::size_t NewSize) {
  try {
    FDataString.resize(NewSize);
  } catch (const std::exception&) {
    throw EStreamError("Out of memory while expanding string stream");
  }
}

int32_t TStringStream::Read(void* Buffer, int32_t Count) {
  const int64_t Size = static_cast<int64_t>(FDataString.size());
  if (Count <= 0 || FPosition >= Size) return 0;
  const int32_t N = static_cast<int32_t>(std::min<int64_t>(Count, Size - FPosition));
  std::memcpy(Buffer, FDataString.data() + FPosition, static_cast<std::size_t>(N));
  FPosition += N;
  return N;
}

int32_t TStringStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  const auto Pos = static_cast<std::size_t>(FPosition);
  const std::size_t End = Pos + static_cast<std::size_t>(Count);
  if (End > FDataString.size()) Resize(End);  // a gap before Pos becomes zeros
  std::memcpy(FDataString.data() + Pos, Buffer, static_cast<std::size_t>(Count));
  FPosition = static_cast<int64_t>(End);
  return Count;
}

int64_t TStringStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  FPosition = SeekTarget(Offset, Origin, FPosition, static_cast<int64_t>(FDataString.size()));
  return FPosition;
}

void TStringStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError("Invalid stream size (" + std::to_string(NewSize) + ")");
  Resize(static_cast<std::size_t>(NewSize));
  if (FPosition > NewSize) FPosition = NewSize;
}

std::string TStringStream::ReadString(int32_t Count) {
  const int64_t Size = static_cast<int64_t>(FDataString.size());
  if (Count <= 0 || FPosition >= Size) return std::string();
  const int64_t N = std::min<int64_t>(Count, Size - FPosition);
  std::string Result = FDataString.substr(static_cast<std::size_t>(FPosition), static_cast<std::size_t>(N));
  FPosition += N;
  return Result;
}

void TStringStream::WriteString(std::string_view S) {
  for (std::size_t Done = 0; Done < S.size();) {
    const auto N = static_cast<int32_t>(std::min<std::size_t>(S.size() - Done, kMaxChunk));
    Write(S.data() + Done, N);
    Done += static_cast<std::size_t>(N);
  }
}

// ---------------------------------------------------------------------------------------
// THandleStream

int32_t THandleStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  for (;;) {
    const ssize_t N = ::read(FHandle, Buffer, static_cast<std::size_t>(Count));
    if (N >= 0) return static_cast<int32_t>(N);
    if (errno != EINTR) throw EReadError("Stream read error. " + SysErrorMessage(LastOsError()));
  }
}

int32_t THandleStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  const char* P = static_cast<const char*>(Buffer);
  int32_t Done = 0;
  while (Done < Count) {
    const ssize_t N = ::write(FHandle, P + Done, static_cast<std::size_t>(Count - Done));
    if (N < 0) {
      if (errno == EINTR) continue;
      throw EWriteError("Stream write error. " + SysErrorMessage(LastOsError()));
    }
    if (N == 0) break;
    Done += static_cast<int32_t>(N);
  }
  return Done;
}

int64_t THandleStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int Whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
  const off_t R = ::lseek(FHandle, static_cast<off_t>(Offset), Whence);
  if (R < 0) throw EStreamError("Stream seek error. " + SysErrorMessage(LastOsError()));
  return static_cast<int64_t>(R);
}

void THandleStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError("Invalid stream size (" + std::to_string(NewSize) + ")");
  const int64_t Pos = Seek(0, soCurrent);
  if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0)
    throw EStreamError("Stream size error. " + SysErrorMessage(LastOsError()));
  if (Pos > NewSize) Seek(NewSize, soBeginning);
}

// ---------------------------------------------------------------------------------------
// TFileStream

namespace {

// The share-mode lock bytes, far beyond any real data. A stream holds a shared lock on the
// bytes that describe its open; an open that would conflict with a byte another open
// description holds is refused.
constexpr off_t kLockBase = static_cast<off_t>(0x7FFFFFFF00000000LL);
enum TLockByte { lbOpenRead, lbOpenWrite, lbDenyRead, lbDenyWrite };

struct flock LockRecord(short Type, TLockByte Byte) {
  struct flock L {};
  L.l_type = Type;
  L.l_whence = SEEK_SET;
  L.l_start = kLockBase + Byte;
  L.l_len = 1;
  L.l_pid = 0;
  return L;
}

// False where the file system has no locks; a share mode is then not enforced.
bool LocksUnsupported(int Err) noexcept { return Err == EINVAL || Err == ENOLCK || Err == EOPNOTSUPP || Err == ENOSYS; }

// Takes a shared lock on Byte. Returns 0 or an errno value.
int HoldByte(int Fd, TLockByte Byte) noexcept {
  struct flock L = LockRecord(F_RDLCK, Byte);
  if (::fcntl(Fd, F_OFD_SETLK, &L) == 0) return 0;
  return errno;
}

// True when another open file description holds Byte.
bool HeldElsewhere(int Fd, TLockByte Byte) noexcept {
  struct flock L = LockRecord(F_WRLCK, Byte);
  if (::fcntl(Fd, F_OFD_GETLK, &L) != 0) return false;  // no locks on this file system
  return L.l_type != F_UNLCK;
}

struct TOpenRequest {
  bool Create = false;
  bool Read = false;
  bool Write = false;
  bool DenyRead = false;
  bool DenyWrite = false;
};

// Announces the open through its lock bytes, then checks the bytes it conflicts with.
// Announcing first means two racing opens cannot both pass; at worst both are refused.
// Returns 0, ERROR_SHARING_VIOLATION or another platform code.
int AcquireShare(int Fd, const TOpenRequest& R, bool CanHold) {
  if (CanHold) {
    const std::pair<bool, TLockByte> Own[] = {
        {R.Read, lbOpenRead}, {R.Write, lbOpenWrite}, {R.DenyRead, lbDenyRead}, {R.DenyWrite, lbDenyWrite}};
    for (const auto& [Wanted, Byte] : Own) {
      if (!Wanted) continue;
      const int Err = HoldByte(Fd, Byte);
      if (Err == 0) continue;
      if (LocksUnsupported(Err)) return 0;
      return FromErrno(Err);
    }
  }
  if ((R.Read && HeldElsewhere(Fd, lbDenyRead)) || (R.Write && HeldElsewhere(Fd, lbDenyWrite)) ||
      (R.DenyRead && HeldElsewhere(Fd, lbOpenRead)) || (R.DenyWrite && HeldElsewhere(Fd, lbOpenWrite)))
    return ERROR_SHARING_VIOLATION;
  return 0;
}

int OpenRetrying(const char* Name, int Flags) noexcept {
  for (;;) {
    const int Fd = ::open(Name, Flags, 0666);
    if (Fd >= 0 || errno != EINTR) return Fd;
  }
}

}  // namespace

TFileStream::TFileStream(const std::string& AFileName, uint16_t Mode) : THandleStream(-1), FFileName(AFileName) {
  TOpenRequest R;
  R.Create = (Mode & 0xFF00) == 0xFF00;
  const unsigned Access = R.Create ? fmOpenReadWrite : (Mode & 0x0003u);
  unsigned Share = Mode & 0x00F0u;
  if (R.Create && Share == 0x00F0u) Share = fmShareExclusive;  // fmCreate alone

  auto Fail = [&](int Code) {
    if (R.Create) throw EFCreateError(FileText("Cannot create", FFileName, Code));
    throw EFOpenError(FileText("Cannot open", FFileName, Code));
  };
  if (Access > fmOpenReadWrite || Share > fmShareDenyNone) Fail(ERROR_INVALID_PARAMETER);

  R.Read = Access != fmOpenWrite;
  R.Write = Access != fmOpenRead;
  R.DenyRead = Share == fmShareCompat || Share == fmShareExclusive || Share == fmShareDenyRead;
  R.DenyWrite = Share == fmShareCompat || Share == fmShareExclusive || Share == fmShareDenyWrite;

  const std::string OsName = FileSys::ToOsPath(FFileName);
  // Write-only opens read too where the file allows it: a shared lock needs a readable
  // descriptor. Reading such a stream still gives nothing.
  int Flags = O_CLOEXEC | (Access == fmOpenRead ? O_RDONLY : O_RDWR);
  if (R.Create) Flags |= O_CREAT;  // truncated only once the share check has passed
  int Fd = OpenRetrying(OsName.c_str(), Flags);
  bool CanHold = true;
  if (Fd < 0 && Access == fmOpenWrite && errno == EACCES) {
    Fd = OpenRetrying(OsName.c_str(), O_CLOEXEC | O_WRONLY);
    CanHold = false;
  }
  if (Fd < 0) Fail(LastOsError());

  auto CloseAndFail = [&](int Code) {
    ::close(Fd);
    Fail(Code);
  };
  struct stat St {};
  if (::fstat(Fd, &St) != 0) CloseAndFail(LastOsError());
  if (S_ISDIR(St.st_mode)) CloseAndFail(ERROR_ACCESS_DENIED);
  if (const int Code = AcquireShare(Fd, R, CanHold)) CloseAndFail(Code);
  if (R.Create && ::ftruncate(Fd, 0) != 0) CloseAndFail(LastOsError());

  FHandle = Fd;
  FCanRead = R.Read;
  FCanWrite = R.Write;
}

TFileStream::~TFileStream() {
  try {
    FlushBuffer();
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s\n", E.what());
  }
  if (FHandle >= 0 && ::close(FHandle) != 0 && errno != EINTR)
    std::fprintf(stderr, "%s\n", FileText("Cannot close", FFileName, LastOsError()).c_str());
}

void TFileStream::DropBuffer() noexcept {
  FBufStart = FPosition;
  FBufLen = 0;
  FDirtyLo = FDirtyHi = 0;
}

void TFileStream::FlushBuffer() {
  if (FDirtyHi <= FDirtyLo) return;
  const int64_t Offset = FBufStart + FDirtyLo;
  const int64_t Count = FDirtyHi - FDirtyLo;
  FDirtyLo = FDirtyHi = 0;
  try {
    WriteAt(FBuffer.get() + (Offset - FBufStart), Count, Offset);
  } catch (...) {
    DropBuffer();  // what could not be written is lost; the failure is reported once
    throw;
  }
}

void TFileStream::WriteAt(const char* Data, int64_t Count, int64_t Offset) {
  while (Count > 0) {
    const ssize_t N = ::pwrite(FHandle, Data, static_cast<std::size_t>(Count), static_cast<off_t>(Offset));
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) throw EWriteError(FileText("Cannot write", FFileName, N < 0 ? LastOsError() : ERROR_WRITE_FAULT));
    Data += N;
    Count -= N;
    Offset += N;
  }
  if (FWriteBehind && Offset - FWrittenBehind >= WriteBehindStep) {
    // Only starts the write-out: a failure shows in the fsync that makes the file durable.
    ::sync_file_range(FHandle, FWrittenBehind, Offset - FWrittenBehind, SYNC_FILE_RANGE_WRITE);
    FWrittenBehind = Offset;
  }
}

int64_t TFileStream::ReadAt(char* Data, int64_t Count, int64_t Offset) {
  int64_t Done = 0;
  while (Done < Count) {
    const ssize_t N =
        ::pread(FHandle, Data + Done, static_cast<std::size_t>(Count - Done), static_cast<off_t>(Offset + Done));
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) throw EReadError(FileText("Cannot read", FFileName, LastOsError()));
    if (N == 0) break;
    Done += N;
  }
  return Done;
}

int32_t TFileStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0 || !FCanRead) return 0;
  char* Out = static_cast<char*>(Buffer);
  int32_t Done = 0;
  while (Done < Count) {
    if (FPosition >= FBufStart && FPosition < FBufStart + FBufLen) {
      const auto N = static_cast<int32_t>(std::min<int64_t>(Count - Done, FBufStart + FBufLen - FPosition));
      std::memcpy(Out + Done, FBuffer.get() + (FPosition - FBufStart), static_cast<std::size_t>(N));
      FPosition += N;
      Done += N;
      continue;
    }
    FlushBuffer();
    const int32_t Left = Count - Done;
    if (Left >= BufferSize) {
      // A large read goes straight to the caller; the buffer (now clean) stays as it is.
      const int64_t N = ReadAt(Out + Done, Left, FPosition);
      FPosition += N;
      Done += static_cast<int32_t>(N);
      break;
    }
    if (!FBuffer) FBuffer.reset(new char[BufferSize]);
    const int64_t N = ReadAt(FBuffer.get(), BufferSize, FPosition);
    FBufStart = FPosition;
    FBufLen = static_cast<int32_t>(N);
    if (N == 0) break;
  }
  return Done;
}

int32_t TFileStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0 || !FCanWrite) return 0;
  if (!FBuffer) FBuffer.reset(new char[BufferSize]);
  const char* In = static_cast<const char*>(Buffer);
  int32_t Done = 0;
  if (Count >= BufferSize && FDirtyHi <= FDirtyLo) {
    // A block as large as the buffer goes straight to the file; what the buffer mirrors
    // may no longer be the file's.
    WriteAt(In, Count, FPosition);
    FPosition += Count;
    DropBuffer();
    return Count;
  }
  while (Done < Count) {
    if (FBufLen == 0) FBufStart = FPosition;
    const int64_t Off = FPosition - FBufStart;
    if (Off >= 0 && Off <= FBufLen && Off < BufferSize) {
      // Joins the buffer: the dirty part grows to cover both ranges; anything between
      // them mirrors the file, so writing it back is harmless.
      const auto At = static_cast<int32_t>(Off);
      const int32_t N = std::min(Count - Done, BufferSize - At);
      std::memcpy(FBuffer.get() + At, In + Done, static_cast<std::size_t>(N));
      if (FDirtyHi <= FDirtyLo) {
        FDirtyLo = At;
        FDirtyHi = At + N;
      } else {
        FDirtyLo = std::min(FDirtyLo, At);
        FDirtyHi = std::max(FDirtyHi, At + N);
      }
      FBufLen = std::max(FBufLen, At + N);
      FPosition += N;
      Done += N;
      continue;
    }
    FlushBuffer();
    const int32_t Left = Count - Done;
    DropBuffer();
    if (Left >= BufferSize) {
      WriteAt(In + Done, Left, FPosition);
      FPosition += Left;
      Done += Left;
      DropBuffer();
    }
  }
  return Done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (Offset == 0 && Origin == soCurrent) return FPosition;  // Position(): asked once a record
  const int64_t End = Origin == soEnd ? Size() : 0;
  const int64_t Target = SeekTarget(Offset, Origin, FPosition, End);
  if (Target < FBufStart || Target > FBufStart + FBufLen) FlushBuffer();
  FPosition = Target;
  return FPosition;
}

int64_t TFileStream::Size() {
  FlushBuffer();
  struct stat St {};
  if (::fstat(FHandle, &St) != 0) throw EStreamError(FileText("Cannot read the size of", FFileName, LastOsError()));
  return static_cast<int64_t>(St.st_size);
}

void TFileStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError("Invalid stream size (" + std::to_string(NewSize) + ")");
  FlushBuffer();
  if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0)
    throw EStreamError(FileText("Cannot change the size of", FFileName, LastOsError()));
  if (FPosition > NewSize) FPosition = NewSize;
  DropBuffer();
}

void TFileStream::Flush() {
  FlushBuffer();
  if (::lseek(FHandle, static_cast<off_t>(FPosition), SEEK_SET) < 0)
    throw EStreamError(FileText("Cannot seek in", FFileName, LastOsError()));
}

}  // namespace vexa::Classes

// ---------------------------------------------------------------------------------------
// TBlockFileWriter

namespace vexa::Classes {

namespace {

// Direct writes start at offsets and addresses of this alignment and are this many bytes
// long (the last one padded): the page size, which every device's block size divides.
constexpr std::size_t DirectAlign = 4096;
// The buffers are huge-page aligned, so that the kernel pins few pages per block.
constexpr std::size_t HugePage = std::size_t(2) << 20;
constexpr std::size_t BufferBytes =
    (TBlockFileWriter::BlockSize + TBlockFileWriter::Spare + HugePage - 1) / HugePage * HugePage;

long AioSetup(unsigned Count, aio_context_t* Context) { return ::syscall(SYS_io_setup, Count, Context); }
long AioDestroy(aio_context_t Context) { return ::syscall(SYS_io_destroy, Context); }
long AioSubmit(aio_context_t Context, long Count, iocb** Blocks) {
  return ::syscall(SYS_io_submit, Context, Count, Blocks);
}
long AioGetEvents(aio_context_t Context, long Least, long Most, io_event* Events) {
  return ::syscall(SYS_io_getevents, Context, Least, Most, Events, nullptr);
}

// True when the file system of Fd takes direct writes at DirectAlign offsets from
// DirectAlign-aligned memory.
bool DirectWritesFit(int Fd) {
#ifdef STATX_DIOALIGN
  struct statx St {};
  if (::statx(Fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &St) != 0 || !(St.stx_mask & STATX_DIOALIGN)) return false;
  return St.stx_dio_offset_align != 0 && DirectAlign % St.stx_dio_offset_align == 0 &&
         St.stx_dio_mem_align != 0 && DirectAlign % St.stx_dio_mem_align == 0;
#else
  (void)Fd;
  return false;
#endif
}

uint8_t* NewBuffer() noexcept {
  auto* P = static_cast<uint8_t*>(std::aligned_alloc(HugePage, BufferBytes));
  if (P) ::madvise(P, BufferBytes, MADV_HUGEPAGE);
  return P;
}

// What a writer leaves for the next: its buffers (their pages are faulted in and, where
// the kernel could, huge) and its AIO context (destroying one waits for the kernel, often
// long). One set for the process, kept to its end.
struct TWriterStock {
  std::mutex Lock;
  uint8_t* Buffers[3] = {};
  aio_context_t Context = 0;
  pid_t Pid = 0;  // the process of Context (a child of fork has none of its parent's)
};
TWriterStock& Stock() {
  static auto* S = new TWriterStock;
  return *S;
}

}  // namespace

void TBlockFileWriter::TFreeBuffer::operator()(uint8_t* P) const noexcept { std::free(P); }

TBlockFileWriter::TBlockFileWriter(TFileStream& AFile) : FFile(AFile), FHandle(AFile.FHandle) {
  static_assert(sizeof(TWriterStock::Buffers) / sizeof(uint8_t*) == BufferCount);
  FFile.FlushBuffer();
  FFile.DropBuffer();
  FOffset = FFile.FPosition;
  {
    TWriterStock& S = Stock();
    std::lock_guard<std::mutex> Guard(S.Lock);
    for (int i = 0; i < BufferCount; ++i) FBuffers[i].reset(std::exchange(S.Buffers[i], nullptr));
    FContext = std::exchange(S.Context, 0);
    if (S.Pid != ::getpid()) FContext = 0;
  }
  if (!FBuffers[0]) FBuffers[0].reset(NewBuffer());
  if (!FBuffers[0]) throw EOutOfMemory("Out of memory");
}

TBlockFileWriter::~TBlockFileWriter() {
  if (FContext) Drain();
  if (FDirect) ::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) & ~O_DIRECT);
  TWriterStock& S = Stock();
  std::lock_guard<std::mutex> Guard(S.Lock);
  if (FContext && FInFlight > 0) {
    // The kernel did not report back: destroying the context waits for the writes.
    AioDestroy(FContext);
    FContext = 0;
  }
  // Left for the next writer where the stock is empty.
  if (FContext && S.Context == 0) {
    S.Context = std::exchange(FContext, 0);
    S.Pid = ::getpid();
  }
  if (FContext) AioDestroy(FContext);
  bool Empty = true;
  for (uint8_t* B : S.Buffers) Empty = Empty && !B;
  if (Empty)
    for (int i = 0; i < BufferCount; ++i) S.Buffers[i] = FBuffers[i].release();
}

[[noreturn]] void TBlockFileWriter::Fail(int Code) {
  throw EWriteError(FileText("Cannot write", FFile.FFileName, Code));
}

// Direct and asynchronous writing, where the file system and the kernel offer both.
bool TBlockFileWriter::StartDirect() {
  struct stat St {};
  if (FOffset % DirectAlign != 0 || ::fstat(FHandle, &St) != 0 || !DirectWritesFit(FHandle)) return false;
  FFileSize = St.st_size;
  if (!FContext) {
    aio_context_t Context = 0;
    if (AioSetup(BufferCount, &Context) != 0) return false;
    FContext = Context;
  }
  const int Flags = ::fcntl(FHandle, F_GETFL);
  return Flags >= 0 && ::fcntl(FHandle, F_SETFL, Flags | O_DIRECT) == 0;
}

void TBlockFileWriter::WriteBuffered(const uint8_t* Data, std::size_t Count, int64_t At) {
  while (Count > 0) {
    const ssize_t N = ::pwrite(FHandle, Data, Count, static_cast<off_t>(At));
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) Fail(N < 0 ? LastOsError() : ERROR_WRITE_FAULT);
    Data += N;
    Count -= static_cast<std::size_t>(N);
    At += N;
  }
}

// Takes at least Least completions of the writes in flight; raises the first failure.
void TBlockFileWriter::Reap(int Least) {
  io_event Events[BufferCount];
  while (Least > 0) {
    const long N = AioGetEvents(FContext, std::min(Least, BufferCount), BufferCount, Events);
    if (N < 0) {
      if (errno == EINTR) continue;
      Fail(LastOsError());
    }
    for (long i = 0; i < N; ++i) {
      const auto Index = static_cast<int>(Events[i].data);
      std::size_t Expected = DirectAlign;
      if (Index < BufferCount) {
        FBusy[Index] = false;
        Expected = FCount[Index];
      }
      --FInFlight;
      const int64_t Res = Events[i].res;
      if (Res < 0 && FError == 0) FError = FromErrno(static_cast<int>(-Res));
      else if (Res >= 0 && static_cast<std::size_t>(Res) != Expected && FError == 0) FError = ERROR_WRITE_FAULT;
    }
    Least -= static_cast<int>(N);
  }
  if (FError) Fail(FError);
}

void TBlockFileWriter::Drain() noexcept {
  io_event Events[BufferCount];
  while (FInFlight > 0) {
    const long N = AioGetEvents(FContext, 1, BufferCount, Events);
    if (N < 0) {
      if (errno == EINTR) continue;
      return;  // nothing to wait with: the context's destruction waits
    }
    for (long i = 0; i < N; ++i)
      if (Events[i].data < BufferCount) FBusy[static_cast<int>(Events[i].data)] = false;
    FInFlight -= static_cast<int>(N);
  }
}

// The current buffer's first Count bytes (a multiple of DirectAlign) go out at FOffset.
void TBlockFileWriter::Submit(int Index, std::size_t Count) {
  // A write inside the file's size is not an extending write, which the file system would
  // make wait for the disk. (Allocating the blocks first would wait for the writes in
  // flight instead.)
  const int64_t End = FOffset + int64_t(Count);
  if (End > FFileSize) {
    if (::ftruncate(FHandle, static_cast<off_t>(End)) != 0) Fail(LastOsError());
    FFileSize = End;
  }
  SubmitAt(FBuffers[Index].get(), Count, FOffset, static_cast<uint64_t>(Index));
  FBusy[Index] = true;
  FCount[Index] = Count;
  ++FBlocks;
}

// A direct write of Count bytes at At; Tag is the buffer's index, or BufferCount for a
// kept page.
void TBlockFileWriter::SubmitAt(const uint8_t* Data, std::size_t Count, int64_t At, uint64_t Tag) {
  iocb Block{};
  Block.aio_data = Tag;
  Block.aio_lio_opcode = IOCB_CMD_PWRITE;
  Block.aio_fildes = static_cast<uint32_t>(FHandle);
  Block.aio_buf = reinterpret_cast<uint64_t>(Data);
  Block.aio_nbytes = Count;
  Block.aio_offset = At;
  iocb* List[1] = {&Block};
  for (;;) {
    const long N = AioSubmit(FContext, 1, List);
    if (N == 1) break;
    if (N < 0 && errno == EAGAIN && FInFlight > 0) {
      Reap(1);
      continue;
    }
    if (N < 0 && errno == EINTR) continue;
    Fail(N < 0 ? LastOsError() : ERROR_WRITE_FAULT);
  }
  ++FInFlight;
}

void TBlockFileWriter::WriteBlock(std::size_t Carry) {
  if (!FStarted) {
    FStarted = true;
    FDirect = StartDirect();
  }
  const uint8_t* Old = Buffer();
  if (FDirect) {
    Submit(FCurrent, BlockSize);
  } else {
    WriteBuffered(Old, BlockSize, FOffset);
    // Only starts the write-out: a failure shows in the fsync that makes the file durable.
    ::sync_file_range(FHandle, FOffset, static_cast<off_t>(BlockSize), SYNC_FILE_RANGE_WRITE);
  }
  FOffset += int64_t(BlockSize);
  const int Next = FDirect ? (FCurrent + 1) % BufferCount : FCurrent;
  if (Next != FCurrent) {
    while (FBusy[Next]) Reap(1);
    if (!FBuffers[Next]) FBuffers[Next].reset(NewBuffer());
    if (!FBuffers[Next]) Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  // The kernel only reads the block being written: its carry may be read meanwhile.
  std::memmove(FBuffers[Next].get(), Old + BlockSize, Carry);
  FCurrent = Next;
}

void TBlockFileWriter::Keep(int64_t At, std::size_t Count) {
  if (FOffset % int64_t(DirectAlign) != 0) return;  // never written directly
  for (int64_t Page = At / int64_t(DirectAlign) * int64_t(DirectAlign); Page < At + int64_t(Count);
       Page += int64_t(DirectAlign)) {
    if (Page < FOffset || Page + int64_t(DirectAlign) > FOffset + int64_t(BlockSize)) continue;
    bool Kept = false;
    for (const TKeptPage& K : FKept) Kept = Kept || K.At == Page;
    if (Kept) continue;
    TKeptPage K{Page, FBlocks,
                std::unique_ptr<uint8_t, TFreeBuffer>(static_cast<uint8_t*>(std::aligned_alloc(DirectAlign, DirectAlign)))};
    if (!K.Bytes) Fail(ERROR_NOT_ENOUGH_MEMORY);
    std::memcpy(K.Bytes.get(), Buffer() + (Page - FOffset), DirectAlign);
    FKept.push_back(std::move(K));
  }
}

void TBlockFileWriter::Patch(int64_t At, const void* Data, std::size_t Count) {
  if (!FDirect) {
    WriteBuffered(static_cast<const uint8_t*>(Data), Count, At);
    return;
  }
  // Into the kept copy of the page where there is one.
  bool Whole = true;
  for (std::size_t i = 0; i < Count; ++i) {
    const int64_t B = At + int64_t(i);
    bool Done = false;
    for (TKeptPage& K : FKept)
      if (B >= K.At && B < K.At + int64_t(DirectAlign)) {
        K.Bytes.get()[B - K.At] = static_cast<const uint8_t*>(Data)[i];
        Done = true;
        break;
      }
    Whole = Whole && Done;
  }
  if (Whole) return;
  // Applied once every block is on the disk: a page cached before a direct write over it
  // ends would be dropped when it ends.
  for (std::size_t Done = 0; Done < Count;) {
    TPatch P{};
    P.At = At + int64_t(Done);
    P.Count = std::min(Count - Done, sizeof P.Bytes);
    std::memcpy(P.Bytes, static_cast<const uint8_t*>(Data) + Done, P.Count);
    FPatches.push_back(P);
    Done += P.Count;
  }
}

void TBlockFileWriter::Finish(std::size_t Count) {
  if (FDirect) {
    // The whole pages of the last block directly, the rest through the page cache: the
    // file is then exactly as long as what was written, and no page is read back to cut it.
    const std::size_t Whole = Count / DirectAlign * DirectAlign;
    if (Whole > 0) Submit(FCurrent, Whole);
    // The kept pages, patched, over their blocks once those are on the disk: a block is
    // when its buffer has taken another block since.
    for (const TKeptPage& K : FKept)
      if (K.Block + BufferCount < FBlocks) SubmitAt(K.Bytes.get(), DirectAlign, K.At, BufferCount);
    Reap(FInFlight);
    bool More = false;
    for (const TKeptPage& K : FKept)
      if (K.Block + BufferCount >= FBlocks) {
        SubmitAt(K.Bytes.get(), DirectAlign, K.At, BufferCount);
        More = true;
      }
    if (More) Reap(FInFlight);
    FKept.clear();
    if (::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) & ~O_DIRECT) != 0) Fail(LastOsError());
    FDirect = false;
    WriteBuffered(Buffer() + Whole, Count - Whole, FOffset + int64_t(Whole));
    // Every block is on the disk now: the patches go over them.
    for (const TPatch& P : FPatches) WriteBuffered(P.Bytes, P.Count, P.At);
    FPatches.clear();
  } else {
    WriteBuffered(Buffer(), Count, FOffset);
  }
  FOffset += int64_t(Count);
  FFile.FPosition = FOffset;
  FFile.DropBuffer();
}

}  // namespace vexa::Classes
