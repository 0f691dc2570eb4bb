/*
 * Converts dialog units to pixels with the rounding of the Win32 MulDiv, a quarter of the
 * horizontal and an eighth of the vertical base unit each.
 */
#include "winui/dialogunits.h"

#include <cstdint>

namespace win {

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const std::int64_t prod = static_cast<std::int64_t>(a) * b;
  // Half the divisor rounds halves away from zero: -7 * 1 / 2 gives (7 + 1) / 2 = 4, then -4.
  const std::int64_t half = (c > 0 ? c : -c) / 2;
  const bool negative = (prod < 0) != (c < 0);
  const std::int64_t absProd = prod < 0 ? -prod : prod;
  const std::int64_t absC = c < 0 ? -static_cast<std::int64_t>(c) : c;
  const std::int64_t q = (absProd + half) / absC;
  return static_cast<int>(negative ? -q : q);
}

int DialogUnitsToPixelsX(int du) { return MulDiv(du, kDialogBaseUnitX, 4); }
int DialogUnitsToPixelsY(int du) { return MulDiv(du, kDialogBaseUnitY, 8); }

QRect MapDialogRect(int x, int y, int w, int h) {
  // Edges are converted, not sizes, so controls that touch in dialog units still touch in pixels.
  const int l = DialogUnitsToPixelsX(x);
  const int t = DialogUnitsToPixelsY(y);
  return QRect(l, t, DialogUnitsToPixelsX(x + w) - l, DialogUnitsToPixelsY(y + h) - t);
}

QSize MapDialogSize(int w, int h) { return QSize(DialogUnitsToPixelsX(w), DialogUnitsToPixelsY(h)); }

}  // namespace win
