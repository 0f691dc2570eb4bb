// The flying-saw, flying-shear and speed-jog pages opened from the servo's
// function tree against the simulated servo: the saw's curve from the
// drive's values and its feed speed written once, the shear's curve, and a
// jog ended by the page's deactivation, the servo switched off when the
// workbench closes its pages. Pictures in build/test-output/saw-workbench.png, shear-workbench.png
// and jog-workbench.png.
#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include "drivesim/servojog.h"
#include "drivesim/writelog.h"
#include "inchpad/newjogdlg.h"
#include "monitorpane.h"
#include "page_inchpad.h"
#include "page_shearsync.h"
#include "shearsync/flycontrols.h"
#include "shearsync/flypage.h"
#include "shearsync/flyparamdlg.h"
#include "shearsync/shearsyncapi.h"
#include "winui/ctrlid.h"
#include "workbenchfixture.h"
#include "zelkcontrols/zelklistctrl.h"

namespace {

using shelltest::WaitFor;
using shelltest::Workbench;
using namespace shell;

QString Out(const QString& name) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QStringLiteral(ZELK_TEST_OUTPUT_DIR "/") + name;
}

class FlyPagesE2e : public Workbench {
 protected:
  DataSrvTimings Timings() const override { return simclient::TestTimings(); }

  // Opens the servo's entry of that name; the page's view.
  template <class Page>
  Page* Open(const char* entryName) {
    FunctionList* entry = nullptr;
    if (CProjProc::Instance()->GetDeviceFunctionsAtName(entryName, entry) != 1) return nullptr;
    if (CPageProc::Instance()->OpenPageGroup(entry) != 1) return nullptr;
    return dynamic_cast<Page*>(Frame()->PageArea()->ActiveFrame()->View());
  }
  std::vector<int> Words() {
    std::vector<int> out;
    for (const auto& w : servo.WriteLog().EntriesOf(drivesim::kServoControlWordRegister)) out.push_back(w.value);
    return out;
  }
};

TEST_F(FlyPagesE2e, TheSawAndShearPagesOpenFromTheTreeAndFollowTheDrive) {
  ASSERT_EQ(Command(kCmdConnect), 1);
  ASSERT_TRUE(servoLine.Model().SetValue(0x1507, 40));  // H15-07 in the drive: 40 %
  auto* sawPage = Open<CPage_18>("Flying saw");
  ASSERT_NE(sawPage, nullptr) << "page kind 61 hosts the flying saw";
  shearsync::CFlyingSawDlg* saw = sawPage->Saw()->Page();
  ASSERT_NE(saw, nullptr);
  EXPECT_EQ(saw->parentWidget(), sawPage);
  EXPECT_DOUBLE_EQ(saw->Inputs().syncShare, 0.4) << "the page read the drive's values first";
  shearsync::tagSawInputs in = saw->Inputs();
  in.feed = saw->Feed();
  in.lead = 10;
  const shearsync::tagFlyCurve expected = shearsync::BuildSawCurve(in);
  ASSERT_EQ(saw->Curve()->Position().size(), expected.position.size());
  EXPECT_DOUBLE_EQ(saw->Curve()->Position()[expected.position.size() / 2].y,
                   expected.position[expected.position.size() / 2].y);
  saw->FeedEdit()->setText("12.5");
  QTest::keyClick(saw->FeedEdit(), Qt::Key_Return);
  EXPECT_EQ(servo.Writes(drivesim::kServoFeedSpeedRegister), std::vector<int>{125});
  EXPECT_TRUE(sawPage->grab().save(Out("saw-workbench.png")));

  auto* shearPage = Open<CPage_17>("Flying shear");
  ASSERT_NE(shearPage, nullptr) << "page kind 60 hosts the flying shear";
  shearsync::CFlyingShearDlg* shear = shearPage->Shear()->Page();
  ASSERT_NE(shear, nullptr);
  EXPECT_DOUBLE_EQ(shear->Curve()->Position().back().y, 500);
  EXPECT_TRUE(shearPage->grab().save(Out("shear-workbench.png")));
  CPageProc::Instance()->CloseAllPages();
  QApplication::processEvents();
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown().empty());
}

TEST_F(FlyPagesE2e, AJogEndsWhenItsPageIsLeftAndTheServoGoesOffWhenPagesClose) {
  ASSERT_EQ(Command(kCmdConnect), 1);
  auto* jogPage = Open<CPage_10>("Speed jog");
  ASSERT_NE(jogPage, nullptr) << "page kind 53 hosts the jog panel";
  CNewJogDlg* jog = jogPage->Jog();
  ASSERT_TRUE(jog->IsInitialised());
  EXPECT_EQ(Words(), std::vector<int>{128});
  jog->OnRadio()->click();
  ASSERT_TRUE(WaitFor([&] { return servo.JogEnabled(); }));
  QTest::mousePress(jog->Button(CNewJogDlg::kLeft), Qt::LeftButton);
  ASSERT_EQ(jog->Mode(), 2);
  ASSERT_TRUE(WaitFor([&] { return servo.JogSpeedRpm() == -100; }));
  EXPECT_TRUE(jogPage->grab().save(Out("jog-workbench.png")));
  // Another page becomes the shown one: the jog ends at once.
  ASSERT_NE(Open<CPage_18>("Flying saw"), nullptr);
  QApplication::processEvents();
  ASSERT_TRUE(WaitFor([&] { return servo.JogSpeedRpm() == 0; }));
  EXPECT_EQ(jog->Mode(), 1);
  // The workbench closes its pages: speed 0 and the servo off.
  CPageProc::Instance()->CloseAllPages();
  QApplication::processEvents();
  ASSERT_FALSE(Words().empty());
  EXPECT_EQ(Words().back(), 65);
  EXPECT_FALSE(servo.JogEnabled());
  EXPECT_EQ(servo.WriteLog().EntriesOf(drivesim::kServoJogSpeedRegister).back().value, 0);
  EXPECT_TRUE(servo.WriteLog().SaveTo(Out("jog-workbench-writes.log")));
}

