// The rules of the wizard's pages as tables, on the simulated servo: the step
// rules and the step-3 bounds, the travel bound and its once-only message,
// limit-taking refusals, the run tracker's eighth failed read, the result
// dialog's rows and downloads, the monitor's refusals and rows, the
// self-adaptation judge and the jog button's edge cases.
#include <QSpinBox>

#include "linkhub/datasrvbase.h"
#include "usability/adjustprogressctrl.h"
#include "usability/funcrwedit.h"
#include "usability/usabilitymsgs.h"
#include "usabilityfixture.h"
#include "zelkcontrols/zelkbutton.h"

using namespace usabilitytest;

namespace {

class UsabilityPages : public UsabilityE2E {
 public:
  void SetUp() override {
    UsabilityE2E::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenWizard());
  }
  std::vector<QString> Texts() {
    std::vector<QString> out;
    for (const tagShownMessageBox& b : Boxes()) out.push_back(b.text);
    return out;
  }
  bool Shown(const QString& text) {
    const auto t = Texts();
    return std::find(t.begin(), t.end(), text) != t.end();
  }
  bool ShownNumber(int n) {
    const auto t = CMessageBoxService::Instance()->ShownTextNumbers();
    return std::find(t.begin(), t.end(), n) != t.end();
  }
  void SetRow(int row, int value) {
    jog().m_runList->topLevelItem(row)->setText(CListCtrlUsabilityJog::kValue, QString::number(value));
  }
  // A continuous run as the page shows it, without the drive moving.
  void ShowContinuousRun(int distance, int speed, int ramp, int wait) {
    jog().m_radioContinuous->setChecked(true);
    jog().m_btnRunForward->setEnabled(false);
    SetRow(0, distance);
    SetRow(1, speed);
    SetRow(2, ramp);
    SetRow(3, wait);
  }
};

TEST_F(UsabilityPages, StepThreeNeedsAContinuousRunWithinTheBounds) {
  struct Case {
    int distance, speed, ramp, wait, expected;
  };
  const Case cases[] = {
      {10000, 400, 100, 100, 0}, {9999, 400, 100, 100, -2},  {10000, 399, 100, 100, -2}, {10000, 400, 99, 100, -2},
      {10000, 400, 400, 100, 0}, {10000, 400, 401, 100, -2}, {10000, 400, 100, 99, -2},
  };
  for (const Case& c : cases) {
    ShowContinuousRun(c.distance, c.speed, c.ramp, c.wait);
    EXPECT_EQ(jog().CheckIfStep3(), c.expected) << c.distance << " " << c.speed << " " << c.ramp << " " << c.wait;
  }
  jog().m_radioSingle->setChecked(true);
  EXPECT_EQ(jog().CheckIfStep3(), -1);  // a single run
  jog().m_radioContinuous->setChecked(true);
  jog().m_btnRunForward->setEnabled(true);
  jog().m_btnRunReverse->setEnabled(true);
  EXPECT_EQ(jog().CheckIfStep3(), -1);  // no run
}

TEST_F(UsabilityPages, TheStepRules) {
  ASSERT_EQ(wizard->CurStep(), 1);
  struct Case {
    const char* name;
    std::function<void()> setup;
    int button;
    int expectedStep;
    const char* message;  // null: none
  };
  const Case cases[] = {
      {"previous in step 1 does nothing", [] {}, CTopUsibilityDlg::kPrev, 1, nullptr},
      {"step 1 to 3 is refused", [] {}, CTopUsibilityDlg::kStep3, 1, "The limit positions are not set yet."},
      {"equal limits keep step 1", [] {}, CTopUsibilityDlg::kNext, 1, "The limit positions are not set yet."},
      {"limits apart allow step 2",
       [this] {
         jog().m_editForward->setText("1000");
         jog().m_editReverse->setText("-1000");
       },
       CTopUsibilityDlg::kNext, 2, nullptr},
      {"step 3 without a continuous run", [] {}, CTopUsibilityDlg::kNext, 2,
       "The servo is not running continuously: self-adaptation cannot start."},
      {"step 3 with a short distance", [this] { ShowContinuousRun(5000, 400, 100, 100); }, CTopUsibilityDlg::kStep3, 2,
       nullptr},
      {"step 3 within the bounds", [this] { ShowContinuousRun(10000, 400, 100, 100); }, CTopUsibilityDlg::kNext, 3,
       nullptr},
      {"next in step 3 does nothing", [] {}, CTopUsibilityDlg::kNext, 3, nullptr},
      {"previous leaves step 3 for step 2", [] {}, CTopUsibilityDlg::kPrev, 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    ASSERT_NO_FATAL_FAILURE(c.setup());
    // One click: its command and its button-up message act once.
    SendMessage(HWND(wizard), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(c.button), BN_CLICKED), 0);
    SendMessage(HWND(wizard), WM_ZELK_BUTTON_UP, static_cast<WPARAM>(c.button), 0);
    EXPECT_EQ(wizard->CurStep(), c.expectedStep);
    if (c.message) {
      EXPECT_TRUE(Shown(QString::fromUtf8(c.message)));
      EXPECT_EQ(Boxes().size(), 1u);
    }
    if (std::string(c.name) == "step 3 with a short distance") {
      EXPECT_TRUE(Texts().size() == 1 &&
                  Texts()[0].startsWith(QStringLiteral("The conditions for self-adaptation are not met")));
    }
    const bool prevShown = GetDlgItem(wizard, CTopUsibilityDlg::kPrev)->isVisibleTo(wizard);
    const bool nextShown = GetDlgItem(wizard, CTopUsibilityDlg::kNext)->isVisibleTo(wizard);
    EXPECT_EQ(prevShown, wizard->CurStep() != 1);
    EXPECT_EQ(nextShown, wizard->CurStep() != 3);
  }
  // Leaving step 3 is refused while a self-adaptation runs.
  ShowContinuousRun(10000, 400, 100, 100);
  ASSERT_TRUE(wizard->RefeashToStep(3));
  gain().SetSelfAdaptType(1);
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  EXPECT_FALSE(wizard->RefeashToStep(2));
  EXPECT_TRUE(Shown(QStringLiteral("Self-adaptation is running. Please wait.")));
  gain().SetSelfAdaptType(0);
  EXPECT_TRUE(wizard->RefeashToStep(1));
}

