/*
 * Shows a small waiting box with moving dots while a self-tuning runs, and passes a press of its
 * stop button on as a message. The timer starts when the dialog is initialised and is killed in
 * the destructor.
 */
#include "usability/waitingdlg.h"

#include <QLabel>
#include <QPushButton>

#include "usability/usabilitymsgs.h"
#include "winui/ctrlid.h"
#include "winui/messages.h"

namespace {
const char* const kStopText = "停止";
const char* const kBusyText = "一键式自调整正在进行中!";
const char* const kWaitText = "请耐心等待";
constexpr int kDots = 3;  // one, two, three pairs of dots in turn
}  // namespace

CWaitingDlg::CWaitingDlg(QWidget* owner) : CDialog(owner), owner_(owner) {
  setWindowFlag(Qt::WindowCloseButtonHint, false);
  SetDialogUnitSize(198, 54);
  stop_ = new QPushButton(QString::fromUtf8(kStopText), this);
  SetDlgCtrlID(stop_, kStopButtonId);
  PlaceInDialogUnits(stop_, 127, 32, 50, 14);
  auto* busy = new QLabel(QString::fromUtf8(kBusyText), this);
  PlaceInDialogUnits(busy, 20, 13, 160, 10);
  label_ = new QLabel(QString::fromUtf8(kWaitText), this);
  SetDlgCtrlID(label_, kLabelId);
  PlaceInDialogUnits(label_, 20, 30, 100, 10);
  connect(stop_, &QPushButton::clicked, this, [this] { OnStop(); });
}

CWaitingDlg::~CWaitingDlg() { timers_.KillTimer(kTimerId); }

BOOL CWaitingDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  timers_.SetTimer(kTimerId, tickMs_);
  return TRUE;
}

void CWaitingDlg::OnTimer(UINT_PTR id) {
  if (id != kTimerId) return;
  // With m_nDots at 0, 1 and 2 the text ends in two, four and six dots, then starts over at two.
  label_->setText(QString::fromUtf8(kWaitText) + QString("..").repeated(m_nDots % kDots + 1));
  m_nDots = (m_nDots + 1) % kDots;
}

// Only sends the request, to the parent of the owner; the dialog does not close itself here.
void CWaitingDlg::OnStop() {
  if (owner_) SendMessage(HWND(owner_->parentWidget()), WM_STOP_SELFADAPT_STATE, 1, 0);
}
