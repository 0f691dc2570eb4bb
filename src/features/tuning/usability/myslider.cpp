/*
 * Draws a horizontal scale with a marker for one value between two limits, the maximum at the left
 * end and the minimum at the right. The setters keep the minimum at or below the maximum, and Draw
 * reads the stored values afresh at each paint, taking the marker position from MarkerX. Draw
 * works on a CTuneDC, so the same calls can go to a painter or be recorded. Only SetCurValue asks
 * for a repaint, so set the limits first and the value last.
 */
#include "usability/myslider.h"

#include <QPainter>

#include "usability/usabilitylog.h"
#include "winui/drawtext.h"
#include "winui/fonts.h"

namespace {
constexpr COLORREF kAxis = RGB(0, 0, 0);
constexpr int kAxisWidth = 2;
constexpr int kEndTick = 20;  // px above and below the axis
constexpr int kCentreTick = 5;
constexpr int kMarkerLines = 20;
constexpr int kLabelPoints = 9;
constexpr const char* kLabelFace = "Arail";
}  // namespace

CMySlider::CMySlider(QWidget* parent) : QWidget(parent) { setCursor(Qt::ArrowCursor); }

void CMySlider::SetCurValue(int v) {
  m_curValue = v;
  // A value outside the limits widens them instead of being clamped: with -100..300, setting 400
  // makes the maximum 400.
  if (v > m_maxValue) m_maxValue = v;
  if (v < m_minValue) m_minValue = v;
  UsabilityLog()->Write("CMySlider::SetCurValue: m_minValue:%d m_curValue:%d m_maxValue:%d", m_minValue, m_curValue,
                        m_maxValue);
  update();
}

void CMySlider::SetMaxValue(int v) {
  m_maxValue = v;
  if (m_minValue > v) m_minValue = v;
  UsabilityLog()->Write("CMySlider::SetMaxValue: m_maxValue=:%d ", m_maxValue);
}

void CMySlider::SetMinValue(int v) {
  m_minValue = v;
  if (m_maxValue < v) m_maxValue = v;
  UsabilityLog()->Write("CMySlider::SetMinValue: m_minValue=:%d ", m_minValue);
}

int CMySlider::MarkerX(const QSize& size) const {
  const int left = kEndInset, right = size.width() - kEndInset;
  // Equal limits would divide by zero, so the marker then sits in the middle. Otherwise f runs
  // from 0 at the right end: with ends at 20 and 220, limits 0..1000 and value 250, x is 220 - 200
  // * 0.25 = 170.
  const double f =
      m_maxValue == m_minValue ? 0.5 : static_cast<double>(m_curValue - m_minValue) / (m_maxValue - m_minValue);
  return static_cast<int>(right - (right - left) * f);
}

void CMySlider::Draw(CTuneDC& dc, const QSize& size) {
  const int right = size.width();
  const int mid = size.height() / 2;
  dc.FillSolidRect(QRect(QPoint(0, 0), size), m_crBack);
  dc.SelectPen(PS_SOLID, kAxisWidth, kAxis);
  const int a = kEndInset, b = right - kEndInset;
  dc.Line(QPoint(a, mid), QPoint(b, mid));
  dc.Line(QPoint(a, mid - kEndTick), QPoint(a, mid + kEndTick));
  dc.Line(QPoint(b, mid - kEndTick), QPoint(b, mid + kEndTick));
  if (!m_bHideCenter) {
    const int c = (a + b) / 2;
    dc.Line(QPoint(c, mid - kCentreTick), QPoint(c, mid + kCentreTick));
  }
  const int x = MarkerX(size);
  dc.SelectPen(PS_SOLID, 1, kMarkerColour);
  // Stacked lines form a solid triangle with its tip on the axis: line k lies k px higher and
  // reaches k px to each side.
  for (int k = 0; k < kMarkerLines; ++k) dc.Line(QPoint(x - k, mid - k), QPoint(x + k, mid - k));
  dc.SelectFont(win::MakeFont(win::PointsToHeight(kLabelPoints), FW_NORMAL, kLabelFace));
  // Flipping every colour bit makes the labels follow the background, for example white on black.
  dc.SetTextColor(m_crBack ^ 0xFFFFFF);
  dc.DrawText(QString::number(m_minValue), win::RectLTRB(right - 50, mid + 6, right + 10, mid + 20),
              DT_CENTER | DT_SINGLELINE);
  dc.DrawText(QString::number(m_maxValue), win::RectLTRB(-10, mid + 6, 50, mid + 20), DT_CENTER | DT_SINGLELINE);
}

void CMySlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  CTuneDC dc(&p, nullptr);
  Draw(dc, size());
}
