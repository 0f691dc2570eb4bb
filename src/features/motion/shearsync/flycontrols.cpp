/*
 * Paints a two-curve chart over a shared master axis, a picture with clickable areas, a lamp-style
 * check box and the machine pictures, and passes user input on to the owning page. The chart
 * stores its curves and repaints through paintEvent and Draw; mouse moves only shift the read-out
 * point, so the axes come from a cached image. The edit, the hot-spot image and the check box
 * decide nothing themselves: they send a message, a command or a callback, and the page acts on
 * it. The machine picture takes its buttons from the same rectangle list that serves as hot spots,
 * in unscaled picture pixels.
 */
#include "shearsync/flycontrols.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdio>
#include <iterator>

#include "textbank/lanservices.h"
#include "win/cnumber.h"
#include "winui/ctrlid.h"

namespace shearsync {
namespace {

const QColor kBackground(216, 216, 216);
const QColor kGrid(100, 100, 100);
const QColor kPositionColour(255, 0, 0);
const QColor kSpeedColour(80, 175, 80);
const QColor kReadOutLine(255, 255, 0);
const QColor kReadOutFill(255, 255, 210);

// The format must consume exactly one double, since the argument is passed through varargs
// unchecked.
QString Printf(const char* format, double a) {
  char buf[64];
  win::CSnprintf(buf, sizeof buf, format, a);
  return QString::fromLatin1(buf);
}

QString Printf2(const char* format, double a, double b) {
  char buf[96];
  win::CSnprintf(buf, sizeof buf, format, a, b);
  return QString::fromLatin1(buf);
}

QFont CurveFont() {
  QFont f(QStringLiteral("Arail"));  // the face the drawings name; the system substitutes its default
  f.setPointSize(9);
  return f;
}

}  // namespace

// ---- CCurveWnd --------------------------------------------------------------------------------

CCurveWnd::CCurveWnd(QWidget* parent, int id) : QWidget(parent), speedUnit_(LanText(54200)) {
  SetDlgCtrlID(this, id);
  // Without tracking, Qt delivers move events only while a button is held, and the read-out could
  // not follow the pointer.
  setMouseTracking(true);
  // Qt no longer erases the background, so Draw has to cover the whole widget on each path: a
  // plain fill without curves, the full-size axes image with them.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// If either curve is empty the call is ignored and the previous pair stays on show. The two are
// therefore replaced together, and k_ always belongs to the curves it came with.
void CCurveWnd::SetCurves(const CurvePoints& position, const CurvePoints& speed, double k) {
  if (position.empty() || speed.empty()) return;
  position_ = position;
  speed_ = speed;
  k_ = k;
  update();
}

void CCurveWnd::SetReadOut(bool on) {
  readOut_ = on;
  update();
}

// A QRect built from two points includes both, so the last column is width() - kRight itself. With
// a width of 400 and a right margin of 50 that is column 350, where the last curve point falls.
QRect CCurveWnd::PlotRect() const {
  const QRect r = rect();
  return QRect(QPoint(r.left() + kLeft, r.top() + kTop), QPoint(r.right() + 1 - kRight, r.bottom() + 1 - kBottom));
}

// Linear inverse of the horizontal mapping: px = kLeft gives the first master value and px =
// width() - kRight the last. The position curve must not be empty; ReadOutTexts checks this before
// calling.
double CCurveWnd::MasterAt(int px) const {
  const double x0 = position_.front().x, x1 = position_.back().x;
  const double plotWidth = width() - kLeft - kRight;
  return x0 + (x1 - x0) / plotWidth * (px - kLeft);
}

QStringList CCurveWnd::ReadOutTexts() const {
  if (position_.empty()) return {};
  const double X = MasterAt(readOutPoint_.x());
  const double P = ValueAt(position_, X);
  const double V = ValueAt(speed_, X);
  // The bracketed number is the speed times k_, the same second unit as on the speed axis. The
  // line ends are trimmed by Draw but still count in the width that ReadOutBox estimates.
  return {Printf("X: %.3f\r\n", X), Printf("P: %.3f\r\n", P), Printf2("V: %.1f(%.0f)\r\n", V, V * k_)};
}

// Returns an empty rectangle when the read-out is off, there is no curve or the pointer is outside
// the plot; Draw takes that as the sign to draw neither box nor cursor line.
QRect CCurveWnd::ReadOutBox() const {
  if (!readOut_ || position_.empty() || !PlotRect().contains(readOutPoint_)) return {};
  int w = 0;
  for (const QString& t : ReadOutTexts()) w = std::max(w, static_cast<int>(t.size()));
  // The width is estimated at 6 pixels per character, not measured. "X: 12.500" plus its two
  // line-end characters is 11, so the box reaches from x + 5 to x + 71.
  QRect box(QPoint(readOutPoint_.x() + 5, readOutPoint_.y() + 20),
            QPoint(readOutPoint_.x() + 5 + 6 * w, readOutPoint_.y() + 66));
  // Mirrors the box to the left of the pointer with the same gap of 5. In the example above it
  // moves by 76 and then spans x - 71 to x - 5.
  if (box.right() > PlotRect().right()) box.translate(-(6 * w + 10), 0);
  return box;
}

void CCurveWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);  // Qt paints widgets double-buffered: no memory DC of our own
  Draw(p);
}

