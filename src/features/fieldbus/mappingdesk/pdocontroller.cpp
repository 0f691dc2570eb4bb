#include "mappingdesk/pdocontroller.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <utility>

#include "mappingdesk/pdocommproc.h"
#include "mappingdesk/pdoexcelexport.h"
#include "mappingdesk/pdomodel.h"
#include "mappingdesk/pdowaitdlg.h"
#include "office/excelautomation.h"
#include "paramcatalog/funcode.h"
#include "textbank/lanservices.h"
#include "winui/msgbox.h"
#include "zelkcontrols/zelkcombobox.h"
#include "zelkcontrols/zelkstatic.h"

namespace {

constexpr int kMaxPlcBase = 65535;
constexpr int kMaxExportCount = 30;
const QString kBitUnit = QStringLiteral("bit");
// A drive's radio is too narrow for its number and its state on one line:
// the state goes on a line of its own below "Drive n".
const QString kStateLine = QStringLiteral("\n");

}  // namespace

// ---- controls ------------------------------------------------------------------------------

CPDOControls::CPDOControls(CPDOModel* model, pdokit::tagPageControls controls) : model_(model), c_(controls) {
  shownKinds_.fill(-1);
}

void CPDOControls::FillDriveList() {
  QStringList names;
  for (const PDOKindDef& def : model_->kinds) names << def.name;
  for (int i = 0; i < pdokit::kSlots; ++i) {
    c_.radios[static_cast<std::size_t>(i)]->setText(
        QStringLiteral("Drive %1\n(%2)").arg(i + 1).arg(LanText(mappingtext::kOffline)));
    CZelkComboBox* kind = c_.kinds[static_cast<std::size_t>(i)];
    kind->clear();
    kind->addItems(names);
    kind->setCurrentIndex(names.isEmpty() ? -1 : 0);
    shownKinds_[static_cast<std::size_t>(i)] = kind->currentIndex();
  }
  c_.plcQ->setText(QStringLiteral("0"));
  c_.plcI->setText(QStringLiteral("0"));
}

void CPDOControls::RefreshDriveList() {
  const QString online = kStateLine + LanText(mappingtext::kOnline);
  const QString offline = kStateLine + LanText(mappingtext::kOffline);
  const int selected = model_->selectedSlot;
  if (model_->anyOnline) {
    for (int i = 0; i < pdokit::kSlots; ++i) {
      const PDODriveSlot& s = model_->drives[static_cast<std::size_t>(i)];
      QRadioButton* radio = c_.radios[static_cast<std::size_t>(i)];
      CZelkComboBox* kind = c_.kinds[static_cast<std::size_t>(i)];
      radio->setText(QStringLiteral("Drive %1").arg(i + 1) + (s.online ? online : offline));
      radio->setEnabled(s.online);
      if (s.online) kind->setEnabled(false);
      const int item = s.kind >= 0 && s.kind < kind->count() ? s.kind : -1;
      if (item != kind->currentIndex()) {
        kind->setCurrentIndex(item);
        if (i == selected && s.online) {  // the selected drive's kind changed: its lists too
          FillEntryCombos(i);
          ShowSelections(i);
        }
      }
      shownKinds_[static_cast<std::size_t>(i)] = item;
    }
  } else {
    for (int i = 0; i < pdokit::kSlots; ++i) {
      QRadioButton* radio = c_.radios[static_cast<std::size_t>(i)];
      radio->setText(QStringLiteral("Drive %1").arg(i + 1) + offline);
      radio->setEnabled(true);
      c_.kinds[static_cast<std::size_t>(i)]->setEnabled(i == selected);
    }
  }
  c_.exportCount->setEnabled(!model_->anyOnline);
}

void CPDOControls::FillEntryCombos(int slot) {
  const PDODriveSlot* s = model_->ValidSlot(slot) ? &model_->drives[static_cast<std::size_t>(slot)] : nullptr;
  for (int g = 0; g < pdokit::kGroups; ++g) pdokit::FillGroup(c_, g, s ? s->List(g) : nullptr, kBitUnit);
}

void CPDOControls::ShowSelections(int slot) {
  if (!model_->ValidSlot(slot)) return;
  for (int g = 0; g < pdokit::kGroups; ++g) {
    for (int r = 0; r < pdokit::kRows; ++r) {
      CZelkComboBox* combo = c_.combos[static_cast<std::size_t>(g)][static_cast<std::size_t>(r)];
      const CFunCode* code = model_->EntryCode(slot, g, r);
      // An entry without a code shows no mapping, in every group.
      if (!code || !pdokit::SelectItemStartingWith(combo, code->number + QLatin1Char(' ')))
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    }
  }
  CascadeAll(slot);
}

