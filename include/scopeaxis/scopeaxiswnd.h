// CScopeAxisWnd: the oscilloscope of one servo drive inside a page: the
// waveform graph, the tool panel above it, the channel panel and the start
// buttons below. It samples up to four drive variables through the device's
// data service, continuously (a stream) or triggered (a recorded block
// uploaded after the trigger), and draws them into the graph's curves.
//
// The sampling path runs in CScopeSampler; the window starts and stops it on
// its own thread and answers its posted messages (progress, finished,
// stopped). Every thread is joined before the window goes.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "linkhub/datasrvtypes.h"
#include "scopeaxis/scopedemo.h"
#include "scopeaxis/scopedevice.h"
#include "scopeaxis/scopesampler.h"
#include "waveview/waveviewapi.h"
#include "winui/messages.h"

class CChnDlg;
class CParamDlg;
class CSampProgress;
class CZelkButton;
struct tagOscParInfo;

class CScopeAxisWnd : public QWidget, public CMsgReceiver {
 public:
  // The command buttons.
  enum : int { IDC_CONTINUOUS = 8448, IDC_TRIGGERED = 8449, IDC_TRIGGER_SETTINGS = 8450, IDC_RESTORE = 8451 };
  // Run states.
  enum : int { RUN_IDLE = 0, RUN_CONTINUOUS = 1, RUN_TRIGGERED = 2 };

  explicit CScopeAxisWnd(QWidget* parent = nullptr, const SamplerTimings& timings = SamplerTimings());
  ~CScopeAxisWnd() override;

  // Binds the device; false when something the oscilloscope needs is missing.
  bool BindDevice(const SCOPE_DEVICE& device);
  // Binds no device: the window simulates an RZ210 servo drive with its own
  // demo variables, bit channels and trigger objects, keeps its files in the
  // program folder and draws generated demo curves. Always succeeds.
  bool BindSimulator(const QString& name);
  bool IsSimulator() const { return simulator_; }
  // Makes the graph and the panels (once bound).
  bool CreateChildren();

  // ---- sampling --------------------------------------------------------------------------
  // The continuous button: a stream from the drive, or in the simulator the
  // demo curves; a second press stops either.
  void OnContinuousButton();
  void StartSampling(bool triggered);
  void StopSampling(bool request);
  bool CheckSampleInterval(bool skipRate);
  bool PrepareSampling();
  void SetRunState(int state);
  void OnTriggerSettings();
  void ToggleLowerPanel();
  bool IsRunning() const { return running_; }
  int RunState() const { return runState_; }
  int LayoutCode() const { return layoutCode_; }

  // ---- what the panels read --------------------------------------------------------------
  CWaveViewAPI* Graph() { return &graph_; }
  CChnDlg* Channels() const { return chn_; }
  CParamDlg* Tools() const { return tool_; }
  CScopeSampler& Sampler() { return *sampler_; }
  CScopeDemoFeeder& Demo() { return *demo_; }
  // The variables, bit channels and trigger objects the channels offer.
  const tagOscParInfo* ChannelInfo() const { return info_; }
  const SCOPE_DEVICE& Device() const { return device_; }
  SERVO_OSC_TRIGGER& TriggerBlock() { return trigger_; }
  QString WaveFolder() const { return device_.dataFolder; }
  bool LowerPanelHidden() const { return lowerHidden_; }
  CZelkButton* Button(int id) const;
  CSampProgress* Progress() const { return progress_.get(); }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void LayoutControls();
  void SetButtonTexts();
  void FinishSampling();
  void Shutdown();

  SCOPE_DEVICE device_;
  CWaveViewAPI graph_;
  QWidget* graphHost_ = nullptr;
  CChnDlg* chn_ = nullptr;
  CParamDlg* tool_ = nullptr;
  CZelkButton* buttons_[4] = {};
  std::unique_ptr<CScopeSampler> sampler_;
  std::unique_ptr<CScopeDemoFeeder> demo_;
  std::unique_ptr<tagOscParInfo> simInfo_;  // the simulator's own channel set
  tagOscParInfo* info_ = nullptr;
  SamplerTimings timings_;
  QTimer inView_;  // while a stream runs with AUTO_RANGE: keeps the curves in sight
  bool simulator_ = false;
  std::unique_ptr<CSampProgress> progress_;
  SERVO_OSC_TRIGGER trigger_;
  bool running_ = false;
  int runState_ = RUN_IDLE;
  int layoutCode_ = 0;
  bool lowerHidden_ = false;
  bool created_ = false;
  bool attached_ = false;
  bool shutDown_ = false;
};
