// The FFT window and its spectrum graph, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFontMetrics>
#include <QTimer>
#include <QtTest/QSpontaneKeyEvent>
#include <QtTest/QTest>
#include <cmath>
#include <functional>

#include "dialogscopefft.h"
#include "fft/fftadapter.h"
#include "fftgraph.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {

std::vector<float> Channels(int channels, int length) {
  std::vector<float> s;
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < length; ++i) s.push_back(static_cast<float>(std::sin(2 * M_PI * (c + 1) * 8 * i / length)));
  return s;
}

std::vector<QString> Names(int n) {
  std::vector<QString> names;
  for (int i = 0; i < n; ++i) names.push_back(QString("ch%1").arg(i));
  return names;
}

// A shown FFT window over the given channels.
struct Window {
  CDialogScopeFft dlg;
  Window(const std::vector<float>& samples, const std::vector<QString>& names, float interval) {
    dlg.SetChannelData(samples, names);
    dlg.SetInterval(interval);
    dlg.show();  // builds the controls
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.Graph()->repaint();
  }
  CFFTGraph* g() { return dlg.Graph(); }
};

TEST(FftWindow, ThreeChannelsOfAThousandSamples) {
  Window w(Channels(3, 1000), Names(3), 1.0f);
  EXPECT_EQ(w.dlg.PaddedLength(), 1024);  // 24 zeros each
  ASSERT_EQ(w.g()->GetCurveCount(), 3);
  EXPECT_EQ(w.g()->GetCurve(0)->GetDataCount(), 512);
  EXPECT_EQ(w.g()->GetCurDataLen(), 513);
  EXPECT_FLOAT_EQ(w.g()->xStep, 1000.0f / 1024);
  EXPECT_FLOAT_EQ(w.g()->XViewMax(), 512 * w.g()->xStep);
  EXPECT_EQ(w.g()->GetCurve(1)->GetColor(), 0x00FFFFu);
  EXPECT_EQ(w.g()->GetCurve(2)->GetName(), "ch2");
  EXPECT_EQ(w.g()->GetCurve(2)->GetLabel(), "ch2");
  EXPECT_EQ(w.g()->LeftMargin(), 140);  // three scales: two left, one right
  EXPECT_EQ(w.g()->RightMargin(), 75);
}

TEST(FftWindow, FrequencyAxisFromTheInterval) {
  Window w(Channels(1, 1024), Names(1), 0.5f);
  EXPECT_FLOAT_EQ(w.g()->xStep, 1.953125f);
  EXPECT_FLOAT_EQ(w.g()->XViewMax(), 1000.0f);  // half the sampling frequency
  // One channel: red, its own scale on the left, a legend of one row.
  EXPECT_EQ(w.g()->GetCurve(0)->GetColor(), 0x0000FFu);
  EXPECT_EQ(w.g()->LeftMargin(), 75);
  EXPECT_EQ(w.g()->RightMargin(), 50);
  EXPECT_EQ(w.g()->TopMargin(), 28);
  // The sine of 8 periods lands in bin 8 with N / 2 times its amplitude.
  const CFFTCurve* c = w.g()->GetCurve(0);
  EXPECT_NEAR(c->GetData()[8], 512.0f, 1e-2);
  EXPECT_LT(c->GetData()[20], 1e-2f);
  // The range follows the magnitudes (0 .. 512: step 200, centre 256 -> 200).
  EXPECT_FLOAT_EQ(c->GetViewRange().max, 1200.0f);
  EXPECT_FLOAT_EQ(c->GetRange().min, -800.0f);
}

TEST(FftWindow, FiveChannelsShowFourScalesAndTwoLegendRows) {
  Window w(Channels(5, 256), Names(5), 1.0f);
  EXPECT_EQ(w.g()->LeftMargin(), 140);
  EXPECT_EQ(w.g()->RightMargin(), 140);
  EXPECT_EQ(w.g()->TopMargin(), 46);
}

TEST(FftWindow, TinySpansAndNoChannels) {
  Window one(std::vector<float>{3.0f}, Names(2), 1.0f);  // less than one value a channel
  EXPECT_EQ(one.dlg.PaddedLength(), 1);
  EXPECT_EQ(one.g()->GetCurve(0)->GetDataCount(), 0);
  EXPECT_EQ(one.g()->GetCurDataLen(), 1);
  Window none(std::vector<float>{1.0f, 2.0f}, {}, 1.0f);
  EXPECT_EQ(none.g()->GetCurveCount(), 0);
}

