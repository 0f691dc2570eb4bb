/*
 * Shows a waiting dialog whose line of dots changes with each timer tick, and whose stop button
 * reports the wish to stop by message instead of closing the dialog itself.
 */
#include "usability/waitingdlg.h"

#include <QLabel>
#include <QPushButton>

#include "textbank/lanservices.h"
#include "usability/usabilitymsgs.h"
#include "winui/ctrlid.h"
#include "winui/messages.h"

namespace {
constexpr int kStopText = 54592;
constexpr int kBusyText = 54593;
constexpr int kWaitText = 54594;
constexpr int kDots = 3;  // one, two, three pairs of dots in turn
}  // namespace

CWaitingDlg::CWaitingDlg(QWidget* owner) : CDialog(owner), owner_(owner) {
  setWindowFlag(Qt::WindowCloseButtonHint, false);
  SetDialogUnitSize(198, 54);
  stop_ = new QPushButton(LanText(kStopText), this);
  SetDlgCtrlID(stop_, kStopButtonId);
  PlaceInDialogUnits(stop_, 127, 32, 50, 14);
  auto* busy = new QLabel(LanText(kBusyText), this);
  PlaceInDialogUnits(busy, 20, 13, 160, 10);
  label_ = new QLabel(LanText(kWaitText), this);
  SetDlgCtrlID(label_, kLabelId);
  PlaceInDialogUnits(label_, 20, 30, 100, 10);
  connect(stop_, &QPushButton::clicked, this, [this] { OnStop(); });
}

// Ends the timer that OnInitDialog started.
CWaitingDlg::~CWaitingDlg() { timers_.KillTimer(kTimerId); }

BOOL CWaitingDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  timers_.SetTimer(kTimerId, tickMs_);
  return TRUE;
}

void CWaitingDlg::OnTimer(UINT_PTR id) {
  if (id != kTimerId) return;
  // m_nDots runs 0, 1, 2 and back to 0, so two, four, then six dots are added; the text is built
  // afresh each time, so dots never pile up.
  label_->setText(LanText(kWaitText) + QString("..").repeated(m_nDots % kDots + 1));
  m_nDots = (m_nDots + 1) % kDots;
}

void CWaitingDlg::OnStop() {
  // The request goes to the owner's parent, not to the owner; without an owner nothing is sent.
  if (owner_) SendMessage(HWND(owner_->parentWidget()), WM_STOP_SELFADAPT_STATE, 1, 0);
}
