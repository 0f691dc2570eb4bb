// A console reporter that also keeps every benchmark's time, so that a
// benchmark program can print, after one run, how its own implementation
// compares with a reference measured in the same process.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      times_[r.benchmark_name()] = r.GetAdjustedRealTime();  // in the run's time unit
      units_[r.benchmark_name()] = r.time_unit;
      counters_[r.benchmark_name()] = r.counters;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Time of a benchmark in nanoseconds, or a negative value when it did not run.
  double Nanoseconds(const std::string& name) const {
    auto it = times_.find(name);
    if (it == times_.end()) return -1.0;
    return it->second * 1e9 / benchmark::GetTimeUnitMultiplier(units_.at(name));
  }

  // A counter of a benchmark (0 when missing).
  double Counter(const std::string& name, const std::string& counter) const {
    auto it = counters_.find(name);
    if (it == counters_.end()) return 0.0;
    auto c = it->second.find(counter);
    return c == it->second.end() ? 0.0 : static_cast<double>(c->second);
  }

  // Every benchmark name that starts with `prefix`, in run order of names.
  std::vector<std::string> NamesWithPrefix(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& [name, t] : times_)
      if (name.rfind(prefix, 0) == 0) out.push_back(name);
    return out;
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, benchmark::TimeUnit> units_;
  std::map<std::string, benchmark::UserCounters> counters_;
};
