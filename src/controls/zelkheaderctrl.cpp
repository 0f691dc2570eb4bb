/*
 * Paints a horizontal header itself: every visible section gets a vertical gradient, one pixel row
 * at a time, with its title on top. Titles and alignment digits are read from m_arTitles and
 * m_strAlign by section number, and whoever fills those lists keeps them in step with the
 * sections. TitleFont serves both painting and TitleWidth, so a measured width fits what is drawn.
 */
#include "zelkcontrols/zelkheaderctrl.h"

#include <QPainter>
#include <algorithm>

#include "winui/colors.h"
#include "winui/drawtext.h"
#include "winui/fonts.h"

namespace {
constexpr int kTitleInset = 3;     // px from the edge for left and right titles
constexpr int kHeightPadding = 8;  // px above and below the text of the usual header height
}  // namespace

CZelkHeaderCtrl::CZelkHeaderCtrl(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_strFontFace(QString::fromUtf8("宋体")) {
  setSectionsClickable(true);
  setHighlightSections(false);
  setStretchLastSection(false);
  setDefaultAlignment(Qt::AlignCenter);
}

COLORREF CZelkHeaderCtrl::RowColor(int k) const {
  // Each channel drops by m_nGradientStep per pixel row and is clamped to a byte: a start of 200
  // with step 10 gives 170 at k = 3 and stays 0 from k = 20 on.
  auto ch = [&](int start) { return static_cast<BYTE>(std::clamp(start - m_nGradientStep * k, 0, 255)); };
  return RGB(ch(m_nStartR), ch(m_nStartG), ch(m_nStartB));
}

QSize CZelkHeaderCtrl::sizeHint() const {
  QSize s = QHeaderView::sizeHint();
  const int usual = QFontMetrics(font()).height() + kHeightPadding;
  // The scale covers text and padding together, and the fraction is cut off: a usual height of 25
  // at scale 1.5 gives 37.
  s.setHeight(static_cast<int>(usual * m_fHeightScale));
  return s;
}

QFont CZelkHeaderCtrl::TitleFont() const { return win::MakeFont(m_nFontHeight, FW_DONTCARE, m_strFontFace); }

int CZelkHeaderCtrl::TitleWidth(const QString& title) const {
  return QFontMetrics(TitleFont()).horizontalAdvance(title) + 2 * kTitleInset;
}

void CZelkHeaderCtrl::PaintRows(QPainter& p, const QRect& rc) const {
  for (int k = 0; k < rc.height(); ++k)
    p.fillRect(QRect(rc.x(), rc.y() + k, rc.width(), 1), win::ToQColor(RowColor(k)));
}

void CZelkHeaderCtrl::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const int h = viewport()->height();
  const QFont titleFont = TitleFont();
  const QFontMetrics fm(titleFont);
  // Stays -1 when no section is visible, and then the whole viewport gets the gradient.
  int lastRight = -1;
  for (int i = 0; i < count(); ++i) {
    if (isSectionHidden(i)) continue;
    const QRect rc(sectionViewportPosition(i), 0, sectionSize(i), h);
    PaintRows(p, rc);
    lastRight = std::max(lastRight, rc.x() + rc.width());
    // A section without a digit is centred, as is one with a digit other than 0 or 2.
    const QChar align = i < m_strAlign.size() ? m_strAlign.at(i) : QChar('1');
    QRect text = rc;
    UINT dt = DT_CENTER;
    if (align == QChar('0')) {
      dt = DT_LEFT;
      text.setLeft(text.left() + kTitleInset);
    } else if (align == QChar('2')) {
      dt = DT_RIGHT;
      text.setRight(text.right() - kTitleInset);
    }
    text.translate(0, (rc.height() - fm.height()) / 2);
    p.setFont(titleFont);
    p.setPen(win::ToQColor(m_clrText));
    DrawText(p, m_arTitles.value(i), text, dt | DT_NOPREFIX);
  }
  // Right of the last column, from one pixel past its edge.
  if (lastRight >= 0 && lastRight + 1 < viewport()->width())
    PaintRows(p, QRect(lastRight + 1, 0, viewport()->width() - lastRight - 1, h));
  else if (lastRight < 0) PaintRows(p, viewport()->rect());
}
