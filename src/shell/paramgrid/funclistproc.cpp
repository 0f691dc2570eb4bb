/*
 * Turns button numbers, tree clicks and row commands into calls on the model, the file object and
 * the transfer object, and puts the questions and refusals before them. The model's listed codes
 * and row marks run in parallel: index i in one belongs to index i in the other, and loops over
 * both end at the shorter. Upload with export is split in two: UploadAndExport starts the transfer
 * and notes what is pending, and OnTransferEnded later clears the note and exports or reports the
 * failure. Changes to the monitor and custom lists go through the model's accessors first and
 * reach the project through AmendProject only when accepted.
 */
#include "funclistproc.h"

#include "childdialogs.h"
#include "log/log.h"
#include "modelcatalog/devicerecords.h"
#include "modelcatalog/ideldeviceinfo.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "paramcatalog/commandregisters.h"
#include "paramcatalog/funcode.h"
#include "parampanel.h"
#include "projectcore/amendcontent.h"
#include "projectcore/logicmanage.h"
#include "textbank/lanservices.h"
#include "winui/msgbox.h"

namespace {

// The constants ending in Text are ids that LanText turns into wording; Ask and Tell also hand the
// id to the message box as its last argument.
constexpr int kNothingTickedUpText = 347;
constexpr int kNothingTickedDownText = 348;
constexpr int kOfflineText = 350;
constexpr int kUploadFirstText = 351;
constexpr int kDownloadImportText = 890;
constexpr int kNothingImportedText = 47700;  // the file's values are those the list holds
constexpr int kNotExportedText = 47781;      // the upload failed: nothing exported
constexpr int kCodesNotReadText = 47782;     // the codes the upload did not read
constexpr int kReadOnlyChange = 2;           // change attribute of a code never written
constexpr int kPendingEditsText = 947;
constexpr int kStopFirstText = 980;
constexpr int kTreeRootText = 110;
constexpr int kCustomTitleText = 900;
constexpr int kCodesPerLine = 3;             // names per line of the at-stop list
constexpr int kMostCodesNamed = 30;          // names a box lists at most (a lost link fails every code)
constexpr int kCommandsLeftOutText = 41110;  // "Command registers are never downloaded ...: %1"

// The box's answer comes back unchanged, so callers compare it with IDYES.
int Ask(int text) {
  return CMessageBoxService::Instance()->Show(nullptr, LanText(text), QString(), MB_YESNO | MB_TOPMOST, text);
}
// The text in `before` is joined on without a separator, so the caller brings its own spacing.
void Tell(int text, const QString& before = QString()) {
  CMessageBoxService::Instance()->Show(nullptr, before + LanText(text), QString(), MB_OK | MB_TOPMOST, text);
}

// The line that names the command registers a download or an import left
// out; empty without any.
QString CommandsNote(const QStringList& numbers) {
  // The leading line break lets the note be appended to a question; a caller that shows it alone
  // cuts that first character off.
  return numbers.isEmpty() ? QString() : QStringLiteral("\n") + LanText(kCommandsLeftOutText).arg(numbers.join(", "));
}

}  // namespace

// Read-only codes are passed over even when they are command registers, because a download would
// not write them anyway. Without codes or marks the result is empty, which callers read as nothing
// to report.
QStringList CFuncListProc::CommandRegisters(int module, bool tickedOnly) const {
  QStringList out;
  CodeList* codes = model_->ListedCodes(module);
  auto* marks = model_->Marks(module);
  if (!codes || !marks) return out;
  for (size_t i = 0; i < codes->size() && i < marks->size(); ++i) {
    const CFunCode* c = (*codes)[i];
    if (tickedOnly && !(*marks)[i].ticked) continue;
    if (c->changeAttr != kReadOnlyChange && cmdreg::IsCommandRegister(*c)) out << c->number;
  }
  return out;
}