void CPDOControls::CascadeAll(int slot) {
  for (int g = 0; g < pdokit::kGroups; ++g) pdokit::CascadeGroup(c_, g, model_->GroupRows(slot, g));
}

void CPDOControls::SetMode(int mode) {
  mode_ = mode;
  model_->SetModeLabels(mode);
  const PDOLabels& l = model_->labels;
  for (int g = 0; g < pdokit::kGroups; ++g) {
    c_.groups[static_cast<std::size_t>(g)]->setTitle(l.titles[static_cast<std::size_t>(g)]);
    for (int r = 0; r < pdokit::kRows; ++r)
      c_.labels[static_cast<std::size_t>(g)][static_cast<std::size_t>(r)]->SetWindowText(
          l.rows[static_cast<std::size_t>(g)][static_cast<std::size_t>(r)]);
  }
  c_.modeDp->setChecked(mode == 0);
  c_.modeCanOpen->setChecked(mode != 0);
  c_.exportButton->setEnabled(mode == 0);
}

// ---- controller ---------------------------------------------------------------------------

CPDOController::CPDOController(CPDOModel* model, CPDOControls* controls)
    : model_(model),
      controls_(controls),
      comm_(std::make_unique<CPDOCommProc>(model)),
      export_(std::make_unique<CPDOExcelExport>(model)),
      dialog_(pdokit::DesktopExportFileDialog()) {}

CPDOController::~CPDOController() {
  comm_->StopReadAll();
  LockMainWindow(false);
}

void CPDOController::SetPage(QWidget* page) {
  page_ = page;
  comm_->SetPageWindow(page);
}

void CPDOController::SetFileDialog(std::unique_ptr<pdokit::IExportFileDialog> dialog) { dialog_ = std::move(dialog); }

void CPDOController::SetDevice(QWidget* /*parent*/, const QString& device, IGetDeviceInfo* accessor) {
  if (accessor) model_->SetDevice(device, accessor);
  else model_->SetDevice(device);
  model_->ResetDriveKinds();
  controls_->FillDriveList();
  comm_->SetDevice(device);
}

int CPDOController::Box(int text, UINT type) const {
  return CMessageBoxService::Instance()->Show(page_, LanText(text), QString(), type | MB_TOPMOST, text);
}

void CPDOController::SelectFirstDrive() {
  int slot = 0;
  if (model_->anyOnline) {
    for (int i = 0; i < pdokit::kSlots; ++i) {
      if (model_->drives[static_cast<std::size_t>(i)].online) {
        slot = i;
        break;
      }
    }
  }
  controls_->Controls().radios[static_cast<std::size_t>(slot)]->setChecked(true);
  OnDriveChosen(slot);
}

void CPDOController::OnDriveChosen(int slot) {
  if (!model_->ValidSlot(slot)) return;
  model_->selectedSlot = slot;
  pdokit::tagPageControls& c = controls_->Controls();
  for (int i = 0; i < pdokit::kSlots; ++i)
    c.kinds[static_cast<std::size_t>(i)]->setEnabled(i == slot && !model_->anyOnline);
  controls_->FillEntryCombos(slot);
  controls_->ShowSelections(slot);
}

void CPDOController::OnEntryChanged(int group, int row) {
  const int slot = model_->selectedSlot;
  if (!model_->ValidSlot(slot)) return;
  CZelkComboBox* combo = controls_->Controls().combos[static_cast<std::size_t>(group)][static_cast<std::size_t>(row)];
  const int selection = pdokit::EntrySelection(combo);
  if (selection < 0) return;
  int refusal = 0;
  if (!model_->CheckGroupBits(slot, selection, group, row)) refusal = mappingtext::kGroupBits;
  else if (!model_->CheckMappable(slot, selection, group)) refusal = mappingtext::kNotMappable;
  if (refusal) {
    Box(refusal);
    combo->setCurrentIndex(std::max(0, model_->GetEntrySelection(slot, group, row)));
  } else {
    model_->SetEntry(group, row, selection);
  }
  // Rows after a row that shows no mapping hold none, and show none.
  for (int r = row + 1; combo->currentIndex() <= 0 && r < model_->GroupRows(slot, group); ++r) {
    CZelkComboBox* next = controls_->Controls().combos[static_cast<std::size_t>(group)][static_cast<std::size_t>(r)];
    if (model_->EntryCode(slot, group, r)) model_->SetEntry(group, r, -1);
    if (next->currentIndex() > 0) next->setCurrentIndex(0);
  }
  controls_->CascadeAll(slot);
}

