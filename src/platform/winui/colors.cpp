/*
 * Computes COLORREF values channel by channel, by offset or by stepping between two colors, and
 * answers system color indexes from a fixed table. Computed channels pass through one clamp to
 * 0..255.
 */
#include "winui/colors.h"

#include <algorithm>

namespace {

BYTE Clamp(int v) { return static_cast<BYTE>(std::clamp(v, 0, 255)); }

// The fraction is cut off, not rounded: from 0 to 255, step 1 of 2 adds 127.5 and gives 127. The
// falling direction, 255 to 0, also ends at 127.
BYTE BlendChannel(BYTE f, BYTE t, unsigned step, unsigned steps) {
  if (f < t) {
    const float q = static_cast<float>(t - f) / static_cast<float>(steps);
    return Clamp(static_cast<int>(f + static_cast<double>(step) * static_cast<double>(q)));
  }
  const float q = static_cast<float>(f - t) / static_cast<float>(steps);
  return Clamp(static_cast<int>(f - static_cast<double>(step) * static_cast<double>(q)));
}

}  // namespace

// Sums are formed as int before clamping, so 250 + 10 gives 255 and does not wrap to 4. Offsets
// may be negative.
COLORREF AdjustColor(COLORREF c, int dr, int dg, int db) {
  return RGB(Clamp(GetRValue(c) + dr), Clamp(GetGValue(c) + dg), Clamp(GetBValue(c) + db));
}

COLORREF BlendColor(COLORREF from, COLORREF to, int step, int steps) {
  const unsigned s = static_cast<unsigned>(step);
  const unsigned n = static_cast<unsigned>(steps);
  // Guards the division by steps. The mask clears the top byte, as in the colors RGB builds.
  if (n == 0) return from & 0xFFFFFFu;
  return RGB(BlendChannel(GetRValue(from), GetRValue(to), s, n), BlendChannel(GetGValue(from), GetGValue(to), s, n),
             BlendChannel(GetBValue(from), GetBValue(to), s, n));
}

// The values do not follow the desktop's theme, and an index not listed gives black.
COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(105, 105, 105);
    default: return RGB(0, 0, 0);
  }
}
