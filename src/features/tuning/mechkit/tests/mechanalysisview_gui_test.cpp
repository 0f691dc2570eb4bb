// The result side of the mechanism analysis pages on a page of its own:
// results loaded from small curve files show the stop point of the closed
// and the open loop, the Y scales, smoothing by ratio and by the spin, the
// show/hide table of the two curves, comparisons (refused, shown,
// cancelled), saving as .msf in either case of the extension and as .bmp,
// counts above the capacity, and the classic test's rates. Leaves
// build/test-output/mechan-result.png and mechan-compare.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "mechkit/jadrgraph.h"
#include "mechkit/mechanalysisview.h"
#include "mechkit/mechcurvefile.h"
#include "probekit/probekit.h"
#include "textbank/lanservices.h"
#include "winui/ctrlid.h"
#include "winui/msgbox.h"

namespace {

// A page whose tests are as simple as can be: closed loop = the new closed
// loop (8192), open loop (20480).
class TestView : public CMechAnalysisView {
 public:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    BuildSharedControls(658, 367);
    SetSharedCaptions();
    return TRUE;
  }
  int CurrentKind() const override { return m_nRigType == 0 ? closedKind : kKindOpen; }
  int KindOfFileType(int type) const override { return type == 0 ? closedKind : kKindOpen; }
  void HeaderParams(int kind, int& para1, int& para2) const override {
    para1 = m_nAmplitude;
    para2 = kind == kKindOpen ? mechkit::kOpenLoopMark : m_nOffset;
  }
  void TakeLoadedParams(int, int para1, int para2) override {
    m_nAmplitude = para1;
    m_nOffset = para2;
  }
  void SetCurrRigType(int type) override { SetChecked(type == 0 ? kIdClosedLoop : kIdOpenLoop, true); }
  void RefuseComparison() override { ++refused; }
  void AfterResult() override { ++results; }

  using CMechAnalysisView::ControlText;
  using CMechAnalysisView::IsChecked;
  using CMechAnalysisView::SetChecked;
  using CMechAnalysisView::SetControlText;
  int closedKind = kKindNewClosed;
  int refused = 0;
  int results = 0;
};

QString Out(const QString& name) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QDir(ZELK_TEST_OUTPUT_DIR).filePath(name);
}

// A curve file of the gains and phases given, at 10, 20, 30 ... Hz.
QString CurveFile(const QTemporaryDir& dir, const QString& name, bool open, const std::vector<double>& gain,
                  std::vector<double> phase = {}, int count = -1) {
  const int n = static_cast<int>(gain.size());
  if (phase.empty()) phase.assign(gain.size(), -45.0);
  std::vector<double> freq(gain.size());
  for (int i = 0; i < n; ++i) freq[i] = 10.0 * (i + 1);
  mechkit::tagMechCurveHeader h;
  h.para1 = 300;
  h.para2 = open ? mechkit::kOpenLoopMark : 0;
  h.count = count < 0 ? n : count;
  h.gainMax = *std::max_element(gain.begin(), gain.end());
  h.gainMin = *std::min_element(gain.begin(), gain.end());
  h.phaseMax = *std::max_element(phase.begin(), phase.end());
  h.phaseMin = *std::min_element(phase.begin(), phase.end());
  const QString path = dir.filePath(name);
  // Rows beyond the arrays are never written: write the file by hand when
  // the count says more than there are rows.
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  QByteArray text = QByteArray::number(16000) + "\r\n" + QByteArray::number(h.para1) + "\r\n" +
                    QByteArray::number(h.para2) + "\r\n" + QByteArray::number(h.count) + "\r\n";
  for (double v : {h.gainMax, h.gainMin, h.phaseMax, h.phaseMin}) text += QByteArray::number(v, 'f', 6) + "\r\n";
  text += "0.000000\t0.000000\r\n";
  for (int i = 0; i < n; ++i)
    text += QByteArray::number(freq[i], 'f', 6) + "\t" + QByteArray::number(phase[i], 'f', 6) + "\t" +
            QByteArray::number(gain[i], 'f', 6) + "\r\n";
  f.write(text);
  return path;
}

