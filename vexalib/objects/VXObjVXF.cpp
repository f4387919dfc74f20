#include "vexalib/objects/VXObjVXF.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "vexalib/objects/PropUtl.h"
#include "vexalib/objects/VXObjASC.h"
#include "vexalib/objects/VXRecTyp.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/Streams.h"
#include "vexalib/platform/SysUtils.h"

namespace vexa::VXObjVXF {

using namespace vexa::VXObju;
using VXRecTyp::TVXRecID;

namespace {

// The error Code of the object framework for X: always raises.
[[noreturn]] void Raise(const TVXObj* X, int Code, const std::string& Text) {
  RaiseVXObjError(X->GetRecID(), Code, Text);
}

int32_t GetI32(const uint8_t* p) {
  uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  return static_cast<int32_t>(v);
}
void PutI32(uint8_t* p, int32_t Value) {
  const auto v = static_cast<uint32_t>(Value);
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

[[noreturn]] void ReadError() { throw SysUtils::EReadError("Stream read error"); }

// The file of an ofDataInFile object is named by the record's own bytes: only a relative
// name that stays inside the directory it is taken from is accepted.
bool IsInsideName(const std::string& Name) {
  if (Name.empty() || FileSys::IsAbsolutePath(Name)) return false;
  std::size_t start = 0;
  while (start <= Name.size()) {
    std::size_t end = Name.find_first_of("/\\", start);
    if (end == std::string::npos) end = Name.size();
    if (Name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

int FirstPropIndex(const TVXObj* X) { return X->GetObjDesc()->GetFirstPropIndex(); }

// ---------------------------------------------------------------------------------------
// Writing

bool IsWritten(const TVXObj* Child, uint32_t Options) {
  const uint32_t f = Child->GetFlags();
  if (f & ofNotSaved) return false;
  return !(Options & soSelectedOnly) || (f & ofSelected);
}

// A large tree does not fit in the caches: the objects a few children ahead are asked
// for while the current one is written (the first bytes of each, where the header, the
// record block and the fields of a small class lie).
constexpr std::size_t PrefetchAhead = 4;
inline void Prefetch(const TVXObj* X) noexcept {
  const char* p = reinterpret_cast<const char*>(X);
  for (int at = 0; at < 384; at += 64) __builtin_prefetch(p + at);
}

// One pass over the tree makes the records in an output buffer, which goes out in blocks.
// A record's FieldsLen follows from the field bytes just made; the DataLen of a record
// with children is known once they are made, and is put into its header in the buffer or,
// when the header has gone out already, over the four bytes there. The objects' own
// headers get the lengths written (RecLen at least GetMinRecLen, FieldsLen, DataLen), the
// values CountFieldsLen and GetDataLen give.
// A file stream in write-behind mode (a file synced once complete) gets the records made
// in the buffers of a TBlockFileWriter, which writes them to the disk while the next are
// made; any other stream gets blocks of about 1 MiB.
class TRecordWriter {
 public:
  TRecordWriter(Classes::TStream& AStream, uint32_t AOptions)
      : FStream(AStream), FOptions(AOptions), FStart(AStream.Position()) {
    auto* file = dynamic_cast<Classes::TFileStream*>(&AStream);
    if (file && file->GetWriteBehind()) {
      FBlocks = std::make_unique<Classes::TBlockFileWriter>(*file);
      FBuf = FBlocks->Buffer();
      FCapacity = Classes::TBlockFileWriter::BlockSize + Classes::TBlockFileWriter::Spare;
    }
  }
  TRecordWriter(const TRecordWriter&) = delete;
  TRecordWriter& operator=(const TRecordWriter&) = delete;

  // Writes X and its written descendants; returns the bytes of X's record (FieldsLen +
  // DataLen).
  int64_t Write(TVXObj* X);
  // What the buffer holds to the stream; the end of the writing.
  void Finish();

 private:
  static constexpr std::size_t BlockSize = std::size_t(1) << 20;
  // The room kept free behind a block: a record's header and fields are made in place when
  // they fit in what is left of it.
  static constexpr std::size_t Headroom = 64 * 1024;
  static_assert(Headroom <= Classes::TBlockFileWriter::Spare);

  // The offset of the next byte from the first one written.
  int64_t Offset() const noexcept { return FFlushed + static_cast<int64_t>(FSize); }
  // A full block out, between records or inside one whose header lengths are in place.
  void FlushBlocks() {
    if (FBlocks) {
      while (FSize >= Classes::TBlockFileWriter::BlockSize) {
        // The DataLen of the records still open in this block is filled in later.
        for (const int64_t h : FOpen)
          if (h >= FFlushed && h < FFlushed + int64_t(Classes::TBlockFileWriter::BlockSize))
            FBlocks->Keep(FStart + h + VXRecTyp::rhDataLen, 4);
        FSize -= Classes::TBlockFileWriter::BlockSize;
        FBlocks->WriteBlock(FSize);
        FBuf = FBlocks->Buffer();
        FFlushed += static_cast<int64_t>(Classes::TBlockFileWriter::BlockSize);
      }
    } else if (FSize >= BlockSize) {
      Flush();
    }
  }
  void Flush();
  // Room for Count more bytes; with a block writer the room there is (after FlushBlocks, at
  // least Spare).
  uint8_t* Reserve(std::size_t Count);
  // Count bytes that may run across blocks.
  void Append(const void* Data, std::size_t Count);
  void PutDataLen(TVXObj* X, int64_t HeaderAt, int32_t DataLen);
  void AppendData(Classes::TStream* Data, int32_t Count);

  Classes::TStream& FStream;
  const uint32_t FOptions;
  const int64_t FStart;  // the stream position of the first byte written
  int64_t FFlushed = 0;  // bytes gone to the stream
  std::unique_ptr<Classes::TBlockFileWriter> FBlocks;
  std::vector<int64_t> FOpen;  // the header offsets of the records whose children are being written
  std::unique_ptr<uint8_t[]> FOwnBuf;
  uint8_t* FBuf = nullptr;
  std::size_t FSize = 0;  // bytes held
  std::size_t FCapacity = 0;
};

uint8_t* TRecordWriter::Reserve(std::size_t Count) {
  if (FCapacity - FSize < Count) {
    const std::size_t capacity = std::max(FSize + Count, std::max(FCapacity * 2, BlockSize + Headroom));
    std::unique_ptr<uint8_t[]> bigger(new uint8_t[capacity]);
    if (FSize > 0) std::memcpy(bigger.get(), FBuf, FSize);
    FOwnBuf = std::move(bigger);
    FBuf = FOwnBuf.get();
    FCapacity = capacity;
  }
  return FBuf + FSize;
}

void TRecordWriter::Append(const void* Data, std::size_t Count) {
  const auto* p = static_cast<const uint8_t*>(Data);
  if (!FBlocks) {
    std::memcpy(Reserve(Count), p, Count);
    FSize += Count;
    return;
  }
  while (Count > 0) {
    const std::size_t n = std::min(Count, FCapacity - FSize);
    std::memcpy(FBuf + FSize, p, n);
    FSize += n;
    p += n;
    Count -= n;
    FlushBlocks();
  }
}

void TRecordWriter::Flush() {
  const uint8_t* p = FBuf;
  std::size_t left = FSize;
  while (left > 0) {
    const auto n = static_cast<int32_t>(std::min<std::size_t>(left, std::size_t(1) << 30));
    FStream.WriteBuffer(p, n);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  FFlushed += static_cast<int64_t>(FSize);
  FSize = 0;
}

void TRecordWriter::Finish() {
  if (!FBlocks) {
    Flush();
    return;
  }
  FBlocks->Finish(FSize);
  FFlushed += static_cast<int64_t>(FSize);
  FSize = 0;
}

void TRecordWriter::PutDataLen(TVXObj* X, int64_t HeaderAt, int32_t DataLen) {
  PutI32(X->Rec() + VXRecTyp::rhDataLen, DataLen);
  if (HeaderAt >= FFlushed) {
    PutI32(FBuf + (HeaderAt - FFlushed) + VXRecTyp::rhDataLen, DataLen);
    return;
  }
  uint8_t bytes[4];
  PutI32(bytes, DataLen);
  if (FBlocks) {
    FBlocks->Patch(FStart + HeaderAt + VXRecTyp::rhDataLen, bytes, 4);
    return;
  }
  const int64_t end = FStart + FFlushed;
  FStream.SetPosition(FStart + HeaderAt + VXRecTyp::rhDataLen);
  FStream.WriteBuffer(bytes, 4);
  FStream.SetPosition(end);
}

// A data part goes into the buffer; one larger than a block straight to the stream.
void TRecordWriter::AppendData(Classes::TStream* Data, int32_t Count) {
  Data->SetPosition(0);
  if (FBlocks) {
    for (auto left = static_cast<std::size_t>(Count); left > 0;) {
      const std::size_t n = std::min(left, FCapacity - FSize);
      Data->ReadBuffer(FBuf + FSize, static_cast<int32_t>(n));
      FSize += n;
      left -= n;
      FlushBlocks();
    }
    return;
  }
  if (static_cast<std::size_t>(Count) > BlockSize) {
    Flush();
    FStream.CopyFrom(Data, 0);
    FFlushed += Count;
    return;
  }
  uint8_t* at = Reserve(static_cast<std::size_t>(Count));
  Data->ReadBuffer(at, Count);
  FSize += static_cast<std::size_t>(Count);
}

int64_t TRecordWriter::Write(TVXObj* X) {
  // A block goes out between records, so that a record's header stays in the buffer at
  // least until its field area is made.
  FlushBlocks();
  const int32_t minRecLen = X->GetMinRecLen();
  if (X->GetRecLen() < minRecLen) X->SetRecLen(minRecLen);
  const int childType = X->GetChildType();
  int64_t data = 0;
  // The data part's length is the data stream's size; no stream is made for an empty part.
  if (childType == ctDataChild) {
    data = X->GetDataLen();
    PutI32(X->Rec() + VXRecTyp::rhDataLen, static_cast<int32_t>(data));
  }
  const int64_t headerAt = Offset();
  const std::size_t at = FSize;
  std::memcpy(Reserve(VXRecTyp::VXRecHeaderLen), X->Rec(), VXRecTyp::VXRecHeaderLen);
  FSize += VXRecTyp::VXRecHeaderLen;
  // The fields in place when they fit in the room left, else through a buffer of their own.
  const std::size_t room = std::max(FCapacity - FSize, FBlocks ? 0 : Headroom);
  int fields = PropUtl::ClassWritePropsToMemory(X, FirstPropIndex(X), Reserve(room), room);
  if (fields >= 0) {
    FSize += static_cast<std::size_t>(fields);
    PutI32(FBuf + at + VXRecTyp::rhFieldsLen, VXRecTyp::VXRecHeaderLen + fields);
  } else {
    // The header is complete before the fields, which may run across blocks.
    std::string own;
    fields = PropUtl::ClassWritePropsToBuffer(X, FirstPropIndex(X), own);
    PutI32(FBuf + at + VXRecTyp::rhFieldsLen, VXRecTyp::VXRecHeaderLen + fields);
    Append(own.data(), own.size());
  }
  const int32_t fieldsLen = VXRecTyp::VXRecHeaderLen + fields;
  X->SetFieldsLen(fieldsLen);
  switch (childType) {
    case ctDataChild:
      if (data > 0) AppendData(X->GetData(), static_cast<int32_t>(data));
      break;
    case ctObjChildren: {
      const std::vector<TVXObj*>& kids = X->GetChildList();
      FOpen.push_back(headerAt);
      for (std::size_t i = 0; i < kids.size(); ++i) {
        if (i + PrefetchAhead < kids.size()) Prefetch(kids[i + PrefetchAhead]);
        if (IsWritten(kids[i], FOptions)) data += Write(kids[i]);
      }
      FOpen.pop_back();
      if (data > INT32_MAX) throw EVXObj(X->GetRecIDStr() + " record too long for VXF");
      PutDataLen(X, headerAt, static_cast<int32_t>(data));
      break;
    }
    default:
      // DataLen goes out as stored; nothing follows the field area.
      break;
  }
  return int64_t(fieldsLen) + data;
}

// ---------------------------------------------------------------------------------------
// Reading

// The bytes of the stream being read, fetched in blocks: the reader's many small reads
// (a header, a field area) are served from memory. The blocks start small and double up
// to 256 KiB, so a stream of many small top-level records is not read far ahead of each,
// and a large block is one read of the stream's own (a file stream reads a block that size
// straight into it, past its buffer).
// When the read ends, however it ends, the stream is put back behind the bytes consumed,
// so its position is that of reading piece by piece.
class TReadSource {
 public:
  explicit TReadSource(Classes::TStream& ABase) : FBase(ABase), FPos(ABase.Position()), FEnd(ABase.Size()) {}
  ~TReadSource() {
    try {
      FBase.SetPosition(FPos);
    } catch (...) {
      // The stream refused its own position: nothing better to leave it at.
    }
  }
  TReadSource(const TReadSource&) = delete;
  TReadSource& operator=(const TReadSource&) = delete;

  int64_t Position() const noexcept { return FPos; }
  int64_t Size() const noexcept { return FEnd; }
  void Seek(int64_t Target) {
    if (Target < 0) throw SysUtils::EStreamError("Invalid stream position (" + std::to_string(Target) + ")");
    FPos = Target;
  }
  // Up to Count bytes at the position (fewer at the end of the stream).
  int32_t Read(void* Buffer, int32_t Count) {
    if (Count <= 0) return 0;
    const auto n = static_cast<std::size_t>(Count);
    if (FPos < FBufStart || FPos + Count > FBufStart + static_cast<int64_t>(FBufLen)) {
      if (n >= MaxBlock) {
        // A large read (a data part) goes to the stream directly.
        FBase.SetPosition(FPos);
        const int32_t got = ReadFully(static_cast<char*>(Buffer), Count);
        FPos += got;
        return got;
      }
      Fill(n);
    }
    const std::size_t avail = static_cast<std::size_t>(FBufStart + static_cast<int64_t>(FBufLen) - FPos);
    const std::size_t take = std::min(n, avail);
    std::memcpy(Buffer, FBuf.get() + (FPos - FBufStart), take);
    FPos += static_cast<int64_t>(take);
    return static_cast<int32_t>(take);
  }
  // The next Count bytes in place (valid until the next read), consumed; none when the
  // stream ends before them, and then nothing is consumed.
  const uint8_t* Take(std::size_t Count) {
    if (FPos < FBufStart || FPos + static_cast<int64_t>(Count) > FBufStart + static_cast<int64_t>(FBufLen)) {
      if (Count >= MaxBlock) return nullptr;
      Fill(Count);
      if (FPos + static_cast<int64_t>(Count) > FBufStart + static_cast<int64_t>(FBufLen)) return nullptr;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(FBuf.get()) + (FPos - FBufStart);
    FPos += static_cast<int64_t>(Count);
    return p;
  }

 private:
  static constexpr std::size_t FirstBlock = 256;
  static constexpr std::size_t MaxBlock = 256 * 1024;

  int32_t ReadFully(char* Out, int32_t Count) {
    int32_t done = 0;
    while (done < Count) {
      const int32_t got = FBase.Read(Out + done, Count - done);
      if (got <= 0) break;
      done += got;
    }
    return done;
  }
  // A block from the position on that holds at least Need bytes where the stream has them.
  void Fill(std::size_t Need) {
    FBlock = FBlock == 0 ? FirstBlock : std::min(FBlock * 2, MaxBlock);
    const std::size_t want = std::max(FBlock, Need);
    if (FBufCap < want) {
      FBuf.reset(new char[want]);
      FBufCap = want;
    }
    FBase.SetPosition(FPos);
    FBufStart = FPos;
    FBufLen = static_cast<std::size_t>(ReadFully(FBuf.get(), static_cast<int32_t>(want)));
  }

  Classes::TStream& FBase;
  int64_t FPos;
  int64_t FEnd;
  std::unique_ptr<char[]> FBuf;
  std::size_t FBufCap = 0;
  int64_t FBufStart = 0;
  std::size_t FBufLen = 0;
  std::size_t FBlock = 0;
};

// The part of the source up to End: reads stop there and Size() is End, so that every
// length check against the bytes left also holds the enclosing record's bound.
class TReadWindow final : public Classes::TStream {
 public:
  TReadWindow(TReadSource& ASource, int64_t AEnd) : FSource(ASource), FEnd(AEnd) {}
  int32_t Read(void* Buffer, int32_t Count) override {
    const int64_t left = FEnd - FSource.Position();
    if (left <= 0 || Count <= 0) return 0;
    return FSource.Read(Buffer, static_cast<int32_t>(std::min<int64_t>(Count, left)));
  }
  int32_t Write(const void* Buffer, int32_t Count) override {
    (void)Buffer;
    (void)Count;
    return 0;
  }
  int64_t Seek(int64_t Offset, Classes::TSeekOrigin Origin) override {
    switch (Origin) {
      case Classes::soBeginning:
        FSource.Seek(Offset);
        break;
      case Classes::soCurrent:
        if (Offset != 0) FSource.Seek(FSource.Position() + Offset);
        break;
      case Classes::soEnd:
        FSource.Seek(FEnd + Offset);
        break;
      default:
        throw SysUtils::EStreamError("Invalid seek origin (" + std::to_string(int(Origin)) + ")");
    }
    return FSource.Position();
  }
  int64_t Size() override { return FEnd; }
  TReadSource& Source() noexcept { return FSource; }
  // The next Count bytes in place, consumed; none (nothing consumed) when the window or
  // the stream ends before them.
  const uint8_t* Take(std::size_t Count) {
    if (FEnd - FSource.Position() < static_cast<int64_t>(Count)) return nullptr;
    return FSource.Take(Count);
  }

 private:
  TReadSource& FSource;
  int64_t FEnd;
};

// The next N bytes of W: in place when they are there, else read into Spare, so that a
// stream that ends before them raises the read error having consumed what it had.
template <std::size_t N>
const uint8_t* Next(TReadWindow& W, uint8_t (&Spare)[N]) {
  if (const uint8_t* p = W.Take(N)) return p;
  W.ReadBuffer(Spare, static_cast<int32_t>(N));
  return Spare;
}

// Records nest at most this deep in one read: the reader recurses once per level.
constexpr int MaxNesting = 1000;

void ReadRest(TVXObj* X, TVXRecID ID, TReadWindow& W, TStreamOptions& Options, int64_t RecStart, int Depth);

// Reads the record at W's position into a new child of P, which the caller holds a change
// lock of (the record P is read in, or LoadFromStream's); Obj is the child, or null. False
// at the end of W or at a record ID of 0.
bool ReadChild(TVXObj* P, TReadWindow& W, TStreamOptions& Options, TVXObj*& Obj, int Depth) {
  Obj = nullptr;
  const int64_t start = W.Position();
  if (start >= W.Size()) return false;
  // A record cut inside its first 8 bytes is a truncation like any other.
  uint8_t spare[8];
  const uint8_t* head = Next(W, spare);
  const TVXRecID id = GetI32(head);
  const int32_t recLen = GetI32(head + 4);
  if (id == 0) return false;
  Obj = P->Add(id);
  // The block grows to the stored RecLen only as far as the record's bytes reach.
  const int64_t bound = W.Size() - start;
  const int64_t grow = std::min<int64_t>(recLen, bound);
  if (grow > Obj->GetRecSize()) Obj->SetRecSize(static_cast<int32_t>(grow));
  PutI32(Obj->Rec() + VXRecTyp::rhRecID, id);
  PutI32(Obj->Rec() + VXRecTyp::rhRecLen, recLen);
  ReadRest(Obj, id, W, Options, start, Depth);
  const int32_t minRecLen = Obj->GetMinRecLen();
  if (minRecLen != recLen) Obj->SetRecLen(minRecLen);
  // A child was placed when it was made, before its fields were read.
  if (P->GetFlags() & ofSorted) P->PlaceChildBySortStr(Obj);
  return true;
}

// Reads the rest of X's record (ID its record ID) after its first 8 bytes, which start at
// RecStart, and its data part or children, under a change lock of X.
void ReadRest(TVXObj* X, TVXRecID ID, TReadWindow& W, TStreamOptions& Options, int64_t RecStart, int Depth) {
  if (ID == VXRecTyp::VXFRecID) Raise(X, erRecordIntoFileObj, "VXF can not LoadRecFromStream");
  TChangeLock lock(X);
  uint8_t spare[VXRecTyp::VXRecHeaderLen - VXRecTyp::rhFlags];
  std::memcpy(X->Rec() + VXRecTyp::rhFlags, Next(W, spare), sizeof spare);
  const int32_t fieldsLen = GetI32(X->Rec() + VXRecTyp::rhFieldsLen);
  const int32_t dataLen = GetI32(X->Rec() + VXRecTyp::rhDataLen);
  const int64_t fieldsEnd = RecStart + fieldsLen;
  if (fieldsLen > VXRecTyp::VXRecHeaderLen && fieldsEnd > W.Size()) ReadError();
  // A FieldsLen below 40 (a negative limit) reads all the class's fields.
  const int limit = fieldsLen < VXRecTyp::VXRecHeaderLen ? -1 : fieldsLen - VXRecTyp::VXRecHeaderLen;
  // The field area is decoded where it lies in the read buffer when it is there whole.
  const uint8_t* area = limit > 0 ? W.Take(static_cast<std::size_t>(limit)) : nullptr;
  const int consumed =
      area ? PropUtl::ClassReadPropsFromMemory(X, FirstPropIndex(X), limit, area, static_cast<std::size_t>(limit), W)
           : PropUtl::ClassReadPropsFromStream(X, FirstPropIndex(X), limit, W);
  // A field area longer than the class's fields (a newer class, an unknown kind): the rest
  // is skipped, so that the data part starts where the record says.
  if (limit > 0 && consumed < limit) W.SetPosition(fieldsEnd);
  X->SetFieldsLen(VXRecTyp::VXRecHeaderLen + consumed);
  switch (X->GetChildType()) {
    case ctDataChild:
      if (dataLen > 0 && dataLen > W.Size() - W.Position()) ReadError();
      if (X->GetFlags() & ofDataInFile) DataFileInit(X, Options, dataLen > 0);
      if (dataLen > 0) {
        Classes::TStream* data = X->GetData();
        data->CopyFrom(&W, dataLen);
        // The stream holds exactly the data part (a longer data file keeps no stale tail).
        data->SetSize(data->Position());
      }
      break;
    case ctObjChildren: {
      const int64_t end = W.Position() + dataLen;
      if (dataLen < 0 || (dataLen > 0 && Depth >= MaxNesting)) Raise(X, erChildRecord, "LoadRecFromStream");
      // The children are read inside this record's bound; a data part that claims more
      // than the enclosing record or the stream holds runs out of records there.
      const int64_t bound = std::min(end, W.Size());
      TReadWindow inner(W.Source(), bound);
      try {
        TVXObj* child = nullptr;
        while (inner.Position() < end)
          if (!ReadChild(X, inner, Options, child, Depth + 1)) Raise(X, erChildRecord, "LoadRecFromStream");
      } catch (const SysUtils::EReadError&) {
        // A child that runs past this record's end while the stream goes on.
        if (bound < W.Source().Size()) Raise(X, erChildRecord, "LoadRecFromStream");
        throw;
      }
      break;
    }
    default:
      break;
  }
  lock.Unlock();
}

}  // namespace

void SaveToStream(TVXObj* X, Classes::TStream& Stream, TStreamOptions& Options) {
  if (Options.Options & soAsc) {
    VXObjASC::SaveToStream(X, Stream, Options);
    return;
  }
  TRecordWriter writer(Stream, Options.Options);
  if (X->GetRecID() == VXRecTyp::VXFRecID) {
    for (TVXObj* c : X->GetChildList())
      if (IsWritten(c, Options.Options)) writer.Write(c);
    writer.Finish();
    Stream.SetSize(Stream.Position());
    return;
  }
  if (X->GetFlags() & ofNotSaved) return;
  writer.Write(X);
  writer.Finish();
}

bool LoadFromStream(TVXObj* P, Classes::TStream& Stream, TStreamOptions& Options, TVXObj*& Obj) {
  if (Options.Options & soAsc) return VXObjASC::LoadFromStream(P, Stream, Options, Obj);
  // The times of every record read come from the record itself.
  TCreateTimeScope times;
  TReadSource source(Stream);
  TReadWindow w(source, source.Size());
  Obj = nullptr;
  if (w.Position() >= w.Size()) return false;
  TChangeLock lock(P);
  const bool read = ReadChild(P, w, Options, Obj, 0);
  lock.Unlock();
  return read;
}

void DataFileInit(TVXObj* X, const TStreamOptions& Options, bool MustExist) {
  const std::string Name = X->GetRecName();
  if (!IsInsideName(Name)) Raise(X, erDataStreamInit, "DataStreamInit");
  const std::string Path = Options.BaseDir + Name;
  if (!MustExist && !FileSys::FileExists(Path)) return;
  X->SetData(Classes::TFileStream::Create(Path, uint16_t(FileSys::fmOpenReadWrite)));
}

void LoadRecFromStream(TVXObj* X, Classes::TStream& Stream, TStreamOptions& Options) {
  if (Options.Options & soAsc) {
    VXObjASC::LoadRecFromStream(X, Stream, Options);
    return;
  }
  TCreateTimeScope times;
  TReadSource source(Stream);
  TReadWindow w(source, source.Size());
  ReadRest(X, X->GetRecID(), w, Options, source.Position() - 8, 0);
}

}  // namespace vexa::VXObjVXF
