// CFlowForm: the host of one flow chart (a sub-page of a generated page, or
// the content of the modal form). It loads the chart for its device, binds
// the chart's variables to the device's codes, registers the live codes with
// the data service's monitor, reads and writes the chart's values with
// worker threads, and carries out the actions that the chart's controls post.
//
//   CFlowForm form(parent);
//   form.SetDevice(context);          // data service, parameter set, accessors
//   form.LoadFlowPage("StartStop");   // description, binding, monitor, first read
//
// Workers never touch a window: they post their results to the form, which
// shows the messages and redraws on the user-interface thread. Closing the
// form stops its workers (they look at a flag between codes) and joins them.
#pragma once

#include <QWidget>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "diagramkit/flowpage.h"
#include "formdialog.h"
#include "portlayer/workerthread.h"
#include "win/msgids.h"
#include "winui/messages.h"

class CDataSrvBase;
class CFunCode;
class CFunCodeInterface;
class IGetDeviceInfo;
class ISetDeviceInfo;

namespace shell {

// WM_ZELK_FLOW_PAGE_ACTION: posted to the form's parent for the actions 12 to 15: wParam the action
// code, lParam the number at the start of the argument.
// WM_ZELK_FLOW_WORKER_DONE: a worker of the form ended: wParam the worker, lParam 0 success, else failure.

struct tagFormVarEntry {
  BYTE is16 = 0;  // 1: a 16-bit code
  BYTE reserved[3] = {0, 0, 0};
  unsigned address = 0;
  unsigned value = 0;  // the value to write (write list)
  unsigned status = 0;
};

struct tagFormVarRecord {
  int one = 1;
  int dataType = 0;
  int valuePlace = 0;
  QString funCodeAddr;
  CFunCode* code = nullptr;
};

// One value list of a form: at most kMaxEntries entries.
struct tagFormVarList {
  static constexpr unsigned kMaxEntries = 100;
  unsigned count = 0;
  std::array<tagFormVarEntry, kMaxEntries> entries{};
  std::vector<tagFormVarRecord> records;
  // Appends an entry for `code` (value 0); false when the list is full.
  bool Add(const tagFormVarRecord& record, unsigned value = 0);
  void Clear();
};

// The content of the generated pages' forms (RegisterFlowForms makes every
// form a flow form). The device context is m_Device of the form.
class CFlowForm : public CZelkFormDialog {
 public:
  enum Worker { kPageRead = 0, kManualRead = 1, kWrite = 2, kWorkers = 3 };

  explicit CFlowForm(QWidget* parent = nullptr);
  ~CFlowForm() override;

  // Takes the selected device when the form's parent is a page view (a form
  // that stands alone keeps its own).
  void AttachPageDevice();
  // Action 0 (open a function by its key) and 10 (the modal form of a key);
  // the defaults open through the page manager and the modal form dialog.
  void SetOpenFunction(std::function<void(const QString& key)> open) { openFunction_ = std::move(open); }
  void SetOpenModal(std::function<void(const QString& key)> open) { openModal_ = std::move(open); }

  void NewFlowPage() override;
  CFlowPage* FlowPage() const { return page_.get(); }
  // Loads the chart `pageKey` (a path, or a name in the device's
  // function-information folder), binds it, registers its live codes and
  // starts the first read when the device is online.
  void LoadFlowPage(const QString& pageKey) override;
  void LoadModalFlowPage(const QString& pageKey) override;
  int LoadPageDescription(const QString& pageKey);
  void BindVariables(CFunCodeInterface* codes);
  void RegisterMonitor(int state);
  bool CheckOnline(bool show) override;
  void UploadValues() override;
  void DownloadValues() override;
  void CollectChangedValues();
  void StartPageRead() { StartWorker(kPageRead); }
  void StartManualRead() { StartWorker(kManualRead); }
  void StartWrite() { StartWorker(kWrite); }
  bool HasAutoRead() const override { return autoRead_.count > 0; }
  // The page poll: redraws the chart's lamps.
  void RedrawLiveElements() override;
  bool GetElemMaxPos(int& x, int& y) const override;
  // Redraws the form and, right after, brings the chart's windows (controls,
  // lamps) up to date; the paint event itself never changes a window.
  void Redraw();
  void SyncControls();

  const tagFormVarList& AutoReadList() const { return autoRead_; }
  const tagFormVarList& PageList() const { return pageList_; }
  const tagFormVarList& ManualList() const { return manual_; }
  const tagFormVarList& WriteList() const { return write_; }
  bool WorkerRunning(Worker w) const { return workers_[w]->IsRunning(); }
  // Waits for the workers to end (tests; the destructor does it too).
  void JoinWorkers();

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void OnDestroyForm() override;
  void PaintContent(QPainter& p) override;
  void mousePressEvent(QMouseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  class CDeviceTexts;
  void StartWorker(Worker w);
  // Worker bodies; they read the list given at their start.
  void ReadBody(Worker w, std::vector<CFunCode*> codes);
  void WriteBody(std::vector<CFunCode*> codes, std::vector<unsigned> values);
  int ReadCode(CFunCode* code);
  int WriteCode(CFunCode* code);
  void OnWorkerDone(Worker w, bool ok);
  void LoadSteps(const QString& pageKey);
  void OpenModal(const QString& key);
  void RunActions(const FlowActionList& actions);
  void RunAction(const tagFlowAction& action);

  std::unique_ptr<CFlowPage> page_;
  std::unique_ptr<CDeviceTexts> texts_;
  bool syncPending_ = false;
  int reportFlag_ = 0;
  int liveFlag_ = 0;
  tagFormVarList autoRead_, pageList_, manual_, write_;
  std::array<std::unique_ptr<CWorkerThread>, kWorkers> workers_;
  std::atomic<bool> closing_{false};
  std::mutex errorMutex_;
  QString lastError_;  // the log's last error text of a failed worker
  std::function<void(const QString&)> openFunction_;
  std::function<void(const QString&)> openModal_;
};

// Makes the generated pages build flow forms (the page hosts' table calls it).
void RegisterFlowForms();

}  // namespace shell
