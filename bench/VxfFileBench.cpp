// Object files at scale: a lab file of 1,000,000 samples (record names and a long method
// file name each) in four sequences.
//
// save/ours: VXObjFile::SaveToFile of the tree to a VXF file (temporary file, fsync,
//   rename, fsync of the directory).
// save/reference: the same number of bytes written with Classes::TFileStream in 64 KiB
//   writes, then flushed and fsync'ed as a durable writer does (target: ours at most 4
//   times the reference time, i.e. at least 25% of its throughput).
// load/ours: VXObjFile::LoadFromFile of that file into an empty lab file object.
// load/reference: the same bytes read with Classes::TFileStream in 64 KiB reads (target:
//   at most 1/0.15 times, i.e. at least 15% of the raw throughput).
// asc/export, asc/import: the same tree written and read as ASC.
// write/nosync: the raw writes without the fsync, for comparison.
//
// bytes_per_second is the file size over the CPU time (user and system), the time the
// ratios compare; wall_MB/s is the file size over the wall time, waits for the disk
// included. The ratios (our CPU time over the reference CPU time) print per pass. Files
// go to a fresh directory under VEXALIB_BENCH_TMP (or /tmp), removed at the end.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "examples/lab/Lab.h"
#include "vexalib/objects/VXObjASC.h"
#include "vexalib/objects/VXObjFile.h"
#include "vexalib/objects/VXObju.h"
#include "vexalib/platform/Streams.h"
#include "vexalib/platform/System.h"

namespace {

using namespace vexa;
using VXObju::TVXObj;

constexpr int SampleCount = 1000000;
constexpr int SequenceCount = 4;
constexpr int32_t Chunk = 64 * 1024;

std::string GDir;
System::TOwned<Lab::TLabFile> GTree;

std::string VxfName() { return GDir + "/Samples.VXF"; }
std::string AscName() { return GDir + "/Samples.ASC"; }
std::string RawName() { return GDir + "/Raw.bin"; }

int64_t FileSize(const std::string& Name) {
  struct stat st {};
  return ::stat(Name.c_str(), &st) == 0 ? st.st_size : -1;
}

// Four sequences of 250,000 samples with names, vials, volumes, kinds, method files of
// realistic length and acquisition times.
void BuildTree() {
  Lab::RegisterLabClasses();
  VXObjASC::InstallAscForm();
  GTree.reset(Lab::NewLabFile());
  VXObju::TChangeLock Lock(GTree.get());
  for (int s = 0; s < SequenceCount; ++s) {
    auto* Seq = static_cast<Lab::TLabSequence*>(GTree->Add(Lab::SEQRecID));
    Seq->SetSequenceName("Run 2026-0" + std::to_string(s + 1));
    Seq->FOperator = "J. Example, QC laboratory 2";
    Seq->FInjectionsPerVial = 2;
    VXObju::TChangeLock SeqLock(Seq);
    for (int i = s; i < SampleCount; i += SequenceCount) {
      auto* Smp = static_cast<Lab::TSample*>(Seq->Add(Lab::SMPRecID));
      Smp->SetSampleName("QC-" + std::to_string(100000 + i));
      Smp->FVial = i % 120 + 1;
      Smp->FInjVolume = 5000 + (i % 7) * 2500;
      Smp->FKind = static_cast<Lab::TSampleKind>(i % 4);
      Smp->FMethodFile = "Methods/Gradient-" + std::to_string(i % 40 + 1) + ".MET";
      Smp->FAcquired = 1767225600 + i * 37;
      Smp->FDilution = 1.0L + (i % 10) / 4.0L;
      Smp->FAmount = System::Currency::FromScaled(125000 + (i % 100) * 10000);
    }
    SeqLock.Unlock();
  }
  Lock.Unlock();
}

void SetUpFiles() {
  const char* Base = std::getenv("VEXALIB_BENCH_TMP");
  std::string Templ = std::string(Base && *Base ? Base : "/tmp") + "/vxffile-XXXXXX";
  std::vector<char> Buf(Templ.begin(), Templ.end());
  Buf.push_back('\0');
  if (!::mkdtemp(Buf.data())) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  GDir = Buf.data();
  BuildTree();
  VXObjFile::SaveToFile(GTree.get(), VxfName());
}

void RawWrite(int64_t Bytes, bool Sync) {
  static const std::vector<char> Block(Chunk, 'x');
  System::TOwned<Classes::TFileStream> Out(Classes::TFileStream::Create(RawName(), Classes::fmCreate));
  for (int64_t Left = Bytes; Left > 0; Left -= Chunk)
    Out->WriteBuffer(Block.data(), static_cast<int32_t>(Left < Chunk ? Left : Chunk));
  Out->Flush();
  if (Sync && ::fsync(Out->Handle()) != 0) std::perror("fsync");
}

int64_t RawRead(const std::string& Name) {
  static std::vector<char> Block(Chunk);
  System::TOwned<Classes::TFileStream> In(
      Classes::TFileStream::Create(Name, uint16_t(Classes::fmOpenRead | Classes::fmShareDenyWrite)));
  int64_t Total = 0;
  for (int32_t n; (n = In->Read(Block.data(), Chunk)) > 0;) Total += n;
  return Total;
}

// The wall time of the measured operations.
class TWall {
 public:
  void Start() { FStart = std::chrono::steady_clock::now(); }
  void Stop() { FSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count(); }
  // Sets bytes_per_second (over CPU time) and wall_MB/s.
  void Report(benchmark::State& state, int64_t Bytes) const {
    if (Bytes < 0) {
      state.SkipWithError("the file is missing");
      return;
    }
    state.SetBytesProcessed(state.iterations() * Bytes);
    if (FSeconds > 0) state.counters["wall_MB/s"] = double(state.iterations()) * double(Bytes) / FSeconds / 1e6;
  }

