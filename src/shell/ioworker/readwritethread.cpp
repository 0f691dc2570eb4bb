/*
 * Runs uploads and downloads of function codes on a background thread, one after another. Both
 * directions go through Create, which gathers on the caller's side what a transfer needs, queues
 * it as a job and starts a worker if none is running. The worker empties the queue, drives a
 * CTransferRun for each job through hooks, and ends when nothing is left. Dialogs and window
 * changes are handed to the UI thread. The destructor raises closing, which refuses new jobs and
 * cancels the current one, and then waits for the worker.
 */
#include "ioworker/readwritethread.h"

#include <QCoreApplication>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "ioworker/waitdlg.h"
#include "linkhub/datasrvbase.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "projectcore/logicmanage.h"
#include "textbank/lanservices.h"
#include "transferrun.h"
#include "winui/msgbox.h"

namespace {

// The requests of a transfer through the device's data service.
class CDataSrvPort : public ITransferPort {
 public:
  // The service is borrowed, so it must outlive the jobs that name it.
  explicit CDataSrvPort(CDataSrvBase* srv) : srv_(srv) {}
  int ReadCodes(bool cascade, int module, std::vector<CFunCode*> codes, unsigned timeoutMs) override {
    return cascade ? srv_->ReadModuleMutiFunCode(module, std::move(codes), timeoutMs, true)
                   : srv_->ReadMutiFunCode(std::move(codes), timeoutMs, true);
  }
  int WriteCode(bool cascade, int module, CFunCode* code, unsigned timeoutMs) override {
    return cascade ? srv_->WriteModuleFunCode(module, code, timeoutMs, true, true)
                   : srv_->WriteFunCode(code, timeoutMs, true, true);
  }

 private:
  CDataSrvBase* srv_;
};

// The device's kind and modules from the project's device database.
bool LayoutFromProject(const QString& device, tagIoDeviceLayout* out) {
  IDeviceManage* db = CSingleton<CLogicManage>::Instance()->GetIDeviceInterface();
  if (!db) return false;
  deviceType type = Integration;
  if (!db->GetDeviceType(type, device)) return false;
  out->type = type;
  IGetDeviceInfo* get = db->CreateIGetDeviceInfo(type);
  // Without an info object the type alone is filled in, and that still counts as success.
  if (!get) return true;
  if (type != Cascade) out->lineModule = get->GetSrvModuleId(device, -1);
  const int count = get->GetModuleNum(device);
  for (int i = 0; i < count; ++i) {
    const int id = get->GetModuleIdByIndex(device, i);
    // Ids and names are appended in step, so one index means the same module in both lists; Create
    // relies on this.
    out->moduleIds.push_back(id);
    out->moduleNames.append(get->GetModuleName(id, device));
  }
  return true;
}

// How long the destructor lets the UI thread's events run between looks at
// the worker.
constexpr int kJoinSliceMs = 5;

}  // namespace

// State of one IReadWriteThread. Create copies the result window, port and timeouts into the job,
// so changing them later does not touch a transfer already queued.
struct tagIoTransferInfo {
  // ---- set on the UI thread -------------------------------------------------
  HWND resultWnd;
  int callerTag = 0;
  bool hookEffect = false;
  bool mouseHook = false;
  bool keyboardHook = false;
  HWND hookMainWnd;
  HWND hookWaitWnd;
  std::unique_ptr<CWaitDlg> waitDlg;
  ITransferPort* port = nullptr;
  std::function<bool(const QString&, tagIoDeviceLayout*)> layoutSource = LayoutFromProject;
  tagIoTimeouts timeouts;
  std::function<void(const QStringList&)> errorShower;

  // ---- shared with the worker ---------------------------------------------
  // Signalled (true) while the transfer may go on; the wait dialog's cancel
  // button clears it.
  std::atomic<bool> cancelEvent{true};
  // Goes up once, in the destructor, and is not lowered again.
  std::atomic<bool> closing{false};
  std::mutex queueMutex;  // the queue, the running flag and the thread object
  std::condition_variable idle;
  std::deque<tagIoJob> jobs;
  // Set before the thread starts and cleared under queueMutex in the same step that finds the
  // queue empty. A new job is therefore either seen by the worker or finds this false and starts
  // another.
  bool running = false;
  std::thread worker;
  mutable std::mutex resultMutex;
  QStringList lastRows;
  // Turns null by itself when the dialog is destroyed, so the destructor can test it.
  QPointer<CDlgErrorList> openErrorList;

  void WorkerMain();
  void RunJob(const tagIoJob& job);
};

