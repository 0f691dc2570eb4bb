// The main frame: its bars laid out from the control dialog's tables, the
// poll timers and the messages that stop and start them, the title, closing
// with and without changes, dropped files.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenuBar>
#include <QTest>

#include "bars.h"
#include "certificate/userinterface.h"
#include "monitorpane.h"
#include "projectcore/logicmanage.h"
#include "shellfixture.h"
#include "zelkcontrols/shellmsgs.h"

namespace {

using shelltest::ShellTest;
using shelltest::WaitFor;
using namespace shell;

CLogicManage* Logic() { return CSingleton<CLogicManage>::Instance(); }

// The command numbers of a bar's buttons (0 for a separator).
std::vector<int> Commands(CTyvMFCToolBar* bar) {
  std::vector<int> out;
  for (int id : bar->ButtonIds()) out.push_back(id ? id - kCommandBase : 0);
  return out;
}

TEST_F(ShellTest, TheBarsAreLaidOutFromTheButtonTable) {
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  CMainFrame* f = Frame();
  const std::vector<std::vector<int>> expected = {{1, 2, 5, 241}, {}, {}, {31}, {44}, {}, {62}, {}, {81, 85}, {}};
  for (int i = 0; i < kToolBarCount; ++i)
    EXPECT_EQ(Commands(f->ToolBar(i)), expected[static_cast<std::size_t>(i)]) << "bar " << i;
  for (int hidden : {1, 2, 5, 7, 9}) EXPECT_TRUE(f->ToolBar(hidden)->isHidden()) << "bar " << hidden;
  for (int shown : {0, 3, 4, 6, 8}) EXPECT_TRUE(f->ToolBar(shown)->isVisible()) << "bar " << shown;
  // The three fixed menus; a servo (an integration device) adds no device menu.
  ASSERT_EQ(f->menuBar()->actions().size(), 3);
  EXPECT_EQ(f->menuBar()->actions()[0]->text(), LanText(148) + "(&P)");
  // Connected, bar 6 holds the disconnect button alone; back again when offline.
  f->UpdateConnectBar(true);
  EXPECT_EQ(Commands(f->ToolBar(6)), std::vector<int>{63});
  f->UpdateConnectBar(false);
  EXPECT_EQ(Commands(f->ToolBar(6)), std::vector<int>{62});
  // A re-layout brings the pin button's own text back.
  Command(kCmdPin);
  EXPECT_EQ(f->ToolBar(8)->ButtonOf(kCommandBase + kCmdPin)->text(), LanText(967).trimmed());
  SendMessage(f, WM_ZELK_LAYOUT_TOOLBARS, 0, 0);
  EXPECT_EQ(f->ToolBar(8)->ButtonOf(kCommandBase + kCmdPin)->text(), LanText(903).trimmed());
}

TEST_F(ShellTest, ACascadeDeviceGetsItsDeviceMenu) {
  ASSERT_TRUE(Start({Sample("IORack")}));
  const std::vector<tagMenuInfo>& menus = Dialog()->MenuTable();
  ASSERT_EQ(menus.size(), 4u);
  EXPECT_FALSE(menus[3].strCaption.isEmpty()) << "named after the rack's first entry";
  EXPECT_EQ(Frame()->menuBar()->actions().size(), 4);
}

TEST_F(ShellTest, TheFramePollsOnceASecondUntilToldToStop) {
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  win::CTimerSet& timers = Frame()->Timers();
  EXPECT_EQ(CMainFrame::kPollMs, 1000u);
  for (UINT_PTR id : {CMainFrame::kPollTimer, CMainFrame::kTimer2, CMainFrame::kTimer3})
    EXPECT_TRUE(timers.IsRunning(id));
  SendMessage(Frame(), WM_ZELK_STOP_POLL, 0, 0);
  for (UINT_PTR id : {CMainFrame::kPollTimer, CMainFrame::kTimer2, CMainFrame::kTimer3})
    EXPECT_FALSE(timers.IsRunning(id));
  SendMessage(Frame(), WM_ZELK_START_POLL, 0, 0);
  EXPECT_TRUE(timers.IsRunning(CMainFrame::kPollTimer));
  // A poll with the device offline keeps the connect button.
  timers.Fire(CMainFrame::kPollTimer);
  EXPECT_FALSE(Frame()->Connected());
  EXPECT_EQ(Commands(Frame()->ToolBar(6)), std::vector<int>{62});
  EXPECT_EQ(Frame()->MonitorPane()->RowCount(), 2) << "the servo's two monitored codes, the inverter's";
}

TEST_F(ShellTest, ClosingAsksOnlyWhenTheProjectChanged) {
  const QString bench = Sample("ServoBench");
  ASSERT_TRUE(Start({bench}));
  Frame()->close();
  EXPECT_TRUE(Boxes().empty());
  Stop();

  ASSERT_TRUE(Start({bench}));
  Logic()->AmendSelDeviceInfInPrjXml(amendMonitorList, "QS7_1", -1);
  ASSERT_EQ(Logic()->CheckPrjAmend(), 1);
  CMessageBoxService::Instance()->PushAnswer(IDCANCEL);
  EXPECT_TRUE(Frame()->close()) << "the window closes either way";
  EXPECT_EQ(Boxes(), std::vector<int>{1168});
  EXPECT_EQ(Logic()->CheckPrjAmend(), 1) << "Cancel saved nothing";
  Stop();

  ASSERT_TRUE(Start({bench}));
  Logic()->AmendSelDeviceInfInPrjXml(amendMonitorList, "QS7_1", -1);
  CMessageBoxService::Instance()->PushAnswer(IDOK);
  Frame()->close();
  EXPECT_EQ(Logic()->CheckPrjAmend(), 0) << "OK saved the project";
}

TEST_F(ShellTest, DroppedFilesOpenOneProjectAtATime) {
  const QString bench = Sample("ServoBench");
  const QString rack = Sample("IORack");
  ASSERT_TRUE(Start({bench}));
  Frame()->OnDropFiles({bench, rack});
  EXPECT_EQ(Boxes(), std::vector<int>{296});
  EXPECT_EQ(Logic()->GetProjName(), "ServoBench");
  // One project file replaces the project after the question (OK).
  CMessageBoxService::Instance()->PushAnswer(IDOK);
  Frame()->OnDropFiles({rack});
  EXPECT_EQ(Logic()->GetProjName(), "IORack");
  EXPECT_EQ(Frame()->windowTitle(), LanText(1000) + "   ----   IORack");
  EXPECT_EQ(CProjProc::Instance()->GetSelectDeviceName(), "BM-Rack_A");
}

TEST_F(ShellTest, ThePaneCommandTogglesThePanesAndItsText) {
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  EXPECT_EQ(Command(kCmdPin), 1);
  EXPECT_TRUE(Frame()->TreeDock()->isHidden());
  EXPECT_TRUE(Frame()->MonitorDock()->isHidden());
  EXPECT_EQ(Dialog()->PinState(), 1);
  Command(kCmdPin);
  EXPECT_FALSE(Frame()->TreeDock()->isHidden());
  EXPECT_EQ(Dialog()->PinState(), 0);
}

TEST_F(ShellTest, WithoutAProjectThePaneTextStillChangesAndThePanesStay) {
  ASSERT_TRUE(Start());
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  DropProject();
  Command(kCmdPin);
  EXPECT_EQ(Frame()->ToolBar(8)->ButtonOf(kCommandBase + kCmdPin)->text(), LanText(967).trimmed());
  EXPECT_FALSE(Frame()->TreeDock()->isHidden());
  EXPECT_EQ(Boxes(), std::vector<int>{787});
}

// A login keeps the open pages while the rights stay or grow; a login with
// fewer rights closes the selected device's pages, which may show more than
// the new user may see. The tree keeps its selection either way.
TEST_F(ShellTest, ALoginKeepsThePagesUnlessTheRightsFall) {
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  CUserInterface* users = CSingleton<CUserInterface>::Instance();
  const auto login = [&](const char* name) {
    tagUserInfo user{name, name, -1};
    ASSERT_TRUE(users->UserLogin(&user)) << name;
    SendMessage(Frame(), WM_ZELK_USER_CHANGED, 0, 0);
  };
  const std::size_t open = Frame()->PageArea()->Frames().size();
  ASSERT_GE(open, 1u) << "the home page";
  login("engineer");
  EXPECT_EQ(Frame()->PageArea()->Frames().size(), open) << "more rights";
  login("engineer");
  EXPECT_EQ(Frame()->PageArea()->Frames().size(), open) << "the same rights";
  login("admin");
  EXPECT_EQ(Frame()->PageArea()->Frames().size(), open);
  EXPECT_EQ(CProjProc::Instance()->GetSelectDeviceName(), "QS7_1");
  login("engineer");
  EXPECT_TRUE(WaitFor([&] { return Frame()->PageArea()->Frames().empty(); })) << "fewer rights";
  EXPECT_EQ(CProjProc::Instance()->GetSelectDeviceName(), "QS7_1");
}

// Ctrl+L, which the project menu advertises, opens a project; Ctrl+A is no
// hot key (Save as, command 5, would end with 1 offscreen).
TEST_F(ShellTest, TheAdvertisedKeysWork) {
  const QString bench = Sample("ServoBench");
  ASSERT_TRUE(Start({bench}));
  QApplication::setActiveWindow(Frame());
  CMessageBoxService::Instance()->PushAnswer(IDOK);  // close the open project's views
  QTest::keyClick(Frame()->menuBar(), Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(setup.projectKinds, std::vector<int>{2}) << "the open-project dialog";
  Stop();
  ASSERT_TRUE(Start({bench}));
  QApplication::setActiveWindow(Frame());
  ASSERT_EQ(Command(shell::kCmdDisconnect), 0);
  QTest::keyClick(Frame()->menuBar(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Dialog()->LastResult(), 0) << "save as ran";
}

}  // namespace