// A recorded open-loop test: noise into a resonant plant (a two-pole
// filter), the excitation in the first block of 4096 samples, the
// response in the four others.
std::vector<double> OpenLoopRecord() {
  constexpr int kBlock = 4096;
  std::vector<double> out(static_cast<std::size_t>(CMechAnalysisView::kLongCapacity));
  unsigned seed = 7;
  double y1 = 0, y2 = 0;
  for (int i = 0; i < kBlock; ++i) {
    seed = seed * 1103515245u + 12345u;
    const double x = static_cast<double>(static_cast<int>((seed >> 16) & 0x7FFF) - 0x4000) / 8.0;
    const double y = 0.05 * x + 1.9 * y1 - 0.93 * y2;
    y2 = y1;
    y1 = y;
    out[static_cast<std::size_t>(i)] = x;
    for (int b = 1; b < 5; ++b) out[static_cast<std::size_t>(b * kBlock + i)] = std::round(y * (1.0 - 0.1 * b));
  }
  return out;
}

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CSingleton<ISysLanServices>::Instance()->LoadLanguageTexts();
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    CMechAnalysisView::SetFileChooser([this](QWidget*, bool, const QString&) { return chosen; });
    view.resize(1100, 640);
    ASSERT_TRUE(view.Create());
    view.show();
    view.SetControlText(CMechAnalysisView::kIdSmoothEdit, "0");
  }
  void TearDown() override {
    CMechAnalysisView::SetFileChooser(nullptr);
    CMessageBoxService::Instance()->Reset();
  }
  CJadrCurve* Gain() { return view.Graph()->GetCurve(LanText(CMechAnalysisView::kTextGainCurve)); }
  CJadrCurve* Phase() { return view.Graph()->GetCurve(LanText(CMechAnalysisView::kTextPhaseCurve)); }
  int StopIndex() {
    CJadrCurve* g = Gain();
    for (std::size_t i = 0; g && i < g->m_points.size(); ++i)
      if (g->m_points[i].stopMark) return static_cast<int>(i);
    return -1;
  }
  std::vector<int> Boxes() { return CMessageBoxService::Instance()->ShownTextNumbers(); }

  QTemporaryDir dir;
  TestView view;
  QString chosen;
};

}  // namespace

TEST_F(ViewTest, TheStopPointIsTheFirstGainBelowTheReferenceOfTheTestType) {
  struct Case {
    bool open;
    std::vector<double> gain;
    int stop;
    const char* cutGain;  // edit 1648 with the stop point shown
  };
  const Case cases[] = {
      {false, {2, 0, -2.9, -3.1, -5}, 3, "-3.1"},
      {true, {2, 0, -2.9, -3.1, -5}, 2, "-2.9"},
      {false, {2, 1}, -1, "0.0"},  // no point below: the cut-off the file holds stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stop);
    ASSERT_TRUE(view.LoadFile(CurveFile(dir, "stop.msf", c.open, c.gain), false));
    EXPECT_EQ(view.m_nRigType, c.open ? 1 : 0);
    EXPECT_EQ(StopIndex(), c.stop);
    view.SetChecked(CMechAnalysisView::kIdStopPoint, true);
    view.OnCheckShow();
    EXPECT_EQ(view.ControlText(CMechAnalysisView::kIdCutGain), QString(c.cutGain));
    EXPECT_TRUE(view.Graph()->m_bShowStopMark);
  }
}

