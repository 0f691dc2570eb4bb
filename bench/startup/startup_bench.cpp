// Start-up of the workbench: from the start of the process to the main
// window shown (painted) with the sample project ServoBench open, its device
// tree, bars and home page built. Each repetition starts build/bin/zelk with
// ZELK_STARTUP_PROBE=1, which prints the time it was shown and ends; the
// aggregates give the median of the repetitions (target: below 1 s).
//
// The workbench runs on the offscreen platform unless $DISPLAY is set, with a
// user folder and data home of its own (its lock, settings and association).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kRuns = 10;
constexpr int kWaitMs = 30000;  // bound of one start

QString ProgramFolder() {
  const QString home = qEnvironmentVariable("ZELK_HOME");
  return home.isEmpty() ? QCoreApplication::applicationDirPath() + "/" : home + "/";
}

// One start: milliseconds from the process start to the window shown, -1 on failure.
double StartOnce(const QTemporaryDir& user) {
  QProcess zelk;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ZELK_STARTUP_PROBE", "1");
  env.insert("ZELK_HOME", ProgramFolder());
  env.insert("ZELK_USER_DIR", user.path() + "/user");
  env.insert("XDG_DATA_HOME", user.path() + "/data");
  env.insert("XDG_CONFIG_HOME", user.path() + "/config");
  if (!env.contains("DISPLAY")) env.insert("QT_QPA_PLATFORM", "offscreen");
  zelk.setProcessEnvironment(env);
  const qint64 start = QDateTime::currentMSecsSinceEpoch();
  zelk.start(ProgramFolder() + "zelk", {ProgramFolder() + "projects/ServoBench/ServoBench.inx"});
  if (!zelk.waitForFinished(kWaitMs)) {
    zelk.kill();
    zelk.waitForFinished();
    return -1;
  }
  for (const QByteArray& line : zelk.readAllStandardOutput().split('\n')) {
    if (line.startsWith("zelk: shown ")) return static_cast<double>(line.mid(12).toLongLong() - start);
  }
  return -1;
}

void BM_StartupToShown(benchmark::State& state) {
  QTemporaryDir user;
  for (auto _ : state) {
    const double ms = StartOnce(user);
    if (ms < 0) {
      state.SkipWithError("the workbench did not start");
      return;
    }
    state.SetIterationTime(ms / 1000.0);
  }
}
BENCHMARK(BM_StartupToShown)->Iterations(1)->Repetitions(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("target: median below 1000 ms (the median row above)\n");
  benchmark::Shutdown();
  return 0;
}