void CPDOController::OnKindChanged(int slot) {
  pdokit::tagPageControls& c = controls_->Controls();
  if (!model_->ValidSlot(slot) || !c.radios[static_cast<std::size_t>(slot)]->isChecked()) return;
  const int changed = model_->ChangeDriveKind(c.kinds[static_cast<std::size_t>(slot)]->currentIndex(), slot);
  if (changed == 1) {
    controls_->FillEntryCombos(slot);
    controls_->ShowSelections(slot);
  }
}

QStringList CPDOController::StoreSelections(int slot) {
  QStringList refused;
  if (!model_->ValidSlot(slot)) return refused;
  const int saved = model_->selectedSlot;
  model_->selectedSlot = slot;
  pdokit::tagPageControls& c = controls_->Controls();
  for (int g = 0; g < pdokit::kGroups; ++g) {
    for (int r = 0; r < model_->GroupRows(slot, g); ++r) {
      const int selection = pdokit::EntrySelection(c.combos[static_cast<std::size_t>(g)][static_cast<std::size_t>(r)]);
      // A row left as the model holds it (as read from the drive, or as
      // chosen before) stays: only a change is held to the group's rules, so
      // a group the drive holds beyond them is written back as it is.
      if (selection >= 0 && selection == model_->GetEntrySelection(slot, g, r)) continue;
      if (!model_->SetEntry(g, r, selection)) refused << comm_->EntryLabel(g, r);
    }
  }
  model_->selectedSlot = saved;
  return refused;
}

int CPDOController::SelectedOnlineSlot() const {
  const int slot = model_->selectedSlot;
  if (!model_->ValidSlot(slot)) {
    Box(mappingtext::kNoSelection);
    return -1;
  }
  if (!model_->drives[static_cast<std::size_t>(slot)].online) {
    Box(mappingtext::kSelectedOffline);
    return -1;
  }
  return slot;
}

void CPDOController::ReadSelected() {
  const int slot = SelectedOnlineSlot();
  if (slot < 0) return;
  // A drive the page cannot read is told at once: no request is made.
  if (!comm_->DriveUsable(slot)) {
    TellRead(slot, pdokit::kReadUnusable);
    return;
  }
  // The drive is read on the worker; the window waits for nothing.
  StartDriveJob(slot, comm_->StartReadDrive(slot));
}

void CPDOController::TellRead(int slot, int r) {
  const PDODriveSlot& s = model_->drives[static_cast<std::size_t>(slot)];
  if (r == pdokit::kReadUnusable && (!s.receiveList || !s.transmitList)) {
    // The page has no entries for a drive of this kind: say that, not a missing parameter set.
    CMessageBoxService::Instance()->Show(page_, LanText(mappingtext::kReadNoKind), QString(),
                                         MB_OK | MB_ICONWARNING | MB_TOPMOST, mappingtext::kReadUnusable);
  } else {
    Box(r == pdokit::kReadDone      ? mappingtext::kReadDone
        : r == pdokit::kReadStopped ? mappingtext::kReadStopped
        : r == pdokit::kReadFailed  ? mappingtext::kReadFailed
                                    : mappingtext::kReadUnusable);
  }
  controls_->ShowSelections(slot);
}

void CPDOController::WriteSelected() {
  const int slot = SelectedOnlineSlot();
  if (slot < 0) return;
  notWritten_ = StoreSelections(slot);
  // A drive the page cannot write is told at once: no request is made.
  if (!comm_->DriveUsable(slot)) {
    TellWritten(slot, CPDOCommProc::tagWriteResult{});
    return;
  }
  // The drive is written on the worker; the window waits for nothing.
  if (!StartDriveJob(slot, comm_->StartWriteDrive(slot))) notWritten_.clear();
}

