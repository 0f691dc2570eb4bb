// The usability wizard against the simulated servo of the ServoBench sample:
// the motion-safety table (every exit path of a jog, a positioning run and a
// self-adaptation brings the axis to rest, stops the keep-alive and leaves no
// worker running), and the engineer's whole road: servo on, jog to both
// limits, a continuous run, self-adaptation kept, the motion monitor, servo
// off. Pictures go to build/test-output/usability-*.png, the drive's write log
// to usability-drive-writes.log.
#include <functional>

#include "linkhub/prtcmodbusrtu.h"
#include "usabilityfixture.h"

using namespace usabilitytest;

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);

// ---- motion safety ---------------------------------------------------------------------------

// Each exit path of a held jog: the jog ends at once (the axis at rest within
// its deceleration time plus a margin) and the polling worker ends; the paths
// that leave the page also switch the servo off and stop the keep-alive.
TEST_F(UsabilityE2E, EveryExitPathOfAJogStopsTheAxis) {
  struct Case {
    const char* name;
    std::function<void(UsabilityE2E&, CUsabilityJogButton*)> exit;
    bool servoOff;
    double restSeconds;  // the bound of coming to rest after the exit
  };
  const double decel = kJogSpeedRpm / 1000.0 * kJogRampMs / 1000.0;
  const Case cases[] = {
      {"release", [](UsabilityE2E&, CUsabilityJogButton* b) { QTest::mouseRelease(b, Qt::LeftButton); }, false, decel},
      {"focus loss",
       [](UsabilityE2E&, CUsabilityJogButton* b) {
         QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
         QApplication::sendEvent(b, &out);
       },
       false, decel},
      {"deactivation",
       [](UsabilityE2E&, CUsabilityJogButton* b) {
         QEvent e(QEvent::WindowDeactivate);
         QApplication::sendEvent(b->window(), &e);
       },
       false, decel},
      {"a dialog takes the mouse",
       [](UsabilityE2E&, CUsabilityJogButton*) {
         QDialog modal;
         modal.setWindowModality(Qt::ApplicationModal);
         modal.show();
         QApplication::processEvents();
         modal.hide();
       },
       false, decel},
      {"step change", [](UsabilityE2E& t, CUsabilityJogButton*) { t.wizard->RefeashToStep(2); }, false, decel},
      {"page hidden", [](UsabilityE2E& t, CUsabilityJogButton*) { t.wizard->hide(); }, true, decel},
      {"page closed",
       [](UsabilityE2E& t, CUsabilityJogButton*) {
         delete t.wizard;
         t.wizard = nullptr;
       },
       true, decel},
      {"link loss", [](UsabilityE2E& t, CUsabilityJogButton*) { t.GoOffline(); }, true, kWatchdogSeconds + decel},
      // The stop is refused twice (each refusal followed by the line's drain
      // for the reply guard), then the servo goes off.
      {"failed stop write",
       [](UsabilityE2E& t, CUsabilityJogButton* b) {
         t.servo->RefuseWritesTo(jr::kJog, drivesim::kServoErrorParameter);
         QTest::mouseRelease(b, Qt::LeftButton);
       },
       true, 2 * CDataSrvBase::kReplyGuardMs / 1000.0 + decel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!wizard) {
      ASSERT_NO_FATAL_FAILURE(OpenWizard());
    }
    if (logic.GetIDeviceInterface()->CreateIGetDeviceInfo(kServo)->GetDataSrv(kServo)->GetConnectState() == false) {
      ASSERT_EQ(logic.GetIDeviceInterface()->CreateISetDeviceInfo(kServo)->OpenConnect(kServo), 0);
    }
    servo->RefuseWritesTo(jr::kJog, 0);
    if (!wizard->isVisible()) wizard->show();
    if (wizard->CurStep() != 1) {
      ASSERT_TRUE(wizard->RefeashToStep(1));
    }
    if (jog().MotionState() == CUsabilityJog::State::Off) {
      ASSERT_NO_FATAL_FAILURE(ServoOn());
    }
    CUsabilityJogButton* b = jog().m_jogForward;
    ASSERT_NO_FATAL_FAILURE(Hold(b, 300));
    // The line may lag on a loaded machine: the jog is at speed before its exit.
    ASSERT_TRUE(WaitFor([&] { return servo->JogAxis().speedRpm == kJogSpeedRpm; }));
    const double t0 = servo->AxisTime();
    ASSERT_NO_FATAL_FAILURE(c.exit(*this, b));
    EXPECT_TRUE(AtRestWithin(c.restSeconds + kStopMarginSeconds, t0));
    if (wizard) {
      EXPECT_FALSE(b->Jogging());
      EXPECT_TRUE(WaitFor([&] { return jog().WorkersIdle(); }));
      EXPECT_EQ(jog().MotionState() == CUsabilityJog::State::Off, c.servoOff);
      if (c.servoOff) {
        EXPECT_TRUE(jog().m_btnOn->isEnabled());
        EXPECT_FALSE(jog().m_btnOff->isEnabled());
      }
    }
    if (c.servoOff) {
      EXPECT_TRUE(KeepAliveStopped());
      EXPECT_FALSE(servo->JogAxis().enabled);
    } else {
      EXPECT_TRUE(servo->JogAxis().enabled);
      QTest::mouseRelease(b, Qt::LeftButton);  // ends nothing more
    }
  }
}

