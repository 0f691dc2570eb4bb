/*
 * Draws a set of curves with grid, axes, titles and cursor readouts, and lets the mouse zoom them.
 * Values map to pixels through m_rcView, while m_rcPlot is the fixed window they are seen through;
 * zooming and scrolling only change the view rectangle. A paint runs in a set order: DrawGrid
 * records the line positions that DrawAxes labels, and DrawCurves stores the pixel position of
 * each point, which the readouts then search. The graph owns its curves, and m_mutex guards adding
 * points, deleting curves and the drawing of points.
 */
#include "mechkit/jadrgraph.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

#include "textbank/lanservices.h"
#include "winui/bmpwriter.h"
#include "winui/ctrlid.h"
#include "winui/drawtext.h"
#include "winui/fonts.h"
#include "winui/msgbox.h"

namespace {
constexpr int kTextTitle1 = 547;  // before the first title
constexpr int kTextTitle2 = 550;  // before the second title

constexpr int kEdgeInset = 5;  // px of the etched edge inside the client
constexpr int kPlotFrameWidth = 3;
constexpr int kCapHalf = 10;  // half the length of an axis's end caps
constexpr int kTickLength = 6;
constexpr int kLabelGap = 3;       // px between an axis's caps or ticks and its numbers, and before the next line
constexpr int kTitleRise = 18;     // px above the plot where the titles stand
constexpr int kLogGridLines = 10;  // per decade
constexpr int kReadoutWidth = 100;
constexpr int kReadoutRow = 15;
constexpr int kReadoutRound = 8;
constexpr int kCrossHalf = 5;
constexpr int kStopMarkExtra = 4;
constexpr int kCursorLineTop = 32;
constexpr int kCursorLineBottom = 20;
constexpr int kFontPoints = 9;
constexpr const char* kFontFace = "Arail";
constexpr const char* kUnableColourFormat = "Unable to retrieve colour format, width and height of bitmap";
constexpr const char* kUnableOpen = "Unable to open the file when saving bitmap";

QRect Q(const tagGraphRect& r) { return win::RectLTRB(r.left, r.top, r.right, r.bottom); }
QRect Box(int l, int t, int r, int b) { return win::RectLTRB(l, t, r, b); }
// Flips the three colour bytes and leaves the top byte alone: 0x0000FF becomes 0xFFFF00, and a
// second call gives the first colour back.
COLORREF Complement(COLORREF c) { return c ^ 0xFFFFFF; }
QFont GraphFont() { return win::MakeFont(win::PointsToHeight(kFontPoints), FW_NORMAL, kFontFace); }

}  // namespace

