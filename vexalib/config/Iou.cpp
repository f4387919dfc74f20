/*
 * Maps small integers to open file streams and turns failures after opening into result codes.
 * Calls on a handle first look it up with SlotOf or FileSlot; transfers then go through
 * WriteThrough or ReadSome, which hide whether the slot holds a regular file, served through the
 * stream, or a sequential device, served by direct system calls. IOInit builds the table when
 * needed and fills a slot, IODone empties one, and IOStop empties all and drops the table.
 * Everything shares the one static table, so a handle means the same slot to all callers.
 */
#include "vexalib/config/Iou.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "vexalib/platform/Streams.h"
#include "vexalib/util/Msgu.h"

namespace vexa::Iou {

using Classes::TFileStream;

namespace {

struct TSlot {
  uint8_t Kind = iotFree;
  int32_t UserLong = 0;
  uint8_t UserByte = 0;
  TFileStream* Stream = nullptr;
  // Not a regular file (a serial device, a pipe): written and read at the descriptor's
  // own position, without the stream's buffer.
  bool Sequential = false;
};

// The slot table; released at process end, every slot in use first.
struct TTable {
  // Null before the first IOInit and again after IOStop, so the destructor does nothing after an
  // explicit IOStop, and a later IOInit can build a new table.
  TSlot* Slots = nullptr;
  ~TTable() { IOStop(); }
};
TTable Table;

void ReleaseSlot(TSlot& S) noexcept {
  System::FreeObject(S.Stream);  // writes nothing: every write has reached the system already
  S = TSlot{};
}

// Slot of Handle: nullptr with Code 6 (out of range, no table) or 503 (free slot).
TSlot* SlotOf(int32_t Handle, int& Code) {
  if (Handle < 1 || Handle > IOMaxHandles || !Table.Slots) {
    Code = ioInvalidHandle;
    return nullptr;
  }
  TSlot& S = Table.Slots[Handle - 1];
  if (S.Kind == iotFree) {
    Code = ioNotInUse;
    return nullptr;
  }
  Code = ioOK;
  return &S;
}

// The file-stream slot of Handle, or nullptr (a free slot counts as invalid here).
TSlot* FileSlot(int32_t Handle) {
  // The exact code is dropped, so callers answer 6 for a free slot as well, where IOReset and the
  // property calls give 503.
  int Code;
  TSlot* S = SlotOf(Handle, Code);
  if (S && S->Kind != iotFileStream) return nullptr;
  return S;
}

// Writes Count bytes so that they have reached the operating system on return.
int WriteThrough(TSlot& S, const void* Data, int64_t Count) {
  if (Count <= 0) return ioOK;
  try {
    if (S.Sequential) {
      const char* P = static_cast<const char*>(Data);
      // The system may take only part: of 10 bytes with 4 taken, P moves on by 4 and 6 remain. An
      // interrupted call is repeated, and a result of 0 ends the loop as a failure rather than
      // spinning.
      while (Count > 0) {
        const ssize_t N = ::write(S.Stream->Handle(), P, static_cast<std::size_t>(Count));
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) return ioWriteError;
        P += N;
        Count -= N;
      }
      return ioOK;
    }
    const int32_t N = S.Stream->Write(Data, static_cast<int32_t>(Count));
    // Leaving the stream's buffer writes what is pending (one pwrite); coming back is
    // free, and the buffer goes on mirroring the file.
    const int64_t Pos = S.Stream->Position();
    S.Stream->Seek(Pos + TFileStream::BufferSize + 1, Classes::soBeginning);
    S.Stream->Seek(Pos, Classes::soBeginning);
    return N == Count ? ioOK : ioWriteError;
  } catch (const std::exception&) {
    return ioWriteError;
  }
}

// End of file, a read error and a raised exception all come back as 0. A device may give fewer
// bytes than asked, since only one successful read is made.
int32_t ReadSome(TSlot& S, void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  try {
    if (S.Sequential) {
      for (;;) {
        const ssize_t N = ::read(S.Stream->Handle(), Buffer, static_cast<std::size_t>(Count));
        if (N < 0 && errno == EINTR) continue;
        return N < 0 ? 0 : static_cast<int32_t>(N);
      }
    }
    return S.Stream->Read(Buffer, Count);
  } catch (const std::exception&) {
    return 0;
  }
}

int WriteLine(int32_t Handle, std::string_view Text) {
  TSlot* S = FileSlot(Handle);
  if (!S) return ioInvalidHandle;
  // One write for the text and its line end: a line is never split by a crash.
  char Small[512];
  const std::size_t N = Text.size() + 2;
  std::unique_ptr<char[]> Big;
  char* Buf = Small;
  // Up to 510 characters fit the stack buffer with CR LF; 511 need 513 bytes and go to the heap.
  if (N > sizeof(Small)) {
    Big.reset(new char[N]);
    Buf = Big.get();
  }
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!Text.empty()) std::memcpy(Buf, Text.data(), Text.size());
  Buf[N - 2] = '\r';
  Buf[N - 1] = '\n';
  return WriteThrough(*S, Buf, static_cast<int64_t>(N));
}

}  // namespace

