// Runs the registered benchmarks and prints, for every pair named "<case>/ours" and
// "<case>/reference", the ratio of our time to the reference time, and the target.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vexa_bench {

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      Times[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
  }
  std::map<std::string, double> Times;
};

// Returns 0 when every ratio is within Target, 1 otherwise (the figures are printed either way).
inline int RunWithRatios(int argc, char** argv, double Target) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  int rc = 0;
  std::printf("\n%-40s %12s %12s %8s %8s\n", "case", "ours ns", "reference ns", "ratio", "target");
  for (const auto& [name, ours] : reporter.Times) {
    const std::string suffix = "/ours";
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    std::string base = name.substr(0, name.size() - suffix.size());
    auto ref = reporter.Times.find(base + "/reference");
    if (ref == reporter.Times.end() || ref->second <= 0) continue;
    double ratio = ours / ref->second;
    std::printf("%-40s %12.2f %12.2f %8.2f %8.2f%s\n", base.c_str(), ours, ref->second, ratio, Target,
                ratio > Target ? "  OVER TARGET" : "");
    if (ratio > Target) rc = 1;
  }
  benchmark::Shutdown();
  return rc;
}

}  // namespace vexa_bench
