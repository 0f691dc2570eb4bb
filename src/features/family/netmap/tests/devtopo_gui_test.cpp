// The bus topology of a cascade device without a link: the drops and boxes
// of three modules, the serial number in the nameplate bytes, the status
// blocks cut at the box's bottom, an integration device drawn empty, the
// boxes of the sample rack offline, and a hidden view that reads nothing
// (build/test-output/topology-offline.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "netmap/devtopo.h"
#include "paramcatalog/funcodeinterface.h"
#include "programfolder.h"
#include "projectcore/logicmanage.h"
#include "simclient.h"
#include "textbank/lanservices.h"
#include "win/codepage.h"

namespace {

QString Out(const QString& name) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QStringLiteral(ZELK_TEST_OUTPUT_DIR "/") + name;
}

class Topology : public ::testing::Test {
 protected:
  void SetUp() override {
    if (CFunCodeInterface::GetLanInfoForFCode().empty()) {
      if (const std::vector<tagLanInfo>* installed = CSingleton<ISysLanServices>::Instance()->GetLanguageList())
        CFunCodeInterface::SetLanInfoForFCode(installed);
    }
    CSingleton<ISysLanServices>::Instance()->LoadLanguageTexts();
  }
  void TearDown() override {
    view.reset();
    // The project logic finds its files in this test's program folder only.
    if (CSingleton<CLogicManage>::Exists()) {
      CLogicManage::Instance()->CleaeIProjForLoad();
      CSingleton<CLogicManage>::DeleteSingleton();
    }
  }
  void Open(const QString& project, const QString& device, bool shown = true) {
    CLogicManage::Instance()->CleaeIProjForLoad();
    ASSERT_TRUE(folder.CopySample(project));
    ASSERT_EQ(CLogicManage::Instance()->LoadProjFile("./projects/" + project + "/" + project + ".inx"), 1);
    tagTopoTimings t;
    t.periodMs = 20;
    view = std::make_unique<CDevTopo>(device, nullptr, t);
    view->resize(1500, 500);
    ASSERT_TRUE(view->OnInitDialog());
    if (shown) view->show();
    QApplication::processEvents();
  }

  projecttest::ProgramFolder folder{false, true};
  std::unique_ptr<CDevTopo> view;
};

TEST_F(Topology, ThreeModulesDropAt150370And590) {
  const QRect client(0, 0, 800, 500);
  const int drops[] = {150, 370, 590};
  const std::pair<int, int> spans[] = {{55, 245}, {275, 465}, {495, 685}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(CDevTopo::DropX(client, i), drops[i]);
    const QRect box = CDevTopo::ModuleBox(client, i);
    EXPECT_EQ(box.left(), spans[i].first);
    EXPECT_EQ(box.right(), spans[i].second);
    EXPECT_EQ(box.top(), 52);
    EXPECT_EQ(box.bottom(), 450);
  }
}

TEST_F(Topology, TheSerialNumberIsBytes43To48UpToTheFirstZero) {
  auto plate = [](const QByteArray& at43) {
    std::vector<BYTE> bytes(64, 0xFF);
    for (int i = 0; i < at43.size() && 43 + i < 64; ++i)
      bytes[static_cast<std::size_t>(43 + i)] = static_cast<BYTE>(at43[i]);
    return bytes;
  };
  const QByteArray gbk = win::UnicodeToAnsi(QStringLiteral("编号")) + "01";
  struct Case {
    QByteArray bytes;
    int length;
    QString want;
  } cases[] = {
      {"123456", 64, "123456"},
      {QByteArray("12\0"
                  "456",
                  6),
       64, "12"},
      {"1234567", 64, "123456"},            // six bytes at most
      {gbk, 64, QStringLiteral("编号01")},  // the Chinese code page
      {"123456", 46, "123"},                // a short nameplate
  };
  for (const Case& c : cases) {
    const std::vector<BYTE> bytes = plate(c.bytes);
    EXPECT_EQ(CDevTopo::SerialFromNameplate(bytes.data(), c.length), c.want) << c.want.toStdString();
  }
}

TEST_F(Topology, StatusBlocksEndAtTheFirstThatPassesTheBoxBottom) {
  const QFontMetrics fm(QApplication::font());
  const QRect text(0, 0, 180, 100);
  const QString longName = QString("U0-00\n") + QString("word ").repeated(40) + ": 1";
  // Short blocks fit one after the other, 2 px apart.
  const std::vector<QRect> shortOnes = CDevTopo::LayoutBlocks(fm, text, {"U0-00\nA: 1", "U0-01\nB: 2"});
  ASSERT_EQ(shortOnes.size(), 2u);
  EXPECT_EQ(shortOnes[1].top(), shortOnes[0].bottom() + 1 + 2);
  // A block that passes the bottom is the last one drawn.
  const std::vector<QRect> cut = CDevTopo::LayoutBlocks(fm, text, {"U0-00\nA: 1", longName, "U0-02\nC: 3"});
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_GT(cut[1].bottom(), text.bottom());
}

