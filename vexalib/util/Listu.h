// Listu: the procedural interface of the record lists (TMLst, see Listtype.h).
//
// Every function takes the list reference first. A missing (null) list is an empty one
// that cannot change: queries give 0, -1 or null, changes give false, and an index into
// it raises the list-index error. Indices are 0-based; an index outside 0..Count-1 (or
// 0..Count for ListInsert) raises EListError "List index out of bounds (N)".
//
// Record functions work on blocks of the list's RecSize bytes; on a list whose RecSize
// is 0 they report "<function> unknown recsize" through SysError and give false.
// Records that ListRecGet and ListRecPop take out are released whether or not the list
// owns them, so they must be std::malloc blocks (ListRecAdd makes them so).
//
// Lists are not locked: each belongs to one thread.
#pragma once

#include <cstdint>
#include <string>

#include "vexalib/util/Listtype.h"

namespace vexa::Listu {

// The comparison of string lists: a missing string before any present one (two missing
// ones are equal), otherwise the texts byte by byte as unsigned characters.
int ListStrCompare(void* A, void* B);
// The info a list of Kind gets when none is given: for lkString the string comparison,
// everything else 0.
Listtype::TListInfo DefaultListInfo(uint32_t Kind);

// The element a string list holds for S, as MyLib::SetString keeps it: a heap copy, or
// null (no string) for "".
void* ListNewString(const std::string& S);
// The text of a string-list element, "" for a missing string.
std::string ListString(const void* P);

// Creates a list with the kind word Kind and makes List refer to it (an old reference is
// overwritten, not destroyed). Without Info the kind's default info is used; a string
// list whose Info has no Compare gets the string comparison, written into *Info too.
// A non-zero Capacity is applied. True.
bool ListInit(uint32_t Kind, Listtype::TListInfo* Info, Listtype::TMLst*& List);
// Destroys the list (an owning list releases its elements) and clears List; false when
// List was already missing.
bool ListDone(Listtype::TMLst*& List);
// Empties the list; an owning list releases its elements.
bool ListClear(Listtype::TMLst* List);
// Appends P. A list with lkSorted and a Compare is then in order again, as a stable sort
// of the whole list would leave it (P after the elements equal to it).
bool ListAdd(Listtype::TMLst* List, void* P);
bool ListInsert(Listtype::TMLst* List, int Index, void* P);
// Puts P at Index; the old element is not released.
bool ListReplace(Listtype::TMLst* List, int Index, void* P);
void* ListAt(const Listtype::TMLst* List, int Index);
// The index of the first element equal to P (the same pointer), or -1.
int ListIndexOf(const Listtype::TMLst* List, const void* P);
// Removes the first occurrence of P and, when the list owns its elements, releases it.
// False when P is not in the list (nothing is released then).
bool ListRemove(Listtype::TMLst* List, void* P);
// Removes the element at Index and, when the list owns its elements, releases it.
bool ListDelete(Listtype::TMLst* List, int Index);
// Stable sort by Compare; false without a Compare.
bool ListSort(Listtype::TMLst* List, Listtype::TListCompare Compare);
// Removes every null element.
bool ListPack(Listtype::TMLst* List);
int ListCount(const Listtype::TMLst* List);
// Prop 0: Count; 1: Capacity; any other: 0.
int32_t ListGetPropInt(const Listtype::TMLst* List, int32_t Prop);
// Prop 1 sets the capacity (EListError below Count) and gives true; any other Prop false.
bool ListSetPropInt(Listtype::TMLst* List, int32_t Prop, int32_t Value);
// Takes the first (ListGet) or last (ListPop) element out into P without releasing it;
// false, P unchanged, when the list is empty.
bool ListGet(Listtype::TMLst* List, void*& P);
bool ListPop(Listtype::TMLst* List, void*& P);

// Appends (by ListAdd) a new block holding a copy of the RecSize bytes at Rec; false
// when the memory cannot be had.
bool ListRecAdd(Listtype::TMLst* List, const void* Rec);
// Copies the first (ListRecGet) or last (ListRecPop) record into Rec, takes it out and
// releases it. Null elements on the way are taken out and skipped. False, Rec
// unchanged, when no record is left.
bool ListRecGet(Listtype::TMLst* List, void* Rec);
bool ListRecPop(Listtype::TMLst* List, void* Rec);
// Copies the record at Index into Rec, leaving it in the list; false when the element
// is null.
bool ListRecAt(const Listtype::TMLst* List, int Index, void* Rec);

}  // namespace vexa::Listu
