// ScopeArray: the real-time oscilloscope of a device built from modules on
// one bus. Every module streams up to six channels; one graph shows the
// channels of all modules on one time axis (six curves per module, slot =
// module x 6 + channel). The selection page chooses each slot's variable and
// the sampling coefficient, the channel page shows, colours and scales the
// curves; a start checks what the bus can carry (buslimits.h), configures
// every module that has channels and starts the stream; a full graph saves
// itself and sampling goes on.
//
//   CScopeArrayAPI scope;
//   scope.CreateOscWnd(rect, page, &device, device.name);
//
// Threads: the stream sink (CBusStreamSink) checks records on the data
// service's thread and pushes them on its consumer; the window itself, its
// panels and every box live on the user-interface thread.
#pragma once

#include <QDialog>
#include <QRect>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "defstore/paramrecords.h"
#include "projectcore/driverobserver.h"
#include "scopebase/buslimits.h"
#include "scopebase/busstreamsink.h"
#include "scopebase/filenamedlg.h"
#include "scopebase/propgrid.h"
#include "scopebase/scopedevice.h"
#include "scopebase/scopefacade.h"
#include "scopebase/scopepanel.h"
#include "scopebase/toolstrip.h"
#include "waveview/waveviewapi.h"
#include "winui/messages.h"

class CScopeArrayWnd;
class CZelkButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// One channel slot of a module.
struct ARRAY_SLOT {
  int module = 0;
  CCurveBase* curve = nullptr;
  int var = 0;  // index into the module's channel list
};

// ---- the channel page ------------------------------------------------------
class CArrayChnDlg : public CScopeGridPage {
 public:
  enum : int { IDC_TIME_DOWN = 17008, IDC_TIME_UP = 17009, IDC_TIME_SPAN = 17050 };
  static constexpr int kTextShown = chnitem::kShown;
  static constexpr int kTextOwnScale = chnitem::kOwnScale;
  static constexpr int kTextColour = chnitem::kColour;
  static constexpr int kTextYStep = chnitem::kYStep;
  static constexpr int kTextShift = chnitem::kShift;
  static constexpr int kTextBuildFailed = 1264;

  explicit CArrayChnDlg(CScopeArrayWnd* wnd);
  bool BuildGrid();
  void UpdateTimeSpans();
  void ShowTimeSpan(int index);
  void OnTimeAxisDown();
  void OnTimeAxisUp();
  int ApplyCurveNames();
  int GetAssignedCount() const;
  int GetModuleAssignedCount(int module) const;
  int GetMaxModuleAssignedCount() const;
  // Whether the slot's module lists channel `number` (nothing changes).
  bool ListsChannel(int slot, int number) const;
  int SetChannelSource(int slot, int number);
  int ApplyChannelSwitches(int channel, int module);
  int ApplyAllChannelSwitches();
  void UpdateGroupVisibility();
  void UpdateYStepItem(int module, int channel);
  void AutoRangeAll();
  void ShiftChannel(int module, int channel, int left);
  void OnChannelsChanged(int module, int channel);
  void OnChannelView();
  QString ChannelTitle(int module, int channel) const;

  QLineEdit* SpanEdit() const { return time_.span; }
  QPushButton* DownButton() const { return time_.down; }
  QPushButton* UpButton() const { return time_.up; }
  CPropItem* ChannelGroup(int module, int channel) const;
  CPropItem* Item(int module, int channel, int text) const;
  float TimeSpan(int index) const { return time_.spans[index]; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void OnPropertyChanged(CPropItem* item);
  bool FindChannelOfItem(const CPropItem* item, int& module, int& channel) const;
  void EnableTimeButtons();

  CScopeArrayWnd* wnd_;
  CScopeTimeAxis time_;
};

// ---- the selection page ----------------------------------------------------
class CArraySelDlg : public CScopeSelPage {
 public:
  explicit CArraySelDlg(CScopeArrayWnd* wnd);
  bool BuildGrid();
  void ShowSampCoef();
  // The edit's coefficient, kept as the window's.
  int GetSampCoef();
  void SetSampCoef(int n) override;
  void RefreshGrid();
  void OnResetChannels();
  // "%d-%s" of an entry of a module's list.
  static QString EntryText(const tagChannelPar& p);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void OnPropertyChanged(CPropItem* item);

