/*
 * Keeps the clipboard as a list of blocks, each a format number with its bytes, and a table that
 * gives named formats their numbers. Writes go through SetBuffer, which wraps itself in Open and
 * Close; the first block added within the outermost pair drops the old contents, and the last
 * Close announces the change to the display. The reading methods other than Formats first call
 * Refresh, which takes over contents from the display if it offers any. Only the process's own
 * clipboard, used on the main thread, exchanges data with the display.
 */
#include "vexalib/platform/Clipbrd.h"

#include <algorithm>
#include <cstring>

#include "vexalib/platform/Display.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/Threads.h"

namespace vexa::Clipbrd {

using System::TOwned;

namespace {

TOwned<TClipboard>& GlobalClipboard();

// The registered format names; the number of Names[i] is CF_FIRSTREGISTERED + i.
struct TFormatNames {
  std::mutex Lock;
  std::vector<std::string> Names;
};

TFormatNames& FormatNames() {
  static TFormatNames Instance;
  return Instance;
}

}  // namespace

// Finds or adds the name, ignoring case, and returns 0 for an empty name or a full table. Names
// are never removed, so a number stays valid for the life of the process. The first name gets
// CF_FIRSTREGISTERED, the next one that plus 1.
TClipboardFormat RegisterClipboardFormat(std::string_view Name) {
  if (Name.empty()) return 0;
  TFormatNames& R = FormatNames();
  std::lock_guard<std::mutex> Guard(R.Lock);
  for (std::size_t I = 0; I < R.Names.size(); ++I)
    if (SysUtils::SameText(R.Names[I], Name)) return static_cast<TClipboardFormat>(CF_FIRSTREGISTERED + I);
  // The highest number given out is 0xFFFF; one more would not fit in 16 bits.
  if (R.Names.size() > std::size_t(0xFFFF - CF_FIRSTREGISTERED)) return 0;
  R.Names.emplace_back(Name);
  return static_cast<TClipboardFormat>(CF_FIRSTREGISTERED + R.Names.size() - 1);
}

std::string GetClipboardFormatName(TClipboardFormat Format) {
  // Checked first because the unsigned subtraction below would wrap for a smaller number.
  if (Format < CF_FIRSTREGISTERED) return std::string();
  TFormatNames& R = FormatNames();
  std::lock_guard<std::mutex> Guard(R.Lock);
  const std::size_t I = Format - CF_FIRSTREGISTERED;
  return I < R.Names.size() ? R.Names[I] : std::string();
}

// ---------------------------------------------------------------------------------------
// TClipboard

void TClipboard::Open() {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  // Must come before the count is raised, since Refresh does nothing while the clipboard is open.
  if (FOpenRefCount == 0) Refresh();
  if (FOpenRefCount++ == 0) FEmptied = false;
}

void TClipboard::Close() {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  // A Close without an Open is ignored, so the count never drops below zero.
  if (FOpenRefCount == 0) return;
  if (--FOpenRefCount == 0 && FEmptied) Changed();
}

void TClipboard::Clear() {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  FBlocks.clear();
  if (FOpenRefCount == 0) Changed();
}

void TClipboard::Changed() {
  // Only the process's clipboard is the window system's.
  if (this != GlobalClipboard().get() || !Threads::IsMainThread()) return;
  if (Display::TDisplay* D = Display::Active()) D->ClipboardChanged();
}

void TClipboard::Refresh() const {
  // While the clipboard is open its blocks are being put together, and a refresh would overwrite
  // them.
  if (this != GlobalClipboard().get() || FOpenRefCount != 0 || !Threads::IsMainThread()) return;
  Display::TDisplay* D = Display::Active();
  if (!D) return;
  auto Foreign = D->ForeignClipboard();
  // With nothing offered by the display, the present blocks stay.
  if (!Foreign) return;
  auto& Blocks = const_cast<TClipboard*>(this)->FBlocks;
  Blocks.clear();
  for (auto& [Name, Data] : *Foreign) {
    // Text is stored with a closing NUL, as SetAsText does, so both sources look alike to readers
    // of CF_TEXT.
    if (Name == "TEXT")
      Blocks.emplace_back(CF_TEXT, Data + '\0');
    else
      Blocks.emplace_back(RegisterClipboardFormat(Name), Data);
  }
}

// The first block of an Open ... Close replaces what the clipboard held.
void TClipboard::Adding() {
  if (FOpenRefCount != 0 && !FEmptied) {
    FBlocks.clear();
    FEmptied = true;
  }
}

bool TClipboard::HasFormat(TClipboardFormat Format) const {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  Refresh();
  return std::any_of(FBlocks.begin(), FBlocks.end(), [&](const auto& B) { return B.first == Format; });
}

int TClipboard::FormatCount() const {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  Refresh();
  return static_cast<int>(FBlocks.size());
}

TClipboardFormat TClipboard::Formats(int Index) const {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  if (Index < 0 || Index >= static_cast<int>(FBlocks.size()))
    throw SysUtils::EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FBlocks[static_cast<std::size_t>(Index)].first;
}

// Called alone, it replaces the whole contents. To offer several formats together, call it
// repeatedly between one Open and Close: the later calls then add blocks, or replace the block of
// the same format.
void TClipboard::SetBuffer(TClipboardFormat Format, const void* Buffer, std::size_t Size) {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  // A null Buffer stores an empty block whatever Size says.
  std::string Data(static_cast<const char*>(Buffer), Buffer ? Size : 0);
  Open();
  Adding();
  auto It = std::find_if(FBlocks.begin(), FBlocks.end(), [&](const auto& B) { return B.first == Format; });
  if (It != FBlocks.end())
    It->second = std::move(Data);
  else
    FBlocks.emplace_back(Format, std::move(Data));
  Close();
}

// Returns the number of bytes copied: a 5-byte block read into 3 bytes gives 3. The result 0 can
// mean a missing format, an empty block or a Size of 0.
std::size_t TClipboard::GetBuffer(TClipboardFormat Format, void* Buffer, std::size_t Size) const {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  Refresh();
  for (const auto& B : FBlocks)
    if (B.first == Format) {
      const std::size_t N = std::min(Size, B.second.size());
      if (N) std::memcpy(Buffer, B.second.data(), N);
      return N;
    }
  return 0;
}

std::string TClipboard::GetData(TClipboardFormat Format) const {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  Refresh();
  for (const auto& B : FBlocks)
    if (B.first == Format) return B.second;
  return std::string();
}

std::string TClipboard::AsText() const {
  const std::string Data = GetData(CF_TEXT);
  // Cuts at the first NUL, so text with a NUL inside comes back shortened; without one, the whole
  // block is returned.
  return Data.substr(0, Data.find('\0'));
}

void TClipboard::SetAsText(std::string_view Value) {
  std::string Data(Value);
  Data += '\0';
  SetBuffer(CF_TEXT, Data.data(), Data.size());
}

// ---------------------------------------------------------------------------------------
// The clipboard of the process

namespace {

std::mutex GlobalLock;

TOwned<TClipboard>& GlobalClipboard() {
  static TOwned<TClipboard> Instance;
  return Instance;
}

}  // namespace

TClipboard* Clipboard() {
  std::lock_guard<std::mutex> Guard(GlobalLock);
  TOwned<TClipboard>& C = GlobalClipboard();
  // Made on first use, and again after SetClipboard(nullptr).
  if (!C) C.reset(TClipboard::Create());
  return C.get();
}

// Takes ownership of NewClipboard and hands the old one, possibly null, to the caller, who must
// free it or later set it back.
TClipboard* SetClipboard(TClipboard* NewClipboard) {
  std::lock_guard<std::mutex> Guard(GlobalLock);
  TOwned<TClipboard>& C = GlobalClipboard();
  TClipboard* Old = C.release();
  C.reset(NewClipboard);
  return Old;
}

}  // namespace vexa::Clipbrd
