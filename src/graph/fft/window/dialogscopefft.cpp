/*
 * Builds the spectrum window around a graph and feeds it. The samples and the interval have to be
 * set before CreateControls, which transforms the stored channels in place, turns the lower half
 * of each result into a curve and lets the graph scale itself. After that the window mainly
 * reacts: tool clicks arrive as notifications and become mode flags on the graph, and a change of
 * size lays the controls out again. The padded length n_ ties the parts together, since it sets
 * the transform order, the bin spacing and the number of bins drawn.
 */
#include "dialogscopefft.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "fft/ffttransform.h"
#include "fft/spectrum.h"
#include "fftgraph.h"
#include "textbank/lanservices.h"
#include "win/paths.h"
#include "winui/bitmap.h"
#include "winui/colors.h"
#include "winui/gdi.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/skinfont.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkstatic.h"

namespace {

// COLORREF keeps red in the lowest byte, so 0x0000FF is red and 0xFF8000 is mostly blue.
constexpr COLORREF kPalette[] = {0x0000FF, 0x00FFFF, 0xCBC0FF, 0x00FF00, 0x40FF00, 0xFF8000,
                                 0xFF00FF, 0xFF0080, 0x404000, 0x804000, 0xFF8080, 0x008080};
constexpr COLORREF kCaptionColour = 0xD88E35;

// Texts.
constexpr int kTextClose = 127;
constexpr int kTextTools[CDialogScopeFft::kToolCount] = {1255, 1256, 1257, 1258};
constexpr int kTextLine = 1259;
constexpr int kTextXCaption = 1260;
constexpr int kTextYCaption = 1261;

// Pictures.
const char* const kCloseImages[4] = {"skin\\close_up_in.bmp", "skin\\close_up.bmp", "skin\\close_dn.bmp",
                                     "skin\\close_dn_in.bmp"};
// The entries follow the tool index, the same order as the texts above and the button ids, so a
// new tool has to take the same place in each list.
const char* const kToolImages[CDialogScopeFft::kToolCount] = {"osc_zoom.bmp", "osc_move.bmp", "osc_tip.bmp",
                                                              "osc_cursor.bmp"};
const char* const kToolSelectedImages[CDialogScopeFft::kToolCount] = {"osc_zoom_sel.bmp", "osc_move_sel.bmp",
                                                                      "osc_tip_sel.bmp", "osc_cursor_sel.bmp"};
const QString kIconFolder = "icon\\";

// Layout (pixels).
constexpr int kCloseRightGap = 10;
constexpr int kClosePad = 4;
constexpr int kToolLeft = 10;
constexpr int kToolPitch = 28;
constexpr int kToolSize = 24;
constexpr int kToolTop = 4;
constexpr int kTextLeft = 280;
constexpr int kTextTop = 10;
constexpr int kTextRightGap = 2;
constexpr int kTextBottom = 32;
constexpr int kGraphInset = 2;
constexpr int kGraphTop = 32;
constexpr int kGraphBottomGap = 1;
constexpr int kShapeRectangle = 1;
constexpr int kBitmapCentred = 8;

// A drawn stand-in for a picture file that is not installed: a white cross
// for the close button, a simple sign on a light face for a tool.
QImage CloseGlyph() {
  constexpr int kSize = 16;
  QImage img(kSize, kSize, QImage::Format_RGB32);
  img.fill(win::ToQColor(kCaptionColour));
  QPainter p(&img);
  p.setPen(QPen(Qt::white, 2));
  // From pixel 4 to pixel 11 of 16, which leaves four pixels free on each side.
  p.drawLine(4, 4, kSize - 5, kSize - 5);
  p.drawLine(kSize - 5, 4, 4, kSize - 5);
  return img;
}

QImage ToolGlyph(int index, bool selected) {
  QImage img(kToolSize, kToolSize, QImage::Format_RGB32);
  img.fill(selected ? QColor(0xB0, 0xD0, 0xF0) : QColor(0xF4, 0xF4, 0xF4));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x2C, 0x51, 0xB7), 2));
  switch (index) {
    case 0:  // a magnifier
      p.drawEllipse(QPointF(10, 10), 5.5, 5.5);
      p.drawLine(QPointF(14, 14), QPointF(20, 20));
      break;
    case 1:  // a double arrow
      p.drawLine(QPointF(4, 12), QPointF(20, 12));
      p.drawLine(QPointF(4, 12), QPointF(8, 8));
      p.drawLine(QPointF(4, 12), QPointF(8, 16));
      p.drawLine(QPointF(20, 12), QPointF(16, 8));
      p.drawLine(QPointF(20, 12), QPointF(16, 16));
      break;
    case 2:  // a tip box
      p.drawRoundedRect(QRectF(4, 5, 16, 11), 2, 2);
      p.drawLine(QPointF(8, 16), QPointF(8, 20));
      break;
    default:  // back to the whole view
      p.drawRect(QRectF(5, 5, 14, 14));
      p.drawLine(QPointF(9, 12), QPointF(15, 12));
      break;
  }
  return img;
}

