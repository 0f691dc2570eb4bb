// The curve graph: its layout with the curves' axes, the log scale and its
// labels, points picked under the cursor, the read-out, zoom, scroll and
// their limits, raising the Y origin, leaving out what has no place on the
// log scale, and the bitmap file. A picture of a Bode diagram with read-out
// and stop marks is left in build/test-output/tuning-graph.png.
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "drivesim/servomechanism.h"
#include "tuningtestsupport.h"
#include "usability/jadrgraph.h"
#include "usability/usabilitytexts.h"
#include "winui/drawtext.h"
#include "winui/fonts.h"

using namespace tuningtest;

namespace {

class Graph : public ::testing::Test {
 protected:
  void SetUp() override {
    ScriptBoxes();
    graph.resize(800, 500);
    graph.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
  }
  void TearDown() override { CMessageBoxService::Instance()->Reset(); }

  std::vector<tagTuneDrawCall> Draw() {
    std::vector<tagTuneDrawCall> calls;
    CTuneDC dc(nullptr, &calls);
    graph.Draw(dc);
    return calls;
  }
  static std::vector<tagTuneDrawCall> Of(const std::vector<tagTuneDrawCall>& calls, tagTuneDrawCall::Op op) {
    std::vector<tagTuneDrawCall> out;
    for (const tagTuneDrawCall& c : calls)
      if (c.op == op) out.push_back(c);
    return out;
  }
  CJadrCurve* Curve(const char* name, COLORREF colour = 0x00FF00) {
    graph.AddCurve(name, "Hz", "dB", colour, -60, 10, 0, 1);
    return graph.GetCurve(name);
  }

  CJadrGraph graph;
};

TEST_F(Graph, WithoutCurvesOnlyTheFrameAndGridAreDrawnAndTheMouseDoesNothing) {
  EXPECT_EQ(graph.m_rcPlot, (tagGraphRect{30, 35, 770, 470}));
  EXPECT_EQ(graph.m_rcView, graph.m_rcPlot);
  const auto calls = Draw();
  EXPECT_TRUE(Of(calls, tagTuneDrawCall::Text).empty());
  EXPECT_TRUE(Of(calls, tagTuneDrawCall::Polyline).empty());
  ASSERT_EQ(Of(calls, tagTuneDrawCall::Edge).size(), 1u);
  EXPECT_EQ(Of(calls, tagTuneDrawCall::Edge)[0].rect, QRect(5, 5, 790, 490));
  const auto frame = Of(calls, tagTuneDrawCall::Rectangle);
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0].penWidth, 3);
  EXPECT_EQ(frame[0].pen, CJadrGraph::kGridColour);
  for (const tagTuneDrawCall& l : Of(calls, tagTuneDrawCall::Line)) EXPECT_EQ(l.penStyle, PS_DOT);
  QTest::mouseMove(&graph, QPoint(400, 200));
  QWheelEvent wheel(QPointF(400, 200), graph.mapToGlobal(QPointF(400, 200)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&graph, &wheel);
  EXPECT_EQ(graph.m_ptCursor, QPoint(0, 0));
  EXPECT_EQ(graph.m_rcView, graph.m_rcPlot);
}

