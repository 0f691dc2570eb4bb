/*
 * Draws or measures text with Qt under Win32 DT_ flags. The flags are translated once for both
 * uses; DT_CALCRECT turns a draw into a measurement that resizes the rectangle and paints nothing.
 */
#include "winui/drawtext.h"

#include <QFontMetrics>
#include <QPainter>

namespace win {

Qt::Alignment DrawTextAlignment(UINT format) {
  Qt::Alignment a;
  if (format & DT_RIGHT) a |= Qt::AlignRight;
  else if (format & DT_CENTER) a |= Qt::AlignHCenter;
  else a |= Qt::AlignLeft;
  // Bottom and centre count for single-line text only; other text starts at the top.
  if ((format & DT_SINGLELINE) && (format & DT_BOTTOM)) a |= Qt::AlignBottom;
  else if ((format & DT_SINGLELINE) && (format & DT_VCENTER)) a |= Qt::AlignVCenter;
  else a |= Qt::AlignTop;
  return a;
}

}  // namespace win

namespace {

int TextFlags(UINT format) {
  int flags = static_cast<int>(win::DrawTextAlignment(format));
  if (format & DT_SINGLELINE) flags |= Qt::TextSingleLine;
  else if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
  // Without DT_NOPREFIX an ampersand marks the underlined letter, as in GDI.
  flags |= (format & DT_NOPREFIX) ? 0 : Qt::TextShowMnemonic;
  if (format & DT_NOCLIP) flags |= Qt::TextDontClip;
  return flags;
}

// The text as drawn: one line shortened with "..." when asked.
QString Shown(const QFontMetrics& fm, const QString& text, const QRect& rc, UINT format) {
  if ((format & DT_END_ELLIPSIS) && (format & DT_SINGLELINE)) return fm.elidedText(text, Qt::ElideRight, rc.width());
  return text;
}

int Measure(const QFontMetrics& fm, const QString& text, QRect& rc, UINT format) {
  // Alignment is dropped because only the size matters here.
  const int flags = TextFlags(format) & ~(Qt::AlignVertical_Mask | Qt::AlignHorizontal_Mask);
  const QRect bound = (format & DT_SINGLELINE) ? QRect(0, 0, fm.horizontalAdvance(text), fm.height())
                                               : fm.boundingRect(QRect(0, 0, rc.width(), 0), flags, text);
  // Empty text still takes one line of height.
  const int height = text.isEmpty() ? fm.height() : bound.height();
  // Wrapped text keeps the width it was given to wrap in; otherwise the width becomes that of the
  // text. The top left corner stays.
  if (format & DT_SINGLELINE || !(format & DT_WORDBREAK)) rc.setWidth(bound.width());
  rc.setHeight(height);
  return height;
}

}  // namespace

int DrawText(QPainter& p, const QString& text, QRect& rc, UINT format) {
  const QFontMetrics fm(p.font());
  if (format & DT_CALCRECT) return Measure(fm, text, rc, format);
  const QString shown = Shown(fm, text, rc, format);
  QRect used;
  // Qt reports the area used, whose height is the result; rc is left as it was.
  p.drawText(rc, TextFlags(format), shown, &used);
  return used.height();
}

int MeasureText(const QFont& font, const QString& text, QRect& rc, UINT format) {
  return Measure(QFontMetrics(font), text, rc, format);
}
