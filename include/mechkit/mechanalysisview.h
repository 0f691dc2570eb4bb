// CMechAnalysisView: the result side of a mechanism (frequency-response)
// analysis page, shared by the servo page (Usability's CMechanismAnalysisDlg)
// and the inverter-module page (TQFeatures' CTQMechanismAnalysisDlg).
//
// It owns the curve graph, the controls both pages carry (load, save,
// compare, read-out, zoom axis, colours, show/hide, cut-off, smoothing, the
// test-type radios and test-condition edits, start and stop, the progress
// window) and the result arrays, and it turns recorded samples into gain and
// phase curves with ProbeKit:
//
//   view->ComputeResult(CMechAnalysisView::kKindNewClosed, samples, 8000.0);
//
// draws them (gain in dB and phase over a logarithmic frequency axis), marks
// the cut-off (the first point below -3 dB for the closed loop, 0 dB for the
// open loop), smooths them with the ratio of the smoothing edit, shows, hides
// and colours them, saves them as a curve file (.msf, mechcurvefile.h) or a
// picture (.bmp), and loads a curve file as the result or as a grey
// comparison.
//
// The page decides what a test is (its kinds, radios, parameters and the
// header numbers of its files) through the virtual hooks below. Everything
// here runs on the window's thread.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <vector>

#include "probekit/probekit.h"
#include "win/msgids.h"
#include "win/types.h"
#include "winui/dialog.h"

class CJadrGraph;
class QLabel;
class QProgressBar;
class QWidget;

class CMechAnalysisView : public CDialog {
 public:
  // Test kinds and the capacities of their results.
  enum Kind { kKindNone = -1, kKindClassic = 0, kKindNewClosed = 1, kKindOpen = 2 };
  static constexpr int kShortCapacity = 4096;  // classic closed loop
  static constexpr int kNewClosedCapacity = 8192;
  static constexpr int kLongCapacity = 20480;  // open loop (the long arrays' size)
  static int CapacityOf(int kind);
  // The classic test's sample count for a rate: 4096, 2048 or 1024; 0 for a
  // rate the drive does not offer.
  static int ClassicSamplesForRate(int rate);

  // Messages.
  static constexpr UINT kMsgShowClassic = WM_MECH_SHOW_CLASSIC;
  static constexpr UINT kMsgUpdateProgress = WM_MECH_UPDATE_PROGRESS;
  static constexpr UINT kMsgRunTestError = WM_MECH_RUN_TEST_ERROR;
  static constexpr UINT kMsgShowOpenLoop = WM_MECH_SHOW_OPEN_LOOP;
  static constexpr UINT kMsgShowNewClosed = WM_MECH_SHOW_NEW_CLOSED;
  static constexpr UINT kMsgColourChosen = WM_COLOUR_PICKED;

  // Controls both pages carry.
  enum ControlId {
    kIdLoad = 1621,
    kIdSave = 1622,
    kIdCompare = 1179,
    kIdCancelCompare = 1675,
    kIdReadOut = 1180,
    kIdZoomLabel = 1674,
    kIdZoomAxis = 1305,
    kIdGainGroup = 1624,
    kIdPhaseGroup = 1625,
    kIdGainColour = 1633,
    kIdPhaseColour = 1638,
    kIdGainShow = 1670,
    kIdPhaseShow = 1671,
    kIdCutGroup = 1626,
    kIdCutFreqLabel = 1677,
    kIdCutFreq = 1645,
    kIdCutGainLabel = 1676,
    kIdCutGain = 1648,
    kIdStopPoint = 1643,
    kIdSmoothGroup = 1627,
    kIdSmoothEdit = 1646,
    kIdSmoothSpin = 1644,
    kIdModeGroup = 1628,
    kIdClosedLoop = 1630,
    kIdOpenLoop = 1631,
    kIdConditionGroup = 1655,
    kIdAmplitudeLabel = 1657,
    kIdAmplitude = 1659,
    kIdAmplitudeUnit = 1661,
    kIdOffsetLabel = 1658,
    kIdOffset = 1660,
    kIdOffsetUnit = 1662,
    kIdCurrentLabel = 10008,
    kIdCurrent = 10009,
    kIdCurrentUnit = 1663,
    kIdStart = 1629,
    kIdStop = 1667,
    kIdHintGroup = 1689,
    kIdHint = 1690,
    kIdGraphFrame = 1647,
    kIdProgress = 255,
  };