  CScopeArrayWnd* wnd_;
};

// ---- the channel view dialog ----------------------------------------------
struct CHN_VIEW_ITEM {
  int channel = 0;
  QString name;
  int checked = 0;
};
struct CHN_VIEW_GROUP {
  int module = 0;
  QString name;
  std::vector<CHN_VIEW_ITEM> items;
};

class CConfigChnViewDlg : public QDialog {
 public:
  static constexpr int kTextCaption = 1315;
  CConfigChnViewDlg(const std::vector<CHN_VIEW_GROUP>& list, QWidget* parent);
  const std::vector<CHN_VIEW_GROUP>& List() const { return list_; }
  QTreeWidget* Tree() const { return tree_; }
  QTreeWidgetItem* Root() const { return root_; }
  // What a click on an item's box does: the item and everything below it
  // take the new state, and the parents follow while all their children agree.
  void ClickCheck(QTreeWidgetItem* item);
  void CheckAll(bool on);
  void ExpandAll();
  void CollapseAll();
  void accept() override;

 private:
  void FillTree();
  std::vector<CHN_VIEW_GROUP> list_;
  QTreeWidget* tree_ = nullptr;
  QTreeWidgetItem* root_ = nullptr;
  bool applying_ = false;
};

// ---- the tool strip (side panel) -----------------------------------------
class CArrayParamDlg : public CScopeToolStrip {
 public:
  enum : int { IDC_FIRST_TOOL = 0x2100, IDC_PANEL = 5090 };
  explicit CArrayParamDlg(CScopeArrayWnd* wnd);
  // Writes the graph's recording; asks before overwriting; 1038 afterwards.
  bool WriteWaveFile(const QString& path);
  bool OpenWaveFile(const QString& path);
  void SaveWaveFileAs();
  void OpenWaveFileAsk();

 private:
  CScopeArrayWnd* wnd_;
};

// ---- the window ------------------------------------------------------------
struct ARRAY_TIMINGS {
  SinkTimings sink;
};

// With a data service the window hears the project's renames of modules
// (IDriverObserver) from creation to destruction.
class CScopeArrayWnd : public CScopeColumnWnd, public CMsgReceiver, public IDriverObserver {
 public:
  enum : int { IDC_START = 5088, IDC_STOP = 5089, IDC_TABS = 0x3300, IDC_GRAPH_FRAME = 17001 };
  static constexpr int kSimulatorModules = 3;
  static constexpr COLORREF kColours[30] = {
      0x0000FF, 0x00FFFF, 0xFF0000, 0x00FF00, 0xFFFFFF, 0x1E69D2, 0x2222B2, 0x57CFE3, 0xAB593D, 0x00FF7F,
      0xFFFFF0, 0x407DFF, 0x4763FF, 0x1299FF, 0xFF901E, 0x40913D, 0xC9E6FC, 0x1461C7, 0x0045FF, 0x00D7FF,
      0xC9A133, 0x57C900, 0xF0FFF0, 0x60A4F4, 0x0000FF, 0x00FFFF, 0xFF0000, 0x00FF00, 0xFFFFFF, 0x1E69D2};
  // Texts.
  enum : int {
    kTextNoCurve = 398,
    kTextStart = 418,
    kTextStop = 419,
    kTextNoChannel = 427,
    kTextStopFailed = 428,
    kTextStartFailed = 431,
    kTextOffline = 350,
    kTextSelTab = 1042,
    kTextChnTab = 1043,
    kTextEmptyList = 1047,
    kTextTimeout = 1091,
    kTextModuleOffline = 1092,
    kTextSetupFailed = 1265,
    kTextFramesLost = 43611,  // %1: frames lost since the start
  };

  CScopeArrayWnd(QWidget* parent, const ARRAY_TIMINGS& timings);
  ~CScopeArrayWnd() override;

  bool BindDevice(const SCOPE_DEVICE& device);
  bool BindSimulator(const QString& name);
  bool CreateChildren();