int IOInit(const std::string& FileName, uint16_t Mode, int32_t& Handle) {
  Handle = 0;
  if (!Table.Slots) {
    Table.Slots = new (std::nothrow) TSlot[IOMaxHandles]();
    if (!Table.Slots) return ioNoMemory;
  }
  int Free = -1;
  for (int i = 0; i < IOMaxHandles; ++i)
    if (Table.Slots[i].Kind == iotFree) {
      Free = i;
      break;
    }
  if (Free < 0) return ioNoFreeSlot;

  // ioCreate is compared as a whole because its low byte is 0, the same as that of ioOpenRead. For
  // 0x3D02 the low byte 2 is passed on.
  const uint16_t StreamMode = Mode == ioCreate ? Classes::fmCreate : static_cast<uint16_t>(Mode & 0x00FF);
  TFileStream* Stream = TFileStream::Create(FileName, StreamMode);  // raises the platform's file error
  struct stat St {};
  const bool Sequential = ::fstat(Stream->Handle(), &St) == 0 && !S_ISREG(St.st_mode);

  // The slot is touched only after the stream exists, so a raised file error leaves it free.
  TSlot& S = Table.Slots[Free];
  S = TSlot{};
  S.Kind = iotFileStream;
  S.Stream = Stream;
  S.Sequential = Sequential;
  Handle = Free + 1;
  return ioOK;
}

int IODone(int32_t& Handle) {
  TSlot* S = FileSlot(Handle);
  if (!S) return ioInvalidHandle;
  ReleaseSlot(*S);
  Handle = 0;
  return ioOK;
}

int IOReset(int32_t Handle) {
  int Code;
  TSlot* S = SlotOf(Handle, Code);
  if (!S) return Code;
  if (S->Kind != iotFileStream) {
    Msgu::SysError("Invalid IO type");
    return ioNotInUse;
  }
  return ioOK;
}

int IOGetError(int32_t) { return ioOK; }

int IOGet(int32_t Handle, uint8_t& B) {
  TSlot* S = FileSlot(Handle);
  if (!S) return ioInvalidHandle;
  return ReadSome(*S, &B, 1) == 1 ? ioOK : ioReadError;
}

int IOPut(int32_t Handle, uint8_t B) {
  TSlot* S = FileSlot(Handle);
  if (!S) return ioInvalidHandle;
  return WriteThrough(*S, &B, 1);
}

int IOWrite(int32_t Handle, const void* Buffer, int32_t Count) {
  int Code;
  TSlot* S = SlotOf(Handle, Code);
  if (!S) return ioInvalidHandle;
  if (S->Kind != iotFileStream) {
    Msgu::SysError("IOWrite: invalid iotype - " + std::to_string(S->Kind));
    return ioInvalidHandle;
  }
  // Must come before WriteThrough, which treats a negative count as nothing to do and reports
  // success.
  if (Count < 0) return ioWriteError;
  return WriteThrough(*S, Buffer, Count);
}

int IORead(int32_t Handle, void* Buffer, int32_t Size, int32_t& Count) {
  Count = 0;
  TSlot* S = FileSlot(Handle);
  if (!S) return ioInvalidHandle;
  if (Size > 65535) {
    Msgu::SysError("IORead: size too big - " + std::to_string(Size));
    Size = 65535;
  }
  Count = ReadSome(*S, Buffer, Size);
  return ioOK;
}

int IOWriteLine(int32_t Handle, std::string_view Text, int MaxLen) {
  // A negative value cast to size_t would become huge and let the whole text through.
  if (MaxLen < 0) MaxLen = 0;
  return WriteLine(Handle, Text.substr(0, static_cast<std::size_t>(MaxLen)));
}

int IOReadLine(int32_t Handle, std::string& Line, int MaxLen) {
  Line.clear();
  TSlot* S = FileSlot(Handle);
  if (!S) return ioInvalidHandle;
  if (MaxLen > 255) MaxLen = 255;
  // A limit of 10 keeps 9 characters and 255 keeps 254; at 1 or below nothing is kept, but the
  // line is still consumed.
  const std::size_t Keep = MaxLen > 1 ? static_cast<std::size_t>(MaxLen - 1) : 0;
  bool Any = false;
  uint8_t B;
  while (ReadSome(*S, &B, 1) == 1) {
    // Tells an empty line from the end of the file: a lone LF gives an empty Line with result 0,
    // and a last line without LF also counts.
    Any = true;
    if (B == '\n') break;
    if (B == '\r') continue;
    if (Line.size() < Keep) Line.push_back(static_cast<char>(B));  // the rest of a long line is dropped
  }
  return Any ? ioOK : ioReadError;
}

