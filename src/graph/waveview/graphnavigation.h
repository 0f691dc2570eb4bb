// The waveform graph's navigation arithmetic: the drag-rectangle check, the
// rubber-band zoom, moving the time span and the Y ranges with the mouse, the
// horizontal scroll bar (one unit is 20 samples) and the span handed to the
// FFT window. The window (CGraphWnd) calls these from its mouse handlers.
#pragma once

#include <QPoint>
#include <QString>
#include <vector>

#include "graphgeometry.h"

namespace waveview {

// Smallest drag rectangle that zooms or is analysed, in pixels.
constexpr int kMinSelection = 20;
// A zoom shows at least this many samples and this value span.
constexpr int kMinZoomSamples = 5;
constexpr float kMinZoomValueSpan = 0.099975f;

// The rectangle between the corners a and b (sorted), and whether it is a
// valid selection: one of its corners inside the plot and, clipped to the
// plot for the test, at least 20 x 20 pixels.
bool CheckSelection(const CGraphGeometry& g, const QPoint& a, const QPoint& b, GraphRect& rect);

// Zooms the time span (not the home span) and the view ranges of the main
// curves to `rect` (a checked selection).
void ZoomToRect(CGraphData& data, const CGraphGeometry& g, const GraphRect& rect);

// Moves by the mouse from q to p: the time span (move types 1 and 3; the
// home span follows unless zoomed) and the Y views (types 2 and 3; the
// selected curve, or every one). Nothing when `selected` is a comparison
// curve. True when a Y view moved.
bool MoveByMouse(CGraphData& data, const CGraphGeometry& g, int moveType, int selected, bool zoomed, const QPoint& q,
                 const QPoint& p);

// The horizontal scroll bar as Windows keeps it: positions from min to the
// limit max - page + 1.
struct ScrollInfo {
  int min = 0;
  int max = 0;
  int page = 0;
  int pos = 0;
  int Limit() const { return max - page + 1; }
};

// Windows scroll-bar request codes (WM_HSCROLL).
constexpr int SB_LINELEFT = 0;
constexpr int SB_LINERIGHT = 1;
constexpr int SB_PAGELEFT = 2;
constexpr int SB_PAGERIGHT = 3;
constexpr int SB_THUMBPOSITION = 4;
constexpr int SB_THUMBTRACK = 5;
constexpr int SB_LEFT = 6;
constexpr int SB_RIGHT = 7;

// The bar for `length` samples and a window of `window` samples: max
// (length - 1) / 20, page N / 20, at the end.
ScrollInfo ScrollFor(int length, int window);
// The position that shows the current span.
int ScrollPositionOf(const XSpan& view, float interval, int length, const ScrollInfo& bar);
// The new position after a scroll request.
int ScrollRequest(int code, int thumb, const ScrollInfo& bar);
// Shows the span of a scroll position (following the end when it reaches it).
void ApplyScrollPosition(CGraphData& data, int pos);

// The samples of the selection for the FFT window: for every main curve that
// is shown, holds data and is drawn with straight segments (bit channels and
// comparison curves are left out), its name and its values over the selected
// samples i1 .. i2 - 1 (every curve gives i2 - i1 values, one after another).
// False, with nothing collected, when the selection (corners a and b) is
// invalid or covers fewer than two samples.
bool CollectFftSpan(const CGraphData& data, const CGraphGeometry& g, const QPoint& a, const QPoint& b,
                    std::vector<float>& samples, std::vector<QString>& names);

}  // namespace waveview
