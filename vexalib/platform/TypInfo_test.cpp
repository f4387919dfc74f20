/*
 * Tests runtime property information end to end. Two sample classes publish their members through
 * DeclareProps, and the tests look the entries up by class or object plus name. They first check
 * the metadata derived from the member types, then write and read values through the typed
 * accessors and compare them with the fields themselves. Later tests cover refused accesses, enum
 * name lookup and the direct text paths that bypass GetStr and SetStr. Expected values depend on
 * the declaration order and on the ordinals of TColour, so changes to the sample types must be
 * carried into the tests.
 */
#include "vexalib/platform/TypInfo.h"

#include <gtest/gtest.h>

#include "vexalib/platform/System.h"

namespace tinfo_test {

using namespace vexa;
using namespace vexa::TypInfo;

// Ordinals count from 0 (clRed 0, clGreen 1, clBlue 2). The tests use these numbers and the exact
// spelling of the names.
VX_ENUM(TColour, clRed, clGreen, clBlue)

class TBase : public System::TObject {
  VX_CLASS(TBase, System::TObject);

 public:
  std::string FName;
  int32_t FTag = 0;
  static void DeclareProps(TPropDecl<TBase>& p) {
    p.Prop<&TBase::FName>("Name");
    p.Prop<&TBase::FTag>("Tag");
  }
};

class TSample : public TBase {
  VX_CLASS(TSample, TBase);

 public:
  int8_t FI8 = 0;
  uint8_t FU8 = 0;
  int16_t FI16 = 0;
  uint16_t FU16 = 0;
  char FCh = 0;
  char16_t FWCh = 0;
  bool FFlag = false;
  TColour FColour = clRed;
  System::TSet<TColour> FColours;
  // Twelve possible elements need twelve bits, so this set is expected to report a two-byte
  // ordinal type, while the three colours of FColours fit in one byte.
  System::TSet<System::TSubrange<0, 11>> FBits;
  float FSingle = 0;
  double FDouble = 0;
  long double FExt = 0;
  System::Comp FComp;
  System::Currency FCurr;
  System::ShortString<10> FShort;
  WideString FWide;
  System::TNotifyEvent FOnChange;
  TBase* FLink = nullptr;
  int64_t FBig = 0;
  int32_t FCalls = 0;

  int32_t GetCounted() const { return FCalls; }
  // Doubling makes the setter visible: writing 21 through the property must read back as 42, which
  // a direct store into FCalls would not give.
  void SetCounted(int32_t v) { FCalls = v * 2; }
  std::string GetReadOnly() const { return "ro"; }

  // Lists only what this class adds; Name and Tag from TBase take positions 0 and 1, so I8 is at 2
  // and ReadOnly at 23. A new entry also has to go into the expected list of the order test.
  static void DeclareProps(TPropDecl<TSample>& p) {
    p.Prop<&TSample::FI8>("I8");
    p.Prop<&TSample::FU8>("U8");
    p.Prop<&TSample::FI16>("I16");
    p.Prop<&TSample::FU16>("U16");
    p.Prop<&TSample::FCh>("Ch");
    p.Prop<&TSample::FWCh>("WCh");
    p.Prop<&TSample::FFlag>("Flag");
    p.Prop<&TSample::FColour>("Colour");
    p.Prop<&TSample::FColours>("Colours");
    p.Prop<&TSample::FBits>("Bits");
    p.Prop<&TSample::FSingle>("Single");
    p.Prop<&TSample::FDouble>("Double");
    p.Prop<&TSample::FExt>("Ext");
    p.Prop<&TSample::FComp>("CompValue");
    p.Prop<&TSample::FCurr>("Curr");
    p.Prop<&TSample::FShort>("Short");
    p.Prop<&TSample::FWide>("Wide");
    p.Prop<&TSample::FOnChange>("OnChange");
    p.Prop<&TSample::FLink>("Link");
    p.Prop<&TSample::FBig>("Big");
    p.Prop<&TSample::GetCounted, &TSample::SetCounted>("Counted");
    // With nullptr as setter the property can be read but a write has to throw. Its string kind
    // comes from the getter's return type.
    p.Prop<&TSample::GetReadOnly, nullptr>("ReadOnly");
  }

