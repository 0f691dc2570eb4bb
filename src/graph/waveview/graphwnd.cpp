/*
 * Turns mouse, key, scroll-bar and host calls into changes of shared state: the curve data, the
 * settings, the pointer and the cursors. paintEvent draws from that state into picture_, which is
 * also what the bitmap export saves. A mouse gesture runs from press through moves to release, and
 * pointer_.pressState decides whether it drags a cursor or acts on the plot. The visible span and
 * the scroll bar follow each other through OnScrollAction in one direction and SyncScrollPosition
 * in the other. Create makes the scroll bar and the cursor dialog, so it has to run before the
 * calls that need them.
 */
#include "graphwnd.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <cstring>

#include "cursordlg.h"
#include "fft/fftadapter.h"
#include "fft/plotmath.h"
#include "rangetables.h"
#include "textbank/lanservices.h"
#include "win/atomicsave.h"
#include "win/paths.h"
#include "winui/bmpwriter.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/skinfont.h"

namespace {

constexpr int kTextTriggerTime = 740;
constexpr float kMaxZoomRate = 2.0f;
// The window widths, in samples, that hosts offer.
constexpr int kSampleWindows[] = {100, 200, 400, 600, 800, 1000, 2000, 4000, 6000, 8000, 10000};
constexpr int kCursorDialogMargin = 0;  // the read-out hangs right under the graph
// A point of the bitmap header is written little-endian.
void PutLe(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value, int bytes) {
  // The lowest byte goes first: 0x4D42 written with 2 bytes becomes 42 4D. The vector does not
  // grow, so the caller must have sized it to at least at + bytes.
  for (int i = 0; i < bytes; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}
// Ascending order matters, because CreateBitmapInfoStruct takes the first entry that is not below
// the picture's depth.
constexpr int kBitCounts[] = {1, 4, 8, 16, 24, 32};
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr WORD kBmpType = 0x4D42;  // "BM"

// Maps a Qt slider action to the scroll code that ScrollRequest expects. Actions without a
// counterpart give -1, which OnScrollAction drops.
int ScrollCode(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return waveview::SB_LINELEFT;
    case QAbstractSlider::SliderSingleStepAdd: return waveview::SB_LINERIGHT;
    case QAbstractSlider::SliderPageStepSub: return waveview::SB_PAGELEFT;
    case QAbstractSlider::SliderPageStepAdd: return waveview::SB_PAGERIGHT;
    case QAbstractSlider::SliderToMinimum: return waveview::SB_LEFT;
    case QAbstractSlider::SliderToMaximum: return waveview::SB_RIGHT;
    case QAbstractSlider::SliderMove: return waveview::SB_THUMBTRACK;
    default: return -1;
  }
}

}  // namespace

CGraphWnd::CGraphWnd() : self_(this) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // every painting covers the whole window
  setMouseTracking(true);                 // the tip follows the mouse
  setFocusPolicy(Qt::ClickFocus);
  // FftSelection calls whatever is stored here, so SetFftPresenter can put another receiver in
  // place of the FFT window.
  fft_ = [](std::vector<float>& samples, std::vector<QString>& names, float ms) {
    CFFTAdapter().CreateFFTWnd(samples, names, ms);
  };
}

CGraphWnd::~CGraphWnd() {
  cursorDlg_.reset();  // before the child widgets go
}

