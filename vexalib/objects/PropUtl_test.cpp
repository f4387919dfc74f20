/*
 * Tests that turn a component's declared properties into bytes or text and back, and pin the exact
 * layout, counts and errors of that conversion. Small component classes list their properties in
 * DeclareProps. The writers walk that list from a first index and emit the fields back to back
 * without names or tags, so a reader has to start at the same index of the same class. Index 2 is
 * the usual start because Name and Tag hold 0 and 1. Reads run into a fresh object or one with
 * marker values, so an untouched property can be told from one that was set. The decimal separator
 * is global state, which the fixture resets around each test.
 */
#include "vexalib/objects/PropUtl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "vexalib/platform/Classes.h"
#include "vexalib/platform/SysUtils.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa;
using namespace vexa::PropUtl;
using Classes::TMemoryStream;
using Classes::TStringList;

// Ordinals run from 0, so Red is bit 0, Green bit 1 and Blue bit 2 in a set. The expected mask 5
// for {Red, Blue} is 1 + 4.
VX_ENUM(TColour, Red, Green, Blue)

// A, B, C after Name and Tag.
class TABC : public Classes::TComponent {
  VX_CLASS(TABC, Classes::TComponent);

 public:
  int32_t FA = 0;
  // Takes 11 bytes in binary form however short the text is: a length byte and 10 character bytes,
  // the unused ones zero.
  System::ShortString<10> FB;
  std::string FC;
  // The order here fixes both the index of a property and its place in the stream. A, B and C get
  // 2, 3 and 4, and the literal indexes and byte arrays in the tests depend on it.
  static void DeclareProps(TypInfo::TPropDecl<TABC>& p) {
    p.Prop<&TABC::FA>("A");
    p.Prop<&TABC::FB>("B");
    p.Prop<&TABC::FC>("C");
  }

 protected:
  using TComponent::TComponent;
};

// One property of every kind the binary form handles, and some it does not.
class TAll : public Classes::TComponent {
  VX_CLASS(TAll, Classes::TComponent);

 public:
  int8_t FI8 = 0;
  uint16_t FU16 = 0;
  char FCh = 0;
  TColour FColour = Red;
  System::TSet<TColour> FColours;
  // Bits for values up to 12 do not fit in one byte, so this set takes 2 bytes where FColours
  // takes 1.
  System::TSet<System::TSubrange<1, 12>> FMonths;
  bool FFlag = false;
  float FSingle = 0;
  double FDouble = 0;
  long double FExt = 0;
  System::Comp FComp;
  System::Currency FCurr;
  System::ShortString<3> FShort;
  System::TNotifyEvent FOnChange;
  std::string FLong;
  static void DeclareProps(TypInfo::TPropDecl<TAll>& p) {
    p.Prop<&TAll::FI8>("I8");
    p.Prop<&TAll::FU16>("U16");
    p.Prop<&TAll::FCh>("Ch");
    p.Prop<&TAll::FColour>("Colour");
    p.Prop<&TAll::FColours>("Colours");
    p.Prop<&TAll::FMonths>("Months");
    p.Prop<&TAll::FFlag>("Flag");
    p.Prop<&TAll::FSingle>("Single");
    p.Prop<&TAll::FDouble>("Double");
    p.Prop<&TAll::FExt>("Ext");
    p.Prop<&TAll::FComp>("CompV");
    p.Prop<&TAll::FCurr>("Curr");
    p.Prop<&TAll::FShort>("Short");
    p.Prop<&TAll::FOnChange>("OnChange");
    p.Prop<&TAll::FLong>("Long");
  }
  // Empty on purpose: the tests need a method to point an event at and do not fire it.
  void Changed(System::TObject*) {}

 protected:
  using TComponent::TComponent;
};

// Has a single property that the binary writer refuses but the reader accepts, so the two
// directions can be checked apart.
class TWithWide : public Classes::TComponent {
  VX_CLASS(TWithWide, Classes::TComponent);

 public:
  TypInfo::WideString FW;
  static void DeclareProps(TypInfo::TPropDecl<TWithWide>& p) { p.Prop<&TWithWide::FW>("W"); }

 protected:
  using TComponent::TComponent;
};

// Puts a supported property ahead of an unsupported one, so a test can see how much was written
// before the error.
class TWithClass : public Classes::TComponent {
  VX_CLASS(TWithClass, Classes::TComponent);

 public:
  int32_t FBefore = 0;
  Classes::TComponent* FLink = nullptr;
  static void DeclareProps(TypInfo::TPropDecl<TWithClass>& p) {
    p.Prop<&TWithClass::FBefore>("Before");
    p.Prop<&TWithClass::FLink>("Link");
  }

 protected:
  using TComponent::TComponent;
};

// The ways a property hands out its value to the writers: a narrow ordinal before a
// method field, a text read as a copy, a text lent in place and a short string whose getter
// lends characters from a block holding more after them.
class TPaths : public Classes::TComponent {
  VX_CLASS(TPaths, Classes::TComponent);

