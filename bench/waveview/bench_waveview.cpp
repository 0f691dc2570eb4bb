// Painting whole recordings: 36 curves of 600000 samples each into a
// 1600 x 900 picture, full span, with the graph's column drawing against one
// plain QPainter::drawPolyline through every sample of each curve (the same
// painting otherwise). Prints after the run: the time per frame (target: under
// 30 ms), the ratio to the reference (target: at least 10x) and how far the
// two pictures differ (target: not at all): pixels of the composed picture,
// and per curve and pixel column the topmost and bottommost row the curve
// covers.
#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

#include "graphpainter.h"
#include "ratioreporter.h"
#include "winui/colors.h"

namespace {

constexpr int kCurves = 36;
constexpr int kSamples = WAVE_MAX_SAMPLES;
constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr float kIntervalMs = 0.5f;
constexpr double kFrameTargetMs = 30.0;
constexpr double kRatioTarget = 10.0;
constexpr double kTwoPi = 6.283185307179586;

enum class Signals { Drive, Noisy };

// Recordings of a drive: speeds, phase currents with PWM ripple, position
// errors, bus voltage, an enable bit and a faster sine, each with some noise
// and spread over the plot. `Noisy` is a harder case for the drawing: every
// curve is heavy noise that fills a band of about 70 pixels in every column.
float Sample(Signals kind, int c, int i, std::mt19937& gen) {
  std::normal_distribution<float> noise(0.0f, 1.0f);
  const float offset = static_cast<float>(c - kCurves / 2) * 8.0f;
  if (kind == Signals::Noisy) return offset + 12.0f * noise(gen);
  const double t = static_cast<double>(i);
  switch (c % 6) {
    case 0: return offset + static_cast<float>(80 * std::sin(kTwoPi * t / 150000)) + 0.2f * noise(gen);
    case 1:
      return offset + static_cast<float>(50 * std::sin(kTwoPi * t / 12000) + 3 * std::sin(kTwoPi * t / 400)) +
             0.3f * noise(gen);
    case 2:
      return offset + 10.0f * ((i / 20000) % 2 ? 1 : -1) * static_cast<float>(i % 20000) / 20000 + 0.1f * noise(gen);
    case 3: return offset + 60 + static_cast<float>(std::sin(kTwoPi * t / 200)) + 0.1f * noise(gen);
    case 4: return offset + ((i / 30000) % 2 ? 50.0f : 0.0f);
    default: return offset + static_cast<float>(30 * std::sin(kTwoPi * t / 3000)) + 0.3f * noise(gen);
  }
}

// A graph holding the recordings (built once per kind).
struct Recording {
  CGraphData data;
  CGraphSettings settings;
  CGraphGeometry geometry;
  GraphPointer pointer;
  CGraphCursors cursors;

  explicit Recording(Signals kind) {
    std::mt19937 gen(kind == Signals::Drive ? 1 : 2);
    for (int c = 0; c < kCurves; ++c) {
      QString name = QString("CH%1").arg(c + 1);
      CCurve* curve = data.CreateNewCurve(name);
      curve->SetColor(
          RGB(static_cast<BYTE>(80 + 5 * c), static_cast<BYTE>(255 - 6 * c), static_cast<BYTE>(40 + 6 * c)));
      curve->SetViewRange(200, -200);
      curve->SetRange(200, -200);
      curve->SetShowYScale(c < 2);
      for (int i = 0; i < kSamples; ++i) curve->PushData(Sample(kind, c, i, gen));
    }
    data.SetSampInterval(kIntervalMs);
    data.SetCurDataLen(kSamples);
    data.SetXSampNumb(kSamples - 1);  // the whole recording
    geometry.client = {0, 0, kWidth, kHeight};
  }

  void Paint(CGraphPainter& painter, QImage& picture) {
    painter.Paint(data, settings, pointer, cursors, geometry, picture, nullptr);
  }
};

Recording& Get(Signals kind) {
  static std::unique_ptr<Recording> drive, noisy;
  std::unique_ptr<Recording>& r = kind == Signals::Drive ? drive : noisy;
  if (!r) r = std::make_unique<Recording>(kind);
  return *r;
}

void Paint(benchmark::State& state, Signals kind, bool everySample) {
  Recording& r = Get(kind);
  CGraphPainter painter;
  painter.SetDrawEverySample(everySample);
  QImage picture;
  for (auto _ : state) {
    r.Paint(painter, picture);
    benchmark::DoNotOptimize(picture.constBits());
  }
}

void BM_Columns(benchmark::State& state) { Paint(state, Signals::Drive, false); }
void BM_EverySample(benchmark::State& state) { Paint(state, Signals::Drive, true); }
void BM_ColumnsNoisy(benchmark::State& state) { Paint(state, Signals::Noisy, false); }

// The column drawing and the reference in turns (RunInTurns: two rounds),
// then the noisy recording.
BENCHMARK(BM_Columns)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_EverySample)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ColumnsNoisy)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Per pixel column, the topmost and bottommost row of colour `rgb`.
void ColumnExtents(const QImage& img, QRgb rgb, std::vector<int>& top, std::vector<int>& bottom) {
  top.assign(static_cast<std::size_t>(img.width()), -1);
  bottom.assign(static_cast<std::size_t>(img.width()), -1);
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (rgb & 0xFFFFFF)) {
        if (top[static_cast<std::size_t>(x)] < 0) top[static_cast<std::size_t>(x)] = y;
        bottom[static_cast<std::size_t>(x)] = y;
      }
  }
}

