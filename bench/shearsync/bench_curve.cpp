// Computing and painting the flying saw's fast-return curve (about 5,000
// points: the generated cam plus the ramps and one point per 0.1 mm of the
// constant return) in the curve window, against a plain
// QPainter::drawPolyline of the same points into the same image. Prints the
// ratio (target: at most 2).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>

#include "ratioreporter.h"
#include "shearsync/flycontrols.h"
#include "shearsync/flycurve.h"

namespace {

using namespace shearsync;

constexpr int kW = 460, kH = 370;
double g_seconds[2] = {0, 0};
std::size_t g_points = 0;

tagSawInputs Inputs() {
  tagSawInputs in;
  in.stroke = 1000;
  in.syncShare = 0.5;
  in.timeBased = 0;
  in.feed = 12.6;
  in.order = 9000;
  in.fastReturn = 1;
  in.returnRpm = 3000;
  in.returnAccMs = 100;
  in.lead = 10;
  return in;
}

void Curve(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const tagSawInputs in = Inputs();
  CCurveWnd wnd(nullptr, 16);
  wnd.resize(kW, kH);
  QImage image(kW, kH, QImage::Format_RGB32);
  const tagFlyCurve fixed = BuildSawCurve(in);
  g_points = fixed.position.size();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (which == 0) {
      const tagFlyCurve c = BuildSawCurve(in);  // computed again, as every apply does
      wnd.SetCurves(c.position, c.speed, c.k);
      QPainter p(&image);
      wnd.Draw(p);
    } else {
      QPainter p(&image);
      p.fillRect(image.rect(), Qt::white);
      for (const CurvePoints* pts : {&fixed.position, &fixed.speed}) {
        QPolygon poly(static_cast<int>(pts->size()));
        for (std::size_t i = 0; i < pts->size(); ++i)
          poly.setPoint(static_cast<int>(i), static_cast<int>((*pts)[i].x * 0.04) + 50,
                        kH - 30 - static_cast<int>((*pts)[i].y * 0.2));
        p.drawPolyline(poly);
      }
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    g_seconds[which] += s;
    state.SetIterationTime(s);
  }
}
// Forty curves of each a round, the plain drawing and the curve window in
// turns (RunInTurns: five rounds).
BENCHMARK(Curve)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RunInTurns({"^Curve/1/", "^Curve/0/"}, 5);
  if (!TurnsReporter().Failed() && g_seconds[0] > 0 && g_seconds[1] > 0) {
    std::printf("fast-return curve of %zu points: compute and paint %.3f s, drawPolyline %.3f s\n", g_points,
                g_seconds[0], g_seconds[1]);
    PrintFigure("fast-return curve against drawPolyline: ratio", g_seconds[0] / g_seconds[1], 2);
  }
  benchmark::Shutdown();
  return BenchmarkStatus();
}