 private:
  std::chrono::steady_clock::time_point FStart;
  double FSeconds = 0;
};

void Save_Ours(benchmark::State& state) {
  TWall Wall;
  for (auto _ : state) {
    Wall.Start();
    VXObjFile::SaveToFile(GTree.get(), VxfName());
    Wall.Stop();
  }
  Wall.Report(state, FileSize(VxfName()));
}

void RawWriteBench(benchmark::State& state, bool Sync) {
  const int64_t Bytes = FileSize(VxfName());
  TWall Wall;
  for (auto _ : state) {
    Wall.Start();
    RawWrite(Bytes, Sync);
    Wall.Stop();
  }
  Wall.Report(state, Bytes);
}

void Save_Reference(benchmark::State& state) { RawWriteBench(state, true); }
void Write_NoSync(benchmark::State& state) { RawWriteBench(state, false); }

// The object read into is emptied outside the timing: loading is measured, not freeing.
void LoadInto(benchmark::State& state, const std::string& Name) {
  System::TOwned<Lab::TLabFile> Back(Lab::NewLabFile());
  TWall Wall;
  for (auto _ : state) {
    state.PauseTiming();
    Back->Clear();
    state.ResumeTiming();
    Wall.Start();
    VXObjFile::LoadFromFile(Back.get(), Name);
    Wall.Stop();
  }
  int Samples = 0;
  for (TVXObj* Seq : Back->GetChildList()) Samples += Seq->GetChildCount();
  if (Samples != SampleCount) state.SkipWithError("the file did not load all samples");
  Wall.Report(state, FileSize(Name));
}

void Load_Ours(benchmark::State& state) { LoadInto(state, VxfName()); }

void Load_Reference(benchmark::State& state) {
  int64_t Bytes = 0;
  TWall Wall;
  for (auto _ : state) {
    Wall.Start();
    benchmark::DoNotOptimize(Bytes = RawRead(VxfName()));
    Wall.Stop();
  }
  if (Bytes != FileSize(VxfName())) state.SkipWithError("short read");
  Wall.Report(state, Bytes);
}

void Asc_Export(benchmark::State& state) {
  TWall Wall;
  for (auto _ : state) {
    Wall.Start();
    VXObjFile::SaveToFile(GTree.get(), AscName());
    Wall.Stop();
  }
  Wall.Report(state, FileSize(AscName()));
}

void Asc_Import(benchmark::State& state) {
  if (::access(AscName().c_str(), F_OK) != 0) VXObjFile::SaveToFile(GTree.get(), AscName());
  LoadInto(state, AscName());
}

// Names stay plain ("save/ours"): RunWithRatios pairs them by name.
void Register() {
  auto Opts = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); };
  Opts(benchmark::RegisterBenchmark("save/ours", Save_Ours));
  Opts(benchmark::RegisterBenchmark("save/reference", Save_Reference));
  Opts(benchmark::RegisterBenchmark("write/nosync", Write_NoSync));
  Opts(benchmark::RegisterBenchmark("load/ours", Load_Ours));
  Opts(benchmark::RegisterBenchmark("load/reference", Load_Reference));
  Opts(benchmark::RegisterBenchmark("asc/export", Asc_Export));
  Opts(benchmark::RegisterBenchmark("asc/import", Asc_Import));
}

}  // namespace

// Three passes, each with its own ratio target: saving (ours at most 4 times the raw
// time), loading (at most 1/0.15 times), and the ASC form (figures only). Each case runs
// for at least 2 s; further arguments (e.g. --benchmark_min_time=5,
// --benchmark_repetitions=3) apply to every pass.
// --pass=save, --pass=load or --pass=asc runs that pass alone; a --benchmark_filter of
// the caller's replaces the pass's (e.g. --pass=load --benchmark_filter=load/ours under a
// profiler).
int main(int argc, char** argv) {
  struct TPass {
    const char* Name;
    const char* Filter;
    double Target;
  };
  const TPass Passes[] = {{"save", "^(save|write)/", 1 / 0.25}, {"load", "^load/", 1 / 0.15}, {"asc", "^asc/", 0}};
  std::string Only;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--pass=", 0) != 0) continue;
    Only = a.substr(7);
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    break;
  }
  // The scratch directory goes however the run ends.
  struct TCleanUp {
    ~TCleanUp() {
      GTree.reset();
      std::error_code ec;
      if (!GDir.empty()) std::filesystem::remove_all(GDir, ec);
    }
  } CleanUp;
  try {
    SetUpFiles();
  } catch (const System::Exception& e) {
    std::fprintf(stderr, "bench_vxffile: %s\n", e.Message().c_str());
    return 1;
  }
  Register();
  int rc = 0;
  for (const TPass& p : Passes) {
    if (!Only.empty() && Only != p.Name) continue;
    std::string MinTime = "--benchmark_min_time=2";
    std::string Filter = std::string("--benchmark_filter=") + p.Filter;
    std::vector<char*> Args{argv[0], MinTime.data(), Filter.data()};
    Args.insert(Args.end(), argv + 1, argv + argc);
    int n = static_cast<int>(Args.size());
    Args.push_back(nullptr);
    rc |= vexa_bench::RunWithRatios(n, Args.data(), p.Target);
  }
  return rc;
}
