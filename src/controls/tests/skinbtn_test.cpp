#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QTest>

#include "winui/colors.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/skinbtn.h"

namespace {

COLORREF Pixel(const QImage& img, int x, int y) { return win::ToColorRef(img.pixel(x, y)); }

QImage Solid(QColor c, int w = 40, int h = 20) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

// A parent that paints one colour and counts the press notices it is sent.
class Host : public QWidget, public CMsgReceiver {
 public:
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_ZELK_SKINBTN_PRESSED) ++pressed;
    return DefWindowProc(this, msg, w, l);
  }
  int pressed = 0;
  COLORREF colour = RGB(0, 0, 200);

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), win::ToQColor(colour));
  }
};

TEST(SkinBtn, KeepsTheParentBackgroundOfItsFirstDrawing) {
  Host host;
  host.resize(120, 60);
  auto* b = new CSkinBtn(&host, 0x3500);
  b->setGeometry(10, 10, 40, 20);
  b->m_nDrawMode = 3;  // plain text, no text: only the background
  EXPECT_EQ(Pixel(b->grab().toImage(), 20, 10), RGB(0, 0, 200));
  host.colour = RGB(200, 0, 0);
  EXPECT_EQ(Pixel(b->grab().toImage(), 20, 10), RGB(0, 0, 200));
  EXPECT_TRUE(b->m_bBackCaptured);
}

TEST(SkinBtn, PicturesByStateAndOnlyThePictureWithoutText) {
  Host host;
  host.resize(120, 60);
  auto* b = new CSkinBtn(&host, 1);
  b->setGeometry(10, 10, 40, 20);
  b->SetBitmaps(Solid(Qt::red), Solid(Qt::green), QImage(), Solid(Qt::gray));  // stops at the empty one
  EXPECT_TRUE(b->m_bmpDown.isNull());
  EXPECT_TRUE(b->m_bmpDisabled.isNull());
  const QImage img = b->grab().toImage();
  for (QPoint pt : {QPoint(0, 0), QPoint(20, 10), QPoint(39, 19)})
    EXPECT_EQ(Pixel(img, pt.x(), pt.y()), RGB(255, 0, 0));
  b->m_bmpDisabled = Solid(Qt::gray);
  b->setEnabled(false);
  EXPECT_EQ(Pixel(b->grab().toImage(), 20, 10), win::ToColorRef(QColor(Qt::gray)));
  EXPECT_EQ(b->m_nState, 3);
  EXPECT_FALSE(b->m_bEnabled);
}

TEST(SkinBtn, HoverLooksOnlyAtThePointersArrivalWhenUnfocused) {
  Host host;
  host.resize(120, 60);
  auto* b = new CSkinBtn(&host, 1);
  b->setGeometry(10, 10, 40, 20);
  b->SetBitmaps(Solid(Qt::red), Solid(Qt::green), Solid(Qt::blue), Solid(Qt::gray));
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  b->clearFocus();
  QCursor::setPos(b->mapToGlobal(QPoint(20, 10)));
  QTest::mouseMove(b, QPoint(20, 10));
  EXPECT_TRUE(b->m_bHover);
  EXPECT_EQ(b->m_nState, 1);                                      // drawn at once in the hover look
  EXPECT_EQ(Pixel(b->grab().toImage(), 20, 10), RGB(255, 0, 0));  // a later repaint: normal again
  EXPECT_EQ(b->m_nState, 0);
  QCursor::setPos(host.mapToGlobal(QPoint(100, 50)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !b->m_bHover; }, 1000));  // timer 1 sees the pointer leave
  EXPECT_FALSE(b->Timers().IsRunning(CSkinBtn::kHoverTimer));
}

TEST(SkinBtn, StripButtonSendsOnePressNoticePerPress) {
  Host host;
  host.resize(120, 60);
  auto* b = new CSkinBtn(&host, 1);
  b->setGeometry(10, 10, 18, 18);
  b->m_nDrawMode = 1;
  b->m_nGlyph = 2;
  b->m_hNotifyWnd = &host;
  QImage strip(54, 54, QImage::Format_RGB32);
  strip.fill(Qt::white);
  QPainter(&strip).fillRect(QRect(18, 36, 15, 14), Qt::black);  // glyph 2, pressed cell
  b->m_bmpStrip = strip;
  host.show();
  QApplication::setActiveWindow(&host);
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
  (void)b->grab();  // a paint in the pressed look
  EXPECT_EQ(b->m_nState, 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.pressed == 1; }, 1000));
  QTest::qWait(60);  // held on: still one notice
  (void)b->grab();
  EXPECT_EQ(host.pressed, 1);
  EXPECT_EQ(Pixel(b->grab().toImage(), 5, 5), RGB(0, 0, 0));
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
  (void)b->grab();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !b->Timers().IsRunning(CSkinBtn::kPressTimer); }, 1000));
  EXPECT_EQ(b->m_nPressTicks, 0);
  EXPECT_EQ(host.pressed, 1);
}

TEST(SkinBtn, IconsSitWholeAtTheLeftEdgeByState) {
  Host host;
  host.resize(120, 60);
  auto* b = new CSkinBtn(&host, 1);
  b->setGeometry(10, 10, 40, 24);  // a 16-px icon sits at y = (24 - 16) / 2 = 4
  b->m_bUseIcon = TRUE;
  QImage normal(16, 16, QImage::Format_RGB32);
  normal.fill(Qt::red);
  QPainter(&normal).fillRect(QRect(0, 8, 16, 8), Qt::green);  // lower half green
  b->m_hIconNormal = QPixmap::fromImage(normal);
  b->m_hIconActive = QPixmap::fromImage(Solid(Qt::yellow, 16, 16));
  QImage img = b->grab().toImage();
  EXPECT_EQ(Pixel(img, 0, 3), RGB(0, 0, 200));  // the parent's background above
  EXPECT_EQ(Pixel(img, 0, 4), RGB(255, 0, 0));
  EXPECT_EQ(Pixel(img, 15, 11), RGB(255, 0, 0));  // unscaled: the halves meet at y = 12
  EXPECT_EQ(Pixel(img, 15, 12), RGB(0, 255, 0));
  EXPECT_EQ(Pixel(img, 15, 19), RGB(0, 255, 0));  // the whole icon, its last row included
  EXPECT_EQ(Pixel(img, 0, 20), RGB(0, 0, 200));
  EXPECT_EQ(Pixel(img, 16, 10), RGB(0, 0, 200));
  b->setEnabled(false);  // state 3 keeps the normal icon
  EXPECT_EQ(Pixel(b->grab().toImage(), 0, 4), RGB(255, 0, 0));
}

TEST(SkinBtn, CaptionGlyphsDrawInTheStatePen) {
  CSkinBtn b;
  b.resize(18, 18);
  b.m_nDrawMode = 2;
  b.m_nGlyph = 1;  // the bar: (x, 7) to (x, 9) for x = 4 .. 13
  const QImage img = b.grab().toImage();
  EXPECT_EQ(Pixel(img, 4, 7), 0x0000FFu);  // state 0 pen (red)
  EXPECT_EQ(Pixel(img, 13, 8), 0x0000FFu);
  EXPECT_EQ(Pixel(img, 13, 9), 0xFFFFFFu);  // the end point stays out
  EXPECT_EQ(Pixel(img, 14, 8), 0xFFFFFFu);
  EXPECT_EQ(Pixel(img, 0, 9), 0x0000FFu);  // the round rectangle's edge
}

}  // namespace
