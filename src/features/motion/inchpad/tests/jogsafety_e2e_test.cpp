// The speed-jog panel against the simulated servo QS7_1 (ServoBench), judged
// from the drive's time-stamped write log: the start's 128, the keep-alive,
// "Off" at once, the status and speed checks, and the motion-safety table:
// every way out of a jog ends it within one request plus a margin (or by the
// drive's watchdog after a drop), and no jog word follows it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "drivesim/requestlog.h"
#include "drivesim/servojog.h"
#include "drivesim/simresponder.h"
#include "drivesim/writelog.h"
#include "inchpad/newjogdlg.h"
#include "servobenchdrive.h"
#include "textbank/lanservices.h"
#include "winui/msgbox.h"

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);

constexpr int kKeepAliveMs = 100;
constexpr int kTextLinkLost = 566;  // the link was lost while the servo was on
constexpr int kTextNoStatus = 567;  // the status word could not be read
// The drive's watchdog: ten keep-alive periods, so that a loaded machine that
// sends one late does not trip it (the link-drop row waits for the trip).
constexpr int kWatchdogPeriods = 10;
constexpr unsigned kRequestMs = 300;

// Whether the first stopping request the drive took from entry `from` of its
// request log on (the speed 0, or the standing or off word; taken or
// refused) had nothing ahead of it but what was on the line already: the
// jog word of one keep-alive and a pass of the monitor's reads (a read and
// the read that confirms it). A stop's bound of one request is judged so,
// by the drive's own order of requests, not by a loaded machine's clock.
::testing::AssertionResult StopGoesNext(const drivesim::CRequestLog& log, std::size_t from) {
  const std::vector<drivesim::tagLoggedRequest> requests = log.Entries();
  const auto listed = [&](std::size_t to) {
    return log.Lines().mid(static_cast<int>(from), static_cast<int>(to - from) + 1).join("\n").toStdString();
  };
  std::map<WORD, int> reads;
  int words = 0;
  for (std::size_t i = from; i < requests.size(); ++i) {
    const drivesim::tagLoggedRequest& r = requests[i];
    const WORD value = r.values.empty() ? 0 : r.values[0];
    const bool write = (r.function == 0x06 || r.function == 0x10) && !r.values.empty();
    const bool speed = r.address == drivesim::kServoJogSpeedRegister;
    const bool word = r.address == drivesim::kServoControlWordRegister;
    if (write && ((speed && value == 0) || (word && (value == 1 || value == 65)))) return ::testing::AssertionSuccess();
    const bool onTheLine = (r.function == 0x03 && ++reads[r.address] <= 2) ||
                           (write && word && (value == 17 || value == 33) && ++words <= 1);
    if (!onTheLine) return ::testing::AssertionFailure() << "more than the line held ahead of the stop:\n" << listed(i);
  }
  return ::testing::AssertionFailure() << "no stopping request among:\n" << listed(requests.size() - 1);
}

QString OutputFolder() {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QStringLiteral(ZELK_TEST_OUTPUT_DIR "/");
}

class JogPanel : public motiontest::ServoBenchDrive {
 protected:
  void SetUp() override {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    StartDrive();
    servo->SetJogWatchdog(kKeepAliveMs, kWatchdogPeriods);
    Connect();
    ASSERT_TRUE(simclient::WaitFor([&] {
      return Db()->CreateIGetDeviceInfo(motiontest::kServo)->GetDataSrv(motiontest::kServo)->GetConnectState();
    }));
    NewPanel();
  }
  // A panel in the host (a new host when the last one went).
  void NewPanel() {
    if (!host) {
      host = new QWidget;
      host->resize(640, 400);
    }
    delete jog;
    jog = new CNewJogDlg;
    tagJogTimings t;
    t.requestMs = kRequestMs;
    t.keepAliveMs = kKeepAliveMs;
    t.writeTries = 3;
    t.startPauseMs = 0;
    t.pressPauseMs = 0;
    jog->SetTimings(t);
    ASSERT_EQ(jog->CreateDlg(motiontest::kServo, host, Db()), 1);
    jog->move(0, 0);
    jog->show();
    host->show();
    Shown();
  }
  void TearDown() override {
    delete host;  // the panel with it
    motiontest::ServoBenchDrive::TearDown();
  }
  std::vector<drivesim::tagLoggedWrite> Words() const {
    return servo->WriteLog().EntriesOf(drivesim::kServoControlWordRegister);
  }
  // Control-word writes sent to the drive, taken or refused: one per
  // keep-alive tick of a panel whose timer runs.
  std::size_t WordRequests() {
    std::size_t n = 0;
    for (const drivesim::tagLoggedRequest& r : line.Responder().RequestLog().Writes())
      n += r.address == drivesim::kServoControlWordRegister ? 1 : 0;
    return n;
  }
  // Lets the keep-alive tick `ticks` more times. A panel without a running
  // timer sends nothing of its own: its pending events are handled.
  void LetKeepAliveTick(std::size_t ticks) {
    if (jog && jog->TimerRunning()) {
      const std::size_t seen = WordRequests();
      ASSERT_TRUE(simclient::WaitFor([&] { return WordRequests() >= seen + ticks; }));
    } else {
      QApplication::processEvents();
    }
  }
  std::vector<int> Shown() {
    std::vector<int> out = CMessageBoxService::Instance()->ShownTextNumbers();
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    return out;
  }
  // The panel's requests are through, and its link answers as usual again:
  // connected, and no longer confirming every read (which a reply that came
  // after its time-out makes it do for a while).
  bool LinkSettled() {
    CDataSrvBase* srv = jog->DataSrv();
    return jog->LinkJobs() == 0 && srv->GetConnectState() && !srv->IsLineDistrusted();
  }
  // Clicks "On" as a user does; the texts the last click showed. "On" reads
  // the status word within one request time-out. On a loaded machine that
  // read can miss the bound (a keep-alive's late answer ahead of it; right
  // after the link came back, the answer the line still owes; a late reply
  // that makes the link confirm every read for a while), or the monitor's
  // heartbeat misses its own and the first keep-alive finds the link lost:
  // the panel says so. The user reads the message, by which time the link
  // answers as usual, and clicks again.
  std::vector<int> ClickOn(bool withMouse = false) {
    std::vector<int> texts;
    for (int click = 0; click < 3; ++click) {
      if (withMouse) QTest::mouseClick(jog->OnRadio(), Qt::LeftButton, {}, jog->OnRadio()->rect().center());
      else jog->OnRadio()->click();
      texts = Shown();
      if (texts != std::vector<int>{kTextNoStatus} && texts != std::vector<int>{kTextLinkLost}) break;
      if (!simclient::WaitFor([&] { return LinkSettled(); })) break;
    }
    return texts;
  }
  void SwitchOn(bool withMouse = false) {
    const std::vector<int> texts = ClickOn(withMouse);
    ASSERT_TRUE(jog->TimerRunning()) << "\"On\" refused: " << ::testing::PrintToString(texts);
    ASSERT_TRUE(simclient::WaitFor([&] { return servo->JogEnabled(); }));
  }
  // Presses the right arrow and waits until the motor turns. A press writes
  // the jog speed within one request time-out; on a loaded machine a
  // keep-alive's late answer ahead of it can make it miss the bound: the
  // panel keeps standing, and the user lets go and presses again once the
  // panel's requests are through.
  void JogRight() {
    for (int press = 0; press < 3; ++press) {
      QTest::mousePress(jog->Button(CNewJogDlg::kRight), Qt::LeftButton);
      if (jog->Mode() == 3) break;
      ASSERT_EQ(jog->Mode(), 1) << "the press switched the servo off";
      ASSERT_TRUE(Shown().empty()) << "a refused press says nothing";
      QTest::mouseRelease(jog->Button(CNewJogDlg::kRight), Qt::LeftButton);
      ASSERT_TRUE(simclient::WaitFor([&] { return jog->LinkJobs() == 0; }));
    }
    ASSERT_EQ(jog->Mode(), 3);
    ASSERT_TRUE(simclient::WaitFor([&] { return servo->JogSpeedRpm() == jog->JogSpeed(); }));
  }

