// The open-loop analysis (getOpenLoopFC on 20,480 samples) against the same
// H1 estimate computed directly with FFTW 3: the same block means removed,
// the same Hann window, the same five segments of 2048 samples with a hop of
// 512, two real transforms per segment (r2c, FFTW_ESTIMATE, plans made
// outside the timing), the cross and auto spectra summed, gain and phase per
// point. Prints the time ratio (target: at most 2) and the largest gain and
// phase difference of the two results.
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

#include "probekit/probekit.h"
#include "ratioreporter.h"

namespace {

// The frequency-response state the analyses here run with.
ProbeKit::CAnalysis& Probe() {
  // Built on the first call and kept for the whole run, so the timed benchmark and PrintAgreement
  // work through one and the same object.
  static ProbeKit::CAnalysis probe;
  return probe;
}

// The rate only scales the frequency axis: with 2048 samples a segment, neighbouring points lie
// 8000 / 2048 = 3.90625 Hz apart.
constexpr double kRate = 8000.0;
constexpr double kRatioTarget = 2.0;
constexpr int L = ProbeKit::kSegmentLength;
// A real transform of L samples has L / 2 + 1 distinct bins, here 1025 from 0 Hz to half the rate;
// the others would be their complex conjugates.
constexpr int kBins = L / 2 + 1;

// A recording of the open-loop kind: a noisy excitation and a low-passed,
// delayed response, five blocks, 16-bit values.
std::vector<double> Recording() {
  // The fixed seed makes each call return the same samples, so both benchmarks and the comparison
  // at the end see identical input.
  std::mt19937 gen(2024);
  std::normal_distribution<double> d(0.0, 3000.0);
  std::vector<double> s(ProbeKit::kOpenLoopSamples, 0.0);
  double state = 0.0;
  for (int m = 0; m < ProbeKit::kBlockSamples; ++m) {
    const double x = std::round(std::clamp(d(gen), -32768.0, 32767.0));
    s[static_cast<std::size_t>(m)] = x;
    // A first-order low-pass: the state moves a fifth of the way to the input at each sample. An
    // input of 1000 from rest gives a state of 200 and a stored response of 140.
    state += 0.2 * (x - state);
    s[static_cast<std::size_t>(ProbeKit::kBlockSamples + m)] = std::round(state * 0.7);
  }
  // The blocks after the excitation and the response get weak noise. FftwH1 reads just the first
  // two blocks.
  for (std::size_t i = 2 * ProbeKit::kBlockSamples; i < s.size(); ++i) s[i] = std::round(d(gen) * 0.1);
  return s;
}

struct Result {
  std::vector<double> freq = std::vector<double>(ProbeKit::kOpenLoopSamples);
  std::vector<double> gain = std::vector<double>(ProbeKit::kOpenLoopSamples);
  std::vector<double> phase = std::vector<double>(ProbeKit::kOpenLoopSamples);
};

class FftwH1 {
 public:
  // The plan is tied to in_ and out_, so it is made in the body once both exist, and Run has to
  // fill these very buffers. The window divides by L, not L - 1: it is 0 at m = 0, reaches 1 at m
  // = 1024 and would return to 0 at m = 2048.
  FftwH1()
      : in_(fftw_alloc_real(L)),
        out_(fftw_alloc_complex(kBins)),
        window_(L),
        sxx_(kBins),
        cre_(kBins),
        cim_(kBins),
        xr_(kBins),
        xi_(kBins) {
    plan_ = fftw_plan_dft_r2c_1d(L, in_, out_, FFTW_ESTIMATE);
    for (int m = 0; m < L; ++m)
      window_[static_cast<std::size_t>(m)] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * m / L);
  }
  ~FftwH1() {
    fftw_destroy_plan(plan_);
    fftw_free(in_);
    fftw_free(out_);
  }

