/*
 * Draws the curves over one shared x axis and lets the mouse zoom, pan and read values. Curves are
 * created first, SetCurDataLen then fixes the x positions from xStep, and AutoRange pads each
 * curve to that length and picks its Y range. A paint computes the margins, draws scales and plot
 * into separate images and joins them; the pixel conversions and hit tests use those same margins.
 * Mouse handlers change just the view ranges or the drag state and ask for a repaint, while the
 * home ranges hold what a right click returns to.
 */
#include "fftgraph.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "fft/plotmath.h"
#include "textbank/lanservices.h"
#include "winui/colors.h"
#include "winui/ctrlid.h"
#include "winui/drawtext.h"
#include "winui/fonts.h"
#include "winui/gdi.h"

namespace {

QString kNoName() { return LanText(59900); }
const QString kFace = QString::fromUtf8("宋体");
constexpr int kMaxXCount = 600000;
constexpr int kGridCount = 10;
constexpr int kScaleWidth = CFFTGraph::kScaleWidth;
constexpr int kScaleLeft = 5;
constexpr int kScaleRightInset = 4;
constexpr int kScaleMargin = 10;
constexpr int kSideMargin = 50;
constexpr int kBaseTop = 10;
constexpr int kNoLegendTop = 20;
constexpr int kLegendRow = 18;
constexpr int kLegendMax = 8;
constexpr int kLegendPerRow = 4;
constexpr int kLabelPoints = 9;
constexpr int kLegendPoints = 8;
constexpr int kTipPoints = 10;
constexpr COLORREF kFrameColour = 0x646464;
constexpr COLORREF kTextColour = 0xFFFFFF;
constexpr COLORREF kBandColour = 0x00FF00;
constexpr COLORREF kTipFill = 0x827864;
constexpr int kTipWidth = 145;
constexpr int kTipGap = 10;
constexpr int kMinSelection = 20;
constexpr int kMinZoomSteps = 5;
constexpr float kMinValueSpan = 0.099975f;
constexpr int kMaxDrawn = 1000;  // markers: at most about 1000 a curve

QFont Font(int points) { return win::MakeFont(win::PointsToHeight(points), FW_NORMAL, kFace); }

// The value text of a scale that fits `width` pixels: the scale's format
// while it fits, then without decimals, then the shortest exponent form
// that fits (never a number cut at its edge).
QString FittedValue(const QFontMetrics& fm, float value, int decimals, int width) {
  QString text = plot::FormatValue(value, decimals);
  if (fm.horizontalAdvance(text) <= width) return text;
  text = QString::number(static_cast<double>(value), 'f', 0);
  if (fm.horizontalAdvance(text) <= width) return text;
  // Tries 4, 3 and then 2 significant digits: 1234567 becomes 1.235e+06, 1.23e+06 and 1.2e+06. The
  // last form is returned even if it is still too wide.
  for (int digits = 4; digits > 1; --digits) {
    text = QString::number(static_cast<double>(value), 'g', digits);
    if (fm.horizontalAdvance(text) <= width) return text;
  }
  return text;
}
// DT_NOPREFIX keeps an ampersand in a curve name as a plain character instead of an underline
// mark.
void Text(QPainter& p, const QString& text, QRect rc, UINT format) { DrawText(p, text, rc, format | DT_NOPREFIX); }

}  // namespace

QFont CFFTGraph::LabelFont() { return Font(kLabelPoints); }

CFFTGraph::CFFTGraph() {
  // paintEvent fills the whole widget itself, so Qt need not erase it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, moves would arrive just while a button is held, and the value tip could not
  // follow the pointer.
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
}

CFFTGraph::~CFFTGraph() = default;

bool CFFTGraph::Create(QWidget* parent, const QRect& rect, int id) {
  if (!parent) return false;
  setParent(parent);
  setGeometry(rect);
  SetDlgCtrlID(this, id);
  unsetCursor();
  // Needed after setParent, which leaves a widget hidden.
  show();
  return true;
}

// The graph owns the curve. The returned pointer stays valid when more curves are added, because
// the vector holds unique_ptrs and not the curves themselves. An empty name is replaced in the
// caller's string too.
CFFTCurve* CFFTGraph::CreateNewCurve(QString& name) {
  if (name.isEmpty()) name = kNoName();
  curves_.push_back(std::make_unique<CFFTCurve>());
  curves_.back()->SetName(name);
  return curves_.back().get();
}

