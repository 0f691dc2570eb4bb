// Loading the black-box definitions: 100 variables and a number of fault
// records (each an ID and four channel variables), the file written once and
// parsed each iteration as a first load: each iteration gives it another
// modification time of the past, so that no parse is answered by the profile
// cache and none is made twice. Counter: records per second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include <QFile>
#include <QTemporaryDir>

#include "faultrecorder/blackboxinfo.h"
#include "ratioreporter.h"

namespace {

constexpr int kVariables = 100;

QString DefinitionFile(int records) {
  static QTemporaryDir dir;
  const QString path = dir.filePath(QString("BlackBoxInfo-%1.ini").arg(records));
  if (QFile::exists(path)) return path;
  QByteArray text;
  for (int v = 0; v < kVariables; ++v)
    text += "[" + QByteArray::number(v) + "]\r\nChs=变量" + QByteArray::number(v) + "\r\nEng=Variable " +
            QByteArray::number(v) + "\r\n";
  for (int r = 0; r < records; ++r) {
    text += "[Fault" + QByteArray::number(r) + "]\r\nID=" + QByteArray::number(r % 900 + 100) + "\r\n";
    for (int k = 0; k < 4; ++k)
      text += "F" + QByteArray::number(k) + "=" + QByteArray::number((r + k * 17) % kVariables) + "\r\n";
  }
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(text);
  return path;
}

// The file's modification time := an hour and `age` seconds ago.
void Age(const QString& path, int age) {
  timespec times[2]{};
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 3600 + age;
  times[1] = times[0];
  ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

void BM_ParseBlackBoxInfo(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const QString path = DefinitionFile(records);
  int age = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Age(path, ++age);
    state.ResumeTiming();
    BlackBoxInfoParser parser;
    if (parser.Parse(path) != 1 || static_cast<int>(parser.Records().size()) != records) {
      state.SkipWithError("not parsed");
      break;
    }
    benchmark::DoNotOptimize(parser.Records().data());
  }
  state.counters["records_per_s"] = benchmark::Counter(
      static_cast<double>(records) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseBlackBoxInfo)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(0.2);

}  // namespace

// The load's time grows with the file, not with its square: the time a
// record of the large file against a record of the small one, at most 2 (a
// load of quadratic cost would give 10).
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RunInTurns({"^BM_ParseBlackBoxInfo/2000/", "^BM_ParseBlackBoxInfo/20000/"}, 4);
  benchmark::Shutdown();
  const RatioReporter& reporter = TurnsReporter();
  // Processor time: the parse waits for nothing, and a loaded machine's
  // waits would blur its growth.
  const double small = reporter.CpuNanoseconds("BM_ParseBlackBoxInfo/2000/min_time:0.200");
  const double large = reporter.CpuNanoseconds("BM_ParseBlackBoxInfo/20000/min_time:0.200");
  if (!reporter.Failed() && small > 0 && large > 0) {
    std::printf("\nblack-box definitions, processor time: 2,000 records %.2f ms, 20,000 records %.2f ms\n", small / 1e6,
                large / 1e6);
    PrintFigure("time a record of 20,000 against a record of 2,000: ratio", (large / 20000) / (small / 2000), 2);
  }
  return BenchmarkStatus();
}
