// CMechanismAnalysisDlg: the mechanism (frequency-response) analysis page of
// a single servo drive. The engineer picks the closed-loop test (the classic
// one, or the newer two-block one when the drive offers it: JOG_76 bit 0) or
// the open-loop test, sets amplitude, offset or current excitation and
// starts; the drive excites the motor and records, the data service uploads
// the blocks, and the page shows gain and phase with the cut-off
// (CMechAnalysisView), and opens the notch-filter dialog (CSetXBQ).
//
//   CMechanismAnalysisDlg dlg;                 // as the mechanism page holds it
//   dlg.SetCurDevName("QS7_1");
//   dlg.setParent(page); dlg.Create();         // template 241
//
// The test excites the motor, so it ends drive-side on every exit path: the
// stop button, a failed stop write (the sequence goes on and reports each
// failure), the page closed while it runs, and the link lost. The samples
// belong to the page (two pages of two drives never share them); the data
// service's parse thread only stores blocks of a running test and hands the
// finished buffers, the progress and the end of the test over by posted
// messages, so it never waits on the window.
#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "linkhub/iobserver.h"
#include "mechkit/mechanalysisview.h"
#include "usability/tuningwindow.h"
#include "win/msgids.h"
#include "winui/timers.h"

class CDataSrvBase;
class CSetXBQ;

class CMechanismAnalysisDlg : public CMechAnalysisView, public IObServer, public ITuningWindow {
 public:
  static constexpr int kTemplate = 241;
  static constexpr int kIdNotch = 1182;
  static constexpr int kIdPicture = 1668;
  static constexpr UINT_PTR kKeepAliveTimer = 1;  // SetParaToServoRun's keep-alive write
  static constexpr UINT kKeepAliveMs = 1000;
  static constexpr UINT_PTR kLinkTimer = 2;  // watches the link while a test runs
  static constexpr int kObserverType = 7;
  // Posted by the parse thread (lParam: the test's number).
  static constexpr UINT kMsgProgress = WM_MECHANISM_PROGRESS;  // wParam: position | maximum << 16
  static constexpr UINT kMsgAborted = WM_MECHANISM_ABORTED;
  // Sample buffers.
  static constexpr int kClassicSamples = 4096;
  static constexpr int kLongSamples = 20480;
  static constexpr int kBlockSamples = 4096;
  static constexpr int kFramesPerBlock = 64;  // a block is stored when the frame counter is a multiple of this

  explicit CMechanismAnalysisDlg(QWidget* parent = nullptr);
  ~CMechanismAnalysisDlg() override;

  void SetCurDevName(const QString& name) { m_strDevName = name; }
  // Attaches the page to `service` (null: none).
  void SetPrtcSvr(CDataSrvBase* service);
  // How often the link is looked at while a test runs (tests shorten it).
  static void SetLinkPollMs(unsigned ms);

  BOOL OnInitDialog() override;
  void OnDestroy() override;
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnCancel() override;

  // IObServer (the data service's parse thread).
  void OnOscData(void* record) override;
  int GetObServerType() override { return kObserverType; }
  // ITuningWindow
  QString TuningDevice() const override { return m_strDevName; }

  // ---- the test ---------------------------------------------------------------------------
  void OnBntStartTest() override;
  void OnBntEndTest() override;
  void StopTest(bool show, const QString& reason);
  LRESULT OnRunTestError(WPARAM wParam);
  void OnBnClickedRadioSpeedBhtz() override;
  void OnBnClickedRadioZjSpeedSp() override;
  void OnBntSetXbq();
  void OnTimer(UINT_PTR id);
  void RestorePage();
  int GetCurrRigType() const;
  void SetCurrRigType(int type) override;
  void EnableTestingRadio(bool on);
  int CheckH2F60();
  int CheckH2F28();
  // Exported operations no control calls.
  int SetParaToServoRun();
  int SingleSampleInitPara();
  int CheckH2F50();
  void StopMA();
  int CheckH0100();
  void EnableEditInput(int flag, int type);

  // ---- settings -------------------------------------------------------------------------------
  // The amplitude and offset of the last closed-loop test: the user's copy
  // of config/MechanismAnalysis.ini, else the default beside the program.
  void ReadCfgFile();
  void SaveCfgFile();
  static QString UserSettingsPath();
  static QString DefaultSettingsPath();

  // ---- state the tests read ---------------------------------------------------------------------
  bool IsTesting() const { return m_nRunningKind.load() != kKindNone; }
  CSetXBQ* NotchDialog() const { return m_pSetXbqDlg; }
  int Kind() const { return CurrentKind(); }

  QString m_strDevName;
  CDataSrvBase* m_pDataSrv = nullptr;
  int m_bNewRigAnaly = 0;
  double m_dSampleRate = 0;

 protected:
  int CurrentKind() const override;
  int KindOfFileType(int type) const override;
  void HeaderParams(int kind, int& para1, int& para2) const override;
  void TakeLoadedParams(int kind, int para1, int para2) override;
  void RefuseComparison() override;
  void AfterResult() override;
  void Trace(const QString& line) override;

 private:
  bool CheckRunState();
  void ServoOff();
  int BeginCloseLoopRigAnaly();
  int BeginNewCloseLoopRigAnaly();
  int BeginOpenLoopRigAnaly();
  int StartKind(int kind);
  // The drive-side end of a test: the keep-alive ends, the data service
  // hears APPMSG 3, and JOG_11 := 0, JOG_15 := 0, JOG_9 := 40 are all
  // written; each failure is told (a box when `show`, else the log).
  // True when every write succeeded.
  bool EndDriveSide(bool show);
  // The test's page side ends (no result): sampling stopped, controls idle.
  void EndTestQuietly();
  void OnResult(int kind, int test);
  void CheckOrigDataState(int kind);
  void SaveRecvOrigData(int kind);
  void StoreBlock(const OSC_DATA& r);
  int ReadKey(const char* key, int* value);
  int WriteKey(const char* key, int value);
  int ShowBox(const QString& text, const QString& caption, UINT type);
  int ShowText(int number, const QString& caption, UINT type);

  CSetXBQ* m_pSetXbqDlg = nullptr;
  win::CTimerSet timers_;
  bool m_bAttached = false;
  bool m_bDestroyed = false;  // the destroy steps ran
  // The page's samples and the running test (guarded for the parse thread).
  std::mutex m_bufferMutex;
  std::vector<double> m_samples4096;
  std::vector<double> m_samples20480;
  std::atomic<int> m_nRunningKind{kKindNone};
  std::atomic<int> m_nTest{0};  // the number of the current test; late hand-overs of another are dropped
};