// Pixels of two pictures that differ.
long Differing(const QImage& a, const QImage& b) {
  long n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

// Compares the two drawings: the composed pictures of both recordings pixel
// by pixel, then every curve of the drive recording alone, column by column.
// True when they are the same.
bool ComparePictures() {
  CGraphPainter fast, reference;
  reference.SetDrawEverySample(true);
  QImage a, b;
  long total = 0;
  for (Signals kind : {Signals::Drive, Signals::Noisy}) {
    Recording& rec = Get(kind);
    rec.Paint(fast, a);
    rec.Paint(reference, b);
    const long differing = Differing(a, b);
    total += differing;
    std::printf("composed pictures (%s): %ld of %d pixels differ (%.4f %%)\n",
                kind == Signals::Drive ? "drive" : "noisy", differing, a.width() * a.height(),
                100.0 * static_cast<double>(differing) / (a.width() * a.height()));
  }

  // Each curve alone on the plot (the others hidden), in a colour of its own.
  Recording& r = Get(Signals::Drive);
  long columns = 0, mismatched = 0, curvePixels = 0, curveDiffering = 0;
  int worst = 0;
  for (CCurve* c : r.data.Curves()) c->Show(FALSE);
  for (CCurve* c : r.data.Curves()) {
    c->Show(TRUE);
    r.Paint(fast, a);
    r.Paint(reference, b);
    c->Show(FALSE);
    const QRgb rgb = win::ToQColor(c->GetColor(true)).rgb();
    std::vector<int> ta, ba, tb, bb;
    ColumnExtents(a, rgb, ta, ba);
    ColumnExtents(b, rgb, tb, bb);
    for (int x = r.geometry.lm; x < r.geometry.PlotRight(); ++x) {
      const auto ux = static_cast<std::size_t>(x);
      if (ta[ux] < 0 && tb[ux] < 0) continue;
      ++columns;
      if (ta[ux] != tb[ux] || ba[ux] != bb[ux]) {
        ++mismatched;
        if (ta[ux] >= 0 && tb[ux] >= 0) worst = std::max({worst, std::abs(ta[ux] - tb[ux]), std::abs(ba[ux] - bb[ux])});
        else worst = std::max(worst, kHeight);
      }
    }
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        const bool inA = (a.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF),
                   inB = (b.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
        if (inA || inB) ++curvePixels;
        if (inA != inB) ++curveDiffering;
      }
  }
  for (CCurve* c : r.data.Curves()) c->Show(TRUE);
  std::printf(
      "curves alone: %ld of %ld curve pixels differ (%.4f %%); column extents equal in %ld of %ld columns, "
      "largest difference %d px\n",
      curveDiffering, curvePixels, 100.0 * static_cast<double>(curveDiffering) / std::max(1L, curvePixels),
      columns - mismatched, columns, worst);
  return total == 0 && curveDiffering == 0 && mismatched == 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RunInTurns({"^BM_Columns/", "^BM_EverySample/"}, 2);
  RunAll("^BM_ColumnsNoisy/");
  benchmark::Shutdown();
  const RatioReporter& reporter = TurnsReporter();

  const double fastMs = reporter.Nanoseconds("BM_Columns/min_time:0.500") / 1e6;
  const double refMs = reporter.Nanoseconds("BM_EverySample/iterations:1") / 1e6;
  const double noisyMs = reporter.Nanoseconds("BM_ColumnsNoisy/min_time:1.000") / 1e6;
  std::printf("\n36 curves x 600000 samples, 1600 x 900, whole recording\n");
  if (reporter.Failed()) return BenchmarkStatus();
  if (fastMs > 0) PrintFigure("column drawing, ms a frame", fastMs, kFrameTargetMs, true, true, "%.2f");
  if (fastMs > 0 && refMs > 0) {
    std::printf("every sample with drawPolyline: %.1f ms a frame\n", refMs);
    PrintFigure("every sample with drawPolyline against column drawing: ratio", refMs / fastMs, kRatioTarget, false,
                false, "%.1f");
  }
  if (noisyMs > 0) std::printf("noisy curves (bands of ~70 px in every column): %.2f ms a frame\n", noisyMs);
  // The picture must be the same: its differing pixels and columns, none allowed.
  PrintFigure("pictures differing from drawing every sample", ComparePictures() ? 0 : 1, 0, true, false, "%.0f");
  return BenchmarkStatus();
}