// The two helpers take the parameter and not model_, because model_ is declared after them and so
// is not yet initialised when they are built. Sharing one model is what lets a download pick up
// the values an import has just set.
CFuncListProc::CFuncListProc(CParamListModel* model) : file_(model), rw_(model), model_(model) {}
CFuncListProc::~CFuncListProc() = default;

// A logic object given through SetLogic wins over the shared instance.
CLogicManage* CFuncListProc::Logic() const { return logic_ ? logic_ : CSingleton<CLogicManage>::Instance(); }

// Tells the user itself when the device is offline, so callers just return.
bool CFuncListProc::CheckOnline() {
  if (model_->IsModuleOnline(-1)) return true;
  Tell(kOfflineText);
  return false;
}

// Looks at the current module only; ticks left in other modules do not count.
bool CFuncListProc::AnyTicked() const {
  auto* marks = model_->Marks(model_->CurrentModule());
  if (!marks) return false;
  for (const tagRowMark& m : *marks) {
    if (m.ticked) return true;
  }
  return false;
}

// True means go on. Nothing is asked when no code in question has a changed value or when the
// module has no lists. An installed question runner answers in place of the dialog.
bool CFuncListProc::ConfirmPendingEdits(bool tickedOnly) {
  const int m = model_->CurrentModule();
  CodeList* codes = model_->ListedCodes(m);
  auto* marks = model_->Marks(m);
  if (!codes || !marks) return true;
  QStringList names;
  for (size_t i = 0; i < codes->size() && i < marks->size(); ++i) {
    if (tickedOnly && !(*marks)[i].ticked) continue;
    if ((*codes)[i]->ValueIsChanged(0, 0)) names << (*codes)[i]->GetFunCodeName();
  }
  if (names.isEmpty()) return true;
  if (ask_) return ask_(names) == IDOK;
  CCheckFunCodeDlg dlg;
  dlg.SetTexts(QString(), LanText(kPendingEditsText), &names);
  return dlg.DoModal() == IDOK;
}

bool CFuncListProc::AnyPendingDownload(int module) const {
  CodeList* codes = model_->ListedCodes(module);
  if (!codes) return false;
  for (const CFunCode* code : *codes)
    if (code->changeAttr != kReadOnlyChange && code->ValueIsChanged(0, 0)) return true;
  return false;
}

