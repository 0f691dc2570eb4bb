// Pages of the sample project ServoBench that a new user opens from the
// device tree, clicked where a user clicks (through the window system at the
// widgets' centres), against the simulated drive program as scripts/run
// starts it. Pictures: build/test-output/firsthours-*.png.
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

#include "bars.h"
#include "devicetree.h"
#include "faultrecorder/blackboxapi.h"
#include "faultrecorder/blackboxchannels.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "page_blackbox.h"
#include "paramcatalog/funcodeinterface.h"
#include "shellfixture.h"
#include "simclient.h"
#include "win/profile.h"
#include "zelkcontrols/zelkbutton.h"

namespace {

using namespace shell;
using shelltest::WaitFor;

constexpr int kConnectBar = 6;

void Picture(QWidget* window, const char* name) {
  QApplication::processEvents();
  ASSERT_TRUE(QDir().mkpath(ZELK_TEST_OUTPUT_DIR));
  const QString path = QDir(ZELK_TEST_OUTPUT_DIR).filePath(QStringLiteral("firsthours-%1.png").arg(name));
  ASSERT_TRUE(window->grab().save(path)) << path.toStdString();
}

// What the window system finds at a global point: the widget a user's click there reaches.
QWidget* Hit(const QPoint& global, QWidget* meant) {
  QApplication::processEvents();
  QWidget* hit = QApplication::widgetAt(global);
  EXPECT_EQ(hit, meant) << "something covers it: " << (hit ? hit->metaObject()->className() : "nothing");
  return hit;
}
void ClickCentreOf(QWidget* w) {
  const QPoint centre = w->mapToGlobal(w->rect().center());
  if (QWidget* hit = Hit(centre, w)) QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFromGlobal(centre));
}

// ServoBench with its servo drive as the simulated drive program (on COM1),
// its commands given on the program's input as `scripts/run --tell` gives them.
class SampleWithProgram : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    BLACKBOX_TIMINGS box;
    box.statusMs = 30;
    box.readTimeoutMs = 500;
    CPage_15::SetTimings(box);
    CDeviceView::SetStartGuardMs(0);
    drive.start(folder->Installed("drivesim"), {"--servo"});
    ASSERT_TRUE(drive.waitForStarted(5000));
    ASSERT_TRUE(drive.waitForReadyRead(5000));
    const QString first = QString::fromLocal8Bit(drive.readLine()).trimmed();
    ASSERT_TRUE(first.startsWith("PTY ")) << first.toStdString();
    ASSERT_TRUE(WritePrivateProfileString("Ports", "COM1", first.mid(4), folder->Path("config/ports.ini")));
    ASSERT_TRUE(Start({Sample("ServoBench")}));
    // The window as large as the (offscreen) screen, all of it on the screen,
    // so that the window system finds every control a user sees.
    Frame()->setGeometry(Frame()->screen()->availableGeometry());
    Frame()->show();
    Frame()->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == Frame(); }));
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }
  void TearDown() override {
    ShellTest::TearDown();
    drive.write("quit\n");
    if (!drive.waitForFinished(5000)) drive.kill();
    CPage_15::SetTimings(BLACKBOX_TIMINGS());
    CDeviceView::SetStartGuardMs(1000);
  }
  // One command to the drive program; its answer line.
  QString Tell(const QByteArray& command) {
    drive.readAll();
    drive.write(command + "\n");
    QByteArray out;
    WaitFor([&] {
      drive.waitForReadyRead(5);
      out += drive.readAll();
      return out.contains('\n');
    });
    return QString::fromLocal8Bit(out).trimmed();
  }
  void ClickConnect() {
    QAction* action = Frame()->ToolBar(kConnectBar)->ButtonOf(kCommandBase + kCmdConnect);
    ASSERT_NE(action, nullptr);
    ClickCentreOf(Frame()->ToolBar(kConnectBar)->widgetForAction(action));
  }
  // Double-clicks the entry of the device's tree at its centre.
  void OpenFromTree(const QString& device, const QString& entry) {
    QTreeWidgetItem* item = nullptr;
    QTreeWidgetItem* node = Frame()->DeviceTree()->DeviceItem(device);
    ASSERT_NE(node, nullptr);
    for (int i = 0; i < node->childCount() && !item; ++i)
      if (node->child(i)->text(0) == entry) item = node->child(i);
    ASSERT_NE(item, nullptr) << entry.toStdString() << " is not in the tree";
    QTreeWidget* tree = Frame()->DeviceTree()->Tree();
    tree->scrollToItem(item);
    QApplication::processEvents();
    const QPoint centre = tree->viewport()->mapToGlobal(tree->visualItemRect(item).center());
    QWidget* hit = Hit(centre, tree->viewport());
    ASSERT_NE(hit, nullptr);
    // A user's double click: the first click's press and release, then the second press as a double click.
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFromGlobal(centre));
    QTest::mouseDClick(hit, Qt::LeftButton, {}, hit->mapFromGlobal(centre));
  }
  bool Online(const QString& device) {
    CDataSrvBase* srv = CProjProc::Instance()->m_pGetDevice->GetDataSrv(device);
    return srv && srv->GetConnectState();
  }

  QProcess drive;
};

