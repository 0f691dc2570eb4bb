/*
 * Paints the graph in a fixed sequence: Layout first writes the margins into the geometry, then
 * the frame layer and the plot layer are drawn with them, and finally the plot's rectangle is
 * copied over the frame. Layout and the painting routines pick their curves through the same two
 * filters, ScaleCurves and LegendCurves, so the space reserved matches what is drawn. The two
 * layer images are kept between paintings and replaced when the size changes. Curve drawing is
 * left to the CCurvePainter member, and the cursor read-out is handed back through rows.
 */
#include "graphpainter.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "fft/plotmath.h"
#include "graphpens.h"
#include "winui/drawtext.h"
#include "winui/fonts.h"
#include "winui/gdi.h"

namespace {

constexpr int kGridCount = 10;          // grid steps across and down the plot
constexpr int kTriggerLineHeight = 18;  // trigger information above the plot
constexpr int kBaseTopMargin = 10;
constexpr int kLegendRowHeight = 18;
constexpr int kLegendMax = 8;
constexpr int kLegendPerRow = 4;
constexpr int kLegendCellGap = 4;
constexpr int kLegendInset = 10;  // first cell 10 pixels right of the plot's left edge
constexpr int kLegendPad = 32;    // (plot width - 32) / 4 per cell
constexpr int kLegendBarWidth = 30;
constexpr int kLegendBarHeight = 2;
constexpr int kLegendBarTop = 8;
constexpr int kLegendTextLeft = 34;
constexpr int kLegendTextHeight = 15;
constexpr COLORREF kLegendTextColour = 0xFFFFFF;
constexpr int kScaleLeft = 5;        // first left Y scale strip
constexpr int kScaleRightInset = 4;  // right strips end 4 pixels before the right edge
constexpr int kScaleLabelHalf = 8;   // labels 16 pixels high, centred on their tick
constexpr int kScaleLabelGap = 2;
constexpr int kScaleCaptionTop = 5;
constexpr int kScaleCaptionBottom = 21;
constexpr int kAxisLabelHalfWidth = 50;
// Within the 39-pixel strip the numbers take rows 5 to 19, and the caption gets the 20 pixels from
// there to the bottom edge.
constexpr int kAxisLabelTop = 5;
constexpr int kAxisLabelBottom = 19;
constexpr int kAxisCaptionHalfWidth = 200;
constexpr int kAxisStripTop = 39;  // the time axis strip starts 39 pixels above R.bottom
constexpr int kTriggerSourceLeft = 20;
constexpr int kTriggerSourceRight = 220;
constexpr int kTriggerFaultRightGap = 20;
constexpr COLORREF kZoomBandColour = 0x00FF00;
// A COLORREF holds blue, green and red from the high byte down, so 0x00FFFF is yellow, and
// 0xFFFF00 for cursor A is cyan.
constexpr COLORREF kFftBandColour = 0x00FFFF;
constexpr COLORREF kCursorAColour = 0xFFFF00;
constexpr COLORREF kCursorBColour = 0x00F000;
constexpr int kCursorPenWidth = 2;
constexpr int kTipGap = 10;  // tip box beside the anchor
constexpr int kTipWideWidth = 125;
constexpr int kTipNarrowWidth = 105;
constexpr int kTipExtraWidth = 30;
constexpr int kTipRowHeight = 18;
constexpr int kTipHeaderHeight = 28;
constexpr int kTipVerticalGap = 8;
constexpr int kTipCorner = 8;
constexpr int kTipFirstRow = 23;
constexpr int kTipHeaderTop = 5;
constexpr COLORREF kTipFill = 0x827864;
constexpr COLORREF kTipLineColour = 0x00DCDC;
constexpr int kTipLineWidth = 2;
constexpr int kTipMarkerArm = 5;

QFont PointFont(const QString& face, int points) { return win::MakeFont(win::PointsToHeight(points), FW_NORMAL, face); }

void Text(QPainter& p, const QString& text, QRect rc, UINT format) { DrawText(p, text, rc, format); }

// The pixel of sample i of a curve (value range `range`).
QPoint SamplePixel(const CGraphGeometry& g, const XSpan& view, const float* time, const float* values, int i,
                   const CURVE_RANGE& range) {
  return {g.XPixel(time[i], view), g.YPixel(values[i], range)};
}

}  // namespace