// Returns 0 and changes nothing without a parent, otherwise 1. The scroll bar must exist before
// UpdateScrollBar runs, since that method returns at once while the pointer is null.
int CGraphWnd::Create(QWidget* parent, const QRect& rect, bool visible) {
  if (!parent) return 0;
  setParent(parent);
  setGeometry(rect);
  SetDlgCtrlID(this, kGraphWindowId);
  created_ = 1;
  settings_.fontFace = GetDefaultFontFace();

  scrollBar_ = new QScrollBar(Qt::Horizontal, this);
  SetDlgCtrlID(scrollBar_, kGraphScrollBarId);
  scrollBar_->setGeometry(0, height() - kScrollBarHeight, width(), kScrollBarHeight);
  // actionTriggered comes from slider actions, not from setValue. UpdateScrollBar and
  // SyncScrollPosition can therefore set the value without moving the view through OnScrollAction.
  QObject::connect(scrollBar_, &QAbstractSlider::actionTriggered, this, [this](int action) { OnScrollAction(action); });
  UpdateScrollBar();

  cursorDlg_ = std::make_unique<CCursorDlg>(this);
  // The dialog reports back as WM_CURSORDLG_NOTIFY, with the event in lParam; OnMessage turns it
  // into changes of cursors_.
  cursorDlg_->SetNotify(self_, WM_CURSORDLG_NOTIFY);
  cursorDlg_->SetCursorMode(CGraphCursors::kVertical);
  cursorDlg_->SetLock(0);
  cursorDlg_->hide();

  geometry_.client = {0, 0, width(), height() - kScrollBarHeight};
  if (visible) show();
  return 1;
}

LRESULT CGraphWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CURSORDLG_NOTIFY:
      switch (lParam) {
        case CCursorDlg::kClosed:
          // Going through ShowCursor also clears cursors_.show, so the flag and the dialog stay in
          // step before the host hears of the closing.
          ShowCursor(0);
          PostToHost(WM_GRAPH_CURSOR_CLOSED);
          break;
        case CCursorDlg::kVerticalChosen: cursors_.mode = CGraphCursors::kVertical; break;
        case CCursorDlg::kHorizontalChosen: cursors_.mode = CGraphCursors::kHorizontal; break;
        case CCursorDlg::kLocked: cursors_.lock = 1; break;
        case CCursorDlg::kUnlocked: cursors_.lock = 0; break;
        default: break;
      }
      update();
      return 0;
    case WM_GRAPH_SCROLL_UPDATE:
      // The flag is cleared before the length is read. Samples added from here on post a new
      // message; if it were cleared afterwards, a length change during the refresh could go
      // unnoticed.
      scrollPosted_ = false;
      UpdateScrollBar();
      return 0;
    default: return DefWindowProc(this, msg, wParam, lParam);
  }
}

CCurveBase* CGraphWnd::GetCurve(unsigned int index) {
  // The comparison is unsigned, so a -1 passed by a caller arrives as a huge index and gives
  // nullptr.
  if (index >= static_cast<unsigned int>(data_.GetCurveCount())) return nullptr;
  return data_.GetCurve(static_cast<int>(index));
}

// --- data (any thread for AddDataLen, GetCurDataLen, SetCurDataLen, UpdateWnd) ---

void CGraphWnd::AddDataLen() {
  // A message is posted only when the data reports a nonzero result. It refreshes the scroll bar,
  // not the picture; hosts ask for a repaint with UpdateWnd.
  if (data_.AddDataLen()) PostScrollUpdate();
}

void CGraphWnd::SetCurDataLen(int n) {
  data_.SetCurDataLen(n);
  PostScrollUpdate();
}

void CGraphWnd::UpdateWnd() {
  if (win::IsUiThread()) {
    update();
    return;
  }
  // exchange returns the previous value, so of several threads calling at once exactly one sees
  // false and queues the repaint.
  if (repaintPosted_.exchange(true)) return;  // one repaint is on its way
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before update(), so a call that comes in from now on queues its own repaint
        // instead of relying on this one.
        repaintPosted_ = false;
        update();
      },
      Qt::QueuedConnection);
}

void CGraphWnd::PostScrollUpdate() {
  if (!scrollPosted_.exchange(true)) PostMessage(self_, WM_GRAPH_SCROLL_UPDATE, 0, 0);
}

void CGraphWnd::ClearAllData() {
  data_.ClearAllData();
  PostScrollUpdate();  // the length is 0 now
  update();
}

void CGraphWnd::SetXSampNumb(int samples) {
  data_.SetXSampNumb(samples);
  // The window width enters the scroll range and page, so the bar is recomputed along with the
  // view. This also enables a bar that a zoom had disabled.
  UpdateScrollBar();
  update();
}