  // Reads two blocks from samples, excitation then response, and writes kBins - 1 = 1024 points to
  // the front of the vectors in r, which must already be that long.
  void Run(const double* samples, Result& r) {
    const double* x = samples;
    const double* y = samples + ProbeKit::kBlockSamples;
    // The mean is taken over the whole block, not per segment. Left in, a constant offset would
    // spread through the Hann window into bin 1.
    double mx = 0.0, my = 0.0;
    for (int m = 0; m < ProbeKit::kBlockSamples; ++m) {
      mx += x[m];
      my += y[m];
    }
    mx /= ProbeKit::kBlockSamples;
    my /= ProbeKit::kBlockSamples;
    // The object is reused for each pass, so sums left from the last one would otherwise be
    // counted again.
    std::fill(sxx_.begin(), sxx_.end(), 0.0);
    std::fill(cre_.begin(), cre_.end(), 0.0);
    std::fill(cim_.begin(), cim_.end(), 0.0);
    for (int s = 0; s < ProbeKit::kSegments; ++s) {
      const double* xs = x + s * ProbeKit::kSegmentHop;
      const double* ys = y + s * ProbeKit::kSegmentHop;
      for (int m = 0; m < L; ++m) in_[m] = (xs[m] - mx) * window_[static_cast<std::size_t>(m)];
      fftw_execute(plan_);
      // The excitation's spectrum is copied out because the second fftw_execute overwrites out_
      // with that of the response.
      for (int k = 0; k < kBins; ++k) {
        xr_[static_cast<std::size_t>(k)] = out_[k][0];
        xi_[static_cast<std::size_t>(k)] = out_[k][1];
      }
      for (int m = 0; m < L; ++m) in_[m] = (ys[m] - my) * window_[static_cast<std::size_t>(m)];
      fftw_execute(plan_);
      for (std::size_t k = 1; k < kBins; ++k) {
        const double yr = out_[k][0], yi = out_[k][1];
        sxx_[k] += xr_[k] * xr_[k] + xi_[k] * xi_[k];
        // Response times the conjugate of the excitation: (yr + i yi)(xr - i xi). Swapping the two
        // would turn the sign of the phase.
        cre_[k] += yr * xr_[k] + yi * xi_[k];
        cim_[k] += yi * xr_[k] - yr * xi_[k];
      }
    }
    // The sums are divided only after all segments are in; the segment count and the window's
    // power would scale both alike, so they cancel and are not applied. Bin 0 is left out, so bin
    // k lands at index k - 1: index 0 is 3.90625 Hz and index 1023 is 4000 Hz.
    for (std::size_t k = 1; k < kBins; ++k) {
      const double hr = cre_[k] / sxx_[k], hi = cim_[k] / sxx_[k];
      r.freq[k - 1] = static_cast<double>(k) * kRate / L;
      // Ten times the logarithm of the squared magnitude equals twenty times that of the
      // magnitude, without a square root: a magnitude of 0.7 gives 10 log10(0.49), about -3.1 dB.
      r.gain[k - 1] = 10.0 * std::log10(hr * hr + hi * hi);
      r.phase[k - 1] = std::atan2(hi, hr) * 180.0 / std::numbers::pi;
    }
  }

 private:
  double* in_;
  fftw_complex* out_;
  fftw_plan plan_;
  std::vector<double> window_, sxx_, cre_, cim_, xr_, xi_;
};

// Expects six vectors in more for the outputs that are not compared. The window is set on each
// call, so its cost is part of the timed work.
void OpenLoop(const std::vector<double>& s, Result& r, std::vector<std::vector<double>>& more, int& count) {
  Probe().setSampleWindow(ProbeKit::kWindowHann);
  Probe().getOpenLoopFC(s.data(), ProbeKit::kOpenLoopSamples, kRate, r.freq.data(), more[0].data(), more[1].data(),
                        more[2].data(), more[3].data(), more[4].data(), more[5].data(), r.gain.data(), r.phase.data(),
                        count);
}

void BM_ProbeKitOpenLoop(benchmark::State& state) {
  const std::vector<double> s = Recording();
  Result r;
  // All output buffers are allocated ahead of the loop, which keeps their allocation out of the
  // timing.
  std::vector<std::vector<double>> more(6, std::vector<double>(ProbeKit::kOpenLoopSamples));
  int count = 0;
  for (auto _ : state) {
    OpenLoop(s, r, more, count);
    benchmark::DoNotOptimize(r.gain.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ProbeKitOpenLoop)->Unit(benchmark::kMicrosecond);

void BM_FftwH1(benchmark::State& state) {
  const std::vector<double> s = Recording();
  Result r;
  FftwH1 h1;  // the plan is made here, not timed
  for (auto _ : state) {
    h1.Run(s.data(), r);
    benchmark::DoNotOptimize(r.gain.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FftwH1)->Unit(benchmark::kMicrosecond);

void PrintAgreement() {
  const std::vector<double> s = Recording();
  Result ours, ref;
  std::vector<std::vector<double>> more(6, std::vector<double>(ProbeKit::kOpenLoopSamples));
  int count = 0;
  OpenLoop(s, ours, more, count);
  FftwH1().Run(s.data(), ref);
  double gain = 0.0, phase = 0.0;
  for (int i = 0; i < count; ++i) {
    gain = std::max(gain, std::abs(ours.gain[static_cast<std::size_t>(i)] - ref.gain[static_cast<std::size_t>(i)]));
    // The remainder takes the difference the short way round the circle: 179.9 against -179.9
    // degrees counts as 0.2, not 359.8.
    phase =
        std::max(phase, std::abs(std::remainder(
                            ours.phase[static_cast<std::size_t>(i)] - ref.phase[static_cast<std::size_t>(i)], 360.0)));
  }
  std::printf("agreement over %d points: gain %.2e dB, phase %.2e degrees\n", count, gain, phase);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  RunInTurns({"^BM_ProbeKitOpenLoop$", "^BM_FftwH1$"}, 4, &reporter);  // in turns: the medians count
  const double ours = reporter.Nanoseconds("BM_ProbeKitOpenLoop");
  const double fftw = reporter.Nanoseconds("BM_FftwH1");
  // A ratio needs both times, so it is left out if either benchmark gave none; the agreement below
  // is printed in any case.
  if (!reporter.Failed() && ours > 0 && fftw > 0) {
    std::printf("\ngetOpenLoopFC on %d samples: %.1f us, FFTW H1: %.1f us\n", ProbeKit::kOpenLoopSamples, ours / 1e3,
                fftw / 1e3);
    PrintFigure("getOpenLoopFC against FFTW H1: ratio", ours / fftw, kRatioTarget, true, false, "%.2f");
  }
  PrintAgreement();
  benchmark::Shutdown();
  return BenchmarkStatus(reporter);
}