 public:
  uint8_t FByte = 0;
  System::TNotifyEvent FOnX;
  std::string FCopied;
  std::string FLent;
  char FRaw[16] = {};  // a length byte, then characters
  int16_t FLast = 0;
  std::string GetCopied() const { return FCopied; }
  void SetCopied(const std::string& Value) { FCopied = Value; }
  // Lends characters from inside the object without a copy. The length byte is read as unsigned
  // and may exceed the 8 characters of the property, in which case the writer has to cut the text.
  std::string_view LabelView() const { return std::string_view(FRaw + 1, static_cast<uint8_t>(FRaw[0])); }
  // Copies just the characters in use, so bytes from a longer earlier label stay behind them in
  // FRaw. Value holds at most 8 characters, which fits the 15 after the length byte.
  void SetLabel(const System::ShortString<8>& Value) {
    FRaw[0] = char(Value.Length());
    std::memcpy(FRaw + 1, Value.Data(), static_cast<std::size_t>(Value.Length()));
  }
  static void DeclareProps(TypInfo::TPropDecl<TPaths>& p) {
    p.Prop<&TPaths::FByte>("Byte");
    p.Prop<&TPaths::FOnX>("OnX");
    p.Prop<&TPaths::GetCopied, &TPaths::SetCopied>("Copied");
    p.Prop<&TPaths::FLent>("Lent");
    // The getter gives a view of any length while the setter takes a ShortString<8>. The written
    // field follows the setter's type: a length byte and 8 character bytes.
    p.Prop<&TPaths::LabelView, &TPaths::SetLabel>("Label");
    p.Prop<&TPaths::FLast>("Last");
  }
  void Handler(System::TObject*) {}

 protected:
  using TComponent::TComponent;
};

// Copies the whole stream from its start, whatever its current position, so callers need not
// rewind first.
std::vector<uint8_t> Bytes(TMemoryStream& m) {
  const auto* p = static_cast<const uint8_t*>(m.Memory());
  return std::vector<uint8_t>(p, p + m.Size());
}

class PropUtlTest : public ::testing::Test {
 protected:
  void SetUp() override { SysUtils::FormatSettings.DecimalSeparator = '.'; }
  // Runs even when a test body is left early, so a comma set by one test cannot leak into the
  // number texts of the next.
  void TearDown() override { SysUtils::FormatSettings.DecimalSeparator = '.'; }
};

TEST_F(PropUtlTest, LooksUpPropertiesExactly) {
  System::TOwned<TABC> o(TABC::Create(nullptr));
  EXPECT_EQ(GetPropIndex(o.get(), "C"), 4);
  EXPECT_EQ(GetPropIndex(o.get(), "c"), -1);
  // Starts as a non-null pointer so that the null check below proves the failed lookup cleared it.
  // It must not be dereferenced before a lookup succeeds.
  TypInfo::PPropInfo info = reinterpret_cast<TypInfo::PPropInfo>(&o);
  EXPECT_FALSE(ClassGetPropInfo(o.get(), "Z", info));
  EXPECT_EQ(info, nullptr);
  ASSERT_TRUE(ClassGetPropInfo(o.get(), "B", info));
  EXPECT_EQ(info->Name, "B");

  TStringList names;
  int pos = 99;
  // An empty start name lists from the first property. The position comes back as 0, replacing the
  // 99 that stands for a value not set.
  EXPECT_TRUE(FillPropNames(o.get(), "", pos, &names));
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(names.CommaText(), "Name,Tag,A,B,C");
  // A start name is itself left out: Tag has index 1, so the listing begins at 2. The same list
  // object now holds three names, so the call replaces the old contents instead of adding to them.
  EXPECT_TRUE(FillPropNames(o.get(), "Tag", pos, &names));
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(names.CommaText(), "A,B,C");
  EXPECT_FALSE(FillPropNames(o.get(), "", pos, nullptr));
}