// Exact comparison of doubles is intended: the values are recomputed from the same data, so
// unchanged curves give identical bits, and any difference merely costs a redraw.
bool CCurveWnd::tagAxesKey::operator==(const tagAxesKey& o) const {
  if (size != o.size) return false;
  for (int i = 0; i < 8; ++i)
    if (v[i] != o.v[i]) return false;
  return true;
}

// Gives the labels without painting. DrawAxes uses the same LabelsFor, so the result matches what
// is on screen.
std::vector<CCurveWnd::tagAxisLabel> CCurveWnd::AxisLabels() const {
  if (position_.empty() || speed_.empty()) return {};
  return LabelsFor(ScaleOf(position_), ScaleOf(speed_), position_.front().x, position_.back().x);
}

// Lays out the numbers of all three axes. The last field of a label is its axis, 0 position, 1
// speed, 2 master, and DrawAxes uses it as an index into its colour table, so the two must keep
// the same order.
std::vector<CCurveWnd::tagAxisLabel> CCurveWnd::LabelsFor(const tagAxisScale& pos, const tagAxisScale& spd, double x0,
                                                          double x1) const {
  // A local static is built at the first call, when the application object exists; a QFont at
  // namespace scope would be built before it.
  static const QFont font = CurveFont();
  const QFontMetrics metrics(font);
  const int l = 0, t = 0, r = width(), b = height();
  std::vector<tagAxisLabel> out;
  // The position axis: as many decimals (3 at most) as let every number fit
  // the left margin.
  constexpr int kMarginRoom = 48;
  int decimals = 3;
  // Tries 3, 2 and 1 decimals and stops at the first that fits. If the widest number takes 54
  // pixels with three decimals and 48 with two, two are kept. When even one decimal is too wide
  // the loop ends at 0, and whole numbers are used without a further test.
  for (; decimals > 0; --decimals) {
    int widest = 0;
    for (int i = 0; i <= 10; ++i)
      widest = std::max(widest, metrics.horizontalAdvance(Printf(decimals == 3   ? "%.3f"
                                                                 : decimals == 2 ? "%.2f"
                                                                                 : "%.1f",
                                                                 i * pos.step + pos.bottom)));
    if (widest <= kMarginRoom) break;
  }
  const char* posFormat = decimals == 3 ? "%.3f" : decimals == 2 ? "%.2f" : decimals == 1 ? "%.1f" : "%.0f";
  for (int i = 0; i <= 10; ++i) {
    // The same integer expression places the grid lines in DrawAxes; change both together or the
    // numbers leave their lines. The division drops the remainder: a height of 365 gives steps of
    // 30.
    const int y = b - t - 30 - ((b - t - 60) / 10) * i;
    out.push_back({QRect(QPoint(0, y - 6), QPoint(50, y + 6)), Printf(posFormat, i * pos.step + pos.bottom), 0});
    const double v = i * spd.step + spd.bottom;
    out.push_back({QRect(QPoint(r - 50, y - 12), QPoint(r - 1, y + 12)), Printf2("%.1f\n(%.0f)", v, v * k_), 1});
  }
  // The master axis: every k-th grid line numbered, k the smallest that
  // keeps a gap between neighbouring numbers.
  constexpr int kGap = 6;
  // The lower bound of 1 keeps the spacing positive in a window too narrow for its margins.
  const int spacing = std::max(1, (r - 50 - l - 50) / 10);
  int widest = 0;
  for (int i = 0; i <= 10; ++i)
    widest = std::max(widest, metrics.horizontalAdvance(Printf("%.1f", x0 + i * (x1 - x0) / 10)));
  int every = 1;
  while (every < 10 && every * spacing < widest + kGap) ++every;
  for (int i = 0; i <= 10; i += every) {
    const int x = 50 + spacing * i + l;
    const int half = std::max(25, (widest + 1) / 2 + 1);
    QRect box(QPoint(x - half, b - 30 + 10), QPoint(x + half, b - 1));
    // The outermost numbers stay inside the window.
    if (box.left() < 0) box.moveLeft(0);
    if (box.right() >= r) box.moveRight(r - 1);
    out.push_back({box, Printf("%.1f", x0 + i * (x1 - x0) / 10), 2});
  }
  return out;
}

