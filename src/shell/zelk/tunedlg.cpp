/*
 * Shows seven function codes of a drive for editing and writes them back, and lists a set of codes
 * with their values in a second, read-only dialog. The first dialog shows the values already held
 * in the codes, then has the runner read the drive and shows them again. OK asks for confirmation,
 * copies the input into the codes and posts a job that writes them in order. Both jobs work on
 * code pointers gathered beforehand, and their completion steps touch the dialog only if it still
 * exists. A busy flag keeps OK from starting a write while a job is pending.
 */
#include "tunedlg.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

#include "monitorcommands.h"
#include "monitorpane.h"
#include "paramcatalog/funcodeinterface.h"
#include "textbank/lanservices.h"
#include "winui/msgbox.h"

// The order matters: an index here also selects the label, the edit and their places. The first
// kEditCount codes have edits, and the last one, at index kEditCount, has the combo box.
const char* const CTuneDlg::kNumbers[kCodeCount] = {"F1-01", "F1-02", "F1-03", "F1-04", "F1-05", "F1-27", "F1-37"};

namespace {
constexpr int kCaption = 1150;
constexpr int kConfirm = 942;
constexpr int kConfirmCaption = 943;
constexpr int kWriteFailed = 940;
constexpr int kWriteFailedEnd = 941;
constexpr int kResultCaption = 958;
constexpr int kResultColumns[] = {165, 166, 167};
constexpr int kResultWidths[] = {80, 160, 166};
// Places of the labels and value controls (dialog client pixels).
constexpr QPoint kLabelAt[CTuneDlg::kCodeCount] = {{30, 20},  {220, 20},  {30, 80}, {220, 80},
                                                   {30, 140}, {220, 140}, {30, 200}};
// Each control sits 30 pixels below its label, as the combo box does: label at y 200, combo at
// 230.
constexpr QPoint kEditAt[CTuneDlg::kEditCount] = {{30, 50}, {220, 50}, {30, 110}, {220, 110}, {30, 170}, {220, 170}};
constexpr QPoint kComboAt{30, 230};
constexpr int kFieldW = 130;
constexpr int kFieldH = 20;
constexpr int kComboW = 260;
constexpr QSize kDialogSize{390, 310};
}  // namespace

CTuneDlg::CTuneDlg(QWidget* parent, CMonitorCommandRunner* runner, monitor::IMonitorLink* link, CDataSrvBase* srv,
                   int srvModule, CFunCodeInterface* set)
    : CDialog(parent), runner_(runner), link_(link), srv_(srv), srvModule_(srvModule), set_(set) {}

// Gives null without a code set, so callers test the result and leave that field blank or skip
// that code.
CFunCode* CTuneDlg::Code(int i) const { return set_ ? set_->GetFunCodePtrByNum(kNumbers[i]) : nullptr; }

BOOL CTuneDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  setWindowTitle(LanText(kCaption));
  resize(kDialogSize);
  for (int i = 0; i < kCodeCount; ++i) {
    labels_[i] = new QLabel(this);
    labels_[i]->setGeometry(QRect(kLabelAt[i], QSize(i < kEditCount ? kFieldW : kComboW, kFieldH)));
    if (CFunCode* c = Code(i))
      labels_[i]->setText(i < kEditCount ? c->number + c->name + "(" + c->unit + ")" : c->number + c->name);
  }
  for (int i = 0; i < kEditCount; ++i) {
    edits_[i] = new QLineEdit(this);
    edits_[i]->setObjectName(QString("tune_%1").arg(kNumbers[i]));
    edits_[i]->setGeometry(QRect(kEditAt[i], QSize(kFieldW, kFieldH)));
  }
  combo_ = new QComboBox(this);
  combo_->setGeometry(QRect(kComboAt, QSize(kComboW, kFieldH)));
  if (CFunCode* c = Code(kEditCount)) {
    // ShowValues and OnOK use an item's position as the code's value, so the options need to run
    // 0, 1, 2 and so on without gaps.
    for (const tagParamOption& o : c->options) combo_->addItem(QString("%1:%2").arg(o.value).arg(o.text));
  }
  ok_ = new QPushButton(LanText(38), this);
  cancel_ = new QPushButton(LanText(39), this);
  ok_->setGeometry(kDialogSize.width() - 200, kDialogSize.height() - 40, 80, 26);
  cancel_->setGeometry(kDialogSize.width() - 110, kDialogSize.height() - 40, 80, 26);
  QObject::connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
  QObject::connect(cancel_, &QPushButton::clicked, this, [this] { OnCancel(); });
  // Fills the fields with the values held now, so they are not blank while the drive is being
  // read.
  ShowValues();
  // The drive's values: read away from the user interface, shown when in.
  std::vector<CFunCode*> codes;
  for (int i = 0; i < kCodeCount; ++i) codes.push_back(Code(i));
  SetBusy(true);
  // The job captures copies of what it needs and not the dialog, which may be closed before the
  // job ends. The codes and the link must outlive the job.
  runner_->Post(
      [runner = runner_, link = link_, srv = srv_, module = srvModule_, codes] {
        for (CFunCode* c : codes) {
          // Cancelling is checked before each code, so at most the read already begun is still
          // completed.
          if (c && !runner->Cancelled()) link->Read(srv, module, c);
        }
      },
      [self = QPointer<CTuneDlg>(this)] {
        // The QPointer has become null if the dialog was destroyed in the meantime.
        if (!self) return;
        self->ShowValues();
        self->SetBusy(false);
      });
  return TRUE;
}