void CGraphWnd::AutoXRange() {
  data_.AutoXRange();
  UpdateScrollBar();
  update();
}

void CGraphWnd::GetSampNumbArray(int* sizes) {
  if (!sizes) return;
  // Copies all 11 widths with no size check, so the caller's array must hold at least 11 ints.
  std::memcpy(sizes, kSampleWindows, sizeof(kSampleWindows));
}

// --- ranges ------------------------------------------------------------------------

void CGraphWnd::SetYRange(int index, float step) {
  data_.SetYRange(index, step);
  update();
}

void CGraphWnd::AutoRange(int index) {
  data_.AutoRange(index);
  update();
}

bool CGraphWnd::ViewExtremes(int index, float& max, float& min) { return data_.ViewExtremes(index, max, min); }

void CGraphWnd::AutoRangeSym(int index, int) {
  data_.AutoRangeSym(index);
  update();
}

void CGraphWnd::GetGridArray(QStringList& texts, int) { texts = waveview::GridStepTexts(); }

int CGraphWnd::GetYGridIndex(int index, int& gridIndex) {
  const int result = data_.GetYGridIndex(index, gridIndex);
  update();
  return result;
}

int CGraphWnd::OffsetY(int pixels, int index) {
  const CCurve* c = data_.GetCurve(index);
  // The height of one pixel in curve units depends on the curve's present view range. Without a
  // curve at this index it is 0, and data_.OffsetY still decides the result.
  const float vpp = c ? geometry_.ValuePerPixel(c->GetViewRange()) : 0.0f;
  const int result = data_.OffsetY(pixels, index, vpp);
  if (result && c) update();
  return result;
}

void CGraphWnd::Restore() {
  data_.Restore();
  update();
}

// --- switches ------------------------------------------------------------------------

void CGraphWnd::ShowTip(int show) {
  // Stored as exactly 0 or 1, whereas the mark, name and point switches keep the caller's value.
  settings_.showTip = show ? 1 : 0;
  update();
}

void CGraphWnd::ShowMark(int show) {
  settings_.showMark = show;
  update();
}

void CGraphWnd::ShowName(int show) {
  settings_.showName = show;
  update();
}

void CGraphWnd::ShowPoint(int show) {
  settings_.showPoint = show;
  update();
}

// The stored factor is the rate plus 1, held at 2 for rates above 1: 0.2 gives 1.2, 1 gives 2 and
// 1.5 also gives 2.
void CGraphWnd::SetZoomRate(float rate) { settings_.zoomRate = rate > 1.0f ? kMaxZoomRate : rate + 1.0f; }

void CGraphWnd::SetTrigTime(int a, int b, int c, int d, int e, int f) {
  // Numbers are padded to two digits in call order: 24, 3, 5, 9, 7, 0 become ": 24/03/05
  // 09:07:00" after the language text. No repaint is requested here.
  settings_.trigTime =
      LanText(kTextTriggerTime) + QString::asprintf(": %02d/%02d/%02d  %02d:%02d:%02d", a, b, c, d, e, f);
}

void CGraphWnd::ShowCursor(int show) {
  // Before Create there is no dialog, and the flag stays untouched as well, so cursors are not
  // marked as shown without their read-out.
  if (!cursorDlg_) return;
  if (show) {
    cursors_.show = 1;
    cursorDlg_->show();
    const QPoint bottomLeft = mapToGlobal(QPoint(0, height()));
    // Centres the dialog under the graph in screen coordinates: a graph 800 wide and a dialog 300
    // wide give an offset of 250 from the graph's left edge.
    cursorDlg_->move(bottomLeft.x() + (width() - cursorDlg_->width()) / 2, bottomLeft.y() + kCursorDialogMargin);
  } else {
    cursors_.show = 0;
    cursorDlg_->hide();
  }
  update();
}