  QWidget* host = nullptr;
  CNewJogDlg* jog = nullptr;
};

TEST_F(JogPanel, StartOnKeepAliveAndOffAsTheDriveSeesThem) {
  // The start's 128, once; nothing more until "On" (no keep-alive runs).
  ASSERT_TRUE(simclient::WaitFor([&] { return !Words().empty(); }));
  EXPECT_FALSE(jog->TimerRunning());
  LetKeepAliveTick(3);
  auto words = Words();
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].value, 128);
  EXPECT_FALSE(servo->JogEnabled());
  EXPECT_TRUE(jog->OffRadio()->isChecked());
  // "On": the off-to-on edge, then 1 every keep-alive period.
  servo->WriteLog().Clear();
  SwitchOn();
  ASSERT_TRUE(simclient::WaitFor([&] { return Words().size() >= 5; }));
  words = Words();
  ASSERT_GE(words.size(), 5u);
  EXPECT_EQ(words[0].value, 65);
  for (std::size_t i = 1; i < words.size(); ++i) EXPECT_EQ(words[i].value, 1) << i;
  for (std::size_t i = 2; i < words.size(); ++i)
    EXPECT_LT(words[i].us - words[i - 1].us, 3 * kKeepAliveMs * 1000) << "a keep-alive period at " << i;
  EXPECT_TRUE(servo->JogEnabled());
  EXPECT_EQ(servo->JogSpeedRpm(), 0);
  // "Off": 65 at once, not at the next tick: the drive hears it while the
  // window thread runs no timer (a loaded machine may take longer than a
  // keep-alive period to carry it, so the clock cannot tell).
  ASSERT_TRUE(simclient::WaitFor([&] { return jog->LinkJobs() == 0; }));
  servo->WriteLog().Clear();
  jog->OffRadio()->click();
  // Waited for on the drive, the window thread handling none of its events.
  ASSERT_TRUE(line.WaitUntil([&] { return !Words().empty(); }, simclient::kWaitMs)) << "\"Off\" waits for a tick";
  words = Words();
  EXPECT_EQ(words[0].value, 65);
  EXPECT_FALSE(servo->JogEnabled());
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(jog->grab().save(OutputFolder() + "jog-panel.png"));
}

