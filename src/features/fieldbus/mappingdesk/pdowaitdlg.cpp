/*
 * Shows a frameless, application-modal window with a text, a progress bar and a cancel button
 * while drives are being read. It is driven by messages: WM_PDO_WAIT shows or hides it and
 * WM_PDO_PROGRESS moves the bar. Two timers run while it is shown, one adding dots to the text and
 * one limiting the wait. Timeout and cancel both hide the window first and then call the owner's
 * callback.
 */
#include "mappingdesk/pdowaitdlg.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "projectcore/logicmanage.h"
#include "winui/bitmap.h"
#include "winui/colors.h"
#include "winui/ctrlid.h"
#include "zelkcontrols/zelkstatic.h"

namespace {

constexpr int kWidthDu = 314, kHeightDu = 86;
constexpr COLORREF kLabelColour = 0xFF0000;  // COLORREF: blue
constexpr int kButtonX = 400, kButtonY = 10, kButtonSize = 32;
constexpr int kCornerRadius = 12;
constexpr int kProgressMax = 100;

}  // namespace

CPDOWaitDlg::CPDOWaitDlg(QWidget* parent) : CDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setWindowModality(Qt::ApplicationModal);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

CPDOWaitDlg::~CPDOWaitDlg() = default;

BOOL CPDOWaitDlg::OnInitDialog() {
  SetDialogUnitSize(kWidthDu, kHeightDu);
  label_ = new CZelkStatic(this, kLabel);
  label_->m_skin.m_clrText[0] = kLabelColour;
  label_->m_skin.m_clrBack[0] = 0xFFFFFF;
  PlaceInDialogUnits(label_, 12, 14, 200, 12);
  progress_ = new QProgressBar(this);
  SetDlgCtrlID(progress_, kProgress);
  progress_->setRange(0, kProgressMax);
  progress_->setTextVisible(false);
  PlaceInDialogUnits(progress_, 12, 44, 290, 12);
  cancel_ = new QPushButton(this);
  SetDlgCtrlID(cancel_, kCancel);
  cancel_->setFlat(true);
  // The button is placed in pixels, unlike the label and the bar, which use dialog units.
  cancel_->setGeometry(kButtonX, kButtonY, kButtonSize, kButtonSize);
  QImage bitmap;
  if (LoadBitmapFile(CLogicManage::Instance()->GetSkinFolderPath() + QStringLiteral("Close_button_normal.bmp"),
                     &bitmap)) {
    cancel_->setIcon(QIcon(QPixmap::fromImage(bitmap)));
    cancel_->setIconSize(QSize(kButtonSize, kButtonSize));
  } else {
    cancel_->setText(QStringLiteral("X"));
  }
  QObject::connect(cancel_, &QPushButton::clicked, this, [this] { ClickCancel(); });
  return TRUE;
}

// The lock lets another thread set the text while the window reads it. The label is not touched
// here; the new text appears when RefreshLabel next runs, at a dot tick or when the window is
// shown.
void CPDOWaitDlg::SetBaseText(const QString& text) {
  std::lock_guard<std::mutex> lock(textMutex_);
  baseText_ = text;
}

QString CPDOWaitDlg::BaseText() const {
  std::lock_guard<std::mutex> lock(textMutex_);
  return baseText_;
}

// A running timer keeps its old period; new values count from the next WM_PDO_WAIT that shows the
// window.
void CPDOWaitDlg::SetTimings(UINT driveLimitMs, UINT dotPeriodMs) {
  driveLimitMs_ = driveLimitMs;
  dotPeriodMs_ = dotPeriodMs;
}

QString CPDOWaitDlg::LabelText() const { return label_ ? label_->text() : QString(); }
int CPDOWaitDlg::Progress() const { return progress_ ? progress_->value() : 0; }

void CPDOWaitDlg::RefreshLabel() {
  if (label_) label_->SetWindowText(BaseText() + QString(dots_, u'.'));
}

void CPDOWaitDlg::Hide() {
  timers_.KillTimer(kDriveTimer);
  timers_.KillTimer(kDotTimer);
  hide();
}

LRESULT CPDOWaitDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PDO_WAIT) {
    if (wParam != 1) {
      Hide();
      return 0;
    }
    // The controls are made on first use and must exist before the bar is reset below. Later calls
    // reuse them.
    if (!IsInitialised()) Create();
    progress_->setValue(0);
    dots_ = 0;
    RefreshLabel();
    timers_.SetTimer(kDriveTimer, driveLimitMs_);
    timers_.SetTimer(kDotTimer, dotPeriodMs_);
    // Centred on the screen, a little above its middle.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->geometry();
      move(area.center().x() - width() / 2, area.center().y() - height() / 2 - kAboveMiddle);
    }
    setEnabled(true);
    show();
    raise();
    return 0;
  }
  if (msg == WM_PDO_PROGRESS) {
    // Progress may arrive before the controls exist and is then dropped. Values are clamped, so
    // 133 shows as 100.
    if (progress_) progress_->setValue(std::clamp(static_cast<int>(lParam), 0, kProgressMax));
    return 0;
  }
  return CDialog::OnMessage(msg, wParam, lParam);
}

void CPDOWaitDlg::OnTimer(UINT_PTR id) {
  if (id == kDotTimer) {
    dots_ = dots_ >= kMaxDots ? 0 : dots_ + 1;
    RefreshLabel();
    return;
  }
  if (id == kDriveTimer) {
    // Hiding stops this timer, so the timeout fires once. It comes before the callback, so a
    // callback that shows the window again is not undone by it.
    Hide();
    if (onTimeout) onTimeout();
  }
}

void CPDOWaitDlg::ClickCancel() {
  Hide();
  if (onCancel) onCancel();
}

void CPDOWaitDlg::resizeEvent(QResizeEvent* e) {
  CDialog::resizeEvent(e);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
  // The window has no frame, so the mask gives it its rounded corners and must follow each change
  // of size.
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void CPDOWaitDlg::paintEvent(QPaintEvent* e) {
  CDialog::paintEvent(e);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::NoBrush);
  // The inset of half a pixel centres the one-pixel pen on the outermost pixels; on the bare edge
  // half of the line would be cut off.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
}