void CGraphWnd::PostToHost(UINT msg) {
  if (!host_.isNull()) PostMessage(host_, msg, 0, 0);
}

// --- painting --------------------------------------------------------------------------

void CGraphWnd::paintEvent(QPaintEvent*) {
  CGraphPainter::CursorRows rows;
  // Painting composes the whole picture first and collects the cursor rows on the way. The
  // read-out is filled from these rows, so it shows the values that belong to the picture just
  // drawn.
  painter_.Paint(data_, settings_, pointer_, cursors_, geometry_, picture_, &rows);
  QPainter p(this);
  p.drawImage(0, 0, picture_);
  RefreshCursorDialog(rows);
}

void CGraphWnd::RefreshCursorDialog(const CGraphPainter::CursorRows& rows) {
  // When no cursor rows were produced, the dialog keeps its last contents.
  if (!rows.shown || !cursorDlg_) return;
  if (rows.vertical) cursorDlg_->ShowXCursorInfo(rows.timeRows);
  else cursorDlg_->ShowYCursorInfo(rows.valueRows);
}

void CGraphWnd::resizeEvent(QResizeEvent*) {
  geometry_.client = {0, 0, width(), height() - kScrollBarHeight};
  // The bar keeps its fixed height at the bottom and the client area ends above it, as in Create.
  // The check covers a resize before the bar exists.
  if (scrollBar_) scrollBar_->setGeometry(0, height() - kScrollBarHeight, width(), kScrollBarHeight);
  unsetCursor();  // the arrow
  update();
}

// --- mouse ----------------------------------------------------------------------------

void CGraphWnd::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) OnLButtonDown(e->position().toPoint());
  if (e->button() == Qt::RightButton) OnRButtonDown(e->position().toPoint());
}

void CGraphWnd::mouseMoveEvent(QMouseEvent* e) { OnMouseMove(e->position().toPoint()); }

void CGraphWnd::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) OnLButtonUp(e->position().toPoint());
}

void CGraphWnd::OnLButtonDown(const QPoint& p) {
  setFocus(Qt::MouseFocusReason);
  // A zoom or FFT selection may start anywhere in the client area; other gestures must start
  // inside the plot. A press elsewhere also resets what an earlier gesture left behind.
  const bool selecting = settings_.dragZoom || settings_.fft;
  if (!(selecting ? geometry_.InsideClient(p) : geometry_.InsidePlot(p))) {
    EndGesture();
    return;
  }
  // Cursors are asked first, so a press that grabs one drags it rather than the curves beneath; a
  // press that grabs none counts as a plot press.
  pointer_.pressState = cursors_.Press(geometry_, p);
  if (pointer_.pressState == kPressNone) pointer_.pressState = kPressPlot;
  const CGraphData::Snapshot snap = data_.Take();
  // With no samples there is nothing to select or move. buttonDown is not set, so later moves are
  // not taken for a drag; cursors can still be dragged on an empty graph.
  if (pointer_.pressState == kPressPlot && snap.length == 0) return;
  pointer_.pressPoint = p;
  pointer_.buttonDown = 1;
  {
    // The time axis and the curves are read under the data lock, and the block releases it before
    // the repaint request.
    auto lock = data_.Lock();
    // The ends of the visible span become sample indexes, so the hit test covers only the samples
    // in view.
    const int first = plot::NearestIndex(data_.Time(), snap.length, snap.view.min);
    const int last = plot::NearestIndex(data_.Time(), snap.length, snap.view.max);
    const std::vector<CCurve*>& curves = data_.Curves();
    for (std::size_t i = 0; i < curves.size(); ++i) {
      CCurve* c = curves[i];
      // Curves without storage are skipped and the first hit in list order wins: where curves 1
      // and 3 are both hit, selected becomes 1.
      if (!c->IsAllocated() || !c->HitTest(first, last, p)) continue;
      // Ctrl toggles the curve's lasting selection mark. pointer_.selected is set either way and
      // holds only until EndGesture; it tells MoveByMouse which curve was pressed.
      if (pointer_.ctrlDown) c->SetSelected(!c->IsSelected());
      pointer_.selected = static_cast<int>(i);
      break;
    }
  }
  update();
}