TEST_F(JogPanel, TheStatusWordDecidesWhetherTheServoMayGoOn) {
  struct Case {
    const char* state;
    std::vector<int> texts;
    bool on;
  };
  const Case cases[] = {
      {"not_ready", {568}, false}, {"son_terminal", {569}, false}, {"fault", {570}, false}, {"ready", {}, true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(servo->SetServoState(c.state));
    servo->WriteLog().Clear();
    EXPECT_EQ(ClickOn(), c.texts) << c.state;
    EXPECT_EQ(jog->OnRadio()->isChecked(), c.on) << c.state;
    EXPECT_EQ(jog->OffRadio()->isChecked(), !c.on) << c.state;
    EXPECT_EQ(jog->TimerRunning(), c.on) << c.state;
    if (!c.on) {
      EXPECT_TRUE(Words().empty()) << c.state << ": nothing is written";
    }
  }
}

TEST_F(JogPanel, TheSpeedMustBeDigitsThatFitTheRegisterAndItsRange) {
  // Not switched on here: 563 and nothing written, for the press and the release.
  servo->WriteLog().Clear();
  QTest::mouseClick(jog->Button(CNewJogDlg::kLeft), Qt::LeftButton);
  EXPECT_EQ(Shown(), (std::vector<int>{563, 563}));
  EXPECT_TRUE(servo->WriteLog().Entries().empty());
  SwitchOn();
  struct Case {
    const char* text;
    bool accepted;
    int written;
  };
  const Case cases[] = {
      {"12a", false, 0},  {"-5", false, 0},   {"70000", false, 0},  // 70000 would reach the drive as 4464
      {"6001", false, 0},                                           // beyond H46-04's range
      {"0", true, 0},     {"250", true, 250}, {"", true, 250},      // empty: the speed last accepted
  };
  for (const Case& c : cases) {
    jog->SpeedEdit()->setText(c.text);
    servo->WriteLog().Clear();
    QTest::mousePress(jog->Button(CNewJogDlg::kLeft), Qt::LeftButton);
    const auto speeds = servo->WriteLog().EntriesOf(drivesim::kServoJogSpeedRegister);
    if (c.accepted) {
      EXPECT_TRUE(Shown().empty()) << c.text;
      EXPECT_EQ(jog->Mode(), 2) << c.text;
      ASSERT_FALSE(speeds.empty()) << c.text;
      EXPECT_EQ(speeds.front().value, c.written) << c.text;
    } else {
      EXPECT_EQ(Shown(), std::vector<int>{564}) << c.text;
      EXPECT_TRUE(speeds.empty()) << c.text;
      EXPECT_EQ(jog->Mode(), 1) << c.text;
      EXPECT_EQ(jog->SpeedEdit()->selectedText(), QString(c.text)) << c.text;
    }
    QTest::mouseRelease(jog->Button(CNewJogDlg::kLeft), Qt::LeftButton);
    EXPECT_EQ(jog->Mode(), 1) << c.text;
    ASSERT_TRUE(simclient::WaitFor([&] { return !jog->Stopping(); })) << c.text;  // the stop went out
  }
  EXPECT_EQ(CNewJogDlg::IsValidChar(""), 1);
  EXPECT_EQ(CNewJogDlg::IsValidChar("0123456789"), 1);
  EXPECT_EQ(CNewJogDlg::IsValidChar("1 2"), 0);
  EXPECT_EQ(CNewJogDlg::IsValidChar(QString::fromUtf8("１２")), 0) << "full-width digits are not digits here";
}

// The panel shows what the drive reports: its motor speed (H0B-00) as the
// drive holds it, and its state, "-" while the line is silent.
TEST_F(JogPanel, ThePanelShowsTheDrivesSpeedAndState) {
  const auto speedShown = [&] {
    qint64 raw = 0;
    if (!line.Model().GetValue(0x0B00, raw)) return QString();
    return LanText(42801).arg(static_cast<qint16>(raw));
  };
  EXPECT_TRUE(simclient::WaitFor([&] { return jog->StateShown() == LanText(42802).arg(LanText(42804)); }))
      << jog->StateShown().toStdString();
  SwitchOn();
  JogRight();
  ASSERT_TRUE(simclient::WaitFor(
      [&] {
        QApplication::processEvents();
        return jog->SpeedShown() == speedShown();
      },
      10000))
      << jog->SpeedShown().toStdString() << " / " << speedShown().toStdString();
  EXPECT_TRUE(simclient::WaitFor([&] {
    QApplication::processEvents();
    return jog->StateShown().endsWith(LanText(42807));
  })) << jog->StateShown().toStdString();
  EXPECT_TRUE(jog->grab().save(OutputFolder() + "singledrive-jog-readout.png"));
  QTest::mouseRelease(jog->Button(CNewJogDlg::kRight), Qt::LeftButton);
  line.Model().SetValue(0x0B00, 0);
  ASSERT_TRUE(simclient::WaitFor([&] {
    QApplication::processEvents();
    return jog->SpeedShown() == speedShown();
  })) << jog->SpeedShown().toStdString();
  line.Faults().Set(drivesim::SimFault::Silence);
  EXPECT_TRUE(simclient::WaitFor([&] {
    QApplication::processEvents();
    return jog->SpeedShown() == LanText(42801).arg("-");
  })) << "a silent drive's last speed is shown as if current";
  line.Faults().Set(drivesim::SimFault::None);
  ASSERT_TRUE(simclient::WaitFor([&] { return jog->DataSrv()->GetConnectState(); }));
  Shown();
}

// Control-word requests of 17 or 33 (taken or refused) among the drive's
// write requests from entry `from` on.
std::vector<QString> JogWordsFrom(const drivesim::CRequestLog& log, std::size_t from) {
  std::vector<QString> out;
  const std::vector<drivesim::tagLoggedRequest> writes = log.Writes();
  for (std::size_t i = from; i < writes.size(); ++i) {
    const drivesim::tagLoggedRequest& r = writes[i];
    if (r.address != drivesim::kServoControlWordRegister || r.values.empty()) continue;
    if (r.values[0] == 17 || r.values[0] == 33) out.push_back(QStringLiteral("%1 at %2 us").arg(r.values[0]).arg(r.us));
  }
  return out;
}

// The drive switches the servo off and says why in its state word (a fault,
// not ready, the S-ON terminal), under a held jog or standing: the panel
// follows. Its read-out shows the drive's state without "switched on here",
// "Off" is selected, and a press of a jog button is refused (563) with no
// jog word reaching the drive; so also once the drive is ready again (the
// monitor's Fault reset over the line): only "On", clicked, switches the
// servo on again.
TEST_F(JogPanel, WhenTheDriveSwitchesTheServoOffThePanelFollows) {
  CDataSrvBase* srv = jog->DataSrv();
  ASSERT_NE(srv, nullptr);
  const auto resetFault = [&] {
    // The monitor's Fault reset: H0C-51 := 1 over the line.
    ASSERT_TRUE(simclient::WaitFor([&] {
      CFunCode reset;
      reset.width = 16;
      reset.regAddr = drivesim::kServoFaultResetRegister;
      reset.SetAmendValue(1);
      return srv->WriteFunCode(&reset, kRequestMs, true, true) == kSrvOk;
    }));
    EXPECT_EQ(servo->Fault(), 0);
  };
  struct Case {
    const char* name;
    std::function<void()> raise;
    std::function<void()> clear;
    int stateText;  // the read-out's state while the drive holds the servo off
    bool held;      // a jog button is held when it comes
  };
  const Case cases[] = {
      {"drive fault", [&] { servo->SetFault(0x410); }, resetFault, 42806, true},
      {"drive fault, standing", [&] { servo->SetFault(0x410); }, resetFault, 42806, false},
      {"not ready", [&] { servo->SetServoState("not_ready"); }, [&] { servo->SetServoState("ready"); }, 42803, false},
      {"S-ON terminal", [&] { servo->SetServoState("son_terminal"); }, [&] { servo->SetServoState("ready"); }, 42805,
       true},
  };
  // The state field of H30-00 as the drive reports it over the line.
  const auto driveState = [&] {
    unsigned field = 99;
    EXPECT_TRUE(simclient::WaitFor([&] {
      CFunCode state;
      state.width = 16;
      state.regAddr = drivesim::kServoStateRegister;
      if (srv->ReadFunCode(&state, kRequestMs, true) != kSrvOk) return false;
      field = (state.GetCurValue() >> 12) & 3;
      return true;
    }));
    return static_cast<int>(field);
  };
  const QString onHere = LanText(42802).arg(LanText(42804) + LanText(42807));
  const auto shows = [&](int stateText) {
    return simclient::WaitFor([&] {
      QApplication::processEvents();
      return jog->StateShown() == LanText(42802).arg(LanText(stateText));
    });
  };
  const auto refusesJog = [&](const char* when) {
    // Held over keep-alive periods, as a user holds it.
    const std::size_t from = line.Responder().RequestLog().Writes().size();
    QTest::mousePress(jog->Button(CNewJogDlg::kRight), Qt::LeftButton);
    EXPECT_EQ(Shown(), std::vector<int>{563}) << when;
    LetKeepAliveTick(3);
    EXPECT_FALSE(servo->JogEnabled()) << when;
    EXPECT_EQ(servo->JogSpeedRpm(), 0) << when;
    QTest::mouseRelease(jog->Button(CNewJogDlg::kRight), Qt::LeftButton);
    EXPECT_EQ(Shown(), std::vector<int>{563}) << when;
    ASSERT_TRUE(simclient::WaitFor([&] { return jog->LinkJobs() == 0 && !jog->Stopping(); }));
    EXPECT_EQ(JogWordsFrom(line.Responder().RequestLog(), from), std::vector<QString>{}) << when;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchOn(true);
    if (c.held) JogRight();
    ASSERT_TRUE(simclient::WaitFor([&] { return jog->StateShown() == onHere; })) << jog->StateShown().toStdString();
    c.raise();
    EXPECT_EQ(driveState(), c.stateText - 42803) << "the drive's state word";
    EXPECT_TRUE(shows(c.stateText)) << "still on here: " << jog->StateShown().toStdString();
    EXPECT_TRUE(jog->OffRadio()->isChecked());
    EXPECT_FALSE(jog->OnRadio()->isChecked());
    EXPECT_EQ(jog->Mode(), 0);
    ASSERT_TRUE(simclient::WaitFor([&] { return !servo->JogEnabled(); })) << "the servo is still on";
    if (c.held) {
      QTest::mouseRelease(jog->Button(CNewJogDlg::kRight), Qt::LeftButton);
      Shown();
    }
    ASSERT_TRUE(simclient::WaitFor([&] { return jog->LinkJobs() == 0 && !jog->Stopping(); }));
    refusesJog("while the drive holds the servo off");
    // The drive is ready again: the servo stays off until "On".
    c.clear();
    EXPECT_TRUE(shows(42804)) << jog->StateShown().toStdString();
    EXPECT_TRUE(jog->OffRadio()->isChecked());
    refusesJog("once the drive is ready again");
    EXPECT_EQ(driveState(), 1);
    EXPECT_TRUE(shows(42804)) << jog->StateShown().toStdString();
    EXPECT_TRUE(Shown().empty());
    // "On", clicked: on again, and it jogs.
    SwitchOn(true);
    EXPECT_TRUE(simclient::WaitFor([&] { return jog->StateShown() == onHere; })) << jog->StateShown().toStdString();
    JogRight();
    QTest::mouseRelease(jog->Button(CNewJogDlg::kRight), Qt::LeftButton);
    ASSERT_TRUE(simclient::WaitFor([&] { return servo->JogSpeedRpm() == 0 && !jog->Stopping(); }));
    jog->OffRadio()->click();
    ASSERT_TRUE(simclient::WaitFor([&] { return !servo->JogEnabled() && jog->LinkJobs() == 0; }));
    Shown();
  }
}

// "On" right after a Fault reset, while the monitor (held by another page)
// still has the fault it read before: the panel's own reading of the state
// is the newer, and the servo stays on.
TEST_F(JogPanel, OnRightAfterAFaultResetStaysOn) {
  CDataSrvBase* srv = jog->DataSrv();
  ASSERT_NE(srv, nullptr);
  SwitchOn(true);
  servo->SetFault(0x410);
  ASSERT_TRUE(simclient::WaitFor([&] {
    QApplication::processEvents();
    return jog->Mode() == 0 && jog->StateShown() == LanText(42802).arg(LanText(42806));
  })) << jog->StateShown().toStdString();
  ASSERT_EQ(srv->SusPendSrvThread(), 0);
  servo->SetFault(0);
  Shown();
  SwitchOn(true);
  // The read-out's tick, with nothing newer from the monitor than the fault.
  jog->FollowDrive();
  jog->ShowDrive();
  const QString onHere = LanText(42802).arg(LanText(42804) + LanText(42807));
  EXPECT_EQ(jog->StateShown(), onHere);
  EXPECT_EQ(jog->Mode(), 1);
  EXPECT_TRUE(jog->OnRadio()->isChecked());
  ASSERT_EQ(srv->ResumeSrvThread(), 0);
  LetKeepAliveTick(3);
  EXPECT_EQ(jog->Mode(), 1);
  EXPECT_TRUE(jog->TimerRunning());
  EXPECT_TRUE(servo->JogEnabled());
  EXPECT_TRUE(simclient::WaitFor([&] {
    QApplication::processEvents();
    return jog->StateShown() == onHere;
  })) << jog->StateShown().toStdString();
  EXPECT_TRUE(Shown().empty());
}

// ---- the motion-safety table --------------------------------------------------------------------

struct ExitPath {
  const char* name;
  std::function<void()> act;
  bool byWatchdog;  // the link is gone: the drive's watchdog ends it
  bool closes;      // the panel is gone: no keep-alive at all afterwards
};

TEST_F(JogPanel, EveryWayOutOfAJogEndsIt) {
  const ExitPath paths[] = {
      {"release", [this] { QTest::mouseRelease(jog->Button(CNewJogDlg::kRight), Qt::LeftButton); }, false, false},
      {"focus loss",
       [this] {
         QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
         QApplication::sendEvent(jog->Button(CNewJogDlg::kRight), &out);
       },
       false, false},
      {"deactivation",
       [this] {
         QEvent off(QEvent::WindowDeactivate);
         QApplication::sendEvent(jog, &off);
       },
       false, false},
      {"a box while held",
       [this] {
         auto* box = new QMessageBox(QMessageBox::Information, "JOG", "a question", QMessageBox::Ok, host);
         box->setAttribute(Qt::WA_DeleteOnClose);
         box->setModal(true);
         box->show();
         box->close();
       },
       false, false},
      {"page hide", [this] { host->hide(); }, false, false},
      {"page close",
       [this] {
         jog->DestroyWindow();
         delete jog;
         jog = nullptr;
       },
       false, true},
      {"workbench exit",
       [this] {
         delete host;  // the owner goes with the panel in it
         host = nullptr;
         jog = nullptr;
       },
       false, true},
      {"link drop", [this] { line.Faults().Set(drivesim::SimFault::Silence); }, true, false},
      {"refused speed write",
       [this] {
         servo->RefuseWritesTo(drivesim::kServoJogSpeedRegister, drivesim::kServoErrorParameter);
         QTest::mouseRelease(jog->Button(CNewJogDlg::kRight), Qt::LeftButton);
       },
       false, false},
      {"refused control word",
       [this] {
         servo->RefuseWritesTo(drivesim::kServoControlWordRegister, drivesim::kServoErrorParameter);
         QTest::mouseRelease(jog->Button(CNewJogDlg::kRight), Qt::LeftButton);
       },
       false, false},
  };
  QStringList log;
  for (const ExitPath& path : paths) {
    SCOPED_TRACE(path.name);
    if (!jog) NewPanel();  // the last row took the panel
    SwitchOn();
    JogRight();
    servo->WriteLog().Clear();
    const std::size_t requestsAtExit = line.Responder().RequestLog().Entries().size();
    path.act();
    if (path.byWatchdog) {
      ASSERT_TRUE(simclient::WaitFor([&] { return servo->JogTripped(); }));
    }
    ASSERT_TRUE(simclient::WaitFor([&] { return servo->JogSpeedRpm() == 0; }, 2000)) << "the motor still turns";
    if (!path.byWatchdog) {
      // A stopping write (speed 0, standing or off) reached the drive, and the
      // first stopping request went out next, within one request.
      const auto all = servo->WriteLog().Entries();
      std::int64_t stopUs = -1;
      for (const drivesim::tagLoggedWrite& w : all) {
        const bool stops = (w.address == drivesim::kServoJogSpeedRegister && w.value == 0) ||
                           (w.address == drivesim::kServoControlWordRegister && (w.value == 1 || w.value == 65));
        if (stops) {
          stopUs = w.us;
          break;
        }
      }
      ASSERT_GE(stopUs, 0);
      EXPECT_TRUE(StopGoesNext(line.Responder().RequestLog(), requestsAtExit));
    }
    // Nothing jogs afterwards: no 17 or 33, and after a close no keep-alive at
    // all. (A dropped link's drive saw what went out before the drop.)
    if (path.byWatchdog) {
      // The panel gives the dead link up: its keep-alive stops.
      ASSERT_TRUE(simclient::WaitFor([&] { return !jog->TimerRunning(); }));
      servo->WriteLog().Clear();
    }
    const std::size_t before = Words().size();
    LetKeepAliveTick(3);
    for (const drivesim::tagLoggedWrite& w : Words()) EXPECT_TRUE(w.value != 17 && w.value != 33) << w.value;
    if (path.closes) {
      EXPECT_EQ(Words().size(), before) << "a keep-alive after the close";
      EXPECT_FALSE(servo->JogEnabled()) << "the close switches the servo off";
    }
    log << QStringLiteral("# %1").arg(path.name) << servo->WriteLog().Lines();
    // The next row starts from a drive that answers everything again.
    servo->RefuseWritesTo(drivesim::kServoJogSpeedRegister, 0);
    servo->RefuseWritesTo(drivesim::kServoControlWordRegister, 0);
    if (path.byWatchdog) {
      // The link comes back: the servo stays off until "On".
      line.Faults().Set(drivesim::SimFault::None);
      ASSERT_TRUE(simclient::WaitFor([&] { return jog->DataSrv()->GetConnectState(); }));
      // The stop tried on the silent line reports first: until then "On" is
      // not taken, and its text is still to come.
      ASSERT_TRUE(simclient::WaitFor([&] { return !jog->Stopping() && jog->LinkJobs() == 0; }));
      EXPECT_TRUE(jog->OffRadio()->isChecked());
      EXPECT_FALSE(jog->TimerRunning());
      LetKeepAliveTick(3);
      EXPECT_FALSE(servo->JogEnabled());
      // The lost link told, or the failed stop of the jog that went first.
      const std::vector<int> texts = Shown();
      EXPECT_TRUE(texts == std::vector<int>{566} || texts == std::vector<int>{42800}) << texts.size();
    }
    if (host && !host->isVisible()) host->show();
    Shown();
  }
  QFile out(OutputFolder() + "jog-drive-writes.log");
  ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Text));
  out.write(log.join('\n').toUtf8() + '\n');
}

