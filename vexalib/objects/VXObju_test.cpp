#include "vexalib/objects/VXObju.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "vexalib/objects/PropUtl.h"
#include "vexalib/objects/VXObjVXF.h"
#include "vexalib/objects/VXRecUtl.h"
#include "vexalib/platform/Controls.h"
#include "vexalib/platform/DateTime.h"
#include "vexalib/platform/Forms.h"
#include "vexalib/platform/Graphics.h"
#include "vexalib/platform/Interaction.h"
#include "vexalib/platform/Lists.h"
#include "vexalib/util/Cliputl.h"
#include "vexalib/util/Links.h"
#include "vexalib/util/Msgu.h"

#include "vexalib/objects/VXObju_test.h"

namespace {

using namespace vexa;
using namespace vexa::VXObju;
using namespace vexa::VXObjuTest;
using Messages::LRESULT;
using Messages::TMessage;
using System::TOwned;

// ---------------------------------------------------------------------------------------
// Creation

TEST_F(TVXObjTest, CreationRunsTheMostDerivedBehaviourInsideTheFactory) {
  const double before = DateTime::Now();
  auto* s = static_cast<TTstSample*>(File->Add(SMP));
  EXPECT_EQ(s->FVolume, 10);  // the derived DoOnCreate ran
  EXPECT_EQ(s->GetRecSize(), 78);  // its GetMinRecLen sized the block
  EXPECT_EQ(s->GetRecLen(), 78);
  EXPECT_EQ(s->GetFlags(), ofNew | ofHasRecName | ofHasChildren);  // with the class's default flags
  EXPECT_GE(s->GetCreateTime(), before - 1.0 / DateTime::MSecsPerDay);
  EXPECT_LE(s->GetCreateTime(), s->GetChangeTime());
  EXPECT_EQ(s->GetOwnerObj(), File.get());
  ASSERT_EQ(File->GetChildCount(), 1);
  EXPECT_EQ(File->GetChild(0), s);
  ASSERT_NE(s->GetObjDesc(), nullptr);
  EXPECT_EQ(s->GetObjDesc()->GetCaption(), "Sample");
  EXPECT_EQ(s->GetObjDesc()->GetObjClass(), TTstSample::StaticClass());
  EXPECT_EQ(s->GetChildType(), ctObjChildren);
  EXPECT_TRUE(File->IsFlagSet(ofHasChildren));  // VXF gets it from its record ID

  const int refs = s->GetObjDesc()->GetRefCount();
  File->Add(SMP)->Free();
  EXPECT_EQ(s->GetObjDesc()->GetRefCount(), refs);
}

TEST_F(TVXObjTest, ObjectsMadeInsideACreateTimeScopeShareItsTimeAndLeaveFieldsLenToTheReader) {
  auto WaitPastNow = [] {
    const double start = DateTime::Now();
    while (DateTime::Now() <= start + 2.0 / DateTime::MSecsPerDay) {
    }
  };
  TVXObj* first = nullptr;
  TVXObj* nested = nullptr;
  {
    TCreateTimeScope scope;
    WaitPastNow();
    first = File->Add(SMP);
    {
      TCreateTimeScope inner;  // the outer scope's time holds
      WaitPastNow();
      nested = File->Add(SMP);
    }
    WaitPastNow();
    EXPECT_EQ(File->Add(SMP)->GetCreateTime(), first->GetCreateTime());
    // FieldsLen is the reader's to set: 0 in the header until then, counted when asked.
    EXPECT_EQ(VXRecUtl::GetRecInt32(nested->Rec(), VXRecTyp::rhFieldsLen), 0);
    dynamic_cast<TTstSample*>(nested)->FNote = "12345";
    EXPECT_EQ(nested->GetFieldsLen(), nested->GetMinRecLen() + 5);
  }
  EXPECT_EQ(first->GetChangeTime(), first->GetCreateTime());
  EXPECT_EQ(nested->GetCreateTime(), first->GetCreateTime());
  // Without a scope every object reads the clock again, and counts FieldsLen at once.
  WaitPastNow();
  TVXObj* later = File->Add(SMP);
  EXPECT_GT(later->GetCreateTime(), first->GetCreateTime());
  EXPECT_EQ(VXRecUtl::GetRecInt32(later->Rec(), VXRecTyp::rhFieldsLen), later->GetMinRecLen());
}

TEST_F(TVXObjTest, RecordLengthComesFromTheDeclaredFields) {
  struct TCase {
    TVXRecID ID;
    int32_t MinRecLen;
  } cases[] = {
      {NOD, 40},  // TVXObj: no fields
      {SMP, 40 + 21 + 4 + 4 + 8 + 1},
      {CHR, 40 + 21 + 4 + 4 + 8 + 1 + 4},  // inherits the sample's fields
      {VAL, 40 + 4 + 4 + 8 + 1 + 4 + 4 + 4 + 8 + 1 + 4 + 4 + 9 + 4},
      {RSV, 200},  // overridden
  };
  for (const TCase& c : cases) {
    TVXObj* o = File->Add(c.ID);
    EXPECT_EQ(o->GetMinRecLen(), c.MinRecLen) << VXRecTyp::VXRecIDToStrStrip(c.ID);
    EXPECT_EQ(o->GetRecSize(), c.MinRecLen);
  }
  // FieldsLen counts each long text's characters beyond its 4-byte length.
  auto* s = static_cast<TTstSample*>(File->GetChild(1));
  s->FNote = "abcde";
  s->CountFieldsLen(false);
  EXPECT_EQ(s->GetFieldsLen(), 78 + 5);
  EXPECT_EQ(PropUtl::GetPropIndex(s, "SampleName"), 6);  // fields start after ChangeTime
}

// Objects live in the small-object pool, whatever their record block, and each freed
// object gives its block back, however the tree is freed.
TEST_F(TVXObjTest, ObjectsTakePoolBlocksAndGiveThemBackOneByOne) {
  const std::size_t before = System::SmallPoolStats().Blocks;
  std::vector<TVXObj*> made;
  for (int i = 0; i < 300; ++i)
    for (TVXRecID id : {NOD, SMP, CHR, VAL, RSV}) made.push_back(File->Add(id));
  EXPECT_EQ(System::SmallPoolStats().Blocks, before + made.size());
  for (TVXObj* o : made) EXPECT_TRUE(System::SmallOwns(o));
  made[1]->SetRecSize(5000);  // a block of its own beside the object
  std::memset(made[1]->Rec() + 40, 7, 5000 - 40);
  made[1]->Add(CHR);
  for (std::size_t i = 0; i < made.size(); i += 2) made[i]->Free();
  EXPECT_EQ(System::SmallPoolStats().Blocks, before + made.size() / 2 + 1);
  File->Clear();
  EXPECT_EQ(System::SmallPoolStats().Blocks, before);
}

TEST_F(TVXObjTest, CreationErrorsLeaveNothingBehind) {
  EXPECT_EQ(ErrorOf([] { TTstSample::Create(nullptr, SMP); }), "SMP 4012 Must have owner " + std::to_string(SMP));
  EXPECT_EQ(ErrorOf([&] { File->Add(EAR); }), "id:None 4002 EmptyRec");
  EXPECT_EQ(File->GetChildCount(), 0);
  EXPECT_EQ(File->GetChangeLockCount(), 0);
  // A root object needs no owner.
  TOwned<TVXObj> root(TVXObj::Create(nullptr, VXR));
  EXPECT_EQ(root->GetRecID(), VXR);
}

// ---------------------------------------------------------------------------------------
// Record block and header

TEST_F(TVXObjTest, HeaderIsLittleEndianAtItsOffsetsAndBackedByThePublishedProperties) {
  TTstSample* s = AddSample(File.get(), "S12");
  const uint8_t* r = s->Rec();
  // The record name is the short text at offset 40.
  EXPECT_EQ(r[40], 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r) + 41, 3), "S12");
  EXPECT_EQ(s->GetRecName(), "S12");
  s->SetFlags(0x01020304u);
  s->SetOptions(-2);
  s->SetCreateTime(2.5);
  s->SetFieldsLen(0x0A0B0C0D);
  EXPECT_EQ(std::vector<int>(r, r + 4), (std::vector<int>{'S', 'M', 'P', 0}));
  EXPECT_EQ(std::vector<int>(r + 4, r + 8), (std::vector<int>{78, 0, 0, 0}));
  EXPECT_EQ(std::vector<int>(r + 8, r + 12), (std::vector<int>{4, 3, 2, 1}));
  EXPECT_EQ(std::vector<int>(r + 32, r + 36), (std::vector<int>{0x0D, 0x0C, 0x0B, 0x0A}));
  EXPECT_EQ(std::vector<int>(r + 36, r + 40), (std::vector<int>{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(VXRecUtl::GetRecDouble(r, 12), 2.5);
  EXPECT_EQ(s->GetRecIDStr(), std::string("SMP\0", 4));

  // The published properties read and write the same bytes.
  std::string t;
  ASSERT_TRUE(PropUtl::ClassGetPropStr(s, PropUtl::GetPropIndex(s, "Flags"), t));
  EXPECT_EQ(t, std::to_string(0x01020304));
  EXPECT_NE(PropUtl::ClassSetPropStr(s, "Options", "77"), 0);
  EXPECT_EQ(r[36], 77);
  EXPECT_NE(PropUtl::ClassSetPropStr(s, "ChangeTime", "3.5"), 0);
  EXPECT_EQ(VXRecUtl::GetRecDouble(r, 20), 3.5);

  TVXObj* plain = File->Add(NOD);
  plain->SetRecName("x");
  EXPECT_EQ(plain->GetRecName(), "");
}

TEST_F(TVXObjTest, RecordBlockGrowsAndNeverShrinks) {
  TTstSample* s = AddSample(File.get(), "AB");
  s->SetRecSize(30);
  EXPECT_EQ(s->GetRecSize(), 78);
  s->SetRecSize(100);
  EXPECT_EQ(s->GetRecSize(), 100);
  EXPECT_EQ(s->GetRecLen(), 78);  // the block had one before
  EXPECT_EQ(s->GetRecName(), "AB");
  EXPECT_EQ(s->Rec()[99], 0);
  s->SetRecLen(120);
  EXPECT_EQ(s->GetRecLen(), 120);
  EXPECT_EQ(ErrorOf([&] { s->SetRecSize(-1); }), "SMP 4005 -1");
  EXPECT_EQ(ErrorOf([&] { s->CheckRecSize(121); }), "SMP 4004 InvalidRecSize 120 x 121");
}

// The record block shares the object's allocation: every byte of it, at the class's size
// and after growing past it, is the block's own (the members, the neighbour and a clone
// made through the class registry keep their values).
TEST_F(TVXObjTest, RecordBlockBytesAreTheBlocksOwnAtAnySize) {
  TTstSample* s = AddSample(File.get(), "AB");
  TTstSample* next = AddSample(File.get(), "CD");
  s->FNote = "note";
  s->FConc = 2.5;
  auto* clone = dynamic_cast<TTstSample*>(s->Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetRecSize(), 78);
  for (TTstSample* o : {s, clone})
    for (int32_t size : {78, 300, 70000}) {
      SCOPED_TRACE(std::to_string(size));
      o->SetRecSize(size);
      ASSERT_EQ(o->GetRecSize(), size);
      EXPECT_EQ(o->GetRecName(), "AB");  // kept while the block grew
      std::memset(o->Rec() + VXRecTyp::rhRecName + 21, 0xAB, static_cast<std::size_t>(size - 61));
      EXPECT_EQ(o->FVolume, 10);
      EXPECT_EQ(o->FNote, "note");
      EXPECT_EQ(o->FConc, 2.5);
      EXPECT_EQ(o->GetRecID(), SMP);
      EXPECT_EQ(next->GetRecName(), "CD");
      EXPECT_EQ(next->Rec()[next->GetRecSize() - 1], 0);
    }
}

TEST_F(TVXObjTest, DataObjectsKeepAStreamAndLengths) {
  TVXObj* d = File->Add(NOD);
  EXPECT_EQ(ErrorOf([&] { d->GetData(); }), "NOD 4007 Data 0");
  EXPECT_EQ(ErrorOf([&] { d->SetDataLen(5); }), "NOD 4006 SetDataLen 5");
  d->SetFlag(ofHasChildren | ofDataChild, true);
  EXPECT_EQ(d->GetChildType(), ctDataChild);
  d->GetData()->WriteBuffer("abcdef", 6);
  EXPECT_EQ(d->GetDataLen(), 6);
  d->SetDataLen(4);
  EXPECT_EQ(d->GetData()->Size(), 4);
  EXPECT_EQ(ErrorOf([&] {
              TVXObj* e = File->Add(NOD);
              e->SetFlag(ofHasChildren | ofDataChild | ofDataInFile, true);
              e->GetData();
            }),
            "NOD 4016 DataStreamInit");
  EXPECT_EQ(ErrorOf([&] { File->GetData(); }), "VXF 4007 Data 2");

  // Child records: the sum of the children's field and data lengths, without ofNotSaved.
  TTstSample* s = AddSample(File.get(), "A");
  TVXObj* c1 = s->Add(CHR);
  TVXObj* c2 = s->Add(CHR);
  EXPECT_EQ(s->GetDataLen(), c1->GetFieldsLen() + c2->GetFieldsLen());
  c2->SetFlag(ofNotSaved, true);
  EXPECT_EQ(s->GetDataLen(), c1->GetFieldsLen());
}

// ---------------------------------------------------------------------------------------
// Error codes and their texts

TEST_F(TVXObjTest, ErrorsCarryRecordIDCodeAndExactText) {
  TTstSample* s = AddSample(File.get(), "S1");
  TVXObj* nod = File->Add(NOD);
  TOwned<TVXObj> root(TVXObj::Create(nullptr, VXR));
  TOwned<TTstUser> stranger(TTstUser::Create(nullptr));
  struct TCase {
    std::function<void()> Action;
    std::string Message;
  } cases[] = {
      {[&] { nod->Add(CHR); }, std::string("NOD 4006 Add CHR\0", 17)},
      {[&] { nod->GetTopOwner(); nod->Browse(); }, "VXF 4014 Only TVXFObj.BrowseObj should be used."},
      {[&] { nod->Edit(); }, "VXF 4015 Only TVXFObj.EditObj should be used."},
      {[&] { nod->EditModal(); }, "VXF 4015 Only TVXFObj.EditObj should be used."},
      {[&] { root->GetTopOwner(); }, "VXR 4010 GetTopOwner"},
      {[&] { root->Browse(); }, "VXR 4010 Browse"},
      {[&] { root->Edit(); }, "VXR 4010 Edit"},
      {[&] { root->EditModal(); }, "VXR 4010 EditModal"},
      {[&] { root->GetVXRecDescOf(SMP); }, "VXR 4010 GetVXRecDescOF"},
      {[&] { root->SetFlag(ofHasChildren, true); root->Add(SMP); }, "VXR 4011 Only TVXFObj.CreateObj should be used."},
      {[&] { TOwned<TVXObj> top(TVXObj::Create(nullptr, StrToVXRecID("TOP"))); }, "TOP 4012 Must have owner 5263188"},
      {[&] { TVXObj* o = nullptr; root->FindByVXObjPath("..X", 0, o); }, "VXR 4011 ..X"},
      {[&] { s->UserUnregister(stranger.get()); }, "SMP 4018 VXObj: Trying unregister unregistered user."},
      {[&] { s->FindField("Volumen"); }, "SMP 4019 Volumen"},
      {[&] { TVXObjField::Create(s->GetFields(), "Name"); }, "SMP 4019 Name"},
      {[&] { TVXObjField::Create(static_cast<TVXObjFields*>(nullptr), "Volume"); }, "TVXObjField.Create: nil AOwner"},
      {[&] { s->DoChangeUnlock(); }, "SMP 4021 TVXObj.UpdateUnlock"},
      {[&] { s->FillVXEnumNames(1, nullptr); }, "SMP 4024 TVXObj.FillVXEnumNames Volume"},
      {[&] { File->SetActiveChildFieldIndex(-2); }, "VXF 4028 -2"},
      {[&] { s->FindField("Kind")->SetValue("dtPump"); s->FindField("Kind")->GetFloat(); }, "SMP 4031 GetFloat Fld: Kind"},
      {[&] { TVXObj* o = nullptr; File->FindByVXObjPath("A\"B", 0, o); }, "VXF 4032 A\"B"},
      {[&] { TVXObj* o = nullptr; File->FindByVXObjPath("\"A\"B.C", 0, o); }, "VXF 4033 B.C"},
      {[&] { TVXObj* o = nullptr; File->FindByVXObjPath("SMP:Volumen=3", 0, o); }, "SMP 4019 Volumen"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ErrorOf(c.Action), c.Message);
  EXPECT_EQ(EVXObj("x", 4019).Code(), 4019);
}

TEST_F(TVXObjTest, FieldConversionsRefuseKindsThatDoNotConvert) {
  auto* v = static_cast<TTstValues*>(File->Add(VAL));
  TVXObjField* run = v->GetFields()->GetField(vRun);
  EXPECT_EQ(ErrorOf([&] { run->GetInteger(); }), "VAL 4031 GetInteger Fld: Run");
  EXPECT_EQ(ErrorOf([&] { run->SetInteger(1); }), "VAL 4031 SetInteger Run Fld: Run");
  EXPECT_EQ(ErrorOf([&] { run->GetFloat(); }), "VAL 4031 GetFloat Fld: Run");
  EXPECT_EQ(ErrorOf([&] { run->SetFloat(1); }), "VAL 4031 SetFloat Fld: Run");

  TVXObjFields& f = *v->GetFields();
  f[vVol]->SetInteger(42);
  EXPECT_EQ(v->FVol, 42);
  f[vCode]->SetInteger(17);
  EXPECT_EQ(v->FCode, "17");
  EXPECT_EQ(f[vCode]->GetInteger(), 17);
  f[vCode]->SetValue("x1");
  EXPECT_EQ(f[vCode]->GetInteger(), 0);  // text that is no number
  f[vRatio]->SetFloat(2.25L);
  EXPECT_EQ(v->FRatio, 2.25);
  f[vVol]->SetFloat(2.5L);
  EXPECT_EQ(v->FVol, 2);  // rounded, halves to even
  EXPECT_EQ(f[vVol]->GetFloat(), 2);
  f[vCode]->SetFloat(0.1L);
  EXPECT_EQ(v->FCode, "0.1");
  EXPECT_FLOAT_EQ(static_cast<float>(f[vCode]->GetFloat()), 0.1f);
  f[vModes]->SetInteger(5);
  EXPECT_EQ(v->FModes.Mask(), 5u);
  EXPECT_EQ(f[vDet]->GetInteger(), 0);
}

// ---------------------------------------------------------------------------------------
// Children

TEST_F(TVXObjTest, SortedParentsInsertBeforeTheFirstGreaterSortText) {
  auto* m = static_cast<TTstMethod*>(File->Add(MET));
  m->SetFlag(ofSorted | ofHasChildren, true);
  // Sample sort text = record name; the name is set after creation, so build the order
  // through a step class whose sort text is known at creation: here use the record name
  // of samples created under a sorted sample parent.
  TTstSample* p = AddSample(File.get(), "P");
  p->SetFlag(ofSorted, true);
  AddSample(p, "");  // placed at the end of an empty list
  p->GetChild(0)->SetRecName("M");
  AddSample(p, "");  // empty sort text: before "M"
  EXPECT_EQ(p->GetChild(1)->GetRecName(), "M");
  p->GetChild(0)->SetRecName("A");
  AddSample(p, "");  // before "A" as well
  std::vector<std::string> names;
  for (TVXObj* c : p->GetChildList()) names.push_back(c->GetRecName());
  EXPECT_EQ(names, (std::vector<std::string>{"", "A", "M"}));

  // Steps sort numerically by their time once it is set (ffSortField re-sorts the owner).
  for (int t : {30, 10, 20}) m->Add(STP)->GetFields()->GetField(0)->SetValue(std::to_string(t));
  std::vector<int32_t> times;
  for (TVXObj* c : m->GetChildList()) times.push_back(static_cast<TTstStep*>(c)->FTime);
  EXPECT_EQ(times, (std::vector<int32_t>{10, 20, 30}));
  int i = -1;
  EXPECT_TRUE(m->FindIndexBySortStr(TVXObj::NumToSortStr(20), i));
  EXPECT_EQ(i, 1);
  EXPECT_FALSE(m->FindIndexBySortStr(TVXObj::NumToSortStr(25), i));
  EXPECT_EQ(i, 2);
  TVXObj* found = nullptr;
  EXPECT_FALSE(m->FindBySortStr(TVXObj::NumToSortStr(99), found));
  EXPECT_EQ(found, nullptr);
}

TEST_F(TVXObjTest, ANewChildOfASortedParentIsPlacedAfterItsEqualsAndSeenWhereCreationPutIt) {
  // The parent holds B, D1, D2, F (sort text = record name); the active child is F. A new
  // child is made (sort text "" at creation, or Early's "A"), looked at or not, given its
  // text and placed by PlaceChildBySortStr, as the readers do.
  struct {
    const char* What;
    const char* Key;
    bool LookBetween;  // the list is read between creation and placing
    const char* Expected;
  } cases[] = {
      {"first", "A", false, "A B D D F"},
      {"between", "C", true, "B C D D F"},
      {"after its equals", "D", false, "B D D D' F"},
      {"after its equals, looked at", "D", true, "B D D D' F"},
      {"last", "Z", false, "B D D F Z"},
      {"empty stays first", "", true, "' B D D F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TTstSample* p = AddSample(File.get(), "P");
    p->SetFlag(ofSorted, true);
    for (const char* n : {"D", "F", "B", "D"}) p->PlaceChildBySortStr(AddSample(p, n));
    TVXObj* f = p->GetChild(3);
    ASSERT_EQ(f->GetRecName(), "F");
    p->SetActiveChild(f);
    auto* x = static_cast<TTstSample*>(p->Add(SMP));
    x->SetName("New");
    if (c.LookBetween) {
      // Where creation put it: before the first greater text ("" is below every name).
      EXPECT_EQ(p->GetChild(0), x);
      EXPECT_EQ(p->GetActiveChildIndex(), 4);
      EXPECT_EQ(p->GetActiveChild(), f);
    }
    x->SetSampleName(c.Key);
    p->PlaceChildBySortStr(x);
    std::string order;
    for (TVXObj* k : p->GetChildList()) {
      if (!order.empty()) order += ' ';
      order += k->GetRecName() + (k == x && (*c.Key == 'D' || *c.Key == 0) ? "'" : "");
    }
    EXPECT_EQ(order, c.Expected);
    EXPECT_EQ(p->GetActiveChild(), f);
    EXPECT_EQ(p->GetChild(p->GetActiveChildIndex()), f);
    p->Free();
  }
  // A child freed before it is placed, and two made one after the other without placing.
  TTstSample* p = AddSample(File.get(), "P");
  p->SetFlag(ofSorted, true);
  for (const char* n : {"B", "D"}) p->PlaceChildBySortStr(AddSample(p, n));
  p->Add(SMP)->Free();
  ASSERT_EQ(p->GetChildCount(), 2);
  EXPECT_EQ(p->GetChild(0)->GetRecName(), "B");
  TVXObj* y = p->Add(SMP);
  TVXObj* z = p->Add(SMP);  // y goes where its creation put it, z after its equal y
  EXPECT_EQ(p->GetChild(0), y);
  EXPECT_EQ(p->GetChild(1), z);
  EXPECT_EQ(p->GetChild(2)->GetRecName(), "B");
}

TEST_F(TVXObjTest, ActiveChildStaysTheSameObjectAndIsClearedWhenItDies) {
  std::vector<std::string> log;
  TTstSample* a = AddSample(File.get(), "A");
  TTstSample* b = AddSample(File.get(), "B");
  TOwned<TTstUser> u = NewUser("U", File.get(), &log);
  File->SetActiveChild(b);
  EXPECT_EQ(File->GetActiveChildIndex(), 1);
  EXPECT_EQ(u->Count(ncActiveChildChanged), 1);
  File->SetActiveChild(b);
  EXPECT_EQ(u->Count(ncActiveChildChanged), 1);  // unchanged: no news

  // InsertNextChild puts the next child at the active index once.
  File->SetInsertNextChild(true);
  TTstSample* n = AddSample(File.get(), "N");
  EXPECT_EQ(File->GetChild(1), n);
  EXPECT_FALSE(File->GetInsertNextChild());
  EXPECT_EQ(File->GetActiveChild(), b);
  a->Free();
  EXPECT_EQ(File->GetActiveChild(), b);
  b->Free();
  EXPECT_EQ(File->GetActiveChild(), nullptr);
  EXPECT_EQ(File->GetActiveChildIndex(), -1);
  EXPECT_EQ(u->Count(ncActiveChildChanged), 2);
  u->Obj = nullptr;
  File->UserUnregister(u.get());
}

TEST_F(TVXObjTest, AddFindOrAddDeleteAndClear) {
  auto* a = static_cast<TTstSample*>(File->FindOrAdd(SMP, "A"));
  EXPECT_EQ(a->GetRecName(), "A");
  EXPECT_EQ(File->FindOrAdd(SMP, "A"), a);
  TTstSample* b = static_cast<TTstSample*>(File->FindOrAdd(SMP, "B"));
  TTstSample* c = AddSample(File.get(), "C");
  AddSample(a, "deep");
  EXPECT_TRUE(File->OwnsObj(a->GetChild(0)));
  EXPECT_FALSE(a->OwnsObj(b));
  EXPECT_FALSE(a->OwnsObj(a));
  EXPECT_EQ(a->GetChild(0)->GetTopOwner(), File.get());
  EXPECT_TRUE(File->GetModified());

  // ChildsDelete: kind, mask, ofNoDelete and a user who still needs the object.
  b->SetFlag(ofNoDelete, true);
  c->SetFlag(ofSelected, true);
  a->SetFlag(ofSelected, true);
  TOwned<TTstUser> keeper = NewUser("K", a);
  keeper->Answers[ncCanDestroy] = 1;
  File->ChildsDelete(SMP, ofSelected);
  ASSERT_EQ(File->GetChildCount(), 2);
  EXPECT_EQ(File->GetChild(0), a);
  EXPECT_EQ(File->GetChild(1), b);
  keeper->Answers.clear();
  File->ChildsDelete(0, 0);
  ASSERT_EQ(File->GetChildCount(), 1);
  EXPECT_EQ(File->GetChild(0), b);
  EXPECT_EQ(keeper->Count(ncObjDestroyed), 1);

  File->Clear();
  EXPECT_EQ(File->GetChildCount(), 0);
  EXPECT_EQ(File->GetChangeLockCount(), 0);
}

TEST_F(TVXObjTest, SelectionByClickFollowsShiftAndCtrl) {
  for (const char* n : {"A", "B", "C", "D", "E"}) AddSample(File.get(), n);
  auto selection = [&] {
    std::string s;
    for (TVXObj* c : File->GetChildList()) s += c->IsFlagSet(ofSelected) ? '1' : '0';
    return s;
  };
  struct TStep {
    int Index;
    uint32_t Shift;
    const char* After;
  } steps[] = {
      {1, 0, "01000"},        // a click selects one
      {3, 0, "00010"},        // another click moves it
      {1, vsCtrl, "01010"},   // ctrl adds
      {3, vsCtrl, "01000"},   // ctrl toggles
      {4, vsShift, "01111"},  // shift: from the first other selected to here
      {0, vsShift, "11000"},
      {0, 0, "00000"},        // click on the only selected one toggles it off
      {2, vsShift, "00100"},  // shift with no other selected toggles
      {9, 0, "00100"},        // outside the list: nothing
  };
  for (const TStep& s : steps) {
    File->ToggleSelectChild(s.Index, s.Shift);
    EXPECT_EQ(selection(), s.After) << s.Index << "/" << s.Shift;
  }
  EXPECT_EQ(File->ChildWithFlagCount(ofSelected), 1);
  int i = -1;
  EXPECT_TRUE(File->ChildWithFlagNext(ofSelected, i));
  EXPECT_EQ(i, 2);
  EXPECT_FALSE(File->ChildWithFlagNext(ofSelected, i));
}

TEST_F(TVXObjTest, BrowsableFollowsUserModeAndBrowseKinds) {
  TTstSample* s = AddSample(File.get(), "S");
  TVXObj* c = s->Add(CHR);
  EXPECT_FALSE(c->IsFlagSet(ofBrowsable));
  UserMode = VXRecTyp::umSysop;
  EXPECT_TRUE(c->IsFlagSet(ofBrowsable));
  EXPECT_TRUE(File->IsFlagSet(ofBrowsable));
  UserMode = VXRecTyp::umUser;
  c->SetFlag(ofUserVisible, true);
  EXPECT_TRUE(c->IsFlagSet(ofBrowsable));
  s->GetObjDesc()->UpdateBrowseChildRecIDs("SMPID");  // the sample shows only SMP children now
  EXPECT_FALSE(c->IsFlagSet(ofBrowsable));
  EXPECT_TRUE(c->IsFlagSet(ofUserVisible));
  s->GetObjDesc()->UpdateBrowseChildRecIDs("CHR");
  EXPECT_TRUE(c->IsFlagSet(ofBrowsable));
  s->GetObjDesc()->UpdateBrowseChildRecIDs("");
  EXPECT_TRUE(s->IsChildRecID(CHR));
  EXPECT_FALSE(s->IsChildRecID(SMP));
  TVXObj* browse = nullptr;
  EXPECT_TRUE(s->GetBrowseChild(browse));
  EXPECT_EQ(browse, c);
}

// ---------------------------------------------------------------------------------------
// Search

class TVXObjSearchTest : public TVXObjTest {
 protected:
  // VXF: S1 (CHR 1, CHR 2 (CHR 3)), S2 (CHR 1), MET (STP a, STP b)
  void SetUp() override {
    TVXObjTest::SetUp();
    S1 = AddSample(File.get(), "S1");
    C11 = S1->Add(CHR);
    C11->SetRecName("1");
    C12 = S1->Add(CHR);
    C12->SetRecName("2");
    C123 = C12->Add(CHR);
    C123->SetRecName("3");
    S2 = AddSample(File.get(), "S2");
    C21 = S2->Add(CHR);
    C21->SetRecName("1");
    M = File->Add(MET);
    M->SetName("Meth");
    for (const char* l : {"a", "b"}) static_cast<TTstStep*>(M->Add(STP))->FLabel = l;
  }
  TVXObj *S1, *C11, *C12, *C123, *S2, *C21, *M;
};

TEST_F(TVXObjSearchTest, FindObjOptionsChooseStartAndDepth) {
  struct TCase {
    TVXObj* From;
    TVXRecID ID;
    int Options;
    std::string Name;
    TVXObj* Expected;
  } cases[] = {
      {S1, SMP, 0, "", S1},                         // the start object is a candidate
      {S1, SMP, foSkipStart, "", nullptr},          // ... unless skipped
      {S1, CHR, 0, "3", C123},                      // depth first, any depth
      {S1, CHR, foSkipStart | foDirectChildren, "3", nullptr},
      {S1, CHR, foSkipStart | foDirectChildren, "2", C12},
      {C123, SMP, foTopOwner, "S2", S2},            // from the top
      {C11, CHR, foOwner | foDirectChildren, "2", C12},
      {S2, CHR, 0, "1", C21},
      {File.get(), CHR, 0, "1", C11},
  };
  for (const TCase& c : cases) {
    TVXObj* found = nullptr;
    EXPECT_EQ(c.From->FindObj(c.ID, c.Options, found, c.Name), c.Expected != nullptr);
    EXPECT_EQ(found, c.Expected);
  }
  // Find next: every match once, in depth-first order, then false with Found cleared.
  std::vector<TVXObj*> seen;
  TVXObj* found = nullptr;
  while (File->FindObj(CHR, foNext, found)) seen.push_back(found);
  EXPECT_EQ(seen, (std::vector<TVXObj*>{C11, C12, C123, C21}));
  EXPECT_EQ(found, nullptr);
}

TEST_F(TVXObjSearchTest, ObjectPathsWithKindsFieldsQuotesAndOwners) {
  auto* steps = static_cast<TTstStep*>(M->GetChild(0));
  steps->FLabel = "x.y:z=1";
  struct TCase {
    TVXObj* From;
    std::string Path;
    TVXObj* Expected;
  } cases[] = {
      {File.get(), "SMP:", S1},                      // the first of the kind, depth first
      {File.get(), "CHR:", C11},
      {File.get(), "S2", S2},                        // a plain value: the name field, any depth
      {File.get(), "3", C123},
      {File.get(), "SMP:SampleName=S2.CHR:1", C21},  // kind, field, value, then below it
      {File.get(), "SMP:S1.CHR:2", C12},
      {File.get(), "SMP:S1.CHR:3", nullptr},         // a kind step whose value differs ends its branch
      {File.get(), "CHR:3", nullptr},
      {File.get(), "SMP:Volume=10", S1},             // any field by its user value
      {File.get(), "Name=Meth", nullptr},            // a field step constrains this object only
      {M, "Name=Meth", M},
      {M, "STP:\"x.y:z=1\"", steps},                 // quoted value with . : =
      {File.get(), "MET:.STP:b", nullptr},           // an empty value takes the rest as value
      {File.get(), "MET:Name=", M},                  // a field with an empty value matches any
      {C12, "..CHR:1", C11},                         // the owner resolves the rest
      {C123, "..", C12},
      {C123, "/SMP:S2", S2},                         // "/" goes to the top
      {C123, "/", File.get()},
      {File.get(), "SMP:S3", nullptr},
  };
  for (const TCase& c : cases) {
    TVXObj* found = nullptr;
    EXPECT_EQ(c.From->FindByVXObjPath(c.Path, 0, found), c.Expected != nullptr) << c.Path;
    if (c.Expected) {
      EXPECT_EQ(found, c.Expected) << c.Path;
    }
  }
  // The top's file class got each "/" path once: the base does not hand it to itself again.
  EXPECT_EQ(File->SlashPaths, 2);
  // Name=A on an object named B fails without looking at its children.
  S1->SetName("B");
  C11->SetName("A");
  TVXObj* found = nullptr;
  EXPECT_FALSE(S1->FindByVXObjPath("Name=A", 0, found));
  EXPECT_TRUE(S1->FindByVXObjPath("CHR:Name=A", 0, found));
  EXPECT_EQ(found, C11);
  // Through the keeper, from anywhere.
  VXFKeeper()->CheckIn(File.get());
  EXPECT_EQ(VXFKeeper()->CheckIn(File.get()), VXFKeeper()->Count() - 1);
  found = nullptr;
  EXPECT_TRUE(VXFKeeper()->FindByVXObjPath("SMP:S2.CHR:1", 0, found));
  EXPECT_EQ(found, C21);
  const int kept = VXFKeeper()->Count();
  File.reset();  // a kept file object that dies leaves the keeper
  EXPECT_EQ(VXFKeeper()->Count(), kept - 1);
}

TEST(ParsePathStep, SplitsOneStepOrNamesTheErrorAndWhere) {
  struct {
    const char* Path;
    const char* RecID;  // nullptr: no "RecID:"
    const char* Field;  // nullptr: no "Field="
    const char* Value;
    const char* Rest;
    int Error;
    const char* ErrorText;
  } cases[] = {
      {"S12", nullptr, nullptr, "S12", "", 0, ""},
      {"SMP:", "SMP", nullptr, "", "", 0, ""},
      {"SMP:Name=S12.CHR:3", "SMP", "Name", "S12", "CHR:3", 0, ""},
      {"Name=", nullptr, "Name", "", "", 0, ""},
      {"A.B.C", nullptr, nullptr, "A", "B.C", 0, ""},
      {"\"A.B\".X", nullptr, nullptr, "A.B", "X", 0, ""},
      {"STP:\"x.y:z=1\"", "STP", nullptr, "x.y:z=1", "", 0, ""},
      {"MET:.STP:b", "MET", nullptr, "STP:b", "", 0, ""},  // no value of its own: the rest is the value
      {"F=\"\".X", nullptr, "F", "X", "", 0, ""},
      {"a=b=c", nullptr, "a", "b=c", "", 0, ""},          // one field name; "=" later is value text
      {"x:y:z", "x", nullptr, "y:z", "", 0, ""},
      {"AB\"C\".D", nullptr, nullptr, "", "", erPathSyntax, "AB\"C\".D"},  // a quote inside the value
      {"SMP:N=v\"", "SMP", "N", "", "", erPathSyntax, "v\""},
      {"\"open", nullptr, nullptr, "", "", erPathStep, "\"open"},             // no closing quote
      {"N=\"A\"B.C", nullptr, "N", "A", "", erPathStep, "B.C"},                // closing quote, then not "."
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    const TPathStep step = ParsePathStep(c.Path);
    EXPECT_EQ(step.Error, c.Error);
    EXPECT_EQ(step.ErrorText, c.ErrorText);
    if (c.Error != 0) continue;
    EXPECT_EQ(step.HasRecID, c.RecID != nullptr);
    EXPECT_EQ(step.RecID, c.RecID ? c.RecID : "");
    EXPECT_EQ(step.HasField, c.Field != nullptr);
    EXPECT_EQ(step.Field, c.Field ? c.Field : "");
    EXPECT_EQ(step.Value, c.Value);
    EXPECT_EQ(step.Rest, c.Rest);
  }
}

// ---------------------------------------------------------------------------------------
// Sorting

TEST_F(TVXObjTest, SortByFieldComparesByKindAndMinusOneRemovesTheComparison) {
  struct TRow {
    int32_t Vol;
    double Ratio;
    const char* File;
  } rows[] = {{3, 2.5, "b"}, {1, NAN, "c"}, {2, -1, "a"}};
  for (const TRow& r : rows) {
    auto* x = static_cast<TTstValues*>(File->Add(VAL));
    x->FVol = r.Vol;
    x->FRatio = r.Ratio;
    x->FFile = r.File;
  }
  TVXObj* plain = File->Add(NOD);  // no fields: compares lowest
  TOwned<TTstUser> u = NewUser("U", File.get());
  File->SetActiveChild(File->GetChild(0));  // the field index is checked against this child
  auto order = [&](auto Get) {
    std::vector<std::string> out;
    for (TVXObj* c : File->GetChildList())
      out.push_back(c == plain ? "-" : Get(static_cast<TTstValues*>(c)));
    return out;
  };
  File->SortByField(vVol);
  EXPECT_EQ(order([](TTstValues* x) { return std::to_string(x->FVol); }), (std::vector<std::string>{"-", "1", "2", "3"}));
  File->SortByField(vRatio);  // NaN lowest among the floats
  EXPECT_EQ(order([](TTstValues* x) { return std::to_string(x->FVol); }), (std::vector<std::string>{"-", "1", "2", "3"}));
  File->SortByField(vFile);  // texts
  EXPECT_EQ(order([](TTstValues* x) { return x->FFile; }), (std::vector<std::string>{"-", "a", "b", "c"}));
  EXPECT_EQ(u->Count(ncSorted), 3);

  // The comparison needs the owner.
  TVXObjCompare cmp = File->GetSortProc();
  ASSERT_NE(cmp, nullptr);
  TOwned<TVXObj> r1(TVXObj::Create(nullptr, VXR)), r2(TVXObj::Create(nullptr, VXR));
  EXPECT_EQ(ErrorOf([&] { cmp(r1.get(), r2.get()); }), "VXR 4029 ChildCompareField");

  // -1 removes the field comparison, and so does an index beyond the active child's fields.
  File->SortByField(-1);
  EXPECT_EQ(File->GetSortProc(), nullptr);
  File->SortByField(vVol);
  EXPECT_EQ(u->Count(ncSorted), 4);
  File->SetActiveChild(plain);
  File->SortByField(vRatio);
  EXPECT_EQ(File->GetSortFieldIndex(), -1);
  EXPECT_EQ(File->GetSortProc(), nullptr);
  File->Sort();  // no comparison left: nothing happens
  EXPECT_EQ(u->Count(ncSorted), 4);
  File->SetFlag(ofSorted, true);
  File->Sort();  // by sort text now, equal for all
  EXPECT_EQ(u->Count(ncSorted), 5);
  EXPECT_EQ(File->GetActiveChild(), plain);
  u->Obj = nullptr;
  File->UserUnregister(u.get());
}

// ---------------------------------------------------------------------------------------
// Field values

TEST_F(TVXObjTest, UserValuesScaleStripAndConvert) {
  auto* v = static_cast<TTstValues*>(File->Add(VAL));
  TVXObjFields& f = *v->GetFields();
  struct TCase {
    int Field;
    std::string UsrIn;
    std::string Stored;
    std::string UsrOut;
  } cases[] = {
      {vVol, "2.5", "250", "2.5"},
      {vVol, "4.35", "435", "4.35"},  // 434.99999999999994 rounds to 435
      {vVol, "0.015", "2", "0.02"},   // 1.5: halves to even
      {vVol, "0.025", "2", "0.02"},   // 2.5: halves to even
      {vAmount, "2.5", "2500", "2.50"},
      {vRatio, "0.435", "435", "0.435"},
      {vDet, "Detector", "dtDetector", "Detector"},
      {vFile, "/data/methods/m1.met", "m1", "m1"},
      {vFile, "/other/m2.met", "/other/m2", "/other/m2"},  // not below DefDir: as given, less DefExt
      {vCode, "plain", "plain", "plain"},
  };
  for (const TCase& c : cases) {
    f[c.Field]->SetUsrValue(c.UsrIn);
    if (c.Field == vFile && c.Stored == "m1") {
      EXPECT_EQ(f[vFile]->GetAsFullFileName(), "/data/methods/m1.met");
    }
    EXPECT_EQ(f[c.Field]->GetValue(), c.Stored) << c.UsrIn;
    EXPECT_EQ(f[c.Field]->GetUsrValue(), c.UsrOut) << c.UsrIn;
  }
  // The strip prefix is for users only.
  UserMode = VXRecTyp::umSysop;
  EXPECT_EQ(f[vDet]->GetUsrValue(), "dtDetector");
  f[vDet]->SetUsrValue("dtPump");
  EXPECT_EQ(v->FDet, dtPump);
  UserMode = VXRecTyp::umUser;

  // Packed file date-times.
  const SysUtils::TDateTime when = DateTime::EncodeDate(2021, 3, 4) + DateTime::EncodeTime(5, 6, 8, 0);
  f[vStamp]->SetUsrValue(DateTime::DateTimeToStr(when));
  EXPECT_EQ(v->FStamp, DateTime::DateTimeToFileDate(when));
  EXPECT_EQ(f[vStamp]->GetUsrValue(), DateTime::DateTimeToStr(when));
  v->FStamp = 0;
  EXPECT_EQ(f[vStamp]->GetUsrValue(), "");
  EXPECT_THROW(f[vVol]->SetUsrValue("abc"), SysUtils::EConvertError);

  // Handlers replace the conversion.
  f[vCode]->OnGetUsrValue = TOnGetSetUsrValue(
      [](void*, const std::string& s) -> std::string { return "<" + s + ">"; }, nullptr);
  EXPECT_EQ(f[vCode]->GetUsrValue(), "<plain>");
  EXPECT_EQ(v->GetFieldUsrValue(vCode), "<plain>");
  f[vCode]->OnSetUsrValue = TOnGetSetUsrValue([](void*, const std::string& s) -> std::string { return s + "!"; }, nullptr);
  f[vCode]->SetUsrValue("a");
  EXPECT_EQ(v->FCode, "a!");

  // Float fields accept "," and "." as typed.
  f[vGain]->SetValue("1,5");
  EXPECT_EQ(v->FGain, 1.5f);
}

TEST_F(TVXObjTest, ColoursMethodsAndTheNotifyingHelpers) {
  auto* v = static_cast<TTstValues*>(File->Add(VAL));
  TVXObjFields& f = *v->GetFields();
  TOwned<TTstUser> u = NewUser("U", v);

  // An ffMethod field keeps its handler in an action.
  int runs = 0;
  System::TNotifyEvent handler([](void* d, System::TObject*) { ++*static_cast<int*>(d); }, &runs);
  EXPECT_FALSE(f[vRun]->GetMethod().Assigned());
  f[vRun]->SetMethod(handler.Method());
  EXPECT_EQ(f[vRun]->GetMethod(), handler.Method());
  EXPECT_TRUE(f[vRun]->GetAction()->Execute());
  EXPECT_EQ(runs, 1);
  f[vVol]->SetMethod(handler.Method());  // not a method field
  EXPECT_EQ(f[vVol]->GetAction(), nullptr);

  f[vVol]->UpdateNow();
  EXPECT_EQ(u->Count(ncUpdateNow), 1);

  // Folder and file selection through the interaction provider.
  Interaction::TScriptedProvider provider;
  Interaction::TProviderScope scope(provider);
  provider.AnswerFolderDialog({true, "/data/run1"}).Cancel(Interaction::qkFolderDialog);
  provider.AcceptFile("/data/methods/m7.met").Cancel(Interaction::qkFileDialog);
  f[vDir]->DoDirSelect();
  EXPECT_EQ(v->FDir, "/data/run1/");
  EXPECT_EQ(u->Count(ncDirSelected), 1);
  f[vDir]->DoDirSelect();  // cancelled
  EXPECT_EQ(u->Count(ncDirSelected), 1);
  f[vFile]->DoFieldFileNameOpenSelect();
  EXPECT_EQ(v->FFile, "m7");
  EXPECT_EQ(u->Count(ncFileNameSelected), 1);
  f[vFile]->DoFieldFileNameOpenSelect();
  EXPECT_EQ(u->Count(ncFileNameSelected), 1);
  const auto q = provider.Questions();
  ASSERT_EQ(q.size(), 4u);
  EXPECT_EQ(q[0].FolderDialog.Title, "Data folder");
  EXPECT_EQ(q[0].FolderDialog.InitialDir, "");
  EXPECT_EQ(q[1].FolderDialog.InitialDir, "/data/run1/");
  EXPECT_EQ(q[2].FileDialog.Title, "Method file");
  EXPECT_EQ(q[2].FileDialog.Filter, "Methods|*.met");
  EXPECT_EQ(q[2].FileDialog.FileName, "");
  EXPECT_EQ(q[2].FileDialog.InitialDir, "/data/methods");
  EXPECT_EQ(q[3].FileDialog.FileName, "/data/methods/m7.met");
  EXPECT_EQ(q[3].FileDialog.InitialDir, "");
  EXPECT_TRUE(q[2].FileDialog.Options.Contains(Interaction::ofFileMustExist));

  VXRecTyp::TColor pen = 7, brush = 8;
  f[vDet]->DoGetColor(0, pen, brush);  // no colours for the field: unchanged
  EXPECT_EQ(pen, 7);
  EXPECT_EQ(brush, 8);
  u->Obj = nullptr;
  v->UserUnregister(u.get());
}

TEST_F(TVXObjTest, VXEnumNamesComeFromTheSourceHeldByHandle) {
  TTstSample* src = AddSample(File.get(), "Src");
  for (const char* n : {"C1", "C2"}) src->Add(CHR)->SetRecName(n);
  auto* v = static_cast<TTstValues*>(File->Add(VAL));
  TOwned<TTstUser> u = NewUser("U", v);
  Classes::TStringList* names = Classes::TStringList::Create();
  TOwned<Classes::TStringList> hold(names);

  v->SetValuesSourceField("Src", src);
  EXPECT_NE(v->FSrcPtr, 0);
  EXPECT_EQ(v->GetValuesSourceField("Src"), src);
  // The children of the source have no field "Src": an empty list, but the source is found.
  v->FillVXEnumNames(vSrc, names);
  EXPECT_EQ(names->Count(), 0);
  EXPECT_EQ(u->Count(ncValuesSourceNeeded), 1);

  // A number that names no live object is no reference.
  const int32_t handle = v->FSrcPtr;
  src->Free();
  EXPECT_EQ(TVXObj::FindVXObjByHandle(handle), nullptr);
  EXPECT_EQ(v->GetValuesSourceField("Src"), nullptr);
  v->FSrcPtr = handle + 1;
  EXPECT_EQ(v->GetValuesSourceField("Src"), nullptr);
  EXPECT_EQ(ErrorOf([&] { v->FillVXEnumNames(vSrc, names); }), "VAL 4025 TVXObj.FillVXEnumNames Src");

  // The keeper's search for the source kind becomes the descriptor's values source.
  auto* other = static_cast<TTstValues*>(File->Add(VAL));
  TTstSample* s2 = AddSample(File.get(), "S2");
  (void)s2;
  other->FSrc = "first";
  // Values of the children named like the field: a sample whose children are VAL objects.
  TTstSample* holder = AddSample(File.get(), "Holder");
  (void)holder;
  VXFKeeper()->CheckIn(File.get());
  v->FSrcPtr = 0;
  v->FillVXEnumNames(vSrc, names);  // finds the first SMP: S2 (no VAL children)
  EXPECT_EQ(v->GetObjDesc()->GetField(vSrc)->GetValuesSource(), s2);
  VXFKeeper()->CheckOut(File.get());
  u->Obj = nullptr;
  v->UserUnregister(u.get());
}

// ---------------------------------------------------------------------------------------
// Copying

TEST_F(TVXObjTest, AssignCopiesEveryFieldAfterALongTextSetSinceCounting) {
  TTstSample* src = AddSample(File.get(), "Src");
  src->SetFlag(ofHasChildren, true);
  src->FVolume = 7;
  src->FNote = std::string(300, 'n');  // FieldsLen counted before this is now stale
  src->FConc = 1.25;
  src->FKind = dtPump;
  src->SetOptions(9);
  src->Add(CHR)->SetRecName("kid");
  TTstSample* dst = AddSample(File.get(), "Dst");
  dst->Assign(src);
  EXPECT_EQ(dst->GetRecName(), "Src");
  EXPECT_EQ(dst->FVolume, 7);
  EXPECT_EQ(dst->FNote, src->FNote);
  EXPECT_EQ(dst->FConc, 1.25);  // after the long text: still copied
  EXPECT_EQ(dst->FKind, dtPump);
  EXPECT_EQ(dst->GetOptions(), 9);
  EXPECT_EQ(dst->GetFieldsLen(), 78 + 300);
  ASSERT_EQ(dst->GetChildCount(), 1);
  EXPECT_EQ(dst->GetChild(0)->GetRecName(), "kid");
  EXPECT_EQ(dst->GetChild(0)->ClassType(), TTstChrom::StaticClass());

  // Assigning an object to itself keeps its children.
  dst->Assign(dst);
  EXPECT_EQ(dst->GetChildCount(), 1);
  // Assigning a descendant: copied before the old children go.
  TVXObj* kid = dst->GetChild(0);
  kid->Add(CHR)->SetRecName("grandkid");
  dst->Assign(kid);
  ASSERT_EQ(dst->GetChildCount(), 1);
  EXPECT_EQ(dst->GetChild(0)->GetRecName(), "grandkid");
  EXPECT_EQ(dst->GetRecName(), "kid");  // other record ID: the properties of the same name

  // Other record ID: properties by name as text.
  auto* chr = static_cast<TTstChrom*>(src->GetChild(0));
  chr->Assign(src);  // from its own owner: the children as they were
  EXPECT_EQ(chr->FVolume, 7);
  EXPECT_EQ(chr->GetRecName(), "Src");
  ASSERT_EQ(chr->GetChildCount(), 1);
  EXPECT_EQ(chr->GetChild(0)->GetRecName(), "kid");
  EXPECT_EQ(chr->GetChild(0)->GetChildCount(), 0);
  EXPECT_EQ(src->GetChildCount(), 1);  // the working copy is gone
  EXPECT_THROW(src->Assign(static_cast<Classes::TPersistent*>(nullptr)), SysUtils::EConvertError);
}

std::vector<std::string> ChildNames(TVXObj* Obj) {
  std::vector<std::string> names;
  for (TVXObj* c : Obj->GetChildList()) names.push_back(c->GetRecName());
  return names;
}

TEST_F(TVXObjTest, AssigningThroughTheClipboardCopiesObjectsBetweenObjects) {
  Clipbrd::Clipboard()->Clear();
  TTstSample* s1 = AddSample(File.get(), "S1");
  s1->FVolume = 7;
  s1->FNote = "first";
  s1->Add(CHR)->SetRecName("c1");
  s1->Add(CHR)->SetRecName("c2");
  TTstSample* s2 = AddSample(File.get(), "S2");
  s2->Add(CHR)->SetRecName("own");
  TOwned<TTstUser> user = NewUser("", s2);
  const int updatesBefore = user->Count(ncObjUpdated);

  s1->AssignTo(Clipbrd::Clipboard());
  ASSERT_TRUE(ClipboardHasObjects());
  EXPECT_EQ(Clipbrd::GetClipboardFormatName(VXObjClipboardFormat()), "VXObjFormat");
  // Into an object of the same kind: its children are added to the object's own, the
  // object keeps its fields, and its users hear of it once.
  s2->Assign(Clipbrd::Clipboard());
  EXPECT_EQ(ChildNames(s2), (std::vector<std::string>{"own", "c1", "c2"}));
  EXPECT_EQ(s2->GetRecName(), "S2");
  EXPECT_EQ(s2->GetChild(1)->ClassType(), TTstChrom::StaticClass());
  EXPECT_EQ(user->Count(ncObjUpdated) - updatesBefore, 1);
  // Into an object of another kind: a new child, the copy with its fields and children.
  File->Assign(Clipbrd::Clipboard());
  ASSERT_EQ(File->GetChildCount(), 3);
  auto* copy = dynamic_cast<TTstSample*>(File->GetChild(2));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetRecName(), "S1");
  EXPECT_EQ(copy->FVolume, 7);
  EXPECT_EQ(copy->FNote, "first");
  EXPECT_EQ(ChildNames(copy), (std::vector<std::string>{"c1", "c2"}));
  // With selected children only those are copied.
  s1->GetChild(1)->SetFlag(ofSelected, true);
  s1->AssignTo(Clipbrd::Clipboard());
  TTstSample* s3 = AddSample(File.get(), "S3");
  s3->Assign(Clipbrd::Clipboard());
  EXPECT_EQ(ChildNames(s3), (std::vector<std::string>{"c2"}));
}

TEST_F(TVXObjTest, AssigningThroughTheClipboardFailsClearly) {
  Clipbrd::Clipboard()->Clear();
  TTstSample* s = AddSample(File.get(), "S");
  s->Add(CHR);
  // An empty clipboard: the file object declines and the assignment is not possible.
  EXPECT_FALSE(ClipboardToObj(s));
  EXPECT_THROW(s->Assign(Clipbrd::Clipboard()), SysUtils::EConvertError);
  EXPECT_EQ(s->GetChildCount(), 1);
  // No file object above: neither way goes, and the clipboard stays empty.
  TOwned<TVXObj> lone(TVXObj::Create(nullptr, VXR));
  EXPECT_EQ(ErrorOf([&] { lone->AssignTo(Clipbrd::Clipboard()); }), "VXR 4010 GetTopOwner");
  EXPECT_FALSE(ClipboardHasObjects());
  EXPECT_EQ(ErrorOf([&] { lone->Assign(Clipbrd::Clipboard()); }), "VXR 4010 GetTopOwner");
  // Anything other than the clipboard or an object: the component's own error.
  TOwned<Classes::TStringList> list(Classes::TStringList::Create());
  EXPECT_THROW(s->AssignTo(list.get()), SysUtils::EConvertError);
  // Malformed blocks: a record longer than the block, a FieldsLen below the header. The
  // records before the bad one stay.
  for (const uint32_t fieldsLen : {400u, 12u}) {
    SCOPED_TRACE(fieldsLen);
    TTstSample* into = AddSample(File.get(), "Into");
    TVXObj* good = s->GetChild(0);
    good->SetRecName("Good");
    good->CountFieldsLen(true);
    TOwned<Classes::TMemoryStream> block(Classes::TMemoryStream::Create());
    VXObjVXF::TStreamOptions options{};
    VXObjVXF::SaveToStream(good, *block, options);
    uint8_t header[VXRecTyp::VXRecHeaderLen] = {};
    VXRecUtl::SetRecUInt32(header, VXRecTyp::rhRecID, SMP);
    VXRecUtl::SetRecUInt32(header, VXRecTyp::rhFieldsLen, fieldsLen);
    block->WriteBuffer(header, sizeof header);
    ASSERT_EQ(Cliputl::StreamToClip(VXObjClipboardFormat(), block.get()), 0);
    EXPECT_EQ(ErrorOf([&] { into->Assign(Clipbrd::Clipboard()); }), "SMP 4009 ClipboardToObj");
    EXPECT_EQ(ChildNames(into), (std::vector<std::string>{"Good"}));
  }
}

TEST_F(TVXObjTest, CloneKeepsTheClassItsFieldsAndJoinsTheOwner) {
  TTstSample* s = AddSample(File.get(), "S");
  auto* c = static_cast<TTstChrom*>(s->Add(CHR));
  c->SetFlag(ofHasChildren, true);
  c->SetRecName("C");
  c->FArea = 2.5f;
  c->FVolume = 3;
  c->Add(CHR)->SetRecName("inner");
  TVXObj* clone = c->Clone();
  EXPECT_EQ(clone->ClassType(), TTstChrom::StaticClass());
  EXPECT_EQ(static_cast<TTstChrom*>(clone)->FArea, 2.5f);
  EXPECT_EQ(static_cast<TTstChrom*>(clone)->FVolume, 3);
  EXPECT_EQ(clone->GetRecName(), "C");
  EXPECT_EQ(clone->GetOwnerObj(), s);
  ASSERT_EQ(s->GetChildCount(), 2);
  EXPECT_EQ(s->GetChild(1), clone);
  ASSERT_EQ(clone->GetChildCount(), 1);
  EXPECT_EQ(clone->GetChild(0)->GetRecName(), "inner");
  // A file object clones without an owner.
  TOwned<TVXObj> fileClone(File->Clone());
  EXPECT_EQ(fileClone->ClassType(), TTstFile::StaticClass());
  EXPECT_EQ(fileClone->GetChildCount(), 1);
}

// ---------------------------------------------------------------------------------------
// Texts, windows and hooks

class TGerman : public Links::TTranslator {
 public:
  std::string Translate(const std::string& Text) override {
    if (Text == "Translated kind") return "Uebersetzte Art";
    if (Text == "Only TVXFObj.CreateObj should be used.") return "Nur TVXFObj.CreateObj verwenden.";
    if (Text == "Nix") return "Nichts";
    return Text;
  }
};

class TTstUi : public TVXObjUi {
 public:
  TVXObj* SeenCurrent = nullptr;
  bool DirSelect(const std::string&, std::string& Dir) override {
    Dir = "/picked";
    return true;
  }
  void PrintOptionsEdit(TVXObj*) override { SeenCurrent = TakeCurVXObj(); }
  std::string FitCaptionText(System::TObject*, const std::string& Text) override { return "..." + Text.substr(Text.size() - 3); }
};

TEST_F(TVXObjTest, WindowCaptionWalksUpToTheFileAndTranslates) {
  TVXObj* m = File->Add(MET);
  auto* st = static_cast<TTstStep*>(m->Add(STP));
  st->FTime = 5;
  st->FLabel = "first";
  File->SetFileName("methods/m1.MET");
  std::string caption;
  st->GetWindowCaption(nullptr, caption);
  EXPECT_EQ(caption, "methods/m1.MET:Method/Step");
  st->SetOnGetWindowCaption(TOnGetWindowCaption([](void*, std::string& c) { c += " *"; }, nullptr));
  st->GetWindowCaption(nullptr, caption);
  EXPECT_EQ(caption, "methods/m1.MET:Method/Step *");
  EXPECT_EQ(st->GetBrowseLine(), " 5 first");

  TTstUi ui;
  InstallVXObjUi(&ui);
  m->GetWindowCaption(nullptr, caption);
  EXPECT_EQ(caption, "...MET:Method");
  m->PrintOptionsEdit();
  EXPECT_EQ(ui.SeenCurrent, m);
  EXPECT_EQ(CurVXObj, nullptr);
  RemoveVXObjUi(&ui);
  EXPECT_THROW(TakeCurVXObj(), EEmptyCurVXObj);
}

TEST_F(TVXObjTest, WindowCaptionShortensTheFileNameToTheFormsCaptionRoom) {
  TVXObj* m = File->Add(MET);
  TOwned<Forms::TForm> form(Forms::TForm::Create(nullptr));
  form->SetWidth(260);
  Graphics::TCanvas measure;
  measure.Font()->Assign(form->Font());
  measure.Font()->SetStyle(Graphics::TFontStyles{Graphics::fsBold});
  const int room = 260 - 4 * Controls::GetSystemMetrics(Controls::SM_CYCAPTION);
  struct {
    const char* FileName;
    const char* Expected;  // nullptr: "..." and the longest end that fits
  } cases[] = {
      {"m1.MET", "m1.MET"},  // fits: whole
      {"methods/a/very/long/list/of/folders/down/to/m1.MET", nullptr},
      {"Averyveryveryveryveryverylongmethodfilename_with_more_text_at_its_end.MET", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FileName);
    File->SetFileName(c.FileName);
    std::string caption;
    m->GetWindowCaption(form.get(), caption);
    const std::string tail = ":Method";
    ASSERT_GT(caption.size(), tail.size());
    ASSERT_EQ(caption.substr(caption.size() - tail.size()), tail);
    const std::string name = caption.substr(0, caption.size() - tail.size());
    if (c.Expected) {
      EXPECT_EQ(name, c.Expected);
      continue;
    }
    const std::string full = c.FileName;
    ASSERT_EQ(name.substr(0, 3), "...");
    const std::string kept = name.substr(3);
    EXPECT_EQ(full.substr(full.size() - kept.size()), kept);  // the end of the name
    EXPECT_LE(measure.TextWidth(name), room);
    // One more character of the name would not fit.
    EXPECT_GT(measure.TextWidth("..." + full.substr(full.size() - kept.size() - 1)), room);
  }
  // Folders go whole while they can: the kept end starts at a separator.
  File->SetFileName("methods/sub/" + std::string(20, 'x') + "/m1.MET");
  form->SetWidth(4 * Controls::GetSystemMetrics(Controls::SM_CYCAPTION) + measure.TextWidth(".../m1.MET") + 2);
  std::string caption;
  m->GetWindowCaption(form.get(), caption);
  EXPECT_EQ(caption, ".../m1.MET:Method");
}

TEST_F(TVXObjTest, FileNameChangesAreToldToTheObjectAndItsChildren) {
  TTstSample* s = AddSample(File.get(), "S");
  TOwned<TTstUser> fu = NewUser("F", File.get());
  TOwned<TTstUser> su = NewUser("S", s);
  File->SetFileName("a.VXF");
  File->SetFileName("a.VXF");
  EXPECT_EQ(fu->Count(ncFileNameChanged), 1);
  EXPECT_EQ(su->Count(ncFileNameChanged), 1);
  EXPECT_EQ(File->GetRelFileName(), "a");
  fu->Obj = su->Obj = nullptr;
  File->UserUnregister(fu.get());
  s->UserUnregister(su.get());
}

TEST(TVXObjTranslation, CaptionsAndMessagesPassThroughTheTranslationLink) {
  TGerman german;
  Links::InstallTranslator(&german);
  struct TRemove {
    TGerman* G;
    ~TRemove() { Links::RemoveTranslator(G); }
  } remove{&german};
  TOwned<TTstFile> file(TTstFile::Create(nullptr, VXF));
  TVXObj* t = file->Add(TRN);
  EXPECT_EQ(t->GetClassCaption(), "Uebersetzte Art");
  std::string caption;
  t->GetWindowCaption(nullptr, caption);
  EXPECT_EQ(caption, ":Uebersetzte Art");
  TOwned<TVXObj> root(TVXObj::Create(nullptr, VXR));
  root->SetFlag(ofHasChildren, true);
  EXPECT_EQ(ErrorOf([&] { root->Add(SMP); }), "VXR 4011 Nur TVXFObj.CreateObj verwenden.");
  EXPECT_EQ(ErrorOf([&] { t->FindField("Nix"); }), "TRN 4019 Nix");  // names stay as they are
}

TEST(TVXObjGlobals, StartWithTheirDefaults) {
  EXPECT_EQ(UserMode, VXRecTyp::umUser);
  EXPECT_EQ(RepFrmDir, "RepFrm");
  EXPECT_FALSE(FLogUsersNotify);
  EXPECT_FALSE(FLogUserRegUnreg);
  EXPECT_EQ(CurVXObj, nullptr);
}

TEST_F(TVXObjTest, HandlesNameLiveObjectsOnly) {
  TVXObj* a = File->Add(NOD);
  TVXObj* b = File->Add(NOD);
  const int32_t ha = a->GetVXObjHandle(), hb = b->GetVXObjHandle();
  EXPECT_NE(ha, 0);
  EXPECT_NE(ha, hb);
  EXPECT_EQ(a->GetVXObjHandle(), ha);
  EXPECT_EQ(TVXObj::FindVXObjByHandle(ha), a);
  EXPECT_EQ(TVXObj::FindVXObjByHandle(0), nullptr);
  a->Free();
  EXPECT_EQ(TVXObj::FindVXObjByHandle(ha), nullptr);
  TVXObj* c = File->Add(NOD);
  EXPECT_NE(c->GetVXObjHandle(), ha);  // never handed out again
}

}  // namespace
