/*
 * Simulates a speed-controlled motor coupled to a load by an elastic shaft, and records the
 * excitation runs used to analyse it. The constructor turns the physical parameters into an exact
 * sampled plant, PI gains and notch filters; Step() then runs the loop one sample at a time. The
 * response methods compute the same loop analytically, once as sampled and once as ideal
 * continuous time, so formula and simulation can be compared. RecordAnalysis() drives a fresh
 * mechanism with a periodic multisine, lets it settle and stores the result as 16-bit counts.
 */
#include "drivesim/servomechanism.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace drivesim {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kRadPerSecPerRpm = kTwoPi / 60.0;
constexpr double kNotchOffHz = 4000.0;      // the drive's "off" frequency
constexpr double kNotchWidthScale = 10.0;   // width level w: damping w / 10
constexpr double kNotchDepthScale = 100.0;  // depth level d: gain d / 100
constexpr int kStates = 4;                  // current-loop torque, motor speed, load speed, twist
constexpr int kMotorSpeed = 1;
constexpr int kTaylorTerms = 24;
constexpr std::int16_t kSampleMin = -32768;
constexpr std::int16_t kSampleMax = 32767;
// The random phases: a 32-bit linear congruential generator from 1.
constexpr std::uint32_t kLcgMultiplier = 1664525u;
constexpr std::uint32_t kLcgIncrement = 1013904223u;

using Matrix5 = std::array<std::array<double, 5>, 5>;

Matrix5 Multiply(const Matrix5& a, const Matrix5& b) {
  Matrix5 r{};
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < 5; ++k)
      for (int j = 0; j < 5; ++j) r[i][j] += a[i][k] * b[k][j];
  return r;
}

// e^M by scaling and squaring with a Taylor series.
Matrix5 Exponential(Matrix5 m) {
  // The norm is the largest absolute row sum, which bounds how fast the series terms can grow.
  double norm = 0;
  for (const auto& row : m) {
    double sum = 0;
    for (double v : row) sum += std::abs(v);
    norm = std::max(norm, sum);
  }
  int squarings = 0;
  // Halving until the norm is at most 0.25 makes the series converge quickly. A norm of 3 takes
  // four halvings, to 0.1875, so the matrix is scaled by 1/16 and the result squared four times.
  while (norm > 0.25) {
    norm /= 2;
    ++squarings;
  }
  const double scale = std::ldexp(1.0, -squarings);
  for (auto& row : m)
    for (double& v : row) v *= scale;
  Matrix5 result{}, term{};
  for (int i = 0; i < 5; ++i) result[i][i] = term[i][i] = 1.0;
  for (int n = 1; n <= kTaylorTerms; ++n) {
    // Each pass turns M^(n-1)/(n-1)! into M^n/n!, so no factorial or power is computed on its own.
    term = Multiply(term, m);
    for (auto& row : term)
      for (double& v : row) v /= n;
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) result[i][j] += term[i][j];
  }
  for (int s = 0; s < squarings; ++s) result = Multiply(result, result);
  return result;
}

// The continuous plant x' = A x + B u.
void PlantMatrices(const tagMechanismParams& p, double a[kStates][kStates], double b[kStates]) {
  for (int i = 0; i < kStates; ++i) {
    b[i] = 0;
    for (int j = 0; j < kStates; ++j) a[i][j] = 0;
  }
  // Row order is torque, motor speed, load speed, twist. tauI, j1 and j2 are divisors and must not
  // be zero, which SetMechanismParam() enforces for values set through it.
  a[0][0] = -1.0 / p.tauI;
  b[0] = 1.0 / p.tauI;
  a[1][0] = 1.0 / p.j1;
  a[1][1] = -(p.c + p.b1) / p.j1;
  a[1][2] = p.c / p.j1;
  a[1][3] = -p.k / p.j1;
  a[2][1] = p.c / p.j2;
  // The coupling acts on both sides with opposite sign: the spring and damper torque that slows
  // the motor in row 1 drives the load here.
  a[2][2] = -(p.c + p.b2) / p.j2;
  a[2][3] = p.k / p.j2;
  a[3][1] = 1.0;
  a[3][2] = -1.0;
}