TEST_F(PropUtlTest, WritesTheCompactBinaryForm) {
  System::TOwned<TABC> o(TABC::Create(nullptr));
  o->FA = 5;
  o->FB = "ab";
  o->FC = "xyz";
  TMemoryStream m;
  EXPECT_EQ(ClassWritePropsToStream(o.get(), 2, m), 22);
  // A is 5 with the low byte first, B is length 2, "ab" and 8 zero bytes, C is a 4-byte length 3
  // and its characters: 4 + 11 + 7 = 22.
  const std::vector<uint8_t> expected = {5, 0, 0, 0, 2, 'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'x', 'y', 'z'};
  EXPECT_EQ(Bytes(m), expected);
  // C has index 4, so 5 is one past the end. Neither that nor a negative index is an error: both
  // write nothing and leave the stream at 22 bytes.
  EXPECT_EQ(ClassWritePropsToStream(o.get(), 5, m), 0);
  EXPECT_EQ(ClassWritePropsToStream(o.get(), -1, m), 0);
  EXPECT_EQ(m.Size(), 22);
}

TEST_F(PropUtlTest, ReadHonoursTheLimitAfterWholeProperties) {
  System::TOwned<TABC> src(TABC::Create(nullptr));
  src->FA = 5;
  src->FB = "ab";
  src->FC = "xyz";
  TMemoryStream m;
  ClassWritePropsToStream(src.get(), 2, m);

  struct TCase {
    int Limit;
    int Consumed;
    bool ReadsC;
  };
  // The limit decides whether a property may start, not where it must end. A covers bytes 0 to 3,
  // B 4 to 14 and C 15 to 21. Limit 15 is used up when C is due, limit 16 lets C start and so
  // reads to 22, and limit 1 still reads the 4 bytes of A. A limit of -1 means none.
  for (TCase c : {TCase{15, 15, false}, TCase{-1, 22, true}, TCase{16, 22, true}, TCase{1, 4, false}}) {
    SCOPED_TRACE(c.Limit);
    System::TOwned<TABC> dst(TABC::Create(nullptr));
    dst->FC = "old";
    m.SetPosition(0);
    EXPECT_EQ(ClassReadPropsFromStream(dst.get(), 2, c.Limit, m), c.Consumed);
    EXPECT_EQ(m.Position(), c.Consumed);
    EXPECT_EQ(dst->FA, 5);
    EXPECT_EQ(dst->FC, c.ReadsC ? "xyz" : "old");
    // With limit 1 the read stops after A, so B has no value to compare.
    if (c.Consumed > 4) {
      EXPECT_EQ(dst->FB.Str(), "ab");
    }
  }
  System::TOwned<TABC> dst(TABC::Create(nullptr));
  m.SetPosition(0);
  // Limit 0 means read nothing, unlike -1. The stream position must stay put here and for an index
  // past the last property.
  EXPECT_EQ(ClassReadPropsFromStream(dst.get(), 2, 0, m), 0);
  EXPECT_EQ(ClassReadPropsFromStream(dst.get(), 5, -1, m), 0);
  EXPECT_EQ(m.Position(), 0);
}

TEST_F(PropUtlTest, ReadStopsBehindTheLastFieldWhatEverTheLimitCovers) {
  System::TOwned<TABC> src(TABC::Create(nullptr));
  src->FA = 7;
  // B stays empty but still takes its 11 bytes, which keeps the total at 22.
  src->FC = "xyz";
  TMemoryStream m;
  ClassWritePropsToStream(src.get(), 2, m);  // 22 bytes
  const uint8_t tail[] = {9, 9, 9, 9, 9, 9};
  m.WriteBuffer(tail, sizeof tail);

  // A limit beyond the class's fields, and beyond the stream: the next read starts at the tail.
  for (int limit : {25, 28, 1000}) {
    SCOPED_TRACE(limit);
    System::TOwned<TABC> dst(TABC::Create(nullptr));
    m.SetPosition(0);
    EXPECT_EQ(ClassReadPropsFromStream(dst.get(), 2, limit, m), 22);
    EXPECT_EQ(m.Position(), 22);
    EXPECT_EQ(dst->FA, 7);
    EXPECT_EQ(dst->FC, "xyz");
  }
  // A long text that starts inside the limit and ends past it is read whole.
  System::TOwned<TABC> dst(TABC::Create(nullptr));
  m.SetPosition(0);
  // C starts at byte 15, so limit 17 falls within its 4-byte length. Both the length and the text
  // are still read in full.
  EXPECT_EQ(ClassReadPropsFromStream(dst.get(), 2, 17, m), 22);
  EXPECT_EQ(m.Position(), 22);
  EXPECT_EQ(dst->FC, "xyz");
}

TEST_F(PropUtlTest, WritingToABufferAppendsTheStreamBytes) {
  System::TOwned<TABC> o(TABC::Create(nullptr));
  o->FA = 5;
  o->FB = "ab";
  o->FC = std::string(40, 'c');
  TMemoryStream m;
  const int n = ClassWritePropsToStream(o.get(), 2, m);
  std::string buf = "HEAD";
  // The result counts the bytes added, 4 + 11 + 44 = 59 here, and leaves out the four of "HEAD"
  // already in the buffer.
  EXPECT_EQ(ClassWritePropsToBuffer(o.get(), 2, buf), n);
  EXPECT_EQ(buf.substr(0, 4), "HEAD");
  EXPECT_EQ(buf.substr(4), std::string(static_cast<const char*>(m.Memory()), static_cast<std::size_t>(m.Size())));
  EXPECT_EQ(ClassWritePropsToBuffer(o.get(), 9, buf), 0);
  EXPECT_EQ(buf.size(), 4u + static_cast<std::size_t>(n));

  // Through a buffer with a prefix: prefix and fields in the stream, the count of the fields.
  TMemoryStream m2;
  std::string head = "HEAD";
  EXPECT_EQ(ClassWritePropsToStream(o.get(), 2, m2, head), n);
  EXPECT_EQ(std::string(static_cast<const char*>(m2.Memory()), static_cast<std::size_t>(m2.Size())), buf);
  // With no fields from FirstIndex only the prefix goes out.
  TMemoryStream m3;
  std::string only = "HEAD";
  EXPECT_EQ(ClassWritePropsToStream(o.get(), 9, m3, only), 0);
  EXPECT_EQ(m3.Size(), 4);

  // In memory: the same bytes when they fit in the room given (a little past them is
  // scratch space), else -1.
  std::vector<uint8_t> mem(static_cast<std::size_t>(n) + 3);
  EXPECT_EQ(ClassWritePropsToMemory(o.get(), 2, mem.data(), mem.size()), n);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mem.data()), static_cast<std::size_t>(n)), buf.substr(4));
  EXPECT_EQ(ClassWritePropsToMemory(o.get(), 2, mem.data(), mem.size() - 1), -1);
  // Having no fields to write gives 0, which a caller must keep apart from the -1 for a refused
  // write.
  EXPECT_EQ(ClassWritePropsToMemory(o.get(), 9, mem.data(), mem.size()), 0);

  // A property without a binary form: the buffer keeps those before it.
  System::TOwned<TWithClass> c(TWithClass::Create(nullptr));
  c->FBefore = 0x01020304;
  std::string partial = "H";
  EXPECT_THROW(ClassWritePropsToBuffer(c.get(), 2, partial), EUnsupportedTypeKind);
  // Before was already appended, low byte first, when Link raised. A caller that catches the error
  // has to cut the buffer back itself if it wants the old contents.
  EXPECT_EQ(partial, std::string("H\x04\x03\x02\x01"));
}

