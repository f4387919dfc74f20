// Runs the registered benchmarks and prints, for every case "<case>/ours", the ratio of our
// time to that of "<case>/reference" (a plain hand-written floor) and "<case>/anchor" (a
// well-known library doing the same work), with the target, in CPU or wall time as the
// table's heading says.
//
// A run fails (exit status 1) when a benchmark reports an error (SkipWithError: it failed
// or it checked its data and found it wrong), when a case "ours" has nothing to compare
// with, or when a ratio is over its target in a measured run.
//
// "--smoke" makes a smoke run: every benchmark once, on the small size Size() gives, no
// targets enforced. It shows that each benchmark still runs and checks its data; the CI
// runs every benchmark so.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vexa_bench {

enum class TClock { Cpu, Wall };

inline bool& SmokeRunFlag() {
  static bool smoke = false;
  return smoke;
}
inline bool SmokeRun() { return SmokeRunFlag(); }

// N in a measured run; N / 1000 (at least 1) in a smoke run.
inline int64_t Size(int64_t N) { return SmokeRun() ? std::max<int64_t>(1, N / 1000) : N; }

// Takes "--smoke" out of the arguments (and notes it); call before anything reads them.
inline void TakeSmokeArgument(int& argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") != 0) continue;
    SmokeRunFlag() = true;
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    --i;
  }
}

// What "ours" is compared with: the case's "<case>/<Against>", and the ratio's target
// (0: the figure only). With Case, the pairing is that case's alone and replaces the
// general one of the same Against.
struct TPairing {
  const char* Against;
  double Target;
  const char* Case = nullptr;
};

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  struct TFigure {
    double CpuNs = 0;   // per iteration
    double WallNs = 0;  // per iteration
    double BytesPerCpuSecond = 0;  // SetBytesProcessed's rate; 0 without it
  };
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) {
        Errors.push_back(r.benchmark_name() + ": " + r.error_message);
        continue;
      }
      if (r.run_type != Run::RT_Iteration) continue;
      const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
      auto bytes = r.counters.find("bytes_per_second");
      // Paired by the name and arguments, without the suffixes of how it was run
      // ("/real_time", "/iterations:3"); the arguments of "<case>/ours" make it
      // "<case>/<arguments>/ours".
      std::string name = r.run_name.function_name;
      if (!r.run_name.args.empty()) {
        const std::size_t side = name.rfind('/');
        if (side == std::string::npos)
          name += "/" + r.run_name.args;
        else
          name.insert(side, "/" + r.run_name.args);
      }
      Figures[name] = TFigure{r.GetAdjustedCPUTime() * toNs, r.GetAdjustedRealTime() * toNs,
                                            bytes == r.counters.end() ? 0.0 : double(bytes->second)};
    }
  }
  std::map<std::string, TFigure> Figures;
  std::vector<std::string> Errors;
};

// MinMBps > 0: the cases "ours" that count bytes must reach that throughput (MB/s on the
// table's clock).
inline int RunWithRatios(int argc, char** argv, const std::vector<TPairing>& Pairings, TClock Clock = TClock::Cpu,
                         double MinMBps = 0) {
  TakeSmokeArgument(argc, argv);
  std::vector<char*> args(argv, argv + argc);
  std::string minTime = "--benchmark_min_time=0";
  if (SmokeRun()) args.push_back(minTime.data());
  int n = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  int rc = 0;
  const bool wall = Clock == TClock::Wall;
  std::printf("\n%s time per iteration%s\n", wall ? "Wall" : "CPU",
              SmokeRun() ? " (smoke run: small sizes, targets not enforced)" : "");
  std::printf("%-40s %14s %14s %8s %8s\n", "case", "ours ns", "other ns", "ratio", "target");
  const std::string suffix = "/ours";
  for (const auto& [name, ours] : reporter.Figures) {
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string base = name.substr(0, name.size() - suffix.size());
    bool compared = false;
    for (const TPairing& p : Pairings) {
      if (p.Case ? base != p.Case : std::any_of(Pairings.begin(), Pairings.end(), [&](const TPairing& q) {
            return q.Case && base == q.Case && std::strcmp(q.Against, p.Against) == 0;
          }))
        continue;
      auto other = reporter.Figures.find(base + "/" + p.Against);
      if (other == reporter.Figures.end()) continue;
      const double o = wall ? ours.WallNs : ours.CpuNs;
      const double r = wall ? other->second.WallNs : other->second.CpuNs;
      if (r <= 0) continue;
      compared = true;
      const double ratio = o / r;
      const bool over = p.Target > 0 && ratio > p.Target;
      std::printf("%-40s %14.1f %14.1f %8.2f %8s%s\n", (base + " vs " + p.Against).c_str(), o, r, ratio,
                  p.Target > 0 ? std::to_string(p.Target).substr(0, 5).c_str() : "-",
                  over ? (SmokeRun() ? "  (over target)" : "  OVER TARGET") : "");
      if (over && !SmokeRun()) rc = 1;
    }
    if (ours.BytesPerCpuSecond > 0) {
      const double mbps = ours.BytesPerCpuSecond / 1e6 * (wall && ours.WallNs > 0 ? ours.CpuNs / ours.WallNs : 1.0);
      const bool slow = MinMBps > 0 && mbps < MinMBps;
      std::printf("%-40s %14.1f MB/s", (base + " throughput").c_str(), mbps);
      if (MinMBps > 0) std::printf("  target >= %.0f MB/s", MinMBps);
      std::printf("%s\n", slow ? (SmokeRun() ? "  (under target)" : "  UNDER TARGET") : "");
      if (slow && !SmokeRun()) rc = 1;
    }
    if (!compared) {
      std::printf("%-40s no ratio: nothing to compare with\n", base.c_str());
      rc = 1;
    }
  }
  for (const std::string& e : reporter.Errors) {
    std::printf("FAILED %s\n", e.c_str());
    rc = 1;
  }
  benchmark::Shutdown();
  return rc;
}

inline int RunWithRatios(int argc, char** argv, double Target, TClock Clock = TClock::Cpu) {
  return RunWithRatios(argc, argv, {{"reference", Target}}, Clock);
}

}  // namespace vexa_bench
