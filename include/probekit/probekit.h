// ProbeKit: the frequency-response maths of the mechanism analyses. Free
// functions that turn a drive's recorded samples into gain and phase over
// frequency, smooth such curves and judge whether a recording can be trusted.
//
// Each analysis page owns a ProbeKit::CAnalysis: its window, its speed
// amplitude and its last analysis are its own, whatever other pages do.
//
//   ProbeKit::CAnalysis probe;                          // one per page
//   probe.setSampleWindow(1);                           // before every analysis
//   probe.setSpeedAmplitude(20.0);                      // rpm, before a speed closed-loop test
//   int count = 0;
//   probe.getNewBodeGraph(samples, 8192, 8000.0, freq, gain, phase, count);
//   ProbeKit::smooth(freq, gain, phase, count, 12.0, smoothGain, smoothPhase);
//   int verdict = 0; double clipped, rms, peak, coherence;
//   probe.checkBodeGraph(samples, 8000.0, verdict, clipped, rms, peak, coherence);
//
// Every function returns 0 on success and a negative code (below) otherwise.
// Each analysis sets `count` on every return (0 after a failure) and never
// writes more than `count` values into an output array; the value `count`
// holds on entry is not read. Frequencies rise with the index, in Hz; gain is
// 20 log10 |H| in dB (never below kGainFloorDb, so always finite); phase is
// arg H in degrees within (-180, 180].
//
// ---- The samples --------------------------------------------------------------
// Samples are the drive's 16-bit recorded values held as doubles ("counts").
// Speeds are recorded in 0.1 rpm (kCountsPerRpm), torques in 0.1 % of the
// motor's rated torque. A buffer of several signals is channel-major: blocks
// of kBlockSamples values, one signal per block:
//   new closed loop (8192 samples):  block 0 the speed reference (the
//     excitation), block 1 the motor speed (the response), same unit;
//   open loop (20480 samples): block 0 the torque command injected after the
//     notch filters (the excitation), block 1 the motor speed (the response),
//     block 2 the load speed, block 3 the torque the current loop delivers,
//     block 4 the shaft's twist (motor angle minus load angle) in 0.01 mrad.
//     Only blocks 0 and 1 enter the estimate.
// The classic closed-loop buffer holds one signal: the motor speed over one
// period (n samples, from the period's start) of the drive's periodic speed
// reference
//   r[m] = offset + A / sqrt(K) * sum over k = 1..K of cos(2 pi k m / n + phi_k),
//   K = n/2 - 1,  phi_k = -pi k (k - 1) / K  (Schroeder phases),
// A the amplitude given to the same CAnalysis with setSpeedAmplitude (rpm). Every bin 1..K holds the
// same amplitude, so the response is H[k] = Y[k] / X[k] with the known
//   X[k] = kCountsPerRpm * A / sqrt(K) * n / 2 * e^(j phi_k),
// and the result has K points at f_k = k * rate / n. No window is applied to
// it (the record is whole periods: nothing leaks).
//
// ---- The estimate of two signals (getNewBodeGraph, getOpenLoopFC) ----------------
// H1 = sum over segments of Y X* / sum over segments of |X|^2 from blocks 0
// (x) and 1 (y): kSegmentLength samples per segment, hop kSegmentHop (75 %
// overlap), kSegments segments per block; each block's mean is removed first
// (an offset such as the closed loop's leaks nothing), and every segment is
// weighted by the window setSampleWindow chose (Hann w[m] = 0.5 - 0.5
// cos(2 pi m / L), or none). Points are the bins k = 1 .. L/2 at f = k *
// rate / L (from the first non-zero bin up to half the rate): kSegmentPoints
// points. A bin the excitation does not reach (sum |X|^2 = 0) gets H = 0.
// The estimate wants an excitation spread over the whole record (noise, or a
// multisine of random phases): a chirp puts each frequency at one place of
// the record, where the window weighs excitation and response unevenly. The
// window's main lobe reaches below 0 Hz from the two lowest points and above
// half the rate from the two highest, where the spectrum is mirrored: those
// four points carry some of the mirror image (the half-rate point has no
// phase of its own at all).
// getOpenLoopFC fills, per point:
//   out1 frequency (Hz)
//   out2 Sxx: the excitation's one-sided power spectral density (counts^2/Hz,
//        2 sum |X|^2 / (rate * segments * sum w^2))
//   out3 Syy: the response's, likewise
//   out4 Re H1 and out5 Im H1 (response counts per excitation count)
//   out6 the coherence |Sxy|^2 / (Sxx Syy), 0..1 (0 where Sxx Syy is 0)
//   out7 |H1|
//   out8 gain (dB) and out9 phase (degrees)
//
// ---- Smoothing -------------------------------------------------------------------
// smooth(): a centred moving average of +-ratio points (the integer part of
// the ratio), over fewer points near the ends, on the gain and on the
// unwrapped phase (wrapped back into (-180, 180] afterwards). The length is
// kept and constant curves stay constant. Refused (non-zero, outputs
// untouched) for n <= 0, a ratio outside 1..25 or a missing array. The output
// arrays may be the input arrays.
//
// ---- The check ----------------------------------------------------------------------
// checkBodeGraph() looks at the samples of the last analysis of its CAnalysis
// (which remembers its kind, length and window; no count is passed): the four figures are
// the fraction of samples at the 16-bit limits (<= -32768 or >= 32767), the
// response's RMS and peak about its mean (counts), and the mean coherence
// over the excited band (the bins whose Sxx is at least kExcitedBandShare of
// the largest; 1 for the classic test, which records one signal). The verdict
// is non-zero when the clipped fraction is at least kClippedShareLimit, the
// RMS is below kResponseRmsFloor, or (two signals) the mean coherence is
// below kCoherenceFloor.
//
// Thread-safe: a CAnalysis keeps its window, amplitude and last analysis
// under its own lock; the analyses themselves share nothing.
#pragma once

