// ScopeWN: the real-time oscilloscope of a WN inverter system, a device made
// of several modules on one bus (the module bus over a serial line, or CAN
// for a "Kelq" system). Every module streams up to six channels; one graph
// shows the channels of all modules on one time axis (record = module x 6 +
// channel, curve "Mod<m+1>-<c+1>").
//
//   CScopeWNAPI scope;
//   scope.CreateOscWnd(rect, page, &device, device.name);
//
// The window's right-hand column holds the start and stop buttons and the
// channel panel (CWNChnDlg): one check-box list of every module and channel,
// the sampling coefficient and the display span; a double click opens the
// module dialog (CWNModUnitDlg) that chooses one module's six variables. The
// tool strip above the graph (CWNParamDlg) opens and saves wave files, saves
// a bitmap and switches the graph's modes.
//
// A start checks what the bus carries (buslimits.h), writes each module with
// chosen channels its own set-up (interval, channels, run mode), then the
// closing set-up (token interval, destinations, cache times) to the first
// online module, and starts the stream. The samples go through the shared
// bus stream sink, whose time axis follows the module that delivers most
// rows; a full graph saves itself and sampling goes on.
//
// Threads: the sink checks records on the data service's thread and pushes
// them on its consumer; the window, its panels and every box live on the
// user-interface thread.
#pragma once

#include <QDialog>
#include <QRect>
#include <QString>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "defstore/paramrecords.h"
#include "scopebase/buslimits.h"
#include "scopebase/busstreamsink.h"
#include "scopebase/chnunitdlg.h"
#include "scopebase/scopedevice.h"
#include "scopebase/scopefacade.h"
#include "scopebase/toolstrip.h"
#include "waveview/waveviewapi.h"
#include "winui/messages.h"

class CScopeWNWnd;
class CWNChnDlg;
class CZelkButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace wntext {
enum : int {
  kModuleOffline = 43650,  // a module with chosen channels is offline (the modules before it sample)
  kNotInList = 43651,      // a channel of a wave file is not offered by its module
  kApplyChanges = 43652,   // the module dialog's question on closing with changes
  kAutoRangeAll = 43653,
  kModuleDialog = 43654,
  kColumnFirst = 43655,  // five list columns: channel, variable, colour, maximum, minimum
  kCaption = 43660,
  kModuleLabel = 43661,
  kReset = 43662,
  kApply = 43663,
  kOk = 43664,
  kHeaderFirst = 43665,  // six row headers: id, channel, colour, shown, scale, range
};
}

// ---- the module dialog -----------------------------------------------------
// Edits the six channels of one module: each row chooses the channel's
// variable (bound at once), colour, visibility, own scale and Y range. Apply
// and OK commit the rows' choices; closing with changes asks first. Closing
// only hides the dialog.
class CWNModUnitDlg : public QDialog {
 public:
  enum : int { IDC_MODULE = 17025, IDC_RESET = 17010, IDC_APPLY = 17009, IDC_OK = 17008 };

  CWNModUnitDlg(CWNChnDlg* panel, CScopeWNWnd* wnd);
  ~CWNModUnitDlg() override;

  void SelectModule(int module);
  int CurrentModule() const { return module_; }
  bool Dirty(int module) const;
  void RefreshScales();
  void RefreshShowChecks();
  // The variable combos are locked while sampling.
  void LockVarCombos(int running);
  void OnModuleChanged(int module);
  void OnRowChanged();
  void OnReset();
  void OnApply();
  void OnOK();
  void Commit();

  CChnUnitDlg* Row(int i) const { return i >= 0 && i < kBusModuleChannels ? rows_[i] : nullptr; }
  QComboBox* ModuleCombo() const { return modules_; }
  QPushButton* ApplyButton() const { return apply_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void RebindRows();
  void OnRowVariable(int row, int index);
  void LayoutControls();

  CWNChnDlg* panel_;
  CScopeWNWnd* wnd_;
  QComboBox* modules_ = nullptr;
  QPushButton* reset_ = nullptr;
  QPushButton* apply_ = nullptr;
  QPushButton* ok_ = nullptr;
  QLabel* headers_[6] = {};
  int module_ = 0;
  std::vector<int> dirty_;
  CChnUnitDlg* rows_[kBusModuleChannels] = {};
  bool locked_ = false;
};

// ---- the channel panel -----------------------------------------------------
class CWNChnDlg : public QWidget, public CMsgReceiver {
 public:
  enum : int { IDC_LIST = 17022, IDC_COEF = 9984, IDC_SPAN = 17033, IDC_AUTO_ALL = 0x2100, IDC_MODULE_DLG = 0x2101 };
  static constexpr int kListColumns = 5;
  static constexpr int kRowsPerModule = 7;

