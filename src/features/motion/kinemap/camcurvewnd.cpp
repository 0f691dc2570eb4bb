/*
 * Draws one cam curve (position, speed or acceleration) over the master axis, with a grid,
 * draggable key points, editable axis limits and a balloon showing a point's values. SetCurves
 * takes the data, directly or through RefreshFromSet, and keeps it as real values; ValueToPixel
 * turns these into cached pixels shared by painting and hit tests. A change to the curves, the
 * limits or the widget size must clear pixelsValid_, or that cache goes stale. During a drag just
 * the local key changes; on release the set gets the new value, the curves are read back from it
 * and the parent is told.
 */
#include "kinemap/camcurvewnd.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>
#include <climits>
#include <cmath>

#include "winui/colors.h"
#include "winui/ctrlid.h"
#include "winui/fonts.h"
#include "zelkcontrols/editlistctrl.h"

namespace kinemap {
namespace {

constexpr int kGridLines = 10;
constexpr COLORREF kGrid = RGB(100, 100, 100);
constexpr COLORREF kMarkerColour = 255;  // red
constexpr int kTitleX = 12, kTitleLift = 30;
constexpr int kLabelGap = 2;        // px between the value labels and the plot
constexpr int kValueLabelHalf = 6;  // px above and below a value label's line
constexpr int kMasterLabelTop = 15, kMasterLabelBottom = 2;
constexpr int kBalloonPadX = 12, kBalloonPadY = 10, kTail = 25;
// The boxes that open the axis-limit edit: (30, 10) – (118, 30) and (30, H − 30) – (118, H − 10).
constexpr int kLimitBoxLeft = 30, kLimitBoxRight = 118, kLimitBoxTop = 10, kLimitBoxBottom = 30;

bool IsLimitText(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (!(c.isDigit() && c.unicode() < 128) && c != '-' && c != '.') return false;
  return true;
}

}  // namespace

// ---- CSpecToolTip ------------------------------------------------------------------------

CSpecToolTip::CSpecToolTip(QWidget* owner) : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint) {
  // Showing the balloon must not take the activation from the window the user is working in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFont(QApplication::font());
  showTimer_.setSingleShot(true);
  QObject::connect(&showTimer_, &QTimer::timeout, this, [this] { Pop(); });
  // Polls the global cursor position, since a move outside the owner sends it no mouse move event.
  QObject::connect(&watchTimer_, &QTimer::timeout, this, [this] {
    if (QCursor::pos() != cursorAtShow_) HideTip();
  });
  hide();
}

// Only measures the text and starts the delay; Pop does the showing. A further call restarts the
// single-shot timer, so the balloon appears once the mouse rests. Text of 80 by 30 px gives a
// balloon of 104 by 50.
void CSpecToolTip::ShowTip(const QString& text, const QPoint& anchor) {
  text_ = text;
  anchor_ = anchor;
  cursorAtShow_ = QCursor::pos();
  const QRect textRect = fontMetrics().boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignLeft, Shown());
  balloon_ = QSize(textRect.width() + 2 * kBalloonPadX, textRect.height() + 2 * kBalloonPadY);
  showTimer_.start(delayMs_);
}

// TipTextAt breaks lines with CR LF; without the CR one line break is left. Measuring and drawing
// both use this form, so the size fits what is drawn.
QString CSpecToolTip::Shown() const { return QString(text_).remove('\r'); }

QPainterPath CSpecToolTip::Shape() const {
  const int w = balloon_.width(), h = balloon_.height();
  QPainterPath body;
  body.addRoundedRect(QRectF(0, 0, w, h), kBalloonPadX, kBalloonPadY);
  QPainterPath tail;
  // The tail's base lies inside the body, so the union has one unbroken outline. The literals 15
  // and 37 equal kTail - kBalloonPadY and kBalloonPadX + kTail and must change along with those
  // constants.
  tail.addPolygon(QPolygonF({QPointF(w - kBalloonPadX, h - kBalloonPadY), QPointF(w - kBalloonPadX, h + 15),
                             QPointF(w - 37, h - kBalloonPadY), QPointF(w - kBalloonPadX, h - kBalloonPadY)}));
  return body.united(tail);
}

void CSpecToolTip::Pop() {
  const int w = balloon_.width(), h = balloon_.height();
  // One pixel more than the shape in both directions, to leave room for the outline on the right
  // edge and at the tail's tip.
  setFixedSize(w + 1, h + kTail - kBalloonPadY + 1);
  setMask(QRegion(Shape().toFillPolygon().toPolygon()));
  // Puts the tail's tip on the anchor: in a 104 by 50 balloon the tip is at (92, 65), and the
  // window goes to the anchor minus (92, 65).
  move(anchor_.x() - w + kBalloonPadX, anchor_.y() - (h + kTail) + kBalloonPadY);
  show();
  watchTimer_.start(kDelayMs);
}