TEST_F(ViewTest, YScalesFollowTheExtremes) {
  struct Case {
    double max, min;
    int divisions, step, start;
  };
  const Case cases[] = {{6.5, -38.2, 10, 10, -40}, {10, -175, 10, 20, -180}, {0, 0, 10, 10, -10}, {3, 2.5, 4, 10, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(CMechAnalysisView::YStep(c.max, c.min, c.divisions), c.step) << c.max << " " << c.min;
    EXPECT_EQ(CMechAnalysisView::YStart(c.min), c.start) << c.min;
  }
  // The curves carry them.
  ASSERT_TRUE(view.LoadFile(CurveFile(dir, "scale.msf", false, {6.5, -10, -38.2}, {10, -90, -175}), false));
  EXPECT_FLOAT_EQ(Gain()->m_fYStep, 10.0f);
  EXPECT_FLOAT_EQ(Phase()->m_fYStep, 20.0f);
}

TEST_F(ViewTest, SmoothingRatiosAndTheSpin) {
  std::vector<double> gain;
  for (int i = 0; i < 200; ++i) gain.push_back(i % 2 ? 6.0 : -6.0);  // a comb that smoothing flattens
  const QString path = CurveFile(dir, "smooth.msf", false, gain);
  struct Case {
    const char* ratio;
    bool smoothed;
  };
  const Case cases[] = {{"0", false}, {"1", true}, {"25", true}, {"26", false}, {"30", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    view.SetControlText(CMechAnalysisView::kIdSmoothEdit, c.ratio);
    ASSERT_TRUE(view.LoadFile(path, false));
    const float mid = Gain()->m_points[100].y;
    if (c.smoothed) EXPECT_LT(std::abs(mid), 5.9f);
    else EXPECT_FLOAT_EQ(std::abs(mid), 6.0f);
  }
  // The spin at 25 pressed up asks for 26: nothing is redrawn, the edit shows 25.
  view.SetControlText(CMechAnalysisView::kIdSmoothEdit, "0");
  ASSERT_TRUE(view.LoadFile(path, false));
  view.SetControlText(CMechAnalysisView::kIdSmoothEdit, "25");
  view.OnDeltaposSpinPh(+1);
  EXPECT_EQ(view.m_dSmoothRatio, 26.0);
  EXPECT_FLOAT_EQ(std::abs(Gain()->m_points[100].y), 6.0f);
  EXPECT_EQ(view.ControlText(CMechAnalysisView::kIdSmoothEdit), "25");
  view.OnDeltaposSpinPh(-1);  // 24 smooths
  EXPECT_LT(std::abs(Gain()->m_points[100].y), 5.9f);
  EXPECT_EQ(view.ControlText(CMechAnalysisView::kIdSmoothEdit), "24");
}

TEST_F(ViewTest, ShowAndHideTheCurves) {
  ASSERT_TRUE(view.LoadFile(CurveFile(dir, "show.msf", false, {1, -2, -4}), false));
  const QString hidden = LanText(CMechAnalysisView::kTextHidden);
  const QString shown = LanText(CMechAnalysisView::kTextShown);
  struct Step {
    int button;
    int gainVisible, phaseVisible, phaseXAxis;
    const QString* caption;
  };
  const Step steps[] = {
      {CMechAnalysisView::kIdGainShow, 0, 1, 1, &hidden},   // hide gain: the phase curve shows the X axis
      {CMechAnalysisView::kIdPhaseShow, 0, 0, 1, &hidden},  // hide phase: it keeps its X axis on
      {CMechAnalysisView::kIdGainShow, 1, 0, 0, &shown},    // show gain: the phase's X axis goes off
      {CMechAnalysisView::kIdPhaseShow, 1, 1, 0, &shown},
  };
  for (const Step& s : steps) {
    view.OnMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(s.button), BN_CLICKED), 0);
    EXPECT_EQ(Gain()->m_bVisible, s.gainVisible);
    EXPECT_EQ(Phase()->m_bVisible, s.phaseVisible);
    EXPECT_EQ(Phase()->m_bShowXAxis, s.phaseXAxis);
    EXPECT_EQ(view.ControlText(s.button), *s.caption);
    EXPECT_GT(Gain()->m_points.size(), 0u);  // a hidden curve keeps its points
  }
}

