/*
 * Hosts one flow chart from loading to teardown. Loading builds the chart, resolves its variables
 * to device codes, sorts these into an auto-read, a manual and a whole-page list, and then uses
 * the lists for monitor registration and the first read. Transfers run on one worker per kind,
 * each with its own copy of the codes; a posted message brings the result back to the window's
 * thread. Chart actions also arrive as messages and turn into element ranges, page openings or
 * posts to the parent. Painting leaves the chart's windows alone, and a zero-delay timer updates
 * them after a redraw request.
 */
#include "flowform.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <cstdlib>

#include "defstore/functioninfo.h"
#include "defstore/funpagequeryer.h"
#include "formview.h"
#include "linkhub/datasrvbase.h"
#include "log/log.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/nodekinds.h"
#include "pages.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "projectcore/logicmanage.h"
#include "projproc.h"
#include "textbank/lanservices.h"
#include "win/cnumber.h"
#include "winui/gdi.h"
#include "winui/msgbox.h"

namespace shell {

namespace {

// Texts of the form's messages.
constexpr int kTextEmptyArgument = 201;
constexpr int kTextNoChart = 202;
constexpr int kTextNoDescription = 203;
constexpr int kTextChartNotBuilt = 204;
constexpr int kTextNoParameterSet = 205;
constexpr int kTextTransferFailed = 206;
constexpr int kTextReadDone = 207;
constexpr int kTextWriteDone = 208;
constexpr int kTextOffline = 209;
constexpr int kTextNoService = 210;
constexpr int kTextNothingToWrite = 211;
constexpr int kTextNoWorker = 212;

constexpr unsigned kCodeTimeoutMs = 1000;     // each read and write of one code
constexpr unsigned kWorkerJoinBoundMs = 500;  // after this the join logs, then waits on

// Sent as the lParam of the done message. OnMessage drops kDoneOffline, so that end shows no box
// and causes no redraw.
enum : LPARAM { kDoneOk = 0, kDoneFailed = 1, kDoneOffline = 2 };

// Indexed by the Worker enum, so the order must follow kPageRead, kManualRead, kWrite.
const char* const kWorkerNames[] = {"flow page read", "flow manual read", "flow write"};

// A box as the application shows it: no owner, the text number recorded.
void AppBox(int number, const QString& tail) {
  CMessageBoxService::Instance()->Show(nullptr, LanText(number) + tail, QString(), MB_OK, number);
}

void FormBox(QWidget* owner, int number, const QString& tail = QString()) {
  CMessageBoxService::Instance()->Show(owner, LanText(number) + tail, QString(), MB_OK, number);
}

// The number at the start of a text, as the C library reads it (0 when none).
int LeadingInt(const QString& text) { return win::CAtoi(text.toLatin1().constData()); }

// An empty list starts no worker: 0 is refused, 1 to 100 pass.
bool Transferable(unsigned count) { return count >= 1 && count <= tagFormVarList::kMaxEntries; }

// Only the low 16 bits of the register address are kept: 0x12345 would be stored as 0x2345.
tagFormVarEntry EntryOf(const CFunCode& code, unsigned value) {
  tagFormVarEntry e;
  e.is16 = code.width == 16 ? 1 : 0;
  e.address = code.regAddr & 0xFFFF;
  e.value = value;
  return e;
}

}  // namespace

// entries and records grow in step, so index i means the same code in both; StartWorker relies on
// this. record.code is dereferenced and must not be null. With 100 entries present nothing is
// stored and the result is false.
bool tagFormVarList::Add(const tagFormVarRecord& record, unsigned value) {
  if (count >= kMaxEntries) return false;
  entries[count] = EntryOf(*record.code, value);
  records.push_back(record);
  ++count;
  return true;
}

void tagFormVarList::Clear() {
  count = 0;
  entries.fill(tagFormVarEntry());
  records.clear();
}

// The texts of the form's device node for the chart's device-text fields.
class CFlowForm::CDeviceTexts : public IFlowDeviceInfo {
 public:
  explicit CDeviceTexts(CFlowForm& form) : form_(form) {}
  bool GetNodeTexts(const QString& device, int module, int language, std::vector<QString>* texts) override {
    IGetDeviceInfo* info = form_.m_Device.pGetDevice;
    std::vector<std::vector<QString>>* table = info ? info->GetNodeRefList(device, module) : nullptr;
    // The table has one row of texts per language. A missing table or a language outside it
    // returns false and leaves the caller's vector as it was.
    if (!table || language < 0 || language >= static_cast<int>(table->size())) return false;
    *texts = (*table)[static_cast<size_t>(language)];
    return true;
  }
  // The node's run-state code tells which of its states are running ones.
  int StateIsOn(const QString& device, int module, unsigned address, unsigned raw) override {
    IGetDeviceInfo* info = form_.m_Device.pGetDevice;
    CFunCodeInterface* codes = info ? info->GetFunCodeInterface(device, module) : nullptr;
    const tagMonitorControl* control = codes ? codes->GetMonitorParPtr() : nullptr;
    // -1 means that this address is not the node's run-state code, which is different from 0, a
    // known state that is not a running one.
    if (!control || !control->runStatus.present || control->runStatus.regAddr != address) return -1;
    const tagRunStatusEntry& run = control->runStatus;
    const int state = StatusDigitField(run, raw);
    // The digit field taken from the raw value is an index into flags. A negative state, or one
    // past the end of flags, counts as not running.
    return state >= 0 && static_cast<size_t>(state) < run.flags.size() && run.flags[static_cast<size_t>(state)] ? 1 : 0;
  }