// Also cancels a balloon that is still waiting for its delay, as both timers stop.
void CSpecToolTip::HideTip() {
  showTimer_.stop();
  watchTimer_.stop();
  hide();
}

void CSpecToolTip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPainterPath shape = Shape();
  p.fillPath(shape, win::ToQColor(GetSysColor(COLOR_WINDOW)));
  // The wide shadow line has to come first; the 1 px line drawn over its middle leaves the shadow
  // showing beside it.
  p.strokePath(shape, QPen(win::ToQColor(GetSysColor(COLOR_BTNSHADOW)), 3));
  p.strokePath(shape, QPen(win::ToQColor(GetSysColor(COLOR_WINDOWTEXT)), 1));
  p.setPen(win::ToQColor(GetSysColor(COLOR_WINDOWTEXT)));
  p.drawText(QRect(kBalloonPadX, kBalloonPadY, balloon_.width(), balloon_.height()), Qt::AlignLeft, Shown());
}

// ---- CECamCurveWnd -----------------------------------------------------------------------

CECamCurveWnd::CECamCurveWnd(QWidget* parent, int id) : QWidget(parent) {
  if (id) SetDlgCtrlID(this, id);
  // Without tracking, moves arrive only while a button is held, and the value tips would not
  // start.
  setMouseTracking(true);
  // Qt no longer clears the background, so Render must fill the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  tip_ = new CSpecToolTip(this);
  dot_ = QPixmap(kMarker + 1, kMarker + 1);
  dot_.fill(Qt::transparent);
  QPainter p(&dot_);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(win::ToQColor(kMarkerColour));
  p.drawEllipse(QRectF(0.5, 0.5, kMarker, kMarker));
}

CECamCurveWnd::~CECamCurveWnd() = default;

void CECamCurveWnd::SetTitle(const QString& title) {
  title_ = title;
  update();
}

void CECamCurveWnd::SetColor(COLORREF colour) {
  colour_ = colour;
  update();
}

void CECamCurveWnd::SetRange(double maximum, double minimum) {
  ymax_ = maximum;
  ymin_ = minimum;
  Invalidate();
}

void CECamCurveWnd::SetMarkers(bool on) {
  markers_ = on;
  update();
}

// Needed when points move on screen; for the title, colour or markers a plain update() is enough.
void CECamCurveWnd::Invalidate() {
  pixelsValid_ = false;
  update();
}

void CECamCurveWnd::SetCurves(std::vector<QPointF> keys, std::vector<QPointF> curve, int kind) {
  kind_ = kind;
  // With no keys stored for acceleration, no marker is drawn and FindKeyPoint finds nothing to
  // drag.
  keys_ = kind == kAcceleration ? std::vector<QPointF>() : std::move(keys);
  curve_ = std::move(curve);
  Invalidate();
}

void CECamCurveWnd::RefreshFromSet() {
  if (!set_) return;
  std::vector<QPointF> keys, curve;
  const auto& points = set_->CurvePoints();
  curve.reserve(points.size());
  for (const tagECamCurvePoint& c : points) {
    const double v = kind_ == kPosition ? c.yPos : kind_ == kSpeed ? c.ySpeed : c.yAcc;
    curve.emplace_back(c.xPos, v);
    if (c.key && kind_ != kAcceleration) keys.emplace_back(c.xPos, v);
  }
  SetCurves(std::move(keys), std::move(curve), kind_);
}

// Sets the limits to the curve's middle plus and minus 0.6 of its span: values 0 to 100 give -10
// to 110. A nearly symmetric curve is centred on zero instead: -10 to 9 has the ratio -0.9, so the
// limits become -11.4 and 11.4. The test on lo avoids a division by zero.
void CECamCurveWnd::FitAxes() {
  if (curve_.empty()) return;
  double lo = curve_.front().y(), hi = lo;
  for (const QPointF& c : curve_) {
    lo = std::min(lo, c.y());
    hi = std::max(hi, c.y());
  }
  const double ratio = lo != 0.0 ? hi / lo : 0.0;
  const double centre = lo != 0.0 && ratio > -1.2 && ratio < -0.8 ? 0.0 : (hi + lo) / 2.0;
  double half = 0.6 * (hi - lo);
  // A curve flat at 5 gets the axis 2 to 8, one flat at 0 gets -1 to 1.
  if (!(half > 0.0)) half = std::max(1.0, 0.6 * std::fabs(centre));  // a flat curve keeps a range
  ymax_ = centre + half;
  ymin_ = centre - half;
  Invalidate();
}

