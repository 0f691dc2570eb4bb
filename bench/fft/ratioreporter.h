// A console reporter that also keeps every benchmark's time, so that a
// benchmark program can print, after one run, how its own implementation
// compares with a reference measured in the same process; and RunInTurns,
// which runs an implementation and its reference in turns so that their
// ratio does not follow the machine's load.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  // The machine's description once, however many runs report to it.
  bool ReportContext(const Context& context) override {
    if (contextShown_) return true;
    contextShown_ = true;
    return ConsoleReporter::ReportContext(context);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      times_[r.benchmark_name()].push_back(r.GetAdjustedRealTime());  // in the run's time unit
      units_[r.benchmark_name()] = r.time_unit;
      counters_[r.benchmark_name()] = r.counters;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Time of a benchmark in nanoseconds (the median of its runs, when it ran
  // in turns), or a negative value when it did not run.
  double Nanoseconds(const std::string& name) const {
    auto it = times_.find(name);
    if (it == times_.end() || it->second.empty()) return -1.0;
    std::vector<double> t = it->second;
    std::sort(t.begin(), t.end());
    const std::size_t n = t.size();
    const double median = n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    return median * 1e9 / benchmark::GetTimeUnitMultiplier(units_.at(name));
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
  bool contextShown_ = false;
  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, benchmark::TimeUnit> units_;
  std::map<std::string, benchmark::UserCounters> counters_;
};

// Runs each group of benchmarks (a benchmark filter: a regular expression of
// their names) once a round for `rounds` rounds, the groups' order turned
// round every other round (A B, B A, A B, ...): an implementation and its
// reference take turns, and a machine whose load changes meanwhile weighs on
// both alike instead of on whichever block ran when it was busy. A filter
// given on the command line runs once, as given.
inline bool BenchmarkFilterGiven() {
  const std::string chosen = benchmark::GetBenchmarkFilter();
  return !chosen.empty() && chosen != "." && chosen != "all";
}
//
// Every run reports to one reporter (by default a RatioReporter of the
// program's): Google Benchmark frees its own default reporter at the end of
// a run and would use it freed in the next.
inline RatioReporter& TurnsReporter() {
  static RatioReporter reporter;
  return reporter;
}
inline void RunInTurns(const std::vector<std::string>& groups, int rounds,
                       benchmark::BenchmarkReporter* reporter = nullptr) {
  if (!reporter) reporter = &TurnsReporter();
  if (BenchmarkFilterGiven()) {
    benchmark::RunSpecifiedBenchmarks(reporter, benchmark::GetBenchmarkFilter());
    return;
  }
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < groups.size(); ++i)
      benchmark::RunSpecifiedBenchmarks(reporter, groups[round % 2 ? groups.size() - 1 - i : i]);
  }
}