void CTuneDlg::ShowValues() {
  for (int i = 0; i < kEditCount; ++i) {
    if (CFunCode* c = Code(i)) edits_[i]->setText(c->GetFunCodeValue(1));
  }
  if (CFunCode* c = Code(kEditCount)) combo_->setCurrentIndex(static_cast<int>(c->GetCurValue()));
}

void CTuneDlg::SetBusy(bool busy) {
  busy_ = busy;
  // Only OK is disabled; Cancel keeps working during a job.
  if (ok_) ok_->setEnabled(!busy);
}

void CTuneDlg::OnOK() {
  // The disabled button stops clicks, and this test stops calls that reach OnOK by another way.
  if (busy_) return;
  if (MessageBox(this, LanText(kConfirm), LanText(kConfirmCaption), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // The values typed go into the codes, then the codes are written in order.
  std::vector<CFunCode*> codes;
  for (int i = 0; i < kEditCount; ++i) {
    CFunCode* c = Code(i);
    if (!c) continue;
    // The input is taken from the controls here, before the job is posted, so the job never
    // touches a widget.
    c->SetFunCodeValue(edits_[i]->text(), 0);
    codes.push_back(c);
  }
  if (CFunCode* c = Code(kEditCount)) {
    // With nothing chosen the index is -1, which becomes 0 instead of wrapping to a huge unsigned
    // value.
    c->SetAmendValue(static_cast<unsigned>(std::max(0, combo_->currentIndex())));
    codes.push_back(c);
  }
  // Shared by the job and its completion step, which both run after this function's locals may be
  // gone. An empty string means that every code was written.
  auto failed = std::make_shared<QString>();
  SetBusy(true);
  runner_->Post(
      [runner = runner_, link = link_, srv = srv_, module = srvModule_, codes, failed] {
        for (CFunCode* c : codes) {
          // A cancelled run counts as failed at the first code not written. Codes before it stay
          // written: a stop at F1-03 leaves F1-01 and F1-02 changed in the drive.
          if (runner->Cancelled()) {
            *failed = c->number;
            return;
          }
          if (link->Write(srv, module, c) != 0) {
            *failed = c->number;
            return;
          }
        }
      },
      [self = QPointer<CTuneDlg>(this), failed] {
        if (!self) return;
        self->SetBusy(false);
        if (failed->isEmpty()) {
          self->EndDialog(IDOK);
          return;
        }
        // The dialog stays open with OK enabled again. Another OK writes all the codes from the
        // first, not just the rest.
        MessageBox(self, LanText(kWriteFailed) + *failed + LanText(kWriteFailedEnd), QString(), MB_OK | MB_ICONERROR);
      });
}

// The dialog keeps its own codes and flags, so later changes to the caller's do not alter the
// list.
CTuneEndDlg::CTuneEndDlg(QWidget* parent, std::vector<CFunCode> codes, std::vector<bool> readOk)
    : CDialog(parent), codes_(std::move(codes)), readOk_(std::move(readOk)) {}

BOOL CTuneEndDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  setWindowTitle(LanText(943));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(LanText(kResultCaption), this));
  list_ = new QTreeWidget(this);
  list_->setRootIsDecorated(false);
  list_->setHeaderLabels({LanText(kResultColumns[0]), LanText(kResultColumns[1]), LanText(kResultColumns[2])});
  for (int c = 0; c < 3; ++c) list_->setColumnWidth(c, kResultWidths[c]);
  for (std::size_t i = 0; i < codes_.size(); ++i) {
    const CFunCode& c = codes_[i];
    // A code without a flag counts as not read: with three codes and two flags, the third row
    // shows number and name but an empty value.
    const bool ok = i < readOk_.size() && readOk_[i];
    list_->addTopLevelItem(new QTreeWidgetItem({c.number, c.name, ok ? c.GetFunCodeValue(1) : QString()}));
  }
  layout->addWidget(list_);
  auto* ok = new QPushButton(LanText(38), this);
  QObject::connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  layout->addWidget(ok, 0, Qt::AlignRight);
  resize(440, 280);
  return TRUE;
}