TEST_F(Graph, CurvesAreNamedOnceAndTheirAxesTakeRoom) {
  EXPECT_EQ(graph.AddCurve("gain", "Hz", "dB", 0x00FF00, -60, 10, 0, 1), 1);
  EXPECT_EQ(graph.AddCurve("gain", "Hz", "dB", 0x0000FF, -60, 10, 0, 1), -1);
  EXPECT_EQ(graph.AddCurve("", "Hz", "dB", 0x0000FF, -60, 10, 0, 1), -1);
  EXPECT_EQ(graph.CurveCount(), 1);
  EXPECT_EQ(graph.AddCurve("phase", "Hz", "deg", 0x0000FF, -180, 36, 0, 1), 2);
  // Each Y axis takes the room its numbers need (30 px at least), each X axis 30 px.
  const int gainRoom = CJadrGraph::YAxisRoom(*graph.GetCurve("gain"), graph.m_nYDivisions);
  const int phaseRoom = CJadrGraph::YAxisRoom(*graph.GetCurve("phase"), graph.m_nYDivisions);
  EXPECT_GE(gainRoom, 30);
  EXPECT_GE(phaseRoom, 30);
  EXPECT_EQ(graph.m_rcPlot.left, graph.m_rcBase.left + gainRoom + phaseRoom);
  EXPECT_EQ(graph.m_rcPlot.bottom, graph.m_rcBase.bottom - 60);
  graph.GetCurve("phase")->m_bVisible = 0;
  graph.UpdateLayout();
  EXPECT_EQ(graph.m_rcPlot.left, graph.m_rcBase.left + gainRoom);
  EXPECT_EQ(graph.m_rcPlot.bottom, graph.m_rcBase.bottom - 30);
  EXPECT_EQ(graph.AddPoint(nullptr, 1, 1, false), 0);
  EXPECT_EQ(graph.RemoveCurve("nothing"), 0);
  EXPECT_EQ(graph.RemoveCurve("phase"), 1);
  EXPECT_EQ(graph.GetCurve("phase"), nullptr);
  EXPECT_EQ(graph.CurveCount(), 1);
}

// A Bode diagram's two Y axes (dB, degrees) and its X axis: no axis line,
// end cap, tick or the plot's frame crosses a number or an axis name.
TEST_F(Graph, NoAxisLineCrossesANumber) {
  CJadrCurve* gain = Curve("gain");
  CJadrCurve* phase = Curve("phase", 0x0000FF);
  phase->m_strYName = "deg";
  phase->m_fYMin = -180;
  phase->m_fYStep = 36;
  phase->m_bShowXAxis = 0;
  graph.UpdateLayout();
  for (float f = 1; f < 10000; f *= 2) {
    graph.AddPoint(gain, f, -20.0f, false);
    graph.AddPoint(phase, f, -90.0f, false);
  }
  const auto calls = Draw();
  const QFontMetrics fm(win::MakeFont(win::PointsToHeight(9), FW_NORMAL, "Arail"));
  // Where a text's ink lies, as DrawText places it in its box.
  const auto ink = [&](const tagTuneDrawCall& t) {
    const int advance = fm.horizontalAdvance(t.text);
    int left = t.rect.left();
    if (t.format & DT_RIGHT) left = t.rect.right() + 1 - advance;
    else if (t.format & DT_CENTER) left = t.rect.left() + (t.rect.width() - advance) / 2;
    const int top = (t.format & DT_VCENTER) ? t.rect.top() + (t.rect.height() - fm.height()) / 2 : t.rect.top();
    return fm.tightBoundingRect(t.text).translated(left, top + fm.ascent());
  };
  // The solid lines: axes, caps, ticks and the plot's frame (the grid is dotted).
  std::vector<QRect> lines;
  for (const tagTuneDrawCall& c : calls) {
    if (c.op == tagTuneDrawCall::Line && c.penStyle == PS_SOLID)
      lines.push_back(QRect(c.pts[0], c.pts[1]).normalized().adjusted(0, 0, 1, 1));
    if (c.op == tagTuneDrawCall::Rectangle) {
      const QRect r = c.rect;
      const int w = c.penWidth / 2 + 1;
      lines.push_back(QRect(r.left() - w, r.top(), 2 * w, r.height()));
      lines.push_back(QRect(r.right() - w, r.top(), 2 * w, r.height()));
    }
  }
  QStringList crossed;
  int texts = 0;
  for (const tagTuneDrawCall& t : Of(calls, tagTuneDrawCall::Text)) {
    if (t.text.trimmed().isEmpty() || t.rect.top() < graph.m_rcPlot.top - 30) continue;  // the titles stand above
    ++texts;
    const QRect at = ink(t);
    for (const QRect& l : lines)
      if (l.intersects(at))
        crossed << QStringLiteral("'%1' at %2,%3 by a line at %4,%5 %6x%7")
                       .arg(t.text)
                       .arg(at.x())
                       .arg(at.y())
                       .arg(l.x())
                       .arg(l.y())
                       .arg(l.width())
                       .arg(l.height());
  }
  EXPECT_GT(texts, 20);
  EXPECT_TRUE(crossed.isEmpty()) << crossed.join("\n").toStdString();
}