 private:
  CFlowForm& form_;
};

CFlowForm::CFlowForm(QWidget* parent) : CZelkFormDialog(parent), texts_(std::make_unique<CDeviceTexts>(*this)) {
  // The worker objects live as long as the form; StartWorker only starts them, so workers_ entries
  // can be used without a null check.
  for (int w = 0; w < kWorkers; ++w) workers_[w] = std::make_unique<CWorkerThread>(kWorkerNames[w]);
}

// DestroyForm has to be called here, while the object is still a CFlowForm: from the base
// destructor the virtual OnDestroyForm would no longer reach this class.
CFlowForm::~CFlowForm() { DestroyForm(); }

void CFlowForm::OnDestroyForm() {
  // The flag is set before the join, so a worker in the middle of a list leaves before its next
  // code and the join waits for one transfer at most, not for the rest of the list. The chart is
  // released only after the workers have ended.
  closing_ = true;
  RegisterMonitor(0);
  JoinWorkers();
  page_.reset();
}

void CFlowForm::AttachPageDevice() {
  auto* view = dynamic_cast<CZelkFormView*>(parentWidget());
  // With any other parent, such as the modal dialog, the cast gives null and m_Device keeps what
  // the creator put there.
  if (!view) return;
  view->AttachSelectedDevice();
  m_Device.strDeviceName = CProjProc::Instance()->GetSelectDeviceName();
  m_Device.pDataSrv = view->DataSrv();
  m_Device.pFunCodes = view->FunCodes();
  m_Device.nDeviceType = view->DeviceType();
  m_Device.nModuleId = view->ModuleId();
  m_Device.pGetDevice = view->DeviceInfo();
  m_Device.pSetDevice = view->DeviceWriter();
}

void CFlowForm::JoinWorkers() {
  for (auto& w : workers_) w->Join(kWorkerJoinBoundMs);
}

void CFlowForm::NewFlowPage() { page_ = std::make_unique<CFlowPage>(); }

void CFlowForm::LoadFlowPage(const QString& pageKey) {
  AttachPageDevice();
  LoadSteps(pageKey);
}

void CFlowForm::LoadModalFlowPage(const QString& pageKey) {
  if (!page_) NewFlowPage();  // the modal dialog makes its form without a chart
  LoadSteps(pageKey);
}

// The order matters: binding needs the variables of the loaded chart, and monitor registration and
// the first read need the lists that binding fills. The closing test keeps an offline device
// silent, because StartWorker would show a box when there is no data service.
void CFlowForm::LoadSteps(const QString& pageKey) {
  LoadPageDescription(pageKey);
  BindVariables(m_Device.pFunCodes);
  RegisterMonitor(1);
  SyncControls();  // the chart's windows exist from the load on
  // Only UploadValues sets this flag, so a manual read started in another way after loading ends
  // without a box.
  reportFlag_ = 0;
  if (m_Device.pDataSrv && m_Device.pDataSrv->GetConnectState() && Transferable(pageList_.count)) StartPageRead();
}

// Returns 1 only when the chart was built. LoadSteps ignores the result and goes on with whatever
// the page then holds.
int CFlowForm::LoadPageDescription(const QString& pageKey) {
  if (!page_) return 0;
  // An entry that names no page description (the loader leaves it the bare
  // folder and extension) shows an empty form: nothing failed to load.
  if (QFileInfo(pageKey.trimmed()).baseName().isEmpty()) return 0;
  IFunPageQueryer* q = CSingleton<CLogicManage>::Instance()->GetIXFunPageQueryer();
  // Function entries name their page by its path; a bare name is a page of the device's folder.
  const QString folder =
      QDir::isAbsolutePath(pageKey) || !m_Device.pGetDevice
          ? QString()
          : m_Device.pGetDevice->GetNodePath(kPathFuncInfoFolder, m_Device.strDeviceName, m_Device.nModuleId);
  if (!q || !q->LoadFunPage(pageKey, folder)) {
    FormBox(this, kTextNoDescription);
    return 0;
  }
  if (!page_->LoadPage(q, texts_.get(), m_Device.strDeviceName, m_Device.nModuleId)) {
    FormBox(this, kTextChartNotBuilt);
    return 0;
  }
  return 1;
}

// Sorts the chart's variables, both the loose ones and those inside groups, into the form's lists.
// Variables whose address yields no code are left out, so each record holds a code pointer that
// later steps use unchecked. Example: of four variables one has no code and one of the others is
// auto-read; autoRead_ gets 1, pageList_ 3 and manual_ 2.
void CFlowForm::BindVariables(CFunCodeInterface* codes) {
  if (!codes) {
    FormBox(this, kTextNoParameterSet);
    return;
  }
  if (!page_) return;
  CFlowVar* vars = page_->GetFunPageVar();
  std::vector<CFunVar*> all;
  for (auto& [id, v] : *vars->GetFunVarMap()) all.push_back(v);
  for (auto& [gid, g] : *vars->GetFunGroupMap())
    for (auto& [id, v] : *g->GetFunVarMap()) all.push_back(v);
  // The codes are resolved for all variables first, because the three loops below choose by the
  // pointer set here.
  for (CFunVar* v : all) v->SetFunCodePtr(codes->GetFunCodePtrByNum(v->GetFunCodeAddr()));
  auto Record = [](CFunVar* v) {
    tagFormVarRecord r;
    r.dataType = static_cast<int>(v->GetDataType());
    r.valuePlace = static_cast<int>(v->GetValuePlace());
    r.funCodeAddr = v->GetFunCodeAddr();
    r.code = static_cast<CFunCode*>(v->GetFunCodePtr());
    return r;
  };
  for (CFunVar* v : all)
    if (v->GetFunCodePtr() && v->GetAutoRead()) autoRead_.Add(Record(v));
  for (CFunVar* v : all)
    if (v->GetFunCodePtr()) pageList_.Add(Record(v));
  for (CFunVar* v : all)
    if (v->GetFunCodePtr() && !v->GetAutoRead()) manual_.Add(Record(v));
}

void CFlowForm::RegisterMonitor(int state) {
  for (const tagFormVarRecord& r : autoRead_.records) {
    // The state goes onto the code before the code is handed to the data service. The same Add
    // call follows for state 1 and for state 0, so the state on the code is what tells the two
    // apart.
    r.code->SetMonitorVarState(state);
    if (!m_Device.pDataSrv) continue;
    // Type 0 is addressed directly and type 1 through its module id; ReadCode and WriteCode make
    // the same distinction.
    if (m_Device.nDeviceType == 0) m_Device.pDataSrv->AddFunMonitor(r.code);
    else if (m_Device.nDeviceType == 1) m_Device.pDataSrv->AddModuleFunMonitor(m_Device.nModuleId, r.code);
  }
}

bool CFlowForm::CheckOnline(bool show) {
  if (!m_Device.pDataSrv) {
    if (show) AppBox(kTextNoService, "\n");
    return false;
  }
  if (!m_Device.pDataSrv->GetConnectState()) {
    if (show) AppBox(kTextOffline, "\n!");
    return false;
  }
  return true;
}

void CFlowForm::UploadValues() {
  // Set before the worker starts, so that OnWorkerDone finds it when the read ends. Only manual_
  // is read here; the auto-read values are left to the monitor.
  reportFlag_ = 1;
  if (CheckOnline(true) && Transferable(manual_.count)) StartManualRead();
}

void CFlowForm::DownloadValues() {
  if (!CheckOnline(true)) return;
  if (workers_[kWrite]->IsRunning()) return;  // the running write still owns its list
  // The list is rebuilt from the pending edits for each download. It can come out empty, and then
  // the box below says so and no worker starts.
  CollectChangedValues();
  if (Transferable(write_.count)) StartWrite();
  else FormBox(this, kTextNothingToWrite, "   \n");
}

void CFlowForm::CollectChangedValues() {
  write_.Clear();
  for (const tagFormVarRecord& r : pageList_.records) {
    CFunCode* code = r.code;
    if (!code->ValueIsChanged(0, 0)) continue;
    if (code->changeAttr != 2) {
      // The edit becomes the current value before the transfer starts, and the same number is kept
      // in the write list for the worker.
      code->SetCurValue(code->GetAmendValue());
      write_.Add(r, code->GetAmendValue());
    } else {
      code->DiscardAmendValue();  // a read-only code drops the edit
    }
  }
}

void CFlowForm::StartWorker(Worker w) {
  if (!m_Device.pDataSrv) {
    AppBox(kTextNoService, "\n");
    return;
  }
  // This is silent, since CheckOnline has already reported an offline device to the user for the
  // button commands.
  if (!m_Device.pDataSrv->GetConnectState()) return;
  if (workers_[w]->IsRunning()) return;  // one worker of a kind at a time
  const tagFormVarList& list = w == kPageRead ? pageList_ : w == kManualRead ? manual_ : write_;
  // The worker gets copies of the codes and values, so it never reads the form's lists while the
  // window's thread clears or refills them. The code objects themselves are shared, not copied.
  std::vector<CFunCode*> codes;
  std::vector<unsigned> values;
  for (unsigned i = 0; i < list.count; ++i) {
    codes.push_back(list.records[i].code);
    values.push_back(list.entries[i].value);
  }
  // The bodies capture the bare form pointer. That holds because OnDestroyForm joins the workers
  // before the form goes.
  const bool started = w == kWrite ? workers_[w]->Start([this, codes, values] { WriteBody(codes, values); })
                                   : workers_[w]->Start([this, w, codes] { ReadBody(w, codes); });
  if (!started) AppBox(kTextNoWorker, "\n!");
}

// Zero counts as success for the callers; any other result ends their loop.
int CFlowForm::ReadCode(CFunCode* code) {
  switch (m_Device.nDeviceType) {
    case 0: return m_Device.pDataSrv->ReadFunCode(code, kCodeTimeoutMs, true);
    case 1: return m_Device.pDataSrv->ReadModuleFunCode(m_Device.nModuleId, code, kCodeTimeoutMs, true);
    default: return 0;
  }
}

int CFlowForm::WriteCode(CFunCode* code) {
  switch (m_Device.nDeviceType) {
    case 0: return m_Device.pDataSrv->WriteFunCode(code, kCodeTimeoutMs, true, true);
    case 1: return m_Device.pDataSrv->WriteModuleFunCode(m_Device.nModuleId, code, kCodeTimeoutMs, true, true);
    default: return 0;
  }
}

void CFlowForm::ReadBody(Worker w, std::vector<CFunCode*> codes) {
  for (CFunCode* code : codes) {
    // When the form is closing the worker leaves without posting, as nobody is left to show the
    // result.
    if (closing_) return;
    if (ReadCode(code) != 0) {
      {
        std::lock_guard<std::mutex> lock(errorMutex_);
        // The log text is taken right after the failure and stored under the mutex, since the
        // window's thread reads it in OnWorkerDone. The first failed code ends the whole read.
        lastError_ = CLog::Instance()->GetLastErrorW();
      }
      PostMessage(HWND(this), WM_ZELK_FLOW_WORKER_DONE, w, kDoneFailed);
      return;
    }
  }
  // The Upload button takes what the drive holds, edits included; the read
  // of the page as it opens leaves an edit made elsewhere pending.
  if (w == kManualRead) {
    // This runs only after every code has been read, so a read that fails halfway leaves all
    // pending edits in place.
    for (CFunCode* code : codes) code->DiscardAmendValue();
  }
  PostMessage(HWND(this), WM_ZELK_FLOW_WORKER_DONE, w, kDoneOk);
}

void CFlowForm::WriteBody(std::vector<CFunCode*> codes, std::vector<unsigned> values) {
  // Checked again on the worker, because the connection may have dropped since StartWorker looked.
  if (!m_Device.pDataSrv->GetConnectState()) {
    PostMessage(HWND(this), WM_ZELK_FLOW_WORKER_DONE, kWrite, kDoneOffline);
    return;
  }
  for (CFunCode* code : codes) {
    if (closing_) return;
    if (WriteCode(code) != 0) {
      for (size_t i = 0; i < codes.size(); ++i) codes[i]->SetCurValue(values[i]);
      {
        std::lock_guard<std::mutex> lock(errorMutex_);
        lastError_ = CLog::Instance()->GetLastErrorW();
      }
      PostMessage(HWND(this), WM_ZELK_FLOW_WORKER_DONE, kWrite, kDoneFailed);
      return;
    }
  }
  PostMessage(HWND(this), WM_ZELK_FLOW_WORKER_DONE, kWrite, kDoneOk);
}

void CFlowForm::OnWorkerDone(Worker w, bool ok) {
  QString error;
  {
    std::lock_guard<std::mutex> lock(errorMutex_);
    // The text is copied out so that the mutex is not held while a message box is open; another
    // worker can still record its own error meanwhile.
    error = lastError_;
  }
  switch (w) {
    case kPageRead:
      if (ok) Redraw();  // a failed page read is silent
      break;
    case kManualRead:
      if (ok) Redraw();
      if (reportFlag_) FormBox(this, ok ? kTextReadDone : kTextTransferFailed, ok ? QString() : error);
      break;
    default:
      FormBox(this, ok ? kTextWriteDone : kTextTransferFailed, ok ? QString() : error);
      write_.Clear();
      // Redrawn after a failure too, since collecting the edits has already changed the current
      // values on display.
      Redraw();
      break;
  }
}

void CFlowForm::Redraw() {
  update();
  // Several requests before the event loop turns end in one update: three calls to Redraw give one
  // SyncControls. The form is the timer's context object, so the pending call is dropped if the
  // form is destroyed first.
  if (syncPending_) return;
  syncPending_ = true;
  QTimer::singleShot(0, this, [this] {
    syncPending_ = false;
    SyncControls();
  });
}

void CFlowForm::SyncControls() {
  if (!page_) return;
  // There is no painter in this context: the pass is run for the chart's windows, while
  // PaintContent draws with a painter and freezes the windows.
  CFlowDC dc(nullptr, nullptr);
  page_->ShowPage(&dc, this);
}

void CFlowForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  SyncControls();
}

