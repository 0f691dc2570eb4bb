// A console reporter that also keeps every benchmark's time, so that a
// benchmark program can print, after one run, how its own implementation
// compares with a reference measured in the same process; RunInTurns,
// which runs an implementation and its reference in turns so that their
// ratio does not follow the machine's load; and what every program ends
// with: a figure beside its target, and an exit status that is not zero
// when any benchmark's work failed (a failed run never prints a figure as
// if it had been measured).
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
      if (r.error_occurred) failures_.push_back(r.benchmark_name() + ": " + r.error_message);
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      times_[r.benchmark_name()].push_back(r.GetAdjustedRealTime());  // in the run's time unit
      cpuTimes_[r.benchmark_name()].push_back(r.GetAdjustedCPUTime());
      units_[r.benchmark_name()] = r.time_unit;
      counters_[r.benchmark_name()] = r.counters;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Time of a benchmark in nanoseconds (the median of its runs, when it ran
  // in turns), or a negative value when it did not run.
  double Nanoseconds(const std::string& name) const { return Median(times_, name); }
  // The same for the processor time of the benchmark's thread: for work of
  // one thread that waits for nothing, what a loaded machine blurs least.
  double CpuNanoseconds(const std::string& name) const { return Median(cpuTimes_, name); }
  // The fastest of a benchmark's runs in nanoseconds (negative: it did not run).
  double FastestNanoseconds(const std::string& name) const {
    auto it = times_.find(name);
    if (it == times_.end() || it->second.empty()) return -1.0;
    return *std::min_element(it->second.begin(), it->second.end()) * 1e9 /
           benchmark::GetTimeUnitMultiplier(units_.at(name));
  }

 private:
  double Median(const std::map<std::string, std::vector<double>>& times, const std::string& name) const {
    auto it = times.find(name);
    if (it == times.end() || it->second.empty()) return -1.0;
    std::vector<double> t = it->second;
    std::sort(t.begin(), t.end());
    const std::size_t n = t.size();
    const double median = n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    return median * 1e9 / benchmark::GetTimeUnitMultiplier(units_.at(name));
  }

 public:
  // A counter of a benchmark (0 when missing).
  double Counter(const std::string& name, const std::string& counter) const {
    auto it = counters_.find(name);
    if (it == counters_.end()) return 0.0;
    auto c = it->second.find(counter);
    return c == it->second.end() ? 0.0 : static_cast<double>(c->second);
  }

  // Work that failed outside a benchmark (a rig that could not be set up, a
  // result that came out wrong): named at the end, and the program fails.
  void AddFailure(const std::string& what) { failures_.push_back(what); }
  bool Failed() const { return !failures_.empty(); }
  const std::vector<std::string>& Failures() const { return failures_; }

  // Every benchmark name that starts with `prefix`, in run order of names.
  std::vector<std::string> NamesWithPrefix(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& [name, t] : times_)
      if (name.rfind(prefix, 0) == 0) out.push_back(name);
    return out;
  }

 private:
  bool contextShown_ = false;
  std::vector<std::string> failures_;
  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, std::vector<double>> cpuTimes_;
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
// A filter given on the command line runs once, at the first RunInTurns or
// RunAll of the program; the later ones then run nothing.
inline bool RunGivenFilterOnce(benchmark::BenchmarkReporter* reporter) {
  if (!BenchmarkFilterGiven()) return false;
  static bool ran = false;
  if (!ran) benchmark::RunSpecifiedBenchmarks(reporter, benchmark::GetBenchmarkFilter());
  ran = true;
  return true;
}
inline void RunInTurns(const std::vector<std::string>& groups, int rounds,
                       benchmark::BenchmarkReporter* reporter = nullptr) {
  if (!reporter) reporter = &TurnsReporter();
  if (RunGivenFilterOnce(reporter)) return;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < groups.size(); ++i)
      benchmark::RunSpecifiedBenchmarks(reporter, groups[round % 2 ? groups.size() - 1 - i : i]);
  }
}

// Runs the benchmarks `filter` names once, reporting to the program's
// reporter (a filter given on the command line instead, as above).
inline void RunAll(const std::string& filter = ".") {
  if (RunGivenFilterOnce(&TurnsReporter())) return;
  benchmark::RunSpecifiedBenchmarks(&TurnsReporter(), filter);
}

// A figure beside its target: "<what> <value> (target <at most|at least|below>
// <target>): met" or "NOT met". `lowerIsBetter` says which way the target
// bounds it; `strict` makes the bound exclusive ("below"). Nothing is printed
// as a figure when the work behind it failed: the failure is reported instead.
inline bool PrintFigure(const char* what, double value, double target, bool lowerIsBetter = true, bool strict = false,
                        const char* format = "%.3f") {
  const bool met =
      lowerIsBetter ? (strict ? value < target : value <= target) : (strict ? value > target : value >= target);
  const char* bound = lowerIsBetter ? (strict ? "below" : "at most") : (strict ? "above" : "at least");
  char v[64], t[64];
  std::snprintf(v, sizeof v, format, value);
  std::snprintf(t, sizeof t, "%g", target);
  std::printf("%s %s (target %s %s): %s\n", what, v, bound, t, met ? "met" : "NOT met");
  return met;
}

// The program's exit status: 0 when every benchmark's work succeeded;
// otherwise each failure is named and the status is 1.
inline int BenchmarkStatus(const RatioReporter& reporter = TurnsReporter()) {
  for (const std::string& f : reporter.Failures()) std::printf("FAILED: %s\n", f.c_str());
  std::fflush(stdout);
  return reporter.Failed() ? 1 : 0;
}