// The order of checks matters: online first, then whether there is anything to do, then the
// question, so nobody confirms a transfer that cannot start. The grid may be null, in which case
// only the display steps are skipped.
void CFuncListProc::RunOperation(int n) {
  CFunTCtl* grid = panel_ ? panel_->CurrentGrid() : nullptr;
  const int m = model_->CurrentModule();
  switch (n) {
    case kExpandAll:
    case kCollapseAll:
      if (grid) grid->ExpandAllGroups(n == kExpandAll);
      break;
    case kUploadTicked:
      if (!CheckOnline()) return;
      if (!AnyTicked()) {
        Tell(kNothingTickedUpText);
        return;
      }
      // Only ticked rows are asked about, since the other rows are not part of this upload.
      if (!ConfirmPendingEdits(true)) return;
      rw_.UploadModule(CFuncListRW::kUploadTicked, m, CFuncListRW::kTagPlain);
      break;
    case kDownloadTicked: {
      if (!CheckOnline()) return;
      if (!AnyTicked()) {
        Tell(kNothingTickedDownText);
        return;
      }
      // Codes that change only at stop are not written to a running drive.
      CodeList* codes = model_->ListedCodes(m);
      // The loop below tests only codes for null: AnyTicked has just found a tick in these same
      // marks, so they exist.
      auto* marks = model_->Marks(m);
      QString atStop;
      int count = 0;
      for (size_t i = 0; codes && i < codes->size() && i < marks->size(); ++i) {
        if (!(*marks)[i].ticked || (*codes)[i]->changeAttr != 1) continue;
        atStop += (*codes)[i]->GetFunCodeName() + "    ";
        // With three names per line the break falls after the third, sixth and ninth name, so four
        // codes give one full line and a line of one.
        if (++count % kCodesPerLine == 0) atStop += '\n';
      }
      // A single ticked code of this sort refuses the whole download, not just that code.
      if (!atStop.isEmpty()) {
        Tell(kStopFirstText, atStop + '\t');
        return;
      }
      // Ticked command registers are left out, and the user is told which.
      const QStringList commands = CommandRegisters(m, true);
      if (!commands.isEmpty()) {
        CLog::Instance()->Info("parameter list: command registers left out of the download: " + commands.join(", "));
        CMessageBoxService::Instance()->Show(nullptr, CommandsNote(commands).mid(1), QString(), MB_OK | MB_TOPMOST,
                                             kCommandsLeftOutText);
      }
      // The job is filtered again when it is built, so ticks on read-only codes or command
      // registers alone leave it empty and no transfer starts.
      rw_.DownloadTicked(0, m, CFuncListRW::kTagPlain);
      break;
    }
    case kUploadModule:
      if (!CheckOnline()) return;
      // Every listed code is uploaded, so pending edits count whether their rows are ticked or
      // not.
      if (!ConfirmPendingEdits(false)) return;
      rw_.UploadModule(CFuncListRW::kUploadModule, m, CFuncListRW::kTagPlain);
      break;
    case kDownloadModule:
      if (!CheckOnline()) return;
      {
        // The question names the command registers the download leaves out.
        const QStringList commands = CommandRegisters(m, false);
        // Asked before the job is built, because building it rewrites the rows' written marks; any
        // answer but Yes leaves them as they were.
        if (CMessageBoxService::Instance()->Show(nullptr, LanText(53900) + CommandsNote(commands), LanText(53901),
                                                 MB_ICONWARNING | MB_YESNO) != IDYES) {
          return;
        }
        if (!commands.isEmpty())
          CLog::Instance()->Info("parameter list: command registers left out of the download: " + commands.join(", "));
      }
      rw_.DownloadModule(CFuncListRW::kDownloadModule, m, CFuncListRW::kTagPlain);
      break;
    case kUploadExport: UploadAndExport(false); break;
    case kImportDownload:
      if (file_.ImportFile() == 0) return;
      // Puts the imported values on view before the user is asked whether to download them.
      if (grid) grid->RefreshAllValues();
      // A file whose values the list already holds leaves nothing to download.
      if (!AnyPendingDownload(m)) {
        Tell(kNothingImportedText);
        break;
      }
      // The online check comes after the Yes because the import itself needs no device; a user who
      // answers No never sees the offline box.
      if (CMessageBoxService::Instance()->Show(nullptr,
                                               LanText(kDownloadImportText) + CommandsNote(file_.LeftOutCommands()),
                                               QString(), MB_YESNO | MB_TOPMOST, kDownloadImportText) == IDYES &&
          CheckOnline()) {
        rw_.DownloadModule(CFuncListRW::kDownloadModule, m, CFuncListRW::kTagPlain);
      }
      if (grid) grid->RefreshAllValues();
      break;
    case kUploadExportAll: UploadAndExport(true); break;
    default: break;
  }
}

// There are three outcomes: Yes with a started upload defers the export, Yes while offline ends
// without one, and No, or an upload that could not start (for instance an empty job), exports at
// once what the list holds.
void CFuncListProc::UploadAndExport(bool all) {
  const PendingExport which = all ? kExportAll : kExportModule;
  if (Ask(kUploadFirstText) == IDYES) {
    if (!CheckOnline()) return;  // no export either
    const int started =
        all ? rw_.UploadAll(CFuncListRW::kUploadExport, CFuncListRW::kTagUploadExportAll)
            : rw_.UploadModule(CFuncListRW::kUploadExport, model_->CurrentModule(), CFuncListRW::kTagUploadExport);
    if (started) {
      // Set only after a successful start; set earlier, a start that failed would leave it behind
      // and the end of some later upload would set off an export.
      pendingExport_ = which;  // exported when the upload's end notice arrives
      // Kept so that a failure names the codes of the module that was uploaded, even if the user
      // has switched modules meanwhile.
      pendingModule_ = model_->CurrentModule();
      return;
    }
  }
  RunExport(which);
}