CFFTCurve* CFFTGraph::GetCurve(int index) const {
  if (index < 0 || index >= GetCurveCount()) return nullptr;
  return curves_[static_cast<std::size_t>(index)].get();
}

// Sets the number of x positions shared by the curves. A count below 0 or above 600000 becomes 0,
// which leaves nothing to draw. The positions are computed here once, so a later change of xStep
// needs another call.
void CFFTGraph::SetCurDataLen(int n) {
  xCount_ = (n > kMaxXCount || n < 0) ? 0 : n;
  xValues_.resize(static_cast<std::size_t>(xCount_));
  for (int i = 0; i < xCount_; ++i) xValues_[static_cast<std::size_t>(i)] = static_cast<float>(i) * xStep;
  AutoXRange();
}

// Shows the last xWindow steps up to the final position: 513 positions, a window of 512 and a step
// of 2 give 1024 down to 0. View and home are set alike, so earlier zooming and panning of the
// axis is dropped.
void CFFTGraph::AutoXRange() {
  xViewMax_ = xCount_ == 0 ? 0.0f : static_cast<float>(xCount_ - 1) * xStep;
  xViewMin_ = xViewMax_ - xStep * static_cast<float>(xWindow);
  xHomeMax_ = xViewMax_;
  xHomeMin_ = xViewMin_;
}

void CFFTGraph::AutoRange(int index) {
  CFFTCurve* c = GetCurve(index);
  if (xCount_ < 1 || !c) return;
  // Must come before GetData: the scan below reads xCount_ values through a bare pointer, and the
  // curve may have fewer.
  c->PadTo(xCount_);  // positions without a value of their own read 0
  float mn = 0.0f, mx = 0.0f;
  if (!plot::RunMinMax(c->GetData(), 0, xCount_ - 1, mn, mx)) mn = mx = 0.0f;
  const plot::Range r = plot::CenteredRange(mn, mx);
  c->SetViewRange(r.max, r.min);
  c->SetRange(r.max, r.min);
  update();
}

void CFFTGraph::Restore() {
  // Computes the axis anew instead of copying the home range, because PanX may have moved that
  // range.
  AutoXRange();
  for (auto& c : curves_) c->RestoreViewRange();
  update();
}

// --- geometry ---------------------------------------------------------------------

bool CFFTGraph::InPlot(const QPoint& p) const {
  return p.x() >= lm_ && p.x() < width_ - rm_ && p.y() >= tm_ && p.y() < height_ - kBottomBand;
}

bool CFFTGraph::InClient(const QPoint& p, int shrink) const {
  return p.x() >= shrink && p.x() < width_ - shrink && p.y() >= shrink && p.y() < height_ - shrink;
}

// Returns 0 for a plot without width. XPixel divides by this result, so DrawCurves gives up on
// such a plot before converting anything.
float CFFTGraph::XUnitsPerPixel() const {
  const int pw = PlotWidth();
  return pw == 0 ? 0.0f : (xViewMax_ - xViewMin_) / static_cast<float>(pw);
}

int CFFTGraph::XPixel(float x) const { return lm_ + plot::TruncPixel((x - xViewMin_) / XUnitsPerPixel()); }

// Counts pixels down from the top of the plot, each curve by its own view range. With a range of
// 200 to -200 over 400 pixels, the value 100 lies 100 pixels below tm_.
int CFFTGraph::YPixel(const CFFTCurve& c, float v) const {
  const FFT_RANGE r = c.GetViewRange();
  const float ys = (r.max - r.min) / static_cast<float>(PlotHeight());
  return tm_ + plot::TruncPixel((r.max - v) / ys);
}

// Turns a negative search result into 0. That is a valid index just when there are positions, so
// callers check xCount_ first.
int CFFTGraph::NearestIndex(float x) const { return std::max(0, plot::NearestIndex(xValues_.data(), xCount_, x)); }

// Takes the first curves that want a scale, in order of creation, up to kMaxScales. Layout and
// PaintBackground both use this list, so the margins match the columns drawn.
std::vector<const CFFTCurve*> CFFTGraph::ScaleCurves() const {
  std::vector<const CFFTCurve*> out;
  for (const auto& c : curves_)
    if (c->IsShowYScale() && static_cast<int>(out.size()) < kMaxScales) out.push_back(c.get());
  return out;
}

