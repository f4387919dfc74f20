// Listtype: the record list TMLst and the types that describe it.
//
// A TMLst is a pointer list that knows what its elements are. Its kind word holds the
// element kind in the low 16 bits, lkOwned (the list owns its elements) and lkSorted
// (ListAdd keeps the list sorted). Element forms by kind:
//   lkString (1): a std::string* from new (what a MyLib::PString holds); null = no string.
//   lkRecord (3): a block of RecSize bytes from std::malloc.
//   lkObject (4): a System::TObject* converted to void*.
//   any other kind (0, 2): plain pointers the list never releases.
// An owning list releases an element (delete, std::free, Free()) when it is removed with
// ListRemove or ListDelete, when the list is cleared and when it is destroyed. Taking an
// element out with ListGet or ListPop, or overwriting it with ListReplace, releases
// nothing: the element then belongs to the caller.
//
// TListInfo keeps three pointer-sized members; the list holds its own copy.
#pragma once

#include <cstdint>

#include "vexalib/platform/Lists.h"
#include "vexalib/platform/System.h"

namespace vexa::Listtype {

// <0, 0, >0 as A sorts before, with, after B.
using TListCompare = Classes::TListSortCompare;

inline constexpr uint32_t lkPointer = 0;
inline constexpr uint32_t lkString = 1;
inline constexpr uint32_t lkRecord = 3;
inline constexpr uint32_t lkObject = 4;
inline constexpr uint32_t lkKindMask = 0xFFFF;
inline constexpr uint32_t lkOwned = 0x10000;
inline constexpr uint32_t lkSorted = 0x20000;
// The kind words callers use most.
inline constexpr uint32_t lkOwnedStrings = lkOwned | lkString;
inline constexpr uint32_t lkOwnedRecords = lkOwned | lkRecord;

struct TListInfo {
  intptr_t RecSize = 0;            // record size in bytes for lkRecord; 0 = unknown
  TListCompare Compare = nullptr;  // none allowed
  intptr_t Capacity = 0;           // initial capacity; 0 = the platform's default
};

class TMLst : public Classes::TList {
  VX_CLASS(TMLst, Classes::TList);

 public:
  TMLst(uint32_t AKind, const TListInfo& AInfo) : FKind(AKind), FInfo(AInfo) {}
  // Releases the elements of an owning list.
  ~TMLst() override;

  uint32_t Kind() const noexcept { return FKind; }
  uint32_t ElemKind() const noexcept { return FKind & lkKindMask; }
  bool Owns() const noexcept { return (FKind & lkOwned) != 0; }
  bool KeepsSorted() const noexcept { return (FKind & lkSorted) != 0; }
  const TListInfo& Info() const noexcept { return FInfo; }

  // Releases Item as the element kind says when the list owns its elements; otherwise
  // nothing happens. Item must no longer be in the list.
  void Release(void* Item) const noexcept;
  // Empties the list; an owning list releases every element.
  void FreeItems() noexcept;

 private:
  uint32_t FKind;
  TListInfo FInfo;
};

}  // namespace vexa::Listtype
