// The mechanism analysis page's result and curve files:
//  - from the final record of an open-loop test (five blocks of 4096 samples,
//    as the data service hands them over: 32-bit channel values) to both
//    curves on the graph and smoothed with ratio 12 (the samples stored, the
//    ProbeKit analysis, extremes, cut-off, curves, smoothing) against
//    ProbeKit's getOpenLoopFC alone on the same samples (target <= 1.5);
//  - a 20,480-point curve file written (atomically) and read back against a
//    plain fprintf/fscanf loop over the same numbers (target <= 1.2).
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "mechkit/jadrgraph.h"
#include "mechkit/mechanalysisview.h"
#include "mechkit/mechcurvefile.h"
#include "probekit/probekit.h"
#include "ratioreporter.h"

namespace {

// The frequency-response state the analyses here run with.
ProbeKit::CAnalysis& Probe() {
  static ProbeKit::CAnalysis probe;
  return probe;
}

constexpr int kSamples = 20480;
constexpr int kBlock = 4096;
constexpr double kRate = 8000.0;
constexpr int kFilePoints = 20480;

class BenchView : public CMechAnalysisView {
 public:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    BuildSharedControls(658, 367);
    SetSharedCaptions();
    return TRUE;
  }
  int CurrentKind() const override { return kKindOpen; }
  int KindOfFileType(int) const override { return kKindOpen; }
  void HeaderParams(int, int& a, int& b) const override { a = 30, b = 1001; }
  void TakeLoadedParams(int, int, int) override {}
  void SetCurrRigType(int) override {}
  void RefuseComparison() override {}
  void AfterResult() override {}
  void Trace(const QString&) override {}
};

// A recorded open-loop test: a noise excitation and a resonant response
// (a two-pole filter), 16-bit, in five blocks of channel values.
struct Record {
  Record() {
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 2000.0);
    std::vector<double> x(kBlock), y(kBlock);
    double y1 = 0, y2 = 0;
    for (int i = 0; i < kBlock; ++i) {
      x[i] = std::round(noise(rng));
      const double v = 0.05 * x[i] + 1.9 * y1 - 0.93 * y2;
      y2 = y1;
      y1 = v;
      y[i] = std::round(std::clamp(v, -32768.0, 32767.0));
    }
    for (int b = 0; b < 5; ++b) {
      std::vector<std::int32_t>& c = blocks[b];
      c.resize(kBlock);
      for (int i = 0; i < kBlock; ++i)
        c[i] = static_cast<std::int32_t>((b == 0 ? x[i] : y[i] * (1.0 - 0.1 * b))) & 0xFFFF;
    }
    samples.resize(kSamples);
    Store(samples);
  }
  // As the page stores a block: the low 16 bits of each channel value, signed.
  void Store(std::vector<double>& out) const {
    for (int b = 0; b < 5; ++b) {
      const std::vector<std::int32_t>& c = blocks.at(b);
      double* to = out.data() + static_cast<std::ptrdiff_t>(b) * kBlock;
      for (int i = 0; i < kBlock; ++i) to[i] = static_cast<std::int16_t>(c[i] & 0xFFFF);
    }
  }
  std::map<int, std::vector<std::int32_t>> blocks;
  std::vector<double> samples;
};

Record& Shared() {
  static Record r;
  return r;
}

void BM_ResultFromFinalRecord(benchmark::State& state) {
  Record& r = Shared();
  BenchView view;
  view.resize(1100, 640);
  view.Create();
  view.show();  // the graph has its size, as on the page in use
  QApplication::processEvents();
  view.m_nRigType = 1;
  std::vector<double> buffer(kSamples);
  for (auto _ : state) {
    r.Store(buffer);
    view.ComputeResult(CMechAnalysisView::kKindOpen, buffer.data(), kRate);
    benchmark::DoNotOptimize(view.Graph()->CurveCount());
  }
}
BENCHMARK(BM_ResultFromFinalRecord)->Unit(benchmark::kMillisecond);