// The help button, and the previous and next buttons once InitPrevNextBtn
// gives them the picture look, draw their pictures from the icon folder
// left of black text on a white face; the step rules keep the buttons'
// visibility.
class UsabilityPictures : public UsabilityE2E {
 public:
  void SetUp() override {
    // The process's CLogicManage keeps the program folder of the test that
    // made it: the wizard's pictures come from this test's folder.
    CSingleton<CLogicManage>::DeleteSingleton();
    UsabilityE2E::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenWizard());
  }
};

TEST_F(UsabilityPictures, TheWizardButtonsTakeTheirPictures) {
  ASSERT_EQ(wizard->CurStep(), 1);
  auto button = [this](int id) { return dynamic_cast<CZelkButton*>(GetDlgItem(wizard, id)); };
  for (int id : {CTopUsibilityDlg::kPrev, CTopUsibilityDlg::kNext}) {
    ASSERT_NE(button(id), nullptr);
    EXPECT_FALSE(button(id)->m_bUseBitmaps) << "the wizard itself keeps the page-button style";
    EXPECT_TRUE(button(id)->m_stateBitmap[SKIN_NORMAL].isNull());
  }
  wizard->InitPrevNextBtn();
  const QString icons = win::ProgramFolder() + "icon/";
  const struct {
    int id;
    const char* file;
  } cases[] = {{CTopUsibilityDlg::kHelp, "Usibility_help.bmp"},
               {CTopUsibilityDlg::kPrev, "Usibility_prev.bmp"},
               {CTopUsibilityDlg::kNext, "Usibility_next.bmp"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CZelkButton* b = button(c.id);
    const QImage picture = QImage(icons + c.file).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull()) << "the picture is installed";
    EXPECT_TRUE(b->m_bUseBitmaps);
    for (int state : {SKIN_NORMAL, SKIN_FOCUS, SKIN_PRESSED})
      EXPECT_EQ(b->m_stateBitmap[state].convertToFormat(QImage::Format_RGB32), picture) << "state " << state;
    EXPECT_TRUE(b->m_stateBitmap[SKIN_DISABLED].isNull());
    EXPECT_EQ(b->m_nShape, 1);
    EXPECT_EQ(b->m_nTextMode, 4);
    EXPECT_EQ(b->m_clrGradientFrom, 0xFFFFFFu);
    EXPECT_EQ(b->m_clrGradientTo, 0xFFFFFFu);
    EXPECT_EQ(b->m_skin.m_clrText[SKIN_NORMAL], 0u);
    EXPECT_EQ(b->m_clrRegular, 0u);
    // The picture is drawn left of the text.
    const QImage face = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
    bool drawn = false;
    for (int y = 0; y < face.height() && !drawn; ++y)
      for (int x = 0; x < face.width() / 2 && !drawn; ++x) drawn = face.pixel(x, y) == picture.pixel(8, 1);
    EXPECT_TRUE(drawn);
  }
  EXPECT_FALSE(button(CTopUsibilityDlg::kPrev)->isVisibleTo(wizard));
  EXPECT_TRUE(button(CTopUsibilityDlg::kNext)->isVisibleTo(wizard));
  EXPECT_TRUE(button(CTopUsibilityDlg::kHelp)->isVisibleTo(wizard));
}