CJadrGraph::CJadrGraph(QWidget* parent) : QWidget(parent) {
  // Moves must arrive with no button held, because the readout and the cursor line follow the
  // pointer.
  setMouseTracking(true);
  setFocusPolicy(Qt::WheelFocus);
  setCursor(Qt::ArrowCursor);
  // Qt no longer clears the background, so DrawGrid has to fill the whole client area on each
  // paint or old pixels would stay.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CJadrGraph::~CJadrGraph() { RemoveAllCurves(); }

bool CJadrGraph::Create(const QRect& rect, QWidget* parent, int id) {
  setParent(parent);
  SetDlgCtrlID(this, id);
  setGeometry(rect);
  // setParent hides a widget, so it has to be shown again after the move to its new parent.
  show();
  return true;
}

// ---- curves ---------------------------------------------------------------------------------

int CJadrGraph::AddCurve(const QString& name, const QString& xName, const QString& yName, COLORREF colour, float yMin,
                         float yStep, float xMin, float xStep) {
  // The name is the key for GetCurve and RemoveCurve, so an empty or already used one is refused
  // with -1. Success returns the number of curves after the addition.
  if (name.isEmpty() || GetCurve(name)) return -1;
  m_arrCurves.push_back(new CJadrCurve(name, xName, yName, colour, yMin, yStep, xMin, xStep));
  // The graph's flag is copied to the curves so that the new one agrees with those already there.
  for (CJadrCurve* c : m_arrCurves) c->m_bShowCoordinate = m_bShowCoordinate ? 1 : 0;
  UpdateLayout();
  return CurveCount();
}

// Stores the value only. Its pixel position is worked out at the next DrawCurves, and no repaint
// is requested here.
int CJadrGraph::AddPoint(CJadrCurve* curve, float x, float y, bool stopMark) {
  if (!curve) return 0;
  std::lock_guard<std::mutex> lock(m_mutex);
  tagJadrPoint p;
  p.x = x;
  p.y = y;
  p.stopMark = stopMark;
  curve->m_points.push_back(p);
  return 1;
}

int CJadrGraph::AddPoints(CJadrCurve* curve, const double* x, const double* y, int n, int markAt) {
  if (!curve || !x || !y || n <= 0) return 0;
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<tagJadrPoint>& points = curve->m_points;
  const std::size_t at = points.size();
  points.resize(at + static_cast<std::size_t>(n));
  // Taken after the resize, which may move the whole array to new storage.
  tagJadrPoint* to = points.data() + at;
  for (int i = 0; i < n; ++i) {
    to[i].x = static_cast<float>(x[i]);
    to[i].y = static_cast<float>(y[i]);
  }
  // markAt counts within this batch, not within the curve: with 100 points stored, markAt 1 marks
  // element 101. An index outside the batch, such as -1, marks nothing.
  if (markAt >= 0 && markAt < n) to[markAt].stopMark = true;
  return n;
}

// The pointer stays the graph's property and is dead once the curve is removed. An unknown name
// gives null, which AddPoint and AddPoints accept and answer with 0.
CJadrCurve* CJadrGraph::GetCurve(const QString& name) const {
  for (CJadrCurve* c : m_arrCurves)
    if (c->m_strName == name) return c;
  return nullptr;
}

int CJadrGraph::RemoveCurve(const QString& name) {
  const auto it =
      std::find_if(m_arrCurves.begin(), m_arrCurves.end(), [&](CJadrCurve* c) { return c->m_strName == name; });
  if (it == m_arrCurves.end()) return 0;
  // The delete and the erase happen under one lock, so code that holds the mutex while walking
  // points never has its curve deleted under it. Axis room held by the curve is given back at the
  // next UpdateLayout.
  std::lock_guard<std::mutex> lock(m_mutex);
  delete *it;
  m_arrCurves.erase(it);
  return 1;
}

void CJadrGraph::RemoveAllCurves() {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (CJadrCurve* c : m_arrCurves) delete c;
  m_arrCurves.clear();
}

// ---- layout and view ------------------------------------------------------------------------------

void CJadrGraph::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  m_rcBase = {kMarginLeft, kMarginTop, width() - kMarginRight, height() - kMarginBottom};
  // A new size drops any zoom or scroll. Room for the axes is not taken off here; UpdateLayout
  // does that, starting from m_rcBase.
  m_rcPlot = m_rcView = m_rcSavedView = m_rcBase;
}

void CJadrGraph::UpdateLayout() {
  m_rcPlot = m_rcBase;
  // After ResetView the saved view already has axis room taken off. Widening it back to the base
  // edges keeps that room from being taken twice: with base left 40 and room 60, a saved left of
  // 100 returns to 40, and the loop below brings it to 100 again.
  m_rcSavedView.left = std::min(m_rcSavedView.left, m_rcBase.left);
  m_rcSavedView.bottom = std::max(m_rcSavedView.bottom, m_rcBase.bottom);
  m_rcView = m_rcSavedView;
  if (m_bShowAxes) {
    m_rcSavedView = m_rcView;
    for (const CJadrCurve* c : m_arrCurves) {
      if (!c->m_bVisible) continue;
      if (c->m_bShowXAxis) {
        m_rcPlot.bottom -= kAxisRoom;
        m_rcView.bottom -= kAxisRoom;
      }
      if (c->m_bShowYAxis) {
        // DrawAxes steps left by the same YAxisRoom result, so the two must see the same minimum,
        // step, name and divisions. Change one of these and the layout has to be redone for the
        // axes to fit.
        const int room = YAxisRoom(*c, m_nYDivisions);
        m_rcPlot.left += room;
        m_rcView.left += room;
      }
    }
  }
  if (!m_arrCurves.empty()) update();
}

void CJadrGraph::ResetView() {
  m_rcView = m_rcSavedView = m_rcPlot;
  update();
}

// Moves the view up by dy and left by dx, each direction judged by itself. A move is made only if
// the view still reaches past the plot on both sides, so an unzoomed view stays put. With the plot
// at 0 to 100 and the view at -50 to 150, dy 40 is taken, but dy 50 would put the bottom at
// exactly 100 and is refused.
void CJadrGraph::ScrollView(int dy, int dx) {
  tagGraphRect& v = m_rcView;
  const tagGraphRect& p = m_rcPlot;
  if (v.top - dy < p.top && v.bottom - dy > p.bottom) {
    v.top -= dy;
    v.bottom -= dy;
  }
  if (v.left - dx < p.left && v.right - dx > p.right) {
    v.left -= dx;
    v.right -= dx;
  }
  m_rcSavedView = m_rcView;
  update();
}

void CJadrGraph::SetShowCoordinate(bool flag) {
  m_bShowCoordinate = flag;
  for (CJadrCurve* c : m_arrCurves) c->m_bShowCoordinate = flag ? 1 : 0;
}