// Layout sizes the side margins from the length of this list and PaintScales draws its strips from
// it. A condition added in only one of those places would put scales over the plot or leave an
// empty margin. The pointers belong to data.
std::vector<const CCurve*> CGraphPainter::ScaleCurves(const CGraphData& data) {
  std::vector<const CCurve*> out;
  for (const CCurve* c : data.Curves()) {
    if (static_cast<int>(out.size()) >= CGraphGeometry::kMaxScales) break;
    if (c->IsAllocated() && c->IsShowYScale()) out.push_back(c);
  }
  return out;
}

// The limit of 8 equals two rows of four, the most that Layout reserves. A curve without samples
// can still be listed, since only the legend value is tested.
std::vector<const CCurve*> CGraphPainter::LegendCurves(const CGraphData& data) {
  std::vector<const CCurve*> out;
  for (const CCurve* c : data.Curves()) {
    if (static_cast<int>(out.size()) >= kLegendMax) break;
    if (c->GetShowLegend() == 1) out.push_back(c);
  }
  return out;
}

void CGraphPainter::Layout(const CGraphData& data, const CGraphSettings& s, CGraphGeometry& g) {
  g.SetSideMargins(static_cast<int>(ScaleCurves(data).size()));
  // With both switches off the top margin is a constant of its own, not kBaseTopMargin with
  // nothing added.
  if (!s.showTrigInfo && !s.showName) {
    g.tm = CGraphGeometry::kDefaultTopMargin;
    return;
  }
  g.tm = kBaseTopMargin;
  if (s.showTrigInfo) g.tm += kTriggerLineHeight;
  if (s.showName) {
    const int k = static_cast<int>(LegendCurves(data).size());
    // Four entries fit one row, a fifth opens the second. With trigger information and five
    // entries the margin becomes 10 + 18 + 36 = 64.
    const int rows = k == 0 ? 0 : (k > kLegendPerRow ? 2 : 1);
    g.tm += rows * kLegendRowHeight;
  }
}

// The geometry is an in-out parameter: its margins are updated here, so mouse handling that uses
// the same object afterwards works with the layout just painted.
void CGraphPainter::Paint(const CGraphData& data, const CGraphSettings& s, const GraphPointer& ptr,
                          const CGraphCursors& cursors, CGraphGeometry& g, QImage& picture, CursorRows* rows) {
  // A window shrunk to nothing still gets a 1 x 1 image, because a QPainter cannot begin on an
  // empty QImage.
  const QSize size(std::max(1, g.client.right - g.client.left), std::max(1, g.client.bottom - g.client.top));
  if (frame_.size() != size) frame_ = QImage(size, QImage::Format_RGB32);
  if (plot_.size() != size) plot_ = QImage(size, QImage::Format_RGB32);
  Layout(data, s, g);
  // Cleared before any drawing, so with the cursors hidden the caller receives shown = false
  // rather than the rows of an earlier painting.
  if (rows) *rows = CursorRows{};

  {
    // Each layer's painter lives in its own block, so it has ended before the composition reads
    // the image.
    QPainter p(&frame_);
    PaintFrame(p, data, s, g);
  }
  {
    plot_.fill(Qt::black);
    QPainter p(&plot_);
    // Grid: dotted, nine lines each way.
    p.setPen(win::MakePen(PS_DOT, 1, s.gridColour));
    const float w = static_cast<float>(g.PlotWidth()), h = static_cast<float>(g.PlotHeight());
    for (int j = 1; j < kGridCount; ++j) {
      // Every line is computed from the full width and truncated once, so rounding does not add
      // up: for lm 40 and a width of 505, the first two lines fall on 90 and 141.
      const int x = plot::TruncPixel(static_cast<float>(g.lm) + j * w / kGridCount);
      const int y = plot::TruncPixel(static_cast<float>(g.tm) + j * h / kGridCount);
      LineTo(p, {x, g.tm + g.client.top}, {x, g.PlotBottom()});
      LineTo(p, {g.lm + g.client.left, y}, {g.PlotRight(), y});
    }
    // Drawing order sets what covers what: the curves go over the grid, then the drag rectangle,
    // the cursors and, on top, the tip box.
    curves_.Paint(p, plot_, data, s, g, PointFont(s.fontFace, kLabelPoints));
    // A press on a cursor handle has another state and draws no rectangle. When both drag
    // functions are on, the FFT colour wins.
    if (ptr.pressState == kPressPlot && (s.dragZoom || s.fft)) {
      p.setPen(win::MakePen(PS_DOT, 1, s.fft ? kFftBandColour : kZoomBandColour));
      p.setBrush(Qt::NoBrush);
      // Dragging up or to the left gives a negative width or height, which normalized() turns
      // round.
      p.drawRect(QRect(ptr.pressPoint, ptr.mousePoint).normalized());
    }
    if (cursors.show == 1) PaintCursors(p, data, s, cursors, g, rows);
    // The tip box is held back while a button is down, so it does not cover a drag.
    const bool tip = s.showTip == 1 && !ptr.buttonDown && g.InsidePlot(ptr.mousePoint) && data.GetCurDataLen() > 0;
    if (tip) PaintTip(p, data, s, ptr, g);
  }

  // Compose: the frame, with the plot's rectangle (one pixel beyond its right
  // and bottom edge) from the plot layer.
  picture = frame_.copy();
  QPainter p(&picture);
  const QRect plotRect(g.lm + g.client.left, g.tm + g.client.top, g.client.right - g.rm - g.lm - g.client.left + 1,
                       g.client.bottom - g.client.top - g.tm - (CGraphGeometry::kBottomBand - 1));
  // Both layers have the full client size and the same coordinates, so the source and target
  // positions are equal. Whatever was painted outside this rectangle on the plot layer, such as
  // the overhang of a tip box, is cut off here.
  p.drawImage(plotRect.topLeft(), plot_, plotRect);
}