TEST_F(JogPanel, AStopFailingBothWritesSwitchesTheServoOff) {
  SwitchOn();
  JogRight();
  servo->RefuseWritesTo(drivesim::kServoJogSpeedRegister, drivesim::kServoErrorParameter);
  servo->RefuseWritesTo(drivesim::kServoControlWordRegister, drivesim::kServoErrorParameter);
  QTest::mouseRelease(jog->Button(CNewJogDlg::kRight), Qt::LeftButton);
  ASSERT_TRUE(simclient::WaitFor([&] { return !jog->Stopping(); }));
  EXPECT_EQ(jog->Mode(), 0);
  EXPECT_TRUE(jog->OffRadio()->isChecked());
  EXPECT_FALSE(jog->TimerRunning()) << "no keep-alive: the drive's watchdog stops what the link could not";
  EXPECT_EQ(Shown(), std::vector<int>{42800});
  ASSERT_TRUE(simclient::WaitFor([&] { return servo->JogTripped(); }));
  EXPECT_EQ(servo->JogSpeedRpm(), 0);
}

// A second "On" while the servo is on repeats the status check and switches
// nothing off: the drive never sees 65, and the servo stays on throughout.
TEST_F(JogPanel, OnWhileOnKeepsTheServoOn) {
  SwitchOn();
  LetKeepAliveTick(2);
  servo->WriteLog().Clear();
  EXPECT_TRUE(ClickOn().empty());
  EXPECT_TRUE(jog->OnRadio()->isChecked());
  EXPECT_TRUE(servo->JogEnabled()) << "the servo went off";
  LetKeepAliveTick(3);
  const auto words = Words();
  ASSERT_FALSE(words.empty());
  for (const drivesim::tagLoggedWrite& w : words) EXPECT_EQ(w.value, 1) << "at " << w.us << " us";
  EXPECT_TRUE(servo->JogEnabled());
  EXPECT_FALSE(servo->JogTripped());
  EXPECT_TRUE(Shown().empty());
  // The servo still jogs on a press.
  JogRight();
  QTest::mouseRelease(jog->Button(CNewJogDlg::kRight), Qt::LeftButton);
  ASSERT_TRUE(simclient::WaitFor([&] { return servo->JogSpeedRpm() == 0; }));
}

