// Object files at scale: a lab file of 1,000,000 samples (record names and a long method
// file name each) in four sequences, against protobuf (the anchor: a message of the same
// values, bench/LabSamples.proto) and against plain reads and writes through the OS
// (read(2) and write(2) on a descriptor: the floor).
//
// save (wall time: the saves wait for the disk):
//   save/ours       VXObjFile::SaveToFile (temporary file, fsync, rename, fsync of the
//                   directory; each 4 MiB goes to the disk directly, past the page cache,
//                   while the next is made);
//   save/anchor     protobuf SerializeToString of the same values, then the same durable
//                   write (target: ours not slower);
//   save/reference  the VXF file's bytes written by the same durable write (target: at
//                   most 4 times);
//   write/nosync    those bytes written without fsync, for comparison;
//   write/behind    those bytes by the same durable write that also starts the disk on
//                   each 4 MiB as they are written (sync_file_range), as ours does: what
//                   that alone gains, for comparison.
// load (CPU time):
//   load/ours       VXObjFile::LoadFromFile into an empty lab file object;
//   load/anchor     the protobuf file read into memory and ParseFromString into a new
//                   message (target: ours not slower);
//   load/reference  the VXF file read (target: at most 1/0.15 times).
//   Before the table: each side's memory after the load and the first load's time, each
//   in a fresh process of its own (this program run again with --child): the growth of
//   VmRSS over the load and the peak VmHWM less the VmRSS before it (target: ours at most
//   1.5 times protobuf's resident memory after the load).
// asc (CPU time, MB/s of the ASC file; target at least 150 MB/s each way):
//   asc_export/ours      SaveToFile as ASC; asc_export/reference: the same lines copied
//                        into a buffer one by one and written durably;
//   asc_import/ours      LoadFromFile of the ASC file; asc_import/reference: the file read
//                        in blocks and split into lines and "key=value" with memchr.
//
// Every case checks its result (the samples loaded, the bytes written) and fails the run
// when it is wrong. Files go to a fresh directory under VEXALIB_BENCH_TMP (or /tmp),
// removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "LabSamples.pb.h"
#include "examples/lab/Lab.h"
#include "vexalib/objects/VXObjASC.h"
#include "vexalib/objects/VXObjFile.h"
#include "vexalib/objects/VXObju.h"
#include "vexalib/platform/System.h"