void CGraphWnd::OnMouseMove(const QPoint& p) {
  // Stored even with no button down, because the painter gets pointer_ and the tip follows this
  // point.
  pointer_.mousePoint = p;
  if (!pointer_.buttonDown) {
    if (settings_.showTip && data_.GetCurDataLen() > 0) update();
    return;
  }
  const bool selecting = settings_.dragZoom || settings_.fft;
  constexpr int kSelectionInset = 10;  // a selection must stay 10 pixels inside the window
  if (!(selecting ? geometry_.InsideClient(p, kSelectionInset) : geometry_.InsidePlot(p))) {
    // Leaving the allowed area cancels the gesture. The later release then finds kPressNone and
    // neither zooms nor opens a spectrum.
    EndGesture();
    update();
    return;
  }
  if (pointer_.pressState == kPressPlot) {
    if (settings_.moveType != 0 && data_.GetCurDataLen() > 0) {
      const bool yMoved = waveview::MoveByMouse(data_, geometry_, settings_.moveType, pointer_.selected,
                                                pointer_.zoomed != 0, pointer_.pressPoint, p);
      if (yMoved) PostToHost(WM_GRAPH_YVIEW_CHANGED);
      SyncScrollPosition();
      // Moving the reference point makes the next call apply only the new step: from x 100 to 103
      // to 107 the moves are 3 and 4, not 3 and 7.
      pointer_.pressPoint = p;
      update();
    }
    if (selecting) update();
  } else if (cursors_.Drag(geometry_, pointer_.pressState, p)) {
    update();
  }
}

void CGraphWnd::OnLButtonUp(const QPoint& p) {
  if (data_.GetCurDataLen() < 1 && pointer_.pressState == kPressPlot) return;
  if (pointer_.pressState == kPressPlot) {
    const QPoint press = pointer_.pressPoint;
    if (settings_.dragZoom) ZoomSelection(press, p);
    if (settings_.fft) FftSelection(press, p);
  }
  EndGesture();
  update();
}

// Resets only what belongs to one gesture; -1 means no curve. The Ctrl state and the zoomed flag
// outlive it.
void CGraphWnd::EndGesture() {
  pointer_.pressState = kPressNone;
  pointer_.buttonDown = 0;
  pointer_.selected = -1;
}

void CGraphWnd::ZoomSelection(const QPoint& a, const QPoint& b) {
  GraphRect rect;
  if (!waveview::CheckSelection(geometry_, a, b, rect)) return;
  waveview::ZoomToRect(data_, geometry_, rect);
  pointer_.zoomed = 1;
  // While zoomed, the disabled bar also makes SyncScrollPosition return early, so the bar stays
  // put until UpdateScrollBar enables it again.
  if (scrollBar_) scrollBar_->setEnabled(false);
  PostToHost(WM_GRAPH_YVIEW_CHANGED);
}

void CGraphWnd::FftSelection(const QPoint& a, const QPoint& b) {
  std::vector<float> samples;
  std::vector<QString> names;
  if (!waveview::CollectFftSpan(data_, geometry_, a, b, samples, names)) return;
  // The vectors are local copies, so the presenter may alter them without touching the curves.
  // They end with this call, so a presenter that works on later must copy them.
  fft_(samples, names, data_.GetSampInterval());
}

void CGraphWnd::OnRButtonDown(const QPoint& p) {
  if (data_.GetCurDataLen() == 0 || !geometry_.InsidePlot(p)) return;
  data_.SetView(data_.Home(), false);
  pointer_.zoomed = 0;
  for (CCurve* c : data_.Curves()) c->RestoreViewRange();
  // Must come before SyncScrollPosition: it enables the bar that a zoom disabled, and the sync
  // does nothing on a disabled bar.
  UpdateScrollBar();
  SyncScrollPosition();
  update();
}

