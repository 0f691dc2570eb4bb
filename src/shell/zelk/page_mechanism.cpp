/*
 * Holds both analysis dialogs from construction but creates only the one that fits the device
 * model, reparented into the page. The two made flags record which one that was, and Dialog(), the
 * layout and the teardown go by them. Without a device model a message appears and neither is
 * created.
 */
#include "page_mechanism.h"

#include "modelcatalog/igetdeviceinfo.h"
#include "textbank/lanservices.h"
#include "tqfeatures/tqmechanismanalysisdlg.h"
#include "usability/mechanismanalysisdlg.h"
#include "winui/msgbox.h"

namespace {
const char* const kInverterLine = "Inv_ProductLine";
const char* const kTq470 = "TQ470";
}  // namespace

CPage_8::CPage_8()
    : servo_(std::make_unique<CMechanismAnalysisDlg>()), inverter_(std::make_unique<CTQMechanismAnalysisDlg>()) {}

// The dialogs go (their tests ended drive-side) before the page's widgets do.
CPage_8::~CPage_8() {
  // Repeats harmlessly after a normal close, because the first run cleared both made flags.
  DestroyPageCtrls();
  servo_.reset();
  inverter_.reset();
}

QWidget* CPage_8::Dialog() const {
  if (servoMade_) return servo_.get();
  if (inverterMade_) return inverter_.get();
  return nullptr;
}

void CPage_8::CreatePageCtrls() {
  AttachSelectedDevice();
  IGetDeviceInfo* info = DeviceInfo();
  _DeviceModel model;
  if (!info || !info->GetDeviceModel(model, DeviceName(), -1)) {
    MessageBoxLan(this, kTextNoModel, MB_OK);
    return;
  }
  if (model.strEquipment == QLatin1String(kInverterLine) && model.strModel == QLatin1String(kTq470)) {
    inverter_->SetCurDevName(DeviceName());
    inverter_->setParent(this, Qt::Widget);
    // A dialog that is already initialised counts as made even when Create returns FALSE.
    inverterMade_ = inverter_->Create() != FALSE || inverter_->IsInitialised();
    inverter_->show();
  } else {
    servo_->SetCurDevName(DeviceName());
    servo_->setParent(this, Qt::Widget);
    servoMade_ = servo_->Create() != FALSE || servo_->IsInitialised();
    servo_->show();
  }
  ResizePageCtrls();
}

void CPage_8::ResizePageCtrls() {
  QWidget* dialog = Dialog();
  if (!dialog || layoutDone_) return;
  // Up to 1024 px wide, each resize lays the dialog out again; at 1025 the flag is set, yet this
  // pass still places it.
  if (width() > kLastLayoutWidth) layoutDone_ = true;  // this layout is the last
  SetPageExtent(kDialogWidth, kDialogHeight);
  const QRect page = PageRect();
  dialog->setGeometry(page.left(), page.top() + kDialogTop, kDialogWidth, kDialogHeight);
  dialog->show();
}

void CPage_8::DestroyPageCtrls() {
  if (servoMade_ && servo_) servo_->DestroyWindow();
  if (inverterMade_ && inverter_) inverter_->DestroyWindow();
  servoMade_ = inverterMade_ = false;
}