void CJadrGraph::SetTitle1(const QString& text, int para1, int para2) {
  m_strTitle1 = text;
  m_nTitle1Para1 = para1;
  m_nTitle1Para2 = para2;
}

void CJadrGraph::SetTitle2(const QString& text, int para1, int para2) {
  m_strTitle2 = text;
  m_nTitle2Para1 = para1;
  m_nTitle2Para2 = para2;
}

// The curve's minimum sits on the view's bottom edge and the full range is step times divisions,
// which must not be zero. With a view from 0 to 200, minimum 0, step 10 and 10 divisions, y 25
// gives 200 - 200 * 0.25 = 150. Callers drop non-finite values first, as converting those to int
// is undefined.
int CJadrGraph::PixelY(const CJadrCurve& c, float y) const {
  const tagGraphRect& v = m_rcView;
  const double range = static_cast<double>(c.m_fYStep) * m_nYDivisions;
  return static_cast<int>(v.bottom - (v.bottom - v.top) * ((y - c.m_fYMin) / range));
}

int CJadrGraph::PixelX(const CJadrCurve& c, float x) const {
  const tagGraphRect& v = m_rcView;
  if (m_nXScale == 0) {
    const double range = static_cast<double>(c.m_fXStep) * m_nXDivisions;
    return static_cast<int>((x - c.m_fXMin) / range * (v.right - v.left) + v.left);
  }
  if (x <= 0) return -1;  // no place on the log scale
  // The left edge stands for 1 and each division for one decade; the curve's own minimum and step
  // play no part. Over 400 px and 4 divisions, x 100 lands 2 * 100 = 200 px from the left, and
  // values below 1 fall left of the view.
  return static_cast<int>(std::log10(x) * (static_cast<double>(v.right - v.left) / m_nXDivisions)) + v.left;
}

// Raises a curve's minimum in one pass, by one step for each point found above the plot at that
// moment. With minimum 0, step 10, 10 divisions and no zoom, three points at 125 raise it to 10,
// 20 and then 30, while a single one raises it only to 10.
void CJadrGraph::FitYOrigin() {
  for (CJadrCurve* c : m_arrCurves) {
    if (!c->m_bVisible) continue;
    std::lock_guard<std::mutex> lock(m_mutex);
    // With a rising scale a larger value never lies lower: when the largest
    // value lies inside the plot, every point does and nothing moves.
    if (c->m_fYStep > 0 && m_nYDivisions > 0 && m_rcView.bottom > m_rcView.top) {
      float highest = -std::numeric_limits<float>::infinity();
      for (const tagJadrPoint& p : c->m_points)
        if (std::isfinite(p.y)) highest = std::max(highest, p.y);
      // With no finite value at all, highest is still minus infinity and the curve is left alone.
      if (!std::isfinite(highest) || PixelY(*c, highest) >= m_rcPlot.top) continue;
    }
    for (const tagJadrPoint& p : c->m_points) {
      if (!std::isfinite(p.y)) continue;
      if (PixelY(*c, p.y) < m_rcPlot.top) c->m_fYMin += c->m_fYStep;
    }
  }
}

// ---- painting -----------------------------------------------------------------------------------

void CJadrGraph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  CTuneDC dc(&p, m_pRecording);
  Draw(dc);
}

// The order matters twice: later parts paint over earlier ones, and the readouts need the pixel
// positions that DrawCurves has just stored. Without curves the empty grid is all there is.
void CJadrGraph::Draw(CTuneDC& dc) {
  DrawGrid(dc);
  if (m_arrCurves.empty()) return;
  DrawTitles(dc);
  DrawAxes(dc);
  DrawCurves(dc);
  DrawCursorCoordinates(dc);
  DrawCursorLine(dc);
  DrawZoomRect(dc);
}

// Differs from Draw by leaving out the titles, cursor line and zoom rectangle, and by giving each
// curve a box beside its own point instead of one shared box at the cursor.
void CJadrGraph::DrawPicture(CTuneDC& dc) {
  DrawGrid(dc);
  DrawAxes(dc);
  DrawCurves(dc);
  DrawCurveCoordinates(dc);
}