void CGraphPainter::PaintFrame(QPainter& p, const CGraphData& data, const CGraphSettings& s, const CGraphGeometry& g) {
  const GraphRect& r = g.client;
  p.fillRect(win::RectLTRB(r.left, r.top, r.right, r.bottom), ToQColor(s.backgroundColour));
  PaintScales(p, data, s, g);
  PaintTimeAxis(p, data, s, g);

  // This running y has to advance in the same steps as g.tm in Layout. With trigger information
  // the legend starts at 28, without it at 10.
  int y = kBaseTopMargin;
  p.setFont(PointFont(s.fontFace, kLabelPoints));
  if (s.showTrigInfo) {
    p.setPen(ToQColor(s.textColour));
    Text(p, s.trigSource,
         win::RectLTRB(g.lm + kTriggerSourceLeft, y, g.lm + kTriggerSourceRight, y + kTriggerLineHeight),
         DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    // The fault code starts at the middle of the plot's width and ends 20 pixels before its right
    // edge.
    Text(p, s.trigFaultCode,
         win::RectLTRB(g.lm + (r.right - r.left - g.rm - g.lm) / 2, y, r.right - r.left - g.rm - kTriggerFaultRightGap,
                       y + kTriggerLineHeight),
         DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    y += kTriggerLineHeight;
  }
  if (s.showName) PaintLegend(p, data, s, g, y);

  // Border around the plot.
  p.setPen(win::MakePen(PS_SOLID, 1, s.gridColour));
  p.setBrush(Qt::NoBrush);
  // With the client area at the origin, these lines lie one pixel outside the rectangle taken from
  // the plot layer. Moved inwards by a pixel, the border would be overwritten by the composition.
  const int right = r.right - g.rm - r.left + 1, bottom = r.bottom - r.top - (CGraphGeometry::kBottomBand - 1);
  const QPoint corners[4] = {{g.lm - 1, g.tm - 1}, {right, g.tm - 1}, {right, bottom}, {g.lm - 1, bottom}};
  p.drawPolygon(corners, 4);
}

void CGraphPainter::PaintScales(QPainter& p, const CGraphData& data, const CGraphSettings& s, const CGraphGeometry& g) {
  const std::vector<const CCurve*> scales = ScaleCurves(data);
  const int n = static_cast<int>(scales.size());
  // An odd scale goes to the left: five scales give three strips left and two right.
  const int leftCount = (n + 1) / 2;
  const QFont font = PointFont(s.fontFace, kLabelPoints);
  p.setFont(font);
  for (int k = 0; k < n; ++k) {
    const bool left = k < leftCount;
    // Left strips are counted from the left edge. The right group is placed as a block, starting n
    // / 2 strip widths plus 4 pixels before the right edge, so its last strip ends 4 pixels short
    // of it.
    const int stripLeft = left ? kScaleLeft + k * CGraphGeometry::kScaleWidth
                               : g.client.right - (n / 2) * CGraphGeometry::kScaleWidth - kScaleRightInset +
                                     (k - leftCount) * CGraphGeometry::kScaleWidth;
    const int stripRight = stripLeft + CGraphGeometry::kScaleWidth, top = 0, bottom = g.client.bottom;
    const CCurve* c = scales[static_cast<std::size_t>(k)];
    const float h = static_cast<float>(bottom - g.tm - top - CGraphGeometry::kBottomBand);
    const CURVE_RANGE range = c->GetViewRange();
    p.setPen(ToQColor(c->GetColor(true)));
    // Eleven labels, the two ends included, whereas the grid draws only the nine inner lines.
    for (int j = 0; j <= kGridCount; ++j) {
      const int tick = g.tm + plot::TruncPixel(h / kGridCount * j);
      // Labels run from the top down, starting at max: for a range of 10 to -10, step 3 shows 4.
      const float value = range.max - j * (range.max - range.min) / kGridCount;
      const QString text = plot::FormatValue(value, c->GetDecimals());
      // Numbers are aligned towards the plot on both sides: to the right in a left strip, to the
      // left in a right one.
      if (left)
        Text(p, text,
             win::RectLTRB(stripLeft, tick - kScaleLabelHalf, stripRight - kScaleLabelGap, tick + kScaleLabelHalf),
             DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      else
        Text(p, text,
             win::RectLTRB(stripLeft + kScaleLabelGap, tick - kScaleLabelHalf, stripRight, tick + kScaleLabelHalf),
             DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    p.setPen(ToQColor(s.textColour));
    Text(p, s.yCaption,
         win::RectLTRB(stripLeft, top + kScaleCaptionTop, stripRight - kScaleLabelGap, top + kScaleCaptionBottom),
         DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

void CGraphPainter::PaintTimeAxis(QPainter& p, const CGraphData& data, const CGraphSettings& s,
                                  const CGraphGeometry& g) {
  const XSpan view = data.View();
  const int stripTop = g.client.bottom - kAxisStripTop;
  const float width = static_cast<float>(g.client.right - g.rm - g.lm);
  // The pixel of grid step j, measured from the plot's left edge.
  auto q = [&](int j) { return g.lm + plot::TruncPixel(width / kGridCount * j); };
  p.setFont(PointFont(s.fontFace, kLabelPoints));
  p.setPen(ToQColor(s.textColour));
  // Every second grid line gets a number, six in all: a span of 0 to 50 ms is labelled 0, 10, 20,
  // 30, 40 and 50.
  for (int j = 0; j <= kGridCount; j += 2) {
    const float t = view.min + j * (view.max - view.min) / kGridCount;
    Text(p, QString::asprintf("%.03f", static_cast<double>(t)),
         win::RectLTRB(q(j) - kAxisLabelHalfWidth, stripTop + kAxisLabelTop, q(j) + kAxisLabelHalfWidth,
                       stripTop + kAxisLabelBottom),
         DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  // States the time of one grid step, so a 50 ms span gives 5.000. The user's caption is appended
  // after formatting, so a percent sign in it is not taken as a format code.
  const QString caption =
      QString::asprintf("XGrid Time[%.03fms]  ", static_cast<double>((view.max - view.min) / kGridCount)) + s.xCaption;
  const int mid = q(kGridCount / 2);
  Text(p, caption,
       win::RectLTRB(mid - kAxisCaptionHalfWidth, stripTop + kAxisLabelBottom, mid + kAxisCaptionHalfWidth,
                     g.client.bottom),
       DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void CGraphPainter::PaintLegend(QPainter& p, const CGraphData& data, const CGraphSettings& s, const CGraphGeometry& g,
                                int y) {
  const std::vector<const CCurve*> entries = LegendCurves(data);
  // For a plot 632 pixels wide a cell is 150. Four cells, three gaps of 4 and the inset of 10 come
  // to 622, which leaves 10 pixels free on the right.
  const int cell = (g.client.right - g.rm - g.lm - kLegendPad) / kLegendPerRow;
  p.setFont(PointFont(s.fontFace, kLabelPoints));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Entries fill a row before the next one starts: index 5 lands in the second row, second
    // column.
    const int row = static_cast<int>(i) / kLegendPerRow, col = static_cast<int>(i) % kLegendPerRow;
    const int left = g.lm + kLegendInset + col * (cell + kLegendCellGap), top = y + row * kLegendRowHeight;
    FillSolidRect(p, QRect(left, top + kLegendBarTop, kLegendBarWidth, kLegendBarHeight), entries[i]->GetColor(true));
    p.setPen(ToQColor(kLegendTextColour));
    Text(p, entries[i]->GetName(), win::RectLTRB(left + kLegendTextLeft, top, left + cell, top + kLegendTextHeight),
         DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  }
}

// Draws the cursor pair of the current mode and, when the caller wants them, fills the rows for
// that mode only. Any mode other than kVertical is treated as horizontal.
void CGraphPainter::PaintCursors(QPainter& p, const CGraphData& data, const CGraphSettings& s,
                                 const CGraphCursors& cursors, const CGraphGeometry& g, CursorRows* rows) {
  const int bottom = g.client.bottom - g.client.top - CGraphGeometry::kBottomBand;
  const int xr = CGraphCursors::RightEdge(g);
  p.setFont(PointFont(s.fontFace, kTipPoints));
  p.setBrush(Qt::NoBrush);
  // Draws one handle with its letter and leaves the dash-dot-dot pen set in the painter. The
  // caller's drawLine must follow at once, before the next call changes the pen.
  auto handle = [&](const QRect& box, const QRect& letterBox, const QString& letter, COLORREF colour) {
    p.setPen(win::MakePen(PS_SOLID, 1, colour));
    // QRect::right() and bottom() name the last pixel inside the box, so 1 is added to get its
    // outer edges.
    Rectangle(p, win::RectLTRB(box.left(), box.top(), box.right() + 1, box.bottom() + 1));
    Text(p, letter, letterBox, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    QPen line = win::MakePen(PS_SOLID, kCursorPenWidth, colour);
    line.setStyle(Qt::DashDotDotLine);
    p.setPen(line);
  };
  if (cursors.mode == CGraphCursors::kVertical) {
    const int xs[2] = {cursors.AX(g), cursors.BX(g)};
    const QRect boxes[2] = {cursors.HandleA(g), cursors.HandleB(g)};
    const char* letters[2] = {"A", "B"};
    const COLORREF colours[2] = {kCursorAColour, kCursorBColour};
    for (int i = 0; i < 2; ++i) {
      const int x = xs[i];
      handle(boxes[i], win::RectLTRB(x - 4, g.tm + 3, x + 6, g.tm + CGraphCursors::kHandleHeight), letters[i],
             colours[i]);
      // The line begins below the handle, so it does not run through the letter.
      p.drawLine(x, g.tm + CGraphCursors::kHandleHeight, x, bottom);
    }
    if (rows) {
      rows->shown = true;
      rows->vertical = true;
      rows->timeRows = cursors.TimeRows(data, g, s.tipStyle);
    }
  } else {
    // B comes first here, so A is painted over it where the two meet; in vertical mode B is
    // painted last.
    const int ys[2] = {cursors.HBY(g), cursors.HAY(g)};
    const QRect boxes[2] = {cursors.HandleHB(g), cursors.HandleHA(g)};
    const char* letters[2] = {"B", "A"};
    const COLORREF colours[2] = {kCursorBColour, kCursorAColour};
    for (int i = 0; i < 2; ++i) {
      const int y = ys[i];
      handle(boxes[i], win::RectLTRB(xr - 10, y - 6, xr, y + 9), letters[i], colours[i]);
      // Ends where the handle at the right edge begins.
      p.drawLine(g.lm, y, xr - CGraphCursors::kSideHandleWidth, y);
    }
    if (rows) {
      rows->shown = true;
      rows->vertical = false;
      rows->valueRows = cursors.ValueRows(data, g);
    }
  }
}

void CGraphPainter::PaintTip(QPainter& p, const CGraphData& data, const CGraphSettings& s, const GraphPointer& ptr,
                             const CGraphGeometry& g) {
  int shownValues = 0;
  // Counted ahead of the drawing because the box height depends on it. Without a value to list,
  // the whole tip is skipped, markers and line included.
  for (const CCurve* c : data.Curves())
    if (c->IsShow() && c->IsShowValue()) ++shownValues;
  if (shownValues == 0) return;

  // Held to the end of the function, because the time pointer and the length are used down to the
  // last row. The order is the data lock first, then the sample lock of one curve at a time.
  auto lock = data.Lock();
  const CGraphData::Snapshot snap = data.SnapshotLocked();
  // Paint asked for the length before this lock was taken; with no samples there would be no
  // time[i] to read.
  if (snap.length < 1) return;
  const float* time = data.Time();
  const float t = g.TimeAt(ptr.mousePoint.x(), snap.view);
  // The mouse's x becomes a time, and the sample closest to it supplies the marker position and,
  // in sample style, the values.
  const int i = plot::NearestIndex(time, snap.length, t);
  const int sampleX = g.XPixel(time[i], snap.view);
  // In interpolated style the anchor follows the mouse, but at the first and last sample it stays
  // on that sample, so the line does not leave the data.
  const int anchor = (s.tipStyle || i == 0 || i == snap.length - 1) ? sampleX : ptr.mousePoint.x();
  const int w = s.tipBoxMode ? kTipWideWidth : kTipNarrowWidth;
  // Three values give 3 * 18 + 28 = 82 pixels.
  const int h = kTipRowHeight * shownValues + kTipHeaderHeight;
  int left = anchor + kTipGap;
  if (anchor + w + kTipGap > g.client.right - g.client.left - g.rm) left = anchor - w - kTipGap;
  const int right = left + w + kTipExtraWidth;
  // The box goes above the mouse unless it would cross the plot's top edge: at y 100 with height
  // 82 and a top margin of 28, top would be 10, so it moves below, to 108.
  int top = ptr.mousePoint.y() - h - kTipVerticalGap;
  if (top < g.tm) top = ptr.mousePoint.y() + kTipVerticalGap;

  p.setPen(win::MakePen(PS_SOLID, 1, s.gridColour));  // the outline
  p.setBrush(ToQColor(kTipFill));
  RoundRect(p, win::RectLTRB(left, top, right, top + h), kTipCorner, kTipCorner);
  p.setBrush(Qt::NoBrush);
  p.setFont(PointFont(s.fontFace, kTipPoints));
  p.setPen(ToQColor(s.textColour));
  // Matches the source of the values: the sample's own time, or the exact time under the mouse.
  const float headerTime = s.tipStyle ? time[i] : t;
  Text(p, QString::asprintf(" X:%0.3f", static_cast<double>(headerTime)),
       win::RectLTRB(left, top + kTipHeaderTop, right, top + kTipFirstRow), DT_LEFT | DT_BOTTOM | DT_SINGLELINE);

  // The rows start 23 pixels down, so of the 28 header pixels in h, 5 remain as a margin below the
  // last row.
  int rowTop = top + kTipFirstRow;
  for (const CCurve* c : data.Curves()) {
    if (!c->IsAllocated() || !c->IsShow()) continue;
    auto samplesLock = c->LockSamples();
    const float* v = c->Samples();
    if (!v) break;
    const CURVE_RANGE range = c->GetViewRange();
    const COLORREF colour = c->GetColor(true);
    // Marking comes before the IsShowValue test, so a visible curve is marked even when its value
    // is not listed.
    if (s.tipStyle) {
      const QPoint at = SamplePixel(g, snap.view, time, v, i, range);
      p.setPen(win::MakePen(PS_SOLID, 1, colour));
      // Four strokes of 5 pixels along the diagonals form a cross centred on the sample.
      for (int dx : {-1, 1})
        for (int dy : {-1, 1}) LineTo(p, at, at + QPoint(dx * kTipMarkerArm, dy * kTipMarkerArm));
    } else {
      p.setPen(win::MakePen(PS_SOLID, kTipLineWidth, kTipLineColour));
      LineTo(p, {anchor, g.tm}, {anchor, g.client.bottom - g.client.top - CGraphGeometry::kBottomBand});
    }
    if (!c->IsShowValue()) continue;
    const float value = s.tipStyle ? v[i] : plot::Interpolate(time, v, snap.length, t);
    p.setPen(ToQColor(colour));
    Text(p, QString(" %1:").arg(c->GetLabel()) + plot::FormatValue(value, c->GetDecimals()) + c->GetUnit(),
         win::RectLTRB(left, rowTop, right, rowTop + kTipRowHeight), DT_LEFT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
    // Advanced only after a row was written, so curves without a value leave no gap.
    rowTop += kTipRowHeight;
  }
}
