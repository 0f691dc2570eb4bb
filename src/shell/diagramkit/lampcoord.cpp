/*
 * Draws two kinds of live elements: a lamp, which is a child window showing a picture chosen by
 * its bound value, and a coordinate system with a curve, painted straight into the DC. A lamp's
 * window asks for its picture at each paint, and for a blinking lamp that same question starts or
 * pauses a thread which flips the picture and requests the next repaint. The thread shares its
 * flags with the user-interface thread under a mutex. The coordinate system reads its values anew
 * at each drawing.
 */
#include "lampcoord.h"

#include <QMetaObject>
#include <QPainter>

#include "log/log.h"
#include "paramcatalog/funcode.h"
#include "win/paths.h"
#include "winui/bitmap.h"

namespace {

const char* const kLampImages[3] = {"on", "on2", "off"};
constexpr int kLampStyleSteady = 0;
constexpr int kLampStyleBlink = 2;
constexpr int kLampStyleToggle = 3;

// The real-time clock of a blinking lamp.
class CSteadyBlinkClock : public IFlowBlinkClock {
 public:
  void WaitPeriod(int ms) override {
    std::unique_lock<std::mutex> lock(mutex_);
    // The flag keeps a Wake that arrives before the wait begins from being lost, and clearing it
    // afterwards makes each Wake end one wait only.
    cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return woken_; });
    woken_ = false;
  }
  void Wake() override {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
};

}  // namespace

// ---- lamp ------------------------------------------------------------------------------------------

void CLampWnd::paintEvent(QPaintEvent*) {
  if (!lamp_) return;
  const CLamp::Image i = lamp_->ChooseImage();
  if (i == CLamp::kNone || lamp_->Picture(i).isNull()) return;
  QPainter p(this);
  DrawStretchedBitmap(p, lamp_->Picture(i), rect());
}

void CLampWnd::mousePressEvent(QMouseEvent*) {
  if (lamp_) lamp_->OnClick(parentWidget());
}

CLamp::CLamp(const QRect& rc, int id, int style, FlowBlinkClockFactory clocks)
    : CFlowElem(rc, id, kKindLamp), style_(style), clocks_(std::move(clocks)) {
  // Done at construction because the page reads link points for its join lines before anything is
  // drawn.
  CalcLinkPoints();
  for (int i = 0; i < 3; ++i)
    LoadBitmapFile(win::JoinPath(win::ProgramFolder(), QString("icon/%1.bmp").arg(kLampImages[i])), &images_[i]);
}

CLamp::~CLamp() {
  // The blinking thread ends before the lamp's window and pictures go.
  {
    // Setting the flag under the mutex keeps the thread from testing it and then falling asleep
    // just after the notification.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  // The thread may be waiting in either of two places, for a lit value or for the period to pass,
  // so both are woken before the join.
  if (clock_) clock_->Wake();
  if (thread_.joinable()) thread_.join();
  delete wnd_.data();
}

void CLamp::Draw(CFlowDC* dc, QWidget* parent) {
  dc->BeginElement(id_, kind_);
  if (dc->WindowsFrozen()) return;
  if (wnd_) {
    wnd_->update();
    return;
  }
  if (!parent) return;
  wnd_ = new CLampWnd(parent, this);
  wnd_->setGeometry(win::RectLTRB(left_, top_, right_, bottom_));
  wnd_->show();
  if (style_ == kLampStyleBlink && !thread_.joinable()) {
    // The clock must exist before the thread starts, as BlinkLoop uses it without a test. The new
    // thread sleeps until ChooseImage first finds the value on.
    clock_ = clocks_ ? clocks_() : std::make_unique<CSteadyBlinkClock>();
    thread_ = std::thread([this] { BlinkLoop(); });
  }
}

bool CLamp::Blinking() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

bool CLamp::LitByValue() const {
  if (!BoundOn()) return false;
  // A lamp bound to a whole state code (a run state) is on in the states the
  // node's definitions count as on: a fault state is no running one.
  const tagFlowBindRec* first = FindBinding(-1);
  const CFunVar* var = nullptr;
  const CFunCode* code = first && first->sourceKind == 0 ? FirstBoundCode(&var) : nullptr;
  // The node's definitions are asked only for a whole state code on a known device; in the other
  // cases a bound value other than 0 is enough.
  if (!device_ || !code || !var || var->GetDataType() != 0 || var->GetValuePlace() != 0) return true;
  return device_->StateIsOn(deviceName_, module_, code->regAddr, code->GetAmendValue()) != 0;
}

CLamp::Image CLamp::ChooseImage() {
  const bool on = LitByValue();
  switch (style_) {
    case kLampStyleSteady: return on ? kOn : kOff;
    case 1:
    case kLampStyleToggle: return on ? kOn2 : kOff;
    case kLampStyleBlink: {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = on;  // paused while off, resumed once the value turns on
      }
      cv_.notify_all();
      // blink_ is atomic because it is read here after the mutex has been released.
      return on ? blink_.load() : kOn;
    }
    default: return kNone;
  }
}

