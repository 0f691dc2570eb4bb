// CTQMechanismAnalysisDlg: the mechanism (frequency-response) analysis of one
// inverter module of a TQ470 multi-module drive. The engineer picks a module;
// the module must be in speed mode (A0-00 = 0); the test is set up through
// the module's parameters A3-01 .. A3-06 and F0-02, started with 0x2800 and
// A3-05 := 2, and recorded through the device's ordinary oscilloscope stream
// (a counter channel 0x294 and the signals 0x295 .. 0x299). When 4096 points
// are in, a 100 ms timer ends the test and the page shows gain and phase
// (CMechAnalysisView): the speed closed loop (8192 samples) or the speed open
// loop (20480 samples).
//
//   CTQMechanismAnalysisDlg dlg;
//   dlg.SetCurDevName("TQ470_1");
//   dlg.setParent(page); dlg.Create();        // resource 1000
//
// The test excites the module, so its end (A3-05 := 0, 0x2800 := 0) is
// written on every exit path: the stop button, the page closed during the
// test, a lost link or a failed stream. The stream's frames fill the page's
// own buffers on the data service's parse thread; the progress and the end
// reach the window by posted messages, so the parse thread never waits.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "linkhub/iobserver.h"
#include "mechkit/mechanalysisview.h"
#include "projectcore/driverobserver.h"
#include "tqfeatures/invmoduleaccess.h"
#include "win/msgids.h"
#include "winui/timers.h"

class CTQMechanismAnalysisDlg : public CMechAnalysisView, public IObServer, public IDriverObserver {
 public:
  static constexpr int kTemplate = 1000;
  static constexpr int kIdModuleLabel = 1000;
  static constexpr int kIdModule = 1001;
  static constexpr UINT_PTR kEndTimer = 1;
  static constexpr UINT kEndTimerMs = 100;
  static constexpr int kPoints = 4096;  // points a test collects per channel
  static constexpr int kSamples = 20480;
  static constexpr UINT kMsgProgress = WM_TQMECHANISM_PROGRESS;  // wParam: points collected
  static constexpr UINT kMsgStreamFailed = WM_TQMECHANISM_STREAM_FAILED;
  // The module's parameters of the test.
  static constexpr unsigned kRegSpeedMode = 0xA000;      // A0-00, 0 = speed mode
  static constexpr unsigned kRegTestReady = 0xA300;      // A3-00, reads 1 when the module is ready
  static constexpr unsigned kRegTestType = 0xA301;       // A3-01, 1 closed loop, 2 open loop
  static constexpr unsigned kRegCurrentAmp = 0xA302;     // A3-02
  static constexpr unsigned kRegSpeedAmp = 0xA303;       // A3-03
  static constexpr unsigned kRegRate = 0xA304;           // A3-04, Hz
  static constexpr unsigned kRegTestState = 0xA305;      // A3-05: 1 prepare, 2 run, 0 end
  static constexpr unsigned kRegCurrentOffset = 0xA306;  // A3-06
  static constexpr unsigned kRegCommandSource = 0xF002;  // F0-02
  static constexpr unsigned kRegExcite = 0x2800;         // 1 excites, 0 ends
  static constexpr WORD kChannelCounter = 0x294;
  static constexpr WORD kFirstSignal = 0x295;

  explicit CTQMechanismAnalysisDlg(QWidget* parent = nullptr);
  ~CTQMechanismAnalysisDlg() override;
  void SetCurDevName(const QString& name);
  // How long the start waits between its looks at A3-00 (tests shorten it).
  static void SetReadyPollMs(unsigned ms);

  BOOL OnInitDialog() override;
  void OnDestroy() override;
  void OnCancel() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // IObServer (the data service's parse thread).
  void OnOscData(void* record) override;
  int GetObServerType() override { return 7; }
  // IDriverObserver
  void DriveRename(QString newName, QString oldName, QString device) override;
  void DriveAdd(QString, QString) override {}
  void DriveDel(QString, QString) override {}

  void InitComboModuleSel(int index);
  void OnCbnSelchangeCombo();
  void OnBntStartTest() override;
  void OnBntEndTest() override;
  void OnTimer(UINT_PTR id);
  void OnBnClickedRadioSpeedBhtz() override;
  void OnBnClickedRadioZjSpeedSp() override;
  void SetCurrRigType(int type) override;
  int GetCurrRigType() const;
  void EnableEditInput(int flag);
  void RestorePage();
  int BeginTQRigAnaly(int type);
  int StartOsc(int type);
  // Stores one recorded block of 4096 samples per channel at block `block`
  // of the sample buffer: element i of each channel (ascending channel
  // number; a later channel overwrites an earlier one) as the signed low 16
  // bits, at block * 4096 + i. Positions beyond the buffer, and a negative
  // block, are left alone. The test itself collects by the stream's counter.
  void SaveOrigBlockData(const std::map<BYTE, std::vector<std::int32_t>>& channels, int block);

  // State the tests read.
  int ModuleId() const { return m_nModuleId; }
  int PointCount() const { return m_nPointCount.load(); }
  bool IsTesting() const { return m_bTesting; }
  CInvModuleAccess& Access() { return m_access; }
  const std::vector<double>& Samples() const { return m_samples; }
  const std::vector<double>& Counter() const { return m_counter; }

  QString m_strDevName;
  int m_nModuleId = -1;
  double m_dSampleRate = 0;

 protected:
  int CurrentKind() const override;
  int KindOfFileType(int type) const override;
  void HeaderParams(int kind, int& para1, int& para2) const override;
  void TakeLoadedParams(int kind, int para1, int para2) override;
  void RefuseComparison() override;
  void AfterResult() override;

 private:
  bool Fail(const char* text);
  // The end of a test on the window's thread: the sampling stopped, the
  // module written back to idle (A3-05 := 0, 0x2800 := 0), and the result
  // shown when every point came.
  void EndTest(bool withResult);
  void SaveRecvOrigData();

  CInvModuleAccess m_access;
  win::CTimerSet timers_;
  bool m_bTesting = false;  // the window's view: a test was started and not yet ended
  bool m_bRegistered = false;
  bool m_bDestroyed = false;      // the destroy steps ran
  int m_nTestType = 0;            // the type of the running test
  bool m_bStopRequested = false;  // the stop button ended the test: no result
  std::mutex m_bufferMutex;
  std::vector<double> m_counter;
  std::vector<double> m_samples;
  std::atomic<int> m_nPointCount{-1};
  int m_nCollectModule = -1;  // the module whose frames the running test takes
};
