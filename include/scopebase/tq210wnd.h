// CScopeTQ210Wnd: the oscilloscope of the TQ210 family (TQ210Plus and TQ210
// inverters, the RZ250 servo) inside a page: the tool strip above the graph,
// the channel panel below it and the command buttons beside the panel. It
// samples in two ways: a continuous stream of up to four channels (the data
// service's records through the stream sink), or a capture that the drive
// records after a trigger and that is then uploaded (the trigger-upload
// engine), read back and decoded. Without a device it runs as a simulator on
// generated curves.
//
// The Kelq build (ScopeKelq) is this window with its module addressing:
// MakeCaptureDrive addresses the module chosen in its channel panel, the
// continuous button is left out and its channel panel is the Kelq panel
// (TQ210_BUILD).
//
// Threads: the sink's consumer, redraw and save threads, or the upload
// thread, or the simulator's demo thread. They touch no widget: they post to
// this window, which ends a capture on its own thread; every thread is
// joined before the controls are enabled again and before the window goes.
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "defstore/paramrecords.h"
#include "scopebase/famscopewnd.h"
#include "scopebase/famtrigdlg.h"
#include "scopebase/trigupload.h"

class CTq210ChnDlg;
class CTq210ParamDlg;
class CUploadProgress;
class CZelkButton;

// What the two builds of the window differ in.
struct TQ210_BUILD {
  bool continuous = true;        // the continuous-sampling button (and the window observes the service)
  bool moduleVariables = false;  // variables chosen by the module-oscilloscope flag (else the oscilloscope flag)
  int minVariables = 2;          // a device offering fewer cannot be bound
  int firstVariable = 1;         // the list entry every channel starts with
  int inactiveId = 10;           // a channel of this variable id records nothing
};

struct TQ210_TIMINGS {
  SinkTimings sink;
  UPLOAD_TIMINGS upload;
};

class CScopeTQ210Wnd : public CFamScopeWnd {
 public:
  enum : int {
    IDC_CONTINUOUS = 8448,
    IDC_TRIG_SETTINGS = 8449,
    IDC_TRIG_CAPTURE = 8450,
    IDC_READ_DATA = 8451,
  };
  enum : int { RUN_IDLE = 0, RUN_CONTINUOUS = 1, RUN_CAPTURE = 2, RUN_READ = 3 };
  enum : int { MODE_CONTINUOUS = 1, MODE_TRIGGER = 2 };
  enum : int { ACTION_CAPTURE = 2, ACTION_READ = 3 };
  static constexpr int kLowerHeight = 160;
  static constexpr int kNoVariable = 10;
  // The simulator's model texts.
  static constexpr const char* kSimProductLine = "TQ";
  static constexpr const char* kSimSeries = "210";

  CScopeTQ210Wnd(QWidget* parent, const TQ210_BUILD& build, FAM_TRIG_MEMORY* memory,
                 const TQ210_TIMINGS& timings = TQ210_TIMINGS());
  ~CScopeTQ210Wnd() override;

  // Binds the device: its data service, data folder, parameter set,
  // application codes, oscilloscope description and model texts, and the
  // channel and trigger lists built from them. False when any is missing.
  virtual bool BindDevice(const SCOPE_DEVICE& device);
  // No device: ten demo variables, the program folder, model "TQ" "210".
  bool BindSimulator(const QString& name);
  // Makes the graph, the panels and the buttons; false (and no child) when
  // the graph cannot be made.
  bool CreateChildren();

  // ---- commands ---------------------------------------------------------------------
  void StartContinuousSampling();
  void StartTriggerSampling(int action);
  // The running command's button pressed again (or the page closing).
  void StopSampling();
  void OnTrigSettings();
  void TogglePanel();
  // After a read-back or a loaded wave file: carrier period, trigger
  // multiple (action 3), unit, interval, span, fault marker; action 3 also
  // selects the channel variables. 0 when no channel is active then.
  int ApplyTriggerConfig(int action);
  void UpdateRunControls(int state);
  // 1 when the interval suits the link for `channels` channels (else its box).
  int CheckMinInterval(int channels);
  int GetBaudRate() const;

  // ---- what the panels read -------------------------------------------------------------
  CTq210ChnDlg* Channels() const { return chn_; }
  CTq210ParamDlg* Tools() const { return tool_; }
  const TQ210_BUILD& Build() const { return build_; }
  const std::vector<FAM_TRIG_VAR>& TriggerObjects() const { return triggers_; }
  TRIG_SETTINGS& Trig() { return trig_; }
  const TRIG_SETTINGS& TrigSettings() const { return trig_; }
  int& Mode() { return mode_; }
  int SamplingMode() const { return mode_; }
  int* ChannelIds() { return channelIds_; }
  int& TrigCoef() { return trigCoef_; }
  bool LowerCollapsed() const { return lowerCollapsed_; }
  int RunState() const { return runState_; }
  CTrigUpload& Upload() { return *upload_; }
  CUploadProgress* Progress() const { return progress_.get(); }
  // The trigger marker of a fault-triggered recording.
  void ShowFaultTrigInfo(int code);
  // The sample the trigger marker is on (-1 when none is shown).
  int TriggerIndex() const { return trigIndex_; }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  // The drive a capture addresses (the device; the Kelq build its module);
  // null after the refusal's message.
  virtual std::shared_ptr<IOscAddressing> MakeCaptureDrive();
  virtual CTq210ChnDlg* MakeChannelPanel();
  // Variables and trigger objects from the description.
  bool BuildLists(const tagOscParInfo& info);
  void resizeEvent(QResizeEvent* e) override;
  void LayoutControls();
  // Stops whatever runs and joins every thread (the page closing).
  void Shutdown();

  const std::vector<tagOscAppConfig>* appCodes_ = nullptr;

 private:
  void EndCapture();
  void OnUploadProgress(WPARAM wParam, LPARAM lParam);
  void OnUploadFailed(LPARAM lParam);
  void OnUploadFinished(LPARAM lParam);
  void DecodeUpload();
  bool FindLevelFormat(int id, LEVEL_FORMAT& format) const;

  const TQ210_BUILD build_;
  FAM_TRIG_MEMORY* memory_;
  const TQ210_TIMINGS timings_;
  CTq210ChnDlg* chn_ = nullptr;
  CTq210ParamDlg* tool_ = nullptr;
  // The command buttons (no continuous button in the Kelq build).
  CZelkButton* cont_ = nullptr;
  CZelkButton* settings_ = nullptr;
  CZelkButton* capture_ = nullptr;
  CZelkButton* read_ = nullptr;
  std::unique_ptr<CTrigUpload> upload_;
  std::unique_ptr<CUploadProgress> progress_;
  std::shared_ptr<IOscAddressing> captureDrive_;
  std::vector<FAM_TRIG_VAR> triggers_;
  TRIG_SETTINGS trig_;
  int channelIds_[4] = {kNoVariable, kNoVariable, kNoVariable, kNoVariable};
  int trigCoef_ = 1;
  int mode_ = MODE_CONTINUOUS;
  int action_ = 0;
  int active_[5] = {};
  int runState_ = RUN_IDLE;
  bool lowerCollapsed_ = false;
  bool shutDown_ = false;
  int trigIndex_ = -1;
};

// Milliseconds one stream frame takes at a baud rate (19200: 73, 57600: 27,
// 115200: 15); 0 for any other rate.
int GetFrameTimeByBaud(int baud);
// The shortest continuous sample interval (ms) a link of `baud` carries for
// `channels` active channels: ceil(2 x frame time / int(60 / channels)).
int CalcMinInterval(int baud, int channels);
