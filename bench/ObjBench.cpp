// The object core at scale.
//
// CreateChildren: 1,000,000 children with five fields made under one parent inside one
// change lock, against allocating 1,000,000 plain structs of the same record size one by
// one into a vector (target: at most 10 times).
// Clear / DestroyTree: clearing a parent of N children and destroying such a tree, for
// N = 250,000 and 1,000,000 (linear: four times the children, about four times the time).
// SortedInsert: N children added to an ofSorted parent in random sort order, and in
// ascending order (the binary search alone: every child goes to the end).
// SortedParentLoad / SortedParentFree: a VXF file of one sorted parent of N children loaded,
// and such a tree freed, against the same count under an unsorted parent (target: at most
// twice the time); ClearReordered: Clear of a sorted parent whose child order is not the
// creation order, against an unsorted one.
// FindObj / FindByVXObjPath: a search that visits every object of a 1,000,001-object tree;
// items_per_second counts visited objects.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "vexalib/objects/VXObjFile.h"
#include "vexalib/objects/VXObju.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa;
using VXObju::TVXObj;
using VXRecTyp::StrToVXRecID;
using VXRecTyp::TVXRecID;

constexpr TVXRecID BIG = StrToVXRecID("BIG");
constexpr TVXRecID GRP = StrToVXRecID("GRP");
constexpr TVXRecID SRT = StrToVXRecID("SRT");

VXRecTyp::TVXRecDesc GroupDesc = [] {
  VXRecTyp::TVXRecDesc r;
  r.Caption = "Group";
  r.Flags = VXObju::ofHasChildren;
  return r;
}();

// A child with five fields.
class TBenchChild : public TVXObj {
  VX_CLASS(TBenchChild, TVXObj);

 public:
  int32_t FCount = 1;
  double FRate = 2;
  int16_t FLevel = 3;
  System::ShortString<15> FUnit = "mAU";
  float FGain = 4;
  static void DeclareProps(TypInfo::TPropDecl<TBenchChild>& p) {
    p.Prop<&TBenchChild::FCount>("Count");
    p.Prop<&TBenchChild::FRate>("Rate");
    p.Prop<&TBenchChild::FLevel>("Level");
    p.Prop<&TBenchChild::FUnit>("Unit");
    p.Prop<&TBenchChild::FGain>("Gain");
  }

 protected:
  using TVXObj::TVXObj;
};

// A parent of children.
class TBenchGroup : public TVXObj {
  VX_CLASS(TBenchGroup, TVXObj);

 public:
  VXRecTyp::TVXRecDesc* GetVXRecDesc() override { return &GroupDesc; }

 protected:
  using TVXObj::TVXObj;
};

// A child whose sort text is known when it enters its parent's child list.
std::vector<std::string>* GSortKeys = nullptr;
std::size_t GNextKey = 0;

class TBenchSorted : public TVXObj {
  VX_CLASS(TBenchSorted, TVXObj);

 public:
  std::string FKey;
  static void DeclareProps(TypInfo::TPropDecl<TBenchSorted>& p) { p.Prop<&TBenchSorted::FKey>("Key"); }
  std::string GetSortStr() const override { return FKey; }
  void DoOnCreate(TVXRecID ID) override {
    if (GSortKeys && GNextKey < GSortKeys->size()) FKey = (*GSortKeys)[GNextKey++];
    inherited::DoOnCreate(ID);
  }

 protected:
  using TVXObj::TVXObj;
};

class TBenchFile : public TVXObj {
  VX_CLASS(TBenchFile, TVXObj);

 public:
  TVXObj* CreateObj(TVXObj* Parent, TVXRecID ID) override {
    if (ID == BIG) return TBenchChild::Create(Parent, ID);
    if (ID == GRP) return TBenchGroup::Create(Parent, ID);
    if (ID == SRT) return TBenchSorted::Create(Parent, ID);
    return TVXObj::Create(Parent, ID);
  }

 protected:
  using TVXObj::TVXObj;
};

using FileOwner = System::TOwned<TBenchFile>;