void CFlowForm::RedrawLiveElements() {
  if (autoRead_.count > 0) liveFlag_ = 1;
  if (!page_) return;
  CFlowDC dc(nullptr, nullptr);
  page_->ShowRealPage(&dc, this);
}

bool CFlowForm::GetElemMaxPos(int& x, int& y) const {
  if (!page_) return false;
  // Without a chart x and y stay untouched and the result is false, from which GetContentSize
  // makes an empty size.
  QPoint max;
  page_->GetElemMaxPos(max);
  x = max.x();
  y = max.y();
  return true;
}

void CFlowForm::RunActions(const FlowActionList& actions) {
  for (const tagFlowAction& a : FlowActionList(actions)) RunAction(a);  // a copy: an action may redraw its control
}

void CFlowForm::RunAction(const tagFlowAction& action) {
  if (action.argument.isEmpty()) {
    FormBox(this, kTextEmptyArgument);
    return;
  }
  if (!page_) {
    FormBox(this, kTextNoChart);
    return;
  }
  // An argument is one element id or a range. "12" gives first = last = 12, and "3-7" covers the
  // ids 3 to 7. "7-3" and "1-2-3" give no range, so the element actions do nothing with them.
  // Actions 0 and 10 use the whole text as a key instead.
  const QStringList parts = action.argument.split('-');
  bool range = parts.size() == 1 || parts.size() == 2;
  const int first = range ? LeadingInt(parts.front()) : 0;
  const int last = range ? LeadingInt(parts.back()) : -1;
  if (first > last) range = false;
  auto ForRange = [&](auto fn) {
    if (!range) return;
    // The counter is wider than int, so a range that ends at the largest int still finishes
    // instead of overflowing.
    for (long long id = first; id <= last; ++id) fn(static_cast<unsigned>(id));
  };
  switch (action.action) {
    case 0:
      // The page's selected device is taken again first, so the function opens for the device
      // selected now and not for the one at load time.
      AttachPageDevice();
      if (openFunction_) openFunction_(action.argument);
      else CPageProc::Instance()->OpenFunctionByKey(action.argument, m_Device.strDeviceName, m_Device.nModuleId);
      break;
    case 3: ForRange([&](unsigned id) { page_->SetElemShow(id, false); }); break;
    case 4: ForRange([&](unsigned id) { page_->SetElemShow(id, true); }); break;
    case 5: ForRange([&](unsigned id) { page_->SetElemEnable(id, false); }); break;
    case 6: ForRange([&](unsigned id) { page_->SetElemEnable(id, true); }); break;
    case 10:
      AttachPageDevice();
      if (openModal_) openModal_(action.argument);
      else OpenModal(action.argument);
      break;
    case 11: ForRange([&](unsigned id) { page_->SetElemEventFlg(id, true); }); break;
    case 12:
    case 13:
    case 14:
    case 15:
      // Posted, not sent, so the parent handles it after this action list has finished.
      PostMessage(HWND(parentWidget()), WM_ZELK_FLOW_PAGE_ACTION, static_cast<WPARAM>(action.action),
                  LeadingInt(action.argument));
      break;
    default: break;
  }
}

