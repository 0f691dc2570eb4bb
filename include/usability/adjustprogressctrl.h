// CAdjustProgressCtrl: a segmented level bar (the rigidity level). One box
// per level from lower to upper; the levels up to the current one are
// filled with a colour that shades from the start colour (green) towards
// the end colour (red), the others are white boxes with a black outline.
// The owner sets the three levels and repaints.
#pragma once

#include <QRect>
#include <QWidget>
#include <vector>

#include "usability/tunedc.h"

class CAdjustProgressCtrl : public QWidget {
 public:
  static constexpr int kInsetX = 20;  // px left and right of the boxes
  static constexpr int kInsetY = 5;   // px above and below

  explicit CAdjustProgressCtrl(QWidget* parent = nullptr);

  // Draws the bar into `dc` over a client area of `size`.
  void Draw(CTuneDC& dc, const QSize& size);

  int m_nLower = 0;
  int m_nUpper = 30;
  int m_nCurrent = 0;
  QRect m_rcInner;  // computed when drawing
  COLORREF m_crStart = RGB(0, 255, 0);
  COLORREF m_crEnd = RGB(255, 0, 0);

 protected:
  void paintEvent(QPaintEvent* e) override;
};