FileOwner NewFile() { return FileOwner(TBenchFile::Create(nullptr, VXRecTyp::VXFRecID)); }

// Adds N children of kind ID to Parent inside one change lock.
void AddChildren(TVXObj* Parent, TVXRecID ID, int64_t N) {
  VXObju::TChangeLock lock(Parent);
  for (int64_t i = 0; i < N; ++i) Parent->Add(ID);
  lock.Unlock();
}

constexpr int64_t kNominalMillion = 1000000;

// ---- Creation against plain structs

// Both sides of the pair start warm: the memory of one whole run has been taken from and
// given back to the allocator before the first timed iteration.
void BM_CreateChildren_Ours(benchmark::State& state) {
  const int64_t kMillion = vexa_bench::Size(kNominalMillion);
  {
    FileOwner warm = NewFile();
    AddChildren(warm.get(), BIG, kMillion);
  }
  for (auto _ : state) {
    FileOwner file = NewFile();
    AddChildren(file.get(), BIG, kMillion);
    benchmark::DoNotOptimize(file->GetChildCount());
    state.PauseTiming();
    file.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kMillion);
}

// A plain record of the child's size: the 40-byte header and the five fields' bytes.
struct TPlainRecord {
  uint8_t Header[40] = {};
  int32_t Count = 1;
  double Rate = 2;
  int16_t Level = 3;
  char Unit[16] = {3, 'm', 'A', 'U'};
  float Gain = 4;
};

void BM_CreateChildren_Reference(benchmark::State& state) {
  const int64_t kMillion = vexa_bench::Size(kNominalMillion);
  {
    std::vector<std::unique_ptr<TPlainRecord>> warm;
    for (int64_t i = 0; i < kMillion; ++i) warm.push_back(std::make_unique<TPlainRecord>());
  }
  for (auto _ : state) {
    std::vector<std::unique_ptr<TPlainRecord>> records;
    for (int64_t i = 0; i < kMillion; ++i) records.push_back(std::make_unique<TPlainRecord>());
    benchmark::DoNotOptimize(records.data());
    state.PauseTiming();
    records.clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kMillion);
}

// ---- Clear and destruction