// Redraws the axes image only when the key or the size has changed, then copies it to the painter.
// Read-out movement alone thus costs one image copy instead of laying out all the text again.
void CCurveWnd::DrawAxes(QPainter& out, const tagAxisScale& pos, const tagAxisScale& spd, double x0, double x1) const {
  tagAxesKey key;
  key.size = size();
  // Whatever changes the look of the axes must be part of this key, or a stale image stays on
  // screen. The last slot is unused and held at 0 so that comparison never reads an unset value.
  const double values[8] = {pos.bottom, pos.step, spd.bottom, spd.step, x0, x1, k_, 0};
  std::copy(std::begin(values), std::end(values), key.v);
  if (!(key == axesKey_) || axes_.size() != size()) {
    axes_ = QImage(size(), QImage::Format_RGB32);
    QPainter p(&axes_);
    const int l = 0, t = 0, r = width(), b = height();
    // A new QImage has undefined contents, so the fill must come before anything else.
    p.fillRect(axes_.rect(), kBackground);
    static const QFont font = CurveFont();
    p.setFont(font);
    // The grid, then the numbers of the three axes.
    p.setPen(QPen(kGrid, 1));
    for (int i = 0; i <= 10; ++i) {
      const int y = b - t - 30 - ((b - t - 60) / 10) * i;
      p.drawLine(50, y, r - l - 50, y);
      const int x = 50 + ((r - 50 - l - 50) / 10) * i + l;
      p.drawLine(x, t + 30, x, b - 30);
    }
    const QColor colours[] = {kPositionColour, kSpeedColour, Qt::black};
    for (const tagAxisLabel& label : LabelsFor(pos, spd, x0, x1)) {
      p.setPen(colours[label.axis]);
      p.drawText(label.box, Qt::AlignCenter, label.text);
    }
    // Titles.
    p.setPen(kPositionColour);
    p.drawText(QRect(QPoint(5, 3), QPoint(80, 18)), Qt::AlignCenter, QStringLiteral("mm"));
    p.setPen(kSpeedColour);
    p.drawText(QRect(QPoint(r - 75, 3), QPoint(r, 18)), Qt::AlignCenter, speedUnit_);
    axesKey_ = key;
  }
  out.drawImage(0, 0, axes_);
}

// Draws in layers: axes, position curve, speed curve, then the read-out on top. It changes no
// curve data and works on whichever painter it is given.
void CCurveWnd::Draw(QPainter& p) const {
  const int l = 0, t = 0, r = width(), b = height();
  if (position_.empty() || speed_.empty()) {
    p.fillRect(rect(), kBackground);
    return;
  }
  const tagAxisScale pos = ScaleOf(position_);
  const tagAxisScale spd = ScaleOf(speed_);
  const double x0 = position_.front().x, x1 = position_.back().x;
  DrawAxes(p, pos, spd, x0, x1);
  // The curves.
  // MapToPixel with its two factors taken once per curve.
  const double sx = static_cast<double>(r - 50 - 50 - l) / (x1 - x0);
  // Maps curve values to pixels, with y subtracted because pixel rows count downwards. At a width
  // of 600 and a master range of 0 to 360, sx is 500 / 360, so master 180 lands on column 300.
  const auto polyline = [&](const CurvePoints& pts, const tagAxisScale& axis, const QColor& colour) {
    const double sy = static_cast<double>(b - 30 - (t + 30)) / (axis.top - axis.bottom);
    const auto pixel = [](double v) {
      // Converting a double beyond the int range is undefined, hence the clamp to a million either
      // way. The negated test also catches NaN, for which each comparison is false.
      if (!(v > -1e6)) return -1000000;
      return v > 1e6 ? 1000000 : static_cast<int>(v);
    };
    // The polygon gets its full size first because the loop writes through a raw pointer, one
    // entry per curve point.
    QPolygon poly(static_cast<int>(pts.size()));
    QPoint* out = poly.data();
    for (const tagFlyCurvePoint& pt : pts)
      *out++ = QPoint(pixel(50 + sx * (pt.x - x0)), pixel(b - 30 - sy * (pt.y - axis.bottom)));
    p.setPen(QPen(colour, 1));
    p.drawPolyline(poly);
  };
  polyline(position_, pos, kPositionColour);
  polyline(speed_, spd, kSpeedColour);
  // The read-out.
  const QRect box = ReadOutBox();
  if (!box.isEmpty()) {
    static const QFont font = CurveFont();
    p.setFont(font);
    const QRect plot = PlotRect();
    p.setPen(QPen(kReadOutLine, 1));
    p.drawLine(readOutPoint_.x(), plot.top(), readOutPoint_.x(), plot.bottom());
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(kReadOutFill);
    p.drawRoundedRect(box, 4, 4);
    p.setBrush(Qt::NoBrush);
    QString text;
    // Each line loses its "\r\n" and gets a single line feed; the final trim removes the last one.
    for (const QString& line : ReadOutTexts()) text += line.trimmed() + '\n';
    p.drawText(box.adjusted(5, 5, -5, -5), Qt::AlignLeft | Qt::AlignTop, text.trimmed());
  }
}