// Pages that poll the drive without pause (each of their reads holds the
// line 40 ms, sixteen always waiting for it) while the button is held: the
// jog's keep-alive is due every period and goes ahead of them, so the drive
// hears its jog word within half its watchdog throughout and the jog never
// trips. Judged from the drive's write log.
TEST_F(JogPanel, AHeldJogsKeepAliveGoesAheadOfThePagesPolls) {
  constexpr int kPollers = 16;
  constexpr int kSlowMs = 40;
  constexpr int kHeldMs = 1500;
  constexpr std::int64_t kHalfWatchdogUs = kKeepAliveMs * kWatchdogPeriods * 1000 / 2;
  SwitchOn();
  JogRight();
  CDataSrvBase* srv = Db()->CreateIGetDeviceInfo(motiontest::kServo)->GetDataSrv(motiontest::kServo);
  ASSERT_NE(srv, nullptr);
  line.Faults().SetReplyDelays({kSlowMs});
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::atomic<int> ended{0};
  std::vector<std::thread> pages;
  for (int p = 0; p < kPollers; ++p) {
    pages.emplace_back([&] {
      CFunCode code;
      code.width = 16;
      code.regAddr = drivesim::kServoJogSpeedRegister;
      while (!stop.load())
        if (srv->ReadFunCode(&code, kRequestMs, true) == kSrvOk) ++reads;
      ++ended;
    });
  }
  servo->WriteLog().Clear();
  // The button stays down (the panel's timer runs) until the drive's own log
  // of jog words covers the stretch judged, or the jog has tripped.
  const bool covered = QTest::qWaitFor(
      [&] {
        const std::vector<drivesim::tagLoggedWrite> w = Words();
        return servo->JogTripped() || (!w.empty() && w.back().us >= std::int64_t{kHeldMs} * 1000);
      },
      10 * kHeldMs);
  EXPECT_TRUE(covered) << "the drive's log covers the held stretch";
  const std::vector<drivesim::tagLoggedWrite> words = Words();
  // The pages stop polling while the panel goes on (its keep-alive runs on
  // the window thread's timer: a window thread that only waited for them
  // would let the drive's watchdog trip).
  stop = true;
  EXPECT_TRUE(simclient::WaitFor([&] { return ended.load() == kPollers; }));
  for (std::thread& t : pages) t.join();
  line.Faults().SetReplyDelays({});
  EXPECT_GT(reads.load(), kPollers) << "the pages polled";
  EXPECT_GE(words.size(), 3u);
  std::int64_t last = 0;  // the log's start: the keep-alive's first gap counts too
  for (const drivesim::tagLoggedWrite& w : words) {
    EXPECT_EQ(w.value, CNewJogDlg::kWordRight) << "at " << w.us << " us";
    EXPECT_LE(w.us - last, kHalfWatchdogUs) << "the jog word came late at " << w.us << " us";
    last = w.us;
  }
  EXPECT_FALSE(servo->JogTripped());
  EXPECT_EQ(servo->JogSpeedRpm(), jog->JogSpeed());
  QTest::mouseRelease(jog->Button(CNewJogDlg::kRight), Qt::LeftButton);
  ASSERT_TRUE(simclient::WaitFor([&] { return servo->JogSpeedRpm() == 0; }));
  EXPECT_TRUE(Shown().empty());
}

