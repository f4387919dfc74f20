#include "vexalib/platform/System.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vexa::System;

VX_ENUM(TFruit, frApple, frPear, frPlum)

class TCounter : public TObject {
  VX_CLASS(TCounter, TObject);

 public:
  int Count = 0;
  std::vector<std::string>* Trace = nullptr;
  void Bump(TObject*) { ++Count; }
  int Add(int a, int b) const { return a + b + Count; }
  void AfterConstruction() override {
    if (Trace) Trace->push_back("after " + ClassName());
  }
  void BeforeDestruction() override {
    if (Trace) Trace->push_back("before " + ClassName());
  }

 protected:
  TCounter() = default;
  explicit TCounter(std::vector<std::string>* ATrace) : Trace(ATrace) {}
};

class TDerivedCounter : public TCounter {
  VX_CLASS(TDerivedCounter, TCounter);

 protected:
  using TCounter::TCounter;
};

TEST(Events, BindCallCompareAndStoreAsMethod) {
  TOwned<TCounter> a(TCounter::Create());
  TOwned<TCounter> b(TCounter::Create());
  TNotifyEvent empty;
  EXPECT_FALSE(empty.Assigned());
  empty(a.get());  // an empty event is not called

  TNotifyEvent ev = MakeEvent<&TCounter::Bump>(a.get());
  ASSERT_TRUE(ev.Assigned());
  ev(nullptr);
  ev(nullptr);
  EXPECT_EQ(a->Count, 2);

  EXPECT_EQ(ev, MakeEvent<&TCounter::Bump>(a.get()));
  EXPECT_NE(ev, MakeEvent<&TCounter::Bump>(b.get()));
  EXPECT_NE(ev, empty);

  TMethod stored = ev.Method();
  TNotifyEvent back(stored);
  back(nullptr);
  EXPECT_EQ(a->Count, 3);
  EXPECT_EQ(stored.Data, a.get());

  auto adder = MakeEvent<&TCounter::Add>(a.get());
  EXPECT_EQ(adder(1, 2), 6);
  decltype(adder) none;
  EXPECT_EQ(none(1, 2), 0);
}

TEST(Objects, FactoryRunsAfterConstructionAndFreeRunsBeforeDestruction) {
  std::vector<std::string> trace;
  TCounter* c = TDerivedCounter::Create(&trace);
  EXPECT_EQ(c->ClassName(), "TDerivedCounter");
  c->Free();
  // Both hooks see the whole object.
  EXPECT_EQ(trace, (std::vector<std::string>{"after TDerivedCounter", "before TDerivedCounter"}));
  TObject* nothing = nullptr;
  FreeAndNil(nothing);
  TCounter* d = TCounter::Create();
  FreeAndNil(d);
  EXPECT_EQ(d, nullptr);
}

TEST(ShortStrings, CutAtCapacityAndZeroFill) {
  ShortString<5> s("abcdefgh");
  EXPECT_EQ(s.Length(), 5);
  EXPECT_EQ(s.Str(), "abcde");
  s = "xy";
  EXPECT_EQ(s.View(), "xy");
  EXPECT_EQ(sizeof(s), 6u);  // length byte and five characters
  for (int i = 2; i < 5; ++i) EXPECT_EQ(s.Data()[i], '\0');
  EXPECT_TRUE(s == "xy");
}

TEST(Sets, MaskFollowsElementOrder) {
  TSet<TFruit> s{frApple, frPlum};
  EXPECT_EQ(s.Mask(), 5u);
  EXPECT_TRUE(s.Contains(frPlum));
  EXPECT_FALSE(s.Contains(frPear));
  s.Exclude(frApple).Include(frPear);
  EXPECT_EQ(s.Mask(), 6u);
  EXPECT_EQ(TSet<TFruit>::FromMask(0xFF).Mask(), 7u);
  TSet<TSubrange<3, 10>> r{3, 10, 11};
  EXPECT_EQ(r.Mask(), 0x81u);  // bit i stands for Lo + i; 11 is outside
  EXPECT_EQ((s + TSet<TFruit>{frApple}).Mask(), 7u);
  EXPECT_EQ((s - TSet<TFruit>{frPear}).Mask(), 4u);
  EXPECT_EQ((s * TSet<TFruit>{frPear}).Mask(), 2u);
}

TEST(Exceptions, CarryMessageAndClassName) {
  VX_EXCEPTION(ESample, Exception);
  try {
    throw ESample("went wrong");
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "went wrong");
    EXPECT_STREQ(e.what(), "went wrong");
    EXPECT_STREQ(e.ClassName(), "ESample");
  }
}

}  // namespace