// Component `out` of (s I - M)^-1 v for a complex s (Gaussian elimination
// with partial pivoting).
Complex Resolvent(Complex s, const double m[kStates][kStates], const double v[kStates], int out) {
  Complex a[kStates][kStates + 1];
  for (int i = 0; i < kStates; ++i) {
    for (int j = 0; j < kStates; ++j) a[i][j] = (i == j ? s : Complex(0.0)) - m[i][j];
    // The right-hand side rides along as an extra column, so row swaps and eliminations apply to
    // it too.
    a[i][kStates] = v[i];
  }
  for (int col = 0; col < kStates; ++col) {
    int pivot = col;
    for (int r = col + 1; r < kStates; ++r)
      if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
    std::swap(a[col], a[pivot]);
    for (int r = col + 1; r < kStates; ++r) {
      // The pivot is zero when s is an eigenvalue of m, so callers must keep s off those points.
      // Without b1 and b2 the plant has one at s = 0, the free rotation of the whole shaft.
      const Complex f = a[r][col] / a[col][col];
      for (int j = col; j <= kStates; ++j) a[r][j] -= f * a[col][j];
    }
  }
  Complex x[kStates];
  for (int i = kStates - 1; i >= 0; --i) {
    Complex sum = a[i][kStates];
    for (int j = i + 1; j < kStates; ++j) sum -= a[i][j] * x[j];
    x[i] = sum / a[i][i];
  }
  return x[out];
}

bool NotchOn(const tagNotchSetting& n, double rate) {
  // Half the sample rate is excluded because the prewarping tangent in the constructor has its
  // pole there. At 4000 Hz a 1999 Hz notch is on and a 2000 Hz one is bypassed.
  return n.width > 0 && n.freqHz > 0 && n.freqHz < kNotchOffHz && n.freqHz < rate / 2;
}

std::int16_t Quantize(double value, bool& clipped) {
  // Rounding comes before the range test, so 32767.4 is stored as 32767 without counting as
  // clipped, while 40000 saturates and does. The flag is set but not cleared here, so one variable
  // can collect the outcome of many calls.
  const double r = std::round(value);
  if (r < kSampleMin || r > kSampleMax) clipped = true;
  return static_cast<std::int16_t>(std::clamp(r, double{kSampleMin}, double{kSampleMax}));
}

// sum over k = 1..K of a cos(2 pi k m / P + phi(k)), m = 0 .. P-1.
template <class Phase>
std::vector<double> Multisine(int period, double amplitude, Phase phase) {
  // Leaves out the constant and the half-rate line: a period of 1024 has 511 bins.
  const int bins = period / 2 - 1;
  std::vector<double> cosT(static_cast<std::size_t>(period)), out(static_cast<std::size_t>(period), 0.0);
  for (int i = 0; i < period; ++i) cosT[static_cast<std::size_t>(i)] = std::cos(kTwoPi * i / period);
  // Dividing by the root of the bin count keeps the RMS value at amplitude / sqrt(2) whatever the
  // period.
  const double a = amplitude / std::sqrt(static_cast<double>(bins));
  for (int k = 1; k <= bins; ++k) {
    // cos(x + phi) = cos x cos phi - sin x sin phi, sin x = cos(x - quarter turn)
    const double c = a * std::cos(phase(k)), s = a * std::sin(phase(k));
    for (int m = 0; m < period; ++m) {
      // The angle repeats every period samples, so the reduced product indexes one cosine table
      // instead of calling cos() for each bin and sample. The product is formed in 64 bits before
      // the reduction.
      const long long i = static_cast<long long>(k) * m % period;
      // A quarter turn back in the table gives the sine, which needs a period divisible by 4.
      // Adding period keeps the index from going negative: with 1024 samples, i = 0 reads entry
      // 768, where the cosine is 0.
      const long long q = (i - period / 4 + period) % period;
      out[static_cast<std::size_t>(m)] += c * cosT[static_cast<std::size_t>(i)] - s * cosT[static_cast<std::size_t>(q)];
    }
  }
  return out;
}

}  // namespace

// ---- parameters ---------------------------------------------------------------------------