void LoadOrDraw(CZelkButton* button, const QString& path, int state, const QImage& fallback) {
  QImage img;
  // The fallback stands in for this one state, so a partly installed set of pictures mixes files
  // and drawn signs.
  if (!LoadBitmapFile(path, &img)) img = fallback;
  button->SetStateBitmap(img, state);
}

}  // namespace

CDialogScopeFft::CDialogScopeFft(QWidget* parent) : CZelkDialog(parent) {}

CDialogScopeFft::~CDialogScopeFft() = default;

COLORREF CDialogScopeFft::ChannelColour(std::size_t c) { return kPalette[c % std::size(kPalette)]; }

// Returns null for an index out of range; SetToolImages counts on this while selected_ is still
// -1.
CZelkButton* CDialogScopeFft::ToolButton(int index) const {
  return index >= 0 && index < kToolCount ? tools_[static_cast<std::size_t>(index)] : nullptr;
}

void CDialogScopeFft::SetChannelData(const std::vector<float>& samples, const std::vector<QString>& names) {
  channels_.clear();
  // n_ keeps its former value here (128 at first), so InitGraph still gets a usable bin spacing
  // for the empty graph.
  if (names.empty()) return;
  std::vector<float> padded;
  n_ = static_cast<int>(fft::SplitChannels(samples, names.size(), padded));
  if (n_ > CFFTCurve::kCapacity) {  // longer than any span of the graph: keep the first part
    const std::size_t keep = CFFTCurve::kCapacity;
    // Closes the gaps in place, lowest channel first. Block c moves down from c * n_ to c * keep
    // and ends at or before the start of the next unread block. With n_ = 2097152, channel 1 moves
    // from there to 1048576.
    for (std::size_t c = 0; c < names.size(); ++c)
      std::copy_n(padded.begin() + static_cast<std::ptrdiff_t>(c * static_cast<std::size_t>(n_)), keep,
                  padded.begin() + static_cast<std::ptrdiff_t>(c * keep));
    // Set after the loop, which still needs the old length for its source offsets. The capacity is
    // itself a power of two, as the transform requires.
    n_ = CFFTCurve::kCapacity;
  }
  const std::size_t n = static_cast<std::size_t>(n_);
  for (std::size_t c = 0; c < names.size(); ++c) {
    Channel ch;
    ch.name = names[c];
    ch.label = QString::asprintf("CH%d", static_cast<int>(c));
    ch.colour = ChannelColour(c);
    ch.values.assign(padded.begin() + static_cast<std::ptrdiff_t>(c * n),
                     padded.begin() + static_cast<std::ptrdiff_t>((c + 1) * n));
    channels_.push_back(std::move(ch));
  }
}

// The order matters: InitGraph sets the x step that the curve positions are computed from,
// TransformChannels must finish before ShowSpectra reads the magnitudes, and ResizeControls comes
// last to give the controls their final places. The transform overwrites its input, so running
// this twice on the same channel data would transform magnitudes.
void CDialogScopeFft::CreateControls() {
  m_strTitle = "FFT";
  setWindowTitle(m_strTitle);
  // 800 x 600, or the work area of a smaller screen: drawn whole either way.
  QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, kWidth, kHeight);
  resize(std::min(kWidth, area.width()), std::min(kHeight, area.height()));
  const QWidget* owner = parentWidget();
  const QRect around = owner ? owner->frameGeometry() : area;
  QRect placed(QPoint(0, 0), size());
  placed.moveCenter(around.center());
  // Inside the work area, the caption (which moves the window) included.
  placed.moveLeft(std::clamp(placed.left(), area.left(), std::max(area.left(), win::Right(area) - placed.width())));
  // The inner max keeps the upper bound from dropping below the lower one, which std::clamp does
  // not allow.
  placed.moveTop(std::clamp(placed.top(), area.top(), std::max(area.top(), win::Bottom(area) - placed.height())));
  move(placed.topLeft());

  CreateCloseButton();
  CreateToolButtons();

  text_ = new CZelkStatic(this, kTextLineId, LanText(kTextLine));
  text_->SetTextFont(GetCaptionFontHeight(), GetDefaultFontFace());
  text_->m_skin.m_clrText[SKIN_NORMAL] = kTextColour;
  text_->m_skin.m_bTransparent = TRUE;
  text_->show();

  graph_ = new CFFTGraph;
  // The 1 x 1 size is a placeholder until ResizeControls runs.
  graph_->Create(this, QRect(kGraphInset, m_nCaptionHeight + kGraphTop, 1, 1), kGraphId);
  InitGraph();
  TransformChannels();
  ShowSpectra();
  ResizeControls();
}