TEST_F(PropUtlTest, EveryWayOfHandingOutAValueGivesTheSameBytes) {
  System::TOwned<TPaths> o(TPaths::Create(nullptr));
  o->FByte = 0xAB;
  // A handler is assigned so that the 8 zero bytes expected below show that the writer does not
  // copy the method pointer.
  ASSERT_TRUE(ClassSetMethod(o.get(), "OnX", System::MakeEvent<&TPaths::Handler>(o.get()).Method()));
  o->FLast = -2;
  const int first = GetPropIndex(o.get(), "Byte");
  struct {
    const char* What;
    std::size_t Copied, Lent;  // text lengths: on the stack, then past its room
    const char* Raw;           // the label's block
    std::string Name;          // the short string written
  } cases[] = {
      {"short texts, a name with other bytes after it", 3, 5, "\x03" "abcJUNKJUNK", "abc"},
      {"a copied text past the stack's room", 3000, 5, "\x00JUNK", ""},
      {"a lent text past the stack's room", 3, 3000, "\x0A" "abcdefghij", "abcdefgh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    o->FCopied = std::string(c.Copied, 'c');
    o->FLent = std::string(c.Lent, 'l');
    // The length byte can be 0 and would end strlen at once, so counting starts behind it and adds
    // it back. The first block copies 1 + 11 = 12 bytes, within the 16 of FRaw.
    std::memcpy(o->FRaw, c.Raw, std::strlen(c.Raw + 1) + 1);
    std::string expected;
    auto i32 = [&](uint32_t v) {
      // Appends the low byte first: 3000 is 0x0BB8 and becomes B8 0B 00 00.
      for (int k = 0; k < 4; ++k) expected += char(v >> (8 * k));
    };
    expected += '\xAB';
    expected += std::string(8, '\0');  // a method field is 8 zero bytes, assigned or not
    i32(uint32_t(c.Copied));
    expected += o->FCopied;
    i32(uint32_t(c.Lent));
    expected += o->FLent;
    expected += char(c.Name.size());
    expected += c.Name + std::string(8 - c.Name.size(), '\0');
    // The value -2 as a 16-bit integer, low byte first.
    expected += "\xFE\xFF";

    TMemoryStream m;
    EXPECT_EQ(ClassWritePropsToStream(o.get(), first, m), int(expected.size()));
    EXPECT_EQ(std::string(static_cast<const char*>(m.Memory()), static_cast<std::size_t>(m.Size())), expected);
    std::string buf = "HEAD";
    EXPECT_EQ(ClassWritePropsToBuffer(o.get(), first, buf), int(expected.size()));
    EXPECT_EQ(buf, "HEAD" + expected);
    // A text read as a copy is not made in place.
    std::vector<uint8_t> mem(expected.size() + 8);
    EXPECT_EQ(ClassWritePropsToMemory(o.get(), first, mem.data(), mem.size()), -1);
    std::string text;
    ASSERT_TRUE(ClassGetPropStr(o.get(), GetPropIndex(o.get(), "Label"), text));
    EXPECT_EQ(text, c.Name);
  }
}

TEST_F(PropUtlTest, EveryKindRoundTripsThroughTheBinaryForm) {
  System::TOwned<TAll> a(TAll::Create(nullptr));
  // Values near the edges of their types make a wrong size or sign show: 65000 does not fit a
  // signed 16-bit integer, and LDBL_MAX would not survive a trip through double.
  a->FI8 = -5;
  a->FU16 = 65000;
  a->FCh = 'Z';
  a->FColour = Blue;
  a->FColours = {Red, Blue};
  a->FMonths = {1, 12};
  a->FFlag = true;
  a->FSingle = 1.25f;
  a->FDouble = 0.1;
  a->FExt = LDBL_MAX;
  a->FComp = System::Comp(-123456789012345LL);
  a->FCurr = System::Currency::FromScaled(12345678);
  a->FShort = "abc";
  a->FOnChange = System::MakeEvent<&TAll::Changed>(a.get());
  a->FLong = std::string(300, 'q');

  TMemoryStream m;
  const int first = GetPropIndex(a.get(), "I8");
  const int n = ClassWritePropsToStream(a.get(), first, m);
  // 1 + 2 + 1 + 1 + 1 + 2 + 1 + 4 + 8 + 10 + 8 + 8 + 4 + 8 + (4 + 300)
  EXPECT_EQ(n, 363);
  EXPECT_EQ(m.Size(), 363);
  // Counts the characters of long strings without their length prefixes. The 3 characters of Short
  // are not part of the sum.
  EXPECT_EQ(ClassSumStringLength(a.get()), 300);  // Name is empty

  System::TOwned<TAll> b(TAll::Create(nullptr));
  m.SetPosition(0);
  EXPECT_EQ(ClassReadPropsFromStream(b.get(), first, -1, m), 363);
  EXPECT_EQ(b->FI8, -5);
  EXPECT_EQ(b->FU16, 65000);
  EXPECT_EQ(b->FCh, 'Z');
  EXPECT_EQ(b->FColour, Blue);
  EXPECT_EQ(b->FColours, a->FColours);
  EXPECT_EQ(b->FMonths, a->FMonths);
  EXPECT_TRUE(b->FFlag);
  EXPECT_EQ(b->FSingle, 1.25f);
  EXPECT_EQ(b->FDouble, 0.1);
  EXPECT_EQ(b->FExt, LDBL_MAX);
  EXPECT_EQ(b->FComp, a->FComp);
  EXPECT_EQ(b->FCurr, a->FCurr);
  EXPECT_EQ(b->FShort.Str(), "abc");
  EXPECT_FALSE(b->FOnChange.Assigned());  // methods travel as placeholders
  EXPECT_EQ(b->FLong, a->FLong);

  // The extended value is its 10 bytes; the currency is the scaled integer.
  const auto bytes = Bytes(m);
  // Offset of Ext, the sum of the sizes of the nine properties before it: 21.
  const std::size_t ext = 1 + 2 + 1 + 1 + 1 + 2 + 1 + 4 + 8;
  long double back = 0;
  // Copies 10 bytes, not sizeof(long double), because the padding a long double may have in memory
  // is not in the stream.
  std::memcpy(&back, bytes.data() + ext, 10);
  EXPECT_EQ(back, LDBL_MAX);
  int64_t scaled = 0;
  // Skips the 10 bytes of Ext and the 8 of CompV, so Curr starts at 39.
  std::memcpy(&scaled, bytes.data() + ext + 10 + 8, 8);
  EXPECT_EQ(scaled, 12345678);
}

TEST_F(PropUtlTest, MalformedInputRaisesTheStreamErrorWithoutHugeAllocation) {
  System::TOwned<TABC> o(TABC::Create(nullptr));
  o->FC = "keep";
  // A: 4 bytes, B: length byte 200 (> 10) then 10 bytes, C: a length of 2 GB with 3 bytes left.
  std::vector<uint8_t> data = {1, 0, 0, 0, 200, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j',
                               0xFF, 0xFF, 0xFF, 0x7F, 'x', 'y', 'z'};
  TMemoryStream m;
  m.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
  m.SetPosition(0);
  // A and B are complete and are assigned before C fails, so an error does not roll the object
  // back. The property that failed keeps its old value.
  EXPECT_THROW(ClassReadPropsFromStream(o.get(), 2, -1, m), SysUtils::EReadError);
  EXPECT_EQ(o->FB.Str(), "abcdefghij");  // a length byte above N takes N characters
  EXPECT_EQ(o->FC, "keep");

  // The same with a limit: the stored length is checked against the stream as well.
  o->FC = "keep";
  m.SetPosition(0);
  EXPECT_THROW(ClassReadPropsFromStream(o.get(), 2, 1000, m), SysUtils::EReadError);
  EXPECT_EQ(o->FC, "keep");

  // A stream that ends inside a property.
  TMemoryStream shortStream;
  // Two bytes end in the middle of the 4-byte A. Both reads must raise, with no limit and with one
  // that promises more than the stream holds.
  shortStream.WriteBuffer(data.data(), 2);
  shortStream.SetPosition(0);
  EXPECT_THROW(ClassReadPropsFromStream(o.get(), 2, -1, shortStream), SysUtils::EReadError);
  shortStream.SetPosition(0);
  EXPECT_THROW(ClassReadPropsFromStream(o.get(), 2, 22, shortStream), SysUtils::EReadError);

  // A negative length is an empty string.
  System::TOwned<TABC> neg(TABC::Create(nullptr));
  neg->FC = "gone";
  // The length -1 as a 32-bit integer. The read uses up just these 4 bytes and replaces the old
  // text with an empty one.
  std::vector<uint8_t> d2 = {0xFF, 0xFF, 0xFF, 0xFF};
  TMemoryStream m2;
  m2.WriteBuffer(d2.data(), 4);
  m2.SetPosition(0);
  EXPECT_EQ(ClassReadPropsFromStream(neg.get(), 4, -1, m2), 4);
  EXPECT_EQ(neg->FC, "");
}

// What one read gives: the count or the error, where the stream stands after a read that
// succeeds (-1 after an error), and the values set (as the properties' bytes written again).
struct TReadOutcome {
  std::string Result;
  int64_t Position = -1;
  std::string Values;
  bool operator==(const TReadOutcome&) const = default;
};

// Reads Input into a new object and records what a caller could observe. With FromMemory the first
// Held bytes come from a buffer and the rest from the stream; otherwise the whole input is read
// from the stream and Held has no effect.
template <class T>
TReadOutcome ReadOutcome(int First, int Limit, const std::string& Input, std::size_t Held, bool FromMemory) {
  System::TOwned<T> o(T::Create(nullptr));
  TMemoryStream m;
  m.WriteBuffer(Input.data(), static_cast<int32_t>(Input.size()));
  TReadOutcome r;
  try {
    if (FromMemory) {
      // The held bytes are a copy of their own, as a caller's read buffer would be.
      const std::vector<uint8_t> held(Input.begin(), Input.begin() + static_cast<std::ptrdiff_t>(Held));
      // The stream stands behind the held bytes, as it would after a caller had read them ahead.
      m.SetPosition(static_cast<int64_t>(Held));
      r.Result = std::to_string(ClassReadPropsFromMemory(o.get(), First, Limit, held.data(), Held, m));
    } else {
      m.SetPosition(0);
      r.Result = std::to_string(ClassReadPropsFromStream(o.get(), First, Limit, m));
    }
    // Reached only when the read did not raise, so after an error Position keeps its -1.
    r.Position = m.Position();
  } catch (const System::Exception& e) {
    // Takes in the class and the message, so both ways of reading must fail with the same error
    // and the same text.
    r.Result = std::string("raised ") + e.ClassName() + ": " + e.Message();
  }
  std::string values;
  // Also runs after an error, so the properties set before the failure are compared too. Events
  // are written as zeros, so Values cannot show whether one was assigned.
  ClassWritePropsToBuffer(o.get(), First < 0 ? 0 : First, values);
  r.Values = values;
  return r;
}

TEST_F(PropUtlTest, ReadingFromHeldBytesMatchesReadingTheStreamWhereverTheyEnd) {
  System::TOwned<TAll> all(TAll::Create(nullptr));
  all->FI8 = -5;
  all->FColour = Blue;
  all->FExt = 2.5L;
  all->FCurr = System::Currency::FromScaled(-7);
  all->FShort = "abc";
  all->FLong = std::string(40, 'q');
  const int allFirst = GetPropIndex(all.get(), "I8");
  std::string allBytes;
  ClassWritePropsToBuffer(all.get(), allFirst, allBytes);
  System::TOwned<TPaths> paths(TPaths::Create(nullptr));
  paths->FCopied = "copied";
  paths->FLent = std::string(300, 'l');
  paths->SetLabel("label");
  paths->FLast = -2;
  const int pathsFirst = GetPropIndex(paths.get(), "Byte");
  std::string pathsBytes;
  ClassWritePropsToBuffer(paths.get(), pathsFirst, pathsBytes);
  const std::string tail = "TAIL";
  // A: 4 bytes, B: length byte 200 (above N), C: a length of 2 GB with 3 bytes left.
  const std::string malformed = std::string("\x01\0\0\0\xC8" "abcdefghij", 15) + "\xFF\xFF\xFF\x7F" "xyz";

  struct {
    const char* What;
    // Each row names an instance of ReadOutcome, which lets one loop cover three component
    // classes.
    TReadOutcome (*Read)(int First, int Limit, const std::string& Input, std::size_t Held, bool FromMemory);
    int First, Limit;
    std::string Input;
  } cases[] = {
      {"every kind, no limit", ReadOutcome<TAll>, allFirst, -1, allBytes + tail},
      {"every kind, a limit inside the fields", ReadOutcome<TAll>, allFirst, 17, allBytes + tail},
      {"every kind, a limit past them", ReadOutcome<TAll>, allFirst, 1000, allBytes + tail},
      {"the stream ends inside the long text", ReadOutcome<TAll>, allFirst, -1, allBytes.substr(0, allBytes.size() - 3)},
      {"setters, lent and copied texts", ReadOutcome<TPaths>, pathsFirst, -1, pathsBytes + tail},
      {"setters, a limit inside the lent text", ReadOutcome<TPaths>, pathsFirst, 20, pathsBytes + tail},
      {"a long length byte, then a text longer than the stream", ReadOutcome<TABC>, 2, -1, malformed},
      {"the same with a limit", ReadOutcome<TABC>, 2, 1000, malformed},
      {"nothing to read: limit 0", ReadOutcome<TAll>, allFirst, 0, allBytes},
      {"nothing to read: past the last property", ReadOutcome<TAll>, 99, -1, allBytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const TReadOutcome expected = c.Read(c.First, c.Limit, c.Input, 0, false);
    // Tries each split point from nothing held to the whole input, so the border falls once inside
    // every number, length and text. Held bytes beyond the last field must be given back: with
    // limit 17 the fields of TAll end at 21, and the stream has to stand there even when far more
    // was held.
    for (std::size_t held = 0; held <= c.Input.size(); ++held) {
      const TReadOutcome got = c.Read(c.First, c.Limit, c.Input, held, true);
      EXPECT_EQ(got.Result, expected.Result) << held << " bytes held";
      EXPECT_EQ(got.Position, expected.Position) << held << " bytes held";
      EXPECT_EQ(got.Values, expected.Values) << held << " bytes held";
    }
  }
}

TEST_F(PropUtlTest, OutOfRangeEnumerationsLeaveThePropertyUnchanged) {
  System::TOwned<TAll> o(TAll::Create(nullptr));
  o->FColour = Green;
  const int idx = GetPropIndex(o.get(), "Colour");
  // Above Blue, the highest ordinal, which is 2.
  uint8_t bad = 7;
  TMemoryStream m;
  m.WriteBuffer(&bad, 1);
  m.SetPosition(0);
  // The byte is used up and counted although its value is rejected, so the properties after it
  // stay aligned.
  EXPECT_EQ(ClassReadPropsFromStream(o.get(), idx, 1, m), 1);
  EXPECT_EQ(o->FColour, Green);
  // The result is the size of the property, not a sign of success: an unknown name gives the same
  // 1 as a valid one.
  EXPECT_EQ(ClassSetPropStr(o.get(), "Colour", "Purple"), 1);
  EXPECT_EQ(o->FColour, Green);
  EXPECT_EQ(ClassSetPropStr(o.get(), "Colour", "Blue"), 1);
  EXPECT_EQ(o->FColour, Blue);
}

TEST_F(PropUtlTest, UnsupportedKindsRaiseWithTheirNumbers) {
  System::TOwned<TWithWide> w(TWithWide::Create(nullptr));
  TMemoryStream m;
  try {
    ClassWritePropsToStream(w.get(), 2, m);
    FAIL();
  } catch (const EUnsupportedTypeKind& e) {
    EXPECT_EQ(e.Message(), "ClassWritePropsToStream 11");
  }
  // Wide strings are read like long strings.
  const uint8_t bytes[] = {2, 0, 0, 0, 'h', 'i'};
  // W is the sole property from index 2, so the failed write above left the stream empty and these
  // bytes start at 0.
  m.WriteBuffer(bytes, 6);
  m.SetPosition(0);
  // The length counts single bytes, here 2, and each one is widened to a 16-bit character.
  EXPECT_EQ(ClassReadPropsFromStream(w.get(), 2, -1, m), 6);
  EXPECT_EQ(w->FW, u"hi");

  System::TOwned<TWithClass> c(TWithClass::Create(nullptr));
  TMemoryStream m2;
  try {
    ClassWritePropsToStream(c.get(), 2, m2);
    FAIL();
  } catch (const EUnsupportedTypeKind& e) {
    EXPECT_EQ(e.Message(), "GetTypeSize 7");
  }
  EXPECT_EQ(m2.Size(), 4);  // the write stops at the offending property
  EXPECT_THROW(ClassSetPropStr(c.get(), "Link", "x"), EUnsupportedTypeKind);

  // Built by hand because no declared property would have such a type. GetTypeSize must reject the
  // unknown value and put its number in the message.
  TypInfo::TTypeInfo odd;
  odd.Kind = TypInfo::tkInteger;
  odd.OrdType = static_cast<TypInfo::TOrdType>(5);
  try {
    GetTypeSize(&odd);
    FAIL();
  } catch (const EUnsupportedOrdType& e) {
    EXPECT_EQ(e.Message(), "GetTypeSize 5");
  }
  // OrdType still holds 5, so a message with 9 shows that a float kind is judged by FloatType.
  odd.Kind = TypInfo::tkFloat;
  odd.FloatType = static_cast<TypInfo::TFloatType>(9);
  try {
    GetTypeSize(&odd);
    FAIL();
  } catch (const EUnsupportedFloatType& e) {
    EXPECT_EQ(e.Message(), "GetTypeSize 9");
  }
}

TEST_F(PropUtlTest, TextForms) {
  System::TOwned<TAll> o(TAll::Create(nullptr));
  const TypInfo::TPropList& list = TypInfo::GetPropList(o.get());
  auto text = [&](const char* name) {
    // Preset so that the empty results for Ch and OnChange show the string was cleared. Properties
    // without a text form still return true.
    std::string t = "unset";
    EXPECT_TRUE(ClassGetPropStr(o.get(), list.IndexOf(name), t));
    return t;
  };
  o->FDouble = 3.14159265;
  o->FColours = {Red, Blue};
  o->FColour = Green;
  o->FI8 = -7;
  o->FShort = "abc";
  EXPECT_EQ(text("Double"), "3.14159");
  // A set is given as the number of its mask, not as element names: 1 for Red plus 4 for Blue.
  EXPECT_EQ(text("Colours"), "5");
  EXPECT_EQ(text("Colour"), "Green");
  EXPECT_EQ(text("I8"), "-7");
  EXPECT_EQ(text("Short"), "abc");
  EXPECT_EQ(text("Ch"), "");
  EXPECT_EQ(text("OnChange"), "");
  std::string t = "unchanged";
  EXPECT_FALSE(ClassGetPropStr(o.get(), list.Count(), t));

  std::string name, value;
  // The last argument limits the name to 3 characters.
  EXPECT_TRUE(ClassGetPropNameAndValue(o.get(), list.IndexOf("Colours"), name, value, 3));
  EXPECT_EQ(name, "Col");
  EXPECT_EQ(value, "5");

  // Applies to both directions: numbers are formatted and parsed with the comma from here on.
  SysUtils::FormatSettings.DecimalSeparator = ',';
  EXPECT_EQ(text("Double"), "3,14159");
  EXPECT_EQ(ClassSetPropStr(o.get(), "Double", "2,5"), 8);
  EXPECT_EQ(o->FDouble, 2.5);
  // Invalid floating-point text raises, whereas invalid integer text further down quietly becomes
  // 0.
  EXPECT_THROW(ClassSetPropStr(o.get(), "Double", "2.5x"), SysUtils::EConvertError);
  // Must be back to a point before the cases below, which parse "1.5".
  SysUtils::FormatSettings.DecimalSeparator = '.';

  struct TSetCase {
    const char* Name;
    const char* Text;
    int Size;
  };
  // Size is the fixed size of the property and does not depend on the text: Short gives 4, its
  // length byte and 3 characters, and Long gives 8 for a nine-character text. Ch and OnChange
  // report a size too, although they take no text. "$FF" is hexadecimal for 255.
  for (TSetCase c : {TSetCase{"I8", "12", 1}, TSetCase{"U16", "$FF", 2}, TSetCase{"Colours", "6", 1},
                     TSetCase{"Short", "abcdef", 4}, TSetCase{"Long", "long text", 8}, TSetCase{"Single", "1.5", 4},
                     TSetCase{"Ext", "1e300", 10}, TSetCase{"Ch", "x", 1}, TSetCase{"OnChange", "x", 8}}) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ClassSetPropStr(o.get(), c.Name, c.Text), c.Size);
  }
  EXPECT_EQ(o->FI8, 12);
  EXPECT_EQ(o->FU16, 255);
  EXPECT_EQ(o->FColours.Mask(), 6u);
  EXPECT_EQ(o->FShort.Str(), "abc");
  EXPECT_EQ(o->FLong, "long text");
  EXPECT_EQ(o->FSingle, 1.5f);
  EXPECT_EQ(o->FExt, 1e300L);
  EXPECT_EQ(o->FCh, 0);  // no text form: unchanged
  EXPECT_EQ(ClassSetPropStr(o.get(), "I8", "junk"), 1);
  EXPECT_EQ(o->FI8, 0);  // invalid integer text gives 0
  // Zero is the sign that no such property exists, by index or by name.
  EXPECT_EQ(ClassSetPropStr(o.get(), list.Count() + 3, "1"), 0);
  EXPECT_EQ(ClassSetPropStr(o.get(), "Missing", "1"), 0);
}

