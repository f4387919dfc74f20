#include "vexalib/util/Cliputl.h"

#include <algorithm>
#include <climits>
#include <new>
#include <string>

#include "vexalib/platform/OsError.h"

namespace vexa::Cliputl {

using Clipbrd::TClipboardFormat;

namespace {

constexpr std::size_t LengthSize = 4;
constexpr int32_t Chunk = INT32_MAX / 2;

// Opens the clipboard for the life of the object.
class TClipboardOpen {
 public:
  TClipboardOpen() : FClipboard(Clipbrd::Clipboard()) { FClipboard->Open(); }
  ~TClipboardOpen() { FClipboard->Close(); }
  TClipboardOpen(const TClipboardOpen&) = delete;
  TClipboardOpen& operator=(const TClipboardOpen&) = delete;
  Clipbrd::TClipboard* operator->() const noexcept { return FClipboard; }

 private:
  Clipbrd::TClipboard* FClipboard;
};

int32_t BuildBlock(TClipboardFormat Format, Classes::TStream& Stream, std::string& Block) {
  const int64_t size = Stream.Size();
  if (size < 0 || static_cast<uint64_t>(size) > UINT32_MAX - LengthSize) return OsError::ERROR_NOT_ENOUGH_MEMORY;
  const std::size_t n = static_cast<std::size_t>(size);
  const bool text = Format == Clipbrd::CF_TEXT;
  Block.assign(n + LengthSize, '\0');
  char* data = Block.data();
  if (!text) {
    for (std::size_t i = 0; i < LengthSize; ++i) data[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    data += LengthSize;
  }
  Stream.SetPosition(0);
  for (std::size_t done = 0; done < n;) {
    const int32_t count = static_cast<int32_t>(std::min<std::size_t>(n - done, Chunk));
    Stream.ReadBuffer(data + done, count);
    done += static_cast<std::size_t>(count);
  }
  return 0;
}

// The data of a block: false for a malformed one.
bool BlockData(TClipboardFormat Format, const std::string& Block, const char*& Data, std::size_t& Size) {
  if (Format == Clipbrd::CF_TEXT) {
    Data = Block.data();
    Size = std::min(Block.find('\0'), Block.size());
    return true;
  }
  if (Block.size() < LengthSize) return false;
  uint32_t n = 0;
  for (std::size_t i = 0; i < LengthSize; ++i) n |= static_cast<uint32_t>(static_cast<unsigned char>(Block[i])) << (8 * i);
  if (n > Block.size() - LengthSize) return false;
  Data = Block.data() + LengthSize;
  Size = n;
  return true;
}

}  // namespace

int32_t StreamToClip(TClipboardFormat Format, Classes::TStream* Stream) {
  if (!Stream) return OsError::ERROR_INVALID_PARAMETER;
  std::string block;
  try {
    if (int32_t err = BuildBlock(Format, *Stream, block)) return err;
  } catch (const std::bad_alloc&) {
    return OsError::ERROR_NOT_ENOUGH_MEMORY;
  } catch (const System::Exception&) {
    return OsError::ERROR_READ_FAULT;
  }
  try {
    TClipboardOpen clip;
    clip->SetBuffer(Format, block.data(), block.size());
  } catch (const std::bad_alloc&) {
    return OsError::ERROR_NOT_ENOUGH_MEMORY;
  }
  return 0;
}

int32_t ClipToStream(TClipboardFormat Format, Classes::TStream* Stream) {
  if (!Stream) return OsError::ERROR_INVALID_PARAMETER;
  std::string block;
  try {
    TClipboardOpen clip;
    if (!clip->HasFormat(Format)) return DV_E_CLIPFORMAT;
    block = clip->GetData(Format);
  } catch (const std::bad_alloc&) {
    return OsError::ERROR_NOT_ENOUGH_MEMORY;
  }
  const char* data = nullptr;
  std::size_t size = 0;
  if (!BlockData(Format, block, data, size)) return OsError::ERROR_INVALID_DATA;
  try {
    Stream->SetSize(0);
    Stream->SetPosition(0);
    for (std::size_t done = 0; done < size;) {
      const int32_t count = static_cast<int32_t>(std::min<std::size_t>(size - done, Chunk));
      Stream->WriteBuffer(data + done, count);
      done += static_cast<std::size_t>(count);
    }
    Stream->SetPosition(0);
  } catch (const std::bad_alloc&) {
    return OsError::ERROR_NOT_ENOUGH_MEMORY;
  } catch (const System::Exception&) {
    return OsError::ERROR_WRITE_FAULT;
  }
  return 0;
}

}  // namespace vexa::Cliputl
