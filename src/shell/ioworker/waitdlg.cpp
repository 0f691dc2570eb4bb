/*
 * Shows the wait window of a transfer and, after it, the list of failed codes. Show, hide and
 * progress reach CWaitDlg as messages through OnMessage, while the wait text is stored by
 * SetWaitText under a mutex and shown at the next label refresh. A timer redraws the label with a
 * changing number of dots as long as the window is up. Hiding, cancelling and destroying the
 * dialog each release the main window through ioworker::HoldWindow. CDlgErrorList turns a flat
 * list of strings into rows of three cells.
 */
#include "ioworker/waitdlg.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QTreeWidget>
#include <algorithm>

#include "ioworker/readwritethread.h"
#include "textbank/lanservices.h"
#include "win/paths.h"
#include "winui/bitmap.h"
#include "winui/colors.h"
#include "winui/ctrlid.h"
#include "winui/dialogunits.h"
#include "zelkcontrols/zelkstatic.h"

namespace {

constexpr int kTextWait = 972;
constexpr int kTextUpload = 970;
constexpr int kTextDownload = 971;
constexpr int kTextErrorCaption = 10268;
constexpr int kTextErrorOk = 10269;
// COLORREF keeps blue in its high byte, so FF0000 is blue here and not red.
constexpr COLORREF kLabelTextColor = 0xFF0000;  // blue
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr int kCornerEllipse = 30;
constexpr int kCloseButtonX = 400;
constexpr int kCloseButtonY = 10;
constexpr int kCloseButtonSize = 32;

// The rounded outline of a rectangle (corner ellipses 30 x 30).
QPainterPath RoundedOutline(const QRect& rc) {
  // QPainterPath takes radii, so the ellipse width of 30 is halved to 15.
  QPainterPath path;
  path.addRoundedRect(QRectF(rc), kCornerEllipse / 2.0, kCornerEllipse / 2.0);
  return path;
}

}  // namespace

CWaitDlg::CWaitDlg(QWidget* parent) : CDialog(parent) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  SetDialogUnitSize(314, 86);
  m_Progress = new QProgressBar(this);
  SetDlgCtrlID(m_Progress, IDC_PROGRESS);
  m_Progress->setTextVisible(false);
  PlaceInDialogUnits(m_Progress, 15, 37, 283, 34);
  m_Label = new CZelkStatic(this, IDC_WAIT_TEXT);
  PlaceInDialogUnits(m_Label, 16, 11, 230, 19);
  m_CancelBtn = new QPushButton(this);
  SetDlgCtrlID(m_CancelBtn, IDC_CANCEL_BUTTON);
  m_CancelBtn->setAutoDefault(false);
  PlaceInDialogUnits(m_CancelBtn, 261, 7, 50, 14);
  connect(m_CancelBtn, &QPushButton::clicked, this, [this] { OnCancelButton(); });
}

// Releases the main window, so that a dialog destroyed while still showing does not leave it held.
CWaitDlg::~CWaitDlg() { EnableMainWindow(); }

// Only stores the text and leaves the label alone, so a thread other than the window's can call
// it. The label picks the text up at the next RefreshLabel. An empty name also drops the ": " in
// front of it.
void CWaitDlg::SetWaitText(const QString& name, bool download) {
  QString text = LanText(kTextWait);
  if (!name.isEmpty()) text += ": " + name;
  text += LanText(download ? kTextDownload : kTextUpload);
  std::lock_guard<std::mutex> lock(m_TextMutex);
  m_strBaseText = text;
}

QString CWaitDlg::BaseText() const {
  std::lock_guard<std::mutex> lock(m_TextMutex);
  return m_strBaseText;
}

QString CWaitDlg::LabelText() const { return m_Label->text(); }

int CWaitDlg::Progress() const { return m_Progress->value(); }