// The longest stall of the window thread, seen by a 5 ms timer of its own.
class StallMeter {
 public:
  StallMeter() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.elapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
    clock_.start();
    timer_.start(5);
  }
  qint64 LongestMs() const { return std::max(longest_, clock_.elapsed() - last_); }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

// However the drive fails to answer a jog's stop, the window thread never
// waits longer than one request time-out: a silent line during a jog, both
// stop writes refused, a single stop write refused or not answered. The
// drive stops by the panel's write within a request plus a margin, or by
// its own watchdog when nothing gets through; nothing jogs afterwards.
TEST_F(JogPanel, AStopNeverHoldsTheWindowLongerThanOneRequest) {
  struct Case {
    const char* name;
    std::function<void()> fault;  // before the exit
    bool release;                 // the exit: the release (else the line's silence is the exit)
    bool byWatchdog;              // nothing reaches the drive: its watchdog stops it
    int text;                     // the panel's message afterwards (0: none)
  };
  const Case cases[] = {
      {"the line falls silent", [this] { line.Faults().Set(drivesim::SimFault::Silence); }, false, true, 566},
      {"both stop writes refused",
       [this] {
         servo->RefuseWritesTo(drivesim::kServoJogSpeedRegister, drivesim::kServoErrorParameter);
         servo->RefuseWritesTo(drivesim::kServoControlWordRegister, drivesim::kServoErrorParameter);
       },
       true, true, 42800},
      {"one stop write not answered",
       [this] {
         line.Faults().SetOnlyFunction(0x06);
         line.Faults().Set(drivesim::SimFault::Silence, 1);
       },
       true, false, 0},
      {"one stop write refused",
       [this] { servo->RefuseWritesTo(drivesim::kServoJogSpeedRegister, drivesim::kServoErrorParameter); }, true, false,
       0},
  };
  QStringList log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SwitchOn();
    JogRight();
    // Between two keep-alives: the fault meets the stop, not a keep-alive.
    LetKeepAliveTick(1);
    ASSERT_TRUE(simclient::WaitFor([&] { return jog->LinkJobs() == 0; }));
    StallMeter stall;
    const std::size_t requestsAtExit = line.Responder().RequestLog().Entries().size();
    c.fault();
    servo->WriteLog().Clear();
    if (c.release) QTest::mouseRelease(jog->Button(CNewJogDlg::kRight), Qt::LeftButton);
    ASSERT_TRUE(simclient::WaitFor([&] { return servo->JogSpeedRpm() == 0; }, 5000)) << "the motor still turns";
    ASSERT_TRUE(simclient::WaitFor([&] { return !jog->Stopping() && jog->LinkJobs() == 0; }, 10000));
    if (c.byWatchdog) {
      // A silent drive still hears the stop's writes: its watchdog trips a
      // watchdog time after the last one, which may be after the stop reported.
      EXPECT_TRUE(simclient::WaitFor([&] { return servo->JogTripped(); }));
      EXPECT_FALSE(jog->TimerRunning()) << "no keep-alive for a drive the panel gave up";
      EXPECT_TRUE(jog->OffRadio()->isChecked());
    } else {
      // A stopping write reached the drive, and the first stopping request
      // went out next, within one request.
      std::int64_t stopUs = -1;
      for (const drivesim::tagLoggedWrite& w : servo->WriteLog().Entries()) {
        if ((w.address == drivesim::kServoJogSpeedRegister && w.value == 0) ||
            (w.address == drivesim::kServoControlWordRegister && (w.value == 1 || w.value == 65))) {
          stopUs = w.us;
          break;
        }
      }
      ASSERT_GE(stopUs, 0);
      EXPECT_TRUE(StopGoesNext(line.Responder().RequestLog(), requestsAtExit));
      EXPECT_EQ(jog->Mode(), 1);
    }
    EXPECT_LE(stall.LongestMs(), static_cast<qint64>(kRequestMs)) << "the window thread stalled";
    // A silent drive took what went out before the panel gave the line up.
    if (c.byWatchdog) servo->WriteLog().Clear();
    const std::vector<int> texts = Shown();
    if (c.text) {
      EXPECT_EQ(texts, std::vector<int>{c.text});
    } else {
      EXPECT_TRUE(texts.empty());
    }
    // The drive answers again: nothing jogs without a press.
    line.Faults().Set(drivesim::SimFault::None);
    line.Faults().SetOnlyFunction(-1);
    servo->RefuseWritesTo(drivesim::kServoJogSpeedRegister, 0);
    servo->RefuseWritesTo(drivesim::kServoControlWordRegister, 0);
    ASSERT_TRUE(simclient::WaitFor([&] { return jog->DataSrv()->GetConnectState(); }));
    LetKeepAliveTick(3);
    for (const drivesim::tagLoggedWrite& w : Words()) EXPECT_TRUE(w.value != 17 && w.value != 33) << w.value;
    EXPECT_EQ(servo->JogSpeedRpm(), 0);
    log << QStringLiteral("# %1 (longest stall %2 ms)").arg(c.name).arg(stall.LongestMs()) << servo->WriteLog().Lines();
    if (jog->TimerRunning()) {
      jog->OffRadio()->click();
      ASSERT_TRUE(simclient::WaitFor([&] { return jog->LinkJobs() == 0; }));
    }
    Shown();
  }
  QFile out(OutputFolder() + "jog-stop-stalls.log");
  ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Text));
  out.write(log.join('\n').toUtf8() + '\n');
}

// The drive's requests to `address` (reads and writes) in its request log.
std::size_t RequestsTo(drivesim::CDriveSim& line, unsigned address) {
  std::size_t n = 0;
  for (const drivesim::tagLoggedRequest& r : line.Responder().RequestLog().Entries()) n += r.address == address ? 1 : 0;
  return n;
}