TEST_F(UsabilityPages, TheTravelBoundStopsOnceAndItsMessageShowsOnce) {
  ASSERT_NO_FATAL_FAILURE(ServoOn());
  const QString overflow = QStringLiteral("The position lies beyond the 1000 rev limit");
  auto report = [&](int p) { SendMessage(HWND(&jog()), WM_RECEIVE_JOG_DATA, PackJogData(p, 0), 1); };
  auto count = [&] {
    int n = 0;
    for (const QString& t : Texts()) n += t.startsWith(overflow) ? 1 : 0;
    return n;
  };
  report(CUsabilityJog::kTravelBound - 1);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(jog().MotionState(), CUsabilityJog::State::On);
  report(CUsabilityJog::kTravelBound);  // the bound itself is beyond
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(jog().MotionState(), CUsabilityJog::State::Off);
  EXPECT_FALSE(servo->JogAxis().enabled);
  report(-CUsabilityJog::kTravelBound);
  EXPECT_EQ(count(), 1);  // once until an in-range position
  report(0);
  report(-CUsabilityJog::kTravelBound - 5);
  EXPECT_EQ(count(), 2);
}

TEST_F(UsabilityPages, LimitsAreTakenInTheirOrderOnly) {
  ASSERT_NO_FATAL_FAILURE(ServoOn());
  // The axis stands at 0: a forward limit below a taken reverse limit is refused.
  jog().m_bNegativeLimitSet = true;
  jog().m_editReverse->setText("100");
  SendMessage(HWND(&jog()), WM_STOP_RECV_WRITE, 0, 1);
  EXPECT_TRUE(ShownNumber(10019));
  EXPECT_FALSE(jog().m_bPlusLimitSet);
  jog().m_editReverse->setText("-100");
  SendMessage(HWND(&jog()), WM_STOP_RECV_WRITE, 0, 1);
  EXPECT_TRUE(jog().m_bPlusLimitSet);
  // A reverse limit above a taken forward limit is refused.
  jog().m_editForward->setText("-50");
  SendMessage(HWND(&jog()), WM_STOP_RECV_WRITE, 0, 2);
  EXPECT_TRUE(Shown(QStringLiteral("The reverse limit must not lie above the forward limit.")));
  // A jog whose position could not be read takes no limit.
  jog().m_bNegativeLimitSet = false;
  SendMessage(HWND(&jog()), WM_STOP_RECV_WRITE, kJogReadFailed, 2);
  EXPECT_FALSE(jog().m_bNegativeLimitSet);
}

TEST_F(UsabilityPages, TheEighthFailedReadOfARunSwitchesTheServoOff) {
  // A refused read holds the line until the service gives up on it: the
  // keep-alive may starve meanwhile, so the drive's watchdog is set long here.
  servo->SetJogWatchdogSeconds(60);
  ASSERT_NO_FATAL_FAILURE(ServoOn());
  ASSERT_NO_FATAL_FAILURE(ToStep2());
  ASSERT_NO_FATAL_FAILURE(StartContinuousRun());
  // Seven failed reads in a row: the run goes on.
  servo->RefuseReadsOf(jr::kPosition, drivesim::kServoErrorAddress, 7);
  ASSERT_TRUE(WaitFor([&] { return servo->ReadRefusalsLeft(jr::kPosition) == 0; }, 15000));
  const QString shown = jog().m_editCurrent->text();
  ASSERT_TRUE(WaitFor([&] { return jog().m_editCurrent->text() != shown; }));
  EXPECT_EQ(jog().MotionState(), CUsabilityJog::State::Running);
  // For good: the eighth failure ends the run and the servo, even with the
  // servo-off writes refused.
  servo->RefuseWritesTo(jr::kEnable, drivesim::kServoErrorParameter);
  servo->RefuseReadsOf(jr::kPosition, drivesim::kServoErrorAddress, -1);
  ASSERT_TRUE(WaitFor([&] { return jog().MotionState() == CUsabilityJog::State::Off; }, 15000));
  EXPECT_TRUE(Shown(QStringLiteral("Reading the position failed; the link may be down. Run again.")));
  EXPECT_TRUE(ShownNumber(10059));  // the refused enable write is reported
  EXPECT_TRUE(KeepAliveStopped());
  // The command word 40 of the servo off still stopped the axis.
  EXPECT_TRUE(AtRestWithin(kMarginSeconds));
  EXPECT_FALSE(servo->JogAxis().enabled);
  EXPECT_TRUE(WaitFor([&] { return jog().WorkersIdle(); }));
}