void CJadrGraph::DrawGrid(CTuneDC& dc) {
  const QRect client = rect();
  dc.FillSolidRect(client, m_crBack);
  dc.EtchedEdge(client.adjusted(kEdgeInset, kEdgeInset, -kEdgeInset, -kEdgeInset));
  dc.SelectPen(PS_SOLID, kPlotFrameWidth, m_crGrid);
  dc.SelectBrush(m_crBack);
  dc.Rectangle(Q(m_rcPlot));
  dc.SelectPen(PS_DOT, 1, m_crGrid);
  const tagGraphRect& v = m_rcView;
  const tagGraphRect& p = m_rcPlot;
  // The lists are rebuilt even when the grid is hidden, since DrawAxes places its ticks and
  // numbers by them.
  m_vGridLines.clear();
  for (int i = 1; i < m_nXDivisions; ++i) {
    const int x = v.left + static_cast<int>(i * (static_cast<double>(v.right - v.left) / m_nXDivisions));
    m_vGridLines.push_back({x, v.top, x, v.bottom});
    if (m_bShowGrid) {
      // When zoomed, a line outside the plot is pulled onto its border instead of being drawn over
      // the axes.
      const int cx = std::clamp(x, p.left, p.right);
      dc.Line(QPoint(cx, std::max(v.top, p.top)), QPoint(cx, std::min(v.bottom, p.bottom)));
    }
  }
  if (m_nXScale == 1 && m_bShowGrid) DrawLogGrid(dc);
  m_hGridLines.clear();
  for (int i = 1; i < m_nYDivisions; ++i) {
    const int y = v.top + static_cast<int>(i * (static_cast<double>(v.bottom - v.top) / m_nYDivisions));
    m_hGridLines.push_back({v.left, y, v.right, y});
    if (m_bShowGrid) {
      const int cy = std::clamp(y, p.top, p.bottom);
      dc.Line(QPoint(std::max(v.left, p.left), cy), QPoint(std::min(v.right, p.right), cy));
    }
  }
}

void CJadrGraph::DrawLogGrid(CTuneDC& dc) {
  const tagGraphRect& v = m_rcView;
  const tagGraphRect& p = m_rcPlot;
  const double decade = static_cast<double>(v.right - v.left) / m_nXDivisions;
  for (int d = 0; d < m_nXDivisions; ++d) {
    for (int j = 0; j < kLogGridLines; ++j) {
      // Lines stand at 1 to 10 times the start of each decade: with 100 px per decade, the line
      // for 2 is 30 px in. The tenth falls on the first line of the next decade.
      const int x = static_cast<int>((std::log10(j + 1.0) + d) * decade) + v.left;
      if (x > p.left && x < p.right) dc.Line(QPoint(x, p.top), QPoint(x, p.bottom));
    }
  }
}

void CJadrGraph::DrawTitles(CTuneDC& dc) {
  dc.SelectFont(GraphFont());
  const tagGraphRect& p = m_rcPlot;
  const int middle = (p.left + p.right) / 2;
  auto title = [](int number, const QString& text, int a, int b) {
    // Each arg call fills the lowest numbered marker still left, so the title must go in first and
    // the two numbers after it.
    return LanText(number) + LanText(59600).arg(text).arg(a).arg(b);
  };
  if (!m_strTitle1.isEmpty()) {
    dc.SetTextColor(kTitle1Colour);
    dc.DrawText(title(kTextTitle1, m_strTitle1, m_nTitle1Para1, m_nTitle1Para2),
                Box(p.left + 20, p.top - kTitleRise, middle, p.bottom), DT_LEFT | DT_TOP);
  }
  if (!m_strTitle2.isEmpty()) {
    dc.SetTextColor(kTitle2Colour);
    dc.DrawText(title(kTextTitle2, m_strTitle2, m_nTitle2Para1, m_nTitle2Para2),
                Box(middle, p.top - kTitleRise, p.right, p.bottom), DT_LEFT | DT_TOP);
  }
}

// Returns the widest of three needs: the fixed minimum, the numbers with their gaps and caps, and
// half the name. Numbers 20 px wide need 10 + 3 + 20 + 3 + 10 = 46, and a 50 px name needs 25 + 3
// + 10 = 38, so the numbers decide unless kAxisRoom is larger.
int CJadrGraph::YAxisRoom(const CJadrCurve& c, int divisions) {
  const QFontMetrics fm(GraphFont());
  int widest = 0;
  for (int n = 0; n <= divisions; ++n)
    widest = std::max(
        widest, fm.horizontalAdvance(QString::asprintf("%0.0f", c.m_fYMin + n * static_cast<double>(c.m_fYStep))));
  // The name stands centred over the line: half of it on each side.
  const int name = fm.horizontalAdvance(c.m_strYName) / 2 + kLabelGap;
  // Its caps and its numbers, then a gap and the next axis's caps.
  return std::max({kAxisRoom, kCapHalf + kLabelGap + widest + kLabelGap + kCapHalf, name + kCapHalf});
}

QString CJadrGraph::FormatLogLabel(double x) {
  // The small addend lets a power of ten that came out a hair under 1000 still count as 1000, so
  // it reads 1k. 100 stays 100 and 10000 becomes 10k.
  if ((x + 0.00001) / 1000 >= 1) return QString::asprintf("%0.0fk", x / 1000);
  return QString::asprintf("%0.0f", x);
}

