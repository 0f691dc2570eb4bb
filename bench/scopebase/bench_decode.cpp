// Decoding an uploaded capture: 8,000,000 big-endian 16-bit words of four
// row-interleaved channels (2,000,000 rows), each channel by its variable
// (signed or not, 0 to 2 decimals), into four float columns, against a plain
// loop that byte-swaps the same buffer into four float arrays. Target: at
// most 3 times the plain loop. Also the window's own path: the same upload
// into the four curves of a graph (the last 600,000 rows, what a curve holds).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <random>
#include <vector>

#include "ratioreporter.h"
#include "scopebase/trigupload.h"
#include "waveview/waveviewapi.h"

namespace {

constexpr std::size_t kWords = 8000000;
constexpr int kChannels = 4;
constexpr std::size_t kRows = kWords / kChannels;
constexpr double kTargetRatio = 3.0;

const std::vector<BYTE>& Upload() {
  static const std::vector<BYTE> bytes = [] {
    std::vector<BYTE> b(kWords * 2);
    std::mt19937 random(29);
    for (BYTE& x : b) x = static_cast<BYTE>(random());
    return b;
  }();
  return bytes;
}

std::vector<std::vector<float>>& Columns() {
  static std::vector<std::vector<float>> columns(kChannels, std::vector<float>(kRows));
  return columns;
}

void BM_PlainByteSwap(benchmark::State& state) {
  const BYTE* b = Upload().data();
  auto& out = Columns();
  for (auto _ : state) {
    const BYTE* p = b;
    for (std::size_t r = 0; r < kRows; ++r) {
      for (int c = 0; c < kChannels; ++c, p += 2)
        out[static_cast<std::size_t>(c)][r] = static_cast<float>((p[0] << 8) | p[1]);
    }
    benchmark::DoNotOptimize(out[0].data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainByteSwap)->Unit(benchmark::kMillisecond)->MinTime(0.2);

void BM_DecodeUpload(benchmark::State& state) {
  const BYTE* b = Upload().data();
  auto& out = Columns();
  const DECODE_SLOT decode[kChannels] = {
      {true, 0, out[0].data()}, {false, 2, out[1].data()}, {true, 1, out[2].data()}, {false, 0, out[3].data()}};
  for (auto _ : state) {
    CTrigUpload::DecodeRows(b, kChannels, 0, kRows, decode);
    benchmark::DoNotOptimize(out[0].data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DecodeUpload)->Unit(benchmark::kMillisecond)->MinTime(0.2);

// The capture decoded into a graph's curves, as the window does.
void BM_DecodeIntoGraph(benchmark::State& state) {
  QWidget host;
  CWaveViewAPI graph;
  graph.CreateWaveWnd(0, &host, QRect(0, 0, 800, 400));
  CCurveBase* curves[kChannels] = {};
  for (int c = 0; c < kChannels; ++c) {
    QString name = QString("CH%1").arg(c + 1);
    curves[c] = graph.CreateNewCurve(name);
  }
  const bool isSigned[kChannels] = {true, false, true, false};
  const int decimals[kChannels] = {0, 2, 1, 0};
  // The upload buffer filled as the upload thread fills it.
  struct Drive : IOscAddressing {
    int ReadCode(CFunCode*, unsigned) override { return 0; }
    int WriteCode(CFunCode*, unsigned) override { return 0; }
    int ReadFrame(BYTE* buffer, unsigned short frame, unsigned) override {
      if (frame == 0) {
        const auto n = static_cast<std::uint32_t>(kWords);
        buffer[0] = static_cast<BYTE>(n >> 24);
        buffer[1] = static_cast<BYTE>(n >> 16);
        buffer[2] = static_cast<BYTE>(n >> 8);
        buffer[3] = static_cast<BYTE>(n);
        return 4;
      }
      const std::size_t first = static_cast<std::size_t>(frame - 1) * kUploadFrameBytes;
      if (first >= Upload().size()) return 0;
      const std::size_t n = std::min<std::size_t>(kUploadFrameBytes, Upload().size() - first);
      std::copy_n(Upload().data() + first, n, buffer);
      return static_cast<int>(n);
    }
  };
  CTrigUpload upload{HWND(&host)};
  upload.Start(std::make_shared<Drive>());
  while (upload.Running() && upload.Bytes() < kWords * 2) QApplication::processEvents(QEventLoop::AllEvents, 10);
  upload.Stop();
  if (upload.Bytes() < kWords * 2) {
    state.SkipWithError("the upload did not complete");
    return;
  }
  for (auto _ : state) {
    graph.ClearAllData();
    benchmark::DoNotOptimize(upload.DecodeIntoGraph(graph, kChannels, curves, isSigned, decimals));
  }
}
BENCHMARK(BM_DecodeIntoGraph)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Windows without a display: offscreen, as the other benchmarks run.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The decode and the plain loop in turns (five rounds), then the graph.
  RunInTurns({"^BM_DecodeUpload/", "^BM_PlainByteSwap/"}, 5);
  RunAll("^BM_DecodeIntoGraph");
  benchmark::Shutdown();
  const RatioReporter& reporter = TurnsReporter();
  const double plain = reporter.Nanoseconds("BM_PlainByteSwap/min_time:0.200");
  const double decode = reporter.Nanoseconds("BM_DecodeUpload/min_time:0.200");
  if (!reporter.Failed() && plain > 0 && decode > 0) {
    std::printf("\nDecoding an upload of %zu words into four channels: %.1f ms, the plain byte-swap %.1f ms\n", kWords,
                decode / 1e6, plain / 1e6);
    PrintFigure("decode against a plain loop: ratio", decode / plain, kTargetRatio);
  }
  return BenchmarkStatus();
}