  // Sampling.
  void StartSampling();
  void StopSampling(int stopDrive);
  void UpdateRunControls(int running);
  void PrepareGraph();
  int CheckSampling();
  int CountActiveOnlineModules() const;
  int GetBusRate() const;
  void ShowSampStepText();
  void TogglePanel();
  // A module of the window's device got a new name: both pages rename its
  // group. A call off the window's thread is posted.
  void DriveRename(QString newName, QString oldName, QString device) override;
  void DriveAdd(QString, QString) override {}
  void DriveDel(QString, QString) override {}

  // Settings.
  void LoadOscConfig();
  void SaveOscConfig();
  int GetChnSelIndex(int slot) const;

  // What the panels use.
  bool IsSimulator() const { return simulator_; }
  bool IsRunning() const { return running_; }
  int ModuleCount() const { return static_cast<int>(lists_.size()); }
  const std::vector<tagChannelPar>& List(int module) const { return lists_[static_cast<std::size_t>(module)]; }
  std::vector<ARRAY_SLOT>& Slots() { return slots_; }
  const tagChannelPar* SlotVar(int slot) const;
  int SlotNumber(int slot) const;
  QString ModuleTitle(int module) const;
  CWaveViewAPI* Graph() { return &graph_; }
  CArrayChnDlg* Channels() const { return chn_; }
  CArraySelDlg* Selection() const { return sel_; }
  CArrayParamDlg* Tools() const { return tools_; }
  QTabWidget* Tabs() const { return tabs_; }
  QPushButton* StartButton() const { return start_; }
  QPushButton* StopButton() const { return stop_; }
  // The status line under the pages: how many frames of the modules were
  // lost since the start (empty while none).
  QLabel* Status() const { return status_; }
  CBusStreamSink& Sink() { return *sink_; }
  ISpecDevInfo* BusInfo() const { return bus_.get(); }
  const SCOPE_DEVICE& Device() const { return device_; }
  QString GetWaveFolder() const { return device_.dataFolder; }
  int& SampCoef() { return coef_; }
  int& SampNumbId() { return sampNumbId_; }
  const int* SampNumbers() const { return sampNumbers_; }
  // Automatic saves written so far and the last one's path.
  int AutoSaves() const { return autoSave_.Count(); }
  QString LastAutoSave() const;

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  bool CreateCurves();
  SCOPE_COLUMN_PARTS ColumnParts() override;
  void OnTimeout();
  void ShowLostFrames();
  CBusStreamSink::SaveFn PrepareAutoSave();
  std::vector<int> ModuleIds() const;
  void StopThreads();

  SCOPE_DEVICE device_;
  bool simulator_ = false;
  std::vector<std::vector<tagChannelPar>> lists_;
  std::vector<ARRAY_SLOT> slots_;
  CWaveViewAPI graph_;
  QWidget* graphHost_ = nullptr;
  CArrayParamDlg* tools_ = nullptr;
  CArrayChnDlg* chn_ = nullptr;
  CArraySelDlg* sel_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* stop_ = nullptr;
  QLabel* status_ = nullptr;
  std::unique_ptr<ISpecDevInfo> bus_;
  std::unique_ptr<CBusStreamSink> sink_;
  int coef_ = 1;
  int sampNumbId_ = 6;
  int sampNumbers_[11] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
  bool running_ = false;
  bool attached_ = false;
  bool renames_ = false;  // registered for the project's renames
  CBusAutoSave autoSave_;
};

class CScopeArrayAPI : public CScopeFacadeAPI<CScopeArrayWnd> {
 public:
  // The workbench never calls it: a host that wants the simulator calls it
  // before CreateOscWnd; it holds for the rest of the process.
  static void EnableSimulator();
  int CreateOscWnd(const QRect& rect, QWidget* parent, const SCOPE_DEVICE* device, const QString& name,
                   const ARRAY_TIMINGS& timings = ARRAY_TIMINGS());
};

// Replaces the modal run of the channel view dialog (tests): true for OK.
void SetChannelViewRunner(std::function<bool(CConfigChnViewDlg&)> runner);