// Takes the last point's x as the axis end, so the curve must be in ascending x order. The
// fallback of 1 keeps the division in ValueToPixel valid.
double CECamCurveWnd::XMax() const {
  const double x = curve_.empty() ? 0.0 : curve_.back().x();
  return x > 0.0 && std::isfinite(x) ? x : 1.0;
}

QRect CECamCurveWnd::PlotRect() const {
  return QRect(QPoint(kLeft, kMargin), QPoint(width() - kMargin, height() - kMargin));
}

// Maps x from 0 to XMax() and y from ymin_ to ymax_ onto the plot, with y turned over because
// pixel rows grow downwards. On a plot 400 by 200 px with both axes 0 to 100, (25, 25) lies 100 px
// right of kLeft and 50 px above the bottom line.
QPoint CECamCurveWnd::ValueToPixel(double x, double y) const {
  const int W = width(), H = height();
  const double plotW = std::max(1, W - kLeft - kMargin);
  const double plotH = std::max(1, H - 2 * kMargin);
  const double range = ymax_ - ymin_ > 0.0 ? ymax_ - ymin_ : 1.0;
  const double px = std::trunc(plotW / XMax() * x) + kLeft;
  const double py = H - std::trunc(plotH / range * (y - ymin_)) - kMargin;
  // Converting a double beyond the int range is undefined, so far-off points are pulled in first.
  const auto clampInt = [](double v) { return static_cast<int>(std::clamp(v, -1e6, 1e6)); };
  return QPoint(clampInt(px), clampInt(py));
}

// Inverse of ValueToPixel, but without its truncation: a value sent there and back can shift by up
// to a pixel's worth.
QPointF CECamCurveWnd::PixelToValue(QPoint p) const {
  const double plotW = std::max(1, width() - kLeft - kMargin);
  const double plotH = std::max(1, height() - 2 * kMargin);
  return QPointF(XMax() / plotW * (p.x() - kLeft), ymax_ - (ymax_ - ymin_) / plotH * (p.y() - kMargin));
}

void CECamCurveWnd::EnsurePixels() const {
  if (pixelsValid_) return;
  curvePx_.resize(curve_.size());
  for (std::size_t i = 0; i < curve_.size(); ++i) curvePx_[i] = ValueToPixel(curve_[i].x(), curve_[i].y());
  keyPx_.resize(keys_.size());
  for (std::size_t i = 0; i < keys_.size(); ++i) keyPx_[i] = ValueToPixel(keys_[i].x(), keys_[i].y());
  pixelsValid_ = true;
}

// The hit box is half-open: the left and top edges count, the right and bottom ones do not. Where
// boxes overlap, the lowest index wins.
int CECamCurveWnd::FindKeyPoint(QPoint p) const {
  EnsurePixels();
  for (std::size_t i = 0; i < keyPx_.size(); ++i) {
    const QPoint k = keyPx_[i];
    if (k.x() - kHit <= p.x() && p.x() < k.x() + kHit && k.y() - kHit <= p.y() && p.y() < k.y() + kHit)
      return static_cast<int>(i);
  }
  return -1;
}

QString CECamCurveWnd::TipTextAt(QPoint p) const {
  EnsurePixels();
  const int half = kTipBox / 2;
  // Tests the whole curve and not just the keys; the text comes from the real values at the same
  // index, not from the pixel.
  for (std::size_t i = 0; i < curvePx_.size(); ++i) {
    const QPoint c = curvePx_[i];
    if (c.x() - half <= p.x() && p.x() < c.x() + half && c.y() - half <= p.y() && p.y() < c.y() + half)
      return QString::asprintf("x:%f\r\ny:%f", curve_[i].x(), curve_[i].y());
  }
  return QString();
}

void CECamCurveWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  Render(p);
}

