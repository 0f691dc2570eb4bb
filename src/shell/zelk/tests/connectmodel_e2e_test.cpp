// Connecting a device to a drive of another model, on the sample project
// FamilyBench: its TQ210Plus_2 entry speaks the bus protocol on COM2, where a
// drive answers with its nameplate. A drive of another model there is said
// to be so, the link is closed again and nothing is written to it; its own
// model's drive goes online as before. The Connect button is clicked where a
// user clicks it. Pictures: build/test-output/firsthours-connect-*.png.
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

#include "bars.h"
#include "drivesim/busstation.h"
#include "drivesim/recordingscope.h"
#include "drivesim/simbus.h"
#include "drivesim/tq170drive.h"
#include "drivesim/writelog.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/prtcunibus.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "scopepagefixture.h"
#include "simclient.h"
#include "win/paths.h"
#include "win/profile.h"

namespace {

using namespace shell;
using shelltest::WaitFor;

constexpr int kConnectBar = 6;
constexpr BYTE kReadFunction = 0x03;
constexpr BYTE kNameplateFunction = 0x45;

void Picture(QWidget* window, const char* name) {
  QApplication::processEvents();
  ASSERT_TRUE(QDir().mkpath(ZELK_TEST_OUTPUT_DIR));
  const QString path = QDir(ZELK_TEST_OUTPUT_DIR).filePath(QStringLiteral("firsthours-connect-%1.png").arg(name));
  ASSERT_TRUE(window->grab().save(path)) << path.toStdString();
}

// What reached a drive other than reads, the nameplate request and the
// open's broadcast that silences any oscilloscope still sampling on the line
// (sent to every station before a drive is known).
std::vector<BYTE> OtherThanReads(const drivesim::CRequestLog& log) {
  std::vector<BYTE> found;
  for (const drivesim::tagLoggedRequest& r : log.Entries())
    if (r.function != kReadFunction && r.function != kNameplateFunction &&
        !(r.station == 0 && r.function == kBusBroadcast))
      found.push_back(r.function);
  return found;
}

class ConnectModel : public shelltest::ScopePageTest {
 protected:
  // COM2 carries a TQ170 inverter (answering codes, no nameplate) or a
  // TQ210Plus drive on the bus protocol (with its nameplate).
  void StartWith(bool tq170OnCom2) {
    QString error;
    if (tq170OnCom2) {
      ASSERT_TRUE(simclient::LoadModel(line, drivesim::kTq170Definition, drivesim::kTq170Family));
      inverter = std::make_unique<drivesim::CTq170Drive>(line);
    } else {
      station = &bus.AddStation(drivesim::kTq210PlusStation);
      ASSERT_TRUE(drivesim::LoadRecordingDrive(*station, win::ProgramFolder() + drivesim::kTq210PlusDefinition));
      bus.AttachTo(line);
    }
    ASSERT_TRUE(line.Start(&error)) << error.toStdString();
    ASSERT_TRUE(WritePrivateProfileString("Ports", "COM2", line.PtyPath(), folder->Path("config/ports.ini")));
    ASSERT_NO_FATAL_FAILURE(StartOn("FamilyBench"));
    Frame()->show();
    ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("TQ210Plus_2"));
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }
  void StopDrives() override {
    line.Stop();
    inverter.reset();
  }
  drivesim::CRequestLog& Requests() {
    return station ? station->Responder().RequestLog() : line.Responder().RequestLog();
  }
  // Clicks the connect bar's Connect button at its centre, through the window system.
  void ClickConnect() {
    QAction* action = Frame()->ToolBar(kConnectBar)->ButtonOf(kCommandBase + kCmdConnect);
    ASSERT_NE(action, nullptr) << "the bar offers Connect";
    QWidget* button = Frame()->ToolBar(kConnectBar)->widgetForAction(action);
    ASSERT_NE(button, nullptr);
    QApplication::processEvents();
    const QPoint centre = button->mapToGlobal(button->rect().center());
    QWidget* hit = QApplication::widgetAt(centre);
    ASSERT_EQ(hit, button) << "something covers the button";
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFromGlobal(centre));
  }
  bool Online() {
    CDataSrvBase* srv = CProjProc::Instance()->m_pGetDevice->GetDataSrv("TQ210Plus_2");
    return srv && srv->GetConnectState();
  }
  bool Offers(int command) const {
    const std::vector<int> ids = Frame()->ToolBar(kConnectBar)->ButtonIds();
    return std::find(ids.begin(), ids.end(), command) != ids.end();
  }

  drivesim::CDriveSim line;
  std::unique_ptr<drivesim::CTq170Drive> inverter;
  drivesim::CSimBus bus;
  drivesim::CBusStation* station = nullptr;
};