void tagIoTransferInfo::WorkerMain() {
  for (;;) {
    tagIoJob job;
    {
      std::lock_guard<std::mutex> lock(queueMutex);
      if (jobs.empty() || closing) {
        jobs.clear();
        running = false;
        idle.notify_all();
        return;
      }
      job = jobs.front();
      jobs.pop_front();
    }
    // Once closing is up, the cancel made by the destructor must stand.
    if (!closing) cancelEvent = true;  // a cancel of the transfer before does not reach this one
    RunJob(job);
  }
}

void tagIoTransferInfo::RunJob(const tagIoJob& job) {
  // The window that stays disabled while the transfer runs.
  HWND mainWnd = job.resultWnd ? HWND(job.resultWnd->window()) : HWND();
  win::RunOnUiThread([mainWnd] {
    if (mainWnd) ioworker::HoldWindow(mainWnd.data(), true);
  });
  CDataSrvPort srvPort(job.srv);
  // A job with its own port may have a null srv; srvPort is then built but not used.
  ITransferPort& requests = job.port ? *job.port : srvPort;

  tagIoRunHooks hooks;
  hooks.waitWnd = HWND(waitDlg.get());
  hooks.resultWnd = job.resultWnd;
  // Two sources stop a run: the wait dialog's cancel button and the destructor.
  hooks.cancelled = [this] { return !cancelEvent.load() || closing.load(); };
  hooks.setWaitText = [this](const QString& name, bool download) { waitDlg->SetWaitText(name, download); };
  hooks.showErrors = [this](const QStringList& rows) {
    if (closing) return;
    win::RunOnUiThread([this, rows] {
      // Tested again because the destructor may have begun between the hand-over and this call.
      if (closing) return;
      if (errorShower) {
        errorShower(rows);
        return;
      }
      CDlgErrorList dlg;
      // Known while the dialog is open, so that the destructor can end its modal loop.
      openErrorList = &dlg;
      dlg.SetRows(rows);
      dlg.DoModal();
    });
  };
  hooks.messageBox = [this](int textNumber, const QString& text) {
    if (!closing) CMessageBoxService::Instance()->Show(nullptr, text, QString(), MB_ICONINFORMATION, textNumber);
  };

  CTransferRun run(job, requests, hooks, job.timeouts);
  if (job.download) run.Download();
  else run.Upload();
  {
    // LastErrorRows may read from another thread. Each finished run replaces the rows of the one
    // before.
    std::lock_guard<std::mutex> lock(resultMutex);
    lastRows = run.Rows();
  }
  // Pairs with the hold at the start; an early return added in between would leave the window
  // disabled.
  win::RunOnUiThread([mainWnd] {
    if (mainWnd) ioworker::HoldWindow(mainWnd.data(), false);
  });
}

IReadWriteThread::IReadWriteThread() : m_pInfo(std::make_unique<tagIoTransferInfo>()) {
  m_pInfo->waitDlg = std::make_unique<CWaitDlg>();
  m_pInfo->waitDlg->SetCancelEvent(&m_pInfo->cancelEvent);
}

IReadWriteThread::~IReadWriteThread() {
  tagIoTransferInfo& info = *m_pInfo;
  // closing goes up before the cancel, as it is what keeps the worker from setting cancelEvent
  // back to true.
  info.closing = true;
  info.cancelEvent = false;
  if (info.openErrorList) info.openErrorList->EndDialog(IDCANCEL);
  // The worker may be handing something to the UI thread: let the UI thread's
  // events run while waiting for it, so the two never wait on each other.
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(info.queueMutex);
      if (!info.running) break;
      // Off the UI thread, or without an application, there are no events to run here, so a plain
      // wait is enough.
      if (!win::IsUiThread() || !QCoreApplication::instance()) {
        info.idle.wait(lock, [&] { return !info.running; });
        break;
      }
      info.idle.wait_for(lock, std::chrono::milliseconds(kJoinSliceMs), [&] { return !info.running; });
      if (!info.running) break;
    }
    // Runs with queueMutex released: the worker needs it to clear running, and an event handler
    // may call IsBusy.
    QCoreApplication::processEvents(QEventLoop::AllEvents, kJoinSliceMs);
  }
  // The worker has left its loop, but the thread object is still joinable, and destroying it so
  // would terminate the program.
  if (info.worker.joinable()) info.worker.join();
  EndScreenHook();
}

void IReadWriteThread::SetMainHwnd(HWND hwnd) { m_pInfo->resultWnd = hwnd; }
void IReadWriteThread::SetTagForCallerprocess(int tag) { m_pInfo->callerTag = tag; }
void IReadWriteThread::SetScreenHookEffect(bool on) { m_pInfo->hookEffect = on; }