#include <mutex>

namespace ProbeKit {

// Results.
constexpr int kOk = 0;
constexpr int kErrArgument = -1;      // a missing array, or a sample count this analysis does not take
constexpr int kErrRate = -2;          // the rate is not a positive finite number
constexpr int kErrNoAmplitude = -3;   // the classic analysis without an amplitude set
constexpr int kErrRatio = -4;         // a smoothing ratio outside 1..25
constexpr int kErrNoAnalysis = -5;    // checkBodeGraph before any analysis
constexpr int kErrWindow = -6;        // setSampleWindow with another value than 0 or 1
constexpr int kErrBadAmplitude = -7;  // setSpeedAmplitude with a value that is not positive and finite

// Windows of setSampleWindow.
constexpr int kWindowRectangular = 0;
constexpr int kWindowHann = 1;

// Sample units and layout.
constexpr double kCountsPerRpm = 10.0;            // speed samples are 0.1 rpm
constexpr double kCountsPerTorquePercent = 10.0;  // torque samples are 0.1 % of rated torque
constexpr int kBlockSamples = 4096;               // one signal of a buffer
constexpr int kNewClosedLoopSamples = 8192;       // two blocks
constexpr int kOpenLoopSamples = 20480;           // five blocks
constexpr int kClassicMinSamples = 16;            // classic n: a power of two in 16..8192
constexpr int kClassicMaxSamples = 8192;

// The two-signal estimate.
constexpr int kSegmentLength = 2048;
constexpr int kSegmentHop = 512;
constexpr int kSegments = (kBlockSamples - kSegmentLength) / kSegmentHop + 1;  // 5
constexpr int kSegmentPoints = kSegmentLength / 2;                             // 1024

// Results are never below this gain (|H| = 0 gives it).
constexpr double kGainFloorDb = -400.0;

// Smoothing ratios.
constexpr double kMinSmoothRatio = 1.0;
constexpr double kMaxSmoothRatio = 25.0;

// The check.
constexpr double kClippedShareLimit = 0.01;  // 1 % of the samples at the limits
constexpr double kResponseRmsFloor = 3.0;    // counts (0.3 rpm)
constexpr double kCoherenceFloor = 0.8;
constexpr double kExcitedBandShare = 0.01;  // Sxx within 20 dB of its largest value
constexpr double kSampleLow = -32768.0;
constexpr double kSampleHigh = 32767.0;

// The frequency-response state of one analysis page.
class CAnalysis {
 public:
  int setSampleWindow(int window);
  int setSpeedAmplitude(double amplitudeRpm);

  // The classic closed-loop test: n a power of two in 16..8192; n/2 - 1
  // points, scaled by this analysis' amplitude.
  int getBodeGraph(const double* samples, int n, double rate, double* freq, double* gain, double* phase, int& count);
  // The new closed-loop test: n at least two blocks and a whole number of
  // blocks (8192 from the drive); kSegmentPoints points.
  int getNewBodeGraph(const double* samples, int n, double rate, double* freq, double* gain, double* phase, int& count);
  // The open-loop test: the same estimate with the further outputs (above);
  // n as for getNewBodeGraph (20480 from the drive); kSegmentPoints points.
  int getOpenLoopFC(const double* samples, int n, double rate, double* out1, double* out2, double* out3, double* out4,
                    double* out5, double* out6, double* out7, double* out8, double* out9, int& count);

  // `samples` is the buffer of this object's last analysis. Returns
  // kErrNoAnalysis (and verdict 1, figures 0) before any analysis,
  // kErrArgument for a null buffer.
  int checkBodeGraph(const double* samples, double rate, int& verdict, double& clippedShare, double& responseRms,
                     double& responsePeak, double& meanCoherence);

 private:
  enum class Kind { None, Classic, TwoSignal };
  int Window() const;
  void Remember(Kind kind, int n, int window);

  mutable std::mutex mutex_;
  int window_ = kWindowHann;
  double amplitude_ = 0.0;  // rpm; 0 until set
  Kind last_ = Kind::None;
  int lastCount_ = 0;  // samples of the last analysis
  int lastWindow_ = kWindowHann;
};

// Stateless.
int smooth(const double* freq, const double* gain, const double* phase, int n, double ratio, double* outGain,
           double* outPhase);

}  // namespace ProbeKit