void CLamp::BlinkLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    cv_.wait(lock, [this] { return stop_ || running_; });
    if (stop_) return;
    // Released for the whole period, so that painting and the destructor can take the mutex
    // meanwhile.
    lock.unlock();
    // The window is reached on the user-interface thread only, and only while it exists: the
    // notifier lives in that thread and goes (with what is queued for it) after the join.
    QMetaObject::invokeMethod(
        &notifier_,
        [this] {
          if (wnd_) wnd_->update();
        },
        Qt::QueuedConnection);
    clock_->WaitPeriod(IFlowBlinkClock::kBlinkPeriodMs);
    lock.lock();
    // Tested again because the destructor ends the period early through Wake.
    if (stop_) return;
    blink_.store(blink_.load() == kOn ? kOff : kOn);
    ++blinks_;
  }
}

void CLamp::OnClick(QWidget*) {
  if (style_ != kLampStyleToggle) return;
  int v = 0;
  float f = 0;
  QString text;
  const int d = GetBindValue(-1, v, f, text);
  // Only an integer other than 0 turns to 0. A value of 0, a value with decimals and a missing
  // value all write 1.
  SetBindValue(d == 0 && v != 0 ? 0 : 1);
  if (wnd_) wnd_->update();
}

// ---- coordinate ------------------------------------------------------------------------------------

CCoordinate::CCoordinate(const QRect& rc, int id) : CFlowElem(rc, id, kKindCoordinate) { CalcLinkPoints(); }

void CCoordinate::InitBrush() {
  brush_.lbStyle = BS_SOLID;
  brush_.lbColor = 0xFF0000;
  brush_.lbHatch = 0;
}

void CCoordinate::InitFont() {
  font_ = LOGFONT();
  font_.lfHeight = 11;
  font_.lfWidth = 0;
  font_.lfFaceName = "宋体";
}

// Kind 0 takes the text as the number itself, kind 1 as the id of a binding: "12" is 12 in the
// first case and the value of binding 12 in the second. A binding without a value and any other
// kind give 0.
float CCoordinate::Value(const QString& text, int kind) const {
  if (kind == 0) return StrToFloat(text);
  if (kind != 1) return 0;
  int iv = 0;
  float fv = 0;
  QString t;
  const int d = GetBindValue(StrToInt(text), iv, fv, t);
  return d == 0 ? static_cast<float>(iv) : d > 0 ? fv : 0;
}

