/*
 * Runs the page on which the drives' mapping entries are edited, read, written and exported. The
 * combos show one drive at a time while the model keeps them all: StoreSelections moves the combos
 * into a slot, and FillCombos followed by ShowEntries moves a slot into the combos. OnMessage
 * routes button and combo messages to the handlers. Tick refreshes the online states, which decide
 * whether the page works on live drives or as an offline editor. The facade at the end creates the
 * model and the page and lets its host show, hide and resize the page.
 */
#include "rz470extras/dpfunrzdlg.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "paramcatalog/funcode.h"
#include "rz470extras/dpbridgeexport.h"
#include "rz470extras/dpbridgemodel.h"
#include "textbank/lanservices.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkcombobox.h"
#include "zelkcontrols/zelkstatic.h"

namespace {

// These texts are functions rather than constants, so LanText runs at each use and not during
// static initialization.
QString kBitUnit() { return LanText(56300); }
const QString kGap = QStringLiteral("\n");  // the state on a line of its own below "Drive n"
QString kNoDrive() { return LanText(56301); }
QString kDriveOffline() { return LanText(56302); }
QString kReadFailed() { return LanText(56303); }
QString kWriteFailed() { return LanText(56304); }
QString kExportBadName() { return LanText(56305); }
// Positions in the kind combos. FillDriveList has to add its two texts in this order.
constexpr int kRectifierItem = 0;
constexpr int kInverterItem = 1;

}  // namespace