void CCurveWnd::mouseMoveEvent(QMouseEvent* e) {
  if (readOut_) {
    const QPoint at = e->position().toPoint();
    // Outside the plot the point is parked at (-1, -1), which makes ReadOutBox return empty. The
    // update is still needed there to wipe the old read-out.
    readOutPoint_ = PlotRect().contains(at) ? at : QPoint(-1, -1);
    update();
  }
  QWidget::mouseMoveEvent(e);
}

void CCurveWnd::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton && parentWidget()) SendMessage(HWND(parentWidget()), WM_FLY_CURVE_MENU, 0, 0);
  QWidget::mousePressEvent(e);
}

// ---- CECamEdit --------------------------------------------------------------------------------

CECamEdit::CECamEdit(QWidget* parent, int id, QWidget* page) : QLineEdit(parent), page_(page) {
  SetDlgCtrlID(this, id);
}

// The base class finishes its own focus handling before the page is told to commit. The page
// pointer may be null, and then nothing is sent.
void CECamEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  if (page_) SendMessage(HWND(page_), WM_FLY_VALUE_COMMIT, 0, 0);
}

// Enter and Escape both commit, so Escape does not restore the old text. The base class never sees
// these keys, so QLineEdit emits no returnPressed. Focus stays in the field, and leaving it later
// sends the commit a second time; the handler must tolerate that.
void CECamEdit::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
    if (page_) SendMessage(HWND(page_), WM_FLY_VALUE_COMMIT, 0, 0);
    e->accept();  // the page never closes or moves the focus by these keys
    return;
  }
  QLineEdit::keyPressEvent(e);
}

// ---- CHotSpotImage ----------------------------------------------------------------------------

CHotSpotImage::CHotSpotImage(QWidget* parent, int id) : QWidget(parent) {
  SetDlgCtrlID(this, id);
  setMouseTracking(true);
}

void CHotSpotImage::SetImage(const QImage& image) {
  image_ = image;
  update();
}

void CHotSpotImage::AddHotSpot(int number, const QRect& rect) { spots_.emplace_back(number, rect); }

// 0 means no hot spot, so a spot must not be numbered 0. Where rectangles overlap, the one added
// first wins.
int CHotSpotImage::HotSpotAt(QPoint p) const {
  for (const auto& [number, r] : spots_)
    if (r.contains(p)) return number;
  return 0;
}

void CHotSpotImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.drawImage(0, 0, image_);
  for (const auto& [number, r] : spots_) {
    if (number != hover_) continue;
    // highlight_ is a percentage from 0 to 100: 70 gives a white veil of alpha 76, 100 leaves the
    // picture unchanged and 0 covers the area fully.
    p.fillRect(r, QColor(255, 255, 255, 255 * (100 - highlight_) / 100));  // the hot area lightens
  }
}

