// The workbench against simulated drives: the sample project ServoBench
// opens with the servo drive on COM1 and the TQ170 inverter on COM2, the
// selected device connects from the tool bar, its home page and the monitor
// follow the link, the loader's questions are answered while online, and the
// workbench closes with the device connected. Pictures of the main window go
// to build/test-output/workbench-*.png.
#include <QDir>
#include <QPixmap>
#include <QTabBar>
#include <QTableWidget>

#include "bars.h"
#include "devicetree.h"
#include "drivesim/definitionloader.h"
#include "drivesim/drivesim.h"
#include "drivesim/servodrive.h"
#include "drivesim/tq170drive.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "linkhub/linkpool.h"
#include "monitorpane.h"
#include "portlayer/jadrcom.h"
#include "shellfixture.h"
#include "shellpage.h"
#include "win/profile.h"

namespace {

using shelltest::ShellTest;
using shelltest::WaitFor;
using namespace shell;

// Leaves a picture of the main window for the eye.
void Picture(QWidget* window, const char* name) {
  QApplication::processEvents();
  ASSERT_TRUE(QDir().mkpath(ZELK_TEST_OUTPUT_DIR));
  const QString path = QDir(ZELK_TEST_OUTPUT_DIR).filePath(QStringLiteral("workbench-%1.png").arg(name));
  ASSERT_TRUE(window->grab().save(path)) << path.toStdString();
}

class Workbench : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    CJadrCom::SetCloseSettleMs(0);
    Load(servoLine, drivesim::kServoDefinition, drivesim::kServoFamily);
    Load(inverterLine, drivesim::kTq170Definition, drivesim::kTq170Family);
    ASSERT_TRUE(servoLine.Start());
    ASSERT_TRUE(inverterLine.Start());
    const QString ports = folder->Path("config/ports.ini");
    ASSERT_TRUE(WritePrivateProfileString("Ports", "COM1", servoLine.PtyPath(), ports));
    ASSERT_TRUE(WritePrivateProfileString("Ports", "COM2", inverterLine.PtyPath(), ports));
    ASSERT_TRUE(Start({Sample("ServoBench")}));
    Frame()->resize(1600, 900);
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }
  void TearDown() override {
    ShellTest::TearDown();
    servoLine.Stop();
    inverterLine.Stop();
  }
  static void Load(drivesim::CDriveSim& line, const char* definition, const char* family) {
    drivesim::CDefinitionModelLoader loader(win::ProgramFolder() + definition, family);
    QString error;
    ASSERT_TRUE(line.LoadModel(loader, &error)) << error.toStdString();
  }
  CShellPage* HomePage() const {
    CChildFrame* f = Frame()->PageArea()->ActiveFrame();
    return f ? dynamic_cast<CShellPage*>(f->View()) : nullptr;
  }
  std::vector<int> ConnectBar() const { return Frame()->ToolBar(6)->ButtonIds(); }

  drivesim::CDriveSim servoLine;
  drivesim::CServoDrive servo{servoLine};
  drivesim::CDriveSim inverterLine;
  drivesim::CTq170Drive inverter{inverterLine};
};

TEST_F(Workbench, TheSelectedDeviceConnectsAndItsHomePageFollows) {
  ASSERT_NE(HomePage(), nullptr);
  EXPECT_EQ(HomePage()->Device(), "QS7_1");
  EXPECT_EQ(HomePage()->StateText(), LanText(2204));
  Picture(Frame(), "offline");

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
  QTableWidget* monitor = Frame()->MonitorPane()->List();
  ASSERT_EQ(monitor->rowCount(), 2);
  EXPECT_TRUE(WaitFor([&] {
    Frame()->Timers().Fire(CMainFrame::kPollTimer);
    return monitor->item(0, 3)->text() != "-" && monitor->item(1, 3)->text() != "-";
  })) << "values come from the drive";
  Picture(Frame(), "servobench");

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

TEST_F(Workbench, TheOtherDeviceIsSelectedInTheTreeAndConnected) {
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("TQ170_2"));
  EXPECT_EQ(Command(kCmdConnect), 1);
  EXPECT_GT(inverter.ParameterRequests(), 0) << "asked with the inverter's own frames";
  EXPECT_EQ(Command(kCmdHomePage), 1);
  ASSERT_NE(HomePage(), nullptr);
  EXPECT_EQ(HomePage()->Device(), "TQ170_2");
  EXPECT_EQ(Frame()->PageArea()->Frames().size(), 2u);
  Frame()->DeviceTree()->RefreshStates();
  Picture(Frame(), "inverter");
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

}  // namespace