namespace {

using namespace vexa;
using VXObju::TVXObj;

constexpr int64_t NominalSamples = 1000000;
constexpr int SequenceCount = 4;
constexpr std::size_t Chunk = 64 * 1024;

int64_t SampleCount = NominalSamples;
std::string GDir;
System::TOwned<Lab::TLabFile> GTree;
vexa_bench::LabFile GProto;
std::string GProtoBytes;  // GProto serialized
std::string GVxfBytes;    // the VXF file's bytes
std::string GAscBytes;    // the ASC file's bytes

std::string VxfName() { return GDir + "/Samples.VXF"; }
std::string AscName() { return GDir + "/Samples.ASC"; }
std::string ProtoName() { return GDir + "/Samples.pb"; }
std::string RawName() { return GDir + "/Raw.bin"; }

int64_t FileSize(const std::string& Name) {
  struct stat st {};
  return ::stat(Name.c_str(), &st) == 0 ? st.st_size : -1;
}

// ---- Plain reads and writes through the OS

bool ReadWholeFile(const std::string& Name, std::string& Out) {
  Out.clear();
  const int fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  Out.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < Out.size()) {
    const ssize_t n = ::read(fd, Out.data() + done, Out.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return done == Out.size();
}

// Reads Name in blocks; returns the bytes read (-1 when it cannot be opened).
int64_t ReadInBlocks(const std::string& Name) {
  static std::vector<char> block(Chunk);
  const int fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  int64_t total = 0;
  for (ssize_t n; (n = ::read(fd, block.data(), block.size())) > 0;) total += n;
  ::close(fd);
  return total;
}

bool WriteAll(int Fd, const char* Data, std::size_t Len) {
  while (Len > 0) {
    const ssize_t n = ::write(Fd, Data, Len);
    if (n <= 0) return false;
    Data += n;
    Len -= static_cast<std::size_t>(n);
  }
  return true;
}

bool SyncDirectory(const std::string& Dir) {
  const int fd = ::open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// The durable write a careful writer does: a new temporary file, the bytes, fsync, rename
// over the target, fsync of the directory. Parts are the bytes in the order written.
template <class TWriteParts>
bool DurableWrite(const std::string& Target, TWriteParts WriteParts, bool Sync = true) {
  const std::string tmp = Target + ".new";
  ::unlink(tmp.c_str());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = WriteParts(fd);
  if (Sync) ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(tmp.c_str(), Target.c_str()) == 0;
  if (Sync) ok = ok && SyncDirectory(GDir);
  return ok;
}

bool DurableWriteBytes(const std::string& Target, const std::string& Bytes, bool Sync = true, bool Behind = false) {
  return DurableWrite(
      Target,
      [&](int fd) {
        constexpr std::size_t Step = 4 << 20;
        std::size_t started = 0;
        for (std::size_t at = 0; at < Bytes.size(); at += Chunk) {
          const std::size_t n = std::min(Chunk, Bytes.size() - at);
          if (!WriteAll(fd, Bytes.data() + at, n)) return false;
          if (Behind && at + n - started >= Step) {
            ::sync_file_range(fd, static_cast<off_t>(started), static_cast<off_t>(at + n - started), SYNC_FILE_RANGE_WRITE);
            started = at + n;
          }
        }
        return true;
      },
      Sync);
}

// ---- The data

// Four sequences of samples with names, vials, volumes, kinds, method files of realistic
// length and acquisition times.
void BuildTree() {
  GTree.reset(Lab::NewLabFile());
  VXObju::TChangeLock Lock(GTree.get());
  for (int s = 0; s < SequenceCount; ++s) {
    auto* Seq = static_cast<Lab::TLabSequence*>(GTree->Add(Lab::SEQRecID));
    Seq->SetSequenceName("Run 2026-0" + std::to_string(s + 1));
    Seq->FOperator = "J. Example, QC laboratory 2";
    Seq->FInjectionsPerVial = 2;
    VXObju::TChangeLock SeqLock(Seq);
    for (int64_t i = s; i < SampleCount; i += SequenceCount) {
      auto* Smp = static_cast<Lab::TSample*>(Seq->Add(Lab::SMPRecID));
      Smp->SetSampleName("QC-" + std::to_string(100000 + i));
      Smp->SetVial(static_cast<int32_t>(i % 120 + 1));
      Smp->SetInjVolume(static_cast<double>(5000 + (i % 7) * 2500));
      Smp->SetKind(static_cast<Lab::TSampleKind>(i % 4));
      Smp->FMethodFile = "Methods/Gradient-" + std::to_string(i % 40 + 1) + ".MET";
      Smp->SetAcquired(static_cast<int32_t>(1767225600 + i * 37));
      Smp->SetDilution(1.0L + static_cast<long double>(i % 10) / 4.0L);
      Smp->SetAmount(System::Currency::FromScaled(125000 + (i % 100) * 10000));
    }
    SeqLock.Unlock();
  }
  Lock.Unlock();
}

// The same values as a protobuf message.
void BuildProto() {
  GProto.Clear();
  for (TVXObj* SeqObj : GTree->GetChildList()) {
    auto* Seq = static_cast<Lab::TLabSequence*>(SeqObj);
    vexa_bench::Sequence* PSeq = GProto.add_sequences();
    PSeq->set_sequence_name(Seq->GetSequenceName().Str());
    PSeq->set_operator_name(Seq->FOperator);
    PSeq->set_injections_per_vial(Seq->FInjectionsPerVial);
    PSeq->set_status(static_cast<int32_t>(Seq->FStatus));
    for (TVXObj* SmpObj : Seq->GetChildList()) {
      auto* Smp = static_cast<Lab::TSample*>(SmpObj);
      vexa_bench::Sample* P = PSeq->add_samples();
      P->set_sample_name(Smp->GetSampleName().Str());
      P->set_vial(Smp->GetVial());
      P->set_inj_volume(Smp->GetInjVolume());
      P->set_kind(static_cast<int32_t>(Smp->GetKind()));
      P->set_method_file(Smp->FMethodFile);
      P->set_acquired(Smp->GetAcquired());
      P->set_dilution(static_cast<double>(Smp->GetDilution()));
      P->set_amount(Smp->GetAmount().Scaled);
    }
  }
}

int64_t SamplesIn(const Lab::TLabFile* File) {
  int64_t n = 0;
  for (TVXObj* Seq : File->GetChildList()) n += Seq->GetChildCount();
  return n;
}

int64_t SamplesIn(const vexa_bench::LabFile& File) {
  int64_t n = 0;
  for (const auto& Seq : File.sequences()) n += Seq.samples_size();
  return n;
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
  BuildProto();
  VXObjFile::SaveToFile(GTree.get(), VxfName());
  VXObjFile::SaveToFile(GTree.get(), AscName());
  if (!GProto.SerializeToString(&GProtoBytes) || !DurableWriteBytes(ProtoName(), GProtoBytes) ||
      !ReadWholeFile(VxfName(), GVxfBytes) || !ReadWholeFile(AscName(), GAscBytes))
    throw System::Exception("the benchmark's files could not be made");
}

// ---- Timing helpers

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

// ---- save

void Save_Ours(benchmark::State& state) {
  TWall Wall;
  for (auto _ : state) {
    Wall.Start();
    VXObjFile::SaveToFile(GTree.get(), VxfName());
    Wall.Stop();
  }
  if (FileSize(VxfName()) != static_cast<int64_t>(GVxfBytes.size())) state.SkipWithError("the saved file differs");
  Wall.Report(state, FileSize(VxfName()));
}

void Save_Anchor(benchmark::State& state) {
  TWall Wall;
  std::string Bytes;
  bool Ok = true;
  for (auto _ : state) {
    Wall.Start();
    Ok = GProto.SerializeToString(&Bytes) && DurableWriteBytes(ProtoName(), Bytes) && Ok;
    Wall.Stop();
  }
  if (!Ok || FileSize(ProtoName()) != static_cast<int64_t>(GProtoBytes.size())) state.SkipWithError("save failed");
  Wall.Report(state, FileSize(ProtoName()));
}

void RawWriteBench(benchmark::State& state, bool Sync, bool Behind = false) {
  TWall Wall;
  bool Ok = true;
  for (auto _ : state) {
    Wall.Start();
    Ok = DurableWriteBytes(RawName(), GVxfBytes, Sync, Behind) && Ok;
    Wall.Stop();
  }
  if (!Ok || FileSize(RawName()) != static_cast<int64_t>(GVxfBytes.size())) state.SkipWithError("write failed");
  Wall.Report(state, FileSize(RawName()));
}

void Save_Reference(benchmark::State& state) { RawWriteBench(state, true); }
void Write_NoSync(benchmark::State& state) { RawWriteBench(state, false); }
void Write_Behind(benchmark::State& state) { RawWriteBench(state, true, true); }

// ---- load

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
  if (SamplesIn(Back.get()) != SampleCount) state.SkipWithError("the file did not load all samples");
  Wall.Report(state, FileSize(Name));
}

void Load_Ours(benchmark::State& state) { LoadInto(state, VxfName()); }

void Load_Anchor(benchmark::State& state) {
  TWall Wall;
  int64_t Samples = 0;
  std::string Bytes;
  for (auto _ : state) {
    Wall.Start();
    auto Msg = std::make_unique<vexa_bench::LabFile>();
    const bool Ok = ReadWholeFile(ProtoName(), Bytes) && Msg->ParseFromString(Bytes);
    Wall.Stop();
    state.PauseTiming();
    Samples = Ok ? SamplesIn(*Msg) : -1;
    Msg.reset();
    state.ResumeTiming();
  }
  if (Samples != SampleCount) state.SkipWithError("protobuf did not parse all samples");
  Wall.Report(state, FileSize(ProtoName()));
}

void Load_Reference(benchmark::State& state) {
  int64_t Bytes = 0;
  TWall Wall;
  for (auto _ : state) {
    Wall.Start();
    benchmark::DoNotOptimize(Bytes = ReadInBlocks(VxfName()));
    Wall.Stop();
  }
  if (Bytes != FileSize(VxfName())) state.SkipWithError("short read");
  Wall.Report(state, Bytes);
}

// ---- asc

void AscExport_Ours(benchmark::State& state) {
  TWall Wall;
  for (auto _ : state) {
    Wall.Start();
    VXObjFile::SaveToFile(GTree.get(), AscName());
    Wall.Stop();
  }
  if (FileSize(AscName()) != static_cast<int64_t>(GAscBytes.size())) state.SkipWithError("the ASC file differs");
  Wall.Report(state, FileSize(AscName()));
}

// The ASC file's lines copied one by one into a 64 KiB buffer, written when it is full.
void AscExport_Reference(benchmark::State& state) {
  const std::string Name = GDir + "/Plain.ASC";
  TWall Wall;
  bool Ok = true;
  for (auto _ : state) {
    Wall.Start();
    Ok = DurableWrite(Name, [](int fd) {
      static std::vector<char> buf(Chunk);
      std::size_t used = 0;
      const char* p = GAscBytes.data();
      const char* end = p + GAscBytes.size();
      while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const std::size_t len = static_cast<std::size_t>((nl ? nl + 1 : end) - p);
        if (used + len > buf.size()) {
          if (!WriteAll(fd, buf.data(), used)) return false;
          used = 0;
        }
        if (len > buf.size()) {
          if (!WriteAll(fd, p, len)) return false;
        } else {
          std::memcpy(buf.data() + used, p, len);
          used += len;
        }
        p += len;
      }
      return WriteAll(fd, buf.data(), used);
    }) && Ok;
    Wall.Stop();
  }
  if (!Ok || FileSize(Name) != static_cast<int64_t>(GAscBytes.size())) state.SkipWithError("write failed");
  Wall.Report(state, FileSize(Name));
}

void AscImport_Ours(benchmark::State& state) { LoadInto(state, AscName()); }

// The ASC file read in 64 KiB blocks and split into lines, and each line at its "=".
void AscImport_Reference(benchmark::State& state) {
  TWall Wall;
  int64_t Lines = 0, Pairs = 0, Bytes = 0;
  for (auto _ : state) {
    Wall.Start();
    Lines = Pairs = Bytes = 0;
    const int fd = ::open(AscName().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) break;
    std::vector<char> block(Chunk);
    std::size_t held = 0;
    for (ssize_t n; (n = ::read(fd, block.data() + held, block.size() - held)) > 0;) {
      Bytes += n;
      held += static_cast<std::size_t>(n);
      char* p = block.data();
      char* end = p + held;
      for (char* nl; (nl = static_cast<char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr;
           p = nl + 1) {
        ++Lines;
        if (std::memchr(p, '=', static_cast<std::size_t>(nl - p))) ++Pairs;
      }
      held = static_cast<std::size_t>(end - p);
      std::memmove(block.data(), p, held);
      if (held == block.size()) block.resize(block.size() * 2);
    }
    ::close(fd);
    benchmark::DoNotOptimize(Pairs);
    Wall.Stop();
  }
  if (Bytes != static_cast<int64_t>(GAscBytes.size()) || Pairs < SampleCount) state.SkipWithError("the file was not read");
  Wall.Report(state, Bytes);
}

// Names stay plain ("save/ours"): RunWithRatios pairs them by name.
void Register() {
  auto Opts = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); };
  Opts(benchmark::RegisterBenchmark("save/ours", Save_Ours));
  Opts(benchmark::RegisterBenchmark("save/anchor", Save_Anchor));
  Opts(benchmark::RegisterBenchmark("save/reference", Save_Reference));
  Opts(benchmark::RegisterBenchmark("write/nosync", Write_NoSync));
  Opts(benchmark::RegisterBenchmark("write/behind", Write_Behind));
  Opts(benchmark::RegisterBenchmark("load/ours", Load_Ours));
  Opts(benchmark::RegisterBenchmark("load/anchor", Load_Anchor));
  Opts(benchmark::RegisterBenchmark("load/reference", Load_Reference));
  Opts(benchmark::RegisterBenchmark("asc_export/ours", AscExport_Ours));
  Opts(benchmark::RegisterBenchmark("asc_export/reference", AscExport_Reference));
  Opts(benchmark::RegisterBenchmark("asc_import/ours", AscImport_Ours));
  Opts(benchmark::RegisterBenchmark("asc_import/reference", AscImport_Reference));
}