void CPDOController::TellWritten(int slot, const CPDOCommProc::tagWriteResult& r) {
  QStringList notWritten = notWritten_;
  notWritten_.clear();
  // The combos show what the model holds now: cleared entries show no mapping.
  controls_->ShowSelections(slot);
  for (const QString& label : r.failed) {
    if (!notWritten.contains(label)) notWritten << label;
  }
  if (r.usable) {
    // An entry in doubt that this write wrote as chosen is no longer in
    // doubt; one it left in doubt again keeps the earlier word 1 of the
    // first write (the drive may hold the half-written one since).
    std::vector<pdokit::tagEntryInDoubt>& pending = inDoubt_[slot];
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [&](const pdokit::tagEntryInDoubt& e) { return !notWritten.contains(e.label); }),
                  pending.end());
    for (const pdokit::tagEntryInDoubt& e : r.why.inDoubt) {
      const auto same = std::find_if(pending.begin(), pending.end(),
                                     [&](const pdokit::tagEntryInDoubt& p) { return p.label == e.label; });
      if (same == pending.end()) {
        pending.push_back(e);
      } else {
        const unsigned before = same->before1;
        *same = e;
        same->before1 = before;
      }
    }
    if (pending.empty()) inDoubt_.erase(slot);
  }
  if (!r.usable) {
    CMessageBoxService::Instance()->Show(
        page_, LanText(mappingtext::kSlotUnusable) + QLatin1Char('\n') + LanText(mappingtext::kWriteUnusable),
        QString(), MB_OK | MB_ICONERROR | MB_TOPMOST, mappingtext::kSlotUnusable);
  } else if (notWritten.isEmpty()) {
    Box(mappingtext::kWritten);
  } else {
    // Why, where the drive said: no answer (the later entries were not
    // tried), a refusal, or the engineer's stop.
    QString text;
    if (r.why.noAnswer) text += LanText(mappingtext::kWriteNoAnswer) + QLatin1Char('\n');
    if (r.why.refused) text += LanText(mappingtext::kWriteRefused) + QLatin1Char('\n');
    if (r.why.stopped) text += LanText(mappingtext::kWriteStopped) + QLatin1Char('\n');
    // The entries that may be half written are named as such, apart from
    // those the drive holds as before.
    QStringList doubtful;
    for (const pdokit::tagEntryInDoubt& e : r.why.inDoubt) doubtful << e.label;
    QStringList earlier;
    for (const QString& label : notWritten)
      if (!doubtful.contains(label)) earlier << label;
    if (!earlier.isEmpty()) text += LanText(mappingtext::kWritePartly) + QLatin1Char('\n') + earlier.join('\n');
    if (!doubtful.isEmpty()) {
      if (!earlier.isEmpty()) text += QLatin1Char('\n');
      text += LanText(mappingtext::kWriteInDoubt) + QLatin1Char('\n') + doubtful.join('\n');
    }
    CMessageBoxService::Instance()->Show(page_, text, QString(), MB_OK | MB_ICONWARNING | MB_TOPMOST,
                                         mappingtext::kWritePartly);
  }
}

std::size_t CPDOController::EntriesInDoubt(int slot) const {
  const auto it = inDoubt_.find(slot);
  return it == inDoubt_.end() ? 0 : it->second.size();
}

void CPDOController::CheckEntriesInDoubt() {
  if (jobSlot_ >= 0 || exportPending_ || comm_->IsBusy()) return;
  for (const auto& [slot, entries] : inDoubt_) {
    if (!model_->ValidSlot(slot) || !model_->drives[static_cast<std::size_t>(slot)].online) continue;
    // The window waits for the check as for a read; a check that could not
    // start is tried again at the next tick.
    if (comm_->StartCheckDrive(slot, entries) == 1) {
      jobSlot_ = slot;
      WatchWaitDialog();
      LockMainWindow(true);
    }
    return;
  }
}

void CPDOController::TellChecked(int slot) {
  const CPDOCommProc::tagCheckResult r = comm_->DriveCheckResult();
  std::vector<pdokit::tagEntryInDoubt>& pending = inDoubt_[slot];
  std::vector<std::pair<pdokit::tagEntryHeld, QString>>& judged = judged_[slot];
  for (std::size_t i = 0; i < r.held.size(); ++i) {
    const pdokit::tagEntryHeld& h = r.held[i];
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [&](const pdokit::tagEntryInDoubt& e) { return e.label == h.label; }),
                  pending.end());
    judged.emplace_back(h, r.mapped.value(static_cast<int>(i)));
  }
  // The drive went silent again before every entry was judged: the rest
  // waits for its next answer, and all of them are told together.
  if (!pending.empty()) return;
  inDoubt_.erase(slot);
  std::vector<std::pair<pdokit::tagEntryHeld, QString>> told;
  told.swap(judged);
  judged_.erase(slot);
  if (told.empty()) return;
  QString text = LanText(mappingtext::kChecked).arg(slot + 1);
  bool doubtLeft = false;
  for (const auto& [h, mapped] : told) {
    text += QLatin1Char('\n') + h.label + QStringLiteral(": ") +
            LanText(mappingtext::kHeldChosen + static_cast<int>(h.held));
    if (h.held != pdokit::EEntryHeld::Unread)
      text += QStringLiteral(" (") + QString::asprintf("%04X %04X", h.word1, h.word2) + QStringLiteral(", ") +
              (mapped.isEmpty() ? LanText(mappingtext::kNoMapping) : mapped) + QLatin1Char(')');
    doubtLeft = doubtLeft || h.held == pdokit::EEntryHeld::Half || h.held == pdokit::EEntryHeld::Other ||
                h.held == pdokit::EEntryHeld::Unread;
  }
  CMessageBoxService::Instance()->Show(page_, text, QString(),
                                       MB_OK | (doubtLeft ? MB_ICONWARNING : MB_ICONINFORMATION) | MB_TOPMOST,
                                       mappingtext::kChecked);
}

