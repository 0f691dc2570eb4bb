// ScopeGang: the triggered oscilloscope of a device built from modules. The
// module chosen on the selection page (or passed by the page) records up to
// four channels after a trigger in its own memory; the window writes the
// capture's settings to that module, arms it, uploads the recording and
// draws it, or uploads a recording the module already holds and reads its
// settings back. A capture keeps the module it started with: a later choice
// of module (the page passes its selected module on every resize) changes
// the next capture, never the requests of the one that runs.
//
//   CScopeGangAPI scope;
//   scope.CreateOscWnd(rect, page, &device, device.name);
//   scope.SetCurSelModule(index);          // an index among the selectable modules
#pragma once

#include <QDialog>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "defstore/paramrecords.h"
#include "projectcore/driverobserver.h"
#include "scopebase/famtrigdlg.h"
#include "scopebase/propgrid.h"
#include "scopebase/scopedevice.h"
#include "scopebase/scopefacade.h"
#include "scopebase/scopepanel.h"
#include "scopebase/toolstrip.h"
#include "scopebase/trigupload.h"
#include "scopebase/wavefile.h"
#include "waveview/waveviewapi.h"
#include "winui/messages.h"

class CScopeGangWnd;
class CUploadProgress;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// One of the four channel slots.
struct GANG_SLOT {
  CCurveBase* curve = nullptr;
  int var = -1;  // index into the channel list; -1 unbound (an empty list)
};

// ---- the channel page ------------------------------------------------------
class CGangChnDlg : public CScopeGridPage {
 public:
  static constexpr int kTextShown = chnitem::kShown;
  static constexpr int kTextOwnScale = chnitem::kOwnScale;
  static constexpr int kTextColour = chnitem::kColour;
  static constexpr int kTextYStep = chnitem::kYStep;
  static constexpr int kTextShift = chnitem::kShift;

  explicit CGangChnDlg(CScopeGangWnd* wnd);
  void BuildGrid();
  QString ChannelTitle(int slot) const;
  int GetActiveChannels(int out[5]) const;
  int GetSourceIndex(int slot) const;
  int SetChannelSource(int slot, int number);
  int ApplyCurveNames();
  void UpdateModuleGroupName();
  int ApplyChannelSwitches(int slot);
  void UpdateGroupVisibility();
  void UpdateYStepItem(int slot);
  void AutoRangeAll();
  void OnChannelsChanged(int slot);
  void ShiftChannel(int slot, int left);
  void UpdateTimeSpans();
  void ShowTimeSpan(int index);
  void OnTimeAxisDown();
  void OnTimeAxisUp();
  void LockTimeAxis(bool locked);

  CPropItem* ChannelGroup(int slot) const;
  CPropItem* Item(int slot, int text) const;
  QLineEdit* SpanEdit() const { return time_.span; }

 private:
  void OnPropertyChanged(CPropItem* item);
  void EnableTimeButtons();

  CScopeGangWnd* wnd_;
  CScopeTimeAxis time_;
};

// ---- the selection page ----------------------------------------------------
class CGangSelDlg : public CScopeSelPage {
 public:
  static constexpr int kTextModuleGroup = 1082;
  static constexpr int kTextModule = 1083;
  static constexpr int kTextChannels = 1084;

  explicit CGangSelDlg(CScopeGangWnd* wnd);
  void BuildGrid();
  int GetSampCoef() const;
  float GetSampInterval() const;
  void ShowSampUnit();
  void RefreshGrid();
  void SelectModule(int index);
  void SelectModuleByName(const QString& name);
  void RefreshModuleList();
  void OnResetChannels();
  static QString EntryText(const tagChannelPar& p);

 private:
  void OnPropertyChanged(CPropItem* item);

  CScopeGangWnd* wnd_;
};

// ---- the tool strip ----------------------------------------------------------
class CGangParamDlg : public CScopeToolStrip {
 public:
  enum : int { IDC_FIRST_TOOL = 8448, IDC_PANEL = 5090 };
  static constexpr int kTextFewChannels = 769;
  static constexpr int kTextTrigCount = 486;

  explicit CGangParamDlg(CScopeGangWnd* wnd);
  bool WriteWaveFile(const QString& path);
  bool OpenWaveFile(const QString& path);
  void BuildTrigParams(std::vector<tagTrigParam>& list) const;
  int ApplyTrigParams(const std::vector<tagTrigParam>& list);

 private:
  CScopeGangWnd* wnd_;
};

// ---- the window --------------------------------------------------------------
struct GANG_TIMINGS {
  UPLOAD_TIMINGS upload;
};

// The window hears the project's renames of modules (IDriverObserver) from
// creation to destruction.
class CScopeGangWnd : public CScopeColumnWnd, public CMsgReceiver, public IDriverObserver {
 public:
  enum : int { IDC_CAPTURE = 5088, IDC_READ = 5089 };
  enum : int { MODE_IDLE = 0, MODE_CAPTURE = 2, MODE_READ = 3 };
  static constexpr COLORREF kColours[4] = {0x0000FF, 0x00FFFF, 0xCBC0FF, 0x00FF00};
  enum : int {
    kTextOffline = 350,
    kTextCaptureStop = 419,
    kTextCapture = 1045,
    kTextRead = 1046,
    kTextNoChannel = 1047,
    kTextStopFailed = 1049,
    kTextWriteFailed = 1050,
    kTextUploadFailed = 1062,
    kTextEmpty = 1064,
    kTextReadBack = 1065,
    kTextNoChannelBack = 1066,
    kTextFaultCode = 1067,
    kTextFaultSource = 1068,
    kTextModuleOffline = 43612,  // %1: the module
  };