// ---- Memory and the first load, each in a fresh process

struct TChildFigures {
  bool Ok = false;
  double RssGrowthMB = 0;  // VmRSS after the load less VmRSS before it
  double PeakGrowthMB = 0;  // VmHWM after the load less VmRSS before it
  double CpuMs = 0, WallMs = 0;
};

// VmRSS and VmHWM of this process in kB.
void ReadMemory(int64_t& RssKB, int64_t& HwmKB) {
  RssKB = HwmKB = -1;
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    long long v = 0;
    if (std::sscanf(line, "VmRSS: %lld kB", &v) == 1) RssKB = v;
    if (std::sscanf(line, "VmHWM: %lld kB", &v) == 1) HwmKB = v;
  }
  std::fclose(f);
}

double CpuMsNow() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The child: loads File as Kind ("vxf" or "proto"), checks Expected samples, prints its
// figures and keeps what it loaded until it has measured.
int ChildMain(const std::string& Kind, const std::string& File, int64_t Expected) {
  Lab::RegisterLabClasses();
  VXObjASC::InstallAscForm();
  int64_t rss0, hwm0, rss1, hwm1;
  ReadMemory(rss0, hwm0);
  const double cpu0 = CpuMsNow();
  const auto wall0 = std::chrono::steady_clock::now();
  int64_t samples = -1;
  System::TOwned<Lab::TLabFile> Tree;
  std::unique_ptr<vexa_bench::LabFile> Msg;
  if (Kind == "vxf") {
    Tree.reset(Lab::NewLabFile());
    VXObjFile::LoadFromFile(Tree.get(), File);
    samples = SamplesIn(Tree.get());
  } else {
    std::string bytes;
    Msg = std::make_unique<vexa_bench::LabFile>();
    if (ReadWholeFile(File, bytes) && Msg->ParseFromString(bytes)) samples = SamplesIn(*Msg);
  }
  const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
  const double cpuMs = CpuMsNow() - cpu0;
  ReadMemory(rss1, hwm1);
  if (samples != Expected) {
    std::fprintf(stderr, "child %s: %lld samples, expected %lld\n", Kind.c_str(), static_cast<long long>(samples),
                 static_cast<long long>(Expected));
    return 1;
  }
  std::printf("%lld %lld %.3f %.3f\n", static_cast<long long>(rss1 - rss0), static_cast<long long>(hwm1 - rss0), cpuMs,
              wallMs);
  return 0;
}