TEST_F(Graph, TheLogScaleHasOneDecadePerDivision) {
  CJadrCurve* c = Curve("gain");
  graph.AddPoint(c, 1000.0f, -20.0f, false);
  const auto calls = Draw();
  QStringList labels;
  for (const tagTuneDrawCall& t : Of(calls, tagTuneDrawCall::Text)) labels << t.text;
  for (const char* l : {"1", "10", "100", "1k", "10k"}) EXPECT_TRUE(labels.contains(l)) << l;
  for (const char* l : {"-60", "-20", "40", "dB", "Hz"}) EXPECT_TRUE(labels.contains(l)) << l;
  ASSERT_EQ(graph.m_vGridLines.size(), 3u);
  const tagGraphRect& v = graph.m_rcView;
  EXPECT_EQ(graph.m_vGridLines[2].x1, v.left + static_cast<int>(3 * (v.right - v.left) / 4.0));
  EXPECT_EQ(c->m_points[0].px, graph.m_vGridLines[2].x1) << "1000 Hz on the third line";
  EXPECT_EQ(c->m_points[0].py, graph.m_hGridLines[5].y1) << "-20 dB: four steps up from -60";
  EXPECT_EQ(CJadrGraph::FormatLogLabel(999.0), "999");
  EXPECT_EQ(CJadrGraph::FormatLogLabel(2400.0), "2k");
  graph.m_nXScale = 0;  // linear: xMin + n * xStep
  const auto linear = Draw();
  labels.clear();
  for (const tagTuneDrawCall& t : Of(linear, tagTuneDrawCall::Text)) labels << t.text;
  EXPECT_TRUE(labels.contains("4"));
  EXPECT_FALSE(labels.contains("1k"));
}

TEST_F(Graph, PointsWithoutAPlaceOnTheLogScaleAreLeftOut) {
  CJadrCurve* c = Curve("gain");
  for (float x : {0.0f, -5.0f, 10.0f, 100.0f, 1000.0f}) graph.AddPoint(c, x, -20.0f, false);
  graph.AddPoint(c, 2000.0f, std::nanf(""), false);
  const auto lines = Of(Draw(), tagTuneDrawCall::Polyline);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].pts.size(), 3u) << "10, 100 and 1000 Hz";
  EXPECT_EQ(c->m_points[0].px, -1);
  EXPECT_EQ(c->m_points[1].px, -1);
  EXPECT_EQ(c->m_points[5].px, -1);
}

TEST_F(Graph, ACurveLeavingThePlotIsCutAndStopMarksAreRings) {
  graph.m_bShowStopMark = true;
  CJadrCurve* c = Curve("gain");
  graph.AddPoint(c, 10.0f, -20.0f, true);
  graph.AddPoint(c, 20.0f, 90.0f, false);  // above the plot: the pen goes to the edge
  graph.AddPoint(c, 30.0f, -10.0f, true);
  graph.AddPoint(c, 40.0f, -15.0f, false);
  const auto calls = Draw();
  const auto lines = Of(calls, tagTuneDrawCall::Polyline);
  ASSERT_EQ(lines.size(), 1u) << "the segment out of the plot is not drawn";
  EXPECT_EQ(lines[0].pts.front().y(), graph.m_rcPlot.top);
  EXPECT_EQ(lines[0].pts.size(), 3u);
  const auto marks = Of(calls, tagTuneDrawCall::Ellipse);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].rect.width(), 11);  // radius 5 around the point
  EXPECT_EQ(marks[0].brush, 0x00FF00u ^ 0xFFFFFFu);
  EXPECT_EQ(marks[1].rect.center(), QPoint(c->m_points[2].px, c->m_points[2].py));
}