  // Texts.
  static constexpr int kTextGainCurve = 551;
  static constexpr int kTextPhaseCurve = 552;
  static constexpr int kTextCmpGainCurve = 554;
  static constexpr int kTextCmpPhaseCurve = 555;
  static constexpr int kTextFrequency = 556;
  static constexpr int kTextPhaseUnit = 557;
  static constexpr int kTextGainUnit = 558;
  static constexpr int kTextCannotOpen = 10197;
  static constexpr int kTextShown = 10198;
  static constexpr int kTextReadOutOff = 10199;
  static constexpr int kTextNoCurves = 10200;
  static constexpr int kTextReadOutOn = 10201;
  static constexpr int kTextHidden = 10206;
  static constexpr int kTextSaveTitle = 10196;
  static constexpr int kTextLoadTitle = 10211;
  static constexpr int kTextOverwrite = 10262;
  static constexpr int kTextOverwriteCaption = 10263;
  static constexpr int kTextProgress = 10261;
  static constexpr int kTextPrompt = 10018;
  static constexpr int kTextEmptyValue = 10143;
  static constexpr int kTextInputError = 10144;
  static constexpr int kTextNoDecimals = 10145;
  static constexpr int kTextNotANumber = 10146;
  static constexpr int kTextOutOfRange = 10147;
  // Texts of this page of its own.
  static constexpr int kTextSaveFailed = 43400;  // "%1" the reason
  static constexpr int kTextUnknownFileKind = 43401;
  static constexpr int kTextRateUnsupported = 43402;  // "%1" the rate

  static constexpr COLORREF kGainColour = 0x00FF00;
  static constexpr COLORREF kPhaseColour = 0x0000FF;
  static constexpr COLORREF kCompareColour = 0x646464;
  static constexpr double kDefaultSmoothRatio = 12.0;
  static constexpr int kMaxSmoothRatio = 25;

  // How the page asks for a file name (tests hand in their own): `save`
  // tells the save dialog from the open dialog; empty means cancelled.
  using FileChooser = std::function<QString(QWidget* parent, bool save, const QString& title)>;
  static void SetFileChooser(FileChooser chooser);

  explicit CMechAnalysisView(QWidget* parent = nullptr);
  ~CMechAnalysisView() override;

  // ---- the result (Part of the page's window thread) ---------------------------------
  // Analyses `samples` of a finished test of `kind` at `rate` Hz, draws gain
  // and phase, finds the cut-off and smooths; false (and no curves) when
  // the classic test's rate is not one the drive offers.
  bool ComputeResult(int kind, const double* samples, double rate);
  // This page's frequency-response state: its window, the amplitude of its
  // test and its last analysis (no other page's).
  ProbeKit::CAnalysis& Probe() { return probe_; }

  // Handlers of the buttons (also reached through WM_COMMAND).
  void OnBntSaveScopeData();
  void OnBntScopeLoad();
  void OnBntWaveCompare();
  void OnBntCancelCmp();
  void OnBntShowCoordinate();
  void OnBntYcxsZy();  // show/hide gain
  void OnBntYcxsXw();  // show/hide phase
  void OnCheckShow();
  // The smoothing spin moved by `delta` from its position.
  void OnDeltaposSpinPh(int delta);
  void OnSelchangeComboSfxz();
  LRESULT OnSelectColor();

  void ShowScopeData(const double* freq, const double* phase, const double* gain, double phaseMin, double phaseMax,
                     double gainMin, double gainMax, int count, COLORREF phaseColour, COLORREF gainColour,
                     bool comparison, int n);
  void DoSmoothCurve(int ratio, const double* freq, const double* phase, const double* gain, double* outGain,
                     double* outPhase, int n);
  void DoSmoothCmpCurve(int ratio, const double* freq, const double* phase, const double* gain, double* outGain,
                        double* outPhase, int n);
  void ShowStopPoint(bool show);
  // Saves the current result as a curve file or, for ".bmp", the picture
  // (the extension compared without regard to case). False on failure, told
  // in a message box.
  bool SaveResultTo(const QString& path);
  // Loads a curve file as the result (comparison false) or the comparison.
  bool LoadFile(const QString& path, bool comparison);

  // Further public operations of the page (no control calls them).
  void BntZyUp();
  void BntZyDown();
  void BntXwUp();
  void BntXwDown();
  void BntZyLeft();
  void BntZyRight();
  void ButtonCanclZoom();
  static void ClearArray(double* a, int n);