TEST_F(ViewTest, ComparisonsAreRefusedShownAndCancelled) {
  // No curves: text 10200 and nothing else.
  chosen = CurveFile(dir, "cmp-closed.msf", false, {3, 1, -1, -4, -8});
  view.OnBntWaveCompare();
  EXPECT_EQ(Boxes(), std::vector<int>{CMechAnalysisView::kTextNoCurves});
  EXPECT_EQ(view.Graph()->CurveCount(), 0);

  // An open-loop result refuses a closed-loop file.
  ASSERT_TRUE(view.LoadFile(CurveFile(dir, "main-open.msf", true, {5, 2, -1, -3}), false));
  view.OnBntWaveCompare();
  EXPECT_EQ(view.refused, 1);
  EXPECT_EQ(view.Graph()->CurveCount(), 2);
  view.OnBntCancelCmp();  // only the two main curves: nothing
  EXPECT_EQ(view.Graph()->CurveCount(), 2);

  // A closed-loop result takes it as the grey pair, and the cancel returns to the main pair.
  ASSERT_TRUE(view.LoadFile(CurveFile(dir, "main-closed.msf", false, {4, 2, 0, -2, -5, -9}), false));
  view.SetChecked(CMechAnalysisView::kIdStopPoint, true);
  view.OnBntWaveCompare();
  ASSERT_EQ(view.Graph()->CurveCount(), 4);
  const CJadrCurve* cmpGain = view.Graph()->GetCurve(LanText(CMechAnalysisView::kTextCmpGainCurve));
  ASSERT_NE(cmpGain, nullptr);
  EXPECT_EQ(cmpGain->m_crColor, CMechAnalysisView::kCompareColour);
  EXPECT_EQ(cmpGain->m_bShowYAxis, 0);
  EXPECT_EQ(view.m_nCmpCount, 5);
  EXPECT_FALSE(view.IsChecked(CMechAnalysisView::kIdStopPoint));
  view.OnCheckShow();  // with a comparison the box stays unchecked
  view.SetChecked(CMechAnalysisView::kIdStopPoint, true);
  view.OnCheckShow();
  EXPECT_FALSE(view.IsChecked(CMechAnalysisView::kIdStopPoint));
  view.Graph()->SetShowCoordinate(true);
  view.Graph()->UpdateLayout();
  QApplication::processEvents();
  EXPECT_TRUE(view.grab().save(Out("mechan-compare.png")));
  view.OnBntCancelCmp();
  EXPECT_EQ(view.Graph()->CurveCount(), 2);
  EXPECT_EQ(Gain()->m_points.size(), 6u);
}

