// The loggers against the floor of a log that loses nothing: one write(2) per line.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BenchRatio.h"
#include "vexalib/logging/ExeLogu.h"
#include "vexalib/logging/Logu.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa;

constexpr int kLines = 1000000;

const std::string& BenchDir() {
  static const vexa::TestTemp::TTempDir Dir("logbench");
  return Dir.Path();
}

// 60 characters of message text.
const std::string& Message() {
  static const std::string M = "sample 0042 injected, detector A 1.234567 mV, run 17 started";
  return M;
}

// ---- TLogger

void BM_LoggerOurs(benchmark::State& State) {
  FileSys::SetModuleFileName(BenchDir() + "/bench");
  const std::string Name = BenchDir() + "/logger.LOG";
  for (auto _ : State) {
    FileSys::DeleteFile(Name);
    Logu::TLogger* L = Logu::TLogger::Create(Name, Logu::LibraryLogFlags);
    for (int i = 0; i < kLines; ++i) L->LogEvent(0, 0, Message());
    L->Free();
  }
  State.SetItemsProcessed(State.iterations() * kLines);
}

void BM_LoggerReference(benchmark::State& State) {
  const std::string Name = BenchDir() + "/write.LOG";
  const std::string Line = Message() + "\r\n";
  for (auto _ : State) {
    const int Fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (Fd < 0) {
      State.SkipWithError("cannot create the file");
      break;
    }
    for (int i = 0; i < kLines; ++i)
      if (::write(Fd, Line.data(), Line.size()) != static_cast<ssize_t>(Line.size())) State.SkipWithError("write");
    ::close(Fd);
  }
  State.SetItemsProcessed(State.iterations() * kLines);
}

BENCHMARK(BM_LoggerOurs)->Name("logger/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoggerReference)->Name("logger/reference")->Unit(benchmark::kMillisecond);

// ---- TExeLog (buffered text file) against buffered fwrite of the same lines

void BM_ExeLogOurs(benchmark::State& State) {
  FileSys::SetModuleFileName(BenchDir() + "/bench");
  System::TOwned<ExeLogu::TExeLog> L(ExeLogu::TExeLog::Create(nullptr, BenchDir() + "/exelog.LOG"));
  L->SetAutoFlushInterval(0);
  L->SetOverWrite(true);
  for (auto _ : State) {
    L->SetActive(true);
    for (int i = 0; i < kLines; ++i) L->Log(Message());
    L->SetActive(false);
  }
  State.SetItemsProcessed(State.iterations() * kLines);
}

void BM_ExeLogReference(benchmark::State& State) {
  const std::string Name = BenchDir() + "/fwrite.LOG";
  const std::string Line = Message() + "\r\n";
  for (auto _ : State) {
    std::FILE* F = std::fopen(Name.c_str(), "wb");
    if (!F) {
      State.SkipWithError("cannot create the file");
      break;
    }
    for (int i = 0; i < kLines; ++i)
      if (std::fwrite(Line.data(), 1, Line.size(), F) != Line.size()) State.SkipWithError("fwrite");
    std::fclose(F);
  }
  State.SetItemsProcessed(State.iterations() * kLines);
}

BENCHMARK(BM_ExeLogOurs)->Name("exelog/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExeLogReference)->Name("exelog/reference")->Unit(benchmark::kMillisecond);

}  // namespace

// Target: at least half the throughput of the reference (our time at most twice its time).
int main(int argc, char** argv) { return vexa_bench::RunWithRatios(argc, argv, 2.0); }