void BM_GetOpenLoopFC(benchmark::State& state) {
  Record& r = Shared();
  std::vector<std::vector<double>> out(9, std::vector<double>(kSamples));
  for (auto _ : state) {
    int count = 0;
    Probe().setSampleWindow(1);
    Probe().getOpenLoopFC(r.samples.data(), kSamples, kRate, out[0].data(), out[1].data(), out[2].data(), out[3].data(),
                          out[4].data(), out[5].data(), out[6].data(), out[7].data(), out[8].data(), count);
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_GetOpenLoopFC)->Unit(benchmark::kMillisecond);

struct Points {
  Points() : freq(kFilePoints), phase(kFilePoints), gain(kFilePoints) {
    for (int i = 0; i < kFilePoints; ++i) {
      freq[i] = (i + 1) * kRate / 2 / kFilePoints;
      gain[i] = 20 - 20 * std::log10(1 + freq[i] / 10);
      phase[i] = -90 - 60 * std::log10(1 + freq[i] / 100);
    }
  }
  std::vector<double> freq, phase, gain;
};

void BM_CurveFileRoundTrip(benchmark::State& state) {
  static Points p;
  QTemporaryDir dir;
  const QString path = dir.filePath("bench.msf");
  std::vector<double> f(kFilePoints), ph(kFilePoints), g(kFilePoints);
  for (auto _ : state) {
    mechkit::tagMechCurveHeader h;
    h.para1 = 30;
    h.para2 = 1001;
    h.count = kFilePoints;
    mechkit::WriteMechCurveFile(path, h, p.freq.data(), p.phase.data(), p.gain.data());
    mechkit::tagMechCurveHeader back;
    mechkit::ReadMechCurveFile(path, back, f.data(), ph.data(), g.data(), kFilePoints);
    benchmark::DoNotOptimize(g.data());
  }
}
BENCHMARK(BM_CurveFileRoundTrip)->Unit(benchmark::kMillisecond);

void BM_PlainFprintfFscanf(benchmark::State& state) {
  static Points p;
  QTemporaryDir dir;
  const QByteArray path = QFile::encodeName(dir.filePath("plain.msf"));
  std::vector<double> f(kFilePoints), ph(kFilePoints), g(kFilePoints);
  for (auto _ : state) {
    std::FILE* out = std::fopen(path.constData(), "w");
    std::fprintf(out, "%d\n%d\n%d\n%d\n", 16000, 30, 1001, kFilePoints);
    for (int i = 0; i < 4; ++i) std::fprintf(out, "%lf\n", 0.0);
    std::fprintf(out, "%lf\t%lf\n", 0.0, 0.0);
    for (int i = 0; i < kFilePoints; ++i) std::fprintf(out, "%lf\t%lf\t%lf\n", p.freq[i], p.phase[i], p.gain[i]);
    std::fclose(out);
    std::FILE* in = std::fopen(path.constData(), "r");
    int a, b, c, n;
    double d;
    if (std::fscanf(in, "%d\n%d\n%d\n%d\n", &a, &b, &c, &n) == 4) {
      for (int i = 0; i < 4; ++i) (void)std::fscanf(in, "%lf\n", &d);
      (void)std::fscanf(in, "%lf\t%lf\n", &d, &d);
      for (int i = 0; i < n; ++i) (void)std::fscanf(in, "%lf\t%lf\t%lf", &f[i], &ph[i], &g[i]);
    }
    std::fclose(in);
    benchmark::DoNotOptimize(g.data());
  }
}
BENCHMARK(BM_PlainFprintfFscanf)->Unit(benchmark::kMillisecond);

void Report(RatioReporter& r, const char* ours, const char* ref, const char* what, double target) {
  const double a = r.Nanoseconds(ours);
  const double b = r.Nanoseconds(ref);
  if (r.Failed() || a <= 0 || b <= 0) return;
  std::printf("%s: %.3f ms against %.3f ms\n", what, a / 1e6, b / 1e6);
  PrintFigure((std::string(what) + ": ratio").c_str(), a / b, target, true, false, "%.2f");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  // Each against its reference in turns (the medians count).
  if (BenchmarkFilterGiven()) {
    benchmark::RunSpecifiedBenchmarks(&reporter);
  } else {
    RunInTurns({"^BM_ResultFromFinalRecord$", "^BM_GetOpenLoopFC$"}, 4, &reporter);
    RunInTurns({"^BM_CurveFileRoundTrip$", "^BM_PlainFprintfFscanf$"}, 4, &reporter);
  }
  std::printf("\n");
  Report(reporter, "BM_ResultFromFinalRecord", "BM_GetOpenLoopFC",
         "open-loop result (20480 samples) to both curves drawn and smoothed, against getOpenLoopFC", 1.5);
  Report(reporter, "BM_CurveFileRoundTrip", "BM_PlainFprintfFscanf",
         "20480-point .msf written and read back, against fprintf/fscanf", 1.2);
  benchmark::Shutdown();
  return BenchmarkStatus(reporter);
}