namespace {
struct ParamName {
  const char* name;
  double tagMechanismParams::*field;
  bool zeroAllowed;
};
constexpr ParamName kParamNames[] = {
    {"j1", &tagMechanismParams::j1, false},      {"j2", &tagMechanismParams::j2, false},
    {"k", &tagMechanismParams::k, false},        {"c", &tagMechanismParams::c, true},
    {"b1", &tagMechanismParams::b1, true},       {"b2", &tagMechanismParams::b2, true},
    {"tau_i", &tagMechanismParams::tauI, false}, {"rated_torque", &tagMechanismParams::ratedTorque, false},
};
}  // namespace

// Returns false and leaves p unchanged for an unknown name, a negative or non-finite value, or a
// zero where the parameter serves as a divisor or scale.
bool SetMechanismParam(tagMechanismParams& p, const QString& name, double value) {
  for (const ParamName& n : kParamNames) {
    if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) != 0) continue;
    if (!std::isfinite(value) || value < 0 || (value == 0 && !n.zeroAllowed)) return false;
    p.*n.field = value;
    return true;
  }
  return false;
}

QStringList MechanismParamLines(const tagMechanismParams& p) {
  QStringList out;
  for (const ParamName& n : kParamNames) out << QString("%1 %2").arg(QLatin1String(n.name)).arg(p.*n.field, 0, 'g', 6);
  return out;
}

// ---- the mechanism ------------------------------------------------------------------------

double CServoMechanism::Biquad::Run(double x) {
  // A bypassed filter passes the value through and leaves its memory alone.
  if (!on) return x;
  const double y = b0 * x + s1;
  // Transposed direct form II: s1 must be updated before s2, because it needs the s2 of the
  // previous sample.
  s1 = b1 * x - a1 * y + s2;
  s2 = b2 * x - a2 * y;
  return y;
}

// Evaluates the coefficients Run() uses at a given z^-1, so the computed response describes the
// filter that really runs.
Complex CServoMechanism::Biquad::At(Complex zInv) const {
  if (!on) return 1.0;
  return (b0 + zInv * (b1 + zInv * b2)) / (1.0 + zInv * (a1 + zInv * a2));
}

CServoMechanism::CServoMechanism(const tagMechanismParams& params, const tagLoopSettings& loop, double rateHz)
    : p_(params), loop_(loop), rate_(rateHz) {
  const double t = 1.0 / rate_;
  // Scales the speed error in rad/s to a torque in Nm by the inertia the drive assumes, j1 * (1 +
  // inertiaRatio). The real load j2 does not enter, so a wrong ratio shifts the loop gain as it
  // would on a machine.
  kp_ = kTwoPi * loop_.speedGainHz * p_.j1 * (1.0 + loop_.inertiaRatio);
  // The share of the error added to the integral per sample; zero or less switches the integral
  // off. At 4000 Hz and 20 ms it is 0.00025 / 0.02 = 0.0125.
  integralStep_ = loop_.integralMs > 0 ? t / (loop_.integralMs / 1000.0) : 0.0;
  // Zero-order-hold discretisation: e^([A B; 0 0] T) = [Phi Gamma; 0 1].
  double a[kStates][kStates], b[kStates];
  PlantMatrices(p_, a, b);
  // The last row stays zero, which stands for an input held constant over the sample. The
  // exponential then delivers Phi and Gamma together, without inverting A, which may be singular.
  Matrix5 m{};
  for (int i = 0; i < kStates; ++i) {
    for (int j = 0; j < kStates; ++j) m[i][j] = a[i][j] * t;
    m[i][kStates] = b[i] * t;
  }
  const Matrix5 e = Exponential(m);
  for (int i = 0; i < kStates; ++i) {
    for (int j = 0; j < kStates; ++j) phi_[i][j] = e[i][j];
    gamma_[i] = e[i][kStates];
  }
  // Notches: the analog notch, bilinear with the frequency prewarped.
  for (std::size_t i = 0; i < notch_.size(); ++i) {
    const tagNotchSetting& n = loop_.notch[i];
    Biquad& q = notch_[i];
    q.on = NotchOn(n, rate_);
    if (!q.on) continue;
    const double w0 = kTwoPi * n.freqHz;
    const double zw = n.width / kNotchWidthScale;
    // The gain at the centre is zd / zw, that is depth / 100: depth 0 cancels the frequency
    // completely and depth 50 halves it. The clamp to 99 keeps the filter from ever amplifying
    // there.
    const double zd = zw * std::clamp(n.depth, 0, 99) / kNotchDepthScale;
    // With this constant in place of 2 / T the bilinear transform puts the centre exactly at
    // freqHz instead of shifting it downwards.
    const double c = w0 / std::tan(w0 * t / 2.0);
    const double d0 = c * c + 2 * zw * w0 * c + w0 * w0;
    q.b0 = (c * c + 2 * zd * w0 * c + w0 * w0) / d0;
    q.b1 = 2 * (w0 * w0 - c * c) / d0;
    q.b2 = (c * c - 2 * zd * w0 * c + w0 * w0) / d0;
    q.a1 = 2 * (w0 * w0 - c * c) / d0;
    q.a2 = (c * c - 2 * zw * w0 * c + w0 * w0) / d0;
  }
}