TEST_F(PropUtlTest, EnumAndSetNames) {
  System::TOwned<TAll> o(TAll::Create(nullptr));
  TStringList names;
  EXPECT_TRUE(FillEnumNames(o.get(), "Colour", &names));
  EXPECT_EQ(names.CommaText(), "Red,Green,Blue");
  EXPECT_FALSE(FillEnumNames(o.get(), "I8", &names));
  EXPECT_FALSE(FillEnumNames(o.get(), "Nothing", &names));
  EXPECT_FALSE(FillEnumNames(o.get(), "Colour", nullptr));

  TStringList setNames;
  FillSetEnumNames(o.get(), "Colours", &setNames);
  EXPECT_EQ(setNames.CommaText(), "Red,Green,Blue");
  // The list is replaced, not extended: 12 entries remain, without the three colours. Elements of
  // a number range are named by their digits.
  FillSetEnumNames(o.get(), "Months", &setNames);
  EXPECT_EQ(setNames.Count(), 12);
  EXPECT_EQ(setNames.Strings(0), "1");
  EXPECT_EQ(setNames.Strings(11), "12");
  setNames.Add("kept");
  FillSetEnumNames(o.get(), "I8", &setNames);  // not a set: left alone
  EXPECT_EQ(setNames.Count(), 13);

  // The position of a name in the list is its bit: Red at 0 and Blue at 2 give 1 + 4 = 5. The list
  // still holds the colours, since the failed fills above left it alone.
  EXPECT_EQ(StrToSet("Red,Blue", &names), 5);
  EXPECT_EQ(SetToStr(5, &names), "Red,Blue");
  // Blanks are not trimmed, so " Blue" matches no name and is skipped without an error, leaving
  // the 1 of Red.
  EXPECT_EQ(StrToSet("Red, Blue", &names), 1);
  EXPECT_EQ(SetToStr(0, &names), "");
  // With every bit set, the names in the list bound the output and higher bits are ignored.
  EXPECT_EQ(SetToStr(-1, &names), "Red,Green,Blue");
}