void CPDOController::WatchWaitDialog() {
  comm_->SetPageWindow(page_);
  comm_->CreateWaitDialog();
  comm_->WaitDialog()->onCancel = [this] {
    comm_->Cancel();
    // The worker may still be inside a request and about to recompute its
    // slot: the window comes back only when it has ended, which it does
    // at its next check (within one request).
    comm_->StopReadAll();
    LockMainWindow(false);
  };
}

bool CPDOController::StartDriveJob(int slot, int started) {
  if (started != 1) {
    Box(mappingtext::kDriveJobNotStarted);
    return false;
  }
  jobSlot_ = slot;
  WatchWaitDialog();
  LockMainWindow(true);
  return true;
}

void CPDOController::LockMainWindow(bool lock) {
  if (lock) {
    lockedWindow_ = page_ ? page_->window() : nullptr;
    if (lockedWindow_) lockedWindow_->setEnabled(false);
  } else if (lockedWindow_) {
    lockedWindow_->setEnabled(true);
    lockedWindow_ = nullptr;
  }
}

int CPDOController::ReadAll() {
  if (!model_->anyOnline) {
    Box(mappingtext::kNoneOnline);
    return 0;
  }
  WatchWaitDialog();
  if (comm_->StartReadAll() != 1) {
    Box(mappingtext::kReadAllNotStarted);
    return 0;
  }
  LockMainWindow(true);
  return 1;
}

void CPDOController::TellExported() const {
  // The export of the online drives holds those from bus address 1 up to the
  // first offline one: the online drives after the gap are named.
  QStringList left;
  for (int i = model_->CountLeadingOnline(); i < pdokit::kSlots; ++i) {
    if (model_->drives[static_cast<std::size_t>(i)].online)
      left << QStringLiteral("%1 %2").arg(LanText(mappingtext::kDrive)).arg(i + 1);
  }
  QString text = LanText(mappingtext::kExported);
  if (!left.isEmpty())
    text += QLatin1Char('\n') + LanText(mappingtext::kExportLeftOut).arg(left.join(QStringLiteral(", ")));
  CMessageBoxService::Instance()->Show(
      page_, text, QString(), MB_OK | (left.isEmpty() ? 0u : MB_ICONWARNING) | MB_TOPMOST, mappingtext::kExported);
}

void CPDOController::TellExportFailure(const QString& why) const {
  CMessageBoxService::Instance()->Show(page_, LanText(mappingtext::kExportFailed) + QLatin1Char('\n') + why, QString(),
                                       MB_OK | MB_ICONERROR | MB_TOPMOST, mappingtext::kExportFailed);
}

void CPDOController::OnDriveJobDone(int job) {
  comm_->StopReadAll();  // joins the worker, which has ended
  LockMainWindow(false);
  if (job == CPDOCommProc::kJobReadAll) {
    OnReadAllDone();
    return;
  }
  const int slot = std::exchange(jobSlot_, -1);
  if (!model_->ValidSlot(slot)) return;
  if (job == CPDOCommProc::kJobReadDrive) TellRead(slot, comm_->DriveReadResult());
  else if (job == CPDOCommProc::kJobCheckDrive) TellChecked(slot);
  else TellWritten(slot, comm_->DriveWriteResult());
}