std::vector<const CFFTCurve*> CFFTGraph::LegendCurves() const {
  std::vector<const CFFTCurve*> out;
  for (const auto& c : curves_)
    if (c->GetShowLegend() == 1 && static_cast<int>(out.size()) < kLegendMax) out.push_back(c.get());
  return out;
}

void CFFTGraph::Layout() {
  const int n = static_cast<int>(ScaleCurves().size());
  // The left side gets the odd column: three scales give two columns on the left and one on the
  // right. A side without scales keeps a margin of 50.
  lm_ = n == 0 ? kSideMargin : (n + 1) / 2 * kScaleWidth + kScaleMargin;
  rm_ = n > 1 ? n / 2 * kScaleWidth + kScaleMargin : kSideMargin;
  if (!showLegend) {
    tm_ = kNoLegendTop;
    return;
  }
  const int listed = static_cast<int>(LegendCurves().size());
  const int rows = listed == 0 ? 0 : (listed > kLegendPerRow ? 2 : 1);
  // Five listed curves need two rows, so the plot starts at 10 + 2 * 18 = 46.
  tm_ = kBaseTop + rows * kLegendRow;
}

// --- painting ---------------------------------------------------------------------

void CFFTGraph::resizeEvent(QResizeEvent*) {
  width_ = width();
  height_ = std::max(0, height() - kBottomGap);
  update();
}

void CFFTGraph::paintEvent(QPaintEvent*) {
  // At least 1 x 1, since a painter cannot work on an empty image.
  const QSize size(std::max(1, width_), std::max(1, height_));
  if (background_.size() != size) background_ = QImage(size, QImage::Format_RGB32);
  if (plot_.size() != size) plot_ = QImage(size, QImage::Format_RGB32);
  // Comes before both painters, as everything they draw is placed by these margins.
  Layout();
  {
    // The inner blocks end each painter before its image is read below.
    QPainter p(&background_);
    PaintBackground(p);
  }
  {
    QPainter p(&plot_);
    PaintPlot(p);
  }
  picture_ = background_.copy();
  {
    QPainter p(&picture_);
    // Copying just this rectangle cuts off markers and thick lines that run over the plot's edge.
    // The extra pixel takes in the right and bottom border positions.
    const QRect plotRect(lm_, tm_, PlotWidth() + 1, PlotHeight() + 1);
    p.drawImage(plotRect.topLeft(), plot_, plotRect);
  }
  QPainter screen(this);
  screen.fillRect(rect(), win::ToQColor(backgroundColour));
  screen.drawImage(0, 0, picture_);
}