TEST(FftWindow, ToolButtons) {
  Window w(Channels(1, 512), Names(1), 1.0f);
  auto face = [&](int tool) { return w.dlg.ToolButton(tool)->m_stateBitmap[SKIN_NORMAL].pixel(1, 1); };
  const QRgb normal = face(0);
  w.dlg.OnMessage(WM_ZELK_NOTIFY, CDialogScopeFft::kFirstToolId, 0);  // zoom
  EXPECT_EQ(w.dlg.SelectedTool(), 0);
  EXPECT_EQ(w.g()->zoomMode, 1);
  EXPECT_NE(face(0), normal);
  w.dlg.OnMessage(WM_ZELK_NOTIFY, CDialogScopeFft::kFirstToolId, 0);  // again: stays selected
  EXPECT_NE(face(0), normal);
  w.dlg.OnMessage(WM_ZELK_NOTIFY, CDialogScopeFft::kFirstToolId + 1, 0);  // move
  EXPECT_EQ(face(0), normal);
  EXPECT_EQ(w.g()->zoomMode, 0);
  EXPECT_EQ(w.g()->moveType, 1);
  w.dlg.OnMessage(WM_ZELK_NOTIFY, CDialogScopeFft::kFirstToolId + 2, 0);  // tip
  EXPECT_EQ(w.g()->tipMode, 1);
  EXPECT_EQ(w.g()->moveType, 0);

  // Zoom in by mouse, then the fourth button clears the modes and restores.
  w.dlg.OnMessage(WM_ZELK_NOTIFY, CDialogScopeFft::kFirstToolId, 0);
  const float home = w.g()->XViewMax();
  const int lm = w.g()->LeftMargin(), tm = w.g()->TopMargin();
  QTest::mousePress(w.g(), Qt::LeftButton, Qt::NoModifier, QPoint(lm + 100, tm + 50));
  QTest::mouseMove(w.g(), QPoint(lm + 300, tm + 200));
  QTest::mouseRelease(w.g(), Qt::LeftButton, Qt::NoModifier, QPoint(lm + 300, tm + 200));
  EXPECT_TRUE(w.g()->Zoomed());
  EXPECT_LT(w.g()->XViewMax(), home);
  w.dlg.OnMessage(WM_ZELK_NOTIFY, CDialogScopeFft::kFirstToolId + 3, 0);
  EXPECT_EQ(w.g()->zoomMode + w.g()->moveType + w.g()->tipMode, 0);
  EXPECT_FLOAT_EQ(w.g()->XViewMax(), home);
  EXPECT_NE(face(3), w.dlg.ToolButton(3)->m_stateBitmap[SKIN_DISABLED].pixel(1, 1));  // shown selected
}

TEST(FftWindow, CloseButtonEndsTheWindow) {
  Window w(Channels(1, 64), Names(1), 1.0f);
  ASSERT_NE(w.dlg.CloseButton(), nullptr);
  EXPECT_GE(w.dlg.CloseButton()->width(), 16);  // usable without the skin pictures too
  QTest::mouseClick(w.dlg.CloseButton(), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(w.dlg.isVisible());
}

TEST(FftWindow, AdapterRunsTheWindowModally) {
  std::vector<float> samples = Channels(2, 300);
  std::vector<QString> names = Names(2);
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<CDialogScopeFft*>(QApplication::activeModalWidget());
    seen = dlg && dlg->Graph() && dlg->Graph()->GetCurveCount() == 2;
    if (dlg) dlg->EndDialog(0);
  });
  CFFTAdapter().CreateFFTWnd(samples, names, 1.0f);
  EXPECT_TRUE(seen);
  EXPECT_EQ(samples.size(), 600u);  // only read
}

struct Graph {
  QWidget page;
  CFFTGraph g;
  Graph() {
    page.resize(700, 400);
    g.Create(&page, QRect(0, 0, 700, 404), 0xBBBB);
    g.showLegend = 0;
    page.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&page));
  }
  CFFTCurve* Add(std::initializer_list<float> values) {
    QString n;
    CFFTCurve* c = g.CreateNewCurve(n);
    for (float v : values) c->PushData(v);
    g.SetCurDataLen(static_cast<int>(values.size()));
    return c;
  }
};