// A stop the line holds up (the first stop write refused after a while, the
// second taken): the page follows the deceleration from the stop the drive
// took, so it shows the limit the drive recorded and the position where the
// axis came to rest.
TEST_F(UsabilityE2E, AJogFollowsTheDecelerationFromTheStopTheDriveTook) {
  ASSERT_NO_FATAL_FAILURE(OpenWizard());
  ASSERT_NO_FATAL_FAILURE(ServoOn());
  // The follow lasts the list's deceleration time plus 0.1 s; the refused
  // stop comes back after that, within its time-out.
  const int decelMs = jog().m_jogList->topLevelItem(1)->text(CListCtrlUsabilityJog::kValue).toInt();
  ASSERT_GT(decelMs, 0);
  ASSERT_LT(decelMs + 150, static_cast<int>(CUsabilityKeyMap::kTimeoutMs));
  ASSERT_NO_FATAL_FAILURE(Hold(jog().m_jogForward, 300));
  const std::size_t jogWrites = servo->Writes(jr::kJog).size();
  servo->RefuseWritesTo(jr::kJog, drivesim::kServoErrorParameter, 1);
  line.Faults().SetLateMs(decelMs + 150);
  line.Faults().SetOnlyFunction(kModbusWriteSingle);
  line.Faults().Set(drivesim::SimFault::LateReply, 1);
  QTest::mouseRelease(jog().m_jogForward, Qt::LeftButton);
  line.Faults().Set(drivesim::SimFault::None, 0);
  line.Faults().SetOnlyFunction(-1);
  ASSERT_TRUE(AtRestWithin(2.0));
  ASSERT_TRUE(WaitFor([&] { return jog().WorkersIdle(); }));
  QApplication::processEvents();
  // The drive refused the first stop and took the second.
  const std::vector<int> writes = servo->Writes(jr::kJog);
  EXPECT_EQ(std::vector<int>(writes.begin() + static_cast<std::ptrdiff_t>(jogWrites), writes.end()),
            std::vector<int>{0});
  EXPECT_FALSE(jog().m_jogForward->Jogging());
  EXPECT_EQ(jog().MotionState(), CUsabilityJog::State::On);
  EXPECT_EQ(jog().m_editForward->text().toLongLong(), Drive(jr::kForwardLimit));
  EXPECT_EQ(jog().m_editCurrent->text().toLongLong(), Drive(jr::kPosition));
}