TEST_F(ViewTest, SavingTakesMsfInEitherCaseAndBmpAndAsksBeforeReplacing) {
  ASSERT_TRUE(view.LoadFile(CurveFile(dir, "result.msf", false, {2, 0, -2.9, -3.1, -5}), false));
  struct Case {
    const char* name;
    bool written;
    const char* head;  // first bytes of the file
  };
  const Case cases[] = {{"a.msf", true, "16000\r\n300\r\n0\r\n5\r\n"},
                        {"b.MSF", true, "16000\r\n300\r\n0\r\n5\r\n"},
                        {"c.bmp", true, "BM"},
                        {"d.BMP", true, "BM"},
                        {"e.txt", false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    chosen = dir.filePath(c.name);
    view.OnBntSaveScopeData();
    QFile f(chosen);
    ASSERT_EQ(f.exists(), c.written);
    if (c.written) {
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_TRUE(f.readAll().startsWith(c.head));
    } else {
      EXPECT_EQ(Boxes(), std::vector<int>{CMechAnalysisView::kTextUnknownFileKind});
    }
  }
  // An existing file: No keeps it.
  chosen = dir.filePath("a.msf");
  QFile keep(chosen);
  ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
  keep.write("old");
  keep.close();
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->PushAnswer(IDNO);
  view.OnBntSaveScopeData();
  ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
  EXPECT_EQ(keep.readAll(), QByteArray("old"));
  EXPECT_EQ(Boxes(), std::vector<int>{CMechAnalysisView::kTextOverwrite});
}

TEST_F(ViewTest, ACountAboveTheCapacityIsLimitedWhenReadAndWhenSaved) {
  ASSERT_TRUE(
      view.LoadFile(CurveFile(dir, "big.msf", false, {1, 0, -1, -2, -3, -4, -5, -6, -7, -8}, {}, 30000), false));
  EXPECT_EQ(view.ResultCount(), CMechAnalysisView::kNewClosedCapacity);
  EXPECT_EQ(Gain()->m_points.size(), static_cast<std::size_t>(CMechAnalysisView::kNewClosedCapacity));
  ASSERT_TRUE(view.SaveResultTo(dir.filePath("big-saved.msf")));
  QFile f(dir.filePath("big-saved.msf"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().count('\n'), 9 + CMechAnalysisView::kNewClosedCapacity);
}

TEST_F(ViewTest, TheClassicTestAnalysesByItsRateAndRefusesOthers) {
  const std::pair<int, int> rates[] = {{4000, 1024},  {5000, 1024},  {6000, 2048}, {8000, 2048}, {10000, 4096},
                                       {12000, 4096}, {16000, 4096}, {7000, 0},    {0, 0}};
  for (const auto& [rate, n] : rates) EXPECT_EQ(CMechAnalysisView::ClassicSamplesForRate(rate), n) << rate;
  view.closedKind = CMechAnalysisView::kKindClassic;
  ASSERT_TRUE(view.LoadFile(CurveFile(dir, "classic.msf", false, {1, -1, -4}), false));
  ASSERT_EQ(view.Graph()->CurveCount(), 2);
  std::vector<double> samples(4096, 0.0);
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  EXPECT_FALSE(view.ComputeResult(CMechAnalysisView::kKindClassic, samples.data(), 7000.0));
  EXPECT_EQ(view.Graph()->CurveCount(), 0);  // no curves rather than the old ones
  EXPECT_EQ(Boxes(), std::vector<int>{CMechAnalysisView::kTextRateUnsupported});
}

TEST_F(ViewTest, AResultWithTheReadOutLeavesItsPicture) {
  std::vector<double> gain, phase;
  for (int i = 0; i < 300; ++i) {
    const double f = 10.0 * (i + 1);
    const double x = f / 600.0;
    gain.push_back(-20.0 * std::log10(std::sqrt((1 - x * x) * (1 - x * x) + 0.04 * x * x)) - 0.002 * f);
    phase.push_back(-std::atan2(0.2 * x, 1 - x * x) * 180.0 / M_PI);
  }
  ASSERT_TRUE(view.LoadFile(CurveFile(dir, "picture.msf", false, gain, phase), false));
  view.SetChecked(CMechAnalysisView::kIdStopPoint, true);
  view.OnCheckShow();
  view.OnBntShowCoordinate();
  EXPECT_TRUE(view.Graph()->m_bShowCoordinate);
  EXPECT_FALSE(view.ControlText(CMechAnalysisView::kIdCutFreq).isEmpty());
  QTest::mouseMove(view.Graph(), QPoint(view.Graph()->PixelX(*Gain(), 600.0f), 200));
  QApplication::processEvents();
  EXPECT_TRUE(view.grab().save(Out("mechan-result.png")));
}

TEST_F(ViewTest, AResultIsDrawnOnceSmoothedAndLeavesZerosPastItsCount) {
  const std::vector<double> record = OpenLoopRecord();
  view.m_nRigType = 1;
  view.SetControlText(CMechAnalysisView::kIdSmoothEdit, "12");
  ASSERT_TRUE(view.ComputeResult(CMechAnalysisView::kKindOpen, record.data(), 8000.0));
  const int n = view.ResultCount();
  ASSERT_GT(n, 100);
  ASSERT_EQ(view.Graph()->CurveCount(), 2);
  ASSERT_EQ(Gain()->m_points.size(), static_cast<std::size_t>(n)) << "each point placed once";
  ASSERT_EQ(Phase()->m_points.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(view.results, 1);
  // The curves show the smoothing of the result, the cut-off where it first falls below 0 dB.
  const double* freq = view.ResultFreq(CMechAnalysisView::kKindOpen);
  std::vector<double> gain(static_cast<std::size_t>(n)), phase(static_cast<std::size_t>(n));
  ASSERT_EQ(ProbeKit::smooth(freq, view.ResultGain(CMechAnalysisView::kKindOpen),
                             view.ResultPhase(CMechAnalysisView::kKindOpen), n, 12, gain.data(), phase.data()),
            0);
  int marks = 0;
  for (int i = 0; i < n; ++i) {
    const auto at = static_cast<std::size_t>(i);
    ASSERT_FLOAT_EQ(Gain()->m_points[at].y, static_cast<float>(gain[at])) << i;
    ASSERT_FLOAT_EQ(Phase()->m_points[at].y, static_cast<float>(phase[at])) << i;
    if (Gain()->m_points[at].stopMark) {
      ++marks;
      EXPECT_DOUBLE_EQ(view.CutFreq(), freq[i]);
      EXPECT_LT(gain[at], 0.0);
      if (i > 0) EXPECT_GE(gain[at - 1], 0.0);
    }
  }
  EXPECT_EQ(marks, 1);

  // A shorter result after it: past its count the arrays hold zeros, as after a first result.
  ASSERT_TRUE(view.LoadFile(CurveFile(dir, "short-open.msf", true, {5, 2, -1, -3}), false));
  ASSERT_EQ(view.ResultCount(), 4);
  for (int i = 4; i < n; ++i) {
    ASSERT_EQ(view.ResultFreq(CMechAnalysisView::kKindOpen)[i], 0.0) << i;
    ASSERT_EQ(view.ResultGain(CMechAnalysisView::kKindOpen)[i], 0.0) << i;
  }
  ASSERT_TRUE(view.ComputeResult(CMechAnalysisView::kKindOpen, record.data(), 8000.0));
  EXPECT_EQ(view.ResultCount(), n);
  // An analysis that fails (no rate) leaves no points and nothing of the one before.
  ASSERT_TRUE(view.ComputeResult(CMechAnalysisView::kKindOpen, record.data(), 0.0));
  EXPECT_EQ(view.ResultCount(), 0);
  EXPECT_TRUE(Gain()->m_points.empty());
  for (int i = 0; i < n; ++i) ASSERT_EQ(view.ResultFreq(CMechAnalysisView::kKindOpen)[i], 0.0) << i;
}

TEST_F(ViewTest, AComparisonLoadedAgainReplacesItsCurves) {
  // Unsmoothed (a ratio out of range) and smoothed: the grey pair holds the file's points once.
  for (const char* ratio : {"30", "3"}) {
    SCOPED_TRACE(ratio);
    view.SetControlText(CMechAnalysisView::kIdSmoothEdit, ratio);
    const QString path = CurveFile(dir, "again.msf", false, {4, 2, 0, -2, -5, -9});
    ASSERT_TRUE(view.LoadFile(path, false));
    view.OnMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(CMechAnalysisView::kIdGainShow), BN_CLICKED), 0);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(view.LoadFile(path, true));
    const CJadrCurve* cmpGain = view.Graph()->GetCurve(LanText(CMechAnalysisView::kTextCmpGainCurve));
    ASSERT_NE(cmpGain, nullptr);
    EXPECT_EQ(cmpGain->m_points.size(), 6u);
    EXPECT_EQ(cmpGain->m_bVisible, 0) << "the grey gain follows the hidden main gain";
    EXPECT_EQ(view.Graph()->CurveCount(), 4);
  }
}

TEST_F(ViewTest, AControlMadeAgainIsFoundAgain) {
  EXPECT_EQ(view.ControlText(CMechAnalysisView::kIdSmoothEdit), "0");
  delete GetDlgItem(&view, CMechAnalysisView::kIdSmoothEdit);
  auto* edit = new QLineEdit("7", &view);
  SetDlgCtrlID(edit, CMechAnalysisView::kIdSmoothEdit);
  EXPECT_EQ(view.ControlText(CMechAnalysisView::kIdSmoothEdit), "7");
  // A control given another id is no longer found under the old one.
  SetDlgCtrlID(edit, 4242);
  EXPECT_EQ(view.ControlText(CMechAnalysisView::kIdSmoothEdit), "");
  EXPECT_EQ(view.ControlText(4242), "7");
}
