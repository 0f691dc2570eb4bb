/*
 * Shows a progress dialog with a self-painted bar, an information text and buttons that end it.
 * CreateControls builds the parts and ResizeControls places them. While they exist, the caller
 * drives the display through the small setters, which do nothing once FreeControls has cleared the
 * pointers. Clicks are turned into WM_ZELK_NOTIFY, and OnMessage ends the dialog with the matching
 * result.
 */
#include "zelkcontrols/dialogprogress.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPushButton>

#include "textbank/lanservices.h"
#include "winui/colors.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"
#include "zelkcontrols/gradient.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/skinfont.h"
#include "zelkcontrols/zelkstatic.h"

namespace {
constexpr int kWidth = 480;
constexpr int kHeight = 180;
constexpr int kTextTextOffset = 7;
}  // namespace

CZelkProgressCtrl::CZelkProgressCtrl(QWidget* parent) : QProgressBar(parent) {
  m_skin.m_clrText[SKIN_NORMAL] = 0x8040FF;
  m_skin.m_clrBorder[SKIN_NORMAL] = 0xFFE8F2;
  // paintEvent draws text_ itself, in place of Qt's percentage.
  setTextVisible(false);
}

// Paints in layers: background, gradient, border, then the text on top.
void CZelkProgressCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect rc = rect();
  p.fillRect(rc, win::ToQColor(m_skin.BackColor()));
  const int span = maximum() - minimum();
  // The filled share of the range: 25 within 0 to 100 gives 0.25. An empty range gives 0 and
  // avoids a division by zero.
  const float fraction = span > 0 ? static_cast<float>(value() - minimum()) / static_cast<float>(span) : 0.f;
  if (orientation() == Qt::Vertical) DrawGradientV(p, rc, barFrom_, barTo_, fraction);
  else DrawGradientH(p, rc, barFrom_, barTo_, fraction);
  p.setPen(win::ToQColor(m_skin.BorderColor()));
  // A one-pixel pen draws one pixel beyond the rectangle's width and height, so both are reduced
  // to keep the right and bottom edges visible.
  p.drawRect(rc.adjusted(0, 0, -1, -1));
  p.setPen(win::ToQColor(m_skin.TextColor()));
  p.drawText(rc.translated(0, rc.height() / 2 - kTextTextOffset), Qt::AlignHCenter | Qt::AlignTop, text_);
}

CDialogProgress::CDialogProgress(QWidget* parent) : CZelkDialog(parent) {}

// Deleting a child also removes it from its Qt parent, so the base destructor does not delete it
// again.
CDialogProgress::~CDialogProgress() { FreeControls(); }

void CDialogProgress::CreateControls() {
  m_strTitle = LanText(1170);
  resize(kWidth, kHeight);
  const QFont guiFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  first_ = new QPushButton(LanText(819), this);
  SetDlgCtrlID(first_, IDC_FIRST);
  first_->setFont(guiFont);
  first_->setGeometry(100, 170, 80, 30);
  first_->hide();
  second_ = new QPushButton(LanText(820), this);
  SetDlgCtrlID(second_, IDC_SECOND);
  second_->setFont(guiFont);
  second_->setGeometry(200, 170, 80, 30);
  connect(first_, &QPushButton::clicked, this, [this] { OnMessage(WM_ZELK_NOTIFY, IDC_FIRST, 0); });
  connect(second_, &QPushButton::clicked, this, [this] { OnMessage(WM_ZELK_NOTIFY, IDC_SECOND, 0); });
  bar_ = new CZelkProgressCtrl(this);
  SetDlgCtrlID(bar_, IDC_BAR);
  bar_->SetBarColors(0xD87435, 0xC16B1F);
  bar_->m_skin.m_clrBack[SKIN_NORMAL] = 0xF6ECEB;
  bar_->m_skin.m_clrBorder[SKIN_NORMAL] = 0x827F00;
  bar_->setRange(0, 100);
  // A new QProgressBar holds -1, which paintEvent would turn into a negative fraction.
  bar_->setValue(0);
  bar_->SetWindowText(QStringLiteral("0 - 100%"));
  info_ = new CZelkStatic(this);
  SetDlgCtrlID(info_, IDC_INFO);
  info_->setText(LanText(10271));
  info_->SetTextFont(GetFontHeight(14), QString());
  info_->m_skin.m_clrText[SKIN_NORMAL] = 0x0000FF;
  // Made while the dialog is being shown: shown one by one.
  for (QWidget* w : std::initializer_list<QWidget*>{second_, bar_, info_}) w->show();
  ResizeControls();
}

// Null checks let this run before the controls exist. At 480 by 180, q is 120, so the buttons are
// 116 wide at x 120 and 244, and both start at y 140. With a caption of 30 the bar runs from y 80
// to 120.
void CDialogProgress::ResizeControls() {
  const QRect r = rect();
  const int l = r.left();
  const int t = r.top();
  const int b = r.bottom() + 1;
  const int w = r.width();
  const int q = w / 4;
  const int c = m_nCaptionHeight;
  if (first_) first_->setGeometry(l + q, b - 40, w - 3 * q - 4, 30);
  if (second_) second_->setGeometry(l + 2 * q + 4, b - 40, w - 3 * q - 4, 30);
  if (bar_) bar_->setGeometry(l + 4, t + c + 50, w - 8, b - 60 - (t + c + 50));
  if (info_) info_->setGeometry(l + 50, t + c + 10, w - 200, b - 2 * c - t - 70);
  update();
}

// Clearing the pointers makes a second call harmless.
void CDialogProgress::FreeControls() {
  delete first_;
  delete second_;
  delete bar_;
  delete info_;
  first_ = second_ = nullptr;
  bar_ = nullptr;
  info_ = nullptr;
}

LRESULT CDialogProgress::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_NOTIFY) {
    if (wParam == IDC_FIRST) EndDialog(IDOK);
    else if (wParam == IDC_SECOND) EndDialog(IDCANCEL);
    // Notifications with other ids end here too and do not reach the base class.
    return 0;
  }
  return CZelkDialog::OnMessage(msg, wParam, lParam);
}

void CDialogProgress::SetInfoText(const QString& text) {
  if (info_) info_->setText(text);
}
void CDialogProgress::SetProgressText(const QString& text) {
  if (bar_) bar_->SetWindowText(text);
}
// QProgressBar ignores values outside 0 to 100, so the bar then stays where it was. The text is
// separate and changes only through SetProgressText.
void CDialogProgress::SetPos(int percent) {
  if (bar_) bar_->setValue(percent);
}
void CDialogProgress::SetButtonText(const QString& text) {
  if (second_) second_->setText(text);
}