TChildFigures RunChild(const char* Kind, const std::string& File) {
  TChildFigures f;
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return f;
  self[n] = '\0';
  const std::string cmd = std::string("'") + self + "' --child=" + Kind + " '" + File + "' " + std::to_string(SampleCount);
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return f;
  long long rss = 0, peak = 0;
  double cpu = 0, wall = 0;
  const int got = std::fscanf(p, "%lld %lld %lf %lf", &rss, &peak, &cpu, &wall);
  const int status = ::pclose(p);
  if (got != 4 || status != 0) return f;
  f.Ok = true;
  f.RssGrowthMB = static_cast<double>(rss) / 1024.0;
  f.PeakGrowthMB = static_cast<double>(peak) / 1024.0;
  f.CpuMs = cpu;
  f.WallMs = wall;
  return f;
}

// Prints the fresh-process figures; false when a child failed or (in a measured run) the
// memory is over its target.
bool FreshProcessFigures() {
  const TChildFigures ours = RunChild("vxf", VxfName());
  const TChildFigures anchor = RunChild("proto", ProtoName());
  if (!ours.Ok || !anchor.Ok) {
    std::printf("FAILED the load in a fresh process (vxf %s, protobuf %s)\n", ours.Ok ? "ok" : "failed",
                anchor.Ok ? "ok" : "failed");
    return false;
  }
  const double ratio = anchor.RssGrowthMB > 0 ? ours.RssGrowthMB / anchor.RssGrowthMB : 0;
  std::printf("\nThe load in a fresh process of its own (memory from /proc/self/status)%s\n",
              vexa_bench::SmokeRun() ? " (smoke run: small sizes, targets not enforced)" : "");
  std::printf("%-44s %12s %12s %8s %8s\n", "figure", "ours", "protobuf", "ratio", "target");
  std::printf("%-44s %12.1f %12.1f %8.2f %8.2f%s\n", "memory after the load (VmRSS growth, MB)", ours.RssGrowthMB,
              anchor.RssGrowthMB, ratio, 1.5,
              ratio <= 1.5 ? "" : vexa_bench::SmokeRun() ? "  (over target)" : "  OVER TARGET");
  std::printf("%-44s %12.1f %12.1f %8.2f %8s\n", "peak memory of the load (VmHWM growth, MB)", ours.PeakGrowthMB,
              anchor.PeakGrowthMB, anchor.PeakGrowthMB > 0 ? ours.PeakGrowthMB / anchor.PeakGrowthMB : 0, "-");
  std::printf("%-44s %12.1f %12.1f %8.2f %8s\n", "first load, CPU time (ms)", ours.CpuMs, anchor.CpuMs,
              anchor.CpuMs > 0 ? ours.CpuMs / anchor.CpuMs : 0, "-");
  std::printf("%-44s %12.1f %12.1f %8.2f %8s\n\n", "first load, wall time (ms)", ours.WallMs, anchor.WallMs,
              anchor.WallMs > 0 ? ours.WallMs / anchor.WallMs : 0, "-");
  return vexa_bench::SmokeRun() || ratio <= 1.5;
}

}  // namespace

