#include "vexalib/util/Listu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vexalib/platform/SysUtils.h"
#include "vexalib/util/Msgu.h"
#include "vexalib/util/MyLib.h"

namespace {

using namespace vexa;
using namespace vexa::Listu;
using namespace vexa::Listtype;
using Strs = std::vector<std::string>;

// A list made by ListInit and destroyed with the test.
struct TListHolder {
  TMLst* L = nullptr;
  TListHolder(uint32_t Kind, TListInfo* Info = nullptr) { ListInit(Kind, Info, L); }
  ~TListHolder() { ListDone(L); }
  TListHolder(const TListHolder&) = delete;
  TListHolder& operator=(const TListHolder&) = delete;
};

// The texts of a string list, "<none>" for a missing string.
Strs Texts(const TMLst* L) {
  Strs R;
  for (int I = 0; I < ListCount(L); ++I) {
    void* P = ListAt(L, I);
    R.push_back(P ? ListString(P) : "<none>");
  }
  return R;
}

struct TRec {
  int32_t Id;
  char Tag[12];
};

TRec Rec(int32_t Id) {
  TRec R{};
  R.Id = Id;
  std::snprintf(R.Tag, sizeof R.Tag, "rec%d", Id);
  return R;
}

TListInfo RecInfo() {
  TListInfo Info;
  Info.RecSize = sizeof(TRec);
  return Info;
}

// An object that counts its destruction.
class TCounted : public System::TObject {
  VX_CLASS(TCounted, System::TObject);

 public:
  explicit TCounted(int* AFreed) : FFreed(AFreed) {}
  ~TCounted() override { ++*FFreed; }