TEST_F(UsabilityPages, TheResultDialogListsAndDownloadsByResultCode) {
  // Drive values and the old values read before the run.
  struct Gain {
    const char* key;
    WORD address;
    int oldValue;
    int newValue;
  };
  const Gain gains[] = {{"JOG_66", 0x0705, 79, 60},   {"JOG_67", 0x0800, 250, 300}, {"JOG_68", 0x0801, 3183, 3183},
                        {"JOG_69", 0x0802, 400, 500}, {"JOG_70", 0x0803, 400, 450}, {"JOG_71", 0x0804, 2000, 1800},
                        {"JOG_72", 0x0805, 640, 750}, {"JOG_73", 0x0808, 1, 1},     {"JOG_74", 0x0809, 0, 2},
                        {"JOG_43", 0x080F, 100, 100}, {"JOG_75", 0x0813, 0, 500},   {"JOG_55", 0x0920, 0, 0},
                        {"JOG_56", 0x0921, 0, 40},    {"JOG_57", 0x0922, 0, 35}};
  struct Case {
    int code;
    std::vector<QString> rows;
  };
  const Case cases[] = {
      {0, {"H0705", "H0800", "H0802", "H0809"}},
      {1, {"H0705", "H0800", "H0802", "H0809"}},
      {2, {"H0705", "H0800", "H0802", "H0809", "H0933", "H0934"}},
      {3, {"H0705", "H0800", "H0802", "H0803", "H0804", "H0805", "H0809", "H0819"}},
      {4, {"H0705", "H0800", "H0802", "H0803", "H0804", "H0805", "H0809", "H0819", "H0933", "H0934"}},
      {5, {}},
      {7, {}},
  };
  // The estimates read for the last four rows (JOG_54 -> JOG_43 ...).
  ASSERT_NO_FATAL_FAILURE(Set(jr::kInertiaEstimate, 100));
  ASSERT_NO_FATAL_FAILURE(Set(jr::kGravityEstimate, 0));
  ASSERT_NO_FATAL_FAILURE(Set(jr::kForwardEstimate, 40));
  ASSERT_NO_FATAL_FAILURE(Set(jr::kReverseEstimate, 35));
  ASSERT_NO_FATAL_FAILURE(Set(0x2F13, 321));  // positioning time
  ASSERT_NO_FATAL_FAILURE(Set(0x2F14, 0));    // vibration 0 shows "0"
  ASSERT_NO_FATAL_FAILURE(Set(0x2F15, 123));  // load rate 12.3 %
  ASSERT_NO_FATAL_FAILURE(Set(0x2F16, 7));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::vector<StruSuccFunc> records;
    for (const Gain& g : gains) {
      records.push_back(StruSuccFunc{g.key, g.oldValue, 0, 0, true});
      ASSERT_NO_FATAL_FAILURE(Set(g.address, g.newValue));
    }
    TuningDialog host(kServo);
    CSelfAdaptSuccessDlg dlg(c.code, &records, &host);
    dlg.SetPassPauseMs(5);
    dlg.Create();
    std::vector<QString> rows;
    for (int i = 0; i < dlg.m_list->topLevelItemCount(); ++i) rows.push_back(dlg.m_list->topLevelItem(i)->text(0));
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(dlg.m_staticPosTime->text(), "321 ms");
    EXPECT_EQ(dlg.m_staticVibration->text(), "0");
    EXPECT_EQ(dlg.m_staticLoadRate->text(), "12.3 %");
    if (c.code == 4) {
      dlg.grab().save(OutputPath("usability-result-table.png"));
      // Keep: every changed value as value + 1, then the value.
      servo->WriteLog().Clear();
      dlg.OnOK();
      const auto log = servo->WriteLog().Entries();
      ASSERT_EQ(log.size(), 2 * c.rows.size());
      EXPECT_EQ(log[0].address, 0x0705);
      EXPECT_EQ(log[0].value, 61);
      EXPECT_EQ(log[c.rows.size()].value, 60);
      EXPECT_EQ(dlg.m_progress->maximum(), static_cast<int>(2 * c.rows.size()));
      // Restore: the old values, except one that was never read.
      records[1].oldRead = false;  // JOG_67
      servo->WriteLog().Clear();
      dlg.OnCancel();
      EXPECT_EQ(servo->WriteLog().EntriesOf(0x0705).back().value, 79);
      EXPECT_TRUE(servo->WriteLog().EntriesOf(0x0800).empty());
      // A download the drive refuses is shown and keeps the dialog open.
      dlg.show();
      servo->RefuseWritesTo(0x0705, drivesim::kServoErrorParameter);
      CMessageBoxService::Instance()->Reset();
      CMessageBoxService::Instance()->SetScripted(true);
      dlg.OnOK();
      EXPECT_TRUE(dlg.isVisible());
      EXPECT_TRUE(ShownNumber(43202));
      servo->RefuseWritesTo(0x0705, 0);
    }
    if (c.rows.empty()) {
      servo->WriteLog().Clear();
      dlg.OnOK();
      dlg.OnCancel();
      EXPECT_TRUE(servo->WriteLog().Entries().empty());
    }
  }
}