// Three passes, each with its own table: save (wall time), load (CPU time) and ASC (CPU
// time). Each case runs for at least 2 s; further arguments (e.g. --benchmark_min_time=5,
// --benchmark_repetitions=3) apply to every pass. --pass=save, --pass=load or --pass=asc
// runs that pass alone; a --benchmark_filter of the caller's replaces the pass's (e.g.
// --pass=load --benchmark_filter=load/ours under a profiler). --smoke: every case once on
// 1,000 samples.
int main(int argc, char** argv) {
  if (argc == 4 && std::strncmp(argv[1], "--child=", 8) == 0) {
    try {
      return ChildMain(argv[1] + 8, argv[2], std::atoll(argv[3]));
    } catch (const System::Exception& e) {
      std::fprintf(stderr, "child: %s\n", e.Message().c_str());
      return 1;
    }
  }
  vexa_bench::TakeSmokeArgument(argc, argv);
  // Memory freed by one iteration stays in the process for the next, on both sides (the
  // heap is not given back to the system and taken again page by page): the repeated cases
  // measure the load, and protobuf's figure no longer depends on what ran before it.
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
  SampleCount = vexa_bench::Size(NominalSamples);
  struct TPass {
    const char* Name;
    const char* Filter;
    std::vector<vexa_bench::TPairing> Pairings;
    vexa_bench::TClock Clock;
    double MinMBps;
  };
  using vexa_bench::TClock;
  const TPass Passes[] = {
      {"save", "^(save|write)/", {{"anchor", 1.0}, {"reference", 4.0}}, TClock::Wall, 0},
      {"load", "^load/", {{"anchor", 1.0}, {"reference", 1 / 0.15}}, TClock::Cpu, 0},
      {"asc", "^asc_", {{"reference", 0}}, TClock::Cpu, 150},
  };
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
    Lab::RegisterLabClasses();
    VXObjASC::InstallAscForm();
    SetUpFiles();
  } catch (const System::Exception& e) {
    std::fprintf(stderr, "bench_vxffile: %s\n", e.Message().c_str());
    return 1;
  }
  Register();
  int rc = 0;
  for (const TPass& p : Passes) {
    if (!Only.empty() && Only != p.Name) continue;
    if (std::strcmp(p.Name, "load") == 0) {
      // Both files start from the page cache: the last VXF save wrote past it.
      std::string Warm;
      if (!ReadWholeFile(VxfName(), Warm) || !ReadWholeFile(ProtoName(), Warm)) rc = 1;
      if (!FreshProcessFigures()) rc = 1;
    }
    std::string MinTime = "--benchmark_min_time=2";
    std::string Filter = std::string("--benchmark_filter=") + p.Filter;
    std::string Smoke = "--smoke";
    std::vector<char*> Args{argv[0], MinTime.data(), Filter.data()};
    Args.insert(Args.end(), argv + 1, argv + argc);
    if (vexa_bench::SmokeRun()) Args.push_back(Smoke.data());
    int n = static_cast<int>(Args.size());
    Args.push_back(nullptr);
    rc |= vexa_bench::RunWithRatios(n, Args.data(), p.Pairings, p.Clock, p.MinMBps);
  }
  return rc;
}