// Enter and Escape stay here, so that a dialog that hosts the graph does not
// close; Ctrl is tracked for the selection toggle.
void CGraphWnd::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: e->accept(); return;
    case Qt::Key_Control:
      pointer_.ctrlDown = 1;
      e->accept();
      return;
    default: QWidget::keyPressEvent(e);
  }
}

void CGraphWnd::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Control) {
    pointer_.ctrlDown = 0;
    e->accept();
    return;
  }
  QWidget::keyReleaseEvent(e);
}

// --- scroll bar ------------------------------------------------------------------------

void CGraphWnd::UpdateScrollBar() {
  if (!scrollBar_) return;
  if (!scrollBar_->isEnabled()) scrollBar_->setEnabled(true);
  const CGraphData::Snapshot snap = data_.Take();
  scroll_ = waveview::ScrollFor(snap.length, snap.window);
  // With little data the limit can lie below the minimum, so the upper end is raised to keep the
  // range valid. The page step is likewise held at 1 or more.
  scrollBar_->setRange(scroll_.min, std::max(scroll_.min, scroll_.Limit()));
  scrollBar_->setPageStep(std::max(1, scroll_.page));
  scrollBar_->setValue(scroll_.pos);
}

void CGraphWnd::SyncScrollPosition() {
  if (!scrollBar_ || !scrollBar_->isEnabled()) return;
  const CGraphData::Snapshot snap = data_.Take();
  // Derives the bar position from the visible span, using the range and page that the last
  // UpdateScrollBar left in scroll_.
  scroll_.pos = waveview::ScrollPositionOf(snap.view, snap.interval, snap.length, scroll_);
  scrollBar_->setValue(scroll_.pos);
}

void CGraphWnd::OnScrollAction(int action) {
  const int code = ScrollCode(action);
  if (code < 0) return;
  scroll_.pos = waveview::ScrollRequest(code, scrollBar_->sliderPosition(), scroll_);
  // Qt emits actionTriggered after moving the slider position but before taking it over as the
  // value. Setting the position here therefore decides where the bar ends up.
  scrollBar_->setSliderPosition(scroll_.pos);
  waveview::ApplyScrollPosition(data_, scroll_.pos);
  update();
}

// --- bitmap export -------------------------------------------------------------------------

std::vector<std::uint8_t> CGraphWnd::CreateBitmapInfoStruct(const QImage& picture) {
  if (picture.isNull()) {
    ReportBmpError("Unable to retrieve colour format, width and height of bitmap");
    return {};
  }
  const int planes = 1;
  int bits = 32;
  // Takes the smallest standard depth that holds the picture's: 15 becomes 16, and 32 stays 32.
  for (int b : kBitCounts)
    if (planes * picture.depth() <= b) {
      bits = b;
      break;
    }
  const std::uint32_t colours = bits < 24 ? (1u << bits) : 0;
  // For 32 bits the remainder is 0, so the table part is a single entry and the block has 44
  // bytes, not room for 2^32 colours. An 8-bit picture gets 40 + 4 * 256 = 1064 bytes.
  const std::size_t size = bits == 24 ? kInfoHeaderSize : kInfoHeaderSize + 4 * (std::size_t{1} << (bits % 32));
  std::vector<std::uint8_t> block(size, 0);
  // Bitmap rows are padded to whole groups of 4 bytes: 5 pixels of 24 bits are 120 bits, which
  // round up to 128, or 16 bytes.
  const std::uint32_t stride = ((static_cast<std::uint32_t>(bits * picture.width()) + 31) & ~31u) / 8;
  // Fields not written below keep the zeros the block was filled with, among them biCompression,
  // where 0 means uncompressed.
  PutLe(block, 0, kInfoHeaderSize, 4);                                         // biSize
  PutLe(block, 4, static_cast<std::uint32_t>(picture.width()), 4);             // biWidth
  PutLe(block, 8, static_cast<std::uint32_t>(picture.height()), 4);            // biHeight (bottom-up)
  PutLe(block, 12, static_cast<std::uint32_t>(planes), 2);                     // biPlanes
  PutLe(block, 14, static_cast<std::uint32_t>(bits), 2);                       // biBitCount
  PutLe(block, 20, stride * static_cast<std::uint32_t>(picture.height()), 4);  // biSizeImage
  PutLe(block, 32, colours, 4);                                                // biClrUsed
  return block;
}

