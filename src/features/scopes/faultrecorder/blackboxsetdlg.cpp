/*
 * Lets the user choose sampling frequency, trigger and alarm code and writes them to the drive as
 * parameters. OnInitDialog fills the lists, and UpdateAlarmCombo must run after every change of
 * the trigger, since it decides whether an alarm code can be chosen and will be written. OnOK
 * fetches the current service, passes the choices through WriteSettings and closes only if that
 * succeeds. The device and the records belong to the caller and must outlive the dialog.
 */
#include "faultrecorder/blackboxsetdlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "linkhub/datasrvbase.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "scopebase/scopesupport.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"

namespace {
// The order matters here and in kTriggers: the position of the chosen entry is the value written
// to the drive.
constexpr int kFrequencies[3] = {53306, 53307, 53317};  // 53317: "1KHZ"
constexpr int kTriggers[3] = {53308, 53309, 53310};
constexpr const char* kAlarmRecord = "200";
constexpr int kTextNoService = 845;
constexpr int kTextNoServiceCaption = 846;

// The hexadecimal number at the start of a text (0 without hexadecimal digits).
int HexValue(const QString& text) {
  unsigned v = 0;
  for (QChar c : text.trimmed()) {
    const int d = c.isDigit()                                  ? c.digitValue()
                  : (c.toLower() >= 'a' && c.toLower() <= 'f') ? c.toLower().unicode() - 'a' + 10
                                                               : -1;
    if (d < 0) break;
    v = v * 16 + static_cast<unsigned>(d);
  }
  return static_cast<int>(v);
}
}  // namespace

CBlackBoxSetDlg::CBlackBoxSetDlg(BlackBoxDevice* device, const std::vector<BlackBoxRecord>* records, QWidget* parent)
    : CDialog(parent), device_(device), records_(records) {
  auto* grid = new QGridLayout(this);
  auto combo = [this](int id) {
    auto* c = new QComboBox(this);
    SetDlgCtrlID(c, id);
    return c;
  };
  frequency = combo(IDC_FREQUENCY);
  trigger = combo(IDC_TRIGGER);
  alarm = combo(IDC_ALARM);
  grid->addWidget(new QLabel(LanText(53311), this), 0, 0);
  grid->addWidget(frequency, 0, 1);
  grid->addWidget(new QLabel(LanText(53312), this), 1, 0);
  grid->addWidget(trigger, 1, 1);
  grid->addWidget(new QLabel(LanText(53313), this), 2, 0);
  grid->addWidget(alarm, 2, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(LanText(53302));
  buttons->button(QDialogButtonBox::Cancel)->setText(LanText(53314));
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { OnCancel(); });
  grid->addWidget(buttons, 3, 0, 1, 2);
  // activated is emitted for a choice by the user, not for setCurrentIndex, so code that sets the
  // trigger has to call UpdateAlarmCombo itself.
  connect(trigger, qOverload<int>(&QComboBox::activated), this, [this] { UpdateAlarmCombo(); });
}

BOOL CBlackBoxSetDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  setWindowTitle(LanText(53302));
  ApplyOscDialogFont(this);
  FillCombos();
  return TRUE;
}

void CBlackBoxSetDlg::FillCombos() {
  frequency->clear();
  trigger->clear();
  alarm->clear();
  for (int t : kFrequencies) frequency->addItem(LanText(t));
  for (int t : kTriggers) trigger->addItem(LanText(t));
  frequency->setCurrentIndex(1);
  trigger->setCurrentIndex(TRIGGER_NONE);
  UpdateAlarmCombo();
}

void CBlackBoxSetDlg::FillAlarmCodes() {
  // The codes are added once; later calls keep the filled list.
  if (alarm->count() > 0 || !records_) return;
  for (std::size_t i = 0; i < records_->size(); ++i) {
    alarm->addItem((*records_)[i].id);
    // The loop goes on after a match, so the last of several "200" records is preselected.
    if ((*records_)[i].id == QLatin1String(kAlarmRecord)) alarmIndex_ = static_cast<int>(i);
  }
}

void CBlackBoxSetDlg::UpdateAlarmCombo() {
  bool enable = false;
  if (trigger->currentIndex() == TRIGGER_ALARM) {
    if (!records_ || records_->empty()) {
      MessageBox(this, LanText(53315), QString(), MB_OK);
      // Leaves before the end of the method, so alarmEnabled_ and the combo's enabled state stay
      // as they were.
      return;
    }
    FillAlarmCodes();
    alarm->setCurrentIndex(alarmIndex_);
    enable = true;
  }
  alarm->setEnabled(enable);
  alarmEnabled_ = enable;
}

// Returns 1 on success, the reverse of WriteFunCode, which reports success as 0. The value is
// placed in the code object first, because the write call is handed only that object.
int CBlackBoxSetDlg::WriteCode(const QString& number, int value) {
  CFunCode* code = device_ && device_->funCodes ? device_->funCodes->GetFunCodePtrByNum(number) : nullptr;
  if (!code || !device_->dataSrv) return 0;
  code->SetAmendValue(static_cast<unsigned>(value));
  return device_->dataSrv->WriteFunCode(code, kWriteTimeoutMs, true, true) == 0 ? 1 : 0;
}

// Stops at the first failure. Parameters written before it keep their new values in the drive;
// nothing is rolled back.
int CBlackBoxSetDlg::WriteSettings() {
  if (!WriteCode("H0A-36", frequency->currentIndex())) return 0;
  if (!WriteCode("H0A-34", trigger->currentIndex())) return 0;
  if (alarmEnabled_ && !WriteCode("H0A-35", HexValue(alarm->currentText()))) return 0;
  return 1;
}

void CBlackBoxSetDlg::OnOK() {
  // The service the device has now (the accessor's answer replaces the one held).
  if (device_ && device_->info) device_->dataSrv = device_->info->GetDataSrv(device_->name);
  if (!device_ || !device_->dataSrv) {
    MessageBox(this, LanText(kTextNoService), LanText(kTextNoServiceCaption), MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (!WriteSettings()) {
    MessageBox(this, LanText(53316), QString(), MB_OK);
    // The dialog stays open with its choices, so the user can try again or cancel.
    return;
  }
  EndDialog(IDOK);
}