TEST_F(Graph, ThePointUnderTheCursorIsPickedWithinItsTolerance) {
  CJadrCurve c("c", "x", "y", 0, 0, 1, 0, 1);
  auto at = [&](std::vector<int> xs) {
    c.m_points.clear();
    for (int x : xs) {
      tagJadrPoint p;
      p.px = x;
      p.x = static_cast<float>(x);
      c.m_points.push_back(p);
    }
  };
  tagJadrPoint found;
  at({100, 140});
  struct Case {
    int cursor;
    bool found;
    int px;
  } cases[] = {
      {96, true, 100},                     // 4 px before the first point
      {95, false, 0},                      // 5 px before it
      {120, true, 140},                    // 20 px from each of two points 40 apart: the right one
      {103, true, 100},                    // near the left one
      {137, true, 140}, {144, true, 140},  // 4 px beyond the last
      {145, false, 0},                     // 5 px beyond the last
  };
  for (const Case& k : cases) {
    EXPECT_EQ(c.FindPointAt(k.cursor, found), k.found) << k.cursor;
    if (k.found) {
      EXPECT_EQ(found.px, k.px) << k.cursor;
    }
  }
  at({100, 103});  // closer than 5 px: the tolerance is half their distance, at least 1
  ASSERT_TRUE(c.FindPointAt(100, found));
  EXPECT_EQ(found.px, 100);
  ASSERT_TRUE(c.FindPointAt(101, found));
  EXPECT_EQ(found.px, 103) << "within 1 px of neither: the right one";
  c.m_points.clear();
  EXPECT_FALSE(c.FindPointAt(100, found));
}

TEST_F(Graph, TheReadOutOpensLeftNearThePlotsRightEdge) {
  graph.SetShowCoordinate(true);
  CJadrCurve* gain = Curve("gain");
  CJadrCurve* phase = Curve("phase", 0x0000FF);
  for (float f = 1; f < 10000; f *= 1.2f) {
    graph.AddPoint(gain, f, -20.0f, false);
    graph.AddPoint(phase, f, -10.0f, false);
  }
  Draw();  // places the points
  const int x = graph.m_rcPlot.right - 50;
  QTest::mouseMove(&graph, QPoint(x, 200));
  const auto calls = Draw();
  const auto boxes = Of(calls, tagTuneDrawCall::RoundRect);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rect, win::RectLTRB(x - 100, 200 - (3 * 15 + 3), x, 200));
  QStringList texts;
  for (const tagTuneDrawCall& t : Of(calls, tagTuneDrawCall::Text)) texts << t.text;
  EXPECT_TRUE(texts.contains("Hz:"));
  EXPECT_EQ(texts.count("dB:"), 2);
  EXPECT_TRUE(texts.contains("-20.0"));
  // The cursor line stands at the cursor.
  bool cursorLine = false;
  for (const tagTuneDrawCall& l : Of(calls, tagTuneDrawCall::Line))
    cursorLine = cursorLine || (l.pen == CJadrGraph::kCursorLineColour && l.pts[0] == QPoint(x, 32));
  EXPECT_TRUE(cursorLine);
}

TEST_F(Graph, DragZoomHasItsLimitsAndLeavesTheSavedView) {
  Curve("gain");
  const tagGraphRect plot = graph.m_rcPlot;
  const tagGraphRect before = graph.m_rcView;
  // No height or no width: nothing.
  graph.ZoomToRect(QPoint(200, 100), QPoint(300, 100));
  graph.ZoomToRect(QPoint(200, 100), QPoint(200, 300));
  EXPECT_EQ(graph.m_rcView, before);
  // Larger than the plot: factor 1, only the offset changes.
  graph.ZoomToRect(QPoint(plot.left + 10, plot.top + 20), QPoint(plot.right + 100, plot.bottom + 100));
  EXPECT_EQ(graph.m_rcView.Width(), before.Width());
  EXPECT_EQ(graph.m_rcView.Height(), before.Height());
  EXPECT_EQ(graph.m_rcView.left, before.left - 10);
  EXPECT_EQ(graph.m_rcView.top, before.top - 20);
  // A drag by the mouse: twice as close in x and y; the saved view stays.
  graph.ResetView();
  QTest::mousePress(&graph, Qt::LeftButton, Qt::NoModifier, QPoint(plot.left, plot.top));
  QTest::mouseRelease(&graph, Qt::LeftButton, Qt::NoModifier,
                      QPoint(plot.left + plot.Width() / 2, plot.top + plot.Height() / 2));
  EXPECT_NEAR(graph.m_rcView.Width(), 2 * plot.Width(), 2);
  EXPECT_EQ(graph.m_rcSavedView, graph.m_rcPlot);
  graph.UpdateLayout();  // a layout change goes back to the view from before the drag
  EXPECT_EQ(graph.m_rcView, graph.m_rcPlot);
  // The right button restores the view too.
  graph.ZoomToRect(QPoint(plot.left, plot.top), QPoint(plot.left + 100, plot.top + 100));
  QTest::mouseClick(&graph, Qt::RightButton, Qt::NoModifier, QPoint(400, 200));
  EXPECT_EQ(graph.m_rcView, graph.m_rcPlot);
}

