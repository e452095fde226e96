#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// Keeps the ordinary console output and remembers each benchmark's fastest
// time per iteration (seconds) over the repetitions: on a shared machine the
// fastest run is the one least disturbed by other work.
class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred || r.iterations == 0 || r.run_type != Run::RT_Iteration) continue;
      const double s = r.real_accumulated_time / double(r.iterations);
      auto [it, fresh] = seconds.emplace(r.run_name.function_name, s);
      if (!fresh) it->second = std::min(it->second, s);
    }
  }
};