void CDialogScopeFft::CreateCloseButton() {
  QImage probe;
  // The last picture sets the button size for all four states. Without it the drawn 16 x 16 cross
  // does, giving a button of 20 x 17.
  const bool installed = LoadBitmapFile(kCloseImages[3], &probe);
  const QSize size = installed ? probe.size() : CloseGlyph().size();
  close_ = new CZelkButton(this, kCloseButtonId);
  close_->resize(size.width() + kClosePad, size.height() + 1);
  close_->m_nTextMode = kBitmapCentred;
  close_->m_bUseBitmaps = TRUE;
  for (int state = 0; state < 4; ++state) LoadOrDraw(close_, kCloseImages[state], state, CloseGlyph());
  close_->m_skin.m_strToolTip = LanText(kTextClose);
  close_->setToolTip(close_->m_skin.m_strToolTip);
  close_->m_clrGradientFrom = close_->m_clrGradientTo = kCaptionColour;
  close_->m_nFlatStyle = CZelkButton::BUTTONSTYLE_NOBORDERS;
  close_->show();
  m_pOwnedWnd[0] = close_;  // the dialog deletes it
}

void CDialogScopeFft::CreateToolButtons() {
  for (int i = 0; i < kToolCount; ++i) {
    // Consecutive ids let OnToolButton get the index back by subtraction.
    auto* b = new CZelkButton(this, kFirstToolId + i);
    // A pitch of 28 for 24-pixel buttons leaves gaps of 4; the lefts are 10, 38, 66 and 94.
    const int left = kToolLeft + kToolPitch * i;
    b->setGeometry(left, m_nCaptionHeight + kToolTop, kToolSize, kToolSize);
    b->SetShape(kShapeRectangle);
    b->m_nTextMode = kBitmapCentred;
    b->m_bUseBitmaps = TRUE;
    b->m_skin.m_strToolTip = LanText(kTextTools[i]);
    b->setToolTip(b->m_skin.m_strToolTip);
    b->show();
    tools_[static_cast<std::size_t>(i)] = b;
    // At first the pressed state shows the selected picture, the others the normal one.
    for (int state = 0; state < 4; ++state) {
      const bool pressed = state == SKIN_PRESSED;
      LoadOrDraw(b, kIconFolder + (pressed ? kToolSelectedImages[i] : kToolImages[i]), state, ToolGlyph(i, pressed));
    }
  }
}

// The state pictures of tool `index`: selected shows the selected picture
// in the normal, focus and pressed states; unselected the normal picture in all four.
void CDialogScopeFft::SetToolImages(int index, int select) {
  CZelkButton* b = ToolButton(index);
  if (!b) return;
  const QString normal = kIconFolder + kToolImages[index];
  const QString chosen = kIconFolder + kToolSelectedImages[index];
  for (int state = 0; state < 4; ++state) {
    const bool useSelected = select && state != SKIN_DISABLED;
    LoadOrDraw(b, useSelected ? chosen : normal, state, ToolGlyph(index, useSelected));
  }
  b->update();
}

void CDialogScopeFft::InitGraph() {
  graph_->backgroundColour = kGraphBackground;
  graph_->SetXScaleText(LanText(kTextXCaption));
  graph_->SetYScaleText(LanText(kTextYCaption));
  // Has to be set before any curve is added, because SetCurDataLen multiplies each index by it.
  graph_->xStep = fft::BinSpacingHz(interval_, static_cast<std::size_t>(n_));
  // Zoom and tip start off, in step with selected_ = -1: no tool is chosen yet.
  graph_->zoomMode = 0;
  graph_->tipMode = 0;
  graph_->showPoint = 1;
  graph_->update();
}

