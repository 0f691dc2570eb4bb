// The flying-saw and flying-shear pages against the simulated servo QS7_1
// (ServoBench): the curve from the drive's values, the feed speed written
// once, the settings dialogs' apply and write (a refused value writes none),
// the simulation switch by the servo's state, the lamps following the
// drive's DI and DO words, and a close while replies come late. Leaves
// build/test-output/saw-curve.csv and shear-curve.csv.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include "drivesim/servojog.h"
#include "paramcatalog/funcode.h"
#include "servobenchdrive.h"
#include "shearsync/flypage.h"
#include "shearsync/shearsyncapi.h"
#include "winui/msgbox.h"

namespace shearsync {
namespace {

// The registration runs as a static initialiser, before the tests start, and gtest takes ownership
// of the environment. The pointer exists only to give that call a place at namespace scope.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);

// The folder is made on each call because neither QFile nor a picture's save creates missing
// directories.
QString OutputFolder() {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QStringLiteral(ZELK_TEST_OUTPUT_DIR "/");
}

// One index walks both lists, so the speed list must be at least as long as the position list; the
// master value is taken from the position points. It returns void because ASSERT_TRUE needs that,
// and a file that can't be opened ends only this helper, not the calling test.
void SaveCurve(const CCurveWnd& wnd, const QString& name) {
  QFile f(OutputFolder() + name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
  f.write("master,position,speed\n");
  for (std::size_t i = 0; i < wnd.Position().size(); ++i)
    f.write(QStringLiteral("%1,%2,%3\n")
                .arg(wnd.Position()[i].x, 0, 'f', 4)
                .arg(wnd.Position()[i].y, 0, 'f', 4)
                .arg(wnd.Speed()[i].y, 0, 'f', 4)
                .toLatin1());
}

class FlyDrive : public motiontest::ServoBenchDrive {
 protected:
  // Message boxes are scripted before the drive starts, so the tests can read their texts through
  // Shown().
  void SetUp() override {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    StartDrive();
    Connect();
    host.resize(1100, 700);
    host.show();
  }
  // Short periods for the lamps test, which waits for several monitor rounds and then closes the
  // page in the middle of one.
  tagFlyTimings Timings() const {
    tagFlyTimings t;
    t.requestMs = 300;
    t.monitorPeriodMs = 40;
    t.monitorTries = 2;
    return t;
  }
  // Reading also empties the record: each call returns only the boxes shown since the one before.
  // Scripted mode is set again after the reset.
  std::vector<QString> Shown() {
    std::vector<QString> out;
    for (const tagShownMessageBox& b : CMessageBoxService::Instance()->Shown()) out.push_back(b.text);
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    return out;
  }
  // Reads the simulated drive's own model, not the page. EXPECT is used because ASSERT can't
  // return from a function with a result; a failed read is reported and the test goes on.
  qint64 Value(WORD address) {
    qint64 v = 0;
    EXPECT_TRUE(line.Model().GetValue(address, v)) << std::hex << address;
    return v;
  }
  // Parent of the pages. A facade local to a test body is destroyed before this fixture member, so
  // its page goes first.
  QWidget host;
};

TEST_F(FlyDrive, TheSawPageComputesTheCurveFromTheDrivesValues) {
  // Set before the page is created, since the page takes its inputs from the drive at that moment:
  // 40 % must arrive as 0.4.
  ASSERT_TRUE(line.Model().SetValue(0x1507, 40));  // H15-07: 40 % synchronous share
  CFlyingSawAPI saw;
  ASSERT_EQ(saw.CreateFlySawWnd(host.rect(), &host, motiontest::kServo, Db()), 1);
  CFlyingSawDlg* page = saw.Page();
  EXPECT_DOUBLE_EQ(page->Inputs().syncShare, 0.4);
  EXPECT_DOUBLE_EQ(page->Inputs().order, 3000);
  // Works on a copy, filled up with the feed, lead and ratio the page is expected to use. The
  // drawn curve must then equal BuildSawCurve's result point by point.
  tagSawInputs in = page->Inputs();
  in.feed = 30;
  in.lead = 10;
  in.num = in.den = 1;
  const tagFlyCurve expected = BuildSawCurve(in);
  const CCurveWnd* wnd = page->Curve();
  // Must stop the test on a mismatch, because the loop below indexes both lists with the same i.
  ASSERT_EQ(wnd->Position().size(), expected.position.size());
  for (std::size_t i = 0; i < expected.position.size(); ++i) {
    ASSERT_DOUBLE_EQ(wnd->Position()[i].x, expected.position[i].x) << i;
    ASSERT_DOUBLE_EQ(wnd->Position()[i].y, expected.position[i].y) << i;
    ASSERT_DOUBLE_EQ(wnd->Speed()[i].y, expected.speed[i].y) << i;
  }
  SaveCurve(*wnd, "saw-curve.csv");
  // 12.5 and Enter: 125 written once; the focus leaving afterwards changes nothing.
  page->FeedEdit()->setText("12.5");
  QTest::keyClick(page->FeedEdit(), Qt::Key_Return);
  // Stands in for the focus loss: the same commit arrives a second time with an unchanged value,
  // and SendMessage returns only once it is handled. A second write would show as {125, 125}
  // below.
  SendMessage(HWND(page), WM_FLY_VALUE_COMMIT, 0, 0);
  EXPECT_EQ(servo->Writes(drivesim::kServoFeedSpeedRegister), std::vector<int>{125});
  EXPECT_DOUBLE_EQ(wnd->Speed().front().y, 12.5);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(FlyDrive, TheMachineDialogAppliesWritesAndRefusesBeforeAnyWrite) {
  CFlyingSawAPI saw;
  ASSERT_EQ(saw.CreateFlySawWnd(host.rect(), &host, motiontest::kServo, Db()), 1);
  CFlyingSawDlg* page = saw.Page();
  QString shareName;
  // The hook takes the place of the modal loop and runs inside OnHotSpot, so the locals captured
  // by reference are still alive and shareName is filled before the last check reads it.
  page->SetModalHook([&](CFlyParamDlg& dlg) {
    if (!dlg.Create()) return -1;
    shareName = dlg.Params()[5]->name;
    // Apply: the curve follows, the drive hears nothing.
    dlg.Edit(1338)->setText("60");
    dlg.Apply();
    EXPECT_DOUBLE_EQ(page->Inputs().syncShare, 0.6);
    EXPECT_TRUE(servo->Writes(0x1507).empty());
    // Write: every parameter of the dialog, in list order.
    dlg.Write();
    EXPECT_EQ(servo->Writes(0x1507), std::vector<int>{60});
    EXPECT_EQ(Value(0x1507), 60);
    // A refused value (150 % > 100) writes none, also the lead changed before it.
    const std::size_t leadWrites = servo->Writes(0x1500).size();
    // The lead is edited too, so that a dialog checking and writing row by row would be caught: it
    // would send 20000 before reaching the refused 150.
    dlg.Edit(1333)->setText("20000");
    dlg.Edit(1338)->setText("150");
    dlg.Write();
    EXPECT_EQ(servo->Writes(0x1500).size(), leadWrites);
    EXPECT_EQ(servo->Writes(0x1507), std::vector<int>{60});
    dlg.DestroyWindow();
    return 2;
  });
  page->OnHotSpot(4);
  // Exactly two boxes in this order: one for the successful Write, one for the refusal. Apply
  // shows none.
  EXPECT_EQ(Shown(), (std::vector<QString>{QString::fromUtf8("Written."),
                                           QStringLiteral("'%1' lies outside its range (0 to 100).").arg(shareName)}));
}

TEST_F(FlyDrive, TheSimulationSwitchFollowsTheServoState) {
  CFlyingSawAPI saw;
  ASSERT_EQ(saw.CreateFlySawWnd(host.rect(), &host, motiontest::kServo, Db()), 1);
  CFlyingSawDlg* page = saw.Page();
  struct Case {
    const char* state;
    const char* message;
  };
  // Each state must give its own message, leave the switch register unwritten and keep the box
  // unchecked. Since no case may write, the write list can be checked for emptiness each time
  // without clearing it.
  const Case refused[] = {{"not_ready", "The servo is not ready."},
                          {"son_terminal", "The S-ON terminal is active: simulation is not allowed."},
                          {"fault", "The servo has a fault."}};
  for (const Case& c : refused) {
    ASSERT_TRUE(servo->SetServoState(c.state));
    QTest::mouseClick(page->SimBox(), Qt::LeftButton);
    EXPECT_EQ(Shown(), std::vector<QString>{QString::fromUtf8(c.message)}) << c.state;
    EXPECT_TRUE(servo->Writes(drivesim::kServoSimSwitchRegister).empty()) << c.state;
    EXPECT_FALSE(page->SimBox()->Checked()) << c.state;
  }
  ASSERT_TRUE(servo->SetServoState("ready"));
  // A press dragged off the box writes nothing.
  QTest::mousePress(page->SimBox(), Qt::LeftButton);
  // Released at (-20, -20), outside the box, so press and release don't make a click.
  QTest::mouseRelease(page->SimBox(), Qt::LeftButton, {}, QPoint(-20, -20));
  EXPECT_TRUE(servo->Writes(drivesim::kServoSimSwitchRegister).empty());
  QTest::mouseClick(page->SimBox(), Qt::LeftButton);
  EXPECT_TRUE(page->SimBox()->Checked());
  QTest::mouseClick(page->SimBox(), Qt::LeftButton);
  EXPECT_FALSE(page->SimBox()->Checked());
  // The whole history of the register: 1 from the click that switched on, 0 from the one that
  // switched off, nothing from the refused states or the dragged press.
  EXPECT_EQ(servo->Writes(drivesim::kServoSimSwitchRegister), (std::vector<int>{1, 0}));
  // A refused write: the box shows what the drive holds.
  servo->RefuseWritesTo(drivesim::kServoSimSwitchRegister, drivesim::kServoErrorParameter);
  QTest::mouseClick(page->SimBox(), Qt::LeftButton);
  EXPECT_FALSE(page->SimBox()->Checked());
  EXPECT_TRUE(Shown().empty());
}

TEST_F(FlyDrive, TheLampsFollowTheDrivesWordsAndGoIdleWithoutTheMonitor) {
  ASSERT_TRUE(line.Model().SetValue(0x0B03, 0x005));  // DI1 and DI3
  ASSERT_TRUE(line.Model().SetValue(0x0B05, 0x002));  // DO2
  // A page with short periods.
  auto* made = new CFlyingShearDlg(motiontest::kServo, &host, Db());
  made->SetTimings(Timings());
  ASSERT_TRUE(made->Create());
  made->setGeometry(host.rect());
  made->show();
  QTest::mouseClick(made->MonitorBox(), Qt::LeftButton);
  const int before = made->IoRefreshes();
  // Waits for at least two refreshes past the count, since the first may rest on a round already
  // under way.
  ASSERT_TRUE(simclient::WaitFor([&] { return made->IoRefreshes() > before + 1; }));
  for (int i = 0; i < 10; ++i) {
    if (!made->LampShown(i)) continue;
    // The register at 0x0303 + 2 * i holds the input's active level. A lamp is lit when the bit
    // matches it: for DI3, i = 2, the address is 0x0307 and the bit (0x005 >> 2) & 1 is 1, so a
    // level of 0 would expect the lamp dark.
    const bool high = Value(static_cast<WORD>(0x0303 + 2 * i)) != 0;
    const bool on = ((0x005 >> i) & 1) != 0;
    EXPECT_EQ(made->LampActive(i), high == on) << "DI" << i + 1;
  }
  for (int i = 0; i < 8; ++i) {
    // The outputs' lamps follow the ten inputs', so DO2 is lamp 11; its level is read at 0x0403
    // and its bit from 0x002 is 1.
    if (!made->LampShown(10 + i)) continue;
    const bool high = Value(static_cast<WORD>(0x0401 + 2 * i)) != 0;
    const bool on = ((0x002 >> i) & 1) != 0;
    EXPECT_EQ(made->LampActive(10 + i), high == on) << "DO" << i + 1;
  }
  EXPECT_TRUE(made->grab().save(OutputFolder() + "shear-lamps.png"));
  QTest::mouseClick(made->MonitorBox(), Qt::LeftButton);
  // Taken after the click that switches monitoring off; the wait makes sure the page has handled
  // an idle notice before the lamps are checked.
  const int idles = made->IoIdles();
  ASSERT_TRUE(simclient::WaitFor([&] { return made->IoIdles() > idles; }));
  for (int i = 0; i < 18; ++i) EXPECT_FALSE(made->LampActive(i)) << i;
  // Closing while the drive answers late: the monitor is stopped and joined first.
  QTest::mouseClick(made->MonitorBox(), Qt::LeftButton);
  line.Faults().SetLateMs(200);
  line.Faults().Set(drivesim::SimFault::LateReply);
  // The drive counts a request before it looks at the fault: one counted from
  // here on is answered late, and its reply is still to come.
  const std::uint64_t requests = line.Responder().Requests();
  ASSERT_TRUE(simclient::WaitFor([&] { return line.Responder().Requests() > requests; }));
  made->DestroyWindow();
  EXPECT_FALSE(made->MonitorRunning());
  // Deleted here, not left to the parent, so that the page is gone before processEvents below
  // delivers what is still queued.
  delete made;
  line.Faults().Set(drivesim::SimFault::None);
  QApplication::processEvents();  // notices posted before the join find no page
}

TEST_F(FlyDrive, TheShearPageFollowsTheCuttingDialog) {
  CFlyingShearAPI shear;
  ASSERT_EQ(shear.CreateFlyShearWnd(host.rect(), &host, motiontest::kServo, Db()), 1);
  CFlyingShearDlg* page = shear.Page();
  EXPECT_DOUBLE_EQ(page->Inputs().circumference, 1000);
  EXPECT_EQ(page->Inputs().knives, 2u);
  // The position ends at one knife pitch, the circumference divided by the knives: 1000 / 2 = 500.
  EXPECT_DOUBLE_EQ(page->Curve()->Position().back().y, 500);
  page->SetModalHook([&](CFlyParamDlg& dlg) {
    if (!dlg.Create()) return -1;
    EXPECT_EQ(dlg.Which(), EFlyDialog::Cutting);
    dlg.Edit(1313)->setText("4");
    dlg.Apply();
    EXPECT_DOUBLE_EQ(page->Curve()->Position().back().y, 250) << "a = C / 4";
    // Apply has already redrawn the curve with four knives, yet the register is written only by
    // the Write that follows.
    EXPECT_TRUE(servo->Writes(0x1406).empty());
    dlg.Write();
    EXPECT_EQ(servo->Writes(0x1406), std::vector<int>{4});
    EXPECT_TRUE(dlg.grab().save(OutputFolder() + "shear-dialog.png"));
    dlg.DestroyWindow();
    return 2;
  });
  page->OnHotSpot(5);
  EXPECT_EQ(Shown(), std::vector<QString>{QString::fromUtf8("Written.")});
  // The feed is taken from the page's Feed() before the reference curve is built. Only the number
  // of points is compared here.
  tagShearInputs in = page->Inputs();
  in.feed = page->Feed();
  const tagFlyCurve expected = BuildShearCurve(in);
  EXPECT_EQ(page->Curve()->Position().size(), expected.position.size());
  SaveCurve(*page->Curve(), "shear-curve.csv");
  page->ToggleReadOut();
  // The event lives on the stack, which sendEvent allows because it delivers at once and takes no
  // ownership. processEvents then lets pending repaints run before the picture is taken.
  QMouseEvent move(QEvent::MouseMove, QPointF(200, 150), QPointF(page->Curve()->mapToGlobal(QPoint(200, 150))),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(page->Curve(), &move);
  QApplication::processEvents();
  EXPECT_TRUE(page->grab().save(OutputFolder() + "shear-curve.png"));
}

}  // namespace
}  // namespace shearsync