// Must run after DrawGrid in the same pass, because the inner ticks use its line lists. Y axes are
// stacked leftwards and X axes downwards, in curve order.
void CJadrGraph::DrawAxes(CTuneDC& dc) {
  if (!m_bShowAxes) return;
  const tagGraphRect& p = m_rcPlot;
  const tagGraphRect& v = m_rcView;
  dc.SelectFont(GraphFont());
  int xAxes = 0;
  int yAxisX = p.left;  // the line of the last Y axis drawn (the plot's edge at first)
  for (const CJadrCurve* c : m_arrCurves) {
    if (!c->m_bVisible) continue;
    dc.SelectPen(PS_SOLID, 1, c->m_crColor);
    dc.SetTextColor(c->m_crColor);
    if (c->m_bShowYAxis) {
      // Each axis in a room of its own, its numbers right of its caps and
      // ticks and left of the next axis: no line crosses a number.
      const int x = yAxisX - YAxisRoom(*c, m_nYDivisions);
      yAxisX = x;
      const int labelLeft = x + kCapHalf + kLabelGap;
      dc.Line(QPoint(x, p.top), QPoint(x, p.bottom));
      dc.Line(QPoint(x - kCapHalf, p.top), QPoint(x + kCapHalf, p.top));
      dc.Line(QPoint(x - kCapHalf, p.bottom), QPoint(x + kCapHalf, p.bottom));
      dc.DrawText(c->m_strYName, Box(x - 25, p.top - 26, x + 25, p.top), DT_CENTER | DT_SINGLELINE);
      for (int n = 0; n <= m_nYDivisions; ++n) {
        const QString label = QString::asprintf("%0.0f", c->m_fYMin + n * static_cast<double>(c->m_fYStep));
        if (n == 0) {
          // The end numbers belong to the view's edges, so each is left out once zooming has
          // pushed its edge beyond the plot.
          if (v.bottom <= p.bottom)
            dc.DrawText(label, Box(labelLeft, v.bottom, labelLeft + 48, v.bottom + 12), DT_LEFT | DT_SINGLELINE);
        } else if (n == m_nYDivisions) {
          if (v.top >= p.top)
            dc.DrawText(label, Box(labelLeft, v.top - 12, labelLeft + 48, v.top), DT_LEFT | DT_SINGLELINE);
        } else {
          // Horizontal lines are stored from the top down while values count from the bottom up.
          // With 10 divisions, n 1 is index 8, the last and lowest of the nine lines.
          const int line = m_nYDivisions - n - 1;
          if (line < 0 || line >= static_cast<int>(m_hGridLines.size())) continue;
          const int y = m_hGridLines[static_cast<std::size_t>(line)].y1;
          if (y < p.top || y > p.bottom) continue;
          dc.Line(QPoint(x, y), QPoint(x + kTickLength, y));
          dc.DrawText(label, Box(labelLeft, y - 12, labelLeft + 48, y), DT_LEFT | DT_SINGLELINE);
        }
      }
    }
    if (c->m_bShowXAxis) {
      const int y = p.bottom + kAxisRoom * ++xAxes;
      dc.Line(QPoint(p.left, y), QPoint(p.right, y));
      dc.Line(QPoint(p.left, y - kCapHalf), QPoint(p.left, y + kCapHalf));
      dc.Line(QPoint(p.right, y - kCapHalf), QPoint(p.right, y + kCapHalf));
      dc.DrawText(c->m_strXName, Box(p.left - 50, y - 10, p.left - 5, y + 10), DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
      // Any other scale gets the axis line, caps and name but no numbers.
      if (m_nXScale != 0 && m_nXScale != 1) continue;
      for (int n = 0; n <= m_nXDivisions; ++n) {
        const QString label = m_nXScale == 0
                                  ? QString::asprintf("%0.0f", c->m_fXMin + n * static_cast<double>(c->m_fXStep))
                                  : (n == 0 ? QString("1") : FormatLogLabel(std::pow(10.0, n)));
        // The numbers stand above the caps and ticks, clear of them.
        const int labelBottom = y - kCapHalf - kLabelGap;
        if (n == 0) {
          if (v.left >= p.left)
            dc.DrawText(label, Box(v.left - 50, labelBottom - 12, v.left + 50, labelBottom), DT_CENTER | DT_SINGLELINE);
        } else if (n == m_nXDivisions) {
          if (v.right <= p.right)
            dc.DrawText(label, Box(v.right - 50, labelBottom - 12, v.right + 50, labelBottom),
                        DT_CENTER | DT_SINGLELINE);
        } else {
          // Vertical lines are stored from left to right starting at division 1, so division n has
          // index n - 1.
          const std::size_t line = static_cast<std::size_t>(n - 1);
          if (line >= m_vGridLines.size()) continue;
          const int x = m_vGridLines[line].x1;
          if (x < p.left || x > p.right) continue;
          dc.Line(QPoint(x, y), QPoint(x, y - kTickLength));
          dc.DrawText(label, Box(x - 25, labelBottom - 12, x + 25, labelBottom), DT_CENTER | DT_SINGLELINE);
        }
      }
    }
  }
}

void CJadrGraph::DrawCurves(CTuneDC& dc) {
  const tagGraphRect& p = m_rcPlot;
  // Collects joined points so that each unbroken stretch is drawn with a single Polyline call.
  std::vector<QPoint> run;
  std::vector<QPoint> marks;
  for (CJadrCurve* c : m_arrCurves) {
    if (!c->m_bVisible) continue;
    dc.SelectPen(PS_SOLID, 1, c->m_crColor);
    // Held for one curve at a time, so a thread that adds points need not wait for the whole graph
    // to be drawn.
    std::lock_guard<std::mutex> lock(m_mutex);
    run.clear();
    marks.clear();
    bool first = true;
    for (tagJadrPoint& pt : c->m_points) {
      if (!std::isfinite(pt.x) || !std::isfinite(pt.y) || (m_nXScale == 1 && pt.x <= 0)) {
        pt.px = pt.py = -1;  // no place for it: not drawn, the pen stays
        continue;
      }
      if (m_nXScale == 0 || m_nXScale == 1) pt.px = PixelX(*c, pt.x);  // another scale leaves x as it was
      pt.py = PixelY(*c, pt.y);
      const bool inside = pt.px > p.left && pt.px < p.right && pt.py > p.top && pt.py < p.bottom;
      if (first || !inside) {
        if (!first && run.size() >= 2) dc.Polyline(run);
        // A point outside ends the stretch before it and starts a new one from its place on the
        // border. For A and B inside, C outside and D inside, A to B is drawn, then the clamped C
        // to D. Several outside points in a row draw nothing, as the run never grows past one.
        run.assign(1, QPoint(std::clamp(pt.px, p.left, p.right), std::clamp(pt.py, p.top, p.bottom)));
      } else {
        run.emplace_back(pt.px, pt.py);
      }
      // run.back() is the position just stored for this point. The first point may be marked even
      // when it lies outside, at its clamped place; later ones only when inside.
      if ((first || inside) && pt.stopMark && m_bShowStopMark) marks.push_back(run.back());
      first = false;
    }
    if (run.size() >= 2) dc.Polyline(run);
    if (!marks.empty()) {
      const COLORREF mark = Complement(c->m_crColor);
      const int r = c->m_nMarkSize + kStopMarkExtra;
      // Marks come after the line so that they lie on top of it. A mark size of 2 gives a radius
      // of 2 + 4 = 6 px.
      dc.SelectPen(PS_SOLID, 1, mark);
      dc.SelectBrush(mark);
      for (const QPoint& m : marks) dc.Ellipse(Box(m.x() - r, m.y() - r, m.x() + r + 1, m.y() + r + 1));
    }
  }
}

// Puts one box at the cursor with the x value and a row for each visible curve that has a point
// there. The cross marks only the last such curve's point.
void CJadrGraph::DrawCursorCoordinates(CTuneDC& dc) {
  std::vector<std::pair<const CJadrCurve*, tagJadrPoint>> found;
  tagJadrPoint point;
  for (const CJadrCurve* c : m_arrCurves) {
    if (!c->m_bVisible || !c->m_bShowCoordinate) continue;
    if (c->FindPointAt(m_ptCursor.x(), point)) found.emplace_back(c, point);
  }
  if (found.empty()) return;
  const tagJadrPoint& last = found.back().second;
  dc.SelectPen(PS_SOLID, 1, m_crBack);
  dc.Line(QPoint(last.px - kCrossHalf, last.py - kCrossHalf), QPoint(last.px + kCrossHalf, last.py + kCrossHalf));
  dc.Line(QPoint(last.px + kCrossHalf, last.py - kCrossHalf), QPoint(last.px - kCrossHalf, last.py + kCrossHalf));
  const int k = static_cast<int>(found.size());
  // The box flips to the cursor's left when it would pass the plot's right edge: with the edge at
  // 500 and the cursor at 450, 550 is too far, so it starts at 350.
  const int left = m_ptCursor.x() + kReadoutWidth > m_rcPlot.right ? m_ptCursor.x() - kReadoutWidth : m_ptCursor.x();
  const int bottom = m_ptCursor.y();
  // One row per curve plus one for x: two curves give 3 * 15 + 3 = 48 px, measured upwards from
  // the cursor.
  const int height = (k + 1) * kReadoutRow + 3;
  dc.SelectBrush(Complement(m_crBack));
  dc.RoundRect(Box(left, bottom - height, left + kReadoutWidth, bottom), kReadoutRound, kReadoutRound);
  dc.SelectFont(GraphFont());
  const int half = left + kReadoutWidth / 2;
  // Rows count from the bottom up, so row 0, the x value, is lowest and the curves stand above it.
  auto row = [&](int i, const QString& name, double value, COLORREF colour) {
    const int b = bottom - kReadoutRow * i;
    dc.SetTextColor(colour);
    dc.DrawText(name + ":", Box(left, b - kReadoutRow, half, b), DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
    dc.DrawText(QString::asprintf("%0.1f", value), Box(half, b - kReadoutRow, left + kReadoutWidth, b),
                DT_LEFT | DT_SINGLELINE | DT_VCENTER);
  };
  row(0, found.front().first->m_strXName, found.front().second.x, found.front().first->m_crColor);
  for (int i = 0; i < k; ++i)
    row(i + 1, found[static_cast<std::size_t>(i)].first->m_strYName, found[static_cast<std::size_t>(i)].second.y,
        found[static_cast<std::size_t>(i)].first->m_crColor);
}

void CJadrGraph::DrawCurveCoordinates(CTuneDC& dc) {
  tagJadrPoint p;
  dc.SelectFont(GraphFont());
  for (const CJadrCurve* c : m_arrCurves) {
    if (!c->m_bShowCoordinate || !c->FindPointAt(m_ptCursor.x(), p)) continue;
    dc.SelectPen(PS_SOLID, 1, c->m_crColor);
    dc.Line(QPoint(p.px - kCrossHalf, p.py - kCrossHalf), QPoint(p.px + kCrossHalf, p.py + kCrossHalf));
    dc.Line(QPoint(p.px + kCrossHalf, p.py - kCrossHalf), QPoint(p.px - kCrossHalf, p.py + kCrossHalf));
    dc.SelectBrush(Complement(m_crBack));
    // The box holds two 15 px rows with its lower left corner on the point, y above x.
    dc.RoundRect(Box(p.px, p.py - 30, p.px + kReadoutWidth, p.py), kReadoutRound, kReadoutRound);
    dc.SetTextColor(c->m_crColor);
    dc.DrawText(c->m_strYName + ":" + QString::asprintf("%0.1f", p.y),
                Box(p.px, p.py - 30, p.px + kReadoutWidth, p.py - 15), DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    dc.DrawText(c->m_strXName + ":" + QString::asprintf("%0.1f", p.x), Box(p.px, p.py - 15, p.px + kReadoutWidth, p.py),
                DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  }
}

void CJadrGraph::DrawCursorLine(CTuneDC& dc) {
  tagJadrPoint p;
  for (const CJadrCurve* c : m_arrCurves) {
    if (!c->m_bShowCoordinate || !c->FindPointAt(m_ptCursor.x(), p)) continue;
    dc.SelectPen(PS_SOLID, 1, kCursorLineColour);
    dc.Line(QPoint(m_ptCursor.x(), kCursorLineTop), QPoint(m_ptCursor.x(), height() - kCursorLineBottom));
    // One line serves all curves, so the first curve with a point near the cursor settles it.
    return;
  }
}

void CJadrGraph::DrawZoomRect(CTuneDC& dc) {
  if (!m_bDragging) return;
  dc.SelectPen(PS_SOLID, 1, Complement(m_crBack));
  dc.SelectHollowBrush();
  const QPoint a = m_ptDragStart, b = m_ptCursor;
  // The drag may run in any direction, so the corners are sorted before the rectangle is built.
  dc.Rectangle(Box(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

// ---- the mouse ------------------------------------------------------------------------------------

bool CJadrGraph::InPlot(QPoint pt) const {
  return pt.x() > m_rcPlot.left && pt.x() < m_rcPlot.right && pt.y() > m_rcPlot.top && pt.y() < m_rcPlot.bottom;
}

void CJadrGraph::mouseMoveEvent(QMouseEvent* e) {
  // Moving over the graph is enough to take the keyboard focus; no click is needed.
  setFocus();
  if (!m_arrCurves.empty()) {
    m_ptCursor = e->position().toPoint();
    update();
  }
  QWidget::mouseMoveEvent(e);
}

void CJadrGraph::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    m_bDragging = true;
    m_ptDragStart = e->position().toPoint();
  } else if (e->button() == Qt::RightButton) {
    // A right click does the same as ResetView: the view becomes the plot again, and the saved
    // view with it.
    m_rcView = m_rcSavedView = m_rcPlot;
    update();
  }
  QWidget::mousePressEvent(e);
}

void CJadrGraph::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && m_bDragging) {
    // Cleared before the repaint, so DrawZoomRect no longer draws the rectangle.
    m_bDragging = false;
    const QPoint s = m_ptDragStart, end = e->position().toPoint();
    const bool endFirst = end.x() < s.x() || end.y() < s.y();
    ZoomToRect(endFirst ? end : s, endFirst ? s : end);
    update();
    QWidget::mouseReleaseEvent(e);
  }
}

void CJadrGraph::wheelEvent(QWheelEvent* e) {
  if (!m_arrCurves.empty()) {
    // WheelZoom centres on m_ptCursor, so the position has to be stored first.
    m_ptCursor = e->position().toPoint();
    WheelZoom(e->angleDelta().y() > 0);
  }
  // Accepting the event keeps the wheel from also scrolling a parent widget.
  e->accept();
}

// Enlarges the view until the dragged rectangle fills the plot. From an unzoomed view 0 to 400,
// dragging from 100 to 200 gives a factor of 4: the right edge grows to 1600, then both edges move
// left by 4 * 100, giving -400 to 1200, where 100 lands on 0 and 200 on 400. m_rcSavedView is not
// touched, so UpdateLayout goes back to the last saved view.
void CJadrGraph::ZoomToRect(QPoint anchor, QPoint other) {
  const int dx = other.x() - anchor.x(), dy = other.y() - anchor.y();
  // A plain click, or a drag along a straight line, has no area; it would also divide by zero
  // below.
  if (dx == 0 || dy == 0) return;
  const tagGraphRect& p = m_rcPlot;
  tagGraphRect& v = m_rcView;
  const double fy = std::max(1.0, static_cast<double>(p.bottom - p.top) / std::abs(dy));
  const double fx = std::max(1.0, static_cast<double>(p.right - p.left) / std::abs(dx));
  v.bottom += static_cast<int>((v.bottom - v.top) * (fy - 1));
  v.right += static_cast<int>((v.right - v.left) * (fx - 1));
  const int oy = static_cast<int>(fy * (anchor.y() - p.top));
  const int ox = static_cast<int>(fx * (anchor.x() - p.left));
  v.top -= oy;
  v.bottom -= oy;
  v.left -= ox;
  v.right -= ox;
}

void CJadrGraph::WheelZoom(bool in) {
  // Passing this test also proves that the plot has a width and height, which are divided by
  // below.
  if (!InPlot(m_ptCursor)) return;
  const double s = in ? m_fWheelStep : -m_fWheelStep;
  const tagGraphRect& p = m_rcPlot;
  tagGraphRect& v = m_rcView;
  const double w = p.right - p.left, h = p.bottom - p.top;
  // The growth is shared out by the cursor's place, which keeps the value under it still. On an
  // unzoomed plot 0 to 400 with the cursor at 100 and a step of 0.25, the right edge gains 75 and
  // the left 25, and 100 stays at -25 + 500 * 0.25 = 100.
  const double rl = (m_ptCursor.x() - p.left) / w, rr = (p.right - m_ptCursor.x()) / w;
  const double rt = (m_ptCursor.y() - p.top) / h, rb = (p.bottom - m_ptCursor.y()) / h;
  // Zoom axis 0 stretches only the width, 1 only the height and 2 both.
  if (m_nZoomAxis == 0 || m_nZoomAxis == 2) {
    v.right += static_cast<int>(rr * s * w);
    v.left -= static_cast<int>(rl * s * w);
  }
  if (m_nZoomAxis == 1 || m_nZoomAxis == 2) {
    v.top -= static_cast<int>(rt * s * h);
    v.bottom += static_cast<int>(rb * s * h);
  }
  // The view must always cover the plot, so zooming out stops at the plot's own edges.
  v.right = std::max(v.right, p.right);
  v.left = std::min(v.left, p.left);
  v.top = std::min(v.top, p.top);
  v.bottom = std::max(v.bottom, p.bottom);
  m_rcSavedView = m_rcView;
  update();
}

// ---- the picture -----------------------------------------------------------------------------------

bool CJadrGraph::SaveAsBmp(const QString& path) {
  // Shows the message and returns false, so a caller can report and leave in one statement.
  auto fail = [this](const char* text) {
    CMessageBoxService::Instance()->Show(this, QString::fromLatin1(text), QString(), MB_OK | MB_ICONERROR);
    return false;
  };
  // An image without width or height could not be painted on, so this is settled before one is
  // made.
  if (width() <= 0 || height() <= 0) return fail(kUnableColourFormat);
  QImage image(size(), QImage::Format_RGB32);
  {
    // The inner block ends the painter before the image is written, so that all drawing is
    // finished by then.
    QPainter painter(&image);
    CTuneDC dc(&painter, nullptr);
    DrawPicture(dc);
  }
  update();  // the picture is also shown on the window
  QString error;
  if (!win::SaveBmp32(image, path, &error)) return fail(kUnableOpen);
  return true;
}