  // Counts in the same field that Counted reads and overwrites, so a test must check the event
  // count before it sets Counted.
  void Changed(System::TObject*) { ++FCalls; }
};

// Serves as the descendant that adds nothing to the property list, and as an object that is a
// TBase only indirectly when assigned to Link.
class TNoOwnProps : public TSample {
  VX_CLASS(TNoOwnProps, TSample);
};

TEST(TypInfo, ListsInheritedPropertiesFirstInDeclarationOrder) {
  const TPropList& list = GetPropList(TSample::StaticClass());
  std::vector<std::string> names;
  for (PPropInfo p : list) names.push_back(p->Name);
  std::vector<std::string> expected = {"Name", "Tag", "I8", "U8", "I16", "U16", "Ch", "WCh", "Flag", "Colour",
                                       "Colours", "Bits", "Single", "Double", "Ext", "CompValue", "Curr",
                                       "Short", "Wide", "OnChange", "Link", "Big", "Counted", "ReadOnly"};
  EXPECT_EQ(names, expected);
  // Index runs on across the class boundary: it is the position in the whole list, not within the
  // declaring class.
  for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list[i]->Index, i);
  // A descendant without declarations has the same list with the same entries.
  const TPropList& derived = GetPropList(TNoOwnProps::StaticClass());
  ASSERT_EQ(derived.Count(), list.Count());
  // Compares the entry pointers, so an equal copy of the entry would fail here.
  EXPECT_EQ(derived[5], list[5]);
  // Name lookups are exact.
  EXPECT_EQ(list.IndexOf("Tag"), 1);
  EXPECT_EQ(list.IndexOf("tag"), -1);
  EXPECT_EQ(list.Find("nothing"), nullptr);
}

struct TKindCase {
  const char* Name;
  TTypeKind Kind;
  int Detail;  // ordinal width, float type or short-string capacity; -1 when none
};