void CHotSpotImage::mouseMoveEvent(QMouseEvent* e) {
  const int at = HotSpotAt(e->position().toPoint());
  // Repaints and changes the cursor only when the pointer crosses into another area, not on each
  // move.
  if (at != hover_) {
    hover_ = at;
    setCursor(at ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
  }
  QWidget::mouseMoveEvent(e);
}

// No further moves arrive once the pointer is outside, so the highlight has to be cleared here.
void CHotSpotImage::leaveEvent(QEvent* e) {
  hover_ = 0;
  update();
  QWidget::leaveEvent(e);
}

void CHotSpotImage::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    // Stored before the notification, so a handler that runs during it finds the new number. A
    // release beside the hot spots also notifies, with 0.
    clicked_ = HotSpotAt(e->position().toPoint());
    win::NotifyParentCommand(this, BN_CLICKED);
  }
  QWidget::mouseReleaseEvent(e);
}

// ---- CIconCheckBox ----------------------------------------------------------------------------

CIconCheckBox::CIconCheckBox(QWidget* parent, int id, const QString& text) : QWidget(parent), text_(text) {
  SetDlgCtrlID(this, id);
  resize(120, 22);
}

// Only changes the display and does not call OnClicked, so the owner can set the state from within
// its handler without a loop.
void CIconCheckBox::SetChecked(bool on) {
  checked_ = on;
  update();
}

QImage CIconCheckBox::IconImage(bool lit) {
  QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
  // The image starts with undefined pixels; clearing them keeps the corners around the round lamp
  // transparent.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 1));
  p.setBrush(lit ? QColor(40, 200, 60) : QColor(70, 70, 70));
  p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  p.setBrush(QColor(255, 255, 255, lit ? 170 : 60));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(4, 3.5, 5, 4));
  return img;
}

void CIconCheckBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(2, (height() - 16) / 2, IconImage(checked_));
  p.setPen(Qt::black);
  p.drawText(rect().adjusted(22, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

void CIconCheckBox::mousePressEvent(QMouseEvent* e) {
  pressed_ = e->button() == Qt::LeftButton;
  QWidget::mousePressEvent(e);
}

// A click is a left press and a left release, both inside the widget. It does not toggle checked_;
// the owner decides and calls SetChecked. pressed_ is cleared before the callback, so events
// handled during it start from a clean state.
void CIconCheckBox::mouseReleaseEvent(QMouseEvent* e) {
  const bool completed = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
  pressed_ = false;
  QWidget::mouseReleaseEvent(e);
  if (completed && OnClicked) OnClicked();  // a press dragged away does nothing
}

// ---- pictures ---------------------------------------------------------------------------------

std::vector<std::pair<int, QRect>> MachineHotSpots(EMachine machine) {
  // Takes right and bottom as exclusive edges, while QRect's two-point form includes them, hence
  // the - 1. The first saw area, 89 to 187 by 26 to 49, becomes 98 by 23 pixels.
  const auto r = [](int l, int t, int rr, int b) { return QRect(QPoint(l, t), QPoint(rr - 1, b - 1)); };
  if (machine == EMachine::Saw)
    return {{1, r(89, 26, 187, 49)}, {2, r(18, 88, 116, 112)}, {3, r(212, 122, 309, 145)}, {4, r(308, 321, 406, 345)}};
  // This machine has no number 2: its wheel is 3 and its mark 4, where the saw uses 2 and 3.
  // MachinePicture's label choice depends on this numbering.
  return {{1, r(51, 42, 148, 66)}, {3, r(11, 240, 107, 264)}, {4, r(263, 241, 359, 265)}, {5, r(492, 213, 587, 237)}};
}

QImage MachinePicture(EMachine machine) {
  // Labels: order length, measuring wheel, colour mark, machine / cutting; feed field and unit.
  struct Texts {
    int order, wheel, mark, machine, cutting, feed, unit;  // text numbers
  };
  static constexpr Texts tx{54300, 54301, 54302, 54303, 54304, 54305, 54306};
  QImage img(600, 370, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f = p.font();
  f.setPixelSize(12);
  p.setFont(f);
  const QColor steel(120, 130, 145), strip(200, 170, 110), dark(60, 70, 80);
  // The strip of material running left to right.
  const int stripY = machine == EMachine::Saw ? 200 : 190;
  p.fillRect(QRect(0, stripY, 600, 14), strip);
  p.setPen(QPen(dark, 2));
  p.drawLine(520, stripY + 7, 590, stripY + 7);
  p.drawLine(580, stripY + 1, 590, stripY + 7);
  p.drawLine(580, stripY + 13, 590, stripY + 7);
  // The measuring wheel on the strip and the colour-mark sensor above it.
  const QPoint wheel = machine == EMachine::Saw ? QPoint(70, 176) : QPoint(60, 166);
  p.setBrush(steel);
  p.drawEllipse(wheel, 22, 22);
  p.setBrush(Qt::white);
  p.drawEllipse(wheel, 5, 5);
  const QRect sensor = machine == EMachine::Saw ? QRect(245, 160, 30, 24) : QRect(296, 150, 30, 24);
  p.setBrush(QColor(230, 80, 60));
  p.drawRect(sensor);
  p.setPen(QPen(QColor(230, 80, 60), 1, Qt::DashLine));
  p.drawLine(sensor.center().x(), sensor.bottom(), sensor.center().x(), stripY);
  if (machine == EMachine::Saw) {
    // The saw carriage on its screw, driven by the motor at the right.
    p.setPen(QPen(dark, 2));
    p.setBrush(steel);
    p.drawRect(QRect(150, 250, 330, 12));  // the screw
    for (int x = 155; x < 480; x += 10) p.drawLine(x, 250, x + 5, 262);
    p.drawRect(QRect(480, 238, 60, 36));  // the motor
    p.setBrush(QColor(90, 120, 170));
    p.drawRect(QRect(300, 218, 70, 32));  // the carriage
    p.setBrush(QColor(220, 220, 225));
    p.drawEllipse(QPoint(335, 205), 26, 26);  // the blade
    p.setBrush(dark);
    p.drawEllipse(QPoint(335, 205), 4, 4);
  } else {
    // The knife drum above the strip with two knives.
    p.setPen(QPen(dark, 2));
    p.setBrush(steel);
    p.drawEllipse(QPoint(440, 130), 48, 48);
    p.setBrush(QColor(220, 220, 225));
    p.drawRect(QRect(435, 74, 10, 14));
    p.drawRect(QRect(435, 172, 10, 14));
    p.setBrush(dark);
    p.drawEllipse(QPoint(440, 130), 6, 6);
  }
  // The feed-speed field's label and unit (the edit lies over the picture).
  p.setPen(Qt::black);
  // The edit field itself is not drawn; the label ends 4 pixels left of this rectangle and the
  // unit starts just right of it, so a moved edit needs this rectangle changed too.
  const QRect feed = machine == EMachine::Saw ? QRect(433, 27, 79, 21) : QRect(394, 46, 78, 23);
  p.drawText(QRect(feed.left() - 110, feed.top(), 106, feed.height()), Qt::AlignRight | Qt::AlignVCenter,
             LanText(tx.feed));
  p.drawText(QRect(feed.right() + 4, feed.top(), 70, feed.height()), Qt::AlignLeft | Qt::AlignVCenter,
             LanText(tx.unit));
  // The labelled buttons, one per hot spot.
  for (const auto& [number, r] : MachineHotSpots(machine)) {
    // Translates the per-machine number into a label. Number 3 is the mark on the saw but the
    // wheel on the other machine; what remains is 4 on the saw (machine) and 5 on the other
    // (cutting).
    const int label = number == 1                                              ? tx.order
                      : (machine == EMachine::Saw ? number == 2 : number == 3) ? tx.wheel
                      : (machine == EMachine::Saw ? number == 3 : number == 4) ? tx.mark
                      : machine == EMachine::Saw                               ? tx.machine
                                                                               : tx.cutting;
    p.setPen(QPen(QColor(52, 101, 164), 1));
    p.setBrush(QColor(225, 236, 250));
    // The half-pixel inset puts the one-pixel outline on pixel centres, so antialiasing does not
    // smear it over two rows.
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.setPen(QColor(20, 40, 90));
    p.drawText(r, Qt::AlignCenter, LanText(label));
  }
  return img;
}

QImage LampImage(bool active) {
  QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The gradient centre lies up and left of the circle's centre at (32, 32), which gives the lamp
  // its highlight. Beyond the radius of 30 the outer colour simply continues.
  QRadialGradient g(QPointF(26, 24), 30);
  g.setColorAt(0, active ? QColor(255, 250, 170) : QColor(150, 190, 255));
  g.setColorAt(1, active ? QColor(230, 180, 0) : QColor(30, 70, 170));
  p.setBrush(g);
  p.setPen(QPen(QColor(60, 60, 60), 2));
  p.drawEllipse(QRectF(6, 6, 52, 52));
  return img;
}

}  // namespace shearsync
