// The monitor pane on the sample project ServoBench against two simulated
// drives in this process (servo QS7_1 on COM1, inverter TQ170_2 on COM2):
// live values, a drive falling silent and coming back, and command buttons
// that reach only the drive of their own row.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "modalrun.h"
#include "monitorbench.h"
#include "monitorlist.h"
#include "settingssheet.h"
#include "userpage.h"
#include "zelkcontrols/zelkcombobox.h"
#include "zelkcontrols/zelkheaderctrl.h"
#include "zelkcontrols/zelklistctrl.h"

namespace {

using shell::kCmdConnect;
using shell::kCmdSettings;
using shelltest::WaitFor;

constexpr WORD kServoSpeed = 0x0B00;   // H0B-00, the servo's first monitored code
constexpr WORD kServoOn = 0x0C32;      // the servo's first command
constexpr WORD kInverterRun = 0x2000;  // the inverter's first command (value 1)

class Monitor : public shelltest::MonitorBench {};

TEST_F(Monitor, AMonitoredValueFollowsTheDrivesRegister) {
  ASSERT_EQ(Command(kCmdConnect), 1);
  servo.SetRegister(kServoSpeed, 1234);
  EXPECT_TRUE(Until([&] { return Codes()->GetItemText(0, 3) == "1234rpm"; }))
      << Codes()->GetItemText(0, 3).toStdString();
  servo.SetRegister(kServoSpeed, 321);
  EXPECT_TRUE(Until([&] { return Codes()->GetItemText(0, 3) == "321rpm"; }))
      << Codes()->GetItemText(0, 3).toStdString();
  EXPECT_EQ(Codes()->GetItemText(0, 1), "H0B-00");
  EXPECT_EQ(Codes()->GetItemText(0, 0), " QS7_1");
}

TEST_F(Monitor, ASilentDriveGoesOfflineAndComesBack) {
  ASSERT_EQ(Command(kCmdConnect), 1);
  ASSERT_TRUE(Until([&] { return States()->GetItemText(0, 2) == LanText(116); }));
  EXPECT_EQ(States()->CellTextColor(0, 2, false), monitor::kColourGood);
  EXPECT_EQ(States()->GetItemText(1, 2), LanText(113)) << "the inverter is not connected";
  servoLine.Faults().Set(drivesim::SimFault::Silence);
  EXPECT_TRUE(Until([&] { return States()->GetItemText(0, 2) == LanText(113); }));
  EXPECT_EQ(States()->CellTextColor(0, 2, false), monitor::kColourBad);
  servoLine.Faults().Set(drivesim::SimFault::None);
  EXPECT_TRUE(Until([&] { return States()->GetItemText(0, 2) == LanText(116); }));
}

TEST_F(Monitor, ACommandButtonWritesTheDriveOfItsOwnRow) {
  ASSERT_NO_FATAL_FAILURE(ConnectBoth());
  ASSERT_NO_FATAL_FAILURE(Press(1, 0));  // the inverter's Run
  EXPECT_EQ(inverter.Writes(kInverterRun), std::vector<int>{1});
  EXPECT_TRUE(servo.Writes(kInverterRun).empty());
  ASSERT_NO_FATAL_FAILURE(Press(0, 0));  // the servo's Servo on
  EXPECT_EQ(servo.Writes(kServoOn), std::vector<int>{1});
  EXPECT_TRUE(inverter.Writes(kServoOn).empty());
  EXPECT_TRUE(Boxes().empty());

  // The stop reaches both drives, each with its own stop: the inverter's
  // ramp stop, the servo's servo off.
  Pane()->OnStopAll();
  ASSERT_TRUE(WaitFor([&] { return Pane()->CommandsIdle(); }));
  EXPECT_EQ(servo.Writes(kServoOn), (std::vector<int>{1, 0}));
  EXPECT_EQ(inverter.Writes(kInverterRun), (std::vector<int>{1, 6}));
  EXPECT_TRUE(Boxes().empty());
}

// Each drive reports its firmware version (1.00, two decimals) and the
// state panel shows it as the version text of each row.
TEST_F(Monitor, TheStatePanelShowsEachDrivesFirmwareVersion) {
  ASSERT_NO_FATAL_FAILURE(ConnectBoth());
  EXPECT_TRUE(Until([&] { return States()->GetItemText(0, 5) == "u01.00"; }))
      << States()->GetItemText(0, 5).toStdString();
  EXPECT_TRUE(Until([&] { return States()->GetItemText(1, 5) == "u01.00"; }))
      << States()->GetItemText(1, 5).toStdString();
  servo.SetFirmwareVersion(213);
  inverter.SetFirmwareVersion(105);
  EXPECT_TRUE(Until([&] { return States()->GetItemText(0, 5) == "u02.13" && States()->GetItemText(1, 5) == "u01.05"; }))
      << States()->GetItemText(0, 5).toStdString() << " " << States()->GetItemText(1, 5).toStdString();
}

TEST_F(Monitor, TakingACodeOffTheMonitor) {
  ASSERT_EQ(Codes()->GetItemText(0, 5), "H0B-03");
  ASSERT_TRUE(Pane()->CodeList()->RemoveFromMonitor(0, 6));
  EXPECT_EQ(Codes()->GetItemCount(), 2);
  EXPECT_EQ(Codes()->GetItemText(0, 5), "") << "the servo keeps one code";
  EXPECT_EQ(Codes()->GetItemText(1, 1), "U0-00");
  // A right-click on the header or below the rows opens no menu.
  int menus = 0;
  CRealMonitorList::s_menuHook = [&](const QPoint&) { return ++menus, 0; };
  EXPECT_FALSE(Pane()->CodeList()->ContextMenuAt(QPoint(5, 2000)));
  EXPECT_TRUE(Pane()->CodeList()->ContextMenuAt(Codes()->visualRect(Codes()->model()->index(0, 1)).center()));
  EXPECT_EQ(menus, 1);
  CRealMonitorList::s_menuHook = nullptr;
}

TEST_F(Monitor, ALanguageChosenInTheSettingsRetextsTheMonitor) {
  ISysLanServices* lan = CSingleton<ISysLanServices>::Instance();
  const int before = lan->GetCurLanguage();
  int choose = before == 0 ? 1 : 0;
  shell::g_modalHook = [&](CDialog& d) {
    auto& sheet = dynamic_cast<CPropertySheetSet&>(d);
    sheet.Create();
    sheet.LangPage()->Combo()->setCurrentIndex(choose);
    sheet.LangPage()->OnApply();
    return IDCANCEL;
  };
  const QString codesTab = LanText(937);
  EXPECT_EQ(Command(kCmdSettings), 1);
  EXPECT_EQ(lan->GetCurLanguage(), choose);
  EXPECT_NE(LanText(937), codesTab);
  EXPECT_EQ(Pane()->Tabs()->tabText(0), LanText(937));
  EXPECT_EQ(Codes()->GetHeaderCtrl()->m_arTitles.value(2), LanText(335));
  EXPECT_EQ(Codes()->GetItemCount(), 2) << "the rows are there again";
  choose = before;
  EXPECT_EQ(Command(kCmdSettings), 1);
  EXPECT_EQ(Pane()->Tabs()->tabText(0), codesTab);
  shell::g_modalHook = nullptr;
}

// Pictures for a look by eye: the pane with live values, the settings sheet,
// the user page (build/test-output/monitor-*.png).
TEST_F(Monitor, Pictures) {
  const auto save = [](QWidget* w, const char* name) {
    ASSERT_TRUE(QDir().mkpath(ZELK_TEST_OUTPUT_DIR));
    const QString path = QDir(ZELK_TEST_OUTPUT_DIR).filePath(QStringLiteral("monitor-%1.png").arg(name));
    ASSERT_TRUE(w->grab().save(path)) << path.toStdString();
  };
  ASSERT_NO_FATAL_FAILURE(ConnectBoth());
  servo.SetRegister(kServoSpeed, 1500);
  ASSERT_TRUE(Until([&] { return Codes()->GetItemText(0, 3) == "1500rpm" && !Codes()->GetItemText(1, 3).isEmpty(); }));
  Pane()->Tabs()->setCurrentIndex(0);
  save(Frame(), "codes");
  Pane()->Tabs()->setCurrentIndex(1);
  Pane()->StatePanel()->SelectRow(0);
  save(Pane(), "states");

  CPropertySheetSet sheet(Frame());
  sheet.Create();
  sheet.show();
  save(&sheet, "settings-language");
  sheet.SetActivePage(0);
  save(&sheet, "settings-users");

  CUserConfigWnd page;
  page.CreatePageCtrls();
  page.InitPageData();
  page.resize(620, 360);
  page.show();
  save(&page, "userpage");
}

}  // namespace
