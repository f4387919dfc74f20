#include "vexalib/util/Listu.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <new>

#include "vexalib/platform/SysUtils.h"
#include "vexalib/util/Msgu.h"
#include "vexalib/util/WinUtl.h"

namespace vexa::Listu {

using namespace vexa::Listtype;
using Classes::dupAccept;

namespace {

[[noreturn]] void IndexError(int Index) {
  throw SysUtils::EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

int CapacityOf(intptr_t Value) {
  if (Value < 0 || Value > INT_MAX)
    throw SysUtils::EListError("List capacity out of bounds (" + std::to_string(Value) + ")");
  return static_cast<int>(Value);
}

// The record size of List, or 0 after reporting the misuse as Function.
std::size_t RecSizeOf(const TMLst& List, const char* Function) {
  if (List.Info().RecSize > 0) return static_cast<std::size_t>(List.Info().RecSize);
  Msgu::SysError(std::string(Function) + " unknown recsize");
  return 0;
}

bool IsSorted(const TMLst& List, TListCompare Compare) {
  for (int I = 1; I < List.Count(); ++I)
    if (Compare(List.Get(I - 1), List.Get(I)) > 0) return false;
  return true;
}

// Takes the first or the last record out into Rec and releases it; nulls are skipped.
bool TakeRec(TMLst* List, void* Rec, bool First, const char* Function) {
  if (List == nullptr) return false;
  const std::size_t Size = RecSizeOf(*List, Function);
  if (Size == 0 || Rec == nullptr) return false;
  while (List->Count() > 0) {
    const int Index = First ? 0 : List->Count() - 1;
    void* P = List->Get(Index);
    List->Delete(Index);
    if (P != nullptr) {
      std::memcpy(Rec, P, Size);
      std::free(P);
      return true;
    }
  }
  return false;
}

bool Take(TMLst* List, void*& P, bool First) {
  if (List == nullptr || List->Count() == 0) return false;
  const int Index = First ? 0 : List->Count() - 1;
  P = List->Get(Index);
  List->Delete(Index);
  return true;
}

}  // namespace

int ListStrCompare(void* A, void* B) {
  if (A == nullptr || B == nullptr) return (A != nullptr) - (B != nullptr);
  // std::string compares its characters as unsigned char.
  const int C = static_cast<const std::string*>(A)->compare(*static_cast<const std::string*>(B));
  return (C > 0) - (C < 0);
}

TListInfo DefaultListInfo(uint32_t Kind) {
  TListInfo Info;
  if ((Kind & lkKindMask) == lkString) Info.Compare = ListStrCompare;
  return Info;
}

void* ListNewString(const std::string& S) { return S.empty() ? nullptr : new std::string(S); }

std::string ListString(const void* P) { return P ? *static_cast<const std::string*>(P) : std::string(); }

bool ListInit(uint32_t Kind, TListInfo* Info, TMLst*& List) {
  TListInfo Used = DefaultListInfo(Kind);
  if (Info != nullptr) {
    if ((Kind & lkKindMask) == lkString && Info->Compare == nullptr) Info->Compare = ListStrCompare;
    Used = *Info;
  }
  System::TOwned<TMLst> New(TMLst::Create(Kind, Used));
  if (Used.Capacity != 0) New->SetCapacity(CapacityOf(Used.Capacity));
  List = New.release();
  return true;
}

bool ListDone(TMLst*& List) {
  if (List == nullptr) return false;
  System::FreeAndNil(List);
  return true;
}

bool ListClear(TMLst* List) {
  if (List == nullptr) return false;
  List->FreeItems();
  return true;
}

bool ListAdd(TMLst* List, void* P) {
  if (List == nullptr) return false;
  const TListCompare Compare = List->Info().Compare;
  if (!List->KeepsSorted() || Compare == nullptr) {
    List->Add(P);
  } else if (IsSorted(*List, Compare)) {
    // In order already: P goes behind the elements equal to it, where a stable sort of
    // the list with P appended would put it.
    int Index = 0;
    WinUtl::ListFind(List, Compare, dupAccept, P, Index);
    while (Index < List->Count() && Compare(List->Get(Index), P) == 0) ++Index;
    List->Insert(Index, P);
  } else {
    List->Add(P);
    List->Sort(Compare);
  }
  return true;
}

bool ListInsert(TMLst* List, int Index, void* P) {
  if (List == nullptr) IndexError(Index);
  List->Insert(Index, P);
  return true;
}

bool ListReplace(TMLst* List, int Index, void* P) {
  if (List == nullptr) IndexError(Index);
  List->Put(Index, P);
  return true;
}

void* ListAt(const TMLst* List, int Index) {
  if (List == nullptr) IndexError(Index);
  return List->Get(Index);
}

int ListIndexOf(const TMLst* List, const void* P) { return List ? List->IndexOf(P) : -1; }

bool ListRemove(TMLst* List, void* P) {
  if (List == nullptr || List->Remove(P) < 0) return false;
  List->Release(P);
  return true;
}

bool ListDelete(TMLst* List, int Index) {
  if (List == nullptr) IndexError(Index);
  void* P = List->Get(Index);
  List->Delete(Index);
  List->Release(P);
  return true;
}

bool ListSort(TMLst* List, TListCompare Compare) {
  if (List == nullptr || Compare == nullptr) return false;
  List->Sort(Compare);
  return true;
}

bool ListPack(TMLst* List) {
  if (List == nullptr) return false;
  List->Pack();
  return true;
}

int ListCount(const TMLst* List) { return List ? List->Count() : 0; }

int32_t ListGetPropInt(const TMLst* List, int32_t Prop) {
  if (List == nullptr) return 0;
  switch (Prop) {
    case 0:
      return List->Count();
    case 1:
      return List->Capacity();
    default:
      return 0;
  }
}

bool ListSetPropInt(TMLst* List, int32_t Prop, int32_t Value) {
  if (List == nullptr || Prop != 1) return false;
  List->SetCapacity(Value);
  return true;
}

bool ListGet(TMLst* List, void*& P) { return Take(List, P, true); }

bool ListPop(TMLst* List, void*& P) { return Take(List, P, false); }

bool ListRecAdd(TMLst* List, const void* Rec) {
  if (List == nullptr) return false;
  const std::size_t Size = RecSizeOf(*List, "ListRecAdd");
  if (Size == 0 || Rec == nullptr) return false;
  void* P = std::malloc(Size);
  if (P == nullptr) return false;
  std::memcpy(P, Rec, Size);
  try {
    ListAdd(List, P);
  } catch (const std::bad_alloc&) {
    std::free(P);
    return false;
  } catch (...) {  // a Compare that raises
    std::free(P);
    throw;
  }
  return true;
}

bool ListRecGet(TMLst* List, void* Rec) { return TakeRec(List, Rec, true, "ListRecGet"); }

bool ListRecPop(TMLst* List, void* Rec) { return TakeRec(List, Rec, false, "ListRecPop"); }

bool ListRecAt(const TMLst* List, int Index, void* Rec) {
  if (List == nullptr) IndexError(Index);
  const std::size_t Size = RecSizeOf(*List, "ListRecAt");
  if (Size == 0) return false;
  const void* P = List->Get(Index);
  if (P == nullptr || Rec == nullptr) return false;
  std::memcpy(Rec, P, Size);
  return true;
}

}  // namespace vexa::Listu