void IReadWriteThread::StartScreenHook(HWND mainWnd, HWND waitWnd) {
  // Without a wait window the earlier pair of windows is kept; the mouse hook flag is set either
  // way.
  if (waitWnd) {
    m_pInfo->hookMainWnd = mainWnd;
    m_pInfo->hookWaitWnd = waitWnd;
  }
  m_pInfo->mouseHook = true;
}

void IReadWriteThread::EndScreenHook() {
  m_pInfo->mouseHook = false;
  m_pInfo->keyboardHook = false;
}

int IReadWriteThread::CreateRecFCodeThread_Device(const QString& device, CDataSrvBase* srv, FunCodeGroups* groups,
                                                  int module) {
  return Create(false, device, srv, groups, module);
}

int IReadWriteThread::CreateDownFCodeThread_Device(const QString& device, CDataSrvBase* srv, FunCodeGroups* groups,
                                                   int module) {
  return Create(true, device, srv, groups, module);
}

// Returns 0 once the job is queued, which says nothing of its outcome, and -1 if an argument is
// missing, the object is closing, or the dialog or thread cannot be made. groups is kept as a
// pointer and must live until the transfer ends.
int IReadWriteThread::Create(bool download, const QString& device, CDataSrvBase* srv, FunCodeGroups* groups,
                             int module) {
  tagIoTransferInfo& info = *m_pInfo;
  info.cancelEvent = true;
  if (device.isEmpty() || (!srv && !info.port) || !groups || info.closing) return -1;

  tagIoJob job;
  job.download = download;
  job.device = device;
  job.moduleId = module;
  job.srv = srv;
  job.port = info.port;
  job.groups = groups;
  job.resultWnd = info.resultWnd;
  job.timeouts = info.timeouts;
  // The device database belongs to the UI thread: read what the transfer
  // needs of it now.
  tagIoDeviceLayout layout;
  // A failing source leaves the default layout, and the transfer is still queued.
  if (info.layoutSource && info.layoutSource(device, &layout)) job.layout = layout;
  for (std::size_t i = 0; i < job.layout.moduleIds.size(); ++i) {
    if (job.layout.moduleIds[i] == module) {
      // Groups run parallel to the module ids: with ids {3, 5} and module 5, the second group and
      // name are taken. A list too short gives null.
      job.requestedGroup = i < groups->size() ? (*groups)[i] : nullptr;
      job.moduleName = job.layout.moduleNames.value(static_cast<int>(i));
    }
  }

  CWaitDlg* wait = info.waitDlg.get();
  if (!wait->IsInitialised() && !wait->Create()) return -1;
  wait->SetHookEffect(info.hookEffect);
  wait->SetMainWindow(job.resultWnd ? job.resultWnd->window() : nullptr);

  std::lock_guard<std::mutex> lock(info.queueMutex);
  info.jobs.push_back(job);
  if (info.running) return 0;
  // Assigning over a joinable thread would terminate the program. Joining under the lock cannot
  // hang, since the worker does not take queueMutex again after clearing running.
  if (info.worker.joinable()) info.worker.join();  // the last run has returned (running is false)
  info.running = true;
  try {
    info.worker = std::thread([&info] { info.WorkerMain(); });
  } catch (const std::system_error&) {
    // The queue was empty before this job, so clearing it drops nothing else.
    info.jobs.clear();
    info.running = false;
    return -1;
  }
  return 0;
}

// Null goes back to the data service given to Create.
void IReadWriteThread::SetTransferPort(ITransferPort* port) { m_pInfo->port = port; }

void IReadWriteThread::SetDeviceLayoutSource(
    std::function<bool(const QString& device, tagIoDeviceLayout* out)> source) {
  m_pInfo->layoutSource = std::move(source);
}

void IReadWriteThread::SetTimeouts(const tagIoTimeouts& timeouts) { m_pInfo->timeouts = timeouts; }

void IReadWriteThread::SetErrorListShower(std::function<void(const QStringList& rows)> shower) {
  m_pInfo->errorShower = std::move(shower);
}

// Stays true across queued jobs, until the worker finds the queue empty.
bool IReadWriteThread::IsBusy() const {
  std::lock_guard<std::mutex> lock(m_pInfo->queueMutex);
  return m_pInfo->running;
}

QStringList IReadWriteThread::LastErrorRows() const {
  std::lock_guard<std::mutex> lock(m_pInfo->resultMutex);
  return m_pInfo->lastRows;
}

CWaitDlg* IReadWriteThread::WaitDialog() const { return m_pInfo->waitDlg.get(); }
