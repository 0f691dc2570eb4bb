// The curve graph drawing two curves of 20,480 points on its log axis (the
// open-loop analysis's gain and phase: every point placed by its log10, cut
// at the plot) against QPainter::drawPolyline of the same pixel points, both
// into the same 32-bit picture of the graph's size with a 1 px pen. Prints
// the time ratio (target: at most 3).
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>
#include <cstdio>

#include "ratioreporter.h"
#include "usability/jadrgraph.h"
#include "winui/colors.h"

namespace {

constexpr int kPoints = 20480;
constexpr double kRate = 8000.0;
constexpr double kRatioTarget = 3.0;
const QSize kSize(1200, 700);

// A graph of the picture's size with the two curves: frequency from one bin
// of 20480 samples up to half the rate, a resonant gain and a falling phase.
struct Fixture {
  Fixture() {
    graph.resize(kSize);
    QResizeEvent resize(kSize, QSize());
    QApplication::sendEvent(&graph, &resize);
    graph.AddCurve("gain", "Hz", "dB", 0x00FF00, -60, 10, 0, 1);
    graph.AddCurve("phase", "Hz", "deg", 0x0000FF, -360, 72, 0, 1);
    CJadrCurve* gain = graph.GetCurve("gain");
    CJadrCurve* phase = graph.GetCurve("phase");
    for (int k = 1; k <= kPoints; ++k) {
      const double f = k * kRate / 2 / kPoints;
      const double r = f / 850.0;
      graph.AddPoint(gain, static_cast<float>(f),
                     static_cast<float>(20 - 20 * std::log10(1 + f / 10) + 15 / (1 + 40 * (r - 1) * (r - 1))), false);
      graph.AddPoint(phase, static_cast<float>(f), static_cast<float>(-90 - 60 * std::log10(1 + f / 100)), false);
    }
  }
  CJadrGraph graph;
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_GraphCurves(benchmark::State& state) {
  Fixture& f = Shared();
  QImage image(kSize, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&image);
    CTuneDC dc(&p, nullptr);
    f.graph.DrawCurves(dc);
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_GraphCurves)->Unit(benchmark::kMillisecond)->MinTime(0.2);

void BM_DrawPolyline(benchmark::State& state) {
  Fixture& f = Shared();
  QImage image(kSize, QImage::Format_RGB32);
  {
    QPainter p(&image);
    CTuneDC dc(&p, nullptr);
    f.graph.DrawCurves(dc);  // places the points
  }
  std::vector<QPolygon> lines;
  std::vector<QColor> colours;
  for (const CJadrCurve* c : f.graph.m_arrCurves) {
    QPolygon poly;
    for (const tagJadrPoint& p : c->m_points) poly << QPoint(p.px, p.py);
    lines.push_back(poly);
    colours.push_back(win::ToQColor(c->m_crColor));
  }
  for (auto _ : state) {
    QPainter p(&image);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      p.setPen(QPen(colours[i], 1));
      p.drawPolyline(lines[i]);
    }
    p.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_DrawPolyline)->Unit(benchmark::kMillisecond)->MinTime(0.2);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // The graph and drawPolyline in turns (five rounds).
  RunInTurns({"^BM_GraphCurves/", "^BM_DrawPolyline/"}, 5);
  const RatioReporter& reporter = TurnsReporter();
  const double ours = reporter.Nanoseconds("BM_GraphCurves/min_time:0.200");
  const double ref = reporter.Nanoseconds("BM_DrawPolyline/min_time:0.200");
  if (!reporter.Failed() && ours > 0 && ref > 0) {
    std::printf("\ntwo curves of %d points on the log axis: %.2f ms, drawPolyline: %.2f ms\n", kPoints, ours / 1e6,
                ref / 1e6);
    PrintFigure("log-axis curves against drawPolyline: ratio", ours / ref, kRatioTarget);
  }
  benchmark::Shutdown();
  return BenchmarkStatus();
}