// A run whose stop could not reach the drive (the link was lost) ends when
// the servo is switched on again, before the drive's watchdog has ended it:
// switching on never resumes a motion.
TEST_F(UsabilityE2E, SwitchingOnAfterALinkLossStopsARunTheDriveStillHolds) {
  servo->SetJogWatchdogSeconds(30);
  ASSERT_NO_FATAL_FAILURE(OpenWizard());
  ASSERT_NO_FATAL_FAILURE(ServoOn());
  ASSERT_NO_FATAL_FAILURE(ToStep2());
  ASSERT_NO_FATAL_FAILURE(StartContinuousRun());
  GoOffline();
  ASSERT_TRUE(WaitFor([&] { return jog().MotionState() == CUsabilityJog::State::Off; }));
  ASSERT_EQ(Drive(jr::kRun), 1);  // the stop could not be written
  ASSERT_TRUE(WaitFor([&] { return std::abs(servo->JogAxis().speedRpm) > 0; }));
  ASSERT_EQ(logic.GetIDeviceInterface()->CreateISetDeviceInfo(kServo)->OpenConnect(kServo), 0);
  ASSERT_NO_FATAL_FAILURE(ServoOn());
  EXPECT_EQ(Drive(jr::kRun), 0);
  EXPECT_TRUE(AtRestWithin(1.0));
  const int moves = servo->JogAxis().moves;
  EXPECT_FALSE(WaitFor([&] { return std::abs(servo->JogAxis().speedRpm) > 0; }, 500));
  EXPECT_EQ(servo->JogAxis().moves, moves);
  const auto run = servo->WriteLog().EntriesOf(jr::kRun);
  const auto enable = servo->WriteLog().EntriesOf(jr::kEnable);
  ASSERT_FALSE(run.empty());
  ASSERT_FALSE(enable.empty());
  EXPECT_LT(run.back().us, enable.back().us);  // stopped before the servo is enabled
}

