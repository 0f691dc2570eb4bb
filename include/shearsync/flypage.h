// The flying-saw page (CFlyingSawDlg) and the flying-shear page
// (CFlyingShearDlg): one page base, two variants.
//
// A page shows its machine's picture, whose labelled hot spots open the
// settings dialogs; a feed-speed edit over the picture; the synchronous
// curve computed from the drive's parameters (flycurve.h), redrawn after
// every apply; the drive's DI and DO as lamps, polled by the page's I/O
// monitor; and the simulation switch.
//
// The I/O monitor is the page's own worker thread: it reads the drive into
// records of its own, hands the page a copy of what it read and posts a
// notice (never a send), and stops at a flag the page clears; the page joins
// it before it goes. Its flags, words and code lists belong to the page, so
// two pages never share them.
//
// Every period and time-out is injectable (tests hand in short ones).
#pragma once

#include <QImage>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "motionkit/deviceparamaccess.h"
#include "portlayer/workerthread.h"
#include "shearsync/flycontrols.h"
#include "shearsync/flycurve.h"
#include "shearsync/flyparamdlg.h"
#include "winui/dialog.h"

class QLabel;
class QPushButton;
class CFunCode;
class IDeviceManage;

namespace shearsync {

struct tagFlyTimings {
  unsigned requestMs = 1000;  // one request's time-out
  int monitorPeriodMs = 500;  // the I/O monitor's period
  int monitorTries = 10;      // tries of one code's read by the monitor
  int monitorGapMs = 2;       // between two of the monitor's requests (the UI thread's go first)
  unsigned joinBoundMs = 15000;
};

// What one pass of the I/O monitor read: copies, handed to the page.
struct tagIoSnapshot {
  DWORD di = 0;
  DWORD dout = 0;
  std::vector<unsigned> lists[4];  // DI functions, DI logic, DO functions, DO logic (as read)
};

class CFlyPageBase : public CDialog {
 public:
  enum Id {
    kCurve = 16,
    kEdit = 25200,
    kMonitorBox = 9039,
    kSimBox = 9040,
    kDoLamp0 = 9041,
    kDiLamp0 = 9049,
    kDoLabel0 = 9003,
    kDiLabel0 = 9019,
  };
  static constexpr int kDiCount = 10;
  static constexpr int kDoCount = 8;
  enum List { kDiFunctions, kDiLogic, kDoFunctions, kDoLogic };

  CFlyPageBase(EMachine machine, const QString& device, QWidget* parent, IDeviceManage* db);
  ~CFlyPageBase() override;

  BOOL OnInitDialog() override;
  void OnOK() override {}  // Enter and Esc never close the page
  void OnCancel() override {}
  void OnDestroy() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // ---- what the user does (the controls call these) ----
  void OnHotSpot(int number);
  // The feed-speed edit finished: 1 when nothing changed, 0 when it did.
  int CommitFeed();
  void OnRefreshButton();
  void OnSimulationClick();
  void OnMonitorClick();
  void ToggleReadOut();
  // Loads the inputs from the parameter set, checks them and, when they
  // pass, computes and draws the curve (the dialogs' change messages).
  void Reload();

  // ---- what tests and the host see ----
  EMachine Machine() const { return machine_; }
  CCurveWnd* Curve() const { return curve_; }
  CECamEdit* FeedEdit() const { return edit_; }
  CHotSpotImage* Picture() const { return picture_; }
  CIconCheckBox* SimBox() const { return simBox_; }
  CIconCheckBox* MonitorBox() const { return monitorBox_; }
  QPushButton* RefreshButton() const { return refresh_; }
  CDeviceParamAccess& Access() { return access_; }
  double Feed() const { return feed_; }
  // Lamp i: DI lamps 0..9, DO lamps 10..17; true when it shows the active picture.
  bool LampActive(int i) const { return lampActive_[static_cast<std::size_t>(i)]; }
  bool LampShown(int i) const;
  QString LampLabel(int i) const;
  std::size_t ListSize(List list) const { return codes_[list].size(); }
  bool MonitorRunning() const { return monitor_.IsRunning(); }
  int IoRefreshes() const { return ioRefreshes_; }
  int IoIdles() const { return ioIdles_; }
  void SetTimings(const tagFlyTimings& t) { timings_ = t; }
  // Runs the settings dialogs (tests drive them); null: DoModal.
  void SetModalHook(std::function<int(CFlyParamDlg&)> hook) { modalHook_ = std::move(hook); }
  // The least size the page needs (the host scrolls to it).
  static QSize LeastSize() { return QSize(1070, 640); }
  UINT IoRefreshMessage() const { return machine_ == EMachine::Saw ? 0x470 : 0x46E; }
  UINT IoIdleMessage() const { return machine_ == EMachine::Saw ? 0x471 : 0x46F; }