// On a line that fell silent a click asks the drive once and no more (the
// window waits for it at most one request time-out), and the close of a jog
// stops it first: speed 0, then the servo off, with no jog word after the
// stop, although nothing answers. A silent drive still hears what is sent.
TEST_F(JogPanel, OnASilentLineAClickAsksOnceAndTheCloseStillSwitchesTheServoOff) {
  SwitchOn();
  LetKeepAliveTick(1);
  ASSERT_TRUE(simclient::WaitFor([&] { return jog->LinkJobs() == 0; }));
  // A press: the jog speed is sent once, not tried again on the silent line.
  line.Faults().Set(drivesim::SimFault::Silence);
  line.Responder().RequestLog().Clear();
  QTest::mousePress(jog->Button(CNewJogDlg::kRight), Qt::LeftButton);
  EXPECT_LE(RequestsTo(line, drivesim::kServoJogSpeedRegister), 1u) << "a press tried again on a silent line";
  EXPECT_EQ(jog->Mode(), 1) << "a press nobody answered jogs";
  QTest::mouseRelease(jog->Button(CNewJogDlg::kRight), Qt::LeftButton);
  ASSERT_TRUE(simclient::WaitFor([&] { return jog->LinkJobs() == 0; }, 10000));
  // The line answers again once the workbench saw it silent.
  const auto answerAgain = [&] {
    ASSERT_TRUE(simclient::WaitFor([&] { return !jog->DataSrv()->GetConnectState(); }, 10000));
    line.Faults().Set(drivesim::SimFault::None);
    ASSERT_TRUE(simclient::WaitFor([&] { return jog->DataSrv()->GetConnectState(); }, 10000));
    ASSERT_TRUE(simclient::WaitFor([&] { return jog->LinkJobs() == 0; }, 10000));
    Shown();
  };
  ASSERT_NO_FATAL_FAILURE(answerAgain());
  // "On": the status word is asked once.
  jog->OffRadio()->click();
  ASSERT_TRUE(simclient::WaitFor([&] { return jog->LinkJobs() == 0; }));
  Shown();
  line.Faults().Set(drivesim::SimFault::Silence);
  line.Responder().RequestLog().Clear();
  jog->OnRadio()->click();
  EXPECT_LE(RequestsTo(line, CNewJogDlg::kStatusWord), 1u) << "the status read tried again";
  EXPECT_TRUE(jog->OffRadio()->isChecked());
  EXPECT_EQ(Shown(), std::vector<int>{kTextNoStatus});
  ASSERT_TRUE(simclient::WaitFor([&] { return jog->LinkJobs() == 0; }, 10000));

  // The close of a jog just after the line fell silent, as the workbench
  // closes the page: the page goes out of view (the jog ends), then it goes.
  ASSERT_NO_FATAL_FAILURE(answerAgain());
  SwitchOn();
  JogRight();
  LetKeepAliveTick(1);
  ASSERT_TRUE(simclient::WaitFor([&] { return jog->LinkJobs() == 0; }));
  line.Faults().Set(drivesim::SimFault::Silence);
  servo->WriteLog().Clear();
  jog->EndJog();
  jog->DestroyWindow();
  delete jog;
  jog = nullptr;
  const auto offWritten = [&] {
    for (const drivesim::tagLoggedWrite& w : Words())
      if (w.value == 65) return true;
    return false;
  };
  EXPECT_TRUE(simclient::WaitFor(offWritten, 5000)) << "the close did not switch the servo off";
  EXPECT_FALSE(servo->JogEnabled());
  const auto all = servo->WriteLog().Entries();
  bool stopped = false;
  bool off = false;
  for (const drivesim::tagLoggedWrite& w : all) {
    const bool word = w.address == drivesim::kServoControlWordRegister;
    if (!stopped) {
      const bool stop =
          (w.address == drivesim::kServoJogSpeedRegister && w.value == 0) || (word && w.value != 17 && w.value != 33);
      EXPECT_TRUE(stop) << "the first write after the close is no stop: " << w.address << " := " << w.value;
      stopped = true;
    }
    if (word) EXPECT_TRUE(w.value != 17 && w.value != 33) << "a jog word after the stop";
    off = off || (word && w.value == 65);
  }
  EXPECT_TRUE(off) << "the close did not switch the servo off";
  line.Faults().Set(drivesim::SimFault::None);
}

// A project closed right after the jog's page, on a line that fell silent:
// the page's close waits for the panel's link worker at most one request
// time-out, and the worker (slowed a little before each request, as on a
// loaded machine) may still be ending the jog's stop or the close's writes
// when the project's data service goes. The worker keeps the service's
// object until it ends and sends nothing more on it (the sanitizers see
// every use of it); the drive still stops by what went out or by its
// watchdog.
TEST_F(JogPanel, AProjectClosedWhileTheJogsWorkerStillEndsItsRequests) {
  struct Case {
    const char* name;
    bool release;  // the button let go before the close (else held at the close)
  };
  const Case cases[] = {{"released, then closed", true}, {"closed while held", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The worker's delay: its hook lives as long as the worker (the token
    // tells the test when the worker has ended).
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> workerAlive = token;
    tagJogTimings t;
    t.requestMs = kRequestMs;
    t.keepAliveMs = kKeepAliveMs;
    t.writeTries = 3;
    t.startPauseMs = 0;
    t.pressPauseMs = 0;
    t.beforeRequest = [token] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
    token.reset();
    jog->SetTimings(t);
    t = {};
    SwitchOn();
    JogRight();
    LetKeepAliveTick(1);
    ASSERT_TRUE(simclient::WaitFor([&] { return jog->LinkJobs() == 0; }));
    line.Faults().Set(drivesim::SimFault::Silence);
    if (c.release) QTest::mouseRelease(jog->Button(CNewJogDlg::kRight), Qt::LeftButton);
    // The page closes, then the project.
    jog->DestroyWindow();
    delete jog;
    jog = nullptr;
    logic.CleaeIProjForLoad();
    EXPECT_TRUE(simclient::WaitFor([&] { return workerAlive.expired(); }, 10000)) << "the jog's worker never ended";
    EXPECT_TRUE(simclient::WaitFor([&] { return servo->JogSpeedRpm() == 0; }, 5000)) << "the motor still turns";
    // The next round on the project opened again.
    line.Faults().Set(drivesim::SimFault::None);
    ASSERT_EQ(logic.LoadProjFile("./projects/ServoBench/ServoBench.inx"), 1);
    Connect();
    ASSERT_TRUE(simclient::WaitFor([&] {
      return Db()->CreateIGetDeviceInfo(motiontest::kServo)->GetDataSrv(motiontest::kServo)->GetConnectState();
    }));
    NewPanel();
  }
}

// Holds the panel's link worker before its next request until opened (the
// keep-alive of a held jog then waits for the line, as behind a slow
// request of another window).
class WorkerGate {
 public:
  std::function<void()> Hook() {
    return [state = state_] {
      std::unique_lock<std::mutex> lock(state->mutex);
      if (!state->armed) return;
      state->armed = false;
      state->holding = true;
      state->changed.notify_all();
      state->changed.wait_for(lock, std::chrono::seconds(5), [&] { return state->open; });
    };
  }
  void Arm() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    *state_ = {};
    state_->armed = true;
  }
  bool Holding() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->holding;
  }
  void Open() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->open = true;
    state_->changed.notify_all();
  }

 private:
  struct tagState {
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool holding = false;
    bool open = false;
    tagState& operator=(const tagState& o) {
      armed = o.armed;
      holding = o.holding;
      open = o.open;
      return *this;
    }
  };
  std::shared_ptr<tagState> state_ = std::make_shared<tagState>();
};