// A positioning run and a self-adaptation are stopped before the servo goes
// off when the page leaves; a run whose stop is refused switches the servo off.
TEST_F(UsabilityE2E, RunsAndSelfAdaptationStopOnTheirExitPaths) {
  struct Case {
    const char* name;
    bool adapting;
    std::function<void(UsabilityE2E&)> exit;
    double restSeconds;
  };
  const double decel = 0.4 * 0.1 + 0.05;
  const Case cases[] = {
      {"pause", false, [](UsabilityE2E& t) { QTest::mouseClick(t.jog().m_btnPause, Qt::LeftButton); }, decel},
      {"page hidden", false, [](UsabilityE2E& t) { t.wizard->hide(); }, decel},
      {"link loss", false, [](UsabilityE2E& t) { t.GoOffline(); }, kWatchdogSeconds + decel},
      {"refused stop", false,
       [](UsabilityE2E& t) {
         t.servo->RefuseWritesTo(jr::kRun, drivesim::kServoErrorParameter);
         QTest::mouseClick(t.jog().m_btnPause, Qt::LeftButton);
       },
       decel},
      {"page closed while adapting", true,
       [](UsabilityE2E& t) {
         delete t.wizard;
         t.wizard = nullptr;
       },
       decel},
      {"host servo off while adapting", true, [](UsabilityE2E& t) { t.wizard->ServoEnableOff(); }, decel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    servo->RefuseWritesTo(jr::kRun, 0);
    delete wizard;
    wizard = nullptr;
    if (!logic.GetIDeviceInterface()->CreateIGetDeviceInfo(kServo)->GetDataSrv(kServo)->GetConnectState()) {
      ASSERT_EQ(logic.GetIDeviceInterface()->CreateISetDeviceInfo(kServo)->OpenConnect(kServo), 0);
    }
    ASSERT_NO_FATAL_FAILURE(OpenWizard());
    ASSERT_NO_FATAL_FAILURE(ServoOn());
    ASSERT_NO_FATAL_FAILURE(ToStep2());
    ASSERT_NO_FATAL_FAILURE(StartContinuousRun());
    if (c.adapting) {
      ASSERT_TRUE(wizard->RefeashToStep(3));
      wizard->ModePage().m_btnEnter->click();
      wizard->ModePage().m_btnWrite->click();
      ASSERT_EQ(wizard->MotionState(), CTopUsibilityDlg::Motion::Adapting);
      ASSERT_EQ(Drive(0x2F21), 1);  // H2F-33
    }
    const std::size_t adaptWrites = servo->WriteLog().EntriesOf(0x2F21).size();
    ASSERT_NO_FATAL_FAILURE(c.exit(*this));
    EXPECT_TRUE(AtRestWithin(c.restSeconds + kMarginSeconds));
    if (std::string(c.name) == "link loss") {
      // A continuous run rests between its moves: the drive's watchdog ends it.
      EXPECT_TRUE(WaitFor([&] { return !servo->JogAxis().enabled; },
                          static_cast<int>((kWatchdogSeconds + kMarginSeconds) * 1000)));
    }
    if (c.adapting) {
      const auto w = servo->WriteLog().EntriesOf(0x2F21);
      ASSERT_GT(w.size(), adaptWrites);
      const drivesim::tagLoggedWrite stop = w[adaptWrites];  // the first write after the exit
      EXPECT_EQ(stop.value, 0);
      // The adaptation stop comes before the servo's enable goes off.
      const auto enable = servo->WriteLog().EntriesOf(jr::kEnable);
      ASSERT_FALSE(enable.empty());
      EXPECT_EQ(enable.back().value, 0);
      EXPECT_LE(stop.us, enable.back().us);
      const auto run = servo->WriteLog().EntriesOf(jr::kRun);
      EXPECT_EQ(run.back().value, 0);
      EXPECT_LE(run.back().us, enable.back().us);
    }
    if (wizard) {
      EXPECT_TRUE(WaitFor([&] { return jog().WorkersIdle() && gain().WorkersIdle(); }));
      const bool off = std::string(c.name) != "pause";
      EXPECT_EQ(jog().MotionState() == CUsabilityJog::State::Off, off);
    }
    if (std::string(c.name) != "pause") {
      EXPECT_TRUE(KeepAliveStopped());
    }
  }
}

// The watchdog of the drive stops the axis after a link loss and the page does
// not switch the servo on again when the link returns.
TEST_F(UsabilityE2E, AfterALinkLossTheServoStaysOffUntilSwitchedOn) {
  ASSERT_NO_FATAL_FAILURE(OpenWizard());
  ASSERT_NO_FATAL_FAILURE(ServoOn());
  ASSERT_NO_FATAL_FAILURE(Hold(jog().m_jogForward, 200));
  GoOffline();
  ASSERT_TRUE(WaitFor([&] { return jog().MotionState() == CUsabilityJog::State::Off; }));
  EXPECT_TRUE(AtRestWithin(kWatchdogSeconds + kMarginSeconds));
  EXPECT_TRUE(servo->JogAxis().tripped);
  ASSERT_EQ(logic.GetIDeviceInterface()->CreateISetDeviceInfo(kServo)->OpenConnect(kServo), 0);
  EXPECT_TRUE(KeepAliveStopped());
  EXPECT_FALSE(servo->JogAxis().enabled);
  EXPECT_EQ(wizard->CurStep(), 1);
  const auto shown = CMessageBoxService::Instance()->ShownTextNumbers();
  EXPECT_NE(std::find(shown.begin(), shown.end(), 43200), shown.end());
  ASSERT_NO_FATAL_FAILURE(ServoOn());  // the engineer's own switch-on works again
}

// Every close of the jog page, whatever the page believes of the servo,
// stops what moves and then writes JOG_9 = 40, JOG_11 = 0, JOG_21 = 1 in
// that order: a held jog, a run, and a run the drive still holds after a
// link loss that left the page believing the servo off. The first stop
// reaches the drive behind at most the pass of reads the line carried at the
// close, the axis comes to rest, and no keep-alive or enable follows.
TEST_F(UsabilityE2E, EveryCloseWritesTheServoOffInItsOrder) {
  servo->SetJogWatchdogSeconds(30);  // only the close may stop the axis here
  struct Case {
    const char* name;
    std::function<void(UsabilityE2E&)> start;  // leaves the axis moving
    std::function<void(UsabilityE2E&)> close;
    WORD firstStop;  // the register of the first stopping write
  };
  const auto deleteWizard = [](UsabilityE2E& t) {
    delete t.wizard;
    t.wizard = nullptr;
  };
  const Case cases[] = {
      {"page closed while jogging", [](UsabilityE2E& t) { ASSERT_NO_FATAL_FAILURE(t.Hold(t.jog().m_jogForward, 200)); },
       deleteWizard, jr::kJog},
      {"WM_CLOSE during a run",
       [](UsabilityE2E& t) {
         ASSERT_NO_FATAL_FAILURE(t.ToStep2());
         ASSERT_NO_FATAL_FAILURE(t.StartContinuousRun());
       },
       [](UsabilityE2E& t) { SendMessage(HWND(&t.jog()), WM_CLOSE, 0, 0); }, jr::kRun},
      {"page closed while the drive runs on after a link loss",
       [](UsabilityE2E& t) {
         ASSERT_NO_FATAL_FAILURE(t.ToStep2());
         ASSERT_NO_FATAL_FAILURE(t.StartContinuousRun());
         t.GoOffline();
         ASSERT_TRUE(WaitFor([&] { return t.jog().MotionState() == CUsabilityJog::State::Off; }));
         ASSERT_EQ(t.logic.GetIDeviceInterface()->CreateISetDeviceInfo(kServo)->OpenConnect(kServo), 0);
         ASSERT_TRUE(WaitFor([&] { return std::abs(t.servo->JogAxis().speedRpm) > 0; }));
       },
       deleteWizard, jr::kCommand},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!wizard) {
      ASSERT_NO_FATAL_FAILURE(OpenWizard());
    }
    ASSERT_NO_FATAL_FAILURE(ServoOn());
    ASSERT_NO_FATAL_FAILURE(c.start(*this));
    ASSERT_TRUE(WaitFor([&] { return std::abs(servo->JogAxis().speedRpm) > 0; }));
    servo->WriteLog().Clear();
    const double logStart = servo->AxisTime();  // the drive's time the write log counts from
    const std::size_t requestsAtClose = line.Responder().RequestLog().Entries().size();
    ASSERT_NO_FATAL_FAILURE(c.close(*this));
    // The drive's own access word (written after a reconnect) is no command.
    std::vector<drivesim::tagLoggedWrite> writes;
    for (const drivesim::tagLoggedWrite& w : servo->WriteLog().Entries())
      if (w.address != drivesim::kServoUnlockRegister) writes.push_back(w);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front().address, c.firstStop);
    // At rest within a second of the drive's time from when it took the stop.
    EXPECT_TRUE(AtRestWithin(1.0, logStart + static_cast<double>(writes.front().us) / 1e6));
    // The stop waits behind at most what the line carried when the page
    // closed (a worker's pass of reads, each request bounded by its
    // time-out): judged by the order of the drive's requests, not by a
    // loaded machine's clock.
    EXPECT_TRUE(simclient::AtMostOnePassOfReadsBefore(line.Responder().RequestLog(), requestsAtClose, c.firstStop,
                                                      [](WORD) { return true; }));
    // The close's three writes, in the close's order.
    std::vector<std::pair<WORD, WORD>> servoOff;
    for (const drivesim::tagLoggedWrite& w : writes)
      if (w.address == jr::kCommand || w.address == jr::kEnable || w.address == jr::kLimitReset)
        servoOff.emplace_back(w.address, w.value);
    const std::vector<std::pair<WORD, WORD>> expected = {{jr::kCommand, 40}, {jr::kEnable, 0}, {jr::kLimitReset, 1}};
    EXPECT_EQ(servoOff, expected);
    EXPECT_FALSE(servo->JogAxis().enabled);
    EXPECT_TRUE(KeepAliveStopped());
    for (const drivesim::tagLoggedWrite& w : servo->WriteLog().Entries()) {
      EXPECT_FALSE(w.address == jr::kEnable && w.value == 1) << "an enable after the close";
      EXPECT_FALSE((w.address == jr::kRun || w.address == jr::kJog) && w.value != 0) << "a start after the close";
    }
    if (wizard) {
      EXPECT_EQ(jog().MotionState(), CUsabilityJog::State::Off);
      delete wizard;  // the next case opens the page anew
      wizard = nullptr;
    }
  }
}

