#include "vexalib/objects/VXObjVXF.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vexalib/objects/VXRecTyp.h"
#include "vexalib/objects/VXRecUtl.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa;
using namespace vexa::VXObju;
using namespace vexa::VXObjVXF;
using System::TOwned;
using VXRecTyp::StrToVXRecID;
using VXRecTyp::TVXRecDesc;

constexpr TVXRecID REC = StrToVXRecID("REC");
constexpr TVXRecID DAT = StrToVXRecID("DAT");
constexpr TVXRecID LST = StrToVXRecID("LST");
constexpr TVXRecID ZZZ = StrToVXRecID("ZZZ");
constexpr TVXRecID VXF = VXRecTyp::VXFRecID;

TVXRecDesc RecDesc = [] {
  TVXRecDesc r;
  r.Caption = "Rec";
  r.Flags = ofHasChildren;
  return r;
}();

// Fields A (32-bit integer) and B (long text): record length 48.
class TVRec : public TVXObj {
  VX_CLASS(TVRec, TVXObj);

 public:
  int32_t FA = 0;
  std::string FB;
  static void DeclareProps(TypInfo::TPropDecl<TVRec>& p) {
    p.Prop<&TVRec::FA>("A");
    p.Prop<&TVRec::FB>("B");
  }
  TVXRecDesc* GetVXRecDesc() override { return &RecDesc; }
  std::string GetSortStr() const override { return FB; }
  void DoOnCreate(TVXRecID ID) override {
    inherited::DoOnCreate(ID);
    FB = "init";
  }

 protected:
  using TVXObj::TVXObj;
};

TVXRecDesc DataDesc = [] {
  TVXRecDesc r;
  r.Caption = "Data";
  r.Flags = ofHasChildren | ofDataChild;
  return r;
}();

// A data object with one 16-bit field: record length 42.
class TVData : public TVXObj {
  VX_CLASS(TVData, TVXObj);

 public:
  int16_t FN = 0;
  static void DeclareProps(TypInfo::TPropDecl<TVData>& p) { p.Prop<&TVData::FN>("N"); }
  TVXRecDesc* GetVXRecDesc() override { return &DataDesc; }

 protected:
  using TVXObj::TVXObj;
};

constexpr TVXRecID FDT = StrToVXRecID("FDT");

TVXRecDesc FileDataDesc = [] {
  TVXRecDesc r;
  r.Caption = "File data";
  r.Flags = ofHasRecName | ofHasChildren | ofDataChild | ofDataInFile;
  return r;
}();

// A data object whose data is the file named by its record name (string[8]): length 49.
class TVFileData : public TVXObj {
  VX_CLASS(TVFileData, TVXObj);

 public:
  System::ShortString<8> GetDataName() const { return GetRecStr(VXRecTyp::rhRecName); }
  void SetDataName(const System::ShortString<8>& Value) { SetRecStr(VXRecTyp::rhRecName, Value.View(), 8); }
  static void DeclareProps(TypInfo::TPropDecl<TVFileData>& p) {
    p.Prop<&TVFileData::GetDataName, &TVFileData::SetDataName>("DataName");
  }
  TVXRecDesc* GetVXRecDesc() override { return &FileDataDesc; }

 protected:
  using TVXObj::TVXObj;
};

TVXRecDesc ListDesc = [] {
  TVXRecDesc r;
  r.Caption = "List";
  r.Flags = ofHasChildren | ofSorted;
  return r;
}();

class TVList : public TVXObj {
  VX_CLASS(TVList, TVXObj);

 public:
  TVXRecDesc* GetVXRecDesc() override { return &ListDesc; }

 protected:
  using TVXObj::TVXObj;
};

constexpr TVXRecID RSV = StrToVXRecID("RSV");

// One 32-bit field and storage of its own beyond it: record length 200.
class TVReserved : public TVXObj {
  VX_CLASS(TVReserved, TVXObj);

 public:
  int32_t FA = 0;
  static void DeclareProps(TypInfo::TPropDecl<TVReserved>& p) { p.Prop<&TVReserved::FA>("A"); }
  int32_t GetMinRecLen() const override { return 200; }

 protected:
  using TVXObj::TVXObj;
};