void CPDOController::OnReadAllDone() {
  // What was read of each drive: always when a drive was not read, and at the
  // end of the engineer's own read of all drives (an export tells its own result).
  const bool problems = comm_->ReadAllHadProblems();
  if (problems || !exportPending_) {
    CMessageBoxService::Instance()->Show(
        page_, LanText(mappingtext::kReadAllLog) + QLatin1Char('\n') + comm_->ReadAllLog(), QString(),
        MB_OK | (problems ? MB_ICONWARNING : MB_ICONINFORMATION) | MB_TOPMOST, mappingtext::kReadAllLog);
  }
  if (exportPending_) {
    const QString path = exportPath_;
    exportPending_ = false;
    exportPath_.clear();
    if (!path.isEmpty()) {
      QString why;
      if (export_->Export(true, path, &why)) TellExported();
      else TellExportFailure(why);
    }
  }
  const int slot = model_->selectedSlot;
  if (model_->ValidSlot(slot)) controls_->ShowSelections(slot);
}

bool CPDOController::IsValidExportName(const QString& name) {
  QString rest = name;
  const int xls = rest.indexOf(QLatin1String(".xls"));
  if (xls >= 0) rest.truncate(xls);
  return !rest.isEmpty() && !pdokit::HasForbiddenNameCharacter(rest);
}

QString CPDOController::ChooseExportFile() {
  const QString chosen = dialog_->SaveFileName(page_, QString::fromLatin1(pdokit::kExportFilter));
  if (chosen.isEmpty()) return {};
  if (!IsValidExportName(QFileInfo(chosen).fileName())) {
    Box(mappingtext::kBadFileName);
    return {};
  }
  const QString path = pdokit::WithXlsSuffix(chosen);
  // The question is about the file that is really written.
  const QString written = CExcelAutomation::WrittenPathFor(path);
  if (QFileInfo::exists(written) &&
      CMessageBoxService::Instance()->Show(page_, written + LanText(mappingtext::kReplaceFile), QString(),
                                           MB_YESNO | MB_ICONQUESTION | MB_TOPMOST, mappingtext::kReplaceFile) != IDYES)
    return {};
  return path;
}

void CPDOController::Export() {
  exportPath_.clear();
  const QString path = ChooseExportFile();
  if (path.isEmpty()) return;
  if (model_->drives[0].online) {
    exportPath_ = path;
    exportPending_ = true;
    if (ReadAll() != 1) {
      exportPending_ = false;
      exportPath_.clear();
    }
    return;
  }
  exportPath_ = path;
  ExportWithoutRead();
}

void CPDOController::ExportWithoutRead() {
  const int slot = model_->selectedSlot;
  if (!model_->ValidSlot(slot)) {
    Box(mappingtext::kExportNoSelection);
    return;
  }
  StoreSelections(slot);
  controls_->ShowSelections(slot);
  QString why;
  const int written = export_->Export(false, exportPath_, &why);
  exportPath_.clear();
  if (written) Box(mappingtext::kExported);
  else TellExportFailure(why);
}

void CPDOController::OnPlcEdit(int id) {
  pdokit::tagPageControls& c = controls_->Controls();
  QLineEdit* edit = id == pdokit::kPlcQ ? c.plcQ : c.plcI;
  int value = edit->text().toInt();
  if (value > kMaxPlcBase || value < 0) {
    CMessageBoxService::Instance()->Show(page_, LanText(mappingtext::kPlcRange), QString(), MB_OK,
                                         mappingtext::kPlcRange);
    value = 0;
    edit->setText(QStringLiteral("0"));
  }
  (id == pdokit::kPlcQ ? model_->plcQBase : model_->plcIBase) = value;
}

void CPDOController::OnExportCountEdit() {
  if (inCountEdit_) return;
  inCountEdit_ = true;
  QLineEdit* edit = controls_->Controls().exportCount;
  int value = edit->text().toInt();
  if (value > kMaxExportCount || value < 0) {
    CMessageBoxService::Instance()->Show(
        page_, LanText(value > 0 ? mappingtext::kCountAbove : mappingtext::kCountBelow), QString(), MB_OK,
        value > 0 ? mappingtext::kCountAbove : mappingtext::kCountBelow);
    edit->setText(QStringLiteral("0"));
    value = 0;  // the count the edit shows
  }
  const int base = model_->anyOnline ? model_->CountOnline() : kMaxExportCount;
  model_->exportCount = std::min(base, value);
  inCountEdit_ = false;
}

void CPDOController::OnTick() {
  if (comm_->IsBusy()) return;  // the worker fills the slots
  model_->UpdateOnlineStates();
  if (model_->anyOnline) model_->UpdateDriveKinds();
  controls_->RefreshDriveList();
  CheckEntriesInDoubt();
}
