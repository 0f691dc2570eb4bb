// What the wizard benchmarks share: a sample project loaded into a program
// folder of their own, the paired measurement of a turn (the page's work,
// then a plain reference on the same codes) reported as the median ratio,
// and the run with offscreen windows.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "certificate/userinterface.h"
#include "model/projectcore/tests/programfolder.h"
#include "projectcore/logicmanage.h"
#include "ratioreporter.h"
#include "winui/msgbox.h"

namespace trialrunbench {

// Scripted message boxes, the users' settings, and the sample project
// `name` copied into `folder` and loaded ("./projects/<name>/<name>.inx");
// nullptr when the sample is missing or does not load.
inline CLogicManage* LoadSample(projecttest::ProgramFolder& folder, const QString& name) {
  CMessageBoxService::Instance()->SetScripted(true);
  CSingleton<CUserInterface>::Instance()->InitUserXmlInfo();
  if (!folder.CopySample(name)) return nullptr;
  CLogicManage* logic = CSingleton<CLogicManage>::Instance();
  if (logic->LoadProjFile(QStringLiteral("./projects/%1/%1.inx").arg(name)) != 1) return nullptr;
  return logic;
}

// What a bench's fixture starts from: the program folder its sample project
// is loaded into and the window its pages sit in, and what could not be set
// up (empty when the fixture is ready).
struct SampleHost {
  projecttest::ProgramFolder folder{false, false};
  QWidget host;
  std::string failure;

  // False (and `failure` set) when it is already set or `ok` is false.
  bool Check(bool ok, const char* what) {
    if (!failure.empty()) return false;
    if (!ok) failure = what;
    return ok;
  }
};

// True when `fixture` is ready; otherwise the benchmark fails with what
// could not be set up, and its work is not measured.
inline bool Ready(benchmark::State& state, const SampleHost& fixture) {
  if (fixture.failure.empty()) return true;
  state.SkipWithError(fixture.failure.c_str());
  return false;
}

// A fixture made on first use (with the application running) and freed by
// Reset (before the application goes).
template <class T>
class LazyFixture {
 public:
  T& Get() {
    if (!made_) made_ = std::make_unique<T>();
    return *made_;
  }
  void Reset() { made_.reset(); }

 private:
  std::unique_ptr<T> made_;
};

// The seconds `work` takes.
template <class Work>
double Seconds(Work&& work) {
  const auto t0 = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The two times of every turn: counter "ratio" (ours / plain) is the median
// of the turns' ratios, the two named counters the medians of the times in
// `unit` (1e6: microseconds).
class PairedTimes {
 public:
  void Add(double ours, double plain) {
    ours_.push_back(ours);
    plain_.push_back(plain);
    ratios_.push_back(ours / plain);
  }
  void Report(benchmark::State& state, const char* oursName, const char* plainName, double unit) const {
    if (ratios_.empty()) return;
    state.counters["ratio"] = Median(ratios_);
    state.counters[oursName] = Median(ours_) * unit;
    state.counters[plainName] = Median(plain_) * unit;
  }

 private:
  static double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  }
  std::vector<double> ours_, plain_, ratios_;
};

// The turns of `state`, each one moving the codes on (`change` with a new
// turn number) before each of the two measured works, `ours` and `plain`
// (which goes first turned round every other turn); reported as PairedTimes
// does in microseconds.
template <class Change, class Ours, class Plain>
void RunPairedTurns(benchmark::State& state, Change&& change, Ours&& ours, Plain&& plain, const char* oursName,
                    const char* plainName) {
  PairedTimes times;
  unsigned turn = 0;
  bool plainFirst = false;  // the order turned round every other turn
  for (auto _ : state) {
    double oursTime = 0, plainTime = 0;
    for (int k = 0; k < 2; ++k) {
      change(++turn);
      if ((k == 0) == plainFirst) plainTime = Seconds(plain);
      else oursTime = Seconds(ours);
    }
    plainFirst = !plainFirst;
    times.Add(oursTime, plainTime);
  }
  times.Report(state, oursName, plainName, 1e6);
}

// A benchmark's counter "ratio" and the most it may be.
struct RatioTarget {
  const char* benchmark;  // the name the benchmark was registered with
  const char* what;
  double atMost;
};

// Runs the benchmarks of the command line with offscreen windows, then
// prints each one's ratio against its target; `release` frees the fixtures
// while the application still lives. The exit status is not zero when the
// work of any benchmark failed.
inline int RunBenchmarks(int argc, char** argv, const std::function<void()>& release,
                         const std::vector<RatioTarget>& targets) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RunAll();
  benchmark::Shutdown();
  release();
  CSingleton<CLogicManage>::DeleteSingleton();
  const RatioReporter& reporter = TurnsReporter();
  if (!reporter.Failed()) {
    for (const RatioTarget& t : targets) {
      const std::vector<std::string> runs = reporter.NamesWithPrefix(std::string(t.benchmark) + "/");
      if (runs.empty()) continue;
      PrintFigure((std::string(t.benchmark) + ": " + t.what + ", ratio").c_str(),
                  reporter.Counter(runs.front(), "ratio"), t.atMost);
    }
  }
  return BenchmarkStatus();
}

}  // namespace trialrunbench