// Any kind it does not know becomes a plain object of that record ID.
class TVFile : public TVXObj {
  VX_CLASS(TVFile, TVXObj);

 public:
  TVXObj* CreateObj(TVXObj* Parent, TVXRecID ID) override {
    switch (ID) {
      case REC: return TVRec::Create(Parent, ID);
      case DAT: return TVData::Create(Parent, ID);
      case LST: return TVList::Create(Parent, ID);
      case FDT: return TVFileData::Create(Parent, ID);
      case RSV: return TVReserved::Create(Parent, ID);
      default: return TVXObj::Create(Parent, ID);
    }
  }

 protected:
  using TVXObj::TVXObj;
};

// Bytes of a record built by hand, little-endian.
struct TBytes {
  std::string B;
  TBytes& I32(int32_t v) {
    for (int k = 0; k < 4; ++k) B += char(uint32_t(v) >> (8 * k));
    return *this;
  }
  TBytes& I16(int16_t v) {
    B += char(uint16_t(v));
    B += char(uint16_t(v) >> 8);
    return *this;
  }
  TBytes& F64(double v) {
    char c[8];
    std::memcpy(c, &v, 8);
    B.append(c, 8);
    return *this;
  }
  TBytes& Str(const std::string& s) {
    B += s;
    return *this;
  }
  TBytes& Header(TVXRecID ID, int32_t RecLen, uint32_t Flags, int32_t DataLen, int32_t FieldsLen, int32_t Options = 0) {
    return I32(ID).I32(RecLen).I32(int32_t(Flags)).F64(CT).F64(MT).I32(DataLen).I32(FieldsLen).I32(Options);
  }
  static constexpr double CT = 46000.25;
  static constexpr double MT = 46001.5;
};

std::string Contents(Classes::TMemoryStream& m) {
  return std::string(static_cast<const char*>(m.Memory()), static_cast<std::size_t>(m.Size()));
}

std::string Save(TVXObj* X, uint32_t Options = 0) {
  TOwned<Classes::TMemoryStream> m(Classes::TMemoryStream::Create());
  TStreamOptions o;
  o.Options = Options;
  SaveToStream(X, *m, o);
  return Contents(*m);
}

// Reads every record of Bytes into File; the number of children read.
int LoadInto(TVXObj* File, const std::string& Bytes) {
  TOwned<Classes::TMemoryStream> m(Classes::TMemoryStream::Create());
  if (!Bytes.empty()) m->WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
  m->SetPosition(0);
  TStreamOptions o;
  TVXObj* obj = nullptr;
  int n = 0;
  while (LoadFromStream(File, *m, o, obj)) ++n;
  EXPECT_EQ(obj, nullptr);
  return n;
}

TOwned<TVFile> NewFile() { return TOwned<TVFile>(TVFile::Create(nullptr, VXF)); }

void Stamp(TVXObj* X, uint32_t Flags, int32_t Options = 0) {
  X->SetFlags(Flags);
  X->SetCreateTime(TBytes::CT);
  X->SetChangeTime(TBytes::MT);
  X->SetOptions(Options);
}

TVRec* AddRec(TVXObj* Parent, int32_t A, const std::string& B) {
  auto* r = dynamic_cast<TVRec*>(Parent->Add(REC));
  r->FA = A;
  r->FB = B;
  return r;
}

constexpr uint32_t fRec = ofHasChildren | ofNew;
constexpr uint32_t fDat = ofHasChildren | ofDataChild | ofNew;

// REC (A 7, B "abc", Options 5) with a child REC (A 1, B ""), then DAT (N -2, data "xyz").
std::string HandBuiltFile() {
  TBytes t;
  t.Header(REC, 48, fRec, 48, 51, 5).I32(7).I32(3).Str("abc");
  t.Header(REC, 48, fRec, 0, 48).I32(1).I32(0);
  t.Header(DAT, 42, fDat, 3, 42).I16(-2).Str("xyz");
  return t.B;
}