void CFFTGraph::PaintBackground(QPainter& p) {
  const int pw = PlotWidth(), ph = PlotHeight();
  p.fillRect(0, 0, width_, height_, win::ToQColor(backgroundColour));

  // Y scales: ceil(n / 2) columns on the left, the others on the right.
  const std::vector<const CFFTCurve*> scales = ScaleCurves();
  const int n = static_cast<int>(scales.size()), leftCount = (n + 1) / 2;
  p.setFont(LabelFont());
  scaleLabels_.assign(static_cast<std::size_t>(n), QStringList());
  for (int k = 0; k < n; ++k) {
    const bool left = k < leftCount;
    // With four scales the columns start at 5 and one width further on, then on the right at two
    // widths plus 4 from the edge.
    const int colLeft = left ? kScaleLeft + k * kScaleWidth
                             : width_ - (n / 2) * kScaleWidth - kScaleRightInset + (k - leftCount) * kScaleWidth;
    const CFFTCurve* c = scales[static_cast<std::size_t>(k)];
    const FFT_RANGE r = c->GetViewRange();
    p.setPen(win::ToQColor(c->GetColor()));
    for (int j = 0; j <= kGridCount; ++j) {
      const int y = tm_ + plot::TruncPixel(static_cast<float>(ph) / kGridCount * j);
      // j = 0 is the top line and carries the maximum; j = 10 carries the minimum.
      const QString label =
          FittedValue(p.fontMetrics(), r.max - j * (r.max - r.min) / kGridCount, c->GetDecimals(), kScaleWidth - 2);
      scaleLabels_[static_cast<std::size_t>(k)] << label;
      if (left)
        Text(p, label, win::RectLTRB(colLeft, y - 8, colLeft + kScaleWidth - 2, y + 8), DT_RIGHT | DT_SINGLELINE);
      else Text(p, label, win::RectLTRB(colLeft + 2, y - 8, colLeft + kScaleWidth, y + 8), DT_LEFT | DT_SINGLELINE);
    }
    p.setPen(win::ToQColor(kTextColour));
    // Being inside the loop, the Y caption appears just when at least one curve shows a scale. Its
    // box is the left tenth of the width.
    Text(p, yCaption_, win::RectLTRB(0, height_ / 3, width_ - 9 * width_ / 10, height_), DT_CENTER | DT_TOP);
  }

  // X labels and caption.
  p.setPen(win::ToQColor(kTextColour));
  auto tick = [&](int k) { return lm_ + plot::TruncPixel(static_cast<float>(pw) / kGridCount * k); };
  constexpr int kLabelTop = 34, kCaptionTop = 20, kHalfWidth = 50;
  // Every second grid line gets a label, six in all: a view of 0 to 1000 reads 0.000, 200.000 and
  // so on.
  for (int k = 0; k <= kGridCount; k += 2) {
    const float x = xViewMin_ + k * (xViewMax_ - xViewMin_) / kGridCount;
    Text(p, QString::asprintf("%.03f", static_cast<double>(x)),
         win::RectLTRB(tick(k) - kHalfWidth, height_ - kLabelTop, tick(k) + kHalfWidth, height_), DT_CENTER | DT_TOP);
  }
  Text(p, xCaption_,
       win::RectLTRB(tick(kGridCount / 2) - kHalfWidth, height_ - kCaptionTop, tick(kGridCount / 2) + kHalfWidth,
                     height_),
       DT_CENTER | DT_TOP);

  // Legend: up to eight entries, four a row, from the top margin of 10.
  if (showLegend) {
    const std::vector<const CFFTCurve*> entries = LegendCurves();
    // The 32 pixels are a margin of 10 on each side and three gaps of 4. For pw = 732 a cell is
    // 175 wide, and entry 5 sits in row 1, column 1, at lm_ + 189.
    const int cell = (pw - 32) / kLegendPerRow;
    p.setFont(Font(kLegendPoints));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const int row = static_cast<int>(i) / kLegendPerRow, col = static_cast<int>(i) % kLegendPerRow;
      const int left = lm_ + 10 + col * (cell + 4), top = kBaseTop + row * kLegendRow;
      FillSolidRect(p, QRect(left, top + 8, 30, 2), entries[i]->GetColor());
      p.setPen(Qt::white);
      Text(p, entries[i]->GetName(), QRect(left + 34, top, std::max(0, cell - 34), 12),
           DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
    }
  }

  // Frame around the plot.
  p.setPen(win::MakePen(PS_SOLID, 1, kFrameColour));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRect(QPoint(lm_ - 1, tm_ - 1), QPoint(width_ - rm_ + 1, height_ - 39)));
}

void CFFTGraph::PaintPlot(QPainter& p) {
  const int pw = PlotWidth(), ph = PlotHeight();
  p.fillRect(0, 0, width_, height_, Qt::black);
  p.setPen(win::MakePen(PS_DOT, 1, kFrameColour));
  for (int i = 1; i < kGridCount; ++i) {
    const int x = lm_ + plot::TruncPixel(static_cast<float>(i * pw) / kGridCount);
    const int y = tm_ + plot::TruncPixel(static_cast<float>(i * ph) / kGridCount);
    p.drawLine(x, tm_, x, height_ - kBottomBand);
    p.drawLine(lm_, y, width_ - rm_, y);
  }
  DrawCurves(p);
  // The zoom frame is drawn over the curves, and just during a left drag, for which
  // mousePressEvent sets kind 5.
  if (zoomMode && dragging_ && dragKind_ == 5) {
    p.setPen(win::MakePen(PS_DOT, 1, kBandColour));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(dragStart_, mouse_).normalized());
  }
  if (xCount_ >= 1 && InPlot(mouse_) && !dragging_ && tipMode) DrawTip(p);
}