TEST(SpectrumGraph, AutomaticRanges) {
  Graph gr;
  CFFTCurve* c = gr.Add({0.0f, 3.2f});
  EXPECT_EQ(c->GetName(), QString::fromUtf8("None"));
  gr.g.AutoRange(0);  // e = 0.64, step 1, h = 1
  EXPECT_FLOAT_EQ(c->GetViewRange().max, 6.0f);
  EXPECT_FLOAT_EQ(c->GetRange().min, -4.0f);
  CFFTCurve* flat = gr.Add({2.5f, 2.5f});
  gr.g.AutoRange(1);  // constant: floor(v) +- 5
  EXPECT_FLOAT_EQ(flat->GetViewRange().max, 7.0f);
  EXPECT_FLOAT_EQ(flat->GetViewRange().min, -3.0f);
  gr.g.AutoRange(7);  // no such curve: nothing
}

TEST(SpectrumGraph, ZoomRules) {
  Graph gr;
  std::vector<float> v(100, 1.0f);
  QString n = "s";
  CFFTCurve* c = gr.g.CreateNewCurve(n);
  for (float x : v) c->PushData(x);
  gr.g.xWindow = 99;
  gr.g.SetCurDataLen(100);  // 0 .. 99 units
  gr.g.repaint();
  const int lm = gr.g.LeftMargin(), tm = gr.g.TopMargin();
  auto drag = [&](QPoint a, QPoint b) {
    QTest::mousePress(&gr.g, Qt::LeftButton, Qt::NoModifier, a);
    QTest::mouseMove(&gr.g, b);
    QTest::mouseRelease(&gr.g, Qt::LeftButton, Qt::NoModifier, b);
  };
  gr.g.zoomMode = 1;
  drag({lm + 300, tm + 50}, {lm + 100, tm + 200});  // right to left: no zoom
  EXPECT_FALSE(gr.g.Zoomed());
  drag({lm + 100, tm + 50}, {lm + 300, tm + 69});  // 19 pixels high: no zoom
  EXPECT_FALSE(gr.g.Zoomed());
  drag({lm + 100, tm + 50}, {lm + 121, tm + 200});  // under five steps wide: widened
  EXPECT_TRUE(gr.g.Zoomed());
  EXPECT_FLOAT_EQ(gr.g.XViewMax() - gr.g.XViewMin(), 5.0f);
  QTest::mouseClick(&gr.g, Qt::RightButton, Qt::NoModifier, QPoint(lm + 50, tm + 50));
  EXPECT_FALSE(gr.g.Zoomed());
  EXPECT_FLOAT_EQ(gr.g.XViewMax(), 99.0f);
}

TEST(SpectrumGraph, CurveStoreWrapsAtItsCapacity) {
  CFFTCurve c;
  for (int i = 0; i < CFFTCurve::kCapacity; ++i) c.PushData(1.0f);
  c.PushData(7.0f);
  EXPECT_EQ(c.GetDataCount(), 1);
  EXPECT_EQ(c.GetData()[0], 7.0f);
  c.ClearData();
  EXPECT_EQ(c.GetDataCount(), 0);
}

}  // namespace

// ---- the window as a whole: its ways out, its shape at every size, its numbers -------

namespace {

QString OutputPath(const QString& name) {
  const QDir dir(QStringLiteral(ZELK_TEST_OUTPUT_DIR));
  dir.mkpath(QStringLiteral("."));
  return dir.filePath(name);
}

// Runs the window modally as the waveform graph does (CFFTAdapter) and hands
// it, shown, to `act`; true when the window was closed by it. A window that
// stays open is ended afterwards, so that the run returns either way.
bool ClosedBy(const std::function<void(CDialogScopeFft&)>& act) {
  std::vector<float> samples = Channels(2, 500);
  std::vector<QString> names = Names(2);
  bool reached = false, closed = false;
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<CDialogScopeFft*>(QApplication::activeModalWidget());
    if (!dlg || !QTest::qWaitForWindowExposed(dlg)) return;
    reached = true;
    act(*dlg);
    QApplication::processEvents();
    closed = !dlg->isVisible();
    if (!closed) dlg->EndDialog(0);
  });
  CFFTAdapter().CreateFFTWnd(samples, names, 1.0f);
  EXPECT_TRUE(reached);
  return closed;
}

}  // namespace