TEST(VXFFormat, WriterMatchesTheRecordLayoutByteForByteAndReadsBack) {
  auto file = NewFile();
  TVRec* r = AddRec(file.get(), 7, "abc");
  Stamp(r, fRec, 5);
  TVRec* c = AddRec(r, 1, "");
  Stamp(c, fRec);
  auto* d = dynamic_cast<TVData*>(file->Add(DAT));
  d->FN = -2;
  Stamp(d, fDat);
  d->GetData()->WriteBuffer("xyz", 3);
  file->CountFieldsLen(true);
  const std::string expected = HandBuiltFile();
  EXPECT_EQ(Save(file.get()), expected);

  // A file object cuts the stream where its records end.
  TOwned<Classes::TMemoryStream> m(Classes::TMemoryStream::Create());
  m->WriteBuffer(std::string(300, 'J').data(), 300);
  m->SetPosition(0);
  TStreamOptions o;
  SaveToStream(file.get(), *m, o);
  EXPECT_EQ(Contents(*m), expected);

  auto back = NewFile();
  ASSERT_EQ(LoadInto(back.get(), expected), 2);
  auto* r2 = dynamic_cast<TVRec*>(back->GetChild(0));
  ASSERT_NE(r2, nullptr);
  EXPECT_EQ(r2->FA, 7);
  EXPECT_EQ(r2->FB, "abc");
  EXPECT_EQ(r2->GetOptions(), 5);
  EXPECT_EQ(r2->GetFlags(), fRec);
  EXPECT_EQ(r2->GetCreateTime(), TBytes::CT);
  EXPECT_EQ(r2->GetChangeTime(), TBytes::MT);
  EXPECT_EQ(r2->GetFieldsLen(), 51);
  ASSERT_EQ(r2->GetChildCount(), 1);
  EXPECT_EQ(dynamic_cast<TVRec*>(r2->GetChild(0))->FB, "");
  auto* d2 = dynamic_cast<TVData*>(back->GetChild(1));
  ASSERT_NE(d2, nullptr);
  EXPECT_EQ(d2->FN, -2);
  ASSERT_EQ(d2->GetData()->Size(), 3);
  EXPECT_EQ(Contents(*dynamic_cast<Classes::TMemoryStream*>(d2->GetData())), "xyz");
  back->CountFieldsLen(true);
  EXPECT_EQ(Save(back.get()), expected);
}

// The reader fetches the stream in blocks; each read still leaves the stream right behind
// the record it read, whatever follows (here bytes that are no record), and a data part
// larger than a block arrives whole.
TEST(VXFFormat, EachReadLeavesTheStreamBehindItsRecord) {
  std::string data(200000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7 + i / 251);
  TBytes t;
  t.Header(REC, 48, fRec, 0, 51).I32(7).I32(3).Str("abc");
  const std::size_t first = t.B.size();
  t.Header(DAT, 42, fDat, int32_t(data.size()), 42).I16(-2).Str(data);
  const std::size_t second = t.B.size();
  t.Str("not a record");
  TOwned<Classes::TMemoryStream> m(Classes::TMemoryStream::Create());
  m->WriteBuffer(t.B.data(), int32_t(t.B.size()));
  m->SetPosition(0);
  auto File = NewFile();
  TStreamOptions o;
  TVXObj* obj = nullptr;
  ASSERT_TRUE(LoadFromStream(File.get(), *m, o, obj));
  EXPECT_EQ(m->Position(), int64_t(first));
  EXPECT_EQ(dynamic_cast<TVRec*>(obj)->FB, "abc");
  ASSERT_TRUE(LoadFromStream(File.get(), *m, o, obj));
  EXPECT_EQ(m->Position(), int64_t(second));
  auto* d = dynamic_cast<TVData*>(obj);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->FN, -2);
  TOwned<Classes::TMemoryStream> back(Classes::TMemoryStream::Create());
  back->CopyFrom(d->GetData(), 0);
  EXPECT_EQ(Contents(*back), data);
  // The rest is cut inside a record: the read error, and the stream behind what was read.
  EXPECT_THROW(LoadFromStream(File.get(), *m, o, obj), SysUtils::EReadError);
  EXPECT_EQ(m->Position(), int64_t(t.B.size()));
}