TEST_F(Graph, WheelZoomAndScrollStopAtThePlot) {
  Curve("gain");
  const tagGraphRect plot = graph.m_rcPlot;
  QTest::mouseMove(&graph, QPoint(plot.left + plot.Width() / 4, plot.top + plot.Height() / 2));
  graph.WheelZoom(true);
  const tagGraphRect zoomed = graph.m_rcView;
  EXPECT_GT(zoomed.Width(), plot.Width());
  EXPECT_GT(zoomed.Height(), plot.Height());
  EXPECT_EQ(graph.m_rcSavedView, zoomed) << "a wheel zoom is kept";
  for (int i = 0; i < 5; ++i) graph.WheelZoom(false);
  EXPECT_EQ(graph.m_rcView, plot) << "never smaller than the plot";
  // Only the X axis when the dialog says so.
  graph.m_nZoomAxis = 0;
  for (int i = 0; i < 10; ++i) graph.WheelZoom(true);
  EXPECT_GT(graph.m_rcView.Width(), plot.Width());
  EXPECT_EQ(graph.m_rcView.Height(), plot.Height());
  // Scrolling moves the view while it covers the plot, and no further.
  const tagGraphRect wide = graph.m_rcView;
  const int room = wide.right - plot.right;
  graph.ScrollView(0, 10);
  EXPECT_EQ(graph.m_rcView.left, wide.left - 10);
  for (int i = 0; i < 100; ++i) graph.ScrollView(0, 10);
  EXPECT_GT(graph.m_rcView.right, plot.right);
  EXPECT_LE(wide.right - graph.m_rcView.right, room);
  graph.ScrollView(10, 0);  // no room up or down: nothing
  EXPECT_EQ(graph.m_rcView.top, plot.top);
  // Outside the plot the wheel does nothing.
  const tagGraphRect now = graph.m_rcView;
  QTest::mouseMove(&graph, QPoint(5, 5));
  graph.WheelZoom(true);
  EXPECT_EQ(graph.m_rcView, now);
}

TEST_F(Graph, FitYOriginRaisesTheScaleByWholeSteps) {
  CJadrCurve* c = Curve("gain");  // -60 .. 40 dB
  graph.AddPoint(c, 10.0f, 55.0f, false);
  graph.AddPoint(c, 20.0f, 0.0f, false);
  graph.FitYOrigin();
  EXPECT_FLOAT_EQ(c->m_fYMin, -50.0f) << "one step for the one point above";
  graph.FitYOrigin();
  EXPECT_FLOAT_EQ(c->m_fYMin, -40.0f) << "55 dB now inside -40 .. 60";
  graph.FitYOrigin();
  EXPECT_FLOAT_EQ(c->m_fYMin, -40.0f);
  CJadrCurve* hidden = Curve("hidden");
  hidden->m_bVisible = 0;
  graph.AddPoint(hidden, 10.0f, 500.0f, false);
  graph.FitYOrigin();
  EXPECT_FLOAT_EQ(hidden->m_fYMin, -60.0f) << "hidden curves keep their scale";
}

TEST_F(Graph, TheTitlesNameTheirTextsAndNumbers) {
  Curve("gain");
  graph.SetTitle1("open loop", 8000, 30);
  graph.SetTitle2("", 0, 0);
  const auto texts = Of(Draw(), tagTuneDrawCall::Text);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0].text,
            usability::Text(usability::kTextTitle1) + QString::fromUtf8(": open loop  Para1: 8000  Para2: 30 "));
  EXPECT_EQ(texts[0].rect.topLeft(), QPoint(graph.m_rcPlot.left + 20, graph.m_rcPlot.top - 18));
  EXPECT_EQ(texts[0].textColor, CJadrGraph::kTitle1Colour);
}

