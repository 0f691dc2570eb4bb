// Loading the oscilloscope settings (OscConfig.ini) just after it was written,
// so that no earlier reading of it may be kept: a file of the usual few
// hundred bytes, and one just under the largest profile file read (8 MiB, its
// settings followed by a long section of other keys). Counters: the time of a
// load and the peak memory it takes (resident, above what the process held
// before it; measured in a child process of its own).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

#include "ratioreporter.h"
#include "scopeaxis/scopesettings.h"
#include "win/profile.h"

namespace {

QTemporaryDir& Dir() {
  static QTemporaryDir dir;
  return dir;
}

QString Folder(bool large) {
  const QString folder = Dir().filePath(large ? "large" : "small");
  static bool made[2] = {false, false};
  if (made[large]) return folder;
  made[large] = true;
  QDir().mkpath(folder);
  SCOPE_SETTINGS s;
  scope::SaveChannelSettings(folder, s);
  scope::SaveDisplaySettings(folder, 1, 1);
  if (large) {
    QFile f(scope::OscConfigPath(folder));
    f.open(QIODevice::Append);
    QByteArray block = "[NOTES]\r\n";
    for (int i = 0; block.size() < kMaxProfileFileBytes - 64 * 1024; ++i)
      block += "note" + QByteArray::number(i) + "=a remark on the channels\r\n";
    f.write(block);
  }
  return folder;
}

// Marks the file as written just now (a reading of it may then not be kept).
void Touch(const QString& folder) {
  QFile f(scope::OscConfigPath(folder));
  f.open(QIODevice::ReadWrite);
  f.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
}

long long StatusKb(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long long kb = -1;
  const std::size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, field, n) == 0) kb = std::atoll(line + n);
  }
  std::fclose(f);
  return kb;
}

// The peak resident memory one load takes, in MiB, measured in a child.
double PeakMiB(const QString& folder) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (std::FILE* c = std::fopen("/proc/self/clear_refs", "w")) {  // resets the peak to what is resident now
      std::fputs("5", c);
      std::fclose(c);
    }
    const long long before = StatusKb("VmRSS:");
    Touch(folder);
    benchmark::DoNotOptimize(scope::LoadScopeSettings(folder));
    const long long peak = StatusKb("VmHWM:") - before;
    const ssize_t ignored = ::write(fds[1], &peak, sizeof peak);
    (void)ignored;
    ::_exit(0);
  }
  ::close(fds[1]);
  long long kb = -1;
  if (::read(fds[0], &kb, sizeof kb) != static_cast<ssize_t>(sizeof kb)) kb = -1;
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return kb / 1024.0;
}

void Load(benchmark::State& state, bool large) {
  const QString folder = Folder(large);
  for (auto _ : state) {
    state.PauseTiming();
    Touch(folder);
    state.ResumeTiming();
    benchmark::DoNotOptimize(scope::LoadScopeSettings(folder));
  }
  const double peak = PeakMiB(folder);
  if (peak < 0) {
    state.SkipWithError("the peak memory could not be measured");
    return;
  }
  state.counters["peak_MiB"] = peak;
  state.counters["file_KiB"] = static_cast<double>(QFile(scope::OscConfigPath(folder)).size()) / 1024.0;
}

void BM_LoadJustWrittenSettings(benchmark::State& state) { Load(state, false); }
void BM_LoadJustWrittenSettingsNearTheBound(benchmark::State& state) { Load(state, true); }

BENCHMARK(BM_LoadJustWrittenSettings)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_LoadJustWrittenSettingsNearTheBound)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// A load's memory stays bounded by the file it reads: near the bound (8 MiB)
// its peak is at most sixteen times the file's size (the bytes, their UTF-16
// text, one string per line and the parsed keys: about ten times for short
// lines), so at most 128 MiB; the usual file loads within a millisecond.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RunAll();
  benchmark::Shutdown();
  const RatioReporter& reporter = TurnsReporter();
  const std::string small = "BM_LoadJustWrittenSettings/iterations:50";
  const std::string large = "BM_LoadJustWrittenSettingsNearTheBound/iterations:3";
  if (!reporter.Failed() && reporter.Nanoseconds(small) > 0)
    PrintFigure("load of the usual settings file, ms", reporter.Nanoseconds(small) / 1e6, 1, true, false, "%.3f");
  if (!reporter.Failed() && reporter.Nanoseconds(large) > 0) {
    const double fileMiB = reporter.Counter(large, "file_KiB") / 1024.0;
    std::printf("load near the bound: %.1f ms, file %.2f MiB, peak %.1f MiB\n", reporter.Nanoseconds(large) / 1e6,
                fileMiB, reporter.Counter(large, "peak_MiB"));
    if (fileMiB > 0)
      PrintFigure("peak memory of a load near the bound against the file's size: ratio",
                  reporter.Counter(large, "peak_MiB") / fileMiB, 16, true, false, "%.2f");
  }
  return BenchmarkStatus();
}