TEST(VXFFormat, LengthsOfRecordsWhoseHeaderWentOutBeforeTheirChildrenAreFilledIn) {
  // The children's texts pass the writer's 1 MiB block, so the parent's header is in the
  // stream before its DataLen is known; the second stream starts behind other bytes.
  auto file = NewFile();
  TVRec* top = AddRec(file.get(), 1, "top");
  Stamp(top, fRec);
  TBytes kids;
  for (int k = 0; k < 3; ++k) {
    const std::string text(500000, char('a' + k));
    Stamp(AddRec(top, k, text), fRec);
    kids.Header(REC, 48, fRec, 0, 48 + int32_t(text.size())).I32(k).I32(int32_t(text.size())).Str(text);
  }
  TVRec* last = AddRec(file.get(), 9, "");
  Stamp(last, fRec);
  TBytes topRec;
  topRec.Header(REC, 48, fRec, int32_t(kids.B.size()), 51).I32(1).I32(3).Str("top").Str(kids.B);
  TBytes lastRec;
  lastRec.Header(REC, 48, fRec, 0, 48).I32(9).I32(0);
  EXPECT_EQ(Save(file.get()), topRec.B + lastRec.B);
  EXPECT_EQ(VXRecUtl::GetRecInt32(top->Rec(), VXRecTyp::rhDataLen), int32_t(kids.B.size()));
  EXPECT_EQ(top->GetFieldsLen(), 51);

  TOwned<Classes::TMemoryStream> m(Classes::TMemoryStream::Create());
  m->WriteBuffer("PREFIX", 6);
  TStreamOptions o;
  SaveToStream(top, *m, o);
  EXPECT_EQ(Contents(*m), "PREFIX" + topRec.B);
  EXPECT_EQ(m->Position(), m->Size());
}

TEST(VXFFormat, StorageBeyondTheFieldsIsNotAnnouncedAsFieldArea) {
  // A class whose record length holds more than its fields: FieldsLen counts the field
  // bytes written, so the next record is read where it starts.
  auto file = NewFile();
  auto* r = dynamic_cast<TVReserved*>(file->Add(RSV));
  r->FA = 5;
  Stamp(r, fRec);
  Stamp(AddRec(file.get(), 7, "x"), fRec);
  file->CountFieldsLen(true);
  const std::string bytes = Save(file.get());
  TBytes t;
  t.Header(RSV, 200, fRec, 0, 44).I32(5);
  t.Header(REC, 48, fRec, 0, 49).I32(7).I32(1).Str("x");
  EXPECT_EQ(bytes, t.B);
  auto back = NewFile();
  ASSERT_EQ(LoadInto(back.get(), bytes), 2);
  EXPECT_EQ(dynamic_cast<TVReserved*>(back->GetChild(0))->FA, 5);
  auto* x = dynamic_cast<TVRec*>(back->GetChild(1));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->FB, "x");
}

TEST(VXFFormat, EmptyFileWritesNothingAndEmptyStreamAddsNothing) {
  auto file = NewFile();
  EXPECT_EQ(Save(file.get()), "");
  EXPECT_EQ(LoadInto(file.get(), ""), 0);
  EXPECT_EQ(file->GetChildCount(), 0);
}

TEST(VXFFormat, NotSavedAndUnselectedChildrenAreNeitherWrittenNorCounted) {
  auto file = NewFile();
  TVRec* top = AddRec(file.get(), 1, "top");
  TVRec* keep = AddRec(top, 2, "keep");
  keep->SetFlag(ofSelected, true);
  AddRec(keep, 3, "kept-grandchild")->SetFlag(ofSelected, true);
  AddRec(keep, 4, "unselected-grandchild");
  AddRec(top, 5, "unselected");
  TVRec* transient = AddRec(top, 6, "transient");
  transient->SetFlag(ofSelected | ofNotSaved, true);
  top->SetFlag(ofSelected, true);
  AddRec(file.get(), 7, "unselected-top");
  file->CountFieldsLen(true);

  const std::string all = Save(file.get());
  const std::string sel = Save(file.get(), soSelectedOnly);
  // Each written DataLen equals the bytes after its field area: the reader checks that.
  auto back = NewFile();
  ASSERT_EQ(LoadInto(back.get(), sel), 1);
  TVXObj* t = back->GetChild(0);
  ASSERT_EQ(t->GetChildCount(), 1);
  EXPECT_EQ(dynamic_cast<TVRec*>(t->GetChild(0))->FA, 2);
  ASSERT_EQ(t->GetChild(0)->GetChildCount(), 1);
  EXPECT_EQ(dynamic_cast<TVRec*>(t->GetChild(0)->GetChild(0))->FA, 3);
  const int32_t topFieldsLen = 40 + 8 + 3;
  EXPECT_EQ(int64_t(sel.size()), topFieldsLen + (40 + 8 + 4) + (40 + 8 + 15));

  auto full = NewFile();
  ASSERT_EQ(LoadInto(full.get(), all), 2);
  EXPECT_EQ(full->GetChild(0)->GetChildCount(), 2);  // the transient child is missing
  EXPECT_EQ(full->GetChild(0)->GetChild(0)->GetChildCount(), 2);
}