void CGraphWnd::ReportBmpError(const char* text) {
  MessageBox(this, QString::fromLatin1(text), QString(), MB_OK | MB_ICONERROR);
}

// The last painted picture as a Windows bitmap: file header, info header
// (and colour table when there is one), then the pixel rows bottom-up. The
// file is replaced only when every part was written.
void CGraphWnd::SaveAsBmpFile(const QString& path) {
  if (path.isEmpty()) return;
  // Fixes the depth at 32 bits, so there is no colour table. If nothing has been painted yet the
  // picture is null; CreateBitmapInfoStruct reports that and the empty block ends the save.
  const QImage picture = picture_.convertToFormat(QImage::Format_RGB32);
  const std::vector<std::uint8_t> info = CreateBitmapInfoStruct(picture);
  if (info.empty()) return;
  const QByteArray encoded = win::EncodeBmp32(picture);  // header and pixels as GetDIBits delivers them
  if (encoded.size() <= win::kBmpHeaderSize) {
    ReportBmpError("Unable to allocate memory for saving bitmap");
    return;
  }
  // Cuts off the encoder's own header, since this method writes its headers itself.
  const QByteArray pixels = encoded.mid(win::kBmpHeaderSize);
  std::uint32_t sizeImage = 0, clrUsed = 0;
  // Reads biSizeImage at 20 and biClrUsed at 32 back from the highest byte down: the bytes 80 02
  // 00 00 give 0x280, or 640.
  for (int i = 3; i >= 0; --i) {
    sizeImage = (sizeImage << 8) | info[20 + static_cast<std::size_t>(i)];
    clrUsed = (clrUsed << 8) | info[32 + static_cast<std::size_t>(i)];
  }
  // The size in the info header must match the pixels exactly, because the file size below is
  // computed from it.
  if (pixels.size() != static_cast<qsizetype>(sizeImage)) {
    ReportBmpError("Unable to retrieve colour table when saving bitmap");
    return;
  }
  std::vector<std::uint8_t> fileHeader(kFileHeaderSize, 0);
  // Without a colour table the pixels start at 14 + 40 = 54. A picture of 100 by 50 has 20000
  // pixel bytes, so the file size field becomes 20054.
  const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize + clrUsed * 4;
  PutLe(fileHeader, 0, kBmpType, 2);
  PutLe(fileHeader, 2, offset + sizeImage, 4);
  PutLe(fileHeader, 10, offset, 4);

  win::CAtomicSave save(win::ResolvePath(path));  // an unfinished save leaves the old file
  if (!save.Open(nullptr)) {
    ReportBmpError("Unable to open the file when saving bitmap");
    return;
  }
  QFile& file = save.File();
  if (file.write(reinterpret_cast<const char*>(fileHeader.data()), kFileHeaderSize) != kFileHeaderSize) {
    ReportBmpError("Unable to write file header when saving bitmap");
    return;
  }
  // Writes only the header and the colours in use, 40 bytes here; the spare table entry of the
  // 44-byte block stays out, in line with the offset above.
  const qint64 infoBytes = kInfoHeaderSize + clrUsed * 4;
  if (file.write(reinterpret_cast<const char*>(info.data()), infoBytes) != infoBytes) {
    ReportBmpError("Unable to write bitmap info");
    return;
  }
  if (file.write(pixels) != pixels.size()) {
    ReportBmpError("Unable to write colour indices when saving bitmap");
    return;
  }
  if (!save.Commit(nullptr)) ReportBmpError("Unable to close file handle when saving bitmap");
}