// One transform of N points serves every channel.
void CDialogScopeFft::TransformChannels() {
  if (channels_.empty()) return;
  const CFFTTransform transform(CFFTTransform::OrderOf(static_cast<std::size_t>(n_)));
  std::vector<float> magnitudes;
  for (Channel& ch : channels_) {
    fft::Magnitudes(transform, ch.values.data(), magnitudes);
    // The swap hands the magnitudes to the channel and leaves its old sample buffer as the output
    // buffer for the next one.
    ch.values.swap(magnitudes);
  }
}

void CDialogScopeFft::ShowSpectra() {
  // For real input the upper half of the bins mirrors the lower half, so N / 2 values are enough.
  for (const Channel& ch : channels_) AddSpectrumCurve(ch, n_ / 2);
  // Runs after the curves are added, when the common length is known, and replaces the provisional
  // ranges set in AddSpectrumCurve.
  for (int i = 0; i < graph_->GetCurveCount(); ++i) graph_->AutoRange(i);
  graph_->update();
}

void CDialogScopeFft::AddSpectrumCurve(const Channel& channel, int count) {
  // A copy, because CreateNewCurve writes a default name into its argument when it is empty; the
  // label below then gets the same text.
  QString name = channel.name;
  CFFTCurve* c = graph_->CreateNewCurve(name);
  for (int k = 0; k < count; ++k) c->PushData(channel.values[static_cast<std::size_t>(k)]);
  // The window width must be known before the axis is computed. With N = 1024 and a step of
  // 1.953125 Hz, 512 steps back from the last position 512 gives a view from 0 to 1000 Hz.
  graph_->xWindow = count;
  graph_->AutoXRange();
  graph_->update();
  // The capacity limit on n_ keeps this at 524289 or less, below the 600000 positions above which
  // the graph would fall back to none.
  graph_->SetCurDataLen(count + 1);  // positions 0 .. M x step; the last reads 0
  c->SetLabel(name);
  c->Show(1);
  c->SetShowYScale(1);
  c->SetColor(channel.colour);
  c->SetViewRange(static_cast<float>(count), 0.0f);
  c->SetRange(static_cast<float>(count), 0.0f);
}

// Everything follows the window's size: the close button at the caption's
// right end, the text line up to the right edge, the graph over the rest.
void CDialogScopeFft::ResizeControls() {
  const QRect client = rect();
  // The pointer checks let this run while a control does not exist, before CreateControls or after
  // FreeControls.
  if (close_) {
    const int right = win::Right(client) - kCloseRightGap;
    const int top = std::max(0, (m_nCaptionHeight - close_->height()) / 2);
    close_->move(right - close_->width(), top);
    close_->update();
  }
  if (text_)
    text_->setGeometry(win::RectLTRB(kTextLeft, m_nCaptionHeight + kTextTop,
                                     std::max(kTextLeft, win::Right(client) - kTextRightGap),
                                     m_nCaptionHeight + kTextBottom));
  if (graph_)
    graph_->setGeometry(win::RectLTRB(client.left() + kGraphInset, client.top() + m_nCaptionHeight + kGraphTop,
                                      win::Right(client) - kGraphInset, win::Bottom(client) - kGraphBottomGap));
  update();
}

// Deletes the tool buttons and the text line and clears their pointers, so later calls find null.
// The close button is left to m_pOwnedWnd, and the graph goes with its Qt parent.
void CDialogScopeFft::FreeControls() {
  for (CZelkButton*& b : tools_) {
    delete b;
    b = nullptr;
  }
  delete text_;
  text_ = nullptr;
}

LRESULT CDialogScopeFft::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Notifications end here whatever id they carry; OnToolButton ignores ids outside its four.
  if (msg == WM_ZELK_NOTIFY) {
    OnToolButton(static_cast<int>(wParam));
    return 0;
  }
  return CZelkDialog::OnMessage(msg, wParam, lParam);
}

void CDialogScopeFft::OnToolButton(int id) {
  const int index = id - kFirstToolId;
  if (index < 0 || index >= kToolCount) return;
  // The old tool goes back to its normal pictures before the new one is marked, so clicking the
  // chosen tool again leaves it chosen. On the first click the index is -1 and this does nothing.
  SetToolImages(selected_, 0);
  selected_ = index;
  SetToolImages(selected_, 1);
  if (!graph_) return;
  // The three flags exclude each other. Tool 3 clears them all and then restores the full view.
  graph_->zoomMode = index == 0 ? 1 : 0;
  graph_->moveType = index == 1 ? 1 : 0;
  graph_->tipMode = index == 2 ? 1 : 0;
  if (index == 3) graph_->Restore();
  graph_->update();
}