TEST(VXFFormat, FieldAreasShorterOrLongerThanTheClassAndUnknownKinds) {
  TBytes t;
  // An unknown kind with a field area of 6 bytes and one child.
  t.Header(ZZZ, 46, ofHasChildren, 40 + 8 + 1, 46).Str("QQQQQQ");
  t.Header(REC, 48, fRec, 0, 49).I32(3).I32(1).Str("q");
  // An old record without B: B keeps its initial value.
  t.Header(REC, 44, fRec, 0, 44).I32(9);
  // A newer record with 5 more bytes of fields.
  t.Header(REC, 53, fRec, 0, 40 + 4 + 5 + 5).I32(2).I32(1).Str("x").Str("NEWER");
  t.Header(DAT, 42, fDat, 2, 42).I16(4).Str("hi");
  // A zero record ID ends the file; what follows it is not read.
  t.I32(0).I32(0).Str("junk after the end");

  auto file = NewFile();
  ASSERT_EQ(LoadInto(file.get(), t.B), 4);
  TVXObj* z = file->GetChild(0);
  EXPECT_EQ(z->ClassType(), TVXObj::StaticClass());
  EXPECT_EQ(z->GetRecID(), ZZZ);
  EXPECT_EQ(z->GetRecLen(), 40);
  ASSERT_EQ(z->GetChildCount(), 1);
  EXPECT_EQ(dynamic_cast<TVRec*>(z->GetChild(0))->FB, "q");
  auto* old = dynamic_cast<TVRec*>(file->GetChild(1));
  EXPECT_EQ(old->FA, 9);
  EXPECT_EQ(old->FB, "init");
  EXPECT_EQ(old->GetRecLen(), 48);
  auto* newer = dynamic_cast<TVRec*>(file->GetChild(2));
  EXPECT_EQ(newer->FA, 2);
  EXPECT_EQ(newer->FB, "x");
  EXPECT_EQ(newer->GetRecLen(), 48);
  auto* d = dynamic_cast<TVData*>(file->GetChild(3));
  EXPECT_EQ(d->FN, 4);
  EXPECT_EQ(Contents(*dynamic_cast<Classes::TMemoryStream*>(d->GetData())), "hi");
}

TEST(VXFFormat, FieldsThatRunPastTheFieldAreaAreReadWholeWhereverTheReadBlocksEnd) {
  // Children whose FieldsLen ends inside A (41) or inside B's length (45): the rest of the
  // fields comes after the field area, and the next record follows the last field read.
  // The parent's text of 0 to 299 characters moves the children across the reader's
  // block boundaries.
  auto textOf = [](int i) { return std::string(std::size_t(i % 53), char('a' + i % 26)); };
  TBytes kids;
  constexpr int Count = 12;
  for (int i = 0; i < Count; ++i) {
    if (i % 3 == 0)
      kids.Header(REC, 48, fRec, 0, 41).I32(i);
    else
      kids.Header(REC, 48, fRec, 0, 45).I32(i).I32(int32_t(textOf(i).size())).Str(textOf(i));
  }
  for (int pad = 0; pad < 300; ++pad) {
    SCOPED_TRACE(pad);
    TBytes t;
    t.Header(REC, 48, fRec, int32_t(kids.B.size()), 48 + pad).I32(-1).I32(pad).Str(std::string(std::size_t(pad), 'p'));
    t.Str(kids.B);
    auto file = NewFile();
    ASSERT_EQ(LoadInto(file.get(), t.B), 1);
    TVXObj* parent = file->GetChild(0);
    ASSERT_EQ(parent->GetChildCount(), Count);
    for (int i = 0; i < Count; ++i) {
      auto* r = dynamic_cast<TVRec*>(parent->GetChild(i));
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->FA, i);
      EXPECT_EQ(r->FB, i % 3 == 0 ? "init" : textOf(i));
    }
  }
}