// ---- the engineer's road ---------------------------------------------------------------------------

TEST_F(UsabilityE2E, JogLimitsRunSelfAdaptationAndMonitor) {
  ASSERT_NO_FATAL_FAILURE(OpenWizard());
  ASSERT_NO_FATAL_FAILURE(ServoOn());
  // Forward past 32000 units and reverse past -25000 (at 300 rpm about 0.7 s
  // and 1.4 s of motion; held until the drive is there, however loaded the
  // machine): the limits the drive recorded show.
  const auto holdUntil = [&](CUsabilityJogButton* b, const std::function<bool(qint64)>& there) {
    QTest::mousePress(b, Qt::LeftButton);
    ASSERT_TRUE(b->Jogging());
    ASSERT_TRUE(WaitFor([&] { return there(Drive(jr::kPosition)); })) << Drive(jr::kPosition);
  };
  holdUntil(jog().m_jogForward, [](qint64 at) { return at > 32000; });
  jog().grab().save(OutputPath("usability-step1-jogging.png"));
  QTest::mouseRelease(jog().m_jogForward, Qt::LeftButton);
  ASSERT_TRUE(AtRestWithin(1.0));
  ASSERT_TRUE(WaitFor([&] { return jog().WorkersIdle(); }));
  QApplication::processEvents();
  const qint64 forwardLimit = Drive(jr::kForwardLimit);
  EXPECT_GT(forwardLimit, 30000);  // 300 rpm for 0.7 s is 35000 units
  EXPECT_EQ(jog().m_editForward->text().toLongLong(), forwardLimit);
  EXPECT_TRUE(jog().m_bPlusLimitSet);
  holdUntil(jog().m_jogReverse, [](qint64 at) { return at < -25000; });
  QTest::mouseRelease(jog().m_jogReverse, Qt::LeftButton);
  ASSERT_TRUE(AtRestWithin(1.0));
  ASSERT_TRUE(WaitFor([&] { return jog().WorkersIdle(); }));
  QApplication::processEvents();
  const qint64 reverseLimit = Drive(jr::kReverseLimit);
  EXPECT_LT(reverseLimit, -20000);
  EXPECT_EQ(jog().m_editReverse->text().toLongLong(), reverseLimit);
  EXPECT_EQ(jog().m_editCurrent->text().toLongLong(), Drive(jr::kPosition));
  wizard->grab().save(OutputPath("usability-step1.png"));

  // Next: the limits are confirmed on the drive.
  QTest::mouseClick(GetDlgItem(wizard, CTopUsibilityDlg::kNext), Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_EQ(wizard->CurStep(), 2);
  EXPECT_EQ(Drive(0x2F0C), 1);  // H2F-12, JOG_19
  EXPECT_EQ(Drive(0x2F17), 1);  // H2F-23, JOG_17
  jog().m_radioContinuous->click();
  ASSERT_NO_FATAL_FAILURE(StartContinuousRun());
  EXPECT_EQ(Drive(jr::kRunType), 1);
  WaitFor([&] { return servo->JogAxis().moves >= 1; }, 4000);
  wizard->grab().save(OutputPath("usability-step2-run.png"));

  // Step 3: self-adjustment in positioning mode with medium response.
  QTest::mouseClick(GetDlgItem(wizard, CTopUsibilityDlg::kNext), Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_EQ(wizard->CurStep(), 3);
  wizard->grab().save(OutputPath("usability-step3.png"));
  CSetBeforeStep3Dlg& mode = wizard->ModePage();
  mode.m_btnEnter->click();
  mode.m_comboLoadMode->setCurrentIndex(1);
  mode.m_comboResponse->setCurrentIndex(1);
  const qint64 oldSpeedGain = Drive(jr::kSpeedGain);
  const std::size_t requestsBefore = line.Responder().RequestLog().Entries().size();
  mode.m_btnWrite->click();
  {
    // The old values the result is judged against were read before the
    // drive was told to adapt: every result register is read between the
    // click and the start (H2F-33 := 1).
    const std::vector<drivesim::tagLoggedRequest> requests = line.Responder().RequestLog().Entries();
    const auto first = requests.begin() + static_cast<std::ptrdiff_t>(requestsBefore);
    const auto start = std::find_if(first, requests.end(), [](const drivesim::tagLoggedRequest& r) {
      return r.function == kModbusWriteSingle && r.address == jr::kAdapt && r.values == std::vector<WORD>{1};
    });
    ASSERT_NE(start, requests.end());
    ASSERT_FALSE(gain().Records().empty());
    for (const StruSuccFunc& record : gain().Records()) {
      tagParaKeyInfo key;
      ASSERT_TRUE(keys->GetKeyInfo(kServo, record.key, &key)) << record.key.toStdString();
      EXPECT_TRUE(std::any_of(first, start,
                              [&](const drivesim::tagLoggedRequest& r) {
                                return r.function == kModbusReadHolding && r.address == key.address;
                              }))
          << record.key.toStdString() << " read only after the start";
    }
  }
  EXPECT_EQ(Drive(jr::kLoadMode), 2);
  EXPECT_EQ(Drive(jr::kResponse), 1);
  ASSERT_EQ(wizard->MotionState(), CTopUsibilityDlg::Motion::Adapting);
  ASSERT_TRUE(gain().WaitingDlg() && gain().WaitingDlg()->isVisible());
  gain().WaitingDlg()->grab().save(OutputPath("usability-waiting.png"));
  ASSERT_TRUE(WaitFor([&] { return gain().ResultDlg() != nullptr && gain().ResultDlg()->isVisible(); }, 20000));
  CSelfAdaptSuccessDlg* result = gain().ResultDlg();
  EXPECT_EQ(result->m_nResultCode, 4);
  EXPECT_EQ(gain().GetSelfAdaptType(), 0);
  EXPECT_EQ(Drive(0x2F21), 0);  // the adaptation switched off on the drive
  // The changed gains are listed with their new values.
  std::map<QString, QString> rows;
  for (int i = 0; i < result->m_list->topLevelItemCount(); ++i)
    rows[result->m_list->topLevelItem(i)->text(0)] = result->m_list->topLevelItem(i)->text(2);
  EXPECT_EQ(rows["H0800"], QString::number(Drive(jr::kSpeedGain)));
  EXPECT_EQ(rows["H0815"], "300");
  EXPECT_NE(Drive(jr::kSpeedGain), oldSpeedGain);
  result->grab().save(OutputPath("usability-result.png"));
  // Keep them: the drive's registers hold the new values.
  const qint64 newSpeedGain = Drive(jr::kSpeedGain);
  QTest::mouseClick(GetDlgItem(result, IDC_OK), Qt::LeftButton);
  EXPECT_FALSE(result->isVisible());
  EXPECT_EQ(Drive(jr::kSpeedGain), newSpeedGain);
  EXPECT_EQ(Drive(jr::kInertiaRatio), 300);
  const auto gainWrites = servo->WriteLog().EntriesOf(jr::kSpeedGain);
  ASSERT_GE(gainWrites.size(), 2u);
  EXPECT_EQ(gainWrites[gainWrites.size() - 2].value, newSpeedGain + 1);
  EXPECT_EQ(gainWrites.back().value, newSpeedGain);

  // The motion monitor lists three rows of the run that goes on.
  gain().BtnClickViewPara(1);
  gain().m_editMonitorCount->setText("3");
  gain().MonitorStar();
  ASSERT_TRUE(WaitFor([&] { return gain().m_monitorList->topLevelItemCount() == 3; }, 15000));
  ASSERT_TRUE(WaitFor([&] { return !gain().MonitorRunning(); }));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(gain().m_monitorList->topLevelItem(i)->text(0), QString::number(i + 1));
  // After the adaptation the inertia matches: no vibration or overshoot.
  EXPECT_EQ(gain().m_monitorList->topLevelItem(2)->text(2), "0");
  EXPECT_EQ(gain().m_monitorList->topLevelItem(2)->text(4), "0");
  wizard->grab().save(OutputPath("gain-monitor.png"));
  gain().BtnClickViewPara(0);
  wizard->grab().save(OutputPath("gain-parameters.png"));

  // Servo off from the host: the run stops, the servo goes off.
  wizard->ServoEnableOff();
  EXPECT_TRUE(AtRestWithin(0.5));
  EXPECT_FALSE(servo->JogAxis().enabled);
  EXPECT_EQ(wizard->CurStep(), 1);
  EXPECT_TRUE(KeepAliveStopped());
  servo->WriteLog().SaveTo(OutputPath("usability-drive-writes.log"));

  // A gain page of its own (the kind-52 page) shows the new gains.
  TuningDialog host(kServo);
  auto* page = new CAdjustmentDlg(&host);
  page->Create();
  EXPECT_EQ(page->m_editRigidity->text().toLongLong(), Drive(0x0901));
  auto* inertia = GetDlgItem(page, CAdjustmentDlg::kInertia);
  ASSERT_NE(inertia, nullptr);
  EXPECT_EQ(static_cast<QLineEdit*>(inertia)->text(), "300");
}

}  // namespace
