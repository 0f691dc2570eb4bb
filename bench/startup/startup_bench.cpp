// Start-up of the workbench: from the start of the process to the main
// window shown (painted) with the sample project ServoBench open, its device
// tree, bars and home page built. Each repetition starts build/bin/zelk with
// ZELK_STARTUP_PROBE=1, which prints the time it was shown and ends; the
// aggregates give the median of the repetitions (target: below 1 s).
//
// The workbench runs on the offscreen platform unless $DISPLAY is set, with a
// user folder and data home of its own (its lock, settings and association).
// Run it on idle processors: pinned to cores that builds keep busy, the
// figure measures the queue for those cores.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

#include "ratioreporter.h"

namespace {

constexpr int kRuns = 10;

QString ProgramFolder() {
  const QString home = qEnvironmentVariable("ZELK_HOME");
  return home.isEmpty() ? QCoreApplication::applicationDirPath() + "/" : home + "/";
}

QByteArray Quoted(const QString& text) { return "'" + text.toLocal8Bit().replace("'", "'\\''") + "'"; }

// One start: milliseconds from the process start to the window shown, -1 on
// failure. The program is started through popen; the shell and env in front
// of it add a few milliseconds to the figure.
double StartOnce(const QTemporaryDir& user) {
  QByteArray command = "env ZELK_STARTUP_PROBE=1";
  command += " ZELK_HOME=" + Quoted(ProgramFolder());
  command += " ZELK_USER_DIR=" + Quoted(user.path() + "/user");
  command += " XDG_DATA_HOME=" + Quoted(user.path() + "/data");
  command += " XDG_CONFIG_HOME=" + Quoted(user.path() + "/config");
  if (qEnvironmentVariableIsEmpty("DISPLAY")) command += " QT_QPA_PLATFORM=offscreen";
  command +=
      " " + Quoted(ProgramFolder() + "zelk") + " " + Quoted(ProgramFolder() + "projects/ServoBench/ServoBench.inx");
  command += " 2>/dev/null";
  const qint64 start = QDateTime::currentMSecsSinceEpoch();
  FILE* zelk = popen(command.constData(), "r");
  if (!zelk) return -1;
  double shown = -1;
  char line[256];
  while (std::fgets(line, sizeof line, zelk)) {
    const QByteArray text(line);
    if (text.startsWith("zelk: shown ")) shown = static_cast<double>(text.mid(12).trimmed().toLongLong() - start);
  }
  return pclose(zelk) == 0 ? shown : -1;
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
  RunAll();
  benchmark::Shutdown();
  const RatioReporter& reporter = TurnsReporter();
  const std::vector<std::string> runs = reporter.NamesWithPrefix("BM_StartupToShown/");
  if (!reporter.Failed() && !runs.empty())
    PrintFigure("start to the window shown, median of the starts in ms", reporter.Nanoseconds(runs.front()) / 1e6, 1000,
                true, true, "%.0f");
  return BenchmarkStatus();
}
