// Quick check of the curve drawing alone (replaced by the whole painting).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

#include "curvepainter.h"
#include "fft/plotmath.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  CGraphData data;
  constexpr int kCurves = 36, kSamples = 600000;
  std::mt19937 gen(1);
  std::normal_distribution<float> noise(0.0f, 3.0f);
  for (int c = 0; c < kCurves; ++c) {
    QString name = QString("c%1").arg(c);
    CCurve* curve = data.CreateNewCurve(name);
    curve->SetColor(0x0000FF + c * 0x060403);
    curve->SetViewRange(200, -200);
    const float offset = (c - 18) * 8.0f;
    const double twoPi = 6.283185307179586;
    for (int i = 0; i < kSamples; ++i) {
      float v = 0;
      switch (c % 6) {
        case 0: v = 80 * std::sin(twoPi * i / 150000.0) + 0.5f * noise(gen) / 3; break;
        case 1: v = 50 * std::sin(twoPi * i / 12000.0) + 3 * std::sin(twoPi * i / 400.0) + noise(gen) / 3; break;
        case 2: v = 10.0f * ((i / 20000) % 2 ? 1 : -1) * ((i % 20000) / 20000.0f) + 0.3f * noise(gen) / 3; break;
        case 3: v = 60 + std::sin(twoPi * i / 200.0) + 0.2f * noise(gen) / 3; break;
        case 4: v = ((i / 30000) % 2) ? 50.0f : 0.0f; break;
        case 5: v = 30 * std::sin(twoPi * i / 3000.0) + noise(gen) / 3; break;
      }
      curve->PushData(v + offset);
    }
  }
  data.SetSampInterval(0.5f);
  data.SetCurDataLen(kSamples);
  data.SetXSampNumb(kSamples - 1);
  CGraphGeometry g;
  g.client = {0, 0, 1600, 900};
  CGraphSettings s;
  QImage fast(1600, 900, QImage::Format_RGB32), ref(1600, 900, QImage::Format_RGB32);
  QFont font;
  {
    std::vector<plot::ColumnRun> runs;
    auto t0 = std::chrono::steady_clock::now();
    auto lock = data.Lock();
    const float* time = data.Time();
    XSpan view = data.SnapshotLocked().view;
    float mspp = g.MsPerPixel(view);
    plot::ColumnRuns(0, kSamples - 1, [&](int i) { return g.lm + plot::TruncPixel((time[i] - view.min) / mspp); }, runs);
    auto t1 = std::chrono::steady_clock::now();
    std::vector<plot::Vertex> out;
    for (CCurve* c : data.Curves()) {
      auto row = [&](float v) { return g.tm + plot::TruncPixel((200 - v) / 0.5f); };
      plot::EnvelopePolyline(c->Samples(), runs, row, plot::Join::Straight, nullptr, out);
    }
    auto t2 = std::chrono::steady_clock::now();
    QPolygon poly;
    for (auto& v : out) poly.append(QPoint(v.x, v.y));
    QImage img(1600, 900, QImage::Format_RGB32);
    for (int cos = 0; cos < 2; ++cos) {
      QPainter p(&img);
      QPen pen(Qt::red, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
      pen.setCosmetic(cos);
      p.setPen(pen);
      auto t3 = std::chrono::steady_clock::now();
      for (int k = 0; k < 36; ++k) p.drawPolyline(poly);
      auto t4 = std::chrono::steady_clock::now();
      std::printf("36 polylines cosmetic=%d: %.2f ms\n", cos, std::chrono::duration<double, std::milli>(t4 - t3).count());
    }
    std::printf("runs %zu: %.2f ms, envelopes %.2f ms, vertices %zu\n", runs.size(), std::chrono::duration<double, std::milli>(t1 - t0).count(),
                std::chrono::duration<double, std::milli>(t2 - t1).count(), out.size());
  }
  for (int round = 0; round < 3; ++round) {
    for (int mode = 0; mode < (getenv("ONLYFAST") ? 1 : 2); ++mode) {
      QImage& img = mode ? ref : fast;
      img.fill(Qt::black);
      CCurvePainter painter;
      painter.SetDrawEverySample(mode == 1);
      auto t0 = std::chrono::steady_clock::now();
      QPainter p(&img);
      painter.Paint(p, img, data, s, g, font);
      p.end();
      auto t1 = std::chrono::steady_clock::now();
      std::printf("%s %.1f ms\n", mode ? "every" : "envelope", std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
  }
  long diff = 0;
  for (int y = 0; y < 900; ++y)
    for (int x = 0; x < 1600; ++x)
      if (fast.pixel(x, y) != ref.pixel(x, y)) ++diff;
  std::printf("differing pixels: %ld\n", diff);
  fast.save("/tmp/fast.png");
  ref.save("/tmp/ref.png");
  return 0;
}