  explicit CWNChnDlg(CScopeWNWnd* wnd);
  ~CWNChnDlg() override;

  // The records, one a module and channel; built with the curves.
  std::vector<tagChnCurve>& Records() { return records_; }
  // Creates the N x 6 curves; false (text 398) when the graph refuses one:
  // the records after it stay without curve.
  bool CreateCurves();
  // Reads "OscConfig.ini" into the records, the coefficient and the span.
  void LoadSettings();
  void SaveSettings();
  // The list rows and the module dialog.
  void InitList();

  int GetSampCoef();
  void SetSampCoef(int coefficient);
  // 1 for a coefficient of 1..100, else a box and 0.
  int CheckSampCoef();
  void FillSpanCombo();
  void OnSpanChanged(int index);
  // Every curve named after its variable; 0 and nothing changed when a
  // record lacks curve or variable.
  int NameCurves();
  bool HasAllBindings() const;
  int GetAssignedCount() const;
  int GetModuleAssignedCount(int module) const;
  int GetMaxModuleAssignedCount() const;
  // Binds record k to the first entry of its module's list with `id`: 1, or
  // 0 when none has it (the record keeps its variable).
  // Whether the record's module lists channel `id` (nothing changes).
  bool ListsChannel(int record, int id) const;
  int SetChannelSource(int record, int id);
  // Binds record k to entry `index` of its module's list.
  void BindRecord(int record, int index);
  int GetChannelVarIndex(int record) const;
  int VarId(int record) const;
  void RefreshRows();
  void FillRow(int row);
  void AutoRangeAll();
  // A click on a row's check box (show = the new state).
  void ToggleRow(int row, bool show);
  bool IsModuleAllShown(int module) const;
  // A double click on a row (not on its box) opens the module dialog there.
  void OnRowDoubleClicked(int row);
  void ShowModuleDialog();
  void LockCoef(bool running);

  QTreeWidget* List() const { return list_; }
  QTreeWidgetItem* Row(int row) const;
  QLineEdit* CoefEdit() const { return coef_; }
  QComboBox* SpanCombo() const { return span_; }
  CWNModUnitDlg* ModuleDialog() const { return modDlg_; }
  int SpanIndex() const { return spanId_; }
  const int* SampNumbers() const { return sampNumbers_; }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void LayoutControls();
  void OnItemChanged(QTreeWidgetItem* item);
  void SetRowCheck(int row, bool checked);

  CScopeWNWnd* wnd_;
  std::vector<tagChnCurve> records_;
  QTreeWidget* list_ = nullptr;
  QLabel* statics_[4] = {};
  QLineEdit* coef_ = nullptr;
  QComboBox* span_ = nullptr;
  CZelkButton* autoAll_ = nullptr;
  CZelkButton* moduleBtn_ = nullptr;
  CWNModUnitDlg* modDlg_ = nullptr;
  int coefValue_ = 1;
  int spanId_ = 6;
  int sampNumbers_[11] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
  bool filling_ = false;
};

// ---- the tool strip (side panel) -------------------------------------------
class CWNParamDlg : public CScopeToolStrip {
 public:
  enum : int { IDC_FIRST_TOOL = 0x2100, IDC_PANEL = 0x2109 };
  static constexpr int kTextHide = 389;
  static constexpr int kTextShow = 390;

  explicit CWNParamDlg(CScopeWNWnd* wnd);
  // Writes the graph's N x 6 channels; false with a box when a record has no
  // curve or the writer fails. Asks before overwriting a file.
  bool WriteWaveFile(const QString& path);
  bool OpenWaveFile(const QString& path);
  void SaveWaveFileAs();
  void OpenWaveFileAsk();
  void OnPanelClicked();

