// The radix-2 FFT of the spectrum window against FFTW 3 (FFTW_ESTIMATE, one
// thread, plan made outside the timing), N = 2^10 to 2^19, complex doubles.
// The two run in turns, size by size (the median of each's runs counts).
// Prints, after the run, the time ratio per size (target: at most 2.5) and
// the agreement of the two results (target: 1e-9 relative, max-norm).
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "fft/ffttransform.h"
#include "ratioreporter.h"

namespace {

constexpr int kFirstOrder = 10;
constexpr int kLastOrder = 19;
constexpr double kRatioTarget = 2.5;
constexpr double kAgreementTarget = 1e-9;
constexpr int kRounds = 4;  // runs of each, in turns with the other

std::vector<Complex> Signal(std::size_t n) {
  std::mt19937_64 gen(12345 + n);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  std::vector<Complex> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = Complex(std::sin(0.01 * static_cast<double>(i)) + d(gen), 0.0);
  return x;
}

// max |ours - fftw| / max |fftw| over all bins.
double Disagreement(int m) {
  const std::size_t n = std::size_t{1} << m;
  const std::vector<Complex> x = Signal(n);
  std::vector<Complex> ours(n);
  CFFTTransform t(m);
  t.Transform(x.data(), ours.data());

  auto* in = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * n));
  auto* out = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * n));
  fftw_plan p = fftw_plan_dft_1d(static_cast<int>(n), in, out, FFTW_FORWARD, FFTW_ESTIMATE);
  for (std::size_t i = 0; i < n; ++i) {
    in[i][0] = x[i].real();
    in[i][1] = x[i].imag();
  }
  fftw_execute(p);
  double maxDiff = 0.0, maxRef = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const Complex ref(out[i][0], out[i][1]);
    maxDiff = std::max(maxDiff, std::abs(ours[i] - ref));
    maxRef = std::max(maxRef, std::abs(ref));
  }
  fftw_destroy_plan(p);
  fftw_free(in);
  fftw_free(out);
  return maxRef > 0.0 ? maxDiff / maxRef : maxDiff;
}

void RunZelk(benchmark::State& state, bool portable) {
  const int m = static_cast<int>(state.range(0));
  const std::size_t n = std::size_t{1} << m;
  const std::vector<Complex> x = Signal(n);
  std::vector<Complex> y(n);
  CFFTTransform t(m);  // the table is the plan: not timed
  if (portable) t.ForcePortable();
  for (auto _ : state) {
    t.Transform(x.data(), y.data());
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(n));
}

void BM_Zelk(benchmark::State& state) { RunZelk(state, false); }
// The butterflies of processors without AVX2/FMA, for information.
void BM_ZelkPortable(benchmark::State& state) { RunZelk(state, true); }

void BM_FFTW(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0));
  const std::size_t n = std::size_t{1} << m;
  auto* in = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * n));
  auto* out = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * n));
  fftw_plan p = fftw_plan_dft_1d(static_cast<int>(n), in, out, FFTW_FORWARD, FFTW_ESTIMATE);
  const std::vector<Complex> x = Signal(n);
  for (std::size_t i = 0; i < n; ++i) {
    in[i][0] = x[i].real();
    in[i][1] = x[i].imag();
  }
  for (auto _ : state) {
    fftw_execute(p);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(n));
  fftw_destroy_plan(p);
  fftw_free(in);
  fftw_free(out);
}

BENCHMARK(BM_Zelk)->DenseRange(kFirstOrder, kLastOrder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZelkPortable)->DenseRange(kFirstOrder, kLastOrder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FFTW)->DenseRange(kFirstOrder, kLastOrder)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  // Each size's two transforms in turns; the portable butterflies, for
  // information, once.
  if (BenchmarkFilterGiven()) {
    benchmark::RunSpecifiedBenchmarks(&reporter);
  } else {
    for (int m = kFirstOrder; m <= kLastOrder; ++m) {
      const std::string size = "/" + std::to_string(m) + "$";
      RunInTurns({"^BM_Zelk" + size, "^BM_FFTW" + size}, kRounds, &reporter);
    }
    benchmark::RunSpecifiedBenchmarks(&reporter, "^BM_ZelkPortable/");
  }
  benchmark::Shutdown();

  std::printf("\nradix-2 FFT against FFTW_ESTIMATE (one thread, complex double)\n");
  std::printf("%8s %12s %12s %8s %12s  %s\n", "N", "zelk [us]", "fftw [us]", "ratio", "rel. diff", "portable ratio");
  double worstRatio = -1, worstDiff = -1;
  for (int m = kFirstOrder; m <= kLastOrder; ++m) {
    const double ours = reporter.Nanoseconds("BM_Zelk/" + std::to_string(m));
    const double ref = reporter.Nanoseconds("BM_FFTW/" + std::to_string(m));
    const double portable = reporter.Nanoseconds("BM_ZelkPortable/" + std::to_string(m));
    if (ours < 0 || ref < 0) continue;  // filtered out
    const double ratio = ours / ref;
    const double diff = Disagreement(m);
    worstRatio = std::max(worstRatio, ratio);
    worstDiff = std::max(worstDiff, diff);
    std::printf("%8zu %12.2f %12.2f %8.2f %12.2e  %.2f\n", std::size_t{1} << m, ours / 1e3, ref / 1e3, ratio, diff,
                portable > 0 ? portable / ref : 0.0);
  }
  if (!reporter.Failed() && worstRatio >= 0) {
    PrintFigure("largest ratio over the sizes", worstRatio, kRatioTarget, true, false, "%.2f");
    PrintFigure("largest relative difference over the sizes", worstDiff, kAgreementTarget, true, false, "%.2e");
  }
  return BenchmarkStatus(reporter);
}
