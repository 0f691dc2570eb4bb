/*
 * Paints a bar of one box per integer from m_nLower to m_nUpper, filling those up to m_nCurrent in
 * colours that run from m_crStart towards m_crEnd.
 */
#include "usability/adjustprogressctrl.h"

#include <QPainter>

#include "winui/colors.h"

namespace {
constexpr COLORREF kOutline = RGB(0, 0, 0);
constexpr COLORREF kEmptyBox = RGB(255, 255, 255);  // the DC's default brush

BYTE Channel(int start, double step, int i) { return static_cast<BYTE>(static_cast<int>(start + i * step)); }
}  // namespace

CAdjustProgressCtrl::CAdjustProgressCtrl(QWidget* parent) : QWidget(parent) {}

void CAdjustProgressCtrl::Draw(CTuneDC& dc, const QSize& size) {
  const QRect client(0, 0, size.width(), size.height());
  dc.FillSolidRect(client, win::ToColorRef(palette().color(QPalette::Window)));
  m_rcInner = win::RectLTRB(kInsetX, kInsetY, size.width() - kInsetX, size.height() - kInsetY);
  const int n = m_nUpper - m_nLower + 1;
  // An inverted range would make the divisions below use zero or a negative count, so only the
  // background is painted.
  if (n <= 0) return;
  const double w = static_cast<double>(m_rcInner.width()) / n;
  // Dividing by n rather than n - 1 leaves the last box one step short of m_crEnd: red 0 to 200
  // over four boxes gives 0, 50, 100, 150.
  const double stepR = static_cast<double>(GetRValue(m_crEnd) - GetRValue(m_crStart)) / n;
  const double stepG = static_cast<double>(GetGValue(m_crEnd) - GetGValue(m_crStart)) / n;
  const double stepB = static_cast<double>(GetBValue(m_crEnd) - GetBValue(m_crStart)) / n;
  dc.SelectPen(PS_SOLID, 1, kOutline);
  dc.SelectBrush(kEmptyBox);
  for (int i = m_nLower; i <= m_nUpper; ++i) {
    const int k = i - m_nLower;
    const int left = static_cast<int>(m_rcInner.left() + k * w);
    // The 2 keeps neighbours apart: with w = 10, box 3 runs from 30 to 38 past the inner left edge
    // and box 4 starts at 40.
    const int right = static_cast<int>(left + w - 2);
    const QRect box = win::RectLTRB(left, m_rcInner.top(), right, win::Bottom(m_rcInner));
    dc.Rectangle(box);
    if (i <= m_nCurrent) {
      dc.FillSolidRect(box, RGB(Channel(GetRValue(m_crStart), stepR, k), Channel(GetGValue(m_crStart), stepG, k),
                                Channel(GetBValue(m_crStart), stepB, k)));
    }
  }
}

void CAdjustProgressCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  CTuneDC dc(&p, nullptr);
  Draw(dc, size());
}