 private:
  CScopeWNWnd* wnd_;
};

// ---- the window ------------------------------------------------------------
struct WN_TIMINGS {
  SinkTimings sink;
};

class CScopeWNWnd : public QWidget, public CMsgReceiver {
 public:
  enum : int {
    IDC_START = 0x2100,
    IDC_STOP = 0x2101,
    IDC_RESTORE = 0x2102,
    IDC_CLEAR = 0x2103,
    IDC_TOGGLE = 0x2104,
    IDC_GRAPH_FRAME = 17001,
  };
  static constexpr int kRightColumn = 200;
  static constexpr int kToolHeight = 30;
  static constexpr int kSimulatorModules = 3;
  static constexpr int kColourTable = 30;
  static constexpr COLORREF kColours[kColourTable] = {
      0x0000FF, 0x00FFFF, 0xFF0000, 0x00FF00, 0xFFFFFF, 0x1E69D2, 0x2222B2, 0x57CFE3, 0xAB593D, 0x00FF7F,
      0xFFFFF0, 0x407DFF, 0x4763FF, 0x1299FF, 0xFF901E, 0x40913D, 0xC9E6FC, 0x1461C7, 0x0045FF, 0x00D7FF,
      0xC9A133, 0x57C900, 0xF0FFF0, 0x60A4F4, 0x0000FF, 0x00FFFF, 0xFF0000, 0x00FF00, 0xFFFFFF, 0x1E69D2};
  enum : int {
    kTextNoCurve = 398,
    kTextStart = 418,
    kTextStop = 419,
    kTextRestore = 420,
    kTextClear = 421,
    kTextToggleTip = 422,
    kTextOffline = 350,
    kTextStopFailed = 426,
    kTextNoChannel = 427,
    kTextStartFailed = 429,
    kTextTimeout = 1091,
    kTextSetupFailed = 1265,
  };

  CScopeWNWnd(QWidget* parent, const WN_TIMINGS& timings);
  ~CScopeWNWnd() override;

  bool BindDevice(const SCOPE_DEVICE& device);
  bool BindSimulator(const QString& name);
  bool CreateChildren();

  // Sampling.
  void StartSampling();
  void StopSampling();
  void UpdateRunControls(int running);
  void PrepareGraph();
  int CheckSampling();
  int CountActiveOnlineModules() const;
  int GetBusRate() const;
  void TogglePanel();

  // What the panels use.
  bool IsSimulator() const { return simulator_; }
  bool IsRunning() const { return running_; }
  int ModuleCount() const { return static_cast<int>(lists_.size()); }
  const std::vector<tagChannelPar>& List(int module) const { return lists_[static_cast<std::size_t>(module)]; }
  QString ModuleName(int module) const;
  // "Module_%02d" names of the module dialog's combo in the simulator.
  QString ModuleComboName(int module) const;
  std::vector<int> ModuleIds() const;
  CWaveViewAPI* Graph() { return &graph_; }
  CWNChnDlg* Channels() const { return chn_; }
  CWNParamDlg* Tools() const { return tools_; }
  CZelkButton* Button(int id) const;
  CBusStreamSink& Sink() { return *sink_; }
  ISpecDevInfo* BusInfo() const { return bus_.get(); }
  const SCOPE_DEVICE& Device() const { return device_; }
  QString GetWaveFolder() const { return device_.dataFolder; }
  QString GetSettingsFolder() const { return settingsFolder_; }
  bool PanelCollapsed() const { return collapsed_; }
  int AutoSaves() const { return autoSave_.Count(); }
  QString LastAutoSave() const;

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void LayoutControls();
  void OnTimeout();
  CBusStreamSink::SaveFn PrepareAutoSave();
  void StopThreads();

  SCOPE_DEVICE device_;
  QString settingsFolder_;
  bool simulator_ = false;
  std::vector<std::vector<tagChannelPar>> lists_;
  CWaveViewAPI graph_;
  QWidget* graphHost_ = nullptr;
  CWNParamDlg* tools_ = nullptr;
  CWNChnDlg* chn_ = nullptr;
  std::vector<CZelkButton*> buttons_;
  std::unique_ptr<ISpecDevInfo> bus_;
  std::unique_ptr<CBusStreamSink> sink_;
  bool running_ = false;
  bool attached_ = false;
  bool collapsed_ = false;
  bool created_ = false;
  CBusAutoSave autoSave_;
};

class CScopeWNAPI : public CScopeFacadeAPI<CScopeWNWnd> {
 public:
  // A host that wants the demo modules calls it before CreateOscWnd; it
  // holds for the rest of the process.
  static void EnableSimulator();
  int CreateOscWnd(const QRect& rect, QWidget* parent, const SCOPE_DEVICE* device, const QString& name,
                   const WN_TIMINGS& timings = WN_TIMINGS());
};