// The export object keeps a raw pointer to the model. Members are initialized in the order of
// their declaration, so model_ has to be declared ahead of export_.
CDPFunRZDlg::CDPFunRZDlg(QWidget* parent, std::unique_ptr<CDPBridgeModel> model)
    : CDialog(parent),
      model_(std::move(model)),
      export_(std::make_unique<CDPBridgeExport>(model_.get())),
      dialog_(pdokit::DesktopExportFileDialog()) {
  // Qt::Widget makes the dialog an embedded child instead of a window of its own. A child does not
  // fill its background by default, so that is switched on for the white to show.
  setWindowFlags(Qt::Widget);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

CDPFunRZDlg::~CDPFunRZDlg() { timers_.KillTimer(kPageTimer); }

void CDPFunRZDlg::SetFileDialog(std::unique_ptr<pdokit::IExportFileDialog> dialog) { dialog_ = std::move(dialog); }

void CDPFunRZDlg::Tell(const QString& text, UINT type) {
  CMessageBoxService::Instance()->Show(this, text, QString(), type);
}

// The PLC fields get their "0" before textChanged is connected, so this first text does not run
// OnPlcEdit. Both the definitions and the drive list depend on the slot kinds, so the model needs
// its device before this runs.
BOOL CDPFunRZDlg::OnInitDialog() {
  pdokit::CreatePageControls(this, &c_);
  c_.plcQ->setText(QStringLiteral("0"));
  c_.plcI->setText(QStringLiteral("0"));
  model_->LoadDefinitions();
  c_.modeDp->setText(LanText(56306));
  c_.modeGroup->setTitle(LanText(56307));
  c_.plcQLabel->SetWindowText(LanText(56308));
  c_.plcILabel->SetWindowText(LanText(56309));
  c_.readSelected->setText(LanText(56310));
  c_.writeSelected->setText(LanText(56311));
  c_.readAll->setText(LanText(56312));
  c_.exportCountLabel->SetWindowText(LanText(56313));
  c_.exportButton->setText(LanText(56314));
  c_.driveListLabel->SetWindowText(LanText(56315));
  for (QLineEdit* plc : {c_.plcQ, c_.plcI}) {
    const int id = plc == c_.plcQ ? pdokit::kPlcQ : pdokit::kPlcI;
    QObject::connect(plc, &QLineEdit::textChanged, this, [this, id] { OnPlcEdit(id); });
  }
  QObject::connect(c_.exportCount, &QLineEdit::textChanged, this, [this] { OnExportCountEdit(); });
  FillDriveList();
  SetMode(0);
  timers_.SetTimer(kPageTimer, kPagePeriodMs);
  return TRUE;
}

// ---- drive list ---------------------------------------------------------------------------

void CDPFunRZDlg::FillDriveList() {
  for (int i = 0; i < pdokit::kSlots; ++i) {
    c_.radios[static_cast<std::size_t>(i)]->setText(LanText(56316).arg(i + 1));
    CZelkComboBox* kind = c_.kinds[static_cast<std::size_t>(i)];
    kind->clear();
    kind->addItems({LanText(56317), LanText(56318)});
    const int k = model_->drives[static_cast<std::size_t>(i)].kind;
    // Both inverter kinds show "逆变"; a module of an unknown model shows nothing.
    kind->setCurrentIndex(k == CDPBridgeModel::kRectifier ? kRectifierItem
                          : k == CDPBridgeModel::kNoKind  ? -1
                                                          : kInverterItem);
  }
}

// One online drive switches the whole page to online use: offline drives can no longer be chosen,
// and the kinds and the export count are locked. With none online, all of these are enabled for
// offline editing.
void CDPFunRZDlg::RefreshDriveList() {
  const bool any = model_->AnyOnline();
  for (int i = 0; i < pdokit::kSlots; ++i) {
    const bool online = model_->drives[static_cast<std::size_t>(i)].online;
    QRadioButton* radio = c_.radios[static_cast<std::size_t>(i)];
    radio->setText(QStringLiteral("Drive %1 ").arg(i + 1) + kGap + (any && online ? LanText(56319) : LanText(56320)));
    radio->setEnabled(!any || online);
    c_.kinds[static_cast<std::size_t>(i)]->setEnabled(!any);
  }
  c_.exportCount->setEnabled(!any);
}

// Has no effect while the timer is stopped, so a call ahead of OnInitDialog does not start it
// early.
void CDPFunRZDlg::SetPagePeriod(UINT ms) {
  if (timers_.IsRunning(kPageTimer)) timers_.SetTimer(kPageTimer, ms);
}

void CDPFunRZDlg::Tick() {
  model_->UpdateOnlineStates();
  RefreshDriveList();
}

// The model gets the labels first and the controls copy them, so failure messages name an entry
// just as the page does. Export is offered in mode 0 alone.
void CDPFunRZDlg::SetMode(int mode) {
  model_->SetModeLabels(mode);
  for (int g = 0; g < pdokit::kGroups; ++g) {
    c_.groups[static_cast<std::size_t>(g)]->setTitle(model_->titles[static_cast<std::size_t>(g)]);
    for (int r = 0; r < pdokit::kRows; ++r)
      c_.labels[static_cast<std::size_t>(g)][static_cast<std::size_t>(r)]->SetWindowText(
          model_->rowLabels[static_cast<std::size_t>(g)][static_cast<std::size_t>(r)]);
  }
  c_.modeDp->setChecked(mode == 0);
  c_.modeCanOpen->setChecked(mode != 0);
  c_.exportButton->setVisible(mode == 0);
}

// ---- entries -------------------------------------------------------------------------------

int CDPFunRZDlg::ListKind(int slot) const {
  // The combo has one item for both inverter kinds, so the stored kind settles which is meant: the
  // inverter item over a stored kInverter stays kInverter, and over anything else gives
  // kServoInverter. With no item selected the stored kind is returned, which may be kNoKind.
  const int item = c_.kinds[static_cast<std::size_t>(slot)]->currentIndex();
  const int kind = model_->drives[static_cast<std::size_t>(slot)].kind;
  if (item == kRectifierItem) return CDPBridgeModel::kRectifier;
  if (item == kInverterItem) return kind == CDPBridgeModel::kInverter ? kind : CDPBridgeModel::kServoInverter;
  return kind;
}

void CDPFunRZDlg::FillCombos(int slot) {
  const int kind = ListKind(slot);
  for (int g = 0; g < pdokit::kGroups; ++g) pdokit::FillGroup(c_, g, model_->List(kind, g), kBitUnit());
}

void CDPFunRZDlg::ShowEntries(int slot) {
  const DPBridgeSlot& s = model_->drives[static_cast<std::size_t>(slot)];
  for (int g = 0; g < pdokit::kGroups; ++g) {
    for (int r = 0; r < pdokit::kRows; ++r) {
      CZelkComboBox* combo = c_.combos[static_cast<std::size_t>(g)][static_cast<std::size_t>(r)];
      const CFunCode* code = s.groups[static_cast<std::size_t>(g)][static_cast<std::size_t>(r)].mapped;
      // The space after the number keeps "12" from matching an item that starts with "120". An
      // entry without a code, or with one the list lacks, falls back to item 0, the empty choice,
      // or to -1 in an empty combo.
      if (!code || !pdokit::SelectItemStartingWith(combo, code->number + QLatin1Char(' ')))
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    }
    pdokit::CascadeGroup(c_, g);
  }
}

void CDPFunRZDlg::StoreSelections(int slot) {
  // Refusals are not reported here; a refused row keeps what the model held before. A combo on
  // item 0 clears its entry.
  const int kind = ListKind(slot);
  for (int g = 0; g < pdokit::kGroups; ++g) {
    for (int r = 0; r < pdokit::kRows; ++r)
      model_->StoreEntry(slot, kind, g, r,
                         pdokit::EntrySelection(c_.combos[static_cast<std::size_t>(g)][static_cast<std::size_t>(r)]));
  }
}

void CDPFunRZDlg::OnDriveChosen(int drive) {
  if (drive < 1 || drive > pdokit::kSlots) return;
  // The combos still show the former drive, so they are stored before selectedDrive changes and
  // FillCombos replaces their items. A selectedDrive below 1 means none was chosen yet and there
  // is nothing to store.
  if (model_->selectedDrive > 0) StoreSelections(model_->selectedDrive - 1);
  model_->selectedDrive = drive;
  const int slot = drive - 1;
  // The items have to be there before ShowEntries can search them for the stored codes.
  FillCombos(slot);
  ShowEntries(slot);
  model_->CopyWordParameters(slot, ListKind(slot));
}

void CDPFunRZDlg::OnEntryChanged(int group, int row) {
  if (model_->selectedDrive < 1) return;
  const int slot = model_->selectedDrive - 1;
  CZelkComboBox* combo = c_.combos[static_cast<std::size_t>(group)][static_cast<std::size_t>(row)];
  const int index = pdokit::EntrySelection(combo);
  if (index < 0) return;
  const int refused = model_->StoreEntry(slot, ListKind(slot), group, row, index);
  // A refusal has left the model untouched, so selIndex still holds the former choice and the
  // combo can be put back to it.
  if (refused != CDPBridgeModel::kStored) {
    Tell(refused == CDPBridgeModel::kNotMappable ? LanText(56321) : LanText(56322));
    combo->setCurrentIndex(model_->drives[static_cast<std::size_t>(slot)]
                               .groups[static_cast<std::size_t>(group)][static_cast<std::size_t>(row)]
                               .selIndex);
  }
  pdokit::CascadeGroup(c_, group);
}

void CDPFunRZDlg::OnKindChanged(int slot) {
  // The combos show the entries of the checked drive, so a change of kind on another row is
  // ignored.
  if (slot < 0 || slot >= pdokit::kSlots || !c_.radios[static_cast<std::size_t>(slot)]->isChecked()) return;
  const int item = c_.kinds[static_cast<std::size_t>(slot)]->currentIndex();
  if (item < 0) return;
  DPBridgeSlot& s = model_->drives[static_cast<std::size_t>(slot)];
  // The kind is set first because ListKind reads it below. Clearing the entries also wipes their
  // word parameters, so these are copied in again before the combos are filled from the new lists.
  s.kind = item;  // 0 rectifier, 1 inverter
  for (auto& group : s.groups) {
    for (_PeerFun& e : group) e = _PeerFun();  // codes of the other kind's lists do not carry over
  }
  model_->CopyWordParameters(slot, ListKind(slot));
  FillCombos(slot);
  ShowEntries(slot);
}

// ---- commands ------------------------------------------------------------------------------

void CDPFunRZDlg::ReadSelected() {
  if (model_->selectedDrive < 1) return Tell(kNoDrive());
  const int slot = model_->selectedDrive - 1;
  if (!model_->drives[static_cast<std::size_t>(slot)].online) return Tell(kDriveOffline());
  QStringList failed;
  // An unusable drive gives the failure text alone, and single failed entries are listed below it,
  // one a line. The entries are shown in either case, since some may have been read.
  const bool usable = model_->ReadDrive(slot, &failed);
  if (usable && failed.isEmpty()) Tell(LanText(56323));
  else Tell(kReadFailed() + (failed.isEmpty() ? QString() : QLatin1Char('\n') + failed.join('\n')));
  ShowEntries(slot);
}

void CDPFunRZDlg::ReadAll() {
  if (!model_->AnyOnline()) return Tell(LanText(56324));
  QString text;
  int first = -1;
  for (int i = 0; i < pdokit::kSlots; ++i) {
    if (!model_->drives[static_cast<std::size_t>(i)].online) continue;
    // Remembers the lowest online slot. AnyOnline has looked at the same flags, so one is found
    // and first is valid below.
    if (first < 0) first = i;
    QStringList failed;
    const bool ok = model_->ReadDrive(i, &failed) && failed.isEmpty();
    text += LanText(56325).arg(i + 1) + (ok ? LanText(56326) : LanText(56327));
  }
  Tell(text);
  // With no drive chosen yet, the first online one is selected; setChecked emits no clicked signal
  // in Qt, so OnDriveChosen is called directly. Otherwise the entries are just shown again,
  // without storing the combos first, as that would overwrite the values just read.
  if (model_->selectedDrive < 1) {
    c_.radios[static_cast<std::size_t>(first)]->setChecked(true);
    OnDriveChosen(first + 1);
  } else {
    ShowEntries(model_->selectedDrive - 1);
  }
}

void CDPFunRZDlg::WriteSelected() {
  if (model_->selectedDrive < 1) return Tell(kNoDrive());
  const int slot = model_->selectedDrive - 1;
  if (!model_->drives[static_cast<std::size_t>(slot)].online) return Tell(kDriveOffline());
  // WriteDrive sends the slot and not the combos, so the visible selections have to reach the
  // model first.
  StoreSelections(slot);
  QStringList failed;
  const bool usable = model_->WriteDrive(slot, &failed);
  if (usable && failed.isEmpty()) Tell(LanText(56328));
  else Tell(kWriteFailed() + (failed.isEmpty() ? QString() : QLatin1Char('\n') + failed.join('\n')));
}

void CDPFunRZDlg::OnPlcEdit(int id) {
  QLineEdit* edit = id == pdokit::kPlcQ ? c_.plcQ : c_.plcI;
  // Text that is empty or not a number converts to 0 and passes as such.
  int value = edit->text().toInt();
  if (value > kMaxPlcBase || value < 0) {
    Tell(LanText(56329));
    value = 0;
    // Setting the text emits textChanged and enters this method again, this time with 0, which
    // passes the check and ends the nesting.
    edit->setText(QStringLiteral("0"));
  }
  (id == pdokit::kPlcQ ? model_->plcQBase : model_->plcIBase) = value;
}

void CDPFunRZDlg::OnExportCountEdit() {
  // The flag swallows the nested call that setText causes below, so the count is stored once, by
  // the outer call. While a drive is online the count is not taken over.
  if (inCountEdit_ || model_->AnyOnline()) return;
  inCountEdit_ = true;
  int value = c_.exportCount->text().toInt();
  if (value > kMaxExportCount || value < 0) {
    Tell(LanText(56330));
    c_.exportCount->setText(QStringLiteral("0"));
    value = 0;  // the count the edit shows
  }
  model_->exportCount = value;
  inCountEdit_ = false;
}

QString CDPFunRZDlg::ChooseExportFile() {
  const QString chosen = dialog_->SaveFileName(this, QString::fromLatin1(pdokit::kExportFilter));
  // An empty result stands for a cancelled dialog as well as a refused name. The check covers the
  // last part of the path, not its folders.
  if (chosen.isEmpty() || pdokit::HasForbiddenNameCharacter(QFileInfo(chosen).fileName())) return {};
  return pdokit::WithXlsSuffix(chosen);
}

void CDPFunRZDlg::Export() {
  const auto exportTo = [this](bool online) {
    const QString path = ChooseExportFile();
    if (path.isEmpty()) return Tell(kExportBadName());
    QString why;
    if (export_->Export(online, path, &why)) Tell(LanText(56331));
    else Tell(LanText(56332) + why, MB_ICONERROR);
  };
  // The first slot decides, because the online run starts there and would be empty without it.
  // Cancelling the question skips the reading but not the export, which then uses what the model
  // holds.
  if (model_->drives[0].online) {
    if (CMessageBoxService::Instance()->Show(this, LanText(56333), QString(), MB_OKCANCEL) == IDOK) ReadAll();
    exportTo(true);
    return;
  }
  if (model_->selectedDrive < 1) return Tell(LanText(56334));
  if (model_->exportCount == 0) return Tell(LanText(56335));
  const int slot = model_->selectedDrive - 1;
  // The edits of the chosen drive may exist in the combos alone, so they are stored before the
  // sheet is written from the model.
  if (!model_->drives[static_cast<std::size_t>(slot)].online) StoreSelections(slot);
  exportTo(false);
}

LRESULT CDPFunRZDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The radio ids are consecutive: kDriveRadio + 4 is drive 5, as OnDriveChosen counts from 1. A
  // click from an unlisted id is also answered with 0 and does not reach CDialog.
  if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const int id = LOWORD(wParam);
    if (id == pdokit::kModeDp || id == pdokit::kModeCanOpen) SetMode(id == pdokit::kModeDp ? 0 : 1);
    else if (id >= pdokit::kDriveRadio && id < pdokit::kDriveRadio + pdokit::kSlots)
      OnDriveChosen(id - pdokit::kDriveRadio + 1);
    else if (id == pdokit::kReadSelected) ReadSelected();
    else if (id == pdokit::kWriteSelected) WriteSelected();
    else if (id == pdokit::kReadAll) ReadAll();
    else if (id == pdokit::kExport) Export();
    return 0;
  }
  if (msg == WM_ZELK_COMBO_SELCHANGE) {
    const int id = static_cast<int>(wParam);
    int group = 0, row = 0;
    // OnKindChanged counts slots from 0, unlike OnDriveChosen, so the offset is passed without
    // adding 1.
    if (id >= pdokit::kKindCombo && id < pdokit::kKindCombo + pdokit::kSlots) OnKindChanged(id - pdokit::kKindCombo);
    else if (pdokit::EntryComboPosition(id, &group, &row)) OnEntryChanged(group, row);
    return 0;
  }
  return CDialog::OnMessage(msg, wParam, lParam);
}

// ---- facade ---------------------------------------------------------------------------------

IDPFunRZ470::~IDPFunRZ470() { delete page_.data(); }

CDPFunRZDlg* IDPFunRZ470::Page() const { return page_.data(); }

// One object holds one page: a second call while it exists, or a call without a parent, returns 0
// and changes nothing. The new page takes over the model.
int IDPFunRZ470::CreateFCodelistWnd(const QRect& rect, QWidget* parent, const QString& device, int, IDeviceManage* db) {
  if (!parent || page_) return 0;
  auto model = std::make_unique<CDPBridgeModel>(db);
  model->SetDevice(device);  // before the window exists
  auto* page = new CDPFunRZDlg(parent, std::move(model));
  page->setGeometry(rect);
  page->Create();
  page->show();
  page_ = page;
  created_ = 1;
  return 1;
}

// SW_HIDE is 0 and hides the page; other show commands make it visible. Before creation the call
// does nothing.
void IDPFunRZ470::ShowWnd(int showCommand, int) {
  if (created_ && page_) page_->setVisible(showCommand != 0);
}

void IDPFunRZ470::UpdateWndSize(const QRect& rect) {
  if (created_ && page_) page_->setGeometry(rect);
}