int IOWriteString(int32_t Handle, std::string_view Text) {
  TSlot* S = FileSlot(Handle);
  if (!S) return ioInvalidHandle;
  return WriteThrough(*S, Text.data(), static_cast<int64_t>(Text.size()));
}

int IOWriteStringLine(int32_t Handle, std::string_view Text) { return WriteLine(Handle, Text); }

// Value is cast by Code alone, so a pointer to another type would be written through as if it
// fitted.
int IOGetProp(int32_t Handle, int Code, void* Value) {
  int Result;
  TSlot* S = SlotOf(Handle, Result);
  if (!S) return Result;
  try {
    switch (Code) {
      case ipEof:
        *static_cast<bool*>(Value) = S->Stream->Position() == S->Stream->Size();
        return ioOK;
      case ipError:
        *static_cast<uint16_t*>(Value) = 0;
        return ioOK;
      case ipName:
        *static_cast<std::string*>(Value) = "not yet";
        return ioOK;
      case ipPosition:
        *static_cast<int32_t*>(Value) = static_cast<int32_t>(S->Stream->Position());
        return ioOK;
      case ipSize:
        *static_cast<int32_t*>(Value) = static_cast<int32_t>(S->Stream->Size());
        return ioOK;
      case ipStream:
        *static_cast<TFileStream**>(Value) = S->Stream;
        return ioOK;
      default:
        break;
    }
  } catch (const std::exception& E) {
    Msgu::SysError(E.what());
    return ioReadError;
  }
  Msgu::SysError("IOGetProp: invalid property " + std::to_string(Code));
  return ioBadGetProp;
}

int IOSetProp(int32_t Handle, int Code, const void* Value) {
  int Result;
  TSlot* S = SlotOf(Handle, Result);
  if (!S) return Result;
  try {
    switch (Code) {
      case ipUserLong:
        S->UserLong = *static_cast<const int32_t*>(Value);
        return ioOK;
      case ipUserByte:
        S->UserByte = *static_cast<const uint8_t*>(Value);
        return ioOK;
      case ipPosition:
        S->Stream->Seek(*static_cast<const int32_t*>(Value), Classes::soBeginning);
        return ioOK;
      case ipNoEffect:
      case ipFlush:
        return ioOK;
      case ipTruncate:
        S->Stream->SetSize(S->Stream->Position());
        return ioOK;
      default:
        break;
    }
  } catch (const std::exception& E) {
    Msgu::SysError(E.what());
    return ioWriteError;
  }
  Msgu::SysError("IOSetProp: invalid property " + std::to_string(Code));
  return ioBadSetProp;
}

int32_t IOGetPropInt(int32_t Handle, int Code) {
  switch (Code) {
    case ipEof: {
      bool B = false;
      return IOGetProp(Handle, Code, &B) == ioOK && B ? 1 : 0;
    }
    case ipError:
      return 0;
    // These must not reach the default branch, where IOGetProp would store a string or a pointer
    // into a 32-bit integer.
    case ipName:
    case ipStream:
      return 0;
    default: {
      int32_t V = 0;
      return IOGetProp(Handle, Code, &V) == ioOK ? V : 0;
    }
  }
}

int IOSetPropInt(int32_t Handle, int Code, int32_t Value) {
  if (Code == ipUserByte) {
    // IOSetProp reads a uint8_t through the pointer, so the value is narrowed first; 300 becomes
    // 44.
    const auto B = static_cast<uint8_t>(Value);
    return IOSetProp(Handle, Code, &B);
  }
  return IOSetProp(Handle, Code, &Value);
}

int IOSync(int32_t Handle) {
  TSlot* S = FileSlot(Handle);
  if (!S) return ioInvalidHandle;
  try {
    // The stream's buffer goes to the system before fsync, which can only push out what the system
    // holds. Sequential slots skip both steps, as fsync fails on a pipe.
    if (!S->Sequential) S->Stream->Flush();
  } catch (const std::exception&) {
    return ioWriteError;
  }
  if (S->Sequential) return ioOK;
  return ::fsync(S->Stream->Handle()) == 0 ? ioOK : ioWriteError;
}

int IOUsedCount() {
  if (!Table.Slots) return 0;
  int N = 0;
  for (int i = 0; i < IOMaxHandles; ++i)
    if (Table.Slots[i].Kind != iotFree) ++N;
  return N;
}

void IOStop() {
  if (!Table.Slots) return;
  // The streams must be released before the array is deleted, because a TSlot does not free its
  // Stream itself.
  for (int i = 0; i < IOMaxHandles; ++i)
    if (Table.Slots[i].Kind != iotFree) ReleaseSlot(Table.Slots[i]);
  delete[] Table.Slots;
  Table.Slots = nullptr;
}

}  // namespace vexa::Iou