  CScopeGangWnd(QWidget* parent, const GANG_TIMINGS& timings);
  ~CScopeGangWnd() override;

  bool BindDevice(const SCOPE_DEVICE& device);
  bool BindSimulator(const QString& name);
  bool CreateChildren();

  void StartCapture(int mode);
  void StopCapture(int stopDrive);
  int ApplyUploadedConfig(int mode);
  void SetCurSelModule(int index);
  void OpenTrigSettings();
  void ToggleSideColumn();
  // A module of the window's device got a new name: its module list and the
  // channel page's group follow. A call off the window's thread is posted.
  void DriveRename(QString newName, QString oldName, QString device) override;
  void DriveAdd(QString, QString) override {}
  void DriveDel(QString, QString) override {}

  // What the panels use.
  bool IsSimulator() const { return simulator_; }
  bool IsRunning() const { return running_; }
  const SCOPE_DEVICE& Device() const { return device_; }
  const std::vector<tagChannelPar>& List() const { return list_; }
  const tagChannelPar* SlotVar(int slot) const;
  int SlotNumber(int slot) const;
  GANG_SLOT* Slots() { return slots_; }
  int& CurrentModule() { return module_; }
  // The module a running capture addresses (-1 while idle).
  int CaptureModuleId() const;
  QStringList AllModuleNames() const;
  QStringList ScopeModuleNames() const;
  CWaveViewAPI* Graph() { return &graph_; }
  CGangChnDlg* Channels() const { return chn_; }
  CGangSelDlg* Selection() const { return sel_; }
  CGangParamDlg* Tools() const { return tools_; }
  QTabWidget* Tabs() const { return tabs_; }
  QPushButton* CaptureButton() const { return capture_; }
  QPushButton* ReadButton() const { return read_; }
  TRIG_SETTINGS& Trig() { return trig_; }
  int& FaultCode() { return trig_[TRIG_SETTINGS::FAULT_CODE]; }
  int* ChannelIds() { return channelIds_; }
  int& SampCoef() { return coef_; }
  float& CarrierPeriodUs() { return carrierUs_; }
  int& SampNumbId() { return sampNumbId_; }
  const int* SampNumbers() const { return sampNumbers_; }
  const std::vector<FAM_TRIG_VAR>& TriggerObjects() const { return triggers_; }
  CTrigUpload& Upload() { return *upload_; }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  // The box that names the module offline.
  void ShowModuleOffline(const SCOPE_MODULE& module);
  bool TakeDescription(const tagOscParInfo* info);
  SCOPE_COLUMN_PARTS ColumnParts() override;
  void LoadSettings();
  void SaveSettings();
  void SetRunState(int mode);
  void EndCapture();
  void DecodeUpload();
  void ShowFaultTrigInfo(int code);
  void OnUploadFinished(LPARAM lParam);
  void OnUploadFailed(LPARAM lParam);
  void OnUploadProgress(WPARAM wParam, LPARAM lParam);
  bool FindLevelFormat(int id, LEVEL_FORMAT& f) const;

  SCOPE_DEVICE device_;
  bool simulator_ = false;
  std::vector<tagChannelPar> list_;
  std::vector<FAM_TRIG_VAR> triggers_;
  FAM_TRIG_MEMORY trigMemory_;
  const std::vector<tagOscAppConfig>* appCodes_ = nullptr;
  GANG_SLOT slots_[4];
  CWaveViewAPI graph_;
  QWidget* graphHost_ = nullptr;
  CGangParamDlg* tools_ = nullptr;
  CGangChnDlg* chn_ = nullptr;
  CGangSelDlg* sel_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QPushButton* capture_ = nullptr;
  QPushButton* read_ = nullptr;
  std::unique_ptr<CTrigUpload> upload_;
  std::unique_ptr<CUploadProgress> progress_;
  std::shared_ptr<CModuleAddressing> captureDrive_;
  TRIG_SETTINGS trig_;
  int channelIds_[4] = {10, 10, 10, 10};
  int active_[5] = {};
  int coef_ = 1;
  float carrierUs_ = 125.0f;
  int sampNumbId_ = 6;
  int sampNumbers_[11] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
  int module_ = 0;
  int mode_ = MODE_IDLE;
  bool running_ = false;
  bool renames_ = false;  // registered for the project's renames
};

class CScopeGangAPI : public CScopeFacadeAPI<CScopeGangWnd> {
 public:
  static void EnableSimulator();
  int CreateOscWnd(const QRect& rect, QWidget* parent, const SCOPE_DEVICE* device, const QString& name,
                   const GANG_TIMINGS& timings = GANG_TIMINGS());
  // The page's selected module: an index among the selectable modules.
  void SetCurSelModule(int index);
};
