// The workbench against simulated drives: the sample project ServoBench
// opens with the servo drive on COM1 and the TQ170 inverter on COM2, the
// selected device connects from the tool bar, its home page and the monitor
// follow the link, the loader's questions are answered while online, and the
// workbench closes with the device connected.

#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "linkhub/datasrvbase.h"
#include "monitorpane.h"
#include "monitorstate.h"
#include "paramcatalog/funcode.h"
#include "workbenchfixture.h"
#include "zelkcontrols/zelklistctrl.h"

namespace {

using shelltest::QuickMonitorWorkbench;
using shelltest::WaitFor;
using shelltest::Workbench;
using namespace shell;

TEST_F(Workbench, TheSelectedDeviceConnectsAndItsHomePageFollows) {
  ASSERT_NE(HomePage(), nullptr);
  EXPECT_EQ(HomePage()->Device(), "QS7_1");
  EXPECT_EQ(HomePage()->StateText(), LanText(2204));

  // The connect button of the tool bar.
  QAction* connect = Frame()->ToolBar(6)->ButtonOf(kCommandBase + kCmdConnect);
  ASSERT_NE(connect, nullptr);
  connect->trigger();
  EXPECT_EQ(Dialog()->LastResult(), 1);
  EXPECT_EQ(Dialog()->LastConnectResult(), 0);
  EXPECT_TRUE(Boxes().empty());
  CDataSrvBase* srv = CProjProc::Instance()->m_pDataSrv;
  ASSERT_NE(srv, nullptr);
  EXPECT_TRUE(srv->GetConnectState());
  EXPECT_FALSE(servo.Locked()) << "the service unlocked the drive";
  EXPECT_EQ(ConnectBar(), std::vector<int>{kCommandBase + kCmdDisconnect});

  // The home page opens (shows) on its command and tells the link; the
  // monitor shows live values of the servo's monitored codes.
  EXPECT_EQ(Command(kCmdHomePage), 1);
  ASSERT_NE(HomePage(), nullptr);
  HomePage()->Refresh();
  EXPECT_EQ(HomePage()->StateText(), LanText(2203));
  CZelkListCtrl* monitor = Frame()->MonitorPane()->List();
  ASSERT_EQ(monitor->GetItemCount(), 2);  // two codes of the servo, the inverter's on the next row
  EXPECT_TRUE(WaitFor([&] {
    Frame()->Timers().Fire(CMainFrame::kPollTimer);
    return !monitor->GetItemText(0, 3).isEmpty() && !monitor->GetItemText(0, 7).isEmpty();
  })) << "values come from the drive";

  // Pressing connect while connected names the device and does not reconnect.
  EXPECT_EQ(Command(kCmdConnect), 1);
  EXPECT_EQ(Boxes(), std::vector<int>{-1});
  EXPECT_EQ(CMessageBoxService::Instance()->Shown()[0].text, "QS7_1" + LanText(130));

  // The loader's query is answered "online" now.
  EXPECT_EQ(shelltest::AskWorkbench(QByteArray("\x01\x00\x00\x00", 4)),
            shelltest::Framed(QByteArray("\x01\x00\x01\x00", 4)));

  // A disconnect from the bar, then the poll sees the link down.
  QAction* disconnect = Frame()->ToolBar(6)->ButtonOf(kCommandBase + kCmdDisconnect);
  ASSERT_NE(disconnect, nullptr);
  disconnect->trigger();
  EXPECT_EQ(Dialog()->LastResult(), 0);
  EXPECT_FALSE(srv->GetConnectState());
  EXPECT_EQ(ConnectBar(), std::vector<int>{kCommandBase + kCmdConnect});
}

// While the selected device is online the tree's menus offer nothing that
// adds or deletes a device or module; offline they do.
TEST_F(Workbench, TheTreeChangesNoDeviceWhileTheSelectedOneIsOnline) {
  using Items = std::vector<std::pair<UINT, bool>>;
  const auto menu = [&](int type) {
    QMenu m;
    Frame()->DeviceTree()->FillMenu(&m, type);
    Items items;
    for (QAction* a : m.actions()) items.emplace_back(a->data().toUInt(), a->isEnabled());
    return items;
  };
  const Items offline1{{32, true}, {33, true}, {101, true}, {102, true}};
  EXPECT_EQ(menu(1), offline1);
  EXPECT_EQ(menu(22), (Items{{112, true}, {48, true}}));
  ASSERT_EQ(Command(kCmdConnect), 1);
  ASSERT_TRUE(CProjProc::Instance()->m_pDataSrv->GetConnectState());
  EXPECT_EQ(menu(1), (Items{{32, true}, {33, true}, {101, false}, {102, false}}));
  EXPECT_EQ(menu(20), (Items{{32, true}, {33, true}, {101, false}}));
  EXPECT_EQ(menu(21), (Items{{101, false}, {102, false}, {34, true}}));
  EXPECT_EQ(menu(22), (Items{{112, false}, {48, true}}));
  EXPECT_EQ(menu(2), (Items{{48, true}}));
  EXPECT_EQ(menu(4), (Items{{35, true}}));
  EXPECT_TRUE(menu(3).empty());
  EXPECT_EQ(Command(kCmdDisconnect), 0);
  EXPECT_EQ(menu(1), offline1);
}

TEST_F(Workbench, TheOtherDeviceIsSelectedInTheTreeAndConnected) {
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("TQ170_2"));
  EXPECT_EQ(Command(kCmdConnect), 1);
  EXPECT_GT(inverter.ParameterRequests(), 0) << "asked with the inverter's own frames";
  EXPECT_EQ(Command(kCmdHomePage), 1);
  ASSERT_NE(HomePage(), nullptr);
  EXPECT_EQ(HomePage()->Device(), "TQ170_2");
  EXPECT_EQ(Frame()->PageArea()->Frames().size(), 2u);
}