TEST_F(UsabilityPages, TheMonitorRefusesAndNumbersItsRows) {
  struct Refusal {
    const char* count;
    int run, type;
    int text;
  };
  const Refusal refusals[] = {
      {"0", 1, 1, 10136}, {"", 1, 1, 10136}, {"abc", 1, 1, 10136}, {"3", 0, 1, 10138}, {"3", 1, 0, 10138}};
  for (const Refusal& r : refusals) {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    ASSERT_NO_FATAL_FAILURE(Set(jr::kRun, r.run));
    ASSERT_NO_FATAL_FAILURE(Set(jr::kRunType, r.type));
    gain().m_editMonitorCount->setText(r.count);
    gain().MonitorStar();
    EXPECT_TRUE(ShownNumber(r.text)) << r.count;
    EXPECT_FALSE(gain().MonitorRunning());
  }
  // Rows as they come: numbered, overshoot 65535 shown as -1, stop after the count.
  ASSERT_NO_FATAL_FAILURE(Set(jr::kRun, 0));
  gain().m_IsMonitorStarBtnState = false;
  gain().m_runNum = 2;
  SendMessage(HWND(&gain()), WM_SHOW_FOUR_DATA, PackFourData(410, 3, 250, 65535), 5 << 1);
  SendMessage(HWND(&gain()), WM_SHOW_FOUR_DATA, PackFourData(405, 0, 248, 2), 6 << 1);
  ASSERT_EQ(gain().m_monitorList->topLevelItemCount(), 2);
  EXPECT_EQ(gain().m_monitorList->topLevelItem(0)->text(0), "1");
  EXPECT_EQ(gain().m_monitorList->topLevelItem(0)->text(4), "-1");
  EXPECT_EQ(gain().m_monitorList->topLevelItem(1)->text(0), "2");
  EXPECT_FALSE(gain().MonitorRunning());  // stopped by itself after the second row
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  SendMessage(HWND(&gain()), WM_SHOW_FOUR_DATA, 0, 1);
  EXPECT_TRUE(ShownNumber(10106));
}

TEST_F(UsabilityPages, TheJudgeReadsTheStateBits) {
  struct Case {
    int state;      // H2F-05
    int stateWord;  // H2F-28 when asked
    bool ends;
    bool result;
    const char* message;
  };
  const Case cases[] = {
      {0, 0x8000, false, false, nullptr},
      {0x40 | (4 << 3), 0x8000, true, true, nullptr},
      {0x80 | 1, 0x8000, true, false,
       "Self-adaptation failed: the inertia is not stable. Tune the parameters by hand."},
      {0x80, 0x8000, true, false, nullptr},  // 10: on, no message
      {0x80, 0x4000, true, false,
       "Self-adaptation failed: the servo is off or has a fault. Start the adaptation again."},
      {0xC0, 0x4000, true, false,
       "Self-adaptation failed: the servo is off or has a fault. Start the adaptation again."},  // both bits: a failure
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    servo->SetRegister(0x2F1C, static_cast<WORD>(c.stateWord));
    ASSERT_NO_FATAL_FAILURE(Set(jr::kAdaptState, c.state));
    const CSelfAdaptSuccessDlg* before = gain().ResultDlg();
    gain().SetSelfAdaptType(1);
    gain().JudgeSelfAdapt();
    EXPECT_EQ(gain().GetSelfAdaptType() == 0, c.ends);
    EXPECT_EQ(gain().ResultDlg() != before && gain().ResultDlg()->isVisible(), c.result);
    if (c.result) {
      EXPECT_EQ(gain().ResultDlg()->m_nResultCode, 4);
    }
    if (c.message) {
      EXPECT_TRUE(Shown(QString::fromUtf8(c.message)));
    } else {
      EXPECT_TRUE(Boxes().empty());
    }
    gain().SetSelfAdaptType(0);
  }
}

