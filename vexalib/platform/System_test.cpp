#include "vexalib/platform/System.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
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

// Blocks of every size class are aligned, distinct and whole; what does not fit is refused.
TEST(SmallPool, BlocksFitTheirSizeAndLargerOnesAreRefused) {
  std::vector<void*> blocks;
  for (std::size_t size : {std::size_t(1), std::size_t(16), std::size_t(17), std::size_t(248), SmallBlockMax}) {
    for (int i = 0; i < 3; ++i) {
      auto* p = static_cast<unsigned char*>(SmallAlloc(size));
      ASSERT_NE(p, nullptr) << size;
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << size;
      EXPECT_TRUE(SmallOwns(p));
      std::memset(p, int(size & 0xFF), size);
      blocks.push_back(p);
    }
  }
  // No block overlaps another: each kept the bytes written into it.
  std::size_t k = 0;
  for (std::size_t size : {std::size_t(1), std::size_t(16), std::size_t(17), std::size_t(248), SmallBlockMax})
    for (int i = 0; i < 3; ++i, ++k) {
      const auto* p = static_cast<const unsigned char*>(blocks[k]);
      EXPECT_EQ(p[0], size & 0xFF);
      EXPECT_EQ(p[size - 1], size & 0xFF);
    }
  for (void* p : blocks) SmallFree(p);
  EXPECT_EQ(SmallAlloc(SmallBlockMax + 1), nullptr);
  int onStack = 0;
  EXPECT_FALSE(SmallOwns(&onStack));
}

// Freed one by one in any order, the blocks of many slabs are reused, and the slabs that
// become empty leave the pool's slabs in use.
TEST(SmallPool, FreedBlocksAreReusedAndEmptySlabsLeave) {
  const TSmallPoolStats before = SmallPoolStats();
  std::vector<void*> blocks;
  for (int i = 0; i < 5000; ++i) blocks.push_back(SmallAlloc(200));  // about 16 slabs
  EXPECT_EQ(SmallPoolStats().Blocks, before.Blocks + 5000);
  EXPECT_GE(SmallPoolStats().Slabs, before.Slabs + 15);
  // Every other block freed: the next allocations of the size take those places.
  std::vector<void*> freed;
  for (std::size_t i = 0; i < blocks.size(); i += 2) {
    SmallFree(blocks[i]);
    freed.push_back(blocks[i]);
    blocks[i] = nullptr;
  }
  const std::size_t slabsHalf = SmallPoolStats().Slabs;
  for (std::size_t i = 0; i < blocks.size(); i += 2) blocks[i] = SmallAlloc(200);
  EXPECT_EQ(SmallPoolStats().Slabs, slabsHalf);
  std::sort(freed.begin(), freed.end());
  for (std::size_t i = 0; i < blocks.size(); i += 2)
    EXPECT_TRUE(std::binary_search(freed.begin(), freed.end(), blocks[i]));
  // Freed from the middle outwards, all of them: the pool is back where it was.
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::size_t at = (i % 2 == 0) ? blocks.size() / 2 + i / 2 : blocks.size() / 2 - 1 - i / 2;
    SmallFree(blocks[at]);
  }
  EXPECT_EQ(SmallPoolStats().Blocks, before.Blocks);
  EXPECT_EQ(SmallPoolStats().Slabs, before.Slabs);
}

// Memory returns: the pages of empty slabs leave the process when the pool is trimmed (and
// on their own once unused for a while), and the slab serves again afterwards.
TEST(SmallPool, TrimGivesTheEmptySlabsPagesBack) {
  std::vector<void*> blocks;
  for (int i = 0; i < 1000; ++i) {
    blocks.push_back(SmallAlloc(512));
    std::memset(blocks.back(), 0x5A, 512);
  }
  // A block past the first page of its slab (that page keeps the slab's header).
  auto* deep = static_cast<unsigned char*>(blocks[500]);
  const long page = ::sysconf(_SC_PAGESIZE);
  auto* pageOf = reinterpret_cast<unsigned char*>(reinterpret_cast<std::uintptr_t>(deep) & ~std::uintptr_t(page - 1));
  auto resident = [&] {
    unsigned char v = 0;
    EXPECT_EQ(::mincore(pageOf, static_cast<std::size_t>(page), &v), 0);
    return (v & 1) != 0;
  };
  ASSERT_GE(reinterpret_cast<std::uintptr_t>(deep) % (64 * 1024), std::uintptr_t(page));
  EXPECT_TRUE(resident());
  for (void* p : blocks) SmallFree(p);
  SmallPoolTrim();
  EXPECT_EQ(SmallPoolStats().EmptyKept, 0u);
  EXPECT_FALSE(resident());
  // The slabs are taken again, their memory fresh.
  std::vector<void*> again;
  for (int i = 0; i < 1000; ++i) again.push_back(SmallAlloc(512));
  for (void* p : again) {
    std::memset(p, 0x33, 512);
    SmallFree(p);
  }
}

// The pool serves the thread that first asked it (here the test's main thread): another
// thread gets no block, and the blocks it frees come back to the owner at its next call.
TEST(SmallPool, OtherThreadsTakeNoBlocksAndTheirFreesReachTheOwner) {
  std::vector<void*> blocks;
  for (int i = 0; i < 300; ++i) blocks.push_back(SmallAlloc(64));
  ASSERT_NE(blocks.back(), nullptr);
  const TSmallPoolStats before = SmallPoolStats();
  void* other = reinterpret_cast<void*>(1);
  std::thread worker([&] {
    other = SmallAlloc(64);
    for (void* p : blocks) SmallFree(p);
  });
  worker.join();
  EXPECT_EQ(other, nullptr);
  // Nothing changed on the owner's side yet; its next call takes the blocks back.
  EXPECT_EQ(SmallPoolStats().Blocks, before.Blocks);
  void* next = SmallAlloc(64);
  EXPECT_EQ(SmallPoolStats().Blocks, before.Blocks - blocks.size() + 1);
  EXPECT_TRUE(std::find(blocks.begin(), blocks.end(), next) != blocks.end());
  SmallFree(next);
}

}  // namespace
