// Clipbrd: the clipboard of the process.
//
// The clipboard holds one block of bytes per format. Formats are the standard numbers
// (CF_TEXT 1 ...) and the numbers that RegisterClipboardFormat hands out for names: one
// number per name (names compare ignoring ASCII case), from $C000 on. The clipboard lives in
// this process only; nothing is exchanged with other programs.
//
// Open and Close nest. The first block put on the clipboard in an outermost Open ... Close
// (or by a single call outside one, which opens and closes by itself) empties it first,
// so the blocks put in one Open ... Close stand together and replace what was there.
// CF_TEXT text is kept with its terminating zero, as the desktop platform keeps it.
// Each call is safe from any thread; Open ... Close groups of two threads are not kept apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/System.h"

namespace vexa::Clipbrd {

using TClipboardFormat = uint16_t;

constexpr TClipboardFormat CF_TEXT = 1;
constexpr TClipboardFormat CF_BITMAP = 2;
constexpr TClipboardFormat CF_METAFILEPICT = 3;
constexpr TClipboardFormat CF_SYLK = 4;
constexpr TClipboardFormat CF_DIF = 5;
constexpr TClipboardFormat CF_TIFF = 6;
constexpr TClipboardFormat CF_OEMTEXT = 7;
constexpr TClipboardFormat CF_DIB = 8;
constexpr TClipboardFormat CF_PALETTE = 9;
constexpr TClipboardFormat CF_PENDATA = 10;
constexpr TClipboardFormat CF_RIFF = 11;
constexpr TClipboardFormat CF_WAVE = 12;
constexpr TClipboardFormat CF_UNICODETEXT = 13;
constexpr TClipboardFormat CF_ENHMETAFILE = 14;
constexpr TClipboardFormat CF_HDROP = 15;
constexpr TClipboardFormat CF_LOCALE = 16;
constexpr TClipboardFormat CF_DIBV5 = 17;

// The first number RegisterClipboardFormat hands out.
constexpr TClipboardFormat CF_FIRSTREGISTERED = 0xC000;

// The number of the format named Name: the same for the same name (ignoring ASCII case)
// for the life of the process. 0 for an empty name or when all numbers are taken.
TClipboardFormat RegisterClipboardFormat(std::string_view Name);
// The name a format was registered with; empty for standard and unknown formats.
std::string GetClipboardFormatName(TClipboardFormat Format);

class TClipboard : public Classes::TPersistent {
  VX_CLASS(TClipboard, Classes::TPersistent);

 public:
  TClipboard() = default;

  void Open();
  // Closes one Open; does nothing when the clipboard is not open.
  void Close();
  // Empties the clipboard.
  void Clear();
  bool HasFormat(TClipboardFormat Format) const;
  // The formats on the clipboard, in the order they were put there.
  int FormatCount() const;
  TClipboardFormat Formats(int Index) const;

  // Puts Size bytes from Buffer on the clipboard as Format (replacing that format's block).
  void SetBuffer(TClipboardFormat Format, const void* Buffer, std::size_t Size);
  // Copies at most Size bytes of the Format block to Buffer; returns the number copied
  // (0 when the format is not there).
  std::size_t GetBuffer(TClipboardFormat Format, void* Buffer, std::size_t Size) const;
  // The whole Format block; empty when the format is not there.
  std::string GetData(TClipboardFormat Format) const;
  // The CF_TEXT text up to its terminating zero; empty when there is none.
  std::string AsText() const;
  void SetAsText(std::string_view Value);

 private:
  void Adding();
  // On a display: another program's clipboard, when it holds one, becomes the content;
  // after a change, the display offers ours.
  void Refresh() const;
  void Changed();
  mutable std::recursive_mutex FLock;
  std::vector<std::pair<TClipboardFormat, std::string>> FBlocks;
  int FOpenRefCount = 0;
  bool FEmptied = false;
};

// The clipboard of the process, made on first use.
TClipboard* Clipboard();
// Makes NewClipboard (may be null) the clipboard of the process and returns the one
// before, which the caller then owns.
TClipboard* SetClipboard(TClipboard* NewClipboard);

}  // namespace vexa::Clipbrd