TEST_F(UsabilityPages, TheJogButtonsEdgeCases) {
  ASSERT_NO_FATAL_FAILURE(ServoOn());
  CUsabilityJogButton idle("x", &jog());
  EXPECT_FALSE(idle.Press());  // no direction: nothing written
  // A deceleration time of 0 ends the follow at once after the release.
  jog().m_jogList->topLevelItem(1)->setText(CListCtrlUsabilityJog::kValue, "0");
  ASSERT_NO_FATAL_FAILURE(Hold(jog().m_jogForward, 50));
  QTest::mouseRelease(jog().m_jogForward, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return jog().WorkersIdle(); }));
  // The follow on an injected clock: it ends once the deceleration time and
  // 0.1 s have passed on that clock, whatever the wall clock says.
  jog().m_jogList->topLevelItem(1)->setText(CListCtrlUsabilityJog::kValue, "1000");
  std::atomic<double> fake{100.0};
  jog().m_jogForward->SetClock([&] { return fake.load(); });
  ASSERT_NO_FATAL_FAILURE(Hold(jog().m_jogForward, 50));
  QTest::mouseRelease(jog().m_jogForward, Qt::LeftButton);
  const double until = Now() + 0.2;
  WaitFor([&] { return Now() > until; });
  EXPECT_TRUE(jog().m_jogForward->WorkerRunning());  // 0 s passed on its clock
  fake = 101.2;                                      // 1.0 s + 0.1 s passed
  EXPECT_TRUE(WaitFor([&] { return !jog().m_jogForward->WorkerRunning(); }));
  // A press while the page's keep-alive write has the line: the polling waits
  // for the write instead of taking it for a failed read, and the jog goes on.
  ASSERT_TRUE(WaitFor([&] { return !jog().m_jogForward->Jogging() && jog().WorkersIdle(); }));
  jog().m_jogForward->SetClock(Now);
  keys->m_nHeartBeat = 1;
  QTest::mousePress(jog().m_jogForward, Qt::LeftButton);
  ASSERT_TRUE(jog().m_jogForward->Jogging());
  // No events meanwhile, so no keep-alive tick ends the write.
  const double spinEnd = Now() + 5.0;
  while (servo->JogAxis().speedRpm != kJogSpeedRpm && Now() < spinEnd) std::this_thread::yield();
  keys->m_nHeartBeat = 0;
  const QString shown = jog().m_editCurrent->text();
  EXPECT_TRUE(WaitFor([&] { return jog().m_editCurrent->text() != shown; }));
  EXPECT_TRUE(jog().m_jogForward->Jogging());
  QTest::mouseRelease(jog().m_jogForward, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return jog().WorkersIdle(); }));
  // A position read failing while held ends the jog and takes no limit.
  jog().m_bPlusLimitSet = false;
  servo->RefuseReadsOf(jr::kPosition, drivesim::kServoErrorAddress, -1);
  QTest::mousePress(jog().m_jogForward, Qt::LeftButton);
  // Ten attempts of a read the drive refuses, each held to its time-out.
  ASSERT_TRUE(WaitFor([&] { return !jog().m_jogForward->Jogging(); }, 15000));
  EXPECT_TRUE(AtRestWithin(1.0));
  EXPECT_FALSE(jog().m_bPlusLimitSet);
  servo->RefuseReadsOf(jr::kPosition, 0);
  QTest::mouseRelease(jog().m_jogForward, Qt::LeftButton);
}

}  // namespace

