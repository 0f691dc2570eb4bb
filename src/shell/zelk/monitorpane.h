// CRealMonitorWnd: the real-time monitor pane at the bottom of the main
// frame. For every device of the open project it keeps the monitored codes
// (registered with the device's data service, whose monitor thread keeps
// their values fresh), the online, run, fault and version state of every
// node, the nodes' command buttons and the stop button that stops every
// online module.
//
// Two tabs: the monitored-code list (CRealMonitorList) and the device state
// panel with the command buttons (CRealMonitorState, shown first). The main
// frame's one-second poll calls RefreshStatus and RefreshValues; they read
// what the monitor thread wrote and touch no link.
//
// Every command, stop and tuning request goes to the node of the row it came
// from, through that node's own data service, and runs on the pane's command
// runner: the user-interface thread never waits on a link. Their failures
// are told in message boxes when the answers are in.
#pragma once

#include <QWidget>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <unordered_set>

#include "monitormodel.h"
#include "winui/messages.h"

class CDataSrvBase;
class CDialog;
class CFunCodeInterface;
class CMonitorCommandRunner;
class CRealMonitorList;
class CRealMonitorState;
class CSkinBtn;
class CZelkListCtrl;
class QTabWidget;

namespace monitor {
// How the pane reaches a node: its online state, and one read or write of a
// code (with the command time-out; 0 when done). Reads and writes are called
// on the command runner's thread.
class IMonitorLink {
 public:
  virtual ~IMonitorLink() = default;
  virtual bool Online(const tagMonitorDevice& device, const tagMonitorModule& node) = 0;
  virtual int Write(CDataSrvBase* srv, int srvModule, CFunCode* code) = 0;
  virtual int Read(CDataSrvBase* srv, int srvModule, CFunCode* code) = 0;
  // Puts the code on the service's monitor list (the user-interface thread).
  virtual void Watch(CDataSrvBase* srv, int srvModule, CFunCode* code) = 0;
  // Why the service's monitor reads nothing now (HoldOf); a link that knows
  // no services holds nothing.
  virtual EHold Hold(CDataSrvBase* /*srv*/) { return EHold::None; }
};
// Through the nodes' data services (module -1: the device itself).
IMonitorLink* ServiceLink();
}  // namespace monitor

class CRealMonitorWnd : public QWidget, public CMsgReceiver {
 public:
  explicit CRealMonitorWnd(QWidget* parent = nullptr);
  ~CRealMonitorWnd() override;

  int LoadDevices();
  void RebuildMonitor(bool listOnly);
  void RefillMonitor(bool listOnly);
  void ClearMonitor();
  void ClearAll();  // withdraws the codes and clears the lists (project views closed)
  void RegisterMonitorCodes();
  void UnregisterMonitorCodes();
  void SaveMonitorList();
  // The states of every node and the state list's rows.
  void RefreshStatus();
  // The project's links are closed (no poll runs meanwhile): every node shows
  // offline with its states not known, not the last ones read.
  void ShowLinksClosed();
  // The value cells of the code list.
  void RefreshValues();

  // A command button of the state panel's row `row`: 0 executed (or
  // skipped), -1 the node is offline.
  int OnCommandButton(int id, int row);
  void OnStopAll();
  // Writes the stop of every node a command of the pane started and no stop
  // has stopped since (the workbench's way out); `done` runs on the
  // user-interface thread when the writes are through. Returns the number
  // of stops written: 0 when nothing is recorded as started (`done` does not
  // run then).
  int StopStarted(std::function<void()> done);
  // Before the nodes' services go (a project closes), in two steps around
  // the pages' close, so that these stops go out while the pages stop what
  // they started: StopStarted first, then this waits for the writes until
  // `deadline` at most on the calling thread; a stop not written by then
  // ends with its own request when the runner is drained, and the drive's
  // communication watchdog does the rest. The records go with the model
  // (ClearAll). True when the writes are through.
  bool WaitStopsUntil(std::chrono::steady_clock::time_point deadline);
  // The nodes recorded as started, by their row keys.
  QStringList StartedNodes() const;
  // While the frame takes no command: the lists and command buttons are
  // held, the stop button stays usable.
  void HoldCommands(bool hold);
  // Writes the pane's texts and pictures again (another language).
  void ApplyTexts();
  // The parameter set of the node of the last command button pressed.
  CFunCodeInterface* GetModuleFunCodeInterface();

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  monitor::MonitorModel& Model() { return devices_; }
  CRealMonitorList* CodeList() const { return list_; }
  // The code list's list control.
  CZelkListCtrl* List() const;
  CRealMonitorState* StatePanel() const { return state_; }
  QTabWidget* Tabs() const { return tabs_; }
  CSkinBtn* StopButton() const { return stop_; }
  CMonitorCommandRunner* Runner() const { return runner_; }
  // Tests reach the nodes through a link of their own (null: the services).
  void SetLink(monitor::IMonitorLink* link);
  monitor::IMonitorLink* Link() const { return link_; }
  // No command waits, runs or has an answer to show.
  bool CommandsIdle() const;
  // The stop button's four pictures for a language index.
  static QStringList StopBitmaps(int languageIndex);

  // Kept for the list's older callers: the code list rows.
  int RowCount() const;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void RefreshDeviceStatus(monitor::tagMonitorDevice& device);
  void AddToService(const monitor::tagMonitorDevice& device);
  void Count(CFunCode* code);
  void OnCodeRemoved(CFunCode* code);
  void ExecuteCommand(monitor::tagNodeRef node, const tagMonitorCommand& command);
  void WriteCommand(monitor::tagNodeRef node, const tagMonitorCommand& command);
  void RunTuneCommand(monitor::tagNodeRef node, const tagMonitorCommand& command);
  void ShowTuneResult(monitor::tagNodeRef node);
  void LayoutStopButton();
  void LoadStopBitmaps();
  void AdjustLayout();
  bool NodeAt(int row, monitor::tagNodeRef& out);

  CRealMonitorList* list_ = nullptr;
  CRealMonitorState* state_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  CSkinBtn* stop_ = nullptr;
  CMonitorCommandRunner* runner_ = nullptr;
  int lastModuleRow_ = 0;  // the row of the last command button pressed
  QString selectedDevice_;
  monitor::MonitorModel devices_;
  QStringList deviceNames_;
  CFunCodeInterface* curFunSet_ = nullptr;
  std::unordered_set<CFunCode*> counted_;  // codes whose monitor count the pane raised
  // The nodes a command started (recorded before the start is written), by
  // device name and service module id, with the write that stops each.
  std::map<std::pair<QString, int>, monitor::tagStopWrite> started_;
  bool tuneResultOpen_ = false;
  monitor::IMonitorLink* link_;
};
