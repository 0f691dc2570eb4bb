// CMySlider: a position bar between two limits. The maximum stands at the
// left end, the minimum at the right; a green triangle marks the current
// value; the limits are written below the ends.
#pragma once

#include <QWidget>

#include "usability/tunedc.h"

class CMySlider : public QWidget {
 public:
  static constexpr int kEndInset = 20;  // px between the client's edges and the axis ends
  static constexpr COLORREF kMarkerColour = RGB(120, 251, 36);

  explicit CMySlider(QWidget* parent = nullptr);

  // The value; a limit that does not hold it moves to it.
  void SetCurValue(int v);
  // The maximum; the minimum comes down to it when it lies above.
  void SetMaxValue(int v);
  // The minimum; the maximum goes up to it when it lies below.
  void SetMinValue(int v);
  // The marker's x for the current value: the maximum at the left end.
  int MarkerX(const QSize& size) const;

  void Draw(CTuneDC& dc, const QSize& size);

  int m_maxValue = 0;
  int m_minValue = 0;
  int m_curValue = 0;
  COLORREF m_crBack = RGB(255, 255, 255);
  int m_bHideCenter = 0;

 protected:
  void paintEvent(QPaintEvent* e) override;
};