namespace {

// The rigidity group's own read and write of the rigidity level, its label and
// arrow: hidden on the page, their commands act on the level alone.
TEST_F(UsabilityPages, TheRigidityLevelsOwnButtonsAreHiddenAndActOnTheLevelAlone) {
  constexpr WORD kRigidityAddress = 0x0901;  // JOG_34 in the sample key file
  auto command = [&](int id) {
    SendMessage(HWND(&gain()), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
  };
  auto fresh = [] {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  };
  for (int id : {CAdjustmentDlg::kGxsdDjRead, CAdjustmentDlg::kGxsdDjWrite, CAdjustmentDlg::kRigidityUpLabel,
                 CAdjustmentDlg::kRigidityUpPicture}) {
    QWidget* w = GetDlgItem(&gain(), id);
    ASSERT_NE(w, nullptr) << id;
    EXPECT_FALSE(w->isVisibleTo(&gain())) << id;
  }
  // Read: the level and its bar.
  ASSERT_NO_FATAL_FAILURE(Set(kRigidityAddress, 12));
  command(CAdjustmentDlg::kGxsdDjRead);
  EXPECT_EQ(gain().m_editRigidity->text(), "12");
  ASSERT_TRUE(WaitFor([&] { return gain().m_bar->m_nCurrent == 12; }));
  // Write: the level only.
  servo->WriteLog().Clear();
  gain().m_editRigidity->setText("20");
  command(CAdjustmentDlg::kGxsdDjWrite);
  EXPECT_EQ(Drive(kRigidityAddress), 20);
  const auto writes = servo->WriteLog().Entries();
  EXPECT_TRUE(std::all_of(writes.begin(), writes.end(), [&](const auto& w) { return w.address == kRigidityAddress; }));
  ASSERT_TRUE(WaitFor([&] { return gain().m_bar->m_nCurrent == 20; }));
  // A level outside 0..31 is refused before any write; the bar stays.
  fresh();
  servo->WriteLog().Clear();
  gain().m_editRigidity->setText("32");
  command(CAdjustmentDlg::kGxsdDjWrite);
  EXPECT_TRUE(servo->WriteLog().EntriesOf(kRigidityAddress).empty());
  EXPECT_EQ(gain().m_editRigidity->text(), "20");  // the last good value again
  EXPECT_EQ(gain().m_bar->m_nCurrent, 20);
  // The drive refuses: each says so with its own message.
  fresh();
  servo->RefuseWritesTo(kRigidityAddress, drivesim::kServoErrorParameter);
  gain().m_editRigidity->setText("5");
  command(CAdjustmentDlg::kGxsdDjWrite);
  EXPECT_TRUE(ShownNumber(10126));
  EXPECT_EQ(Drive(kRigidityAddress), 20);
  servo->RefuseWritesTo(kRigidityAddress, 0);
  fresh();
  servo->RefuseReadsOf(kRigidityAddress, drivesim::kServoErrorAddress, -1);
  command(CAdjustmentDlg::kGxsdDjRead);
  EXPECT_TRUE(ShownNumber(10125));
  servo->RefuseReadsOf(kRigidityAddress, 0);
}

// The threshold's spin and edit show one value with its decimals: a typed
// value (written to the drive in tenths) moves the spin to the same text,
// and a turn of the spin by key shows its value in the edit.
TEST_F(UsabilityPages, TheThresholdSpinAndEditShowOneValue) {
  constexpr WORD kThresholdAddress = 0x2F30;  // H2F-48, JOG_59
  CAdjustmentDlg& g = gain();
  auto* spin = qobject_cast<QSpinBox*>(GetDlgItem(&g, CAdjustmentDlg::kThresholdSpin));
  ASSERT_NE(spin, nullptr);
  QLineEdit* edit = g.m_editThreshold;
  edit->selectAll();
  QTest::keyClicks(edit, "5");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(edit->text(), "5.0");
  EXPECT_EQ(spin->text(), "5.0") << "not the tenths (50)";
  EXPECT_EQ(Drive(kThresholdAddress), 50);
  spin->setFocus();
  QTest::keyClick(spin, Qt::Key_Up);
  EXPECT_EQ(spin->text(), "5.1");
  EXPECT_EQ(edit->text(), "5.1");
  QTest::keyClick(spin, Qt::Key_Down);
  QTest::keyClick(spin, Qt::Key_Down);
  EXPECT_EQ(spin->text(), "4.9");
  EXPECT_EQ(edit->text(), "4.9");
  EXPECT_EQ(Drive(kThresholdAddress), 50) << "the spin writes nothing";
  EXPECT_GE(spin->findChild<QLineEdit*>()->width(), spin->fontMetrics().horizontalAdvance(spin->text()))
      << "the value fits";
}

// The gain page's vibration threshold spin shows its position in tenths in
// the threshold edit without writing the drive; the load estimate's and the
// filter's units stand beside their values; the shown view's button is the
// smaller; the run state follows the page's data service.
TEST_F(UsabilityPages, TheGainPagesThresholdSpinUnitsViewButtonsAndRunState) {
  constexpr WORD kThresholdAddress = 0x2F30;  // H2F-48, JOG_59
  CAdjustmentDlg& g = gain();
  auto* spin = qobject_cast<QSpinBox*>(GetDlgItem(&g, CAdjustmentDlg::kThresholdSpin));
  ASSERT_NE(spin, nullptr);
  const std::size_t writes = servo->WriteLog().EntriesOf(kThresholdAddress).size();
  for (const auto& [pos, text] : {std::pair{455, "45.5"}, std::pair{1, "0.1"}, std::pair{1000, "100.0"}}) {
    spin->setValue(pos);
    EXPECT_EQ(g.m_editThreshold->text(), text) << pos;
  }
  EXPECT_EQ(servo->WriteLog().EntriesOf(kThresholdAddress).size(), writes) << "the spin writes nothing";

  const std::pair<int, const char*> units[] = {{1694, "%"},    {1695, "0.1%"}, {1696, "0.1%"},
                                               {1697, "0.1%"}, {1614, "(Hz)"}, {10019, "%"}};
  for (const auto& [id, unit] : units) {
    auto* label = qobject_cast<QLabel*>(GetDlgItem(&g, id));
    ASSERT_NE(label, nullptr) << id;
    EXPECT_EQ(label->text(), unit) << id;
    EXPECT_TRUE(label->isVisibleTo(&g)) << id << " belongs to the parameter view";
  }

  QWidget* para = GetDlgItem(&g, CAdjustmentDlg::kViewPara);
  QWidget* monitor = GetDlgItem(&g, CAdjustmentDlg::kViewMonitor);
  const QRect paraShown = para->geometry();
  const QRect monitorHidden = monitor->geometry();
  EXPECT_EQ(paraShown.bottom(), monitorHidden.bottom());
  EXPECT_EQ(paraShown.height() + 2, monitorHidden.height()) << "one pixel less, one more at the top";
  g.BtnClickViewPara(1);
  EXPECT_EQ(para->geometry(), paraShown.adjusted(-2, -2, 2, 0));
  EXPECT_EQ(monitor->geometry(), monitorHidden.adjusted(2, 2, -2, 0));
  EXPECT_FALSE(GetDlgItem(&g, 1694)->isVisibleTo(&g));
  g.BtnClickViewPara(0);
  EXPECT_EQ(para->geometry(), paraShown);
  EXPECT_EQ(monitor->geometry(), monitorHidden);

  ScriptBoxes();
  g.SetPrtcSvr(nullptr);
  EXPECT_EQ(g.CheckRunState(), -1);
  EXPECT_TRUE(Boxes().empty()) << "silent without a service";
  CDataSrvBase* srv = logic.GetIDeviceInterface()->CreateIGetDeviceInfo(kServo)->GetDataSrv(kServo);
  ASSERT_NE(srv, nullptr);
  g.SetPrtcSvr(srv);
  EXPECT_EQ(g.CheckRunState(), 0);
  GoOffline();
  EXPECT_EQ(g.CheckRunState(), -1);
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{CAdjustmentDlg::kTextNotConnected});
}

// The jog page's own downloads, checks and single writes, each seen on the
// drive: the rows in their order, the run word's answers, a refused write.
TEST_F(UsabilityPages, TheJogPagesOwnDownloadsChecksAndWritesReachTheDrive) {
  const auto setRow = [](CListCtrlUsabilityJog* list, int row, int v) {
    list->topLevelItem(row)->setText(CListCtrlUsabilityJog::kValue, QString::number(v));
  };
  setRow(jog().m_jogList, 0, 120);
  setRow(jog().m_jogList, 1, 80);
  const int run[] = {20000, 500, 150, 300, 90, 400, 25};
  for (int r = 0; r < 7; ++r) setRow(jog().m_runList, r, run[r]);
  servo->WriteLog().Clear();
  ASSERT_TRUE(jog().DownloadALLParameter());
  std::vector<WORD> order;
  for (const auto& w : servo->WriteLog().Entries()) {
    if (order.empty() || order.back() != w.address) order.push_back(w.address);
  }
  // Positioning rows 1, 2, 0 (32 bits), 3 .. 6, then the jog rows.
  EXPECT_EQ(order, (std::vector<WORD>{0x2F28, 0x2F29, 0x2F22, 0x2F23, 0x2F24, 0x2F25, 0x2F26, 0x2F27, 0x2F1E, 0x2F1F}));
  const std::pair<WORD, qint64> held[] = {{0x2F28, 500}, {0x2F29, 150}, {0x2F24, 300}, {0x2F25, 90},
                                          {0x2F26, 400}, {0x2F27, 25},  {0x2F1E, 120}, {0x2F1F, 80}};
  for (const auto& [address, v] : held) EXPECT_EQ(Drive(address), v) << std::hex << address;

  ScriptBoxes();
  servo->RefuseWritesTo(0x2F1F, drivesim::kServoErrorParameter);
  EXPECT_FALSE(jog().DownloadJogRunParameter());
  EXPECT_TRUE(ShownNumber(10062));
  servo->RefuseWritesTo(0x2F1F, 0);

  // The run word H2F-50: 1 passes; 0, 2 and 3 are told; another value is not.
  const struct {
    int word, result, text;
  } cases[] = {{1, 1, 0}, {0, 0, 10037}, {2, 0, 10066}, {3, 0, 10038}, {7, 0, 0}};
  for (const auto& c : cases) {
    ScriptBoxes();
    ASSERT_NO_FATAL_FAILURE(Set(0x2F32, c.word));
    EXPECT_EQ(jog().CheckH2F50(), c.result) << c.word;
    const auto shown = CMessageBoxService::Instance()->ShownTextNumbers();
    EXPECT_EQ(shown, c.text ? std::vector<int>{c.text} : std::vector<int>{}) << c.word;
  }

  servo->WriteLog().Clear();
  EXPECT_TRUE(jog().Start_H2F08());
  EXPECT_TRUE(jog().H2F12_ONE());
  EXPECT_TRUE(jog().H2F12_Zero());
  EXPECT_TRUE(jog().Clear2F08());
  std::vector<std::pair<WORD, WORD>> writes;
  for (const auto& w : servo->WriteLog().Entries()) writes.emplace_back(w.address, w.value);
  const std::vector<std::pair<WORD, WORD>> expected = {{0x2F08, 1}, {0x2F0C, 1}, {0x2F0C, 0}, {0x2F08, 0}};
  EXPECT_EQ(writes, expected);
}

}  // namespace