TEST_F(Topology, AnIntegrationDeviceDrawsOnlyItsFrame) {
  Open("ServoBench", "QS7_1");
  EXPECT_EQ(view->ModuleCount(), 0);
  view->repaint();
  EXPECT_TRUE(view->DrawnBoxes().empty());
}

TEST_F(Topology, TheSampleRackOfflineShowsItsStationsInGrey) {
  Open("DriveSystem", "DriveSystem_1");
  ASSERT_EQ(view->ModuleCount(), 6);
  view->repaint();
  const std::vector<CDevTopo::tagBox> boxes = view->DrawnBoxes();
  ASSERT_EQ(boxes.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    const CDevTopo::tagBox& b = boxes[static_cast<std::size_t>(i)];
    EXPECT_EQ(b.moduleId, i);
    EXPECT_FALSE(b.online);
    ASSERT_GE(b.lines.size(), 6);
    EXPECT_EQ(b.lines[1], QStringLiteral("Station %1").arg(i + 1));
    EXPECT_EQ(b.lines[2], QStringLiteral("SN: "));
    EXPECT_EQ(b.lines[3], LanText(728));
    EXPECT_EQ(b.lines.size(), 12) << "six status blocks";
    EXPECT_TRUE(b.lines[6].startsWith("U0-00"));
    EXPECT_EQ(b.lines[6].section('\n', 0, 0), QStringLiteral("U0-00 [%1]").arg(i < 2 ? "V" : "Hz")) << "its unit";
  }
  EXPECT_EQ(boxes[0].lines[0], "Rectifier_1");
  EXPECT_TRUE(view->grab().save(Out("topology-offline.png")));
}

// A module's fault reads the same in its box as in the monitor: the 470
// modules' fault entry is hexadecimal, so the drive's 0x31 is "E 31" there
// and 31 here, not 49.
TEST_F(Topology, AModulesFaultShowsInTheBaseOfItsFaultEntry) {
  Open("DriveSystem", "DriveSystem_1");
  IDeviceManage* db = CLogicManage::Instance()->GetIDeviceInterface();
  ASSERT_NE(db, nullptr);
  IGetDeviceInfo* info = db->CreateIGetDeviceInfo("DriveSystem_1");
  ASSERT_NE(info, nullptr);
  CFunCodeInterface* set = info->GetFunCodeInterface("DriveSystem_1", info->GetModuleIdByIndex("DriveSystem_1", 0));
  ASSERT_NE(set, nullptr);
  tagMonitorControl* mc = set->GetMonitorParPtr();
  ASSERT_NE(mc, nullptr);
  ASSERT_NE(mc->fault.code, nullptr);
  ASSERT_EQ(mc->fault.kind, 1);
  for (const unsigned raw : {0x31u, 0x12D5u, 7u}) {
    mc->fault.code->SetCurValue(raw);
    QString monitor;
    ASSERT_EQ(set->GetErrorStatus(monitor), 1);  // the monitor's reading stores the value
    // The monitor's rule: "E " and the last three hexadecimal digits.
    const QString digits = QString::number(raw, 16).toUpper().right(3);
    EXPECT_EQ(monitor, "E " + digits);
    view.reset();
    tagTopoTimings t;
    t.periodMs = 20;
    view = std::make_unique<CDevTopo>("DriveSystem_1", nullptr, t);
    view->resize(1500, 500);
    ASSERT_TRUE(view->OnInitDialog());
    view->show();
    QApplication::processEvents();
    view->repaint();
    const std::vector<CDevTopo::tagBox> boxes = view->DrawnBoxes();
    ASSERT_FALSE(boxes.empty());
    ASSERT_GE(boxes[0].lines.size(), 5);
    EXPECT_EQ(boxes[0].lines[4], LanText(109) + ": " + digits) << raw;
  }
}

TEST_F(Topology, AHiddenViewReadsNothing) {
  Open("DriveSystem", "DriveSystem_1", false);
  for (int i = 0; i < 5; ++i) view->Timers().Fire(CDevTopo::kPassTimer);
  QApplication::processEvents();
  EXPECT_EQ(view->Passes(), 0);
  EXPECT_FALSE(view->PassRunning());
  view->show();
  view->Timers().Fire(CDevTopo::kPassTimer);
  EXPECT_TRUE(simclient::WaitFor([&] { return view->Passes() >= 1; }));
  view->Shutdown();
}

}  // namespace