TEST(FftWindow, EveryWayOutClosesTheModalWindow) {
  const std::pair<const char*, std::function<void(CDialogScopeFft&)>> ways[] = {
      {"Escape", [](CDialogScopeFft& d) { QTest::keyClick(d.windowHandle(), Qt::Key_Escape); }},
      {"Alt+F4", [](CDialogScopeFft& d) { QTest::keyClick(d.windowHandle(), Qt::Key_F4, Qt::AltModifier); }},
      {"its close button",
       [](CDialogScopeFft& d) {
         const QPoint at = d.CloseButton()->geometry().center();
         EXPECT_TRUE(d.mask().isEmpty() || d.mask().contains(at)) << "the close button lies outside the window's shape";
         QTest::mouseClick(d.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
       }},
      {"the window manager's close",
       [](CDialogScopeFft& d) {
         QCloseEvent close;
         QSpontaneKeyEvent::setSpontaneous(&close);  // as the window system sends it
         QApplication::sendEvent(d.windowHandle(), &close);
       }},
  };
  for (const auto& [name, act] : ways) EXPECT_TRUE(ClosedBy(act)) << name;
  // Return still confirms nothing.
  EXPECT_FALSE(ClosedBy([](CDialogScopeFft& d) { QTest::keyClick(d.windowHandle(), Qt::Key_Return); }));
}

// The window's shape, close button, text line and graph follow its size:
// nothing of it lies outside what is drawn, the frequency axis included.
TEST(FftWindow, DrawnWholeAtEverySize) {
  Window w(Channels(3, 1000), Names(3), 1.0f);
  for (const QSize size :
       {QSize(CDialogScopeFft::kWidth, CDialogScopeFft::kHeight), QSize(1366, 768), QSize(1600, 1000)}) {
    SCOPED_TRACE(QString("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
    w.dlg.resize(size);
    QApplication::processEvents();
    w.g()->repaint();
    const QRect whole = w.dlg.rect();
    const QRegion shape = w.dlg.mask();
    ASSERT_FALSE(shape.isEmpty());
    // The shape covers the window (its rounded corners aside).
    for (const QPoint p :
         {QPoint(whole.width() / 2, 1), QPoint(1, whole.height() / 2), QPoint(whole.width() - 2, whole.height() / 2),
          QPoint(whole.width() / 2, whole.height() - 2), QPoint(whole.width() - 12, whole.height() - 12)})
      EXPECT_TRUE(shape.contains(p)) << p.x() << "," << p.y();
    // The close button at the caption's right end, inside the shape.
    const QRect close = w.dlg.CloseButton()->geometry();
    EXPECT_TRUE(whole.contains(close));
    EXPECT_GT(close.right(), whole.width() - 60);
    EXPECT_TRUE(shape.contains(close.center()));
    // The graph fills the window below the tools; its bottom band holds the
    // frequency axis's values and caption.
    const QRect graph = w.g()->geometry();
    EXPECT_TRUE(whole.contains(graph));
    EXPECT_GE(graph.right(), whole.width() - 4);
    EXPECT_GE(graph.bottom(), whole.height() - 4);
    const QPoint axisCaption =
        w.g()->mapTo(&w.dlg, QPoint(graph.width() / 2, graph.height() - CFFTGraph::kBottomGap - 10));
    EXPECT_TRUE(shape.contains(axisCaption));
    EXPECT_EQ(w.g()->Picture().size(), QSize(graph.width(), graph.height() - CFFTGraph::kBottomGap));
    EXPECT_TRUE(w.dlg.grab().save(OutputPath(QString("fft-window-%1x%2.png").arg(size.width()).arg(size.height()))));
  }
}

// Spectra of large signals: each value of a scale fits its column whole
// and reads as the value of its grid line.
TEST(FftWindow, LargeMagnitudesAreNeverCut) {
  std::vector<float> samples = Channels(3, 4096);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] *= i < 4096 ? 30000.0f : (i < 8192 ? 0.001f : 2.5e6f);
  Window w(samples, Names(3), 1.0f);
  const std::vector<QStringList>& scales = w.g()->ScaleLabels();
  ASSERT_EQ(scales.size(), 3u);
  const QFontMetrics fm(CFFTGraph::LabelFont());
  for (std::size_t k = 0; k < scales.size(); ++k) {
    const FFT_RANGE r = w.g()->GetCurve(static_cast<int>(k))->GetViewRange();
    ASSERT_EQ(scales[k].size(), 11);
    for (int j = 0; j <= 10; ++j) {
      const QString& text = scales[k][j];
      EXPECT_LE(fm.horizontalAdvance(text), CFFTGraph::kScaleWidth - 2) << text.toStdString();
      bool ok = false;
      const double value = text.toDouble(&ok);
      const double expected = static_cast<double>(r.max) - j * static_cast<double>(r.max - r.min) / 10;
      EXPECT_TRUE(ok) << text.toStdString();
      EXPECT_NEAR(value, expected, std::abs(expected) * 1e-2 + 0.06) << text.toStdString();
    }
  }
}