// Paints the curve first, then the grid and labels, and the key dots last so that nothing covers
// them. The title's rotation is undone by restore() before the rest is drawn.
void CECamCurveWnd::Render(QPainter& p) {
  const int W = width(), H = height();
  EnsurePixels();
  p.fillRect(rect(), Qt::white);
  p.setBackgroundMode(Qt::TransparentMode);
  // Title, rotated.
  p.save();
  p.setPen(Qt::black);
  p.setFont(win::MakeFont(16, 700, "Arial"));
  p.translate(kTitleX, H / 2 + kTitleLift);
  p.rotate(-90);
  p.drawText(0, 0, title_);
  p.restore();
  // The curve.
  if (curvePx_.size() > 1) {
    p.setPen(QPen(win::ToQColor(colour_), 1));
    p.drawPolyline(curvePx_.data(), static_cast<int>(curvePx_.size()));
  }
  // Grid and labels.
  const QColor grid = win::ToQColor(kGrid);
  const QPen dotted(grid, 1, Qt::DotLine);
  const int stepX = (W - kLeft - kMargin) / kGridLines;
  const int stepY = (H - 2 * kMargin) / kGridLines;
  const QFont labels = win::MakeFont(win::PointsToHeight(9), 400, "Arial");
  p.setFont(labels);
  const double xmax = XMax();
  for (int k = 0; k <= kGridLines; ++k) {
    const int x = kLeft + k * stepX;
    p.setPen(dotted);
    p.drawLine(x, kMargin, x, H - kMargin);
    p.setPen(Qt::black);
    const int half = (W - kLeft - kMargin) / (2 * kGridLines);
    p.drawText(QRect(QPoint(x - half, H - kMasterLabelTop), QPoint(x + half, H - kMasterLabelBottom)), Qt::AlignCenter,
               QString::asprintf("%.0f", k * xmax / kGridLines));
  }
  for (int k = 0; k <= kGridLines; ++k) {
    const int y = kMargin + k * stepY;
    p.setPen(dotted);
    p.drawLine(kLeft, y, W - kMargin, y);
    p.setPen(Qt::black);
    p.drawText(QRect(QPoint(0, y - kValueLabelHalf), QPoint(kLeft - kLabelGap, y + kValueLabelHalf)),
               Qt::AlignRight | Qt::AlignVCenter, QString::asprintf("%f", ymax_ - k * (ymax_ - ymin_) / kGridLines));
  }
  p.setPen(QPen(grid, 1));
  p.setBrush(Qt::NoBrush);
  // A 1 px pen draws one pixel beyond a QRect's size; the adjustment puts the right and bottom
  // lines exactly on W - kMargin and H - kMargin.
  p.drawRect(QRect(QPoint(kLeft, kMargin), QPoint(W - kMargin, H - kMargin)).adjusted(0, 0, -1, -1));
  // Key points: one dot per pixel position (a thousand points on one pixel are one dot).
  if (markers_) {
    const int r = kMarker / 2;
    // ValueToPixel cannot return this position, so the first key is not skipped.
    QPoint last(INT_MIN, INT_MIN);
    for (std::size_t i = 0; i < keyPx_.size(); ++i) {
      // A drag changes keys_ but leaves the cache alone, so the dragged key's position is worked
      // out afresh.
      const QPoint c =
          (dragging_ && static_cast<int>(i) == dragIndex_) ? ValueToPixel(keys_[i].x(), keys_[i].y()) : keyPx_[i];
      if (c == last) continue;
      last = c;
      p.drawPixmap(c.x() - r, c.y() - r, dot_);
    }
  }
}

void CECamCurveWnd::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Qt repaints after a resize, so no update() is needed.
  pixelsValid_ = false;
}

// Edits the upper limit when which is 0 and the lower one when it is 1; CommitAxisEdit relies on
// axisWhich_ to tell them apart.
void CECamCurveWnd::OpenAxisEdit(int which) {
  if (!axisEdit_) {
    axisEdit_ = new CSpecEdit(this, kAxisEditId);
    axisEdit_->SetOwner(this);
  }
  axisWhich_ = which;
  const int top = which == 0 ? kLimitBoxTop : height() - kLimitBoxBottom;
  axisEdit_->setGeometry(
      QRect(QPoint(kLimitBoxLeft, top), QPoint(kLimitBoxRight, top + kLimitBoxBottom - kLimitBoxTop)));
  axisEdit_->setText(QString::asprintf("%f", which == 0 ? ymax_ : ymin_));
  axisEdit_->selectAll();
  axisEdit_->show();
  axisEdit_->setFocus();
}

void CECamCurveWnd::CommitAxisEdit() {
  // Once the edit is hidden a further commit ends here, so callers may commit without checking.
  if (!axisEdit_ || !axisEdit_->isVisible()) return;
  const QString text = axisEdit_->text();
  axisEdit_->hide();
  axisEdit_->setGeometry(0, 0, 0, 0);
  bool ok = false;
  const double v = IsLimitText(text) ? text.toDouble(&ok) : 0.0;
  if (ok && std::isfinite(v)) {
    // A limit is taken only if the maximum stays above the minimum; otherwise the old one remains.
    if (axisWhich_ == 0 && v > ymin_) ymax_ = v;
    if (axisWhich_ == 1 && v < ymax_) ymin_ = v;
  }
  Invalidate();
}