void CFuncListProc::RunExport(PendingExport which) {
  if (which == kExportAll) file_.ExportAllModules();
  else if (which == kExportModule) file_.ExportModule();
}

// Downloads end here too: they refresh the grid but leave a pending export waiting for the end of
// its upload.
void CFuncListProc::OnTransferEnded(WPARAM kind, LPARAM result) {
  if (panel_ && panel_->CurrentGrid()) panel_->CurrentGrid()->RefreshAllValues();
  if (kind != kRwUploadEnded || pendingExport_ == kNoExport) return;
  const PendingExport which = pendingExport_;
  // Cleared before any dialog opens, so a further end notice arriving meanwhile finds nothing
  // pending and cannot export twice.
  pendingExport_ = kNoExport;
  // A code the upload could not read still holds the value of an earlier
  // read (or its default): a file written now would pass it off as the
  // drive's. So nothing is exported, and the box names the codes not read.
  if (result != kRwSuccess) {
    TellNotExported(which);
    return;
  }
  RunExport(which);
}

// Reads the job lists rather than the listed codes, because only codes that were asked for can
// count as not read. For a single module first equals last, so the outer loop runs once.
void CFuncListProc::TellNotExported(PendingExport which) {
  const int first = which == kExportAll ? 0 : pendingModule_;
  const int last = which == kExportAll ? model_->ModuleCount() - 1 : pendingModule_;
  QString names;
  int count = 0;
  for (int m = first; m <= last; ++m) {
    const CodeList* job = model_->Job(m);
    if (!job) continue;
    for (const CFunCode* code : *job) {
      // The break leaves only the inner loop, so the count must carry the stop over to later
      // modules. After 30 names the 31st unread code adds the dots and raises the count to 31, and
      // each later module ends here at once. Exactly 30 unread codes give no dots.
      if (count > kMostCodesNamed) break;
      if (!code || code->IsReadOk()) continue;
      if (count == kMostCodesNamed) {
        names += "...";
        ++count;
        break;
      }
      names += code->GetFunCodeName() + "    ";
      if (++count % kCodesPerLine == 0) names += '\n';
    }
  }
  QString text = LanText(kNotExportedText);
  // Trimming drops the blanks or line break left after the last name.
  if (!names.isEmpty()) text += "\n" + LanText(kCodesNotReadText) + "\n" + names.trimmed();
  CMessageBoxService::Instance()->Show(nullptr, text, QString(), MB_OK | MB_ICONWARNING | MB_TOPMOST, kNotExportedText);
}

// Every grid is hidden before the current one is shown, so two modules' grids are never visible
// together. Without a panel the module is still selected, but the result is 0.
int CFuncListProc::ShowModule(const QString& moduleName, int force) {
  model_->SelectModule(moduleName);
  if (!panel_) return 0;
  for (int i = 0; i < panel_->GridCount(); ++i) panel_->Grid(i)->hide();
  CFunTCtl* grid = panel_->CurrentGrid();
  if (grid) grid->show();
  // The conditional covers the whole expression before it: 1 when forced, or when the grid was
  // filled in another mode than the panel now has. It must be worked out before ApplyFilter, which
  // sets the grid to the panel's mode and so removes the difference.
  const int rebuild = force || (grid && grid->GetFillMode() != panel_->GetFilterSel()) ? 1 : 0;
  ApplyFilter(model_->Filter(), rebuild);
  panel_->SetChoiceTexts();
  panel_->ShowModule();
  return 1;
}

