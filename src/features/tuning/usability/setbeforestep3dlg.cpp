/*
 * A page that sits inside its receiver and holds back three tuning settings until the user chooses
 * to enter them. Button clicks arrive as WM_COMMAND in OnMessage: entering enables the controls,
 * writing sends the settings to the device, and declining skips them. The receiver is both parent
 * and message target; WM_SHOW_ADJUST_DLG tells it the outcome, with wParam 1 after a complete
 * write and 0 after declining.
 */
#include "usability/setbeforestep3dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "textbank/lanservices.h"
#include "usability/usabilitykeymap.h"
#include "usability/usabilitymsgs.h"
#include "usability/usabilitytexts.h"
#include "winui/ctrlid.h"

CSetBeforeStep3Dlg::CSetBeforeStep3Dlg(QWidget* receiver) : CDialog(receiver), receiver_(receiver) {
  // Makes this a plain child widget, shown within the receiver instead of as a window of its own.
  setWindowFlags(Qt::Widget);
  auto button = [this](int id, const QString& text) {
    auto* b = new QPushButton(text, this);
    SetDlgCtrlID(b, id);
    win::RouteClicksAsCommands(b);
    return b;
  };
  m_btnEnter = button(kEnter, LanText(54564));
  m_btnDecline = button(kDecline, LanText(54565));
  PlaceInDialogUnits(m_btnEnter, 83, 26, 73, 20);
  PlaceInDialogUnits(m_btnDecline, 188, 26, 73, 20);
  labelMode_ = new QLabel(LanText(54566), this);
  SetDlgCtrlID(labelMode_, kLoadModeLabel);
  PlaceInDialogUnits(labelMode_, 83, 74, 80, 10);
  m_comboLoadMode = new QComboBox(this);
  SetDlgCtrlID(m_comboLoadMode, kLoadMode);
  PlaceInDialogUnits(m_comboLoadMode, 164, 72, 100, 14);
  labelResponse_ = new QLabel(LanText(54567), this);
  SetDlgCtrlID(labelResponse_, kResponseLabel);
  PlaceInDialogUnits(labelResponse_, 83, 113, 80, 10);
  m_comboResponse = new QComboBox(this);
  SetDlgCtrlID(m_comboResponse, kResponse);
  PlaceInDialogUnits(m_comboResponse, 164, 111, 100, 14);
  m_checkNoOvershoot = new QCheckBox(LanText(54568), this);
  SetDlgCtrlID(m_checkNoOvershoot, kNoOvershoot);
  PlaceInDialogUnits(m_checkNoOvershoot, 108, 154, 100, 12);
  m_btnWrite = button(kWrite, LanText(54569));
  PlaceInDialogUnits(m_btnWrite, 218, 187, 71, 21);
  SetDialogUnitSize(347, 237);
}

BOOL CSetBeforeStep3Dlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_comboLoadMode->clear();
  m_comboLoadMode->addItems({LanText(54570), LanText(54571)});
  m_comboLoadMode->setCurrentIndex(0);
  m_comboResponse->clear();
  m_comboResponse->addItems({LanText(54572), LanText(54573), LanText(54574)});
  m_comboResponse->setCurrentIndex(0);
  // The settings start disabled and open only through the kEnter command.
  EnableConfigControls(0);
  return TRUE;
}

// The labels are greyed along with their controls; the enter and decline buttons are left out so
// that they stay usable.
void CSetBeforeStep3Dlg::EnableConfigControls(int enable) {
  for (QWidget* w : std::initializer_list<QWidget*>{m_comboLoadMode, m_comboResponse, m_checkNoOvershoot, m_btnWrite,
                                                    labelMode_, labelResponse_})
    w->setEnabled(enable != 0);
}

int CSetBeforeStep3Dlg::WriteConfigParams() {
  CUsabilityKeyMap* keys = CUsabilityKeyMap::Instance();
  const QString device = TuningDeviceOf(this);
  // The entry's position is the value written, so reordering the combo entries changes their
  // meaning. Load mode counts from 1 and response from 0: the first entries write 1 and 0. The
  // first failed write ends the method, and values already written stay on the device.
  if (keys->WriteFunCodeByKey(device, "JOG_63", m_comboLoadMode->currentIndex() + 1) != 0) return 0;
  if (keys->WriteFunCodeByKey(device, "JOG_60", m_comboResponse->currentIndex()) != 0) return 0;
  if (keys->WriteFunCodeByKey(device, "JOG_61", m_checkNoOvershoot->isChecked() ? 1 : 0) != 0) return 0;
  return 1;
}

LRESULT CSetBeforeStep3Dlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_COMMAND) return CDialog::OnMessage(msg, wParam, lParam);
  switch (LOWORD(wParam)) {
    case kEnter: EnableConfigControls(1); break;
    case kDecline:
      SendMessage(HWND(receiver_), WM_SHOW_ADJUST_DLG, 0, 0);
      SendMessage(HWND(receiver_), WM_STOP_2F28_TIMER, 0, 0);
      break;
    case kWrite:
      // A failed write sends nothing, so the page stays as it is and the user can try again.
      if (WriteConfigParams()) SendMessage(HWND(receiver_), WM_SHOW_ADJUST_DLG, 1, 0);
      break;
    default: break;
  }
  return 0;
}