// Prepares the controls once, when the dialog is created. ShowWait and HideWait then reuse the
// same window for each transfer.
BOOL CWaitDlg::OnInitDialog() {
  m_Progress->setRange(0, 100);
  QImage image;
  if (LoadBitmapFile(win::ProgramFolder() + "skin/Close_button_normal.bmp", &image)) {
    m_CancelBtn->setIcon(QIcon(QPixmap::fromImage(image)));
    m_CancelBtn->setIconSize(image.size());
    m_CancelBtn->setFlat(true);
  } else {
    m_CancelBtn->setText(QStringLiteral("X"));  // no skin image: still a button one can press
  }
  // Pixel geometry that replaces the dialog-unit place given in the constructor.
  m_CancelBtn->setGeometry(kCloseButtonX, kCloseButtonY, kCloseButtonSize, kCloseButtonSize);
  m_CancelBtn->show();
  m_Label->SetWindowText(QString());
  for (int s = 0; s < SKIN_STATES; ++s) {
    m_Label->m_skin.m_clrText[s] = kLabelTextColor;
    m_Label->m_skin.m_clrBack[s] = kWhite;
  }
  setEnabled(true);
  m_nCancelFlag = 0;
  return TRUE;
}

void CWaitDlg::resizeEvent(QResizeEvent* e) {
  CDialog::resizeEvent(e);
  // The mask follows each new size. It is one pixel larger to the right and below, while
  // paintEvent draws its outline one pixel smaller, so the black line is not cut off.
  setMask(QRegion(RoundedOutline(rect().adjusted(0, 0, 1, 1)).toFillPolygon().toPolygon()));
}

void CWaitDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), win::ToQColor(kWhite));
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.drawPath(RoundedOutline(rect().adjusted(0, 0, -1, -1)));
}

void CWaitDlg::keyPressEvent(QKeyEvent* e) {
  // The keyboard never closes the wait: only the cancel button stops a transfer.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
    // Accepting the key ends its journey here; an ignored key would go on to the parent widget.
    e->accept();
    return;
  }
  CDialog::keyPressEvent(e);
}

// Both are empty so that an OK or cancel command given to the dialog cannot close it.
void CWaitDlg::OnOK() {}
void CWaitDlg::OnCancel() {}

LRESULT CWaitDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ZELK_WAIT_PROGRESS) {
    // Clamped before the cast to int, so a value outside the bar's range is shown as its nearest
    // end: 130 gives 100 and -5 gives 0.
    if (wParam == 1) m_Progress->setValue(static_cast<int>(std::clamp<LPARAM>(lParam, 0, 100)));
    return 0;
  }
  if (msg == WM_ZELK_WAIT_SHOW) {
    if (wParam == 1) ShowWait();
    else HideWait();
    return 0;
  }
  return CDialog::OnMessage(msg, wParam, lParam);
}

void CWaitDlg::ShowWait() {
  // The dialog must exist before it is used, because OnInitDialog sets the bar's range and empties
  // the label.
  EnsurePolished();
  m_Progress->setValue(0);
  RefreshLabel();
  m_Timers.SetTimer(kDotTimer, kDotPeriodMs);
  show();
  setEnabled(true);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // Subtracting the dialog's own centre makes both centres meet: on a 1920 x 1080 area, centre
    // 959,539, a 500 x 200 window with centre 249,99 goes to 710,440.
    move(area.center() - rect().center());
  }
  raise();
  m_nCancelFlag = 0;
}

void CWaitDlg::HideWait() {
  m_Progress->setValue(0);
  RefreshLabel();
  m_Timers.KillTimer(kDotTimer);
  hide();
  // The flag is also 1 after a normal end, so on its own it does not tell a cancelled transfer
  // from a finished one.
  m_nCancelFlag = 1;
  EnableMainWindow();
}

void CWaitDlg::EnsurePolished() {
  if (!IsInitialised()) Create();
}

void CWaitDlg::RefreshLabel() { m_Label->SetWindowText(BaseText() + QString(m_nDots, QChar('.'))); }