  // A message box of language text `number` (shown as `text` when given,
  // e.g. formatted), recorded under its number.
  static int TextBox(QWidget* owner, int number, const QString& caption, UINT type, const QString& text = QString());

  // The check of one test parameter's text: empty, a decimal point, not a
  // number, outside min..max, each with its message box. True when it passes.
  bool CheckValidate(const QString& text, int min, int max);
  // Writes `n` values of `buffer` to `path`, one "%f \r\n" line each (the
  // raw-sample dumps). False when the file cannot be made.
  static bool SaveSpecPoints(const QString& path, const double* buffer, int n);
  // The folder of the raw-sample dumps: [Log] DumpFolder= of
  // config/LogConfig.ini in the program folder, else the user's log folder.
  static QString DumpFolder();

  // Y step and start of a curve from its extremes on `divisions` divisions.
  static int YStep(double max, double min, int divisions);
  static int YStart(double min);

  // ---- state the tests read ------------------------------------------------------------
  CJadrGraph* Graph() const { return m_graph; }
  QWidget* ProgressWindow() const { return m_progressFrame; }
  QProgressBar* ProgressBar() const { return m_progress; }
  int ResultCount() const { return m_nCount; }
  double CutFreq() const { return m_dCutFreq; }
  double CutGain() const { return m_dCutGain; }
  // The raw result arrays of a kind (frequency, phase, gain).
  const double* ResultFreq(int kind) const;
  const double* ResultPhase(int kind) const;
  const double* ResultGain(int kind) const;
  // The integer value of the smoothing edit (its leading digits).
  int SmoothEditValue() const;
  // The dialog font of the current language.
  static QFont PageFont();

  int m_nRigType = 0;  // 0 closed loop (radio 1630), 1 open loop (radio 1631)
  QString m_strAmplitude, m_strOffset, m_strCurrent;
  int m_nAmplitude = 0, m_nOffset = 0, m_nCurrent = 0;
  int m_nSampleRate = 0;
  COLORREF m_crGain = kGainColour;
  COLORREF m_crPhase = kPhaseColour;
  int m_nCount = 0;
  double m_dGainMax = 0, m_dGainMin = 0, m_dPhaseMax = 0, m_dPhaseMin = 0;
  double m_dCutFreq = 0, m_dCutGain = 0;
  double m_dSmoothRatio = kDefaultSmoothRatio;
  int m_nCmpCount = 0;
  int m_nCmpPara1 = 0, m_nCmpPara2 = 0, m_nCmpMark = 0;
  double m_dCmpGainMax = 0, m_dCmpGainMin = 0, m_dCmpPhaseMax = 0, m_dCmpPhaseMin = 0;
  double m_dCmpCutGain = 0, m_dCmpCutFreq = 0;

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  // ---- what the page decides -------------------------------------------------------------
  // The kind of the current test type (kKindNone when the page offers none).
  virtual int CurrentKind() const = 0;
  // The kind a curve file of `type` (0 closed, 1 open loop) loads as.
  virtual int KindOfFileType(int type) const = 0;
  // Header lines 2 and 3 of a saved result of `kind`.
  virtual void HeaderParams(int kind, int& para1, int& para2) const = 0;
  // The parameters of a loaded main file into the page's members and edits.
  virtual void TakeLoadedParams(int kind, int para1, int para2) = 0;
  // Checks the radio of `type` and applies its enables.
  virtual void SetCurrRigType(int type) = 0;
  // A comparison file of the other test type.
  virtual void RefuseComparison() = 0;
  // After a result is drawn: the page's idle controls.
  virtual void AfterResult() = 0;
  // A trace line (the page's log).
  virtual void Trace(const QString& line);
  // The test's buttons and test-type radios (reached through WM_COMMAND);
  // a page without a test of its own leaves them doing nothing.
  virtual void OnBntStartTest() {}
  virtual void OnBntEndTest() {}
  virtual void OnBnClickedRadioSpeedBhtz() {}  // closed loop
  virtual void OnBnClickedRadioZjSpeedSp() {}  // open loop