// Changes only the shown marks; the rows on screen follow when the grid is filled again. An
// unknown filter leaves the marks as they are.
void CFuncListProc::ApplyFilterMarks(int filter) {
  const int m = model_->CurrentModule();
  CodeList* codes = model_->ListedCodes(m);
  auto* marks = model_->Marks(m);
  if (!codes || !marks) return;
  for (size_t i = 0; i < codes->size() && i < marks->size(); ++i) {
    const CFunCode* c = (*codes)[i];
    tagRowMark& mark = (*marks)[i];
    switch (filter) {
      case kAllCodes: mark.shown = 1; break;
      case kNotDefault: mark.shown = c->ValueEqualDefValue(1) == 0 ? 1 : 0; break;
      // The written mark is set when a download job is built, so this filter reflects the latest
      // download built for the module.
      case kWritten: mark.shown = mark.written; break;
      case kPending:
      // Imported values are held as pending values, so both filters use the same test.
      case kImported: mark.shown = c->ValueIsChanged(0, 0) ? 1 : 0; break;
      default: break;
    }
  }
}

int CFuncListProc::ApplyFilter(int filter, int rebuild) {
  model_->SetFilter(filter);
  CFunTCtl* grid = panel_ ? panel_->CurrentGrid() : nullptr;
  // The mode is set before FillList below, so the rows are built in the mode the panel shows.
  if (grid && panel_ && grid->GetFillMode() != panel_->GetFilterSel()) grid->SetFillMode(panel_->GetFilterSel());
  // The import has to come before the marks, which test the pending values it brings in. When it
  // returns 0, the marks and the tree stay as they were.
  if (filter == kImported && file_.ImportFile() == 0) return 0;
  ApplyFilterMarks(filter);
  if (grid && rebuild) grid->FillList();
  if (grid) grid->show();
  RebuildTree();
  return 1;
}

void CFuncListProc::RebuildTree() {
  if (!panel_ || !panel_->Tree()) return;
  CTreeCtrl* tree = panel_->Tree();
  // Updates are off while the tree is emptied and refilled, so it does not repaint for each item;
  // every path from here must turn them on again.
  tree->setUpdatesEnabled(false);
  tree->DeleteAllItems();
  const int m = model_->CurrentModule();
  HTREEITEM root = tree->InsertItem(LanText(kTreeRootText) + ": " + model_->CurrentRecord().strVersion);
  CFunTCtl* grid = panel_->CurrentGrid();
  const QStringList* names = grid ? grid->GetGroupNames() : nullptr;
  if (names && !names->isEmpty()) {
    // The last name is not inserted; the custom title takes its place. Five names give four group
    // nodes and the custom node at position 4, so node positions match the indexes of the names.
    for (int i = 0; i + 1 < names->size(); ++i) tree->InsertItem((*names)[i], root);
    tree->InsertItem(LanText(kCustomTitleText), root);
  }
  // Deleting the items made the old handle useless, so the new root is stored at each rebuild for
  // OnTreeSelChanged to compare with.
  if (m >= 0 && m < CParamListModel::kMaxModules) panel_->TreeRoot(m) = root;
  tree->Expand(root, TVE_EXPAND);
  tree->setUpdatesEnabled(true);
}

void CFuncListProc::OnTreeSelChanged(HTREEITEM item) {
  if (!panel_ || !item) return;
  const int m = model_->CurrentModule();
  CTreeCtrl* tree = panel_->Tree();
  HTREEITEM root = m >= 0 && m < CParamListModel::kMaxModules ? panel_->TreeRoot(m) : nullptr;
  if (item == root || !tree) return;
  const QString text = tree->GetItemText(item);
  int position = 0;
  // Counts siblings until the text matches, so the third child gives position 2. Of two groups
  // with the same title the first is taken.
  for (HTREEITEM child = tree->GetChildItem(root); child; child = tree->GetNextSiblingItem(child), ++position) {
    if (tree->GetItemText(child) == text) break;
  }
  if (CFunTCtl* grid = panel_->CurrentGrid()) grid->ScrollToGroup(text, position);
}