// Every shown curve as its envelope per pixel column, with markers on every
// g-th sample (g grows with the span, from a multiple of g).
void CFFTGraph::DrawCurves(QPainter& p) {
  if (curves_.empty() || xCount_ < 1 || PlotWidth() <= 0 || PlotHeight() <= 0) return;
  // One extra sample is taken on each side so that the lines reach the plot's edges instead of
  // stopping at the last sample inside.
  int first = NearestIndex(xViewMin_);
  if (first > 0) --first;
  int last = NearestIndex(xViewMax_);
  if (last < xCount_ - 1) ++last;
  const int span = xStep != 0.0f ? plot::TruncPixel((xViewMax_ - xViewMin_) / xStep) : 0;
  const int g = span > kMaxDrawn ? span / kMaxDrawn : 1;
  // Rounds up to a multiple of g, so markers stay on the same samples while the view is panned. A
  // span of 2500 gives g = 2, and first = 7 gives start = 8.
  const int start = (first + g - 1) / g * g;
  // The curves share their x positions, so the grouping into pixel columns is done once for them
  // all.
  plot::ColumnRuns(
      first, last, [this](int i) { return XPixel(xValues_[static_cast<std::size_t>(i)]); }, runs_);
  QPolygon line;
  for (const auto& c : curves_) {
    if (!c->IsShow()) continue;
    // Done before the pointer is taken, because growing the store can move it.
    c->PadTo(xCount_);
    const float* v = c->GetData();
    plot::EnvelopePolyline(
        v, runs_, [&](float value) { return YPixel(*c, value); }, plot::Join::Straight, nullptr, vertices_);
    line.clear();
    for (const plot::Vertex& vx : vertices_) line.append(QPoint(vx.x, vx.y));
    QPen pen(win::ToQColor(c->GetColor()), c->GetLineWidth());
    pen.setCosmetic(true);
    p.setPen(pen);
    p.drawPolyline(line);
    if (showPoint) {
      const int radius = c->GetLineWidth() + 1;
      p.setBrush(win::ToQColor(c->GetColor()));
      for (int i = start; i <= last; i += g)
        p.drawEllipse(QPoint(XPixel(xValues_[static_cast<std::size_t>(i)]), YPixel(*c, v[i])), radius, radius);
      p.setBrush(Qt::NoBrush);
    }
  }
}

void CFFTGraph::DrawTip(QPainter& p) {
  int shown = 0;
  for (const auto& c : curves_)
    if (c->IsShow() && c->IsShowValue()) ++shown;
  // If no shown curve has its value switched on, the crosses are left out as well.
  if (shown == 0) return;
  // The pointer position becomes an x value and then the nearest sample, so the tip and the
  // crosses snap to real data.
  const int i = NearestIndex(xViewMin_ + static_cast<float>(mouse_.x() - lm_) * XUnitsPerPixel());
  const int d = XPixel(xValues_[static_cast<std::size_t>(i)]);
  int left = d + kTipGap;
  // Flips to the left of the sample when the box would pass the plot's right edge: with the edge
  // at 750 and d = 600, 755 is too far and the box starts at 445.
  if (d + kTipWidth + kTipGap > width_ - rm_) left = d - kTipWidth - kTipGap;
  // 23 pixels for the X line, 18 for each value and 5 below: two curves give 64.
  const int h = shown * 18 + 28;
  int top = mouse_.y() - h - 8;
  if (top < tm_) top = mouse_.y() + 8;
  p.setBrush(win::ToQColor(kTipFill));
  RoundRect(p, QRect(left, top, kTipWidth, h), 8, 8);
  p.setBrush(Qt::NoBrush);
  p.setFont(Font(kTipPoints));
  p.setPen(Qt::white);
  Text(p, QString::asprintf(" X:%0.3f", static_cast<double>(xValues_[static_cast<std::size_t>(i)])),
       win::RectLTRB(left, top + 5, left + kTipWidth, top + 23), DT_LEFT | DT_SINGLELINE | DT_VCENTER);
  int row = top + 23;
  for (const auto& c : curves_) {
    if (!c->IsShow()) continue;
    c->PadTo(xCount_);
    const float value = c->GetData()[i];
    const QPoint at(d, YPixel(*c, value));
    p.setPen(win::ToQColor(c->GetColor()));
    p.drawLine(at + QPoint(-5, -5), at + QPoint(5, 5));
    p.drawLine(at + QPoint(-5, 5), at + QPoint(5, -5));
    // The cross is already drawn by now, so a curve with its value switched off is marked but gets
    // no text row.
    if (!c->IsShowValue()) continue;
    Text(p, QString(" %1:").arg(c->GetLabel()) + plot::FormatValue(value, c->GetDecimals()),
         win::RectLTRB(left, row, left + kTipWidth, row + 18), DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    row += 18;
  }
}

// --- mouse ------------------------------------------------------------------------

void CFFTGraph::mousePressEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  if (e->button() == Qt::RightButton) {
    if (!InPlot(pt)) return;
    // Goes back to the home ranges, which include any panning done while not zoomed.
    xViewMin_ = xHomeMin_;
    xViewMax_ = xHomeMax_;
    zoomed_ = false;
    for (auto& c : curves_) c->RestoreViewRange();
    update();
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  // A zoom drag may start in the margins, since ZoomToRect cuts it to the plot; other drags have
  // to start inside the plot.
  if (!(zoomMode ? InClient(pt) : InPlot(pt))) {
    dragKind_ = 0;
    dragging_ = false;
    return;
  }
  if (xCount_ > 0) {
    dragStart_ = pt;
    dragging_ = true;
    dragKind_ = 5;
    update();
  }
}

void CFFTGraph::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pt = e->position().toPoint();
  // Stored before any return, because the tip and the zoom frame are painted from it.
  mouse_ = pt;
  if (!dragging_) {
    if (tipMode && xCount_ > 0) update();
    return;
  }
  constexpr int kInset = 10;
  // Leaving the area cancels the drag, so a later release finds kind 0 and does not zoom.
  if (!(zoomMode ? InClient(pt, kInset) : InPlot(pt))) {
    dragKind_ = 0;
    dragging_ = false;
    update();
    return;
  }
  if (moveType == 1 && xCount_ > 0) {
    PanX(dragStart_.x() - pt.x());
    // Moves the start along, so the next event pans by its own distance and not by the total so
    // far.
    dragStart_ = pt;
  }
  // Dragging up or to the left selects nothing in ZoomToRect, so the frame is not refreshed for
  // it.
  if (zoomMode && pt.x() > dragStart_.x() && pt.y() > dragStart_.y()) update();
}