  // Builds the shared controls on a dialog of `w` x `h` dialog units, the
  // graph on the left over frame 1647, and the progress window. The page
  // adds its own controls before or after.
  void BuildSharedControls(int w, int h);
  // Captions of the shared controls from the language texts.
  void SetSharedCaptions();
  // The progress window centred on the graph.
  void PlaceProgressWindow();
  void ShowProgress(int minimum, int maximum, int position);
  void HideProgress();
  // Graph cleared: titles, curves, view.
  void ClearGraph();
  // The graph's curves removed and its view reset (titles kept).
  void ClearCurves();
  // The idle page after a test: progress hidden, Start enabled and Stop
  // not, the smoothing edit back at its default ratio.
  void ShowIdleControls();
  // The test-condition edits filled from m_strAmplitude, m_strOffset and
  // m_strCurrent, each empty one first set to its default; Stop disabled.
  void ShowTestConditions(const QString& defaultAmplitude, const QString& defaultOffset, const QString& defaultCurrent);
  // The integer of a control's text (its leading digits, as atoi reads).
  static int LeadingInt(const QString& text);
  QString ControlText(int id) const;
  void SetControlText(int id, const QString& text);
  void EnableControl(int id, bool on);
  bool IsControlEnabled(int id) const;
  bool IsChecked(int id) const;
  void SetChecked(int id, bool on);
  QString Caption(int textNumber) const;
  void resizeEvent(QResizeEvent* e) override;

  CJadrGraph* m_graph = nullptr;
  QWidget* m_progressFrame = nullptr;
  QLabel* m_progressCaption = nullptr;
  QProgressBar* m_progress = nullptr;

 private:
  ProbeKit::CAnalysis probe_;
  struct ResultSet {
    std::vector<double> freq, phase, gain, smoothGain, smoothPhase;
    // Entries of freq, phase and gain from here on are zero.
    int filled = 0;
    void Allocate(int n);
    // Zeroes freq, phase and gain from entry `from` on.
    void ClearFrom(int from);
  };
  // How one curve of a pair looks.
  struct CurveLook {
    COLORREF colour;
    int start, step;  // Y scale
    int visible, showXAxis, showYAxis;
  };
  // The members that hold a curve file's header numbers (of the result or of the comparison).
  struct HeaderFields {
    int *mark, *count;
    double *gainMax, *gainMin, *phaseMax, *phaseMin, *cutGain, *cutFreq;
  };
  // The Y scales of the phase and gain curves from their extremes.
  struct PairScale {
    int phaseStart, phaseStep, gainStart, gainStep;
  };
  PairScale ScaleOf(double phaseMin, double phaseMax, double gainMin, double gainMax) const;
  ResultSet& MainSet(int kind);
  ResultSet& CompareSet(int kind);
  const ResultSet& MainSet(int kind) const;
  double ReferenceLevel() const;  // -3 dB closed loop, 0 dB open loop
  void ShowSmoothScope(double phaseMin, double phaseMax, double gainMin, double gainMax, int count, COLORREF gainColour,
                       COLORREF phaseColour, ResultSet& set, int n, bool comparison);
  // The main result of `set` (its first m_nCount of `n` points) drawn once,
  // smoothed by the smoothing edit's ratio where that one is valid.
  void ShowResult(ResultSet& set, int n);
  // The values a pair of `points` curve points shows for smoothing `ratio`:
  // the result itself (ratio 0) or its smoothing into outGain/outPhase.
  // False when the ratio is out of range or the smoothing failed.
  bool SmoothedValues(int ratio, const double* freq, const double* phase, const double* gain, double* outGain,
                      double* outPhase, int points, const double*& shownPhase, const double*& shownGain) const;
  // Puts a fresh curve of name text `nameText` in place of any of that name,
  // with `points` values `y` over `freq`. `markCut`: the first point below
  // the reference level carries the stop mark and is the cut-off.
  void PlaceCurve(int nameText, int unitText, const CurveLook& look, const double* freq, const double* y, int points,
                  bool markCut);
  // After the curves are placed: Y origins fitted, layout, redraw.
  void FinishPlacing();
  // The first point of `gain` below the reference level as the cut-off
  // (nothing changes when none is); its index or -1.
  int TakeCutOff(const double* freq, const double* gain, int points);
  // A control of this page by id, looked up once and then kept.
  QWidget* Control(int id) const;
  bool LoadFileToData(const QString& path, const QString& title, int kind, bool comparison);
  QString ChooseFile(bool save, int titleText);
  // Rebuilds one curve with the scale of its extremes (smoothing).
  CJadrGraph* Plot() const { return m_graph; }

  ResultSet shortSet_, longSet_, shortCmp_, longCmp_;
  std::vector<std::vector<double>> openExtra_;  // outputs 2..7 of the open-loop analysis (not shown)
  mutable std::map<int, QPointer<QWidget>> controls_;
};