TEST_F(Graph, TheBitmapFileIsAPlainWindowsBitmap) {
  CJadrCurve* c = Curve("gain");
  for (float f = 1; f < 10000; f *= 1.5f) graph.AddPoint(c, f, -20.0f + 10 * std::sin(f), false);
  QTemporaryDir dir;
  const QString path = dir.filePath("graph.bmp");
  ASSERT_TRUE(graph.SaveAsBmp(path));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray b = f.readAll();
  auto u32 = [&](int at) {
    return static_cast<quint32>(static_cast<unsigned char>(b[at])) | static_cast<unsigned char>(b[at + 1]) << 8 |
           static_cast<unsigned char>(b[at + 2]) << 16 |
           static_cast<quint32>(static_cast<unsigned char>(b[at + 3])) << 24;
  };
  ASSERT_GE(b.size(), 54);
  EXPECT_EQ(b.left(2), "BM");
  EXPECT_EQ(u32(2), static_cast<quint32>(b.size()));
  EXPECT_EQ(u32(10), 54u);  // pixels right after the headers: no colour table
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(u32(18), 800u);
  EXPECT_EQ(u32(22), 500u);  // positive: bottom-up
  EXPECT_EQ(b[28], 32);
  EXPECT_EQ(u32(30), 0u);  // BI_RGB
  EXPECT_EQ(u32(34), 800u * 4 * 500);
  // Qt's own reader opens it and sees the graph's black plot and grey frame.
  QImageReader reader(path);
  EXPECT_EQ(reader.format(), "bmp");
  const QImage image = reader.read();
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(800, 500));
  EXPECT_EQ(image.pixelColor(400, 250).rgb() & 0xFFFFFF, 0u);
  // A folder that does not exist: the message, and no file.
  EXPECT_FALSE(graph.SaveAsBmp(dir.filePath("missing/graph.bmp")));
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back().text, "Unable to open the file when saving bitmap");
  EXPECT_TRUE(Boxes().back().caption.isEmpty());
  EXPECT_FALSE(QFile::exists(dir.filePath("missing/graph.bmp")));
}

TEST_F(Graph, APictureOfABodeDiagram) {
  // The simulated axis's closed-loop response in closed form, on a graph as
  // the analysis page shows it: gain green, phase blue, read-out and stop mark.
  graph.resize(900, 560);
  const drivesim::CServoMechanism m(drivesim::tagMechanismParams(), drivesim::tagLoopSettings(), 8000.0);
  graph.SetShowCoordinate(true);
  graph.m_bShowStopMark = true;
  graph.AddCurve("gain", "Hz", "dB", 0x00FF00, -60, 8, 0, 1);
  graph.AddCurve("phase", "Hz", "deg", 0xFF8000, -360, 72, 0, 1);
  CJadrCurve* gain = graph.GetCurve("gain");
  CJadrCurve* phase = graph.GetCurve("phase");
  bool cut = false;
  for (int k = 1; k <= 1024; ++k) {
    const double f = k * 8000.0 / 2048;
    const std::complex<double> h = m.ClosedLoopResponse(f);
    const double db = 20 * std::log10(std::abs(h));
    const bool stop = !cut && db < -3.0;
    cut = cut || stop;
    graph.AddPoint(gain, static_cast<float>(f), static_cast<float>(db), stop);
    graph.AddPoint(phase, static_cast<float>(f), static_cast<float>(std::arg(h) * 180 / M_PI), false);
  }
  graph.SetTitle1("new closed loop", 8000, 300);
  graph.FitYOrigin();
  graph.UpdateLayout();
  QApplication::processEvents();
  graph.repaint();
  QTest::mouseMove(&graph, QPoint(graph.PixelX(*gain, 849.0f), 200));
  QApplication::processEvents();
  const QImage shot = graph.grab().toImage();
  EXPECT_TRUE(shot.save(OutputPath("tuning-graph.png")));
  int green = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) green += shot.pixel(x, y) == qRgb(0, 255, 0);
  EXPECT_GT(green, 300) << "the gain curve is drawn";
}

}  // namespace