void CFFTGraph::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  if (xCount_ == 0 && dragKind_ == 5) return;
  if (zoomMode && dragKind_ == 5) ZoomToRect(dragStart_, e->position().toPoint());
  dragKind_ = 0;
  dragging_ = false;
  update();
}

void CFFTGraph::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
    e->accept();  // the dialog around the graph stays open
    return;
  }
  QWidget::keyPressEvent(e);
}

// A positive dx moves the view to higher x. The caller passes start minus current position, so the
// curve follows the pointer.
void CFFTGraph::PanX(int dx) {
  const float d = static_cast<float>(dx) * XUnitsPerPixel();
  xViewMin_ += d;
  xViewMax_ += d;
  // Outside a zoom the home range moves too, so a right click keeps the panned place; during a
  // zoom it stays put as the way back.
  if (!zoomed_) {
    xHomeMin_ = xViewMin_;
    xHomeMax_ = xViewMax_;
  }
  update();
}

// Expects p1 at the upper left and p2 at the lower right. At least one corner must lie in the
// plot; the other is pulled to its border. A selection under 20 pixels either way, or dragged
// backwards, is ignored.
void CFFTGraph::ZoomToRect(QPoint p1, QPoint p2) {
  if (!InPlot(p1) && !InPlot(p2)) return;
  if (!InPlot(p1)) p1 = QPoint(std::max(p1.x(), lm_), std::max(p1.y(), tm_));
  if (!InPlot(p2)) p2 = QPoint(std::min(p2.x(), width_ - rm_), std::min(p2.y(), height_ - kBottomBand));
  if (p2.x() - p1.x() < kMinSelection || p2.y() - p1.y() < kMinSelection) return;
  const float xs = XUnitsPerPixel();
  const float min = xViewMin_ + static_cast<float>(p1.x() - lm_) * xs;
  float max = xViewMin_ + static_cast<float>(p2.x() - lm_) * xs;
  // Keeps at least five steps in view: with a step of 2, a selection 6 wide is extended to 10.
  if (max - min < kMinZoomSteps * xStep) max = min + kMinZoomSteps * xStep;
  xViewMin_ = min;
  xViewMax_ = max;
  zoomed_ = true;
  // The same pixel rectangle is cut out of each curve's own Y range. For 200 to -200 over 400
  // pixels, rows 100 to 300 give 100 to -100. A span that is too small grows downward, with the
  // top kept.
  for (auto& c : curves_) {
    const FFT_RANGE r = c->GetViewRange();
    const float ys = (r.max - r.min) / static_cast<float>(PlotHeight());
    const float top = r.max - ys * static_cast<float>(p1.y() - tm_);
    float bottom = r.max - ys * static_cast<float>(p2.y() - tm_);
    if (top - bottom < kMinValueSpan) bottom = top - kMinValueSpan;
    c->SetViewRange(top, bottom);
  }
  update();
}