// The speed jog's read-out in the workbench, where the monitor pane watches
// the motor speed H0B-00 (ServoBench monitors it): it shows the speed the
// servo reports, follows it, and its close leaves the pane's H0B-00 read.
TEST_F(FlyPagesE2e, TheSpeedJogShowsTheMotorSpeedTheServoReports) {
  constexpr WORD kMotorSpeed = 0x0B00;  // H0B-00
  const auto shown = [](int rpm) { return LanText(42801).arg(rpm); };
  ASSERT_EQ(Command(kCmdConnect), 1);
  ASSERT_TRUE(servoLine.Model().SetValue(kMotorSpeed, 1234));
  auto* jogPage = Open<CPage_10>("Speed jog");
  ASSERT_NE(jogPage, nullptr);
  CNewJogDlg* jog = jogPage->Jog();
  ASSERT_TRUE(jog->IsInitialised());
  EXPECT_TRUE(WaitFor([&] { return jog->SpeedShown() == shown(1234); })) << jog->SpeedShown().toStdString();
  ASSERT_TRUE(servoLine.Model().SetValue(kMotorSpeed, static_cast<qint64>(static_cast<WORD>(-567))));
  EXPECT_TRUE(WaitFor([&] { return jog->SpeedShown() == shown(-567); })) << jog->SpeedShown().toStdString();
  EXPECT_TRUE(jogPage->grab().save(Out("jog-workbench-readout.png")));

  // Closed: the monitor pane still reads the motor speed.
  CPageProc::Instance()->CloseAllPages();
  QApplication::processEvents();
  ASSERT_TRUE(servoLine.Model().SetValue(kMotorSpeed, 890));
  EXPECT_TRUE(WaitFor([&] {
    Frame()->Timers().Fire(CMainFrame::kPollTimer);
    return Frame()->MonitorPane()->List()->GetItemText(0, 3) == "890rpm";
  })) << Frame()->MonitorPane()->List()->GetItemText(0, 3).toStdString();
}

// The saw's "Order length" (a click on its hot spot of the picture) opens
// with its whole window, frame and title bar included, on the screen in its
// bottom-left corner; its Read asks the drive for the orders and says so in
// a box captioned with the dialog's own title.
TEST_F(FlyPagesE2e, TheOrderLengthDialogOpensOnTheScreenAndCaptionsItsMessages) {
  ASSERT_EQ(Command(kCmdConnect), 1);
  auto* sawPage = Open<CPage_18>("Flying saw");
  ASSERT_NE(sawPage, nullptr);
  shearsync::CFlyingSawDlg* saw = sawPage->Saw()->Page();
  ASSERT_NE(saw, nullptr);
  QRect frame, screen;
  QString title;
  bool opened = false;
  saw->SetModalHook([&](shearsync::CFlyParamDlg& dlg) {
    opened = true;
    if (!dlg.Create()) return -1;
    dlg.show();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    frame = dlg.frameGeometry();
    screen = dlg.screen()->availableGeometry();
    title = dlg.windowTitle();
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    servo.WriteLog().Clear();
    servoLine.Responder().RequestLog().Clear();
    auto* read = qobject_cast<QAbstractButton*>(GetDlgItem(&dlg, shearsync::CFlyParamDlg::kRead));
    if (read) QTest::mouseClick(read, Qt::LeftButton, {}, read->rect().center());
    QApplication::processEvents();
    dlg.DestroyWindow();
    return IDCANCEL;
  });
  const std::vector<std::pair<int, QRect>> spots = shearsync::MachineHotSpots(shearsync::EMachine::Saw);
  ASSERT_FALSE(spots.empty());
  QTest::mouseClick(saw->Picture(), Qt::LeftButton, {}, spots.front().second.center());
  ASSERT_TRUE(opened);
  EXPECT_TRUE(screen.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                      << frame.height() << " on " << screen.width() << "x" << screen.height();
  EXPECT_EQ(title, LanText(54201));
  const auto boxes = CMessageBoxService::Instance()->Shown();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, title);
  EXPECT_FALSE(servoLine.Responder().RequestLog().Entries().empty()) << "the orders were read from the drive";
  CPageProc::Instance()->CloseAllPages();
}

}  // namespace