// An unknown choice is ignored. The option is stored unchecked; ApplyWriteExclusion checks its
// range when the next module download is built.
void CFuncListProc::SetChoiceOption(int choice, int option) {
  auto* choices = model_->GetCurExplanFunctions();
  if (!choices || choice < 0 || choice >= static_cast<int>(choices->size())) return;
  (*choices)[static_cast<size_t>(choice)]->chosen = option;
}

// Refreshes only the rows of the codes just transferred, unlike the full refresh at the end of a
// transfer.
void CFuncListProc::OnGroupTransferred(const std::vector<CFunCode*>* list) {
  if (list && panel_ && panel_->CurrentGrid()) panel_->CurrentGrid()->RefreshValues(*list);
}

// The kind is cast without a check, so callers must pass a value of amendProjXml.
int CFuncListProc::AmendProject(int kind) {
  CLogicManage* logic = Logic();
  if (!logic) return 0;
  return logic->AmendSelDeviceInfInPrjXml(static_cast<amendProjXml>(kind), model_->DeviceName(),
                                          model_->ModuleId(model_->CurrentModule()));
}

// Returns 1 only when the code was newly added.
int CFuncListProc::AddMonitorCode(CFunCode* code) {
  IGetDeviceInfo* get = model_->DeviceInfo();
  if (!code || !get || !model_->WriteAccessor()) return 0;
  const int id = model_->ModuleId(model_->CurrentModule());
  if (auto* list = get->GetGlobalsVariable(model_->DeviceName(), id)) {
    for (const _GlobalsVariable_& v : *list) {
      // Only active records count as duplicates, matched by their linked code or by their text; an
      // inactive record does not block adding.
      if (v.byActive && ((v.pFunCode && v.pFunCode->number == code->number) || v.strText == code->number)) return 0;
    }
  }
  if (model_->WriteAccessor()->AddGlobalsVariable(code->number, model_->DeviceName(), id) == 0) return 0;
  AmendProject(amendMonitorList);
  return 1;
}

int CFuncListProc::AddCustomCode(CFunCode* code) {
  IGetDeviceInfo* get = model_->DeviceInfo();
  if (!code || !get || !model_->WriteAccessor()) return 0;
  const int id = model_->ModuleId(model_->CurrentModule());
  if (auto* list = get->GetGlobalsVariable2(model_->DeviceName(), id)) {
    for (const _GlobalsVariable_& v : *list) {
      // Unlike the monitor list, an entry with the same number blocks adding whether it is active
      // or not.
      if (v.strText == code->number) return 0;
    }
  }
  _GlobalsVariable_ record;
  record.byActive = 1;
  record.strText = code->number;
  record.pFunCode = code;
  if (model_->WriteAccessor()->AddGlobalsVariable2(record, model_->DeviceName(), id) == 0) return 0;
  AmendProject(amendCustomList);
  return 1;
}

// Looks the number up first, so deleting a code that is not in the list returns 0 and leaves the
// project untouched.
int CFuncListProc::DelCustomCode(CFunCode* code) {
  IGetDeviceInfo* get = model_->DeviceInfo();
  if (!code || !get || !model_->DeleteAccessor()) return 0;
  const int id = model_->ModuleId(model_->CurrentModule());
  auto* list = get->GetGlobalsVariable2(model_->DeviceName(), id);
  if (!list) return 0;
  bool found = false;
  for (const _GlobalsVariable_& v : *list) found = found || v.strText == code->number;
  if (!found) return 0;
  model_->DeleteAccessor()->DeleteGlobalsVariable2(code->number, model_->DeviceName(), id);
  AmendProject(amendCustomList);
  return 1;
}

void CFuncListProc::RebuildCustomGroup() {
  if (panel_ && panel_->CurrentGrid()) panel_->CurrentGrid()->RebuildCustomGroup(false, 0);
}
