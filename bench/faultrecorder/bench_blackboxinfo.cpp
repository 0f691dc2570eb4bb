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
    if (parser.Parse(path) != 1 || static_cast<int>(parser.Records().size()) != records)
      state.SkipWithError("not parsed");
    benchmark::DoNotOptimize(parser.Records().data());
  }
  state.counters["records_per_s"] = benchmark::Counter(
      static_cast<double>(records) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseBlackBoxInfo)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