// The TQ170 answers the device's code reads but gives no nameplate: the
// workbench says so in the user's language, does not show the device online
// and writes nothing to the drive, by the bar's button or the tree's command.
TEST_F(ConnectModel, ADriveOfAnotherModelIsSaidSoAndLeftAlone) {
  ASSERT_NO_FATAL_FAILURE(StartWith(true));
  for (const bool byTree : {false, true}) {
    SCOPED_TRACE(byTree ? "the tree's Connect" : "the bar's Connect");
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    Requests().Clear();  // what this connect asks, not the one before
    if (byTree) {
      CDeviceView* tree = Frame()->DeviceTree();
      tree->Tree()->setCurrentItem(tree->DeviceItem("TQ210Plus_2"));
      tree->OnCommand(CDeviceView::kCmdConnect);
    } else {
      ASSERT_NO_FATAL_FAILURE(ClickConnect());
    }
    ASSERT_TRUE(WaitFor([&] { return !Boxes().empty(); })) << "the connect says something";
    EXPECT_EQ(Boxes(), std::vector<int>{799});
    const QString said = CMessageBoxService::Instance()->Shown().front().text;
    EXPECT_TRUE(said.startsWith("TQ210Plus_2: the drive on this link gives no nameplate, so it is not a TQ210Plus."))
        << said.toStdString();
    EXPECT_FALSE(Online());
    EXPECT_TRUE(Offers(kCommandBase + kCmdConnect)) << "the bar still offers Connect";
    if (!byTree) {
      ASSERT_NO_FATAL_FAILURE(Picture(Frame(), "other-model"));
    }
    EXPECT_FALSE(Requests().Entries().empty()) << "the drive was asked";
    EXPECT_EQ(OtherThanReads(Requests()), std::vector<BYTE>{}) << "nothing but reads reached the drive";
    EXPECT_TRUE(inverter->WriteLog().Entries().empty());
  }
}

// A drive whose nameplate names another model is named in the box.
TEST_F(ConnectModel, ANameplateOfAnotherModelIsNamed) {
  ASSERT_NO_FATAL_FAILURE(StartWith(false));
  std::vector<BYTE> plate(drivesim::kNameplateBytes, 0xFF);
  const BYTE tq170[] = {0x00, 0x01, 0x00, 0x02, 0x01, 0x01, 0x00, 0x64};  // the TQ170 inverter
  std::copy(std::begin(tq170), std::end(tq170), plate.begin());
  station->SetNameplate(plate);
  ASSERT_NO_FATAL_FAILURE(ClickConnect());
  ASSERT_TRUE(WaitFor([&] { return !Boxes().empty(); }));
  EXPECT_EQ(Boxes(), std::vector<int>{798});
  const QString said = CMessageBoxService::Instance()->Shown().front().text;
  EXPECT_TRUE(said.startsWith("TQ210Plus_2: the drive on this link is a TQ170 inverter, not a TQ210Plus."))
      << said.toStdString();
  EXPECT_FALSE(Online());
  EXPECT_EQ(OtherThanReads(Requests()), std::vector<BYTE>{});
}

// Its own model's drive goes online with nothing said.
TEST_F(ConnectModel, ItsOwnModelsDriveGoesOnline) {
  ASSERT_NO_FATAL_FAILURE(StartWith(false));
  ASSERT_NO_FATAL_FAILURE(ClickConnect());
  ASSERT_TRUE(WaitFor([&] { return Online(); }));
  QApplication::processEvents();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Offers(kCommandBase + kCmdDisconnect)) << "the bar offers Disconnect";
  bool askedItsNameplate = false;
  for (const drivesim::tagLoggedRequest& r : Requests().Entries())
    askedItsNameplate = askedItsNameplate || r.function == kNameplateFunction;
  EXPECT_TRUE(askedItsNameplate);
}

}  // namespace
