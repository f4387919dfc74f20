// The browse grid at scale (CPU time; the grid is headless and single-threaded).
//
// Refresh: the full rebuild of UpdateGrid on a browse window of a lab sequence of 100,000
// samples, against computing the same user values alone (each sample's browse fields'
// user values into a vector of strings, the field list resolved once). Target: at most
// twice the time.
// PaintScreen: painting one screenful of cells of a browse window of 100,000 samples
// against one of 1,000 samples, the same window size. Target: at most 1.5 times (painting
// does not depend on the row count).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "examples/lab/Lab.h"
#include "vexalib/objects/VXObjDes.h"
#include "vexalib/platform/Graphics.h"
#include "vexalib/ui/VXStringGrid.h"

namespace {

using namespace vexa;
using VXObju::TVXObj;

constexpr int64_t NominalSamples = 100000;

// A lab file holding one sequence of N samples with varied values.
System::TOwned<Lab::TLabFile> SequenceOf(int64_t N, TVXObj*& Seq) {
  System::TOwned<Lab::TLabFile> file(Lab::NewLabFile());
  VXObju::TChangeLock lock(file.get());
  Seq = file->Add(Lab::SEQRecID);
  {
    VXObju::TChangeLock seqLock(Seq);
    for (int64_t i = 0; i < N; ++i) {
      auto* smp = static_cast<Lab::TSample*>(Seq->Add(Lab::SMPRecID));
      smp->SetSampleName("QC-" + std::to_string(100000 + i));
      smp->SetVial(static_cast<int32_t>(i % 120 + 1));
      smp->SetInjVolume(static_cast<double>(5000 + (i % 7) * 2500));
      smp->SetKind(static_cast<Lab::TSampleKind>(i % 4));
      smp->FMethodFile = "Methods/Gradient-" + std::to_string(i % 40 + 1) + ".MET";
      // A packed file date and time: 2026, the month, day, hour and minute varying.
      smp->SetAcquired(static_cast<int32_t>(uint32_t(2026 - 1980) << 25 | uint32_t(i % 12 + 1) << 21 |
                                              uint32_t(i % 28 + 1) << 16 | uint32_t(i % 24) << 11 |
                                              uint32_t(i % 60) << 5));
      smp->SetDilution(1.0L + static_cast<long double>(i % 10) / 4.0L);
      smp->SetAmount(System::Currency::FromScaled(125000 + (i % 100) * 10000));
    }
    seqLock.Unlock();
  }
  lock.Unlock();
  return file;
}

// A browse window of a sequence of N samples, shown.
struct TBrowse {
  TVXObj* Seq = nullptr;
  System::TOwned<Lab::TLabFile> File;
  System::TOwned<Forms::TForm> Form;
  VXStringGrid::TVXStringGrid* Grid = nullptr;
  explicit TBrowse(int64_t N) {
    File = SequenceOf(N, Seq);
    Form.reset(VXStringGrid::CreateBrowseForm(nullptr, Seq));
    Form->Show();
    Grid = VXStringGrid::FindBrowseGrid(Form.get());
  }
  ~TBrowse() {
    Form.reset();
    File.reset();
  }
};

// The user values of every sample's browse fields, as the grid shows them.
std::vector<std::string> UserValues(TVXObj* Seq, VXRecTyp::TVXBrowseMode Mode) {
  std::vector<std::string> out;
  const auto& kids = Seq->GetChildList();
  if (kids.empty()) return out;
  VXObjDes::TVXObjDesc* desc = kids.front()->GetObjDesc();
  desc->SetBrowseMode(Mode);
  std::vector<int> fields;
  for (int i = 0; i < desc->GetBrowseFieldCount(); ++i) fields.push_back(desc->GetBrowseField(i)->GetVXIndex());
  out.reserve(kids.size() * fields.size());
  for (TVXObj* child : kids)
    for (int f : fields) out.push_back(SysUtils::Trim(child->GetFieldUsrValue(f)));
  return out;
}

// ---- Refresh against the user values alone

void BM_Refresh_Ours(benchmark::State& state) {
  const int64_t n = vexa_bench::Size(NominalSamples);
  TBrowse b(n);
  const std::vector<std::string> expected = UserValues(b.Seq, b.Grid->BrowseMode());
  const int before = b.Grid->RebuildCount();
  for (auto _ : state) {
    b.Grid->SetModified(true);
    benchmark::DoNotOptimize(b.Grid->RowCount());
  }
  // Every refresh was a full rebuild, and the cells show the user values.
  bool ok = b.Grid->RebuildCount() - before == static_cast<int>(state.iterations()) &&
            b.Grid->RowCount() == n + b.Grid->FixedRows();
  const std::size_t m = expected.size() / static_cast<std::size_t>(n);
  for (int64_t r = 0; ok && r < n; r += std::max<int64_t>(1, n / 97))
    for (std::size_t i = 0; ok && i < m; ++i)
      ok = b.Grid->Cells(static_cast<int32_t>(b.Grid->FixedCols() + i), static_cast<int32_t>(r + b.Grid->FixedRows())) ==
           expected[static_cast<std::size_t>(r) * m + i];
  if (!ok) state.SkipWithError("the refresh did not show the samples' user values");
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_Refresh_Reference(benchmark::State& state) {
  const int64_t n = vexa_bench::Size(NominalSamples);
  TBrowse b(n);
  std::size_t count = 0;
  for (auto _ : state) {
    std::vector<std::string> values = UserValues(b.Seq, b.Grid->BrowseMode());
    count = values.size();
    benchmark::DoNotOptimize(values.data());
  }
  if (count == 0 || count % static_cast<std::size_t>(n) != 0) state.SkipWithError("no user values computed");
  state.SetItemsProcessed(state.iterations() * n);
}

// ---- One screenful painted, few rows against many

void PaintScreen(benchmark::State& state, int64_t Rows) {
  TBrowse b(Rows);
  Graphics::TBitmap bmp(b.Grid->Width(), b.Grid->Height());
  b.Grid->PaintTo(*bmp.Canvas(), 0, 0);  // the text layout caches warm, as in a shown window
  for (auto _ : state) {
    b.Grid->PaintTo(*bmp.Canvas(), 0, 0);
    benchmark::DoNotOptimize(b.Grid->PaintedCellCount());
  }
  // One screenful: the cells painted are no more than the visible rows hold.
  const int64_t painted = b.Grid->PaintedCellCount();
  const int64_t rows = std::min<int64_t>(Rows, b.Grid->VisibleRowCount() + 1) + b.Grid->FixedRows();
  if (painted <= 0 || painted > rows * b.Grid->ColCount()) state.SkipWithError("not one screenful of cells painted");
  state.counters["cells"] = static_cast<double>(painted);
}

void BM_PaintScreen_Ours(benchmark::State& state) { PaintScreen(state, vexa_bench::Size(NominalSamples)); }
void BM_PaintScreen_Reference(benchmark::State& state) { PaintScreen(state, vexa_bench::Size(1000)); }

}  // namespace

BENCHMARK(BM_PaintScreen_Ours)->Name("PaintScreen/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintScreen_Reference)->Name("PaintScreen/reference")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Refresh_Ours)->Name("Refresh/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refresh_Reference)->Name("Refresh/reference")->Unit(benchmark::kMillisecond);

// Targets (CPU time): a refresh within twice the user values alone; a screenful of a long
// grid within 1.5 times that of a short one.
int main(int argc, char** argv) {
  Lab::RegisterLabClasses();
  return vexa_bench::RunWithRatios(argc, argv, {{"reference", 2.0}, {"reference", 1.5, "PaintScreen"}});
}