TEST_F(Workbench, ARefusedReleaseKeepsTheLinkAndClosingWhileConnectedEndsCleanly) {
  EXPECT_EQ(Command(kCmdConnect), 1);
  CDataSrvBase* srv = CProjProc::Instance()->m_pDataSrv;
  ASSERT_TRUE(srv && srv->GetConnectState());
  // The loader asks for the port; the user refuses three times.
  for (int i = 0; i < 3; ++i) CMessageBoxService::Instance()->PushAnswer(IDCANCEL);
  EXPECT_EQ(shelltest::AskWorkbench(QByteArray("\x02\x00\x00\x00", 4)),
            shelltest::Framed(QByteArray("\x00\x00\x01\x00", 4)))
      << "still held";
  EXPECT_EQ(Boxes(), (std::vector<int>{1250, 1250, 1250}));
  EXPECT_TRUE(srv->GetConnectState());
  // Closing with the device connected: nothing asked, the link ends with the workbench.
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  EXPECT_TRUE(Frame()->close());
  EXPECT_TRUE(Boxes().empty());
  Stop();
  EXPECT_FALSE(CSingleton<CLogicManage>::Exists());
}

// Project > New project closes the links before its dialog shows; while the
// dialog is up no poll runs, and the monitor and the tool bar show what holds
// then (offline, states not known, "Connect"), not the running inverter the
// last poll saw.
TEST_F(QuickMonitorWorkbench, WhileTheNewProjectDialogIsUpTheMonitorShowsTheLinksClosed) {
  constexpr int kInverterRow = 1;  // QS7_1, then TQ170_2
  constexpr int kOnlineColumn = 2, kRunColumn = 3;
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("TQ170_2"));
  ASSERT_EQ(Command(kCmdConnect), 1);
  CZelkListCtrl* states = Frame()->MonitorPane()->StatePanel()->List();
  const auto cell = [&](int column) { return states->GetItemText(kInverterRow, column); };
  CFunCode run;
  run.number = "cmd";
  run.regAddr = 0x2000;  // the inverter's command register: 1 runs forward
  run.width = 16;
  run.SetAmendValue(1);
  ASSERT_EQ(CProjProc::Instance()->m_pDataSrv->WriteFunCode(&run, 1000, true, true), 0);
  ASSERT_TRUE(Until([&] { return cell(kOnlineColumn) == LanText(116) && cell(kRunColumn) == "Forward run"; }))
      << cell(kOnlineColumn).toStdString() << " " << cell(kRunColumn).toStdString();
  ASSERT_EQ(ConnectBar(), std::vector<int>{kCommandBase + kCmdDisconnect});

  QString online, running, fault;
  std::vector<int> bar;
  setup.projectResult = 0;  // the user cancels the dialog in the end
  setup.whileProjectDialog = [&] {
    QApplication::processEvents();
    online = cell(kOnlineColumn);
    running = cell(kRunColumn);
    fault = cell(4);
    bar = ConnectBar();
  };
  CMessageBoxService::Instance()->PushAnswer(IDOK);  // "close the project?"
  QApplication::setActiveWindow(Frame());
  QTest::keyClick(Frame()->menuBar(), Qt::Key_N, Qt::ControlModifier);
  ASSERT_EQ(setup.projectKinds, std::vector<int>{1}) << "the New project dialog showed";
  EXPECT_EQ(online, LanText(113)) << "the link is closed";
  EXPECT_EQ(running, "-") << "no run state is read while the link is closed";
  EXPECT_EQ(fault, "-");
  EXPECT_EQ(bar, std::vector<int>{kCommandBase + kCmdConnect});
}

}  // namespace
