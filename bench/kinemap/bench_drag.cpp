// Rebuilding and repainting the crank cam (3601 key points) while a key
// point is dragged: the point set moves the point and rebuilds its curve,
// and the three curve windows refresh and paint themselves; against a plain
// loop evaluating the same segment formulas for the three curves plus one
// QPainter::drawPolyline each. Prints the ratio (target: at most 3).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>

#include "kinemap/camcurvewnd.h"
#include "kinemap/camfile.h"
#include "kinemap/crankmodel.h"
#include "ratioreporter.h"

namespace {

using namespace kinemap;

constexpr int kWindowW = 900, kWindowH = 250;
constexpr int kMoves = 20;   // drag steps per iteration
constexpr int kRounds = 10;  // iterations of each, in turns with the other

double g_seconds[2] = {0, 0};

// The points are returned from the set and not from the local list, so that they carry the speeds
// as they stand after UpdateLinearSpeeds; Plain reads those speeds directly.
std::vector<tagECamKeyPoint> CrankCam() {
  tagCrankResult r;
  ComputeCrank(tagCrankInputs{}, r);
  std::vector<tagECamKeyPoint> keys;
  BuildSpecialPoints(r.M, r.S, keys);
  CECamPointSet set;
  set.SetKeyPoints(keys);
  set.UpdateLinearSpeeds();
  return set.KeyPoints();
}

// The reference: the segment formulas into three point lists, one polyline each.
void Plain(const std::vector<tagECamKeyPoint>& keys, QImage images[3]) {
  const double span = keys.back().master - keys.front().master;
  const double step = CECamPointSet::StepFor(span);
  std::vector<QPointF> curves[3];
  for (auto& c : curves) c.reserve(keys.size() + 1100);
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    const tagECamKeyPoint &a = keys[i], &b = keys[i + 1];
    const double L = b.master - a.master;
    // Every segment opens with its key point in all three lists. The zero stays in the third list,
    // where it agrees with the polynomial below, whose second derivative is 0 at t = 0.
    for (auto& c : curves) c.emplace_back(a.master, 0.0);
    curves[0].back().setY(a.slave);
    curves[1].back().setY(a.speed);
    if (a.type == kECamPoly) {
      // The segment is normalised: t runs from 0 to 1 over L, and the quintic gets the mean slope
      // and the speeds at both ends. The slave formula carries a factor L, which cancels against
      // dt/dx = 1/L in the speed formula.
      const tagECamQuintic q = tagECamQuintic::Of((b.slave - a.slave) / L, a.speed, b.speed);
      for (double x = a.master + step; x < b.master; x += step) {
        const double t = (x - a.master) / L, t2 = t * t, t3 = t2 * t;
        curves[0].emplace_back(x, a.slave + L * (a.speed * t + q.a3 * t3 + q.a4 * t3 * t + q.a5 * t3 * t2));
        curves[1].emplace_back(x, a.speed + 3 * q.a3 * t2 + 4 * q.a4 * t3 + 5 * q.a5 * t2 * t2);
        curves[2].emplace_back(x, 6 * q.a3 * t + 12 * q.a4 * t2 + 20 * q.a5 * t3);
      }
    } else {
      const double s = (b.slave - a.slave) / L, c0 = a.slave - s * a.master;
      for (double x = a.master + 1; x < b.master; x += step) {
        curves[0].emplace_back(x, s * x + c0);
        curves[1].emplace_back(x, s);
        curves[2].emplace_back(x, 0.0);
      }
    }
  }
  const double sx = (kWindowW - 140) / span;
  for (int k = 0; k < 3; ++k) {
    // Starting from 0 and 1 keeps hi - lo at 1 or more, so a flat curve cannot cause a division by
    // zero below.
    double lo = 0, hi = 1;
    for (const QPointF& p : curves[k]) {
      lo = std::min(lo, p.y());
      hi = std::max(hi, p.y());
    }
    std::vector<QPoint> px;
    px.reserve(curves[k].size());
    // The 250-pixel height leaves 210 for the curve: lo maps to y = 230 and hi to y = 20, since
    // pixel rows count downwards. Across, the 760 pixels of sx begin at x = 120.
    const double sy = (kWindowH - 40) / (hi - lo);
    for (const QPointF& p : curves[k])
      px.emplace_back(static_cast<int>(p.x() * sx) + 120, kWindowH - 20 - static_cast<int>((p.y() - lo) * sy));
    images[k].fill(Qt::white);
    QPainter painter(&images[k]);
    painter.drawPolyline(px.data(), static_cast<int>(px.size()));
  }
}

void Drag(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const std::vector<tagECamKeyPoint> start = CrankCam();
  CECamPointSet set;
  set.SetKeyPoints(start);
  // Declared after the set, so it is destroyed before it; the curve windows get host as their
  // parent and hold a pointer to the set.
  QWidget host;
  CECamCurveWnd* wnd[3];
  QImage images[3];
  for (int k = 0; k < 3; ++k) {
    wnd[k] = new CECamCurveWnd(&host, 16 + k);
    wnd[k]->SetPointSet(&set);
    wnd[k]->SetKind(k);
    wnd[k]->resize(kWindowW, kWindowH);
    wnd[k]->RefreshFromSet();
    wnd[k]->FitAxes();
    images[k] = QImage(kWindowW, kWindowH, QImage::Format_RGB32);
  }
  // The middle key point: index 1800 of 3601.
  const std::size_t dragged = start.size() / 2;
  std::vector<tagECamKeyPoint> plainKeys = start;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int m = 0; m < kMoves; ++m) {
      const tagECamKeyPoint& k = which == 0 ? set.KeyPoints()[dragged] : plainKeys[dragged];
      // Both values are copied here because the move changes the point that k refers to. The
      // offset alternates -1000, +1000, so after an even number of moves, such as 20, the slave
      // value is back where it began.
      const double master = k.master, slave = k.slave + (m % 2 ? 1000.0 : -1000.0);
      if (which == 0) {
        set.MoveKeyPoint(master, master, slave);
        for (int w = 0; w < 3; ++w) {
          wnd[w]->RefreshFromSet();
          // The painter lives for one window only, so it has finished with the image before the
          // next move paints on it again.
          QPainter p(&images[w]);
          wnd[w]->Render(p);
        }
      } else {
        plainKeys[dragged].slave = slave;
        Plain(plainKeys, images);
      }
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Index 0 collects the page's time and index 1 the plain loop's, over all rounds; setting up
    // the points and windows stays outside both.
    g_seconds[which] += s;
    state.SetIterationTime(s);
  }
  state.counters["curve points"] = static_cast<double>(set.CurveSize());
}
BENCHMARK(Drag)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RunInTurns({"^Drag/1/", "^Drag/0/"}, kRounds);
  // The plain time is the divisor of the ratio, so nothing is printed if it is still 0. The
  // 3601-point line counts 20 * 10 = 200 moves for each side.
  if (!TurnsReporter().Failed() && g_seconds[1] > 0) {
    std::printf(
        "dragging a key point of the 3601-point crank cam (%d moves): page %.3f s, plain formulas and "
        "drawPolyline %.3f s\n",
        kMoves * kRounds, g_seconds[0], g_seconds[1]);
    PrintFigure("drag against plain formulas and drawPolyline: ratio", g_seconds[0] / g_seconds[1], 3, true, false,
                "%.2f");
  }
  return BenchmarkStatus();
}