// A jog's keep-alive waits for the line when the jog ends: the stop goes
// ahead of it, and the keep-alive never carries the jog's word after the
// end (the drive's request log: the first control or speed write after the
// end is a stop, and no jog word follows).
TEST_F(JogPanel, AJogsStopGoesAheadOfItsWaitingKeepAlive) {
  const ExitPath paths[] = {
      {"release", [this] { QTest::mouseRelease(jog->Button(CNewJogDlg::kRight), Qt::LeftButton); }, false, false},
      {"deactivation",
       [this] {
         QEvent off(QEvent::WindowDeactivate);
         QApplication::sendEvent(jog, &off);
       },
       false, false},
      {"page close",
       [this] {
         jog->DestroyWindow();
         delete jog;
         jog = nullptr;
       },
       false, true},
  };
  WorkerGate gate;
  for (const ExitPath& path : paths) {
    SCOPED_TRACE(path.name);
    if (!jog) NewPanel();
    tagJogTimings t;
    t.requestMs = kRequestMs;
    t.keepAliveMs = kKeepAliveMs;
    t.writeTries = 3;
    t.startPauseMs = 0;
    t.pressPauseMs = 0;
    t.beforeRequest = gate.Hook();
    jog->SetTimings(t);
    SwitchOn();
    JogRight();
    ASSERT_TRUE(simclient::WaitFor([&] { return jog->LinkJobs() == 0; }));
    // The next keep-alive is held before its request.
    gate.Arm();
    ASSERT_TRUE(simclient::WaitFor([&] {
      QApplication::processEvents();
      return gate.Holding();
    }));
    const std::size_t from = line.Responder().RequestLog().Entries().size();
    path.act();
    gate.Open();
    ASSERT_TRUE(simclient::WaitFor([&] { return servo->JogSpeedRpm() == 0; })) << "the motor still turns";
    if (jog) ASSERT_TRUE(simclient::WaitFor([&] { return !jog->Stopping() && jog->LinkJobs() == 0; }));
    const std::vector<drivesim::tagLoggedRequest> requests = line.Responder().RequestLog().Entries();
    bool stopped = false;
    for (std::size_t i = from; i < requests.size(); ++i) {
      const drivesim::tagLoggedRequest& r = requests[i];
      const bool write = (r.function == 0x06 || r.function == 0x10) && !r.values.empty();
      if (!write) continue;
      const WORD value = r.values[0];
      const bool word = r.address == drivesim::kServoControlWordRegister;
      const bool stop =
          (r.address == drivesim::kServoJogSpeedRegister && value == 0) || (word && (value == 1 || value == 65));
      EXPECT_FALSE(word && (value == 17 || value == 33)) << "a jog word after the jog's end at request " << i;
      EXPECT_TRUE(stopped || stop) << "the first write after the jog's end is no stop: " << r.address
                                   << " := " << value;
      stopped = true;
    }
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(Shown().empty());
    if (jog && jog->TimerRunning()) {
      jog->OffRadio()->click();
      ASSERT_TRUE(simclient::WaitFor([&] { return jog->LinkJobs() == 0; }));
    }
  }
}

// A jog released and its page closed at once on a line that just fell
// silent: the release's stop and the close's speed 0 and servo off go out
// one after the other, with no request of the monitor (which asks a silent
// drive again and again, each time for longer than a request of the panel)
// between them. The worker is slowed a little before each request, as on a
// loaded machine, so that the monitor is always waiting for the line.
TEST_F(JogPanel, AJogsStopsGoOutTogetherAheadOfTheMonitorOnASilentLine) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    if (!jog) NewPanel();
    tagJogTimings t;
    t.requestMs = kRequestMs;
    t.keepAliveMs = kKeepAliveMs;
    t.writeTries = 3;
    t.startPauseMs = 0;
    t.pressPauseMs = 0;
    t.beforeRequest = [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
    jog->SetTimings(t);
    SwitchOn();
    JogRight();
    LetKeepAliveTick(1);
    ASSERT_TRUE(simclient::WaitFor([&] { return jog->LinkJobs() == 0; }));
    line.Faults().Set(drivesim::SimFault::Silence);
    line.Responder().RequestLog().Clear();
    QTest::mouseRelease(jog->Button(CNewJogDlg::kRight), Qt::LeftButton);
    jog->DestroyWindow();
    delete jog;
    jog = nullptr;
    // The close's servo off reached the drive.
    const auto offAt = [&]() -> std::ptrdiff_t {
      const std::vector<drivesim::tagLoggedRequest> r = line.Responder().RequestLog().Entries();
      for (std::size_t i = 0; i < r.size(); ++i)
        if (r[i].address == drivesim::kServoControlWordRegister && !r[i].values.empty() && r[i].values[0] == 65)
          return static_cast<std::ptrdiff_t>(i);
      return -1;
    };
    ASSERT_TRUE(simclient::WaitFor([&] { return offAt() >= 0; }, 5000)) << "the close did not switch the servo off";
    const std::vector<drivesim::tagLoggedRequest> requests = line.Responder().RequestLog().Entries();
    const std::size_t off = static_cast<std::size_t>(offAt());
    // From the first stopping write to the servo off: writes of the stops only.
    std::size_t first = off;
    for (std::size_t i = 0; i < off; ++i) {
      if (requests[i].function == 0x06 || requests[i].function == 0x10) {
        first = i;
        break;
      }
    }
    for (std::size_t i = first; i <= off; ++i) {
      const drivesim::tagLoggedRequest& r = requests[i];
      const WORD value = r.values.empty() ? 0 : r.values[0];
      const bool stop = (r.address == drivesim::kServoJogSpeedRegister && value == 0) ||
                        (r.address == drivesim::kServoControlWordRegister && (value == 1 || value == 65));
      EXPECT_TRUE(stop) << "between the stops: request " << i << " fn " << int(r.function) << " to " << r.address
                        << "\n"
                        << line.Responder().RequestLog().Lines().join("\n").toStdString();
    }
    line.Faults().Set(drivesim::SimFault::None);
    ASSERT_TRUE(simclient::WaitFor(
        [&] {
          return jog ||
                 Db()->CreateIGetDeviceInfo(motiontest::kServo)->GetDataSrv(motiontest::kServo)->GetConnectState();
        },
        10000));
    Shown();
  }
}

TEST(JogPanelOffline, WithoutADataServiceThePanelRefusesOnAndJog) {
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  QWidget host;
  CNewJogDlg jog;
  tagJogTimings t;
  t.startPauseMs = 0;
  jog.SetTimings(t);
  ASSERT_EQ(jog.CreateDlg("nowhere", &host, nullptr), 1);
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{565});
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  jog.OnRadio()->click();
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>{565});
  EXPECT_TRUE(jog.OffRadio()->isChecked());
  EXPECT_FALSE(jog.TimerRunning());
  jog.DestroyWindow();
}

}  // namespace
