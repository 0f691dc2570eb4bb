// CGraphCursors: the measurement cursors A and B of the waveform graph, as
// two vertical (time) or two horizontal (value) lines, dragged by handles and
// optionally locked to their distance.
//
// Offsets are kept in pixels from the plot's edges, so a cursor keeps its
// place on the screen when the time span or a Y range changes and its time or
// value changes instead. The read-out rows are computed from the offsets.
#pragma once

#include <QRect>
#include <vector>

#include "graphgeometry.h"
#include "graphsettings.h"
#include "waveview/cursorinfo.h"

class CGraphCursors {
 public:
  static constexpr int kVertical = 2;
  static constexpr int kHorizontal = 3;
  static constexpr int kVerticalOffset = 60;    // A from the left edge, B from the right edge
  static constexpr int kHorizontalOffset = 40;  // B from the top edge, A from the bottom edge
  static constexpr int kHandleHalfWidth = 6;    // vertical handles: 12 x 18 pixels
  static constexpr int kHandleHeight = 18;
  static constexpr int kSideHandleWidth = 12;  // horizontal handles: 12 x 18 pixels
  static constexpr int kSideHandleHalfHeight = 9;

  int show = 0;
  int mode = kVertical;
  int aOffset = kVerticalOffset;
  int bOffset = kVerticalOffset;
  int hbOffset = kHorizontalOffset;
  int haOffset = kHorizontalOffset;
  int lock = 0;
  int lockedX = 0;
  int lockedY = 0;

  // Pixel columns of the vertical cursors and rows of the horizontal ones.
  int AX(const CGraphGeometry& g) const { return g.lm + aOffset; }
  int BX(const CGraphGeometry& g) const { return RightEdge(g) - bOffset; }
  int HBY(const CGraphGeometry& g) const { return g.tm + hbOffset; }
  int HAY(const CGraphGeometry& g) const {
    return g.client.bottom - g.client.top - CGraphGeometry::kBottomBand - haOffset;
  }
  static int RightEdge(const CGraphGeometry& g) { return g.client.right - g.rm - g.client.left; }

  // Times of the vertical cursors.
  float TimeA(const CGraphGeometry& g, const XSpan& span) const;
  float TimeB(const CGraphGeometry& g, const XSpan& span) const;

  // The handle boxes (pressed and drawn alike).
  QRect HandleA(const CGraphGeometry& g) const;
  QRect HandleB(const CGraphGeometry& g) const;
  QRect HandleHA(const CGraphGeometry& g) const;
  QRect HandleHB(const CGraphGeometry& g) const;

  // The press state of a press at p (1 to 4 for a handle, tested in that
  // order, whether the cursors are shown or not), 0 when none is hit. With
  // lock set the distance of the pair is taken.
  int Press(const CGraphGeometry& g, const QPoint& p);
  // Drags the cursor of press state 1 to 4 to p; false when an offset would
  // leave the plot (then nothing changes).
  bool Drag(const CGraphGeometry& g, int pressState, const QPoint& p);

  // The time read-out: row 0 the cursors' times, then one row per main curve
  // that holds data and shows its value.
  std::vector<X_CURSORINFO> TimeRows(const CGraphData& data, const CGraphGeometry& g, int tipStyle) const;
  // The value read-out: one row per main curve that holds data and shows its value.
  std::vector<Y_CURSORINFO> ValueRows(const CGraphData& data, const CGraphGeometry& g) const;
};
