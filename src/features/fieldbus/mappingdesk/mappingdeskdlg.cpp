/*
 * Runs the mapping page as a child widget and passes its events to a controller. OnInitDialog
 * builds the controls, then the control map and the controller over one shared model. From then on
 * clicks, combo changes and the posted end-of-job message arrive through OnMessage, edits arrive
 * by Qt signals and ticks by the timer. The device name must be set before Create, because a page
 * without one gets neither timer nor drive list. The facade at the end creates one page for a host
 * and later places, shows and deletes it.
 */
#include "mappingdesk/mappingdeskdlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "mappingdesk/mappingdesk.h"
#include "mappingdesk/pdocommproc.h"
#include "mappingdesk/pdocontroller.h"
#include "mappingdesk/pdomodel.h"
#include "mappingdesk/pdowaitdlg.h"
#include "textbank/lanservices.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkcombobox.h"
#include "zelkcontrols/zelkstatic.h"

CMappingDeskDlg::CMappingDeskDlg(QWidget* parent, IDeviceManage* db)
    : CDialog(parent), model_(std::make_unique<CPDOModel>(db)) {
  setWindowFlags(Qt::Widget);  // a page inside its host, not a window
  // A child widget paints its own background only with this set; without it the white palette
  // colour below would not show.
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

// The controller goes first (its worker stopped and joined), then the
// control map, then the model the worker filled.
CMappingDeskDlg::~CMappingDeskDlg() {
  timers_.KillTimer(kPageTimer);
  controller_.reset();
  controls_.reset();
  model_.reset();
}

pdokit::tagPageControls& CMappingDeskDlg::Controls() { return controls_->Controls(); }

// A timer that is already running is restarted with the new period; otherwise the value waits for
// OnInitDialog.
void CMappingDeskDlg::SetPagePeriod(UINT ms) {
  periodMs_ = ms;
  if (timers_.IsRunning(kPageTimer)) timers_.SetTimer(kPageTimer, ms);
}

BOOL CMappingDeskDlg::OnInitDialog() {
  pdokit::CreatePageControls(this, &c_);
  controls_ = std::make_unique<CPDOControls>(model_.get(), c_);
  controller_ = std::make_unique<CPDOController>(model_.get(), controls_.get());
  // textChanged also fires when code sets the text, so OnPlcEdit is not limited to typing by the
  // user.
  for (QLineEdit* plc : {c_.plcQ, c_.plcI}) {
    const int id = plc == c_.plcQ ? pdokit::kPlcQ : pdokit::kPlcI;
    QObject::connect(plc, &QLineEdit::textChanged, this, [this, id] { controller_->OnPlcEdit(id); });
  }
  QObject::connect(c_.exportCount, &QLineEdit::textChanged, this, [this] { controller_->OnExportCountEdit(); });
  if (device_.isEmpty()) return FALSE;  // a page without data: no timer, no drive list
  controller_->SetPage(this);
  controller_->SetDevice(parentWidget(), device_, accessor_);
  SetMode(0);
  model_->UpdateOnlineStates();
  model_->UpdateDriveKinds();
  controls_->RefreshDriveList();
  controller_->SelectFirstDrive();
  // The texts are consecutive entries counted from kModeTitle, so an entry inserted among them
  // would shift every caption after it.
  c_.modeGroup->setTitle(LanText(mappingtext::kModeTitle));
  c_.plcQLabel->SetWindowText(LanText(mappingtext::kModeTitle + 1));
  c_.plcILabel->SetWindowText(LanText(mappingtext::kModeTitle + 2));
  c_.readSelected->setText(LanText(mappingtext::kModeTitle + 3));
  c_.writeSelected->setText(LanText(mappingtext::kModeTitle + 4));
  c_.readAll->setText(LanText(mappingtext::kModeTitle + 5));
  c_.exportCountLabel->SetWindowText(LanText(mappingtext::kModeTitle + 6));
  c_.exportButton->setText(LanText(mappingtext::kModeTitle + 7));
  c_.driveListLabel->SetWindowText(LanText(mappingtext::kModeTitle + 8));
  timers_.SetTimer(kPageTimer, periodMs_);
  return TRUE;
}

void CMappingDeskDlg::SetMode(int mode) { controls_->SetMode(mode); }

// Both tests are needed: a page without a device still has a controller, but one that was never
// given its page or device.
void CMappingDeskDlg::Tick() {
  if (controller_ && !device_.isEmpty()) controller_->OnTick();
}

// Drive buttons occupy a block of kSlots ids, so kDriveRadio + 2 chooses slot 2.
void CMappingDeskDlg::OnCommand(int id) {
  if (!controller_ || device_.isEmpty()) return;
  if (id == pdokit::kModeDp || id == pdokit::kModeCanOpen) SetMode(id == pdokit::kModeDp ? 0 : 1);
  else if (id >= pdokit::kDriveRadio && id < pdokit::kDriveRadio + pdokit::kSlots)
    controller_->OnDriveChosen(id - pdokit::kDriveRadio);
  else if (id == pdokit::kReadSelected) controller_->ReadSelected();
  else if (id == pdokit::kWriteSelected) controller_->WriteSelected();
  else if (id == pdokit::kReadAll) controller_->ReadAll();
  else if (id == pdokit::kExport) controller_->Export();
}

LRESULT CMappingDeskDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    OnCommand(LOWORD(wParam));
    return 0;
  }
  // wParam carries the combo's id. Ids in the kind block give a slot, others are translated to
  // group and row; an id that fits neither is consumed without effect.
  if (msg == WM_ZELK_COMBO_SELCHANGE && controller_ && !device_.isEmpty()) {
    const int id = static_cast<int>(wParam);
    int group = 0, row = 0;
    if (id >= pdokit::kKindCombo && id < pdokit::kKindCombo + pdokit::kSlots)
      controller_->OnKindChanged(id - pdokit::kKindCombo);
    else if (pdokit::EntryComboPosition(id, &group, &row)) controller_->OnEntryChanged(group, row);
    return 0;
  }
  // Posted by the worker at the end of a job, with the job's number in wParam, so the controller
  // handles the result on the user-interface thread.
  if (msg == WM_PDO_READ_ALL_DONE) {
    if (controller_) controller_->OnDriveJobDone(static_cast<int>(wParam));
    return 0;
  }
  return CDialog::OnMessage(msg, wParam, lParam);
}

// ---- facade ----------------------------------------------------------------------------

IMappingDesk::~IMappingDesk() { delete page_.data(); }

CMappingDeskDlg* IMappingDesk::Page() const { return page_.data(); }

int IMappingDesk::CreateFCodelistWnd(const QRect& rect, QWidget* parent, const QString& device, int unused) {
  return CreateFCodelistWnd(rect, parent, device, unused, nullptr);
}

int IMappingDesk::CreateFCodelistWnd(const QRect& rect, QWidget* parent, const QString& device, int,
                                     IDeviceManage* db) {
  // Returns 0 without a parent or while an earlier page still exists.
  if (!parent || page_) return 0;
  auto* page = new CMappingDeskDlg(parent, db);
  page->SetDeviceName(device);
  page->setGeometry(rect);
  page->Create();  // a page without a device stays empty
  page->show();
  page_ = page;
  created_ = 1;
  return 1;
}

// 0 hides the page, as SW_HIDE does; other values show it.
void IMappingDesk::ShowWnd(int showCommand, int) {
  if (created_ && page_) page_->setVisible(showCommand != 0);
}

void IMappingDesk::UpdateWndSize(const QRect& rect) {
  if (created_ && page_) page_->setGeometry(rect);
}