void BM_Clear(benchmark::State& state) {
  const int64_t n = vexa_bench::Size(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    FileOwner file = NewFile();
    AddChildren(file.get(), BIG, n);
    state.ResumeTiming();
    file->Clear();
    benchmark::DoNotOptimize(file->GetChildCount());
    state.PauseTiming();
    file.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_DestroyTree(benchmark::State& state) {
  const int64_t n = vexa_bench::Size(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    FileOwner file = NewFile();
    AddChildren(file.get(), BIG, n);
    state.ResumeTiming();
    file.reset();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// ---- Sorted insertion

void BM_SortedInsert(benchmark::State& state) {
  const int64_t n = vexa_bench::Size(state.range(0));
  std::vector<std::string> keys(static_cast<std::size_t>(n));
  std::mt19937 rng(42);
  for (auto& k : keys) k = std::to_string(1000000000u + rng() % 1000000000u);  // ten digits
  if (state.range(1) == 1) std::sort(keys.begin(), keys.end());
  GSortKeys = &keys;
  for (auto _ : state) {
    state.PauseTiming();
    FileOwner file = NewFile();
    TVXObj* parent = file->Add(GRP);
    parent->SetFlag(VXObju::ofSorted, true);
    GNextKey = 0;
    state.ResumeTiming();
    AddChildren(parent, SRT, n);
    state.PauseTiming();
    // Same place as "before the first child whose sort text is greater".
    for (int i = 1; i < parent->GetChildCount(); ++i)
      if (parent->GetChild(i - 1)->GetSortStr() > parent->GetChild(i)->GetSortStr()) state.SkipWithError("not sorted");
    file.reset();
    state.ResumeTiming();
  }
  GSortKeys = nullptr;
  state.SetItemsProcessed(state.iterations() * n);
}

// ---- A sorted parent of 1,000,000 children against an unsorted one: loading from a VXF
// file, freeing, and clearing a parent whose child order is not the creation order.

// Ten-digit sort texts in random order.
std::vector<std::string> RandomKeys(int64_t N) {
  std::vector<std::string> keys(static_cast<std::size_t>(N));
  std::mt19937 rng(7);
  for (auto& k : keys) k = std::to_string(1000000000u + rng() % 1000000000u);
  return keys;
}

// A file object with one group of N children of random sort texts, made in that order;
// a sorted group is then sorted at once (its child order is not the creation order).
FileOwner GroupOf(int64_t N, bool Sorted, std::vector<std::string>& Keys) {
  FileOwner file = NewFile();
  TVXObj* parent = file->Add(GRP);
  GSortKeys = &Keys;
  GNextKey = 0;
  AddChildren(parent, SRT, N);
  GSortKeys = nullptr;
  if (Sorted) {
    parent->SetFlag(VXObju::ofSorted, true);
    parent->Sort();
  }
  return file;
}

// Checks the group of File: N children, in sort order when Sorted.
void CheckGroup(benchmark::State& state, TVXObj* File, int64_t N, bool Sorted) {
  TVXObj* parent = File->GetChildCount() == 1 ? File->GetChild(0) : nullptr;
  if (!parent || parent->GetChildCount() != N) return state.SkipWithError("the group lost children");
  if (!Sorted) return;
  for (int i = 1; i < parent->GetChildCount(); ++i)
    if (parent->GetChild(i - 1)->GetSortStr() > parent->GetChild(i)->GetSortStr())
      return state.SkipWithError("not sorted");
}

const std::string& ScratchDir() {
  static const TestTemp::TTempDir dir("objbench");
  return dir.Path();
}

// The VXF file of a group of N children (sorted or not), written once per size.
std::string GroupFile(int64_t N, bool Sorted) {
  const std::string name =
      ScratchDir() + (Sorted ? "/sorted" : "/unsorted") + std::to_string(N) + ".VXF";
  if (!FileSys::FileExists(name)) {
    std::vector<std::string> keys = RandomKeys(N);
    VXObjFile::SaveToFile(GroupOf(N, Sorted, keys).get(), name);
  }
  return name;
}

void SortedLoad(benchmark::State& state, bool Sorted) {
  const int64_t n = vexa_bench::Size(state.range(0));
  const std::string name = GroupFile(n, Sorted);
  for (auto _ : state) {
    state.PauseTiming();
    FileOwner file = NewFile();
    state.ResumeTiming();
    VXObjFile::LoadFromFile(file.get(), name);
    state.PauseTiming();
    CheckGroup(state, file.get(), n, Sorted);
    file.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Frees a tree loaded from the group's file, as an application frees a document it read.
void SortedFree(benchmark::State& state, bool Sorted) {
  const int64_t n = vexa_bench::Size(state.range(0));
  const std::string name = GroupFile(n, Sorted);
  for (auto _ : state) {
    state.PauseTiming();
    FileOwner file = NewFile();
    VXObjFile::LoadFromFile(file.get(), name);
    CheckGroup(state, file.get(), n, Sorted);
    state.ResumeTiming();
    file.reset();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Clear of a sorted parent filled in random order (its child order is not the creation
// order) against Clear of an unsorted one (creation order).
void ClearReordered(benchmark::State& state, bool Sorted) {
  const int64_t n = vexa_bench::Size(state.range(0));
  std::vector<std::string> keys = RandomKeys(n);
  for (auto _ : state) {
    state.PauseTiming();
    FileOwner file = GroupOf(n, Sorted, keys);
    CheckGroup(state, file.get(), n, Sorted);
    TVXObj* parent = file->GetChild(0);
    state.ResumeTiming();
    parent->Clear();
    state.PauseTiming();
    if (parent->GetChildCount() != 0) state.SkipWithError("Clear left children");
    file.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_SortedLoad_Ours(benchmark::State& state) { SortedLoad(state, true); }
void BM_SortedLoad_Reference(benchmark::State& state) { SortedLoad(state, false); }
void BM_SortedFree_Ours(benchmark::State& state) { SortedFree(state, true); }
void BM_SortedFree_Reference(benchmark::State& state) { SortedFree(state, false); }
void BM_ClearReordered_Ours(benchmark::State& state) { ClearReordered(state, true); }
void BM_ClearReordered_Reference(benchmark::State& state) { ClearReordered(state, false); }

// ---- Search over a 1,000,001-object tree: 1000 groups of 1000 children.

// 1000 groups of 1000 children (10 of 10 in a smoke run).
int64_t TreeSide() { return vexa_bench::SmokeRun() ? 10 : 1000; }

TBenchFile* SearchTree() {
  static FileOwner file = [] {
    FileOwner f = NewFile();
    VXObju::TChangeLock lock(f.get());
    for (int64_t g = 0; g < TreeSide(); ++g) AddChildren(f->Add(GRP), BIG, TreeSide());
    lock.Unlock();
    return f;
  }();
  return file.get();
}
int64_t TreeObjects() { return 1 + TreeSide() + TreeSide() * TreeSide(); }

void BM_FindObj(benchmark::State& state) {
  TBenchFile* file = SearchTree();
  for (auto _ : state) {
    TVXObj* found = nullptr;
    benchmark::DoNotOptimize(file->FindObj(StrToVXRecID("NON"), 0, found));
  }
  state.SetItemsProcessed(state.iterations() * TreeObjects());
}

void BM_FindByVXObjPath(benchmark::State& state) {
  TBenchFile* file = SearchTree();
  const std::string path = state.range(0) == 0 ? "nomatch" : "NON:x";
  for (auto _ : state) {
    TVXObj* found = nullptr;
    benchmark::DoNotOptimize(file->FindByVXObjPath(path, 0, found));
  }
  state.SetItemsProcessed(state.iterations() * TreeObjects());
}

}  // namespace

BENCHMARK(BM_CreateChildren_Ours)->Name("CreateChildren/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateChildren_Reference)->Name("CreateChildren/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clear)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DestroyTree)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
// Second argument 0: random sort order; 1: ascending (every place is the end: the search
// alone, without moving the child list).
BENCHMARK(BM_SortedInsert)
    ->Args({25000, 0})
    ->Args({50000, 0})
    ->Args({100000, 0})
    ->Args({25000, 1})
    ->Args({50000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// 100,000 and 1,000,000 children (the smaller size shows the growth where the larger one
// takes long).
#define VX_SORTED_CASE(fn, name) \
  BENCHMARK(fn)->Name(name)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1)
VX_SORTED_CASE(BM_SortedLoad_Ours, "SortedParentLoad/ours");
VX_SORTED_CASE(BM_SortedLoad_Reference, "SortedParentLoad/reference");
VX_SORTED_CASE(BM_SortedFree_Ours, "SortedParentFree/ours");
VX_SORTED_CASE(BM_SortedFree_Reference, "SortedParentFree/reference");
VX_SORTED_CASE(BM_ClearReordered_Ours, "ClearReordered/ours");
VX_SORTED_CASE(BM_ClearReordered_Reference, "ClearReordered/reference");
#undef VX_SORTED_CASE
// Arg 0: a plain value compared with every object's name; Arg 1: a kind step.
BENCHMARK(BM_FindObj)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindByVXObjPath)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Targets (CPU time): creation at most 10 times plain structs; a sorted parent within 2
// times an unsorted one, loaded and freed. ClearReordered is a figure only: its objects are
// freed in an order unrelated to their addresses, the unsorted reference's in address order.
int main(int argc, char** argv) {
  return vexa_bench::RunWithRatios(argc, argv,
                                   {{"reference", 10.0},
                                    {"reference", 2.0, "SortedParentLoad/100000"},
                                    {"reference", 2.0, "SortedParentLoad/1000000"},
                                    {"reference", 2.0, "SortedParentFree/100000"},
                                    {"reference", 2.0, "SortedParentFree/1000000"},
                                    {"reference", 0.0, "ClearReordered/100000"},
                                    {"reference", 0.0, "ClearReordered/1000000"}});
}