TEST(TypInfo, DeducesKindsAndDetailsFromMemberTypes) {
  const TKindCase cases[] = {
      {"Name", tkLString, -1},      {"Tag", tkInteger, otSLong},      {"I8", tkInteger, otSByte},
      {"U8", tkInteger, otUByte},   {"I16", tkInteger, otSWord},      {"U16", tkInteger, otUWord},
      {"Ch", tkChar, otUByte},      {"WCh", tkWChar, otUWord},        {"Flag", tkEnumeration, otUByte},
      {"Colour", tkEnumeration, otUByte}, {"Colours", tkSet, otUByte}, {"Bits", tkSet, otUWord},
      {"Single", tkFloat, ftSingle}, {"Double", tkFloat, ftDouble},   {"Ext", tkFloat, ftExtended},
      {"CompValue", tkFloat, ftComp}, {"Curr", tkFloat, ftCurr},      {"Short", tkString, 10},
      {"Wide", tkWString, -1},      {"OnChange", tkMethod, -1},       {"Link", tkClass, -1},
      {"Big", tkInt64, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    PPropInfo p = GetPropInfo(TSample::StaticClass(), c.Name);
    // Stops the whole test on a missing property, since the lines below dereference p.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Kind(), c.Kind);
    // Detail is compared with a different field for each kind. The 10 of Short is a capacity and
    // must not reach the OrdType check; sets do reach it, and -1 skips it.
    if (c.Kind == tkFloat) {
      EXPECT_EQ(p->PropType->FloatType, c.Detail);
    } else if (c.Kind == tkString) {
      EXPECT_EQ(p->PropType->MaxLength, c.Detail);
    } else if (c.Detail >= 0) {
      EXPECT_EQ(p->PropType->OrdType, c.Detail);
    }
  }
  PPropInfo colour = GetPropInfo(TSample::StaticClass(), "Colour");
  EXPECT_EQ(colour->PropType->EnumNames, (std::vector<std::string>{"clRed", "clGreen", "clBlue"}));
  EXPECT_EQ(colour->PropType->MaxValue, 2);
  PPropInfo colours = GetPropInfo(TSample::StaticClass(), "Colours");
  // Pointer equality again: the set's element type and the Colour property must share one type
  // record.
  EXPECT_EQ(colours->PropType->CompType, colour->PropType);
  PPropInfo bits = GetPropInfo(TSample::StaticClass(), "Bits");
  EXPECT_EQ(bits->PropType->CompType->MinValue, 0);
  EXPECT_EQ(bits->PropType->CompType->MaxValue, 11);
  EXPECT_EQ(GetPropInfo(TSample::StaticClass(), "Link")->PropType->ClassType, TBase::StaticClass());
  EXPECT_EQ(GetPropInfo(TSample::StaticClass(), "Flag")->PropType->EnumNames,
            (std::vector<std::string>{"False", "True"}));
}

TEST(TypInfo, ReadsAndWritesEveryHandledKind) {
  System::TOwned<TSample> s(TSample::Create());
  TSample* o = s.get();
  auto prop = [&](const char* n) { return GetPropInfo(o, n); };

  SetStrProp(o, prop("Name"), "abc");
  EXPECT_EQ(o->FName, "abc");
  SetOrdProp(o, prop("Tag"), -7);
  EXPECT_EQ(GetOrdProp(o, prop("Tag")), -7);
  SetOrdProp(o, prop("I8"), -5);
  EXPECT_EQ(GetOrdProp(o, prop("I8")), -5);
  SetOrdProp(o, prop("U8"), 0x1FF);  // kept to its width
  EXPECT_EQ(GetOrdProp(o, prop("U8")), 0xFF);
  SetOrdProp(o, prop("I16"), -300);
  EXPECT_EQ(o->FI16, -300);
  // 65000 is above the signed 16-bit maximum of 32767; a signed read would return -536.
  SetOrdProp(o, prop("U16"), 65000);
  EXPECT_EQ(GetOrdProp(o, prop("U16")), 65000);
  // 0xE9 is above 127, so where char is signed the field holds a negative value, yet the property
  // must still return 233.
  SetOrdProp(o, prop("Ch"), 0xE9);
  EXPECT_EQ(GetOrdProp(o, prop("Ch")), 0xE9);
  SetOrdProp(o, prop("WCh"), 0x263A);
  EXPECT_EQ(o->FWCh, u'\u263A');
  SetOrdProp(o, prop("Flag"), 1);
  EXPECT_TRUE(o->FFlag);
  SetOrdProp(o, prop("Colour"), 2);
  EXPECT_EQ(o->FColour, clBlue);
  // 5 is binary 101: bit 0 is clRed, bit 2 is clBlue, and the clear bit 1 is clGreen.
  SetOrdProp(o, prop("Colours"), 5);
  EXPECT_TRUE(o->FColours.Contains(clRed) && o->FColours.Contains(clBlue) && !o->FColours.Contains(clGreen));
  SetOrdProp(o, prop("Bits"), 0xFFFF);  // elements outside the set's range are dropped
  EXPECT_EQ(GetOrdProp(o, prop("Bits")), 0xFFF);

  SetFloatProp(o, prop("Single"), 1.5L);
  EXPECT_EQ(o->FSingle, 1.5f);
  SetFloatProp(o, prop("Double"), 0.1L);
  EXPECT_EQ(o->FDouble, 0.1);
  SetFloatProp(o, prop("Ext"), 1.0L / 3.0L);
  EXPECT_EQ(GetFloatProp(o, prop("Ext")), 1.0L / 3.0L);
  SetFloatProp(o, prop("CompValue"), 2.5L);  // whole numbers, halves to even
  EXPECT_EQ(o->FComp.Value, 2);
  // Scaled counts ten-thousandths: 1.23456 becomes 12345.6, rounded to 12346, and reads back as
  // 1.2346.
  SetFloatProp(o, prop("Curr"), 1.23456L);
  EXPECT_EQ(o->FCurr.Scaled, 12346);
  EXPECT_EQ(GetFloatProp(o, prop("Curr")), 1.2346L);

  SetStrProp(o, prop("Short"), "0123456789ABC");  // cut to the capacity
  EXPECT_EQ(GetStrProp(o, prop("Short")), "0123456789");
  SetStrProp(o, prop("Wide"), "wide");
  EXPECT_EQ(o->FWide, u"wide");

  auto ev = System::MakeEvent<&TSample::Changed>(o);
  SetMethodProp(o, prop("OnChange"), ev.Method());
  EXPECT_EQ(GetMethodProp(o, prop("OnChange")), ev.Method());
  // Fires through the field rather than the property, showing that the stored method is bound to o
  // and callable.
  o->FOnChange(o);
  EXPECT_EQ(o->FCalls, 1);

  System::TOwned<TBase> other(TBase::Create());
  SetObjectProp(o, prop("Link"), other.get());
  EXPECT_EQ(GetObjectProp(o, prop("Link")), other.get());

  SetOrdProp(o, prop("Counted"), 21);
  EXPECT_EQ(GetOrdProp(o, prop("Counted")), 42);
  EXPECT_EQ(GetStrProp(o, prop("ReadOnly")), "ro");
}

TEST(TypInfo, RejectsWrongKindReadOnlyAndForeignClass) {
  System::TOwned<TSample> s(TSample::Create());
  TSample* o = s.get();
  EXPECT_THROW(GetOrdProp(o, GetPropInfo(o, "Name")), EPropertyError);
  EXPECT_THROW(SetStrProp(o, GetPropInfo(o, "ReadOnly"), "x"), EPropertyError);
  // Big is an integer too, but its kind is tkInt64, which GetOrdProp must refuse.
  EXPECT_THROW(GetOrdProp(o, GetPropInfo(o, "Big")), EPropertyError);
  System::TOwned<TNoOwnProps> wrong(TNoOwnProps::Create());
  // A TNoOwnProps is a TBase (through TSample), so it is accepted; a plain TObject is not.
  EXPECT_NO_THROW(SetObjectProp(o, GetPropInfo(o, "Link"), wrong.get()));
  class TPlain : public System::TObject {};
  TPlain plain;
  EXPECT_THROW(SetObjectProp(o, GetPropInfo(o, "Link"), &plain), EPropertyError);
}

TEST(TypInfo, EnumNamesAndValues) {
  // The null pointer only carries the enum type to the call; no TColour object exists behind it.
  PTypeInfo t = vxEnumTypeInfo(static_cast<TColour*>(nullptr));
  EXPECT_EQ(GetEnumName(t, 1), "clGreen");
  // One past the last ordinal gives an empty name instead of an exception.
  EXPECT_EQ(GetEnumName(t, 3), "");
  EXPECT_EQ(GetEnumValue(t, "clBlue"), 2);
  EXPECT_EQ(GetEnumValue(t, "clblue"), -1);
}


// Text fields of std::string and short strings are read in place; other text properties
// (wide strings, getters) have no view and are read through GetStr.
TEST(TypInfo, TextFieldsAreReadInPlace) {
  System::TOwned<TSample> o(TSample::Create());
  o->FName = "a name of more than fifteen characters";
  o->FShort = "short";
  const System::TClass c = TSample::StaticClass();
  for (const char* Name : {"Name", "Short"}) {
    PPropInfo p = GetPropInfo(c, Name);
    ASSERT_NE(p->GetStrView, nullptr) << Name;
    EXPECT_EQ(p->GetStrView(o.get()), p->GetStr(o.get())) << Name;
  }
  // Equal text could also come from a copy; the same data address proves that the view points into
  // FName.
  EXPECT_EQ(GetPropInfo(c, "Name")->GetStrView(o.get()).data(), o->FName.data());
  // The getter returns its string by value, so a view of it would outlive the text.
  for (const char* Name : {"Wide", "ReadOnly"}) EXPECT_EQ(GetPropInfo(c, Name)->GetStrView, nullptr) << Name;
}

TEST(TypInfo, TextsAreSetFromTheirBytesInPlace) {
  System::TOwned<TSample> o(TSample::Create());
  const System::TClass c = TSample::StaticClass();
  // A short string's binary form: a length byte above N takes N characters.
  PPropInfo shortProp = GetPropInfo(c, "Short");
  ASSERT_NE(shortProp->SetShortStrBinary, nullptr);
  struct {
    const char* What;
    uint8_t Length;
    const char* Expected;
  } cases[] = {{"within N", 3, "abc"}, {"empty", 0, ""}, {"N", 10, "abcdefghij"}, {"above N", 200, "abcdefghij"}};
  for (const auto& k : cases) {
    // One length byte, ten letters and an X that must never be taken. The length of 200 exceeds
    // even this buffer, so it has to be cut to 10 before copying.
    uint8_t bytes[12] = {k.Length, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'X'};
    // Old text makes the empty case meaningful: a length of 0 must clear the field, not leave it
    // alone.
    o->FShort = "old";
    shortProp->SetShortStrBinary(o.get(), bytes);
    EXPECT_EQ(o->FShort.Str(), k.Expected) << k.What;
  }
  // A text member takes the characters straight; a wide string goes through SetStr.
  PPropInfo name = GetPropInfo(c, "Name");
  ASSERT_NE(name->SetStrView, nullptr);
  // The view ends after 38 characters, in the middle of the literal, so the setter must go by the
  // length and not look for a terminating zero.
  name->SetStrView(o.get(), std::string_view("a name of more than fifteen characters, cut here", 38));
  EXPECT_EQ(o->FName, "a name of more than fifteen characters");
  EXPECT_EQ(GetPropInfo(c, "Wide")->SetStrView, nullptr);
  EXPECT_EQ(GetPropInfo(c, "ReadOnly")->SetShortStrBinary, nullptr);
}

}  // namespace tinfo_test