void CCoordinate::Draw(CFlowDC* dc, QWidget*) {
  dc->BeginElement(id_, kind_);
  SelectObjects(dc, true);
  auto NearZero = [](float v) { return v > -0.00001f && v < 0.00001f; };
  xMin_ = Value(xAxis_.minText, xAxis_.minKind);
  xMax_ = Value(xAxis_.maxText, xAxis_.maxKind);
  yMin_ = Value(yAxis_.minText, yAxis_.minKind);
  yMax_ = Value(yAxis_.maxText, yAxis_.maxKind);
  if (NearZero(xMax_)) xMax_ = 1;
  if (NearZero(yMax_)) yMax_ = 1;
  const QString xLabel = ResolveText(xAxis_.labelKind, xAxis_.labelText);
  const QString yLabel = ResolveText(yAxis_.labelKind, yAxis_.labelText);
  const QRect est = EstimateTextRect(xLabel);
  // The x label's size sets all four margins. In a 200 by 100 rectangle at the origin with a 20 by
  // 12 label, the plot runs from 10 to 177 across and from 15 to 94 down.
  const int w = est.width(), h = est.height();
  plotL_ = left_ + w / 2;
  plotT_ = top_ + h + 3;
  plotR_ = right_ - w - 3;
  plotB_ = bottom_ - h / 2;
  // 1. axes
  dc->Line({plotL_, plotT_}, {plotL_, plotB_});
  dc->Polygon({{plotL_, plotT_}, {plotL_ - 2, plotT_ + 5}, {plotL_ + 2, plotT_ + 5}});
  dc->Line({plotR_, plotB_}, {plotL_, plotB_});
  dc->Polygon({{plotR_, plotB_}, {plotR_ - 5, plotB_ - 2}, {plotR_ - 5, plotB_ + 2}});
  QRect rc = win::RectLTRB(left_, top_, right_, bottom_);
  dc->DrawText(yLabel, rc, 0x20);
  rc = win::RectLTRB(left_, top_, right_, bottom_);
  dc->DrawText(xLabel, rc, 0x2A);
  // 2. points
  curve_.clear();
  for (const tagFunElemPt& p : points_) {
    tagCurvePoint c;
    c.x = Value(p.xText, p.xKind);
    c.y = Value(p.yText, p.yKind);
    c.xLabel = ResolveText(p.xLabelKind, p.xLabelText);
    c.yLabel = ResolveText(p.yLabelKind, p.yLabelText);
    c.lineStyle = p.lineStyle;
    curve_.push_back(c);
    xMax_ = std::max(xMax_, c.x);
    xMin_ = std::min(xMin_, c.x);
    yMax_ = std::max(yMax_, c.y);
    yMin_ = std::min(yMin_, c.y);
    // The factor applies once per point: a maximum of 10 with two points below it ends at 14.4.
    // Pixel positions therefore have to wait until this loop is done.
    xMax_ *= 1.2f;
    yMax_ *= 1.2f;
  }
  if (curve_.empty()) return;
  // Also keeps the divisions below from dividing by zero.
  if (xMax_ == xMin_ || yMax_ == yMin_) {
    // A range of no width places no point: the axes stand alone.
    if (!loggedFlat_) {
      // One log entry per flat spell, as drawing repeats; a later range with width clears the
      // flag.
      loggedFlat_ = true;
      LogPage();
      CLog::Instance()->Error("图元%d 坐标范围为空,不画曲线\n", id_);
    }
    return;
  }
  loggedFlat_ = false;
  for (tagCurvePoint& c : curve_) {
    c.px = static_cast<int>((c.x - xMin_) / (xMax_ - xMin_) * static_cast<float>(plotR_ - plotL_) + plotL_);
    // Pixel rows grow downwards, so the value is subtracted from the bottom: 3 in a range of 0 to
    // 12, with the plot from 15 to 94, lands on row 74.
    c.py = static_cast<int>(plotB_ - (c.y - yMin_) / (yMax_ - yMin_) * static_cast<float>(plotB_ - plotT_));
  }
  // 3. curve and labels
  for (size_t i = 1; i < curve_.size(); ++i) {
    const QPoint p0(curve_[i - 1].px, curve_[i - 1].py), p3(curve_[i].px, curve_[i].py);
    // The later point of a pair decides how its segment is drawn, so the first point's style has
    // no effect.
    if (curve_[i].lineStyle == 0) {
      dc->Line(p0, p3);
    } else {
      const int dx = p3.x() - p0.x(), dy = p3.y() - p0.y();
      // The control points swap the thirds of the height, which bends the segment into an S: from
      // (0, 0) to (30, 60) they are (10, 40) and (20, 20).
      dc->Bezier(p0, {p0.x() + dx / 3, p0.y() + 2 * dy / 3}, {p0.x() + 2 * dx / 3, p0.y() + dy / 3}, p3);
    }
  }
  for (const tagCurvePoint& c : curve_) {
    const QRect ly = EstimateTextRect(c.yLabel);
    // The label ends 2 pixels left of the y axis, with its lower edge on the point's row.
    QRect yr = win::RectLTRB(plotL_ - 2 - ly.width(), c.py - ly.height(), plotL_ - 2, c.py);
    dc->DrawText(c.yLabel, yr, 0x2A);
    const QRect lx = EstimateTextRect(c.xLabel);
    QRect xr = win::RectLTRB(c.px, plotB_ + 2, c.px + lx.width(), plotB_ + 2 + lx.height());
    dc->DrawText(c.xLabel, xr, 0x20);
  }
  // 4. projections
  tagFlowPen dotted = pen_;
  // Only the copy is dotted; pen_ stays as it was and is selected again at the end.
  dotted.style = PS_DOT;
  dc->SelectPen(dotted);
  for (const tagCurvePoint& c : curve_) {
    if (vProject_) dc->Line({c.px, c.py}, {c.px, plotB_});
    if (hProject_) dc->Line({c.px, c.py}, {plotL_, c.py});
  }
  dc->SelectPen(pen_);
}