TEST(VXFFormat, ChildrenOfASortedParentArePlacedBySortTextAfterTheirRecordIsRead) {
  // A sorted list whose children are stored in the order c, a, b, a (A = 1 .. 4).
  TBytes t;
  t.Header(LST, 40, ofHasChildren | ofSorted, 4 * 49, 40);
  int a = 0;
  for (const char* b : {"c", "a", "b", "a"}) t.Header(REC, 48, fRec, 0, 49).I32(++a).I32(1).Str(b);
  auto back = NewFile();
  ASSERT_EQ(LoadInto(back.get(), t.B), 1);
  TVXObj* l = back->GetChild(0);
  std::vector<int> order;
  for (TVXObj* c : l->GetChildList()) order.push_back(dynamic_cast<TVRec*>(c)->FA);
  EXPECT_EQ(order, (std::vector<int>{2, 4, 3, 1}));
  // A sorted file loads unchanged.
  back->CountFieldsLen(true);
  const std::string sorted = Save(back.get());
  auto again = NewFile();
  LoadInto(again.get(), sorted);
  again->CountFieldsLen(true);
  EXPECT_EQ(Save(again.get()), sorted);
}

// The outcome of reading Bytes: 0 read to the end, -1 the stream read error, else the
// EVXObj code; -2 for any other exception.
int LoadOutcome(const std::string& Bytes) {
  auto file = NewFile();
  try {
    LoadInto(file.get(), Bytes);
    return 0;
  } catch (const EVXObj& e) {
    EXPECT_EQ(file->GetChangeLockCount(), 0);
    return e.Code();
  } catch (const SysUtils::EReadError&) {
    EXPECT_EQ(file->GetChangeLockCount(), 0);
    return -1;
  } catch (...) {
    return -2;
  }
}

std::string Patched(std::string B, std::size_t Offset, int32_t Value) {
  for (int k = 0; k < 4; ++k) B[Offset + std::size_t(k)] = char(uint32_t(Value) >> (8 * k));
  return B;
}

