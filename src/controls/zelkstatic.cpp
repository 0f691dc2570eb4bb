/*
 * A plain-text label that paints itself from m_skin: state background unless transparent, then an
 * optional bitmap, then the wrapped text. The skin owns the font, and the widget's font is kept
 * equal to it.
 */
#include "zelkcontrols/zelkstatic.h"

#include <QPainter>

#include "winui/bitmap.h"
#include "winui/colors.h"
#include "winui/ctrlid.h"
#include "winui/fonts.h"
#include "zelkcontrols/skinfont.h"

CZelkStatic::CZelkStatic(QWidget* parent, int id, const QString& text) : QLabel(text, parent) {
  SetDlgCtrlID(this, id);
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setFont(m_skin.m_font);
}

void CZelkStatic::SetWindowText(const QString& text) {
  setText(text);
  // Paints at once, so the new text shows even if the caller keeps the event loop busy.
  repaint();
}

void CZelkStatic::SetTextFont(int height, const QString& face) {
  m_skin.SetFont(height, FW_THIN, face.isEmpty() ? GetDefaultFontFace() : face);
  setFont(m_skin.m_font);
}

void CZelkStatic::paintEvent(QPaintEvent*) {
  if (!isEnabled()) m_skin.m_nState = SKIN_DISABLED;
  // QLabel measures with the widget's font, so it has to follow the skin's.
  if (font() != m_skin.m_font) setFont(m_skin.m_font);
  QPainter p(this);
  const QBrush back = m_skin.ApplyStateColors(true);
  if (!m_skin.m_bTransparent) p.fillRect(rect(), back);
  // The number is checked before it indexes the bitmap array; out of range means no bitmap.
  if (m_bUseBackBitmap && m_nBackBitmap >= 0 && m_nBackBitmap < kBackBitmaps)
    DrawBitmap(p, m_pBackBitmap[m_nBackBitmap], rect());
  p.setPen(win::ToQColor(m_skin.TextColor()));
  p.setFont(m_skin.m_font);
  int flags = static_cast<int>(alignment());
  if (wordWrap()) flags |= Qt::TextWordWrap;
  p.drawText(contentsRect(), flags, text());
}