TEST_F(PropUtlTest, MethodsByIndexAndName) {
  System::TOwned<TAll> o(TAll::Create(nullptr));
  auto ev = System::MakeEvent<&TAll::Changed>(o.get());
  EXPECT_TRUE(ClassSetMethod(o.get(), "OnChange", ev.Method()));
  System::TMethod m;
  EXPECT_TRUE(ClassGetMethod(o.get(), GetPropIndex(o.get(), "OnChange"), m));
  EXPECT_EQ(m, ev.Method());
  // A property of another kind and an index out of range give false instead of an error.
  EXPECT_FALSE(ClassGetMethod(o.get(), "I8", m));
  EXPECT_FALSE(ClassSetMethod(o.get(), 999, ev.Method()));
}

TEST_F(PropUtlTest, FilesRoundTrip) {
  TestTemp::TTempDir dir("proputl");
  const std::string file = dir.File("props.bin");
  System::TOwned<TABC> a(TABC::Create(nullptr));
  a->FA = 42;
  a->FC = "file";
  // The fields are A, the empty B at its full 11 bytes, and C with 4 bytes of length and 4
  // characters, 23 in total.
  EXPECT_EQ(ClassWritePropsToFile(a.get(), 2, file), 4 + 11 + 8);
  System::TOwned<TABC> b(TABC::Create(nullptr));
  EXPECT_EQ(ClassReadPropsFromFile(b.get(), 2, -1, file), 4 + 11 + 8);
  EXPECT_EQ(b->FA, 42);
  EXPECT_EQ(b->FC, "file");
  // A missing file raises instead of returning 0, so it cannot be mistaken for a read that found
  // no fields.
  EXPECT_THROW(ClassReadPropsFromFile(b.get(), 2, -1, file + ".missing"), SysUtils::EFOpenError);
}

}  // namespace