// Clears the plant, the integral, the waiting command and the filter memories, but keeps the
// coefficients, so a new run starts from rest with the same settings.
void CServoMechanism::Reset() {
  x_ = {};
  integral_ = 0;
  pending_ = 0;
  for (Biquad& q : notch_) q.s1 = q.s2 = 0;
}

void CServoMechanism::Advance(double appliedNm) {
  // The new state is built aside because each row reads the whole old state; writing into x_
  // directly would mix two samples.
  std::array<double, 4> next{};
  for (int i = 0; i < kStates; ++i) {
    double v = gamma_[static_cast<std::size_t>(i)] * appliedNm;
    for (int j = 0; j < kStates; ++j)
      v += phi_[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] * x_[static_cast<std::size_t>(j)];
    next[static_cast<std::size_t>(i)] = v;
  }
  x_ = next;
}

tagMechanismSample CServoMechanism::State() const {
  tagMechanismSample s;
  s.torqueNm = x_[0];
  s.motorRpm = x_[1] / kRadPerSecPerRpm;
  s.loadRpm = x_[2] / kRadPerSecPerRpm;
  s.twistRad = x_[3];
  return s;
}

tagMechanismSample CServoMechanism::Step(double referenceRpm, double commandNm, bool closedLoop) {
  // The sample is taken before the plant moves, so the controller and the record both see the
  // state at the start of the period.
  tagMechanismSample s = State();
  s.referenceRpm = referenceRpm;
  double command = commandNm;
  if (closedLoop) {
    const double error = referenceRpm * kRadPerSecPerRpm - x_[1];
    // The error is added before the integral is used, which is why ControllerResponse() has 1 / (1
    // - z^-1) without a further delay.
    integral_ += error * integralStep_;
    command = kp_ * (error + integral_);
    for (Biquad& q : notch_) command = q.Run(command);
  }
  s.commandNm = command;
  // The plant gets the command of the previous sample, and the new one waits in pending_. This
  // models one sample of computing time; swapping these two lines would remove it and break the
  // match with OpenLoopResponse().
  Advance(pending_);
  pending_ = command;
  return s;
}

tagMechanismSample CServoMechanism::StepClosedLoop(double referenceRpm) { return Step(referenceRpm, 0.0, true); }
tagMechanismSample CServoMechanism::StepOpenLoop(double commandNm) { return Step(0.0, commandNm, false); }

