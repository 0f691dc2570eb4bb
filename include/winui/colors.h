// Colours: stands in for COLORREF arithmetic and GetSysColor.
// A COLORREF is 0x00BBGGRR (red in the low byte); QColor is what Qt paints.
#pragma once

#include <QColor>

#include "win/types.h"

namespace win {

// 0x00BBGGRR -> opaque QColor (the high byte is ignored).
inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
// QColor -> 0x00BBGGRR (alpha dropped).
inline COLORREF ToColorRef(const QColor& c) {
  const QColor rgb = c.toRgb();
  return RGB(static_cast<BYTE>(rgb.red()), static_cast<BYTE>(rgb.green()), static_cast<BYTE>(rgb.blue()));
}
// The colour of a QImage pixel as COLORREF.
inline COLORREF ToColorRef(QRgb p) {
  return RGB(static_cast<BYTE>(qRed(p)), static_cast<BYTE>(qGreen(p)), static_cast<BYTE>(qBlue(p)));
}

}  // namespace win

// The colour with dr, dg, db added to its red, green and blue byte, each sum
// clamped to 0..255.
COLORREF AdjustColor(COLORREF c, int dr, int dg, int db);

// The colour at `step` of `steps` between `from` and `to`. Per channel, f the
// from byte and t the to byte: f + step * ((t - f) / steps) when f < t, else
// f - step * ((f - t) / steps); the quotient in single precision, product and
// sum in double precision, truncated toward zero. step and steps are taken as
// unsigned; steps 0 gives `from`.
COLORREF BlendColor(COLORREF from, COLORREF to, int step, int steps);

// System colours (GetSysColor) with the values of a stock Windows 10
// desktop, so that drawings do not depend on the Linux desktop theme.
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
COLORREF GetSysColor(int index);