 protected:
  // The variant: the parameters read first, loading, check and curve.
  virtual QStringList CurveNumbers() const = 0;
  virtual void LoadInputs() = 0;
  virtual tagFlyCheck Check() const = 0;
  virtual QString ProblemText(const tagFlyCheck& c) const = 0;
  virtual tagFlyCurve Build() const = 0;
  int PictureId() const { return machine_ == EMachine::Saw ? 1331 : 9000; }
  int RefreshId() const { return machine_ == EMachine::Saw ? 1375 : 9002; }
  // An input's amend value from the parameter set (false when the set lacks it).
  bool Amend(const char* number, double& out, double scale) const;
  void keyPressEvent(QKeyEvent* e) override;

  double feed_ = 0.0;

 private:
  void CreateControls();
  void BuildCodeLists();
  void ShowLampsAndLabels();
  // The lamps' rows, spaced to end inside the page's width (at most 95 px apart).
  void LayoutLamps();
  void resizeEvent(QResizeEvent* e) override;
  void SetLabelsFromValues(const std::vector<unsigned>* values);
  void ReadCurveParams();
  void CheckAndDraw();
  void WriteFeed();
  bool CheckServoState();
  void StartMonitor();
  void StopMonitor();
  void MonitorLoop(CDataSrvBase* srv);
  void Gap();
  void OnIoRefresh();
  void OnIoIdle();
  void ShowLamp(int i, bool active);
  void Tell(const QString& text, const QString& caption);

  EMachine machine_;
  IDeviceManage* db_ = nullptr;
  CDeviceParamAccess access_;
  CHotSpotImage* picture_ = nullptr;
  CCurveWnd* curve_ = nullptr;
  CECamEdit* edit_ = nullptr;
  QPushButton* refresh_ = nullptr;
  CIconCheckBox* simBox_ = nullptr;
  CIconCheckBox* monitorBox_ = nullptr;
  QLabel* lamps_[kDiCount + kDoCount] = {};
  QLabel* labels_[kDiCount + kDoCount] = {};
  bool lampActive_[kDiCount + kDoCount] = {};
  QImage lampImages_[2];
  std::vector<CFunCode*> codes_[4];  // the page's lists into the parameter set (UI thread only)
  tagFlyTimings timings_;
  std::function<int(CFlyParamDlg&)> modalHook_;

  // The I/O monitor.
  struct tagIoAddress {
    unsigned address;
    int width;
  };
  std::vector<tagIoAddress> ioAddresses_[4];  // copies: the worker never touches the set's records
  std::atomic<bool> run_{false};
  std::atomic<bool> monitoring_{false};
  std::mutex ioMutex_;  // the snapshot and the wake-up
  std::condition_variable ioWake_;
  tagIoSnapshot snapshot_;
  CWorkerThread monitor_{"fly-io"};
  int ioRefreshes_ = 0;
  int ioIdles_ = 0;
};

class CFlyingSawDlg : public CFlyPageBase {
 public:
  static constexpr int kTemplate = 212;
  CFlyingSawDlg(const QString& device, QWidget* parent = nullptr, IDeviceManage* db = nullptr);
  const tagSawInputs& Inputs() const { return in_; }

 protected:
  QStringList CurveNumbers() const override;
  void LoadInputs() override;
  tagFlyCheck Check() const override { return CheckSaw(WithGear()); }
  QString ProblemText(const tagFlyCheck& c) const override { return SawProblemText(c); }
  tagFlyCurve Build() const override { return BuildSawCurve(WithGear()); }

 private:
  // The inputs with the lead and gear as the set holds them now.
  tagSawInputs WithGear() const;
  tagSawInputs in_;
};

class CFlyingShearDlg : public CFlyPageBase {
 public:
  static constexpr int kTemplate = 9011;
  CFlyingShearDlg(const QString& device, QWidget* parent = nullptr, IDeviceManage* db = nullptr);
  const tagShearInputs& Inputs() const { return in_; }

 protected:
  QStringList CurveNumbers() const override;
  void LoadInputs() override;
  tagFlyCheck Check() const override { return CheckShear(WithGear()); }
  QString ProblemText(const tagFlyCheck& c) const override { return ShearProblemText(c); }
  tagFlyCurve Build() const override { return BuildShearCurve(WithGear()); }

 private:
  tagShearInputs WithGear() const;
  tagShearInputs in_;
};

}  // namespace shearsync
