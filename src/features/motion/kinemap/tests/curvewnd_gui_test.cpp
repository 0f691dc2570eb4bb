// The cam curve window: its value-to-pixel mapping, the fitted axes, the
// axis limits typed by hand, the drags, the read-out, and that a flat curve
// or a tiny window divides by nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <cmath>

#include "kinemap/camcurvewnd.h"
#include "winui/messagerecorder.h"
#include "zelkcontrols/editlistctrl.h"

namespace kinemap {
namespace {

class CurveWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    set.SetKeyPoints({{0, 0, 0, kECamPoly}, {500, 100, 0, kECamPoly}, {1000, 0, 0, kECamPoly}});
    wnd = new CECamCurveWnd(&host, 16);
    wnd->SetPointSet(&set);
    wnd->SetKind(CECamCurveWnd::kPosition);
    wnd->SetRange(150, -50);
    wnd->setGeometry(0, 0, 1140, 440);  // a plot of 1000 x 400 px
    host.resize(1140, 440);
    host.show();
    wnd->RefreshFromSet();
  }
  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(wnd, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, wnd->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(wnd, &move);
    QTest::mouseRelease(wnd, Qt::LeftButton, Qt::NoModifier, to);
  }

  QWidget host;
  CECamPointSet set;
  CECamCurveWnd* wnd = nullptr;
};

TEST_F(CurveWindow, ValuesMapToThePlotAndBack) {
  EXPECT_EQ(wnd->XMax(), 1000);
  EXPECT_EQ(wnd->ValueToPixel(0, -50), QPoint(120, 420));
  EXPECT_EQ(wnd->ValueToPixel(1000, 150), QPoint(1120, 20));
  EXPECT_EQ(wnd->ValueToPixel(500, 50), QPoint(620, 220));
  const QPointF v = wnd->PixelToValue(QPoint(620, 220));
  EXPECT_DOUBLE_EQ(v.x(), 500);
  EXPECT_DOUBLE_EQ(v.y(), 50);
  EXPECT_EQ(wnd->ValueToPixel(500, 100), QPoint(620, 120));
  EXPECT_EQ(wnd->FindKeyPoint(QPoint(624, 124)), 1) << "within 5 px of (500, 100)";
  EXPECT_EQ(wnd->FindKeyPoint(QPoint(625, 120)), -1);
  EXPECT_EQ(wnd->TipTextAt(QPoint(121, 321)), "x:0.000000\r\ny:0.000000") << "the first curve point near it";
  EXPECT_EQ(wnd->TipTextAt(QPoint(121, 100)), "");
}

TEST_F(CurveWindow, FittingCentresSymmetricCurvesOnZero) {
  const auto fit = [&](std::vector<double> ys) {
    std::vector<QPointF> c;
    for (std::size_t i = 0; i < ys.size(); ++i) c.emplace_back(static_cast<double>(i), ys[i]);
    wnd->SetCurves({}, c, CECamCurveWnd::kSpeed);
    wnd->FitAxes();
    return std::pair{wnd->Minimum(), wnd->Maximum()};
  };
  auto [lo, hi] = fit({-9, 0, 10});
  EXPECT_NEAR(lo, -11.4, 1e-12);
  EXPECT_NEAR(hi, 11.4, 1e-12);
  std::tie(lo, hi) = fit({2, 3, 4});
  EXPECT_NEAR(lo, 1.8, 1e-12);
  EXPECT_NEAR(hi, 4.2, 1e-12);
  // A flat curve keeps a range: nothing divides by zero.
  std::tie(lo, hi) = fit({5, 5, 5});
  EXPECT_LT(lo, 5);
  EXPECT_GT(hi, 5);
  std::tie(lo, hi) = fit({0, 0});
  EXPECT_LT(lo, hi);
  const QPoint p = wnd->ValueToPixel(1, 0);
  EXPECT_TRUE(p.x() > 0 && p.y() > 0);
}

TEST_F(CurveWindow, ATinyOrEmptyWindowStillMapsAndPaints) {
  wnd->SetRange(1, 1);
  wnd->setGeometry(0, 0, 30, 20);
  const QPoint p = wnd->ValueToPixel(500, 1);
  const QPointF v = wnd->PixelToValue(p);
  EXPECT_TRUE(std::isfinite(v.x()) && std::isfinite(v.y()));
  QImage img(wnd->size(), QImage::Format_RGB32);
  QPainter painter(&img);
  wnd->Render(painter);
  wnd->SetCurves({}, {}, CECamCurveWnd::kPosition);
  EXPECT_EQ(wnd->XMax(), 1.0);
  wnd->Render(painter);
}

TEST_F(CurveWindow, AxisLimitsTypedByHandKeepMaximumAboveMinimum) {
  const auto type = [&](QPoint box, const QString& text) {
    QTest::mouseClick(wnd, Qt::LeftButton, Qt::NoModifier, box);
    ASSERT_NE(wnd->AxisEdit(), nullptr);
    ASSERT_TRUE(wnd->AxisEdit()->isVisible());
    wnd->AxisEdit()->setText(text);
    QTest::keyClick(wnd->AxisEdit(), Qt::Key_Return);
    QApplication::processEvents();
  };
  type(QPoint(60, 20), "-60");  // below the minimum: unchanged
  EXPECT_EQ(wnd->Maximum(), 150);
  type(QPoint(60, 20), "1e3");  // a letter: unchanged
  EXPECT_EQ(wnd->Maximum(), 150);
  type(QPoint(60, 20), "200.5");
  EXPECT_EQ(wnd->Maximum(), 200.5);
  type(QPoint(60, 420), "-75");
  EXPECT_EQ(wnd->Minimum(), -75);
  EXPECT_FALSE(wnd->AxisEdit()->isVisible());
}

TEST_F(CurveWindow, DragsMoveInnerPointsBetweenTheirNeighboursAndNeverTheFirst) {
  CMessageRecorder recorder;
  // The first key point of the position window stays where it is.
  Drag(wnd->ValueToPixel(0, 0), QPoint(300, 100));
  EXPECT_EQ(set.KeyPoints()[0].master, 0);
  EXPECT_EQ(set.KeyPoints()[0].slave, 0);
  // An inner point dragged past its right neighbour stops one pixel left of it.
  Drag(wnd->ValueToPixel(500, 100), QPoint(1130, 120));
  const tagECamKeyPoint& k = set.KeyPoints()[1];
  EXPECT_EQ(wnd->ValueToPixel(k.master, k.slave).x(), 1119);
  EXPECT_LT(k.master, 1000);
  EXPECT_NEAR(k.slave, 150 - 200.0 / 400 * 100, 1e-9);
  bool sent = false;
  for (const tagRecordedMsg& m : recorder.To(&host)) sent = sent || (m.msg == WM_CAM_CURVE_DRAGGED && m.wParam == 0);
  EXPECT_TRUE(sent);

  // In the speed window the first point moves vertically only.
  wnd->SetKind(CECamCurveWnd::kSpeed);
  wnd->SetRange(2, -2);
  wnd->RefreshFromSet();
  Drag(wnd->ValueToPixel(0, 0), QPoint(400, 120));
  EXPECT_EQ(set.KeyPoints()[0].master, 0);
  EXPECT_NEAR(set.KeyPoints()[0].speed, 2 - 4.0 / 400 * 100, 1e-9);
}

}  // namespace
}  // namespace kinemap