LRESULT CECamCurveWnd::OnMessage(UINT msg, WPARAM, LPARAM) {
  if (msg == WM_EDITLIST_EDIT_DONE) CommitAxisEdit();
  return 0;
}

// Limits a drag to what its key may do. A position curve's first key stays put and its last moves
// only vertically, while inner keys stay between their neighbours. On a speed curve keys move only
// vertically. Needs a valid dragIndex_.
QPoint CECamCurveWnd::ClampDrag(QPoint p) const {
  EnsurePixels();
  p.setX(std::clamp(p.x(), kLeft, width() - kMargin));
  p.setY(std::clamp(p.y(), kMargin, height() - kMargin));
  const int last = static_cast<int>(keys_.size()) - 1;
  const QPoint start = ValueToPixel(dragStart_.x(), dragStart_.y());
  if (dragIndex_ == 0) {
    if (kind_ == kPosition) return start;
    p.setX(kLeft);
  } else if (dragIndex_ == last) {
    p.setX(width() - kMargin);
  } else if (kind_ == kPosition) {
    const int left = keyPx_[dragIndex_ - 1].x(), right = keyPx_[dragIndex_ + 1].x();
    // With neighbours at 100 and 140 the key stays within 101 to 139, which keeps the masters in
    // order.
    if (p.x() <= left) p.setX(left + 1);
    if (p.x() >= right) p.setX(right - 1);
  } else {
    p.setX(start.x());
  }
  return p;
}

// The limit boxes are tested before the keys, and an open edit is committed before axisWhich_ can
// change or a drag begins.
void CECamCurveWnd::mousePressEvent(QMouseEvent* e) {
  tip_->HideTip();
  const QPoint p = e->position().toPoint();
  if (e->button() == Qt::RightButton) {
    if (OnContextMenu && PlotRect().contains(p)) OnContextMenu(p);
    return;
  }
  if (e->button() != Qt::LeftButton) return;
  const int H = height();
  if (QRect(QPoint(kLimitBoxLeft, kLimitBoxTop), QPoint(kLimitBoxRight, kLimitBoxBottom)).contains(p)) {
    CommitAxisEdit();
    OpenAxisEdit(0);
    return;
  }
  if (QRect(QPoint(kLimitBoxLeft, H - kLimitBoxBottom), QPoint(kLimitBoxRight, H - kLimitBoxTop)).contains(p)) {
    CommitAxisEdit();
    OpenAxisEdit(1);
    return;
  }
  CommitAxisEdit();
  if (kind_ == kAcceleration) return;
  const int k = FindKeyPoint(p);
  if (k < 0) return;
  dragIndex_ = k;
  // Keeps the key's values from before the drag; its x tells the set on release which key to
  // change.
  dragStart_ = keys_[static_cast<std::size_t>(k)];
  dragging_ = true;
}

void CECamCurveWnd::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (dragging_) {
    const QPointF v = PixelToValue(ClampDrag(p));
    keys_[static_cast<std::size_t>(dragIndex_)] = v;
    update();
    return;
  }
  // Moving hides the tip and ShowTip starts the delay again.
  if (p != lastMouse_) tip_->HideTip();
  lastMouse_ = p;
  const QString text = TipTextAt(p);
  if (!text.isEmpty()) tip_->ShowTip(text, mapToGlobal(p));
}

void CECamCurveWnd::mouseReleaseEvent(QMouseEvent* e) {
  if (!dragging_ || e->button() != Qt::LeftButton) return;
  const QPointF v = PixelToValue(ClampDrag(e->position().toPoint()));
  const int last = static_cast<int>(keys_.size()) - 1;
  if (set_) {
    if (kind_ == kPosition && dragIndex_ != 0) {
      // The last key keeps the set's own master, so pixel rounding cannot change the cam's length.
      const double master = dragIndex_ == last ? set_->KeyPoints().back().master : v.x();
      set_->MoveKeyPoint(dragStart_.x(), master, v.y());
    } else if (kind_ == kSpeed) {
      set_->SetKeyPointSpeed(dragStart_.x(), v.y());
    }
  }
  // Ends the drag before the refresh replaces keys_, which dragIndex_ refers to.
  dragging_ = false;
  dragIndex_ = -1;
  RefreshFromSet();
  if (parentWidget()) SendMessage(HWND(parentWidget()), WM_CAM_CURVE_DRAGGED, static_cast<WPARAM>(kind_), 0);
}

bool CECamCurveWnd::event(QEvent* e) {
  if (e->type() == QEvent::Leave) tip_->HideTip();
  return QWidget::event(e);
}

}  // namespace kinemap