// The fault recorder has something to show once the drive is given a fault
// as the README says (`scripts/run --tell servo fault 0x410`): the page reads
// it from the drive, and its record puts the record's variables on the channels.
TEST_F(SampleWithProgram, TheFaultRecorderShowsAFaultGivenToTheSimulatedServo) {
  ASSERT_NO_FATAL_FAILURE(ClickConnect());
  ASSERT_TRUE(WaitFor([&] { return Online("QS7_1"); }));
  ASSERT_NO_FATAL_FAILURE(OpenFromTree("QS7_1", "Fault recorder"));
  CPage_15* page = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    CChildFrame* f = Frame()->PageArea()->ActiveFrame();
    page = f ? dynamic_cast<CPage_15*>(f->View()) : nullptr;
    return page != nullptr;
  })) << "the entry opens the fault recorder";
  ASSERT_EQ(page->Recorder()->FaultRecorderCreate(), 1);
  CBlackBoxChannelDlg* channels = page->Recorder()->Window()->Channels();
  ASSERT_TRUE(WaitFor([&] { return !channels->StatusText().isEmpty(); }));
  EXPECT_FALSE(channels->StatusText().contains("ERR")) << "no fault before it is given";

  EXPECT_EQ(Tell("fault 0x410"), "ok fault 0x410");
  EXPECT_EQ(Tell("get 0x0B22"), "value 1040") << "the servo's fault register holds it";
  ASSERT_TRUE(WaitFor([&] { return channels->StatusText() == "[ERR 410]"; })) << channels->StatusText().toStdString();
  ClickCentreOf(channels->Button(CBlackBoxChannelDlg::IDC_SHOW_RECORD));
  EXPECT_TRUE(WaitFor([&] { return channels->Row(1)->CurrentItem() == 6; })) << "record 410: variable 6 on channel 2";
  ASSERT_NO_FATAL_FAILURE(Picture(Frame(), "faultrecorder"));

  EXPECT_EQ(Tell("fault 0"), "ok fault 0");
  EXPECT_TRUE(WaitFor([&] { return !channels->StatusText().contains("ERR"); })) << "cleared";
}

// Fault help: the sample servo has no installed help document, and the
// offscreen platform no viewer: the entry shows the faults the servo's
// definitions describe, one row each, in the user's language.
TEST_F(SampleWithProgram, FaultHelpShowsTheDevicesFaults) {
  const auto shown = [&]() -> QTextBrowser* {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = qobject_cast<QTextBrowser*>(w); b && b->isVisible() && b->objectName() == "FaultHelp") return b;
    return nullptr;
  };
  ASSERT_NO_FATAL_FAILURE(OpenFromTree("QS7_1", "Fault help"));
  ASSERT_TRUE(WaitFor([&] { return shown() != nullptr; })) << "the entry shows the fault help";
  QTextBrowser* help = shown();
  EXPECT_EQ(help->windowTitle(), "Fault help: QS7_1");
  CFunCodeInterface* codes = CProjProc::Instance()->m_pGetDevice->GetFunCodeInterface("QS7_1", -1);
  ASSERT_NE(codes, nullptr);
  ASSERT_NE(codes->GetErrorInfos(), nullptr);
  EXPECT_EQ(codes->GetErrorInfos()->size(), 11u) << "the sample servo's fault descriptions";
  const QString text = help->toPlainText();
  for (const tagErrorInfo& f : *codes->GetErrorInfos()) {
    EXPECT_TRUE(text.contains(QString::number(f.code, 16).toUpper())) << f.code;
    EXPECT_TRUE(text.contains(f.remedy)) << f.remedy.toStdString();
  }
  EXPECT_TRUE(text.contains("Main circuit undervoltage"));
  EXPECT_TRUE(Boxes().empty());
  ASSERT_NO_FATAL_FAILURE(Picture(help, "faulthelp"));
}

}  // namespace
