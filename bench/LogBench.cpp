// The loggers against the floor of a log that loses nothing (one write(2) per line, or
// buffered fwrite of the same bytes) and against spdlog's file logger with its default
// pattern ("[2026-12-21 02:46:00.123] [bench] [info] " before the message,
// basic_file_sink_mt), which is the anchor: TExeLog with its full date-time prefix
// ("2026-12-21-02:46:00.123 ") at most spdlog's time a line, buffered and with a flush
// after every line. CPU time (user and system: the writes are system calls).
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <cstdio>
#include <string>

#include "BenchRatio.h"
#include "vexalib/logging/ExeLogu.h"
#include "vexalib/logging/Logu.h"
#include "vexalib/platform/FileSys.h"
#include "vexalib/platform/TestTemp.h"

namespace {

using namespace vexa;

constexpr int64_t kNominalLines = 1000000;

const std::string& BenchDir() {
  static const vexa::TestTemp::TTempDir Dir("logbench");
  return Dir.Path();
}

// 60 characters of message text.
const std::string& Message() {
  static const std::string M = "sample 0042 injected, detector A 1.234567 mV, run 17 started";
  return M;
}

// A prefix of the size TExeLog writes, for the plain references.
const std::string PlainPrefix = "2026-12-21-02:46:00.123 ";

// The lines in the file against those written, so a writer that loses lines fails.
void CheckLines(benchmark::State& State, const std::string& Name, int64_t Lines) {
  std::FILE* F = std::fopen(Name.c_str(), "rb");
  if (!F) return State.SkipWithError("the log file is missing");
  int64_t Count = 0;
  char Buf[65536];
  for (std::size_t n; (n = std::fread(Buf, 1, sizeof Buf, F)) > 0;)
    for (std::size_t i = 0; i < n; ++i) Count += Buf[i] == '\n';
  std::fclose(F);
  if (Count < Lines) State.SkipWithError(("the file holds " + std::to_string(Count) + " lines").c_str());
}

// ---- TLogger

void BM_LoggerOurs(benchmark::State& State) {
  const int64_t kLines = vexa_bench::Size(kNominalLines);
  FileSys::SetModuleFileName(BenchDir() + "/bench");
  const std::string Name = BenchDir() + "/logger.LOG";
  for (auto _ : State) {
    FileSys::DeleteFile(Name);
    Logu::TLogger* L = Logu::TLogger::Create(Name, Logu::LibraryLogFlags);
    for (int i = 0; i < kLines; ++i) L->LogEvent(0, 0, Message());
    L->Free();
  }
  CheckLines(State, Name, kLines);
  State.SetItemsProcessed(State.iterations() * kLines);
}

void BM_LoggerReference(benchmark::State& State) {
  const int64_t kLines = vexa_bench::Size(kNominalLines);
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
  CheckLines(State, Name, kLines);
  State.SetItemsProcessed(State.iterations() * kLines);
}

BENCHMARK(BM_LoggerOurs)->Name("logger/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoggerReference)->Name("logger/reference")->Unit(benchmark::kMillisecond);

// ---- TExeLog with the full date-time prefix: buffered (AutoFlushInterval 0) and flushed
// after every line (AutoFlushInterval 1)

void ExeLogOurs(benchmark::State& State, bool FlushEach) {
  const int64_t kLines = vexa_bench::Size(kNominalLines);
  FileSys::SetModuleFileName(BenchDir() + "/bench");
  const std::string Name = BenchDir() + (FlushEach ? "/exelogflush.LOG" : "/exelog.LOG");
  System::TOwned<ExeLogu::TExeLog> L(ExeLogu::TExeLog::Create(nullptr, Name));
  L->SetAutoFlushInterval(FlushEach ? 1 : 0);
  L->SetOverWrite(true);
  L->SetDateTimeInLine(ExeLogu::TDateTimeParts::FromMask(0x7F));
  for (auto _ : State) {
    L->SetActive(true);
    for (int64_t i = 0; i < kLines; ++i) L->Log(Message());
    L->SetActive(false);
  }
  CheckLines(State, Name, kLines);
  State.SetItemsProcessed(State.iterations() * kLines);
}

// spdlog's file logger, default pattern; FlushEach flushes after every line.
void ExeLogAnchor(benchmark::State& State, bool FlushEach) {
  const int64_t kLines = vexa_bench::Size(kNominalLines);
  const std::string Name = BenchDir() + (FlushEach ? "/spdlogflush.LOG" : "/spdlog.LOG");
  for (auto _ : State) {
    auto Sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(Name, true);
    spdlog::logger Logger("bench", Sink);
    if (FlushEach) Logger.flush_on(spdlog::level::trace);
    for (int64_t i = 0; i < kLines; ++i) Logger.info(Message());
    Logger.flush();
  }
  CheckLines(State, Name, kLines);
  State.SetItemsProcessed(State.iterations() * kLines);
}

// The same bytes as ours: buffered fwrite, or one write(2) a line.
void ExeLogReference(benchmark::State& State, bool FlushEach) {
  const int64_t kLines = vexa_bench::Size(kNominalLines);
  const std::string Name = BenchDir() + (FlushEach ? "/writeeach.LOG" : "/fwrite.LOG");
  const std::string Line = PlainPrefix + Message() + "\r\n";
  for (auto _ : State) {
    std::FILE* F = std::fopen(Name.c_str(), "wb");
    if (!F) {
      State.SkipWithError("cannot create the file");
      break;
    }
    for (int64_t i = 0; i < kLines; ++i) {
      if (std::fwrite(Line.data(), 1, Line.size(), F) != Line.size()) State.SkipWithError("fwrite");
      if (FlushEach) std::fflush(F);
    }
    std::fclose(F);
  }
  CheckLines(State, Name, kLines);
  State.SetItemsProcessed(State.iterations() * kLines);
}

void BM_ExeLogOurs(benchmark::State& State) { ExeLogOurs(State, false); }
void BM_ExeLogAnchor(benchmark::State& State) { ExeLogAnchor(State, false); }
void BM_ExeLogReference(benchmark::State& State) { ExeLogReference(State, false); }
void BM_ExeLogFlushOurs(benchmark::State& State) { ExeLogOurs(State, true); }
void BM_ExeLogFlushAnchor(benchmark::State& State) { ExeLogAnchor(State, true); }
void BM_ExeLogFlushReference(benchmark::State& State) { ExeLogReference(State, true); }

BENCHMARK(BM_ExeLogOurs)->Name("exelog/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExeLogAnchor)->Name("exelog/anchor")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExeLogReference)->Name("exelog/reference")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExeLogFlushOurs)->Name("exelog_flush_each_line/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExeLogFlushAnchor)->Name("exelog_flush_each_line/anchor")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExeLogFlushReference)->Name("exelog_flush_each_line/reference")->Unit(benchmark::kMillisecond);

}  // namespace

// Targets: at most twice the plain writer's time, at most spdlog's time.
int main(int argc, char** argv) {
  return vexa_bench::RunWithRatios(argc, argv, {{"reference", 2.0}, {"anchor", 1.0}}, vexa_bench::TClock::Cpu);
}