TEST(VXFFormat, MalformedInputEndsWithReadErrorOr4009) {
  // REC (B "") at 0 with a child REC (B "abc") at 48; DAT ("xyz") at 99; 144 bytes.
  TBytes t;
  t.Header(REC, 48, fRec, 51, 48).I32(1).I32(0);
  t.Header(REC, 48, fRec, 0, 51).I32(2).I32(3).Str("abc");
  t.Header(DAT, 42, fDat, 3, 42).I16(0).Str("xyz");
  const std::string good = t.B;
  ASSERT_EQ(good.size(), 144u);
  ASSERT_EQ(LoadOutcome(good), 0);

  struct {
    const char* Name;
    std::size_t Offset;
    int32_t Value;
    int Expected;
  } cases[] = {
      {"FieldsLen far beyond the file", 32, 0x7fffff00, -1},
      {"DataLen beyond the file", 28, 10000, 4009},
      {"DataLen takes in part of the next record", 28, 51 + 4, 4009},
      {"DataLen cuts the child short", 28, 50, 4009},
      {"negative DataLen", 28, -8, 4009},
      {"long text length beyond the file", 44, 0x7ffffff0, -1},
      {"child's long text length beyond the parent's end", 92, 0x7ffffff0, 4009},
      {"long text length beyond the parent's end", 92, 20, 4009},
      {"zero record ID inside the data part", 48, 0, 4009},
      {"data part beyond the file", 99 + 28, 0x7fffffff, -1},
      {"data part one byte beyond the file", 99 + 28, 4, -1},
      {"huge RecLen", 4, 0x7fffffff, 0},
      {"negative RecLen", 4, -100, 0},
      {"child FieldsLen beyond the parent's end", 48 + 32, 200, 4009},
      {"most negative FieldsLen reads the class's fields", 99 + 32, INT32_MIN, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LoadOutcome(Patched(good, c.Offset, c.Value)), c.Expected) << c.Name;

  // A stored RecLen grows the record block only as far as the record's bytes reach.
  {
    auto file = NewFile();
    LoadInto(file.get(), Patched(good, 4, 0x7fffffff));
    EXPECT_LE(file->GetChild(0)->GetRecSize(), 144);
    EXPECT_EQ(file->GetChild(0)->GetRecLen(), 48);
  }

  // A file that ends inside a record: every cut inside a record is an error, within its
  // first 8 bytes too (a file of 1 to 7 bytes is no empty file); only a cut at a record
  // boundary ends the file.
  EXPECT_EQ(LoadOutcome(""), 0);
  for (std::size_t cut = 1; cut < good.size(); ++cut) {
    const int r = LoadOutcome(good.substr(0, cut));
    if (cut == 99)
      EXPECT_EQ(r, 0) << cut;
    else if (cut < 8 || (cut > 99 && cut < 99 + 8))
      EXPECT_EQ(r, -1) << cut;
    else
      EXPECT_TRUE(r == -1 || r == 4009) << cut << " gave " << r;
  }
}

// The record of a TVFileData: its name (string[8]) and Size bytes of data.
std::string FileDataRecord(const std::string& Name, const std::string& Data) {
  constexpr uint32_t f = ofHasChildren | ofDataChild | ofDataInFile | ofHasRecName;
  TBytes t;
  t.Header(FDT, 49, f, int32_t(Data.size()), 49).Str(std::string(1, char(Name.size())) + Name);
  t.Str(std::string(8 - Name.size(), '\0')).Str(Data);
  return t.B;
}

TEST(VXFFormat, DataFileNamedByTheRecordMustStayInsideItsDirectory) {
  TestTemp::TTempDir dir{"vxfdata"};
  {
    std::ofstream(dir.File("ok.bin")) << "old and longer";
  }
  struct TCase {
    std::string Name;
    int Outcome;  // 0 read, else the error code
  };
  const TCase cases[] = {{"ok.bin", 0}, {"..", 4016}, {"/x", 4016}, {"../", 4016}, {"a/../..", 4016},
                         {"C:x", 4016}, {"", 4016}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto file = NewFile();
    TOwned<Classes::TMemoryStream> m(Classes::TMemoryStream::Create());
    const std::string bytes = FileDataRecord(c.Name, "abc");
    m->WriteBuffer(bytes.data(), int32_t(bytes.size()));
    m->SetPosition(0);
    TStreamOptions o;
    o.BaseDir = dir.Path() + "/";
    TVXObj* obj = nullptr;
    try {
      ASSERT_TRUE(LoadFromStream(file.get(), *m, o, obj));
      EXPECT_EQ(c.Outcome, 0);
      EXPECT_EQ(obj->GetRecName(), c.Name);
      std::ifstream in(dir.File("ok.bin"));
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "abc");
    } catch (const EVXObj& e) {
      EXPECT_EQ(e.Code(), c.Outcome) << e.Message();
    }
  }
}

// Records nested Levels deep, each a REC holding the next.
std::string Nested(int Levels) {
  std::string inner;
  for (int k = 0; k < Levels; ++k) {
    TBytes t;
    t.Header(REC, 48, fRec, int32_t(inner.size()), 48).I32(k).I32(0);
    inner = t.B + inner;
  }
  return inner;
}

TEST(VXFFormat, NestingDeeperThanTheReaderAllowsIs4009) {
  auto file = NewFile();
  ASSERT_EQ(LoadInto(file.get(), Nested(1000)), 1);
  int depth = 0;
  for (TVXObj* o = file.get(); o->GetChildCount() > 0; o = o->GetChild(0)) ++depth;
  EXPECT_EQ(depth, 1000);
  EXPECT_EQ(LoadOutcome(Nested(1002)), 4009);
}

TEST(VXFFormat, ReadingIntoAFileObjectIs4008) {
  auto file = NewFile();
  TOwned<Classes::TMemoryStream> m(Classes::TMemoryStream::Create());
  m->WriteBuffer(std::string(40, '\0').data(), 40);
  m->SetPosition(8);
  TStreamOptions o;
  try {
    LoadRecFromStream(file.get(), *m, o);
    FAIL() << "no error";
  } catch (const EVXObj& e) {
    EXPECT_EQ(e.Code(), 4008);
  }
}

}  // namespace