Complex CServoMechanism::SampledPlant(double f) const {
  double phi[kStates][kStates], gamma[kStates];
  for (int i = 0; i < kStates; ++i) {
    gamma[i] = gamma_[static_cast<std::size_t>(i)];
    for (int j = 0; j < kStates; ++j) phi[i][j] = phi_[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  }
  // Evaluates the discrete plant on the unit circle, from held torque to motor speed in rad/s per
  // Nm.
  return Resolvent(std::polar(1.0, kTwoPi * f / rate_), phi, gamma, kMotorSpeed);
}

Complex CServoMechanism::OpenLoopResponse(double f) const {
  // The extra z^-1 is the sample a command spends in pending_.
  return std::polar(1.0, -kTwoPi * f / rate_) * SampledPlant(f);
}

Complex CServoMechanism::NotchResponse(double f) const {
  const Complex zInv = std::polar(1.0, -kTwoPi * f / rate_);
  Complex n = 1.0;
  for (const Biquad& q : notch_) n *= q.At(zInv);
  return n;
}

Complex CServoMechanism::ControllerResponse(double f) const {
  const Complex zInv = std::polar(1.0, -kTwoPi * f / rate_);
  // f must not be zero or a multiple of the sample rate, where the denominator vanishes.
  return kp_ * (1.0 + integralStep_ / (1.0 - zInv));
}

Complex CServoMechanism::ClosedLoopResponse(double f) const {
  // The notches sit in the forward path, after the PI controller, as in Step().
  const Complex loop = ControllerResponse(f) * NotchResponse(f) * OpenLoopResponse(f);
  return loop / (1.0 + loop);
}

Complex CServoMechanism::ContinuousPlant(double f) const {
  double a[kStates][kStates], b[kStates];
  PlantMatrices(p_, a, b);
  // The ideal counterpart of OpenLoopResponse(): neither the hold nor the one-sample delay is
  // included, so the two drift apart as f nears half the sample rate.
  return Resolvent(Complex(0.0, kTwoPi * f), a, b, kMotorSpeed);
}

Complex CServoMechanism::ContinuousNotch(double f) const {
  Complex n = 1.0;
  const Complex s(0.0, kTwoPi * f);
  for (const tagNotchSetting& q : loop_.notch) {
    // Uses the sampled loop's rule although nothing is sampled here, so both models have the same
    // notches switched on.
    if (!NotchOn(q, rate_)) continue;
    const double w0 = kTwoPi * q.freqHz;
    const double zw = q.width / kNotchWidthScale;
    const double zd = zw * std::clamp(q.depth, 0, 99) / kNotchDepthScale;
    n *= (s * s + 2 * zd * w0 * s + w0 * w0) / (s * s + 2 * zw * w0 * s + w0 * w0);
  }
  return n;
}

Complex CServoMechanism::ContinuousClosedLoop(double f) const {
  const Complex s(0.0, kTwoPi * f);
  // Without an integral time the controller is purely proportional; the branch also avoids
  // dividing by zero.
  const Complex pi = loop_.integralMs > 0 ? kp_ * (1.0 + 1.0 / (loop_.integralMs / 1000.0 * s)) : Complex(kp_);
  const Complex loop = pi * ContinuousNotch(f) * ContinuousPlant(f);
  return loop / (1.0 + loop);
}

// ---- the analyses -----------------------------------------------------------------------------

int ClassicPeriod(int rate) { return rate >= 10000 ? 4096 : rate >= 6000 ? 2048 : 1024; }

// Steps the generator k times from 1, so it returns the phase RandomPhaseMultisine() gives bin k.
// The unsigned arithmetic wraps modulo 2^32 by design, and the result lies in [0, 2 pi).
double RandomPhase(int k) {
  std::uint32_t u = 1;
  for (int i = 0; i < k; ++i) u = kLcgMultiplier * u + kLcgIncrement;
  return kTwoPi * u / 4294967296.0;
}

std::vector<double> SchroederMultisine(int period, double amplitude) {
  const double bins = period / 2 - 1;
  return Multisine(period, amplitude, [bins](int k) {
    // An even multiple of pi is a full turn, so the factor is reduced modulo 2 before scaling to
    // keep precision. With 511 bins, k = 100 gives 9900 / 511 = 19.37, which becomes 1.37.
    return -std::numbers::pi * std::fmod(static_cast<double>(k) * (k - 1) / bins, 2.0);
  });
}

std::vector<double> RandomPhaseMultisine(int period, double amplitude) {
  std::vector<double> phases(static_cast<std::size_t>(period / 2), 0.0);
  std::uint32_t u = 1;
  for (int k = 1; k < period / 2; ++k) {
    u = kLcgMultiplier * u + kLcgIncrement;
    phases[static_cast<std::size_t>(k)] = kTwoPi * u / 4294967296.0;
  }
  return Multisine(period, amplitude, [&phases](int k) { return phases[static_cast<std::size_t>(k)]; });
}

tagAnalysisRecord RecordAnalysis(const tagMechanismParams& params, const tagLoopSettings& loop,
                                 const tagAnalysisSetup& setup) {
  tagAnalysisRecord r;
  CServoMechanism m(params, loop, setup.rate);
  const int period = setup.kind == AnalysisKind::Classic ? ClassicPeriod(setup.rate) : kAnalysisBlockSamples;
  // Rounded up to whole periods, so the recording begins at the first sample of the excitation
  // with the transients decayed.
  const long warmUp =
      static_cast<long>(std::ceil(kAnalysisWarmUpSeconds * setup.rate / period)) * static_cast<long>(period);
  const std::size_t n = kAnalysisBlockSamples;
  bool clipped = false;
  if (setup.kind == AnalysisKind::OpenLoop) {
    const double amplitudeNm = setup.currentPercent / 100.0 * params.ratedTorque;
    const std::vector<double> wave = RandomPhaseMultisine(period, amplitudeNm);
    // The drive computes the excitation in its sample units: what it records is what it applies.
    const double nmPerCount = params.ratedTorque / (100.0 * kTorqueCountsPerPercent);
    std::vector<std::int16_t> excitation(static_cast<std::size_t>(period));
    // The wave is rounded to counts before it is applied, so quantisation becomes part of the
    // known input rather than an error in it.
    for (std::size_t i = 0; i < excitation.size(); ++i) excitation[i] = Quantize(wave[i] / nmPerCount, clipped);
    r.blocks.assign(5, std::vector<std::int16_t>(n));
    for (long i = 0; i < warmUp + static_cast<long>(n); ++i) {
      const std::int16_t e = excitation[static_cast<std::size_t>(i % period)];
      const tagMechanismSample s = m.StepOpenLoop(e * nmPerCount);
      if (i < warmUp) continue;
      const auto j = static_cast<std::size_t>(i - warmUp);
      // Block order is excitation, motor speed, load speed, torque, twist. The torque is the plant
      // state behind the current loop, which lags the excitation.
      r.blocks[0][j] = e;
      r.blocks[1][j] = Quantize(s.motorRpm * kSpeedCountsPerRpm, clipped);
      r.blocks[2][j] = Quantize(s.loadRpm * kSpeedCountsPerRpm, clipped);
      r.blocks[3][j] = Quantize(s.torqueNm / nmPerCount, clipped);
      r.blocks[4][j] = Quantize(s.twistRad * kTwistCountsPerRad, clipped);
    }
  } else {
    const bool classic = setup.kind == AnalysisKind::Classic;
    const std::vector<double> wave =
        classic ? SchroederMultisine(period, setup.amplitudeRpm) : RandomPhaseMultisine(period, setup.amplitudeRpm);
    std::vector<std::int16_t> reference(static_cast<std::size_t>(period));
    const double offset = classic ? setup.offsetRpm : 0.0;
    for (std::size_t i = 0; i < reference.size(); ++i)
      reference[i] = Quantize((offset + wave[i]) * kSpeedCountsPerRpm, clipped);
    // The classic analysis records just the speed; the other kind stores the reference as well.
    r.blocks.assign(classic ? 1 : 2, std::vector<std::int16_t>(n));
    for (long i = 0; i < warmUp + static_cast<long>(n); ++i) {
      const std::int16_t ref = reference[static_cast<std::size_t>(i % period)];
      // The loop follows the rounded reference, so the recorded one is exactly what was applied.
      const tagMechanismSample s = m.StepClosedLoop(ref / kSpeedCountsPerRpm);
      if (i < warmUp) continue;
      const auto j = static_cast<std::size_t>(i - warmUp);
      const std::int16_t speed = Quantize(s.motorRpm * kSpeedCountsPerRpm, clipped);
      if (classic) {
        r.blocks[0][j] = speed;
      } else {
        r.blocks[0][j] = ref;
        r.blocks[1][j] = speed;
      }
    }
  }
  r.clipped = clipped;
  return r;
}

}  // namespace drivesim