LRESULT CFlowForm::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ZELK_FLOW_ACTION:
      // wParam carries a pointer to the list, which must stay valid until RunActions has made its
      // copy. The redraw follows even when no list came.
      if (wParam) RunActions(*reinterpret_cast<const FlowActionList*>(wParam));
      Redraw();
      return 0;
    case WM_ZELK_FLOW_REPAINT: Redraw(); return 0;
    case WM_ZELK_FLOW_WORKER_DONE:
      if (lParam != kDoneOffline) OnWorkerDone(static_cast<Worker>(wParam), lParam == kDoneOk);
      return 0;
    default: return CZelkFormDialog::OnMessage(msg, wParam, lParam);
  }
}

void CFlowForm::OpenModal(const QString& key) {
  int first = 0, second = 0;
  ParseFunctionKey(key, first, second);
  _FunctionInfo_ entry;
  // A key that names no function of the device has no page to show: said, and no empty dialog.
  if (!m_Device.pGetDevice ||
      !m_Device.pGetDevice->GetFunctionByLevelId(first, second, entry, m_Device.strDeviceName, m_Device.nModuleId)) {
    FormBox(this, kTextNoDescription);
    return;
  }
  CZelkFormDialogModal dialog(window());
  dialog.m_strTitle = entry.strName;
  dialog.m_strPageKey = entry.strPageFile;
  // Title, key and device must be in place before DoModal, because the dialog passes the device on
  // to its form in CreateControls and loads the page key in InitControls.
  dialog.m_Device = m_Device;
  dialog.DoModal();
}

void CFlowForm::PaintContent(QPainter& p) {
  if (!page_) return;
  CFlowDC dc(&p, nullptr);
  // Frozen, so that drawing cannot move, show or hide child windows, which could trigger further
  // paint events from inside this one.
  dc.SetWindowsFrozen(true);
  page_->ShowPage(&dc, this);
}

void CFlowForm::mousePressEvent(QMouseEvent* e) {
  QWidget::mousePressEvent(e);
  if (page_) page_->OnClick(this, e->pos());
  // The workbench takes the activation the click brings, without any synthetic input.
  if (QWidget* top = window()) top->activateWindow();
  setFocus(Qt::MouseFocusReason);
}

void RegisterFlowForms() {
  // The form is made without a parent; CreateFormDialog sets it afterwards.
  RegisterFormClass([] { return new CFlowForm; });
}

}  // namespace shell