 private:
  int* FFreed;
};

void* NewCounted(int* Freed) { return static_cast<System::TObject*>(TCounted::Create(Freed)); }

// ---------------------------------------------------------------------------------------
// String comparison and default infos

TEST(ListuStrCompare, MissingFirstThenOrdinalBytes) {
  std::string A = "a", B = "b", UpperB = "B", Ab = "ab", Empty = "", High = "\xE4";
  struct Case {
    std::string* X;
    std::string* Y;
    int Expected;
  };
  const Case Cases[] = {
      {nullptr, nullptr, 0}, {nullptr, &A, -1}, {&A, nullptr, 1},
      {nullptr, &Empty, -1},  // an empty text is still a present string
      {&A, &B, -1},          {&B, &A, 1},       {&A, &A, 0},
      {&UpperB, &A, -1},     // case-sensitive: "B" (66) before "a" (97)
      {&Ab, &A, 1},          {&High, &A, 1},    // bytes unsigned: 0xE4 after "a"
  };
  for (const Case& C : Cases)
    EXPECT_EQ(ListStrCompare(C.X, C.Y), C.Expected)
        << (C.X ? *C.X : "<none>") << " vs " << (C.Y ? *C.Y : "<none>");
}

TEST(ListuInit, DefaultInfosAndCopiedInfo) {
  {
    TListHolder S(lkOwnedStrings);
    EXPECT_EQ(S.L->Kind(), 0x10001u);
    EXPECT_EQ(S.L->Info().Compare, &ListStrCompare);
    EXPECT_EQ(S.L->Info().RecSize, 0);
    EXPECT_EQ(S.L->Info().Capacity, 0);
  }
  for (uint32_t Kind : {lkPointer, 2u, lkOwnedRecords, lkObject | lkSorted}) {
    TListHolder P(Kind);
    EXPECT_EQ(P.L->Info().Compare, nullptr) << Kind;
    EXPECT_EQ(P.L->Info().RecSize, 0) << Kind;
    EXPECT_EQ(ListCount(P.L), 0);
  }
  // A string list whose info lacks Compare gets the string comparison, in the caller's
  // info too; the list keeps its own copy.
  TListInfo Info;
  Info.Capacity = 40;
  TListHolder S(lkString | lkSorted, &Info);
  EXPECT_EQ(Info.Compare, &ListStrCompare);
  EXPECT_EQ(ListGetPropInt(S.L, 1), 40);
  Info.Capacity = 7;
  Info.Compare = nullptr;
  EXPECT_EQ(S.L->Info().Capacity, 40);
  EXPECT_EQ(S.L->Info().Compare, &ListStrCompare);
  // Other kinds keep a missing Compare.
  TListInfo RI = RecInfo();
  TListHolder R(lkOwnedRecords, &RI);
  EXPECT_EQ(RI.Compare, nullptr);
  EXPECT_EQ(R.L->Info().RecSize, static_cast<intptr_t>(sizeof(TRec)));
}

TEST(ListuInit, DoneClearsTheReferenceOnce) {
  TMLst* L = nullptr;
  EXPECT_TRUE(ListInit(lkPointer, nullptr, L));
  ASSERT_NE(L, nullptr);
  EXPECT_TRUE(ListDone(L));
  EXPECT_EQ(L, nullptr);
  EXPECT_FALSE(ListDone(L));
}

TEST(ListuInit, BadCapacityRaisesTheListError) {
  TMLst* L = nullptr;
  TListInfo Info;
  Info.Capacity = -1;
  EXPECT_THROW(ListInit(lkPointer, &Info, L), SysUtils::EListError);
  EXPECT_EQ(L, nullptr);
}

// ---------------------------------------------------------------------------------------
// Sorted lists

TEST(ListuSorted, StringListStaysSortedAfterEveryAddMissingFirst) {
  TListHolder S(lkOwnedStrings | lkSorted);
  const char* Adds[] = {"m", "", "c", "x", "", "a", "c", "B"};
  Strs Expected;
  for (const char* T : Adds) {
    ListAdd(S.L, ListNewString(T));
    Expected.push_back(*T ? T : "<none>");
    std::sort(Expected.begin(), Expected.end(), [](const std::string& X, const std::string& Y) {
      if ((X == "<none>") != (Y == "<none>")) return X == "<none>";
      return X < Y;
    });
    EXPECT_EQ(Texts(S.L), Expected) << "after adding '" << T << "'";
  }
}

TEST(ListuSorted, EqualElementsKeepTheirOrderOfAdding) {
  TListHolder S(lkOwnedStrings | lkSorted);
  void* First = ListNewString("k");
  void* Second = ListNewString("k");
  void* Third = ListNewString("k");
  for (void* P : {ListNewString("z"), First, ListNewString("a"), Second, Third}) ListAdd(S.L, P);
  EXPECT_EQ(Texts(S.L), (Strs{"a", "k", "k", "k", "z"}));
  EXPECT_EQ(ListIndexOf(S.L, First), 1);
  EXPECT_EQ(ListIndexOf(S.L, Second), 2);
  EXPECT_EQ(ListIndexOf(S.L, Third), 3);
}

TEST(ListuSorted, AddSortsAWholeListPutOutOfOrder) {
  TListHolder S(lkOwnedStrings | lkSorted);
  for (const char* T : {"b", "d"}) ListAdd(S.L, ListNewString(T));
  ListInsert(S.L, 0, ListNewString("e"));  // insert does not sort
  EXPECT_EQ(Texts(S.L), (Strs{"e", "b", "d"}));
  ListAdd(S.L, ListNewString("c"));
  EXPECT_EQ(Texts(S.L), (Strs{"b", "c", "d", "e"}));
}

TEST(ListuSorted, WithoutSortBitOrCompareAddAppends) {
  TListHolder Plain(lkOwnedStrings);
  for (const char* T : {"b", "a"}) ListAdd(Plain.L, ListNewString(T));
  EXPECT_EQ(Texts(Plain.L), (Strs{"b", "a"}));
  TListHolder NoCompare(lkPointer | lkSorted);
  ListAdd(NoCompare.L, reinterpret_cast<void*>(2));
  ListAdd(NoCompare.L, reinterpret_cast<void*>(1));
  EXPECT_EQ(ListAt(NoCompare.L, 0), reinterpret_cast<void*>(2));
  ListSort(NoCompare.L, [](void* A, void* B) { return (A > B) - (A < B); });
  EXPECT_EQ(ListAt(NoCompare.L, 0), reinterpret_cast<void*>(1));
  EXPECT_FALSE(ListSort(NoCompare.L, nullptr));
}

// ---------------------------------------------------------------------------------------
// Ownership: what releases an element

TEST(ListuOwnership, OwningObjectListReleasesOnRemoveDeleteClearAndDoneOnly) {
  enum TOp { opRemove, opDelete, opReplace, opGet, opPop, opClear, opDone };
  struct Case {
    TOp Op;
    bool Owned;
    int Released;  // of the two objects in the list
  };
  const Case Cases[] = {
      {opRemove, true, 1},  {opDelete, true, 1}, {opReplace, true, 0}, {opGet, true, 0},
      {opPop, true, 0},     {opClear, true, 2},  {opDone, true, 2},    {opRemove, false, 0},
      {opDelete, false, 0}, {opClear, false, 0}, {opDone, false, 0},
  };
  for (const Case& C : Cases) {
    int Freed = 0;
    TMLst* L = nullptr;
    ListInit(C.Owned ? lkObject | lkOwned : lkObject, nullptr, L);
    void* A = NewCounted(&Freed);
    void* B = NewCounted(&Freed);
    ListAdd(L, A);
    ListAdd(L, B);
    void* Out = nullptr;
    switch (C.Op) {
      case opRemove: EXPECT_TRUE(ListRemove(L, B)); break;
      case opDelete: EXPECT_TRUE(ListDelete(L, 1)); break;
      case opReplace: EXPECT_TRUE(ListReplace(L, 1, nullptr)); break;
      case opGet: EXPECT_TRUE(ListGet(L, Out)); EXPECT_EQ(Out, A); break;
      case opPop: EXPECT_TRUE(ListPop(L, Out)); EXPECT_EQ(Out, B); break;
      case opClear: EXPECT_TRUE(ListClear(L)); EXPECT_EQ(ListCount(L), 0); break;
      case opDone: EXPECT_TRUE(ListDone(L)); break;
    }
    EXPECT_EQ(Freed, C.Released) << "op " << C.Op << " owned " << C.Owned;
    // What the list did not release is still whole and is the test's to free.
    const int Left = ListCount(L);
    ListDone(L);
    if (C.Owned) {
      if (C.Op == opReplace) System::FreeObject(static_cast<System::TObject*>(B));
      if (C.Op == opGet || C.Op == opPop) System::FreeObject(static_cast<System::TObject*>(Out));
    } else {
      EXPECT_EQ(Freed, 0) << "a list that does not own its objects released some";
      System::FreeObject(static_cast<System::TObject*>(A));
      System::FreeObject(static_cast<System::TObject*>(B));
    }
    EXPECT_EQ(Freed, 2) << "op " << C.Op << " owned " << C.Owned << " left " << Left;
  }
}

// Strings and records of owning lists: the sanitizers see a leak when one is not
// released and a use after free when one is released too early.
TEST(ListuOwnership, OwningStringAndRecordListsReleaseTheirElements) {
  {
    TListHolder S(lkOwnedStrings);
    MyLib::PString Own;
    MyLib::SetString(Own, "one");
    ListAdd(S.L, Own.release());
    ListAdd(S.L, ListNewString("two"));
    ListAdd(S.L, ListNewString("three"));
    ListAdd(S.L, ListNewString("four"));
    ListAdd(S.L, nullptr);
    EXPECT_TRUE(ListRemove(S.L, ListAt(S.L, 0)));
    EXPECT_TRUE(ListDelete(S.L, 0));
    void* Old = ListAt(S.L, 0);
    ListReplace(S.L, 0, ListNewString("new"));
    EXPECT_EQ(ListString(Old), "three");  // not released by ListReplace
    MyLib::PString Back(static_cast<std::string*>(Old));
    EXPECT_EQ(Texts(S.L), (Strs{"new", "four", "<none>"}));
    ListClear(S.L);
    ListAdd(S.L, ListNewString("left to ListDone"));
  }
  {
    TListInfo Info = RecInfo();
    TListHolder R(lkOwnedRecords, &Info);
    for (int32_t I = 1; I <= 4; ++I) {
      const TRec X = Rec(I);
      ListRecAdd(R.L, &X);
    }
    EXPECT_TRUE(ListRemove(R.L, ListAt(R.L, 0)));
    EXPECT_TRUE(ListDelete(R.L, 0));
    void* Old = ListAt(R.L, 0);
    void* Block = std::malloc(sizeof(TRec));
    const TRec Nine = Rec(9);
    std::memcpy(Block, &Nine, sizeof Nine);
    ListReplace(R.L, 0, Block);
    EXPECT_EQ(static_cast<TRec*>(Old)->Id, 3);  // not released by ListReplace
    std::free(Old);
    TRec Out{};
    EXPECT_TRUE(ListRecAt(R.L, 0, &Out));
    EXPECT_EQ(Out.Id, 9);
  }
}

TEST(ListuOwnership, ListThatDoesNotOwnItsRecordsReleasesNoneOfThem) {
  TListInfo Info = RecInfo();
  TListHolder R(lkRecord, &Info);
  TRec A = Rec(1), B = Rec(2);  // on the stack: releasing them would be caught
  ListAdd(R.L, &A);
  ListAdd(R.L, &B);
  EXPECT_TRUE(ListRemove(R.L, &A));
  EXPECT_TRUE(ListDelete(R.L, 0));
  ListAdd(R.L, &A);
  ListClear(R.L);
  ListAdd(R.L, &B);
}

TEST(ListuOwnership, RemoveOfAnAbsentElementReleasesNothing) {
  int Freed = 0;
  TListHolder O(lkObject | lkOwned);
  void* In = NewCounted(&Freed);
  void* Out = NewCounted(&Freed);
  ListAdd(O.L, In);
  EXPECT_FALSE(ListRemove(O.L, Out));
  EXPECT_EQ(Freed, 0);
  EXPECT_EQ(ListCount(O.L), 1);
  System::FreeObject(static_cast<System::TObject*>(Out));
}

TEST(ListuOwnership, DeleteTakesTheElementAtTheIndexNotAnEarlierEqualOne) {
  TListHolder P(lkPointer);
  int X = 0, Y = 0;
  for (void* Q : {static_cast<void*>(&X), static_cast<void*>(&Y), static_cast<void*>(&X), static_cast<void*>(nullptr),
                  static_cast<void*>(nullptr)})
    ListAdd(P.L, Q);
  ListDelete(P.L, 2);
  ListDelete(P.L, 3);
  ASSERT_EQ(ListCount(P.L), 3);
  EXPECT_EQ(ListAt(P.L, 0), &X);
  EXPECT_EQ(ListAt(P.L, 1), &Y);
  EXPECT_EQ(ListAt(P.L, 2), nullptr);
}

// ---------------------------------------------------------------------------------------
// Queues

TEST(ListuQueue, RecordsComeOutFirstInFirstOutOrLastInFirstOut) {
  TListInfo Info = RecInfo();
  TListHolder Q(lkOwnedRecords, &Info);
  auto Fill = [&] {
    for (int32_t I : {1, 2, 3}) {
      const TRec X = Rec(I);
      EXPECT_TRUE(ListRecAdd(Q.L, &X));
    }
  };
  auto Drain = [&](bool (*Take)(TMLst*, void*)) {
    std::vector<int32_t> Ids;
    TRec Out{};
    while (Take(Q.L, &Out)) {
      Ids.push_back(Out.Id);
      EXPECT_EQ(std::string(Out.Tag), "rec" + std::to_string(Out.Id));
    }
    return Ids;
  };
  Fill();
  EXPECT_EQ(Drain(ListRecGet), (std::vector<int32_t>{1, 2, 3}));
  Fill();
  EXPECT_EQ(Drain(ListRecPop), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(ListCount(Q.L), 0);
}

TEST(ListuQueue, RecordAddKeepsACopy) {
  TListInfo Info = RecInfo();
  TListHolder Q(lkOwnedRecords, &Info);
  TRec X = Rec(5);
  ListRecAdd(Q.L, &X);
  X.Id = 6;
  TRec Out{};
  ASSERT_TRUE(ListRecAt(Q.L, 0, &Out));
  EXPECT_EQ(Out.Id, 5);
  EXPECT_NE(ListAt(Q.L, 0), static_cast<void*>(&X));
  EXPECT_EQ(ListCount(Q.L), 1);  // ListRecAt leaves it in
}

TEST(ListuQueue, EmptyQueueGivesFalseAndLeavesTheOutputAlone) {
  TListInfo Info = RecInfo();
  TListHolder Q(lkOwnedRecords, &Info);
  const TRec Before = Rec(42);
  TRec Out = Before;
  EXPECT_FALSE(ListRecGet(Q.L, &Out));
  EXPECT_FALSE(ListRecPop(Q.L, &Out));
  EXPECT_EQ(std::memcmp(&Out, &Before, sizeof Out), 0);
  void* P = &Out;
  EXPECT_FALSE(ListGet(Q.L, P));
  EXPECT_FALSE(ListPop(Q.L, P));
  EXPECT_EQ(P, &Out);
}

TEST(ListuQueue, NullElementsAreSkippedByRecordTakeAndRefusedByRecordAt) {
  TListInfo Info = RecInfo();
  TListHolder Q(lkOwnedRecords, &Info);
  ListAdd(Q.L, nullptr);
  const TRec X = Rec(7);
  ListRecAdd(Q.L, &X);
  ListAdd(Q.L, nullptr);
  TRec Out{};
  EXPECT_FALSE(ListRecAt(Q.L, 0, &Out));
  EXPECT_TRUE(ListRecAt(Q.L, 1, &Out));
  EXPECT_EQ(Out.Id, 7);
  Out = TRec{};
  EXPECT_TRUE(ListRecPop(Q.L, &Out));  // passes the trailing null
  EXPECT_EQ(Out.Id, 7);
  EXPECT_EQ(ListCount(Q.L), 1);
  EXPECT_FALSE(ListRecGet(Q.L, &Out));  // only a null was left
  EXPECT_EQ(ListCount(Q.L), 0);
}

TEST(ListuQueue, GetAndPopTakeElementsOutInOrder) {
  TListHolder P(lkPointer);
  int A = 0, B = 0, C = 0;
  for (int* Q : {&A, &B, &C}) ListAdd(P.L, Q);
  void* Out = nullptr;
  ASSERT_TRUE(ListGet(P.L, Out));
  EXPECT_EQ(Out, &A);
  ASSERT_TRUE(ListPop(P.L, Out));
  EXPECT_EQ(Out, &C);
  ASSERT_EQ(ListCount(P.L), 1);
  EXPECT_EQ(ListAt(P.L, 0), &B);
}

// ---------------------------------------------------------------------------------------
// Indices, properties, packing, missing lists

TEST(ListuIndex, IndexOutsideTheListRaisesTheListIndexError) {
  TListInfo Info = RecInfo();
  TListHolder P(lkRecord, &Info);
  int X = 0;
  ListAdd(P.L, &X);
  TRec Out{};
  auto ExpectIndexError = [](auto&& Call, int Index) {
    try {
      Call();
      ADD_FAILURE() << "no error for index " << Index;
    } catch (const SysUtils::EListError& E) {
      EXPECT_EQ(E.Message(), "List index out of bounds (" + std::to_string(Index) + ")");
    }
  };
  ExpectIndexError([&] { ListAt(P.L, 1); }, 1);
  ExpectIndexError([&] { ListAt(P.L, -1); }, -1);
  ExpectIndexError([&] { ListReplace(P.L, 1, nullptr); }, 1);
  ExpectIndexError([&] { ListDelete(P.L, 1); }, 1);
  ExpectIndexError([&] { ListInsert(P.L, 2, nullptr); }, 2);
  ExpectIndexError([&] { ListRecAt(P.L, 1, &Out); }, 1);
  TMLst* None = nullptr;
  ExpectIndexError([&] { ListAt(None, 0); }, 0);
  EXPECT_TRUE(ListInsert(P.L, 1, nullptr));  // Count itself is a place to insert
  EXPECT_EQ(ListCount(P.L), 2);
}

TEST(ListuProps, CountAndCapacity) {
  TListHolder P(lkPointer);
  for (int I = 0; I < 3; ++I) ListAdd(P.L, nullptr);
  EXPECT_EQ(ListGetPropInt(P.L, 0), 3);
  EXPECT_TRUE(ListSetPropInt(P.L, 1, 50));
  EXPECT_EQ(ListGetPropInt(P.L, 1), 50);
  EXPECT_EQ(P.L->Capacity(), 50);
  EXPECT_EQ(ListGetPropInt(P.L, 2), 0);
  EXPECT_EQ(ListGetPropInt(P.L, -1), 0);
  EXPECT_FALSE(ListSetPropInt(P.L, 0, 10));
  EXPECT_FALSE(ListSetPropInt(P.L, 2, 10));
  EXPECT_EQ(ListGetPropInt(P.L, 1), 50);
  EXPECT_THROW(ListSetPropInt(P.L, 1, 2), SysUtils::EListError);  // below Count
}

TEST(ListuPack, PackRemovesNullsAndKeepsOrder) {
  TListHolder P(lkPointer);
  int A = 0, B = 0;
  for (void* Q : {static_cast<void*>(nullptr), static_cast<void*>(&A), static_cast<void*>(nullptr),
                  static_cast<void*>(&B), static_cast<void*>(nullptr)})
    ListAdd(P.L, Q);
  EXPECT_EQ(ListIndexOf(P.L, nullptr), 0);
  EXPECT_EQ(ListIndexOf(P.L, &B), 3);
  EXPECT_TRUE(ListPack(P.L));
  ASSERT_EQ(ListCount(P.L), 2);
  EXPECT_EQ(ListAt(P.L, 0), &A);
  EXPECT_EQ(ListAt(P.L, 1), &B);
  EXPECT_EQ(ListIndexOf(P.L, nullptr), -1);
}

TEST(ListuMissing, AMissingListIsEmptyAndRefusesChanges) {
  TMLst* L = nullptr;
  int X = 0;
  void* P = &X;
  TRec R{};
  EXPECT_EQ(ListCount(L), 0);
  EXPECT_EQ(ListIndexOf(L, &X), -1);
  EXPECT_EQ(ListGetPropInt(L, 0), 0);
  EXPECT_FALSE(ListAdd(L, &X));
  EXPECT_FALSE(ListRemove(L, &X));
  EXPECT_FALSE(ListClear(L));
  EXPECT_FALSE(ListPack(L));
  EXPECT_FALSE(ListSort(L, ListStrCompare));
  EXPECT_FALSE(ListSetPropInt(L, 1, 10));
  EXPECT_FALSE(ListGet(L, P));
  EXPECT_FALSE(ListPop(L, P));
  EXPECT_EQ(P, &X);
  EXPECT_FALSE(ListRecAdd(L, &R));
  EXPECT_FALSE(ListRecGet(L, &R));
  EXPECT_FALSE(ListRecPop(L, &R));
}

// ---------------------------------------------------------------------------------------
// Unknown record size

// Collects what SysError reports while it lives.
class TSysErrors {
 public:
  TSysErrors() {
    Msgu::SetMsgProc(Msgu::mpSysError, Msgu::TSysErrorProc([this](const std::string& Text) { Texts.push_back(Text); }));
  }
  ~TSysErrors() { Msgu::SetMsgProc(Msgu::mpSysError, nullptr); }
  TSysErrors(const TSysErrors&) = delete;
  TSysErrors& operator=(const TSysErrors&) = delete;
  Strs Texts;
};

TEST(ListuRecSize, RecordFunctionsReportAnUnknownRecordSize) {
  TSysErrors Errors;
  TListHolder Q(lkOwnedRecords);  // RecSize 0
  int X = 0;
  ListAdd(Q.L, &X);
  const TRec Before = Rec(3);
  TRec Out = Before;
  EXPECT_FALSE(ListRecAdd(Q.L, &Before));
  EXPECT_FALSE(ListRecGet(Q.L, &Out));
  EXPECT_FALSE(ListRecPop(Q.L, &Out));
  EXPECT_FALSE(ListRecAt(Q.L, 0, &Out));
  EXPECT_EQ(Errors.Texts, (Strs{"ListRecAdd unknown recsize", "ListRecGet unknown recsize",
                                "ListRecPop unknown recsize", "ListRecAt unknown recsize"}));
  EXPECT_EQ(std::memcmp(&Out, &Before, sizeof Out), 0);
  ASSERT_EQ(ListCount(Q.L), 1);  // nothing was taken out
  ListReplace(Q.L, 0, nullptr);   // X is on the stack
}

TEST(ListuRecSize, AKnownRecordSizeReportsNothing) {
  TSysErrors Errors;
  TListInfo Info = RecInfo();
  TListHolder Q(lkOwnedRecords, &Info);
  TRec Out{};
  EXPECT_FALSE(ListRecGet(Q.L, &Out));
  EXPECT_FALSE(ListRecPop(Q.L, &Out));
  EXPECT_TRUE(Errors.Texts.empty());
}

TEST(ListuStrings, NewStringFollowsSetString) {
  void* P = ListNewString("abc");
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(ListString(P), "abc");
  delete static_cast<std::string*>(P);
  EXPECT_EQ(ListNewString(""), nullptr);
  EXPECT_EQ(ListString(nullptr), "");
}

}  // namespace