void CWaitDlg::OnTimer(UINT_PTR id) {
  if (id != kDotTimer) return;
  // Counts 0, 1 and so on up to kMaxDots and then starts again at 0.
  m_nDots = m_nDots >= kMaxDots ? 0 : m_nDots + 1;
  RefreshLabel();
}

// Takes the window down at once, without waiting for the hide message. A WM_ZELK_WAIT_SHOW that
// asks for hiding may still follow; HideWait then repeats the same steps with no further effect on
// the window.
void CWaitDlg::OnCancelButton() {
  if (m_pCancelEvent) *m_pCancelEvent = false;
  m_nCancelFlag = 1;
  EnableMainWindow();
  m_Timers.KillTimer(kDotTimer);
  hide();
}

void CWaitDlg::EnableMainWindow() {
  if (m_MainWnd) ioworker::HoldWindow(m_MainWnd.data(), false);
}

namespace ioworker {
namespace {
// A static inside the function exists from its first use, so a hook can be installed at any point
// of the program's start.
WindowHold& Hold() {
  static WindowHold hold;
  return hold;
}
}  // namespace

void SetWindowHold(WindowHold hold) { Hold() = std::move(hold); }

void HoldWindow(QWidget* window, bool hold) {
  if (!window) return;
  // An installed hook decides alone what holding means. Without one, holding disables the window
  // and releasing enables it.
  if (Hold()) Hold()(window, hold);
  else window->setEnabled(!hold);
}
}  // namespace ioworker

// ---- the error list ------------------------------------------------------------

CDlgErrorList::CDlgErrorList(QWidget* parent) : CDialog(parent) {
  SetDialogUnitSize(283, 127);
  m_List = new QTreeWidget(this);
  SetDlgCtrlID(m_List, IDC_LIST);
  m_List->setRootIsDecorated(false);
  m_List->setSelectionMode(QAbstractItemView::SingleSelection);
  m_List->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_List->setColumnCount(3);
  m_List->setHeaderLabels({QString(), QString(), QString()});
  m_List->setColumnWidth(0, 80);
  m_List->setColumnWidth(1, 160);
  m_List->setColumnWidth(2, 160);
  m_List->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; }"));  // grid lines
  m_Ok = new QPushButton(this);
  SetDlgCtrlID(m_Ok, IDC_OK);
  m_Ok->setDefault(true);
  connect(m_Ok, &QPushButton::clicked, this, [this] { OnOK(); });
}

BOOL CDlgErrorList::OnInitDialog() {
  setWindowTitle(LanText(kTextErrorCaption));
  m_Ok->setText(LanText(kTextErrorOk));
  m_List->clear();
  // Three strings make one row and an incomplete tail is left out: with 7 strings the rows start
  // at 0 and 3, and the seventh string is not shown.
  for (int i = 0; i + 2 < m_Rows.size(); i += 3) {
    auto* item = new QTreeWidgetItem(m_List);
    for (int c = 0; c < 3; ++c) item->setText(c, m_Rows[i + c]);
  }
  Layout();
  return TRUE;
}

int CDlgErrorList::RowCount() const { return m_List->topLevelItemCount(); }

// A row outside the list gives an empty string, because topLevelItem returns null for it.
QString CDlgErrorList::Cell(int row, int column) const {
  const QTreeWidgetItem* item = m_List->topLevelItem(row);
  return item ? item->text(column) : QString();
}

void CDlgErrorList::resizeEvent(QResizeEvent* e) {
  CDialog::resizeEvent(e);
  Layout();
}

// Keeps the button centred at the bottom and gives the list the rest: at a height of 300 the
// button spans 267 to 293 and the list 10 to 260.
void CDlgErrorList::Layout() {
  const int w = width();
  const int b = height();
  m_Ok->setGeometry(w / 2 - 40, b - 33, 80, 26);
  m_List->setGeometry(10, 10, w - 20, b - 50);
}
