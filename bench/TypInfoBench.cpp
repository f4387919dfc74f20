// Published-property access through the type information against direct virtual calls.
// Target: type-information access at most 5 times the cost of a direct virtual getter.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchRatio.h"
#include "vexalib/platform/TypInfo.h"

namespace {

using namespace vexa;

class TBenchBase : public System::TObject {
  VX_CLASS(TBenchBase, System::TObject);

 public:
  virtual int32_t GetCount() const = 0;
  virtual void SetCount(int32_t v) = 0;
  virtual double GetRate() const = 0;
  virtual void SetRate(double v) = 0;
  virtual std::string GetLabel() const = 0;
  virtual void SetLabel(const std::string& v) = 0;
};

// The getters are kept out of line so that the reference pays for a real call, as a
// virtual getter reached through a base pointer does.
class TBenchObj : public TBenchBase {
  VX_CLASS(TBenchObj, TBenchBase);

 public:
  int32_t FCount = 0;
  double FRate = 0;
  std::string FLabel = "a label of some length";
  [[gnu::noinline]] int32_t GetCount() const override { return FCount; }
  [[gnu::noinline]] void SetCount(int32_t v) override { FCount = v; }
  [[gnu::noinline]] double GetRate() const override { return FRate; }
  [[gnu::noinline]] void SetRate(double v) override { FRate = v; }
  [[gnu::noinline]] std::string GetLabel() const override { return FLabel; }
  [[gnu::noinline]] void SetLabel(const std::string& v) override { FLabel = v; }
  static void DeclareProps(TypInfo::TPropDecl<TBenchObj>& p) {
    p.Prop<&TBenchObj::FCount>("Count");
    p.Prop<&TBenchObj::FRate>("Rate");
    p.Prop<&TBenchObj::FLabel>("Label");
  }
};

TBenchBase* Target() {
  static System::TOwned<TBenchObj> obj(TBenchObj::Create());
  TBenchBase* p = obj.get();
  benchmark::DoNotOptimize(p);
  return p;
}

int IndexOf(const char* name) { return TypInfo::GetPropList(TBenchObj::StaticClass()).IndexOf(name); }

void Integer_ours(benchmark::State& state) {
  TBenchBase* o = Target();
  int idx = IndexOf("Count");
  int32_t v = 0;
  for (auto _ : state) {
    TypInfo::PPropInfo p = TypInfo::GetPropList(o)[idx];
    TypInfo::SetOrdProp(o, p, v + 1);
    v = TypInfo::GetOrdProp(o, p);
    benchmark::DoNotOptimize(v);
  }
}
void Integer_reference(benchmark::State& state) {
  TBenchBase* o = Target();
  int32_t v = 0;
  for (auto _ : state) {
    o->SetCount(v + 1);
    v = o->GetCount();
    benchmark::DoNotOptimize(v);
  }
}

void Double_ours(benchmark::State& state) {
  TBenchBase* o = Target();
  int idx = IndexOf("Rate");
  long double v = 0;
  for (auto _ : state) {
    TypInfo::PPropInfo p = TypInfo::GetPropList(o)[idx];
    TypInfo::SetFloatProp(o, p, v + 1);
    v = TypInfo::GetFloatProp(o, p);
    benchmark::DoNotOptimize(v);
  }
}
void Double_reference(benchmark::State& state) {
  TBenchBase* o = Target();
  double v = 0;
  for (auto _ : state) {
    o->SetRate(v + 1);
    v = o->GetRate();
    benchmark::DoNotOptimize(v);
  }
}

void LongString_ours(benchmark::State& state) {
  TBenchBase* o = Target();
  int idx = IndexOf("Label");
  std::string text = "another label of some length";
  for (auto _ : state) {
    TypInfo::PPropInfo p = TypInfo::GetPropList(o)[idx];
    TypInfo::SetStrProp(o, p, text);
    std::string v = TypInfo::GetStrProp(o, p);
    benchmark::DoNotOptimize(v);
  }
}
void LongString_reference(benchmark::State& state) {
  TBenchBase* o = Target();
  std::string text = "another label of some length";
  for (auto _ : state) {
    o->SetLabel(text);
    std::string v = o->GetLabel();
    benchmark::DoNotOptimize(v);
  }
}

}  // namespace

BENCHMARK(Integer_ours)->Name("Integer/ours");
BENCHMARK(Integer_reference)->Name("Integer/reference");
BENCHMARK(Double_ours)->Name("Double/ours");
BENCHMARK(Double_reference)->Name("Double/reference");
BENCHMARK(LongString_ours)->Name("LongString/ours");
BENCHMARK(LongString_reference)->Name("LongString/reference");

int main(int argc, char** argv) { return vexa_bench::RunWithRatios(argc, argv, 5.0); }
