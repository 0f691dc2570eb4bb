// Writing and reading a waveform file of 600,000 rows x 4 channels against a
// plain loop over the same values (fprintf of "%0.3f," per value to write,
// fgets and strtod per value to read). The ratio reference / ours is printed;
// the target is at least 1 (ours no slower).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ratioreporter.h"
#include "scopebase/wavefile.h"

namespace {

constexpr int kRows = 600000;
constexpr int kChannels = 4;
// Lines before the rows of a file without trigger or saved parameters: nine,
// one a channel, five of sampling, two counts and the channel names.
constexpr int kHeadLines = 9 + kChannels + 5 + 2 + 1;

// The buffers have room for kWaveMaxRows floats though just the first kRows are filled, because
// the pointers handed to the reader carry no length. What lies beyond kRows is uninitialised and
// must not be read.
struct Recording {
  Recording() {
    time.reset(new float[kWaveMaxRows]);
    for (auto& c : channels) c.reset(new float[kWaveMaxRows]);
    for (int r = 0; r < kRows; ++r) {
      // Steps of an eighth are exact in a float up to the last row, 74,999.875, and three decimals
      // print them without rounding.
      time[r] = static_cast<float>(r) * 0.125f;
      channels[0][r] = static_cast<float>(3000.0 * std::sin(r * 0.001));
      channels[1][r] = static_cast<float>((r % 2000) - 1000) * 0.1f;
      channels[2][r] = static_cast<float>(r % 1024);
      channels[3][r] = static_cast<float>(-0.001 * r);
    }
  }
  // Lends the buffers to d, which must not be used after this object is gone. The units are
  // appended, so d has to be fresh: a second call would leave eight entries for four channels.
  void Point(WAVE_DATA& d) {
    d.sampleCount = kRows;
    d.channelCount = kChannels;
    d.timeData = time.get();
    for (int c = 0; c < kChannels; ++c) {
      d.channelData[c] = channels[c].get();
      d.channelUnits.push_back({QString("CH%1").arg(c + 1), c + 1});
    }
  }
  std::unique_ptr<float[]> time;
  std::unique_ptr<float[]> channels[kChannels];
};

// Filled on the first call. The benchmarks call it ahead of their loops, so the filling is not
// timed.
Recording& Data() {
  static Recording r;
  return r;
}
QTemporaryDir& Dir() {
  // The folder lasts until the program ends and is then removed with its files, so a file written
  // by one benchmark can be read by another.
  static QTemporaryDir dir;
  return dir;
}
WAVE_HEADER Header(const char* name) {
  WAVE_HEADER h;
  h.filePath = Dir().filePath(name);
  h.productLine = "Elehydraulic_ProductLine";
  h.model = "QS7";
  h.channelCount = kChannels;
  return h;
}

void BM_WriteWaveFile(benchmark::State& state) {
  WAVE_DATA d;
  Data().Point(d);
  const WAVE_HEADER h = Header("ours.csv");
  for (auto _ : state) {
    QString error;
    if (!WriteWaveFile(h, error, &d)) {
      state.SkipWithError("write failed");
      break;
    }
  }
}

void BM_WriteFprintf(benchmark::State& state) {
  const QByteArray path = QFile::encodeName(Dir().filePath("plain.csv"));
  Recording& r = Data();
  for (auto _ : state) {
    FILE* f = std::fopen(path.constData(), "w");
    if (!f) {
      state.SkipWithError("the plain file could not be written");
      break;
    }
    for (int row = 0; row < kRows; ++row) {
      // Time first, then the channels, each value followed by a comma, the last one too. Row 1
      // reads 0.125,3.000,-99.900,1.000,-0.001, and no head is written.
      std::fprintf(f, "%0.3f,", static_cast<double>(r.time[row]));
      for (int c = 0; c < kChannels; ++c) std::fprintf(f, "%0.3f,", static_cast<double>(r.channels[c][row]));
      std::fputs("\r\n", f);
    }
    std::fclose(f);
  }
}

void BM_ReadWaveFile(benchmark::State& state) {
  const WAVE_HEADER h = Header("ours.csv");
  {
    WAVE_DATA d;
    Data().Point(d);
    QString error;
    if (!WriteWaveFile(h, error, &d)) {
      state.SkipWithError("write failed");
      return;
    }
  }
  // A separate recording takes the values, so the source in Data() stays as it was. Its
  // constructor has already written to the rows used, so first use of that memory is not timed.
  Recording out;
  for (auto _ : state) {
    WAVE_DATA d;
    d.timeData = out.time.get();
    for (int c = 0; c < kChannels; ++c) d.channelData[c] = out.channels[c].get();
    QString error;
    if (!ReadWaveFile(h, error, &d)) {
      state.SkipWithError("read failed");
      break;
    }
  }
}

void BM_ReadStrtod(benchmark::State& state) {
  const QByteArray path = QFile::encodeName(Dir().filePath("ours.csv"));
  // Reads the file left by BM_ReadWaveFile or BM_WriteWaveFile; one of them must have run before.
  Recording out;
  char line[3000];
  for (auto _ : state) {
    FILE* f = std::fopen(path.constData(), "r");
    if (!f) {
      state.SkipWithError("the file could not be read");
      break;
    }
    // The head: the lines before the rows.
    for (int i = 0; i < kHeadLines; ++i) {
      // Skips 9 + 4 + 5 + 2 + 1 = 21 lines. If the head changes, kHeadLines must follow, or head
      // lines would be parsed as rows.
      if (!std::fgets(line, sizeof line, f)) break;
    }
    int row = 0;
    // The row count is tested first, so nothing is stored past kRows even if the file goes on.
    while (row < kRows && std::fgets(line, sizeof line, f)) {
      char* p = line;
      out.time[row] = std::strtof(p, &p);
      // strtof leaves p on the comma after the number and p + 1 steps over it: after 0.125 in
      // 0.125,3.000, the next call starts at 3.000.
      for (int c = 0; c < kChannels; ++c) out.channels[c][row] = std::strtof(p + 1, &p);
      ++row;
    }
    std::fclose(f);
  }
}

// Each file and its plain loop in turns (RunInTurns: five rounds of one).
BENCHMARK(BM_WriteWaveFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WriteFprintf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadWaveFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadStrtod)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter& reporter = TurnsReporter();
  RunInTurns({"^BM_WriteWaveFile/", "^BM_WriteFprintf/"}, 5);
  // Within a round the wave file's reader comes first, as it writes the file that the strtod loop
  // reads.
  RunInTurns({"^BM_ReadWaveFile/", "^BM_ReadStrtod/"}, 5);
  benchmark::Shutdown();
  // The names carry the suffix that Iterations(1) adds; a changed count has to be changed here as
  // well.
  const double w = reporter.Nanoseconds("BM_WriteWaveFile/iterations:1");
  const double wRef = reporter.Nanoseconds("BM_WriteFprintf/iterations:1");
  const double r = reporter.Nanoseconds("BM_ReadWaveFile/iterations:1");
  const double rRef = reporter.Nanoseconds("BM_ReadStrtod/iterations:1");
  std::printf("\nWaveform file of %d rows x %d channels:\n", kRows, kChannels);
  if (!reporter.Failed() && w > 0 && wRef > 0) {
    std::printf("write: %.1f ms, fprintf loop %.1f ms\n", w / 1e6, wRef / 1e6);
    // The reference is divided by ours, so more is better: 300 ms against 100 ms would give 3.
    PrintFigure("fprintf loop against the wave file's write: ratio", wRef / w, 1, false);
  }
  if (!reporter.Failed() && r > 0 && rRef > 0) {
    std::printf("read:  %.1f ms, fgets/strtod loop %.1f ms\n", r / 1e6, rRef / 1e6);
    PrintFigure("strtod loop against the wave file's read: ratio", rRef / r, 1, false);
  }
  return BenchmarkStatus();
}
