// The workbench started and stopped by a test: a program folder of the
// test's own (projectcore's ProgramFolder), the message boxes scripted, the
// link dialogs replaced by a recorder, short waits.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>

#include "controldialog.h"
#include "eventwait.h"
#include "linkhub/datasrvtypes.h"
#include "linksetup.h"
#include "mainframe.h"
#include "model/projectcore/tests/programfolder.h"
#include "monitorpane.h"
#include "pages.h"
#include "projectcore/logicmanage.h"
#include "projproc.h"
#include "signalway/pipeparser.h"
#include "textbank/lanservices.h"
#include "win/profile.h"
#include "winui/msgbox.h"
#include "zelkapp.h"

namespace shelltest {

constexpr int kConnectMs = 100;  // Signalway waits of the tests
constexpr int kRecvMs = 300;
// The bound of a test's wait for a condition: generous, since a loaded
// machine is slow; a wait ends as soon as its condition holds.
constexpr int kWaitMs = 20000;
constexpr int kMappedPorts = 8;  // COM1..COM8 are mapped by every test

// The link dialogs: records the kinds asked for and answers as told.
class RecordingLinkSetup : public ILinkSetup {
 public:
  int ShowConfigPrjIFace(int kind, QWidget*, const QString&) override {
    if (firstProjectDialog == std::chrono::steady_clock::time_point{})
      firstProjectDialog = std::chrono::steady_clock::now();
    projectKinds.push_back(kind);
    if (whileProjectDialog) whileProjectDialog();
    return projectResult;
  }
  int ShowConfigCommDlg(QWidget*, int line, int) override {
    commCalls.push_back(line);
    return commResult;
  }
  std::vector<int> projectKinds;
  std::vector<int> commCalls;
  std::function<void()> whileProjectDialog;                    // runs while the project dialog is up
  std::chrono::steady_clock::time_point firstProjectDialog{};  // when the project dialog first came up
  int projectResult = 0;
  int commResult = -1;
};

// Runs the event loop until `done` or the wait ends.
template <class F>
bool WaitFor(F done, int ms = kWaitMs) {
  return zelktest::WaitUntil(done, ms);
}

// A Signalway frame: the 2-byte length, then the bytes.
inline QByteArray Framed(const QByteArray& payload) {
  QByteArray f;
  f.append(static_cast<char>(payload.size() & 0xFF));
  f.append(static_cast<char>((payload.size() >> 8) & 0xFF));
  return f + payload;
}

// Sends one message to the workbench's event as the firmware loader would;
// the framed answer, empty when none came within `ms`. An answer is waited
// for as long as a loaded machine may take to give it (the wait ends when it
// comes); a test that expects none gives a short bound.
inline QByteArray AskWorkbench(const QByteArray& message, int ms = kWaitMs) {
  QLocalSocket s;
  s.connectToServer(signalway::SocketName(signalway::kWorkbenchEvent));
  if (!s.waitForConnected(kWaitMs)) return "no connection";
  s.write(Framed(message));
  s.flush();
  QByteArray answer;
  WaitFor(
      [&] {
        s.waitForReadyRead(5);
        answer += s.readAll();
        return answer.size() >= 2 + signalway::kMessageBytes;
      },
      ms);
  return answer;
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Test programs that run side by side keep their Signalway names apart.
    qputenv("ZELK_SIGNALWAY_SCOPE", "test" + QByteArray::number(QCoreApplication::applicationPid()));
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    SetLinkSetup(&setup);
    CProjProc::SetSettleMs(0);
    CPipeParserDll::SetTimeouts(kConnectMs, kRecvMs);
    CZelkApp::SetDataHome(dataHome.path());
    folder = std::make_unique<projecttest::ProgramFolder>(OwnDevices(), true);
    if (OwnDevices()) {
      ASSERT_NO_FATAL_FAILURE(ChangeDevices());
    }
    // Serial ports lead nowhere unless a test maps them: an open fails at once.
    for (int port = 1; port <= kMappedPorts; ++port)
      WritePrivateProfileString("Ports", QStringLiteral("COM%1").arg(port), "/nonexistent/tty-zelk",
                                folder->Path("config/ports.ini"));
  }
  void TearDown() override {
    Stop();
    folder.reset();
    SetLinkSetup(nullptr);
    CMessageBoxService::Instance()->Reset();
  }

  // A test that changes the installed catalogues gets a copy of its own
  // (ChangeDevices changes it before the workbench starts).
  virtual bool OwnDevices() const { return false; }
  virtual void ChangeDevices() {}
  // Adds a function entry that the installed trees do not offer to the tree
  // of a node folder below device/ (copied catalogues only), in both
  // languages' trees: `entry` is its <Function .../> element.
  void AddTreeEntry(const QString& node, const QByteArray& entry) {
    for (const char* tree : {"FunctionInf 1.0", "FunctionInf_W 1.0"}) {
      const QString path = folder->Path(QStringLiteral("device/%1/%2/FunctionInfBoot.xml").arg(node, tree));
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
      QByteArray text = file.readAll();
      file.close();
      ASSERT_TRUE(text.contains("</FunctionInfBoot>"));
      text.replace("</FunctionInfBoot>", "  " + entry + "\n</FunctionInfBoot>");
      ASSERT_TRUE(file.remove());
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      ASSERT_EQ(file.write(text), text.size());
    }
  }
  // The flow demonstration page as the TQ170's entry "Flow elements".
  void AddFlowDemoEntry() {
    ASSERT_NO_FATAL_FAILURE(
        AddTreeEntry("Inv_ProductLine/TQ170",
                     R"(<Function level="10" function="1" name="22" text2="23" page="FlowDemo" icon="Home"/>)"));
  }
  // The custom function-code page as the entry "Custom function codes" of the
  // QS7 servo and of the BM rack.
  void AddCustomCodesEntry() {
    ASSERT_NO_FATAL_FAILURE(AddTreeEntry("Elehydraulic_ProductLine/QS7",
                                         R"(<Function level="15" function="15" name="32" text2="33" icon="Param"/>)"));
    ASSERT_NO_FATAL_FAILURE(AddTreeEntry("VivuZazudu_DEZir/BM-Rack",
                                         R"(<Function level="7" function="15" name="12" text2="13" icon="Module"/>)"));
  }

  // Starts the workbench with those arguments; true when it runs.
  bool Start(const QStringList& args = {}) {
    app = std::make_unique<CZelkApp>();
    const bool ok = app->InitInstance(args);
    QApplication::processEvents();
    return ok;
  }
  void Stop() {
    if (!app) return;
    app->DestroyFrame();
    app->ExitInstance();
    app.reset();
  }
  // Copies a sample project into the test's program folder; its project file.
  QString Sample(const QString& name) {
    EXPECT_TRUE(folder->CopySample(name));
    return folder->Path("projects/" + name + "/" + name + ".inx");
  }
  CMainFrame* Frame() const { return app ? app->Frame() : nullptr; }
  // Lets the project go under the running workbench, as closing a project does: the pages and
  // the monitor let go of the devices' entries and codes first.
  void DropProject() {
    ReleaseProjectViews();
    CSingleton<CLogicManage>::Instance()->CleaeIProjForLoad();
  }
  void ReleaseProjectViews() {
    CPageProc::Instance()->CloseAllPages();
    Frame()->MonitorPane()->UnregisterMonitorCodes();
    Frame()->MonitorPane()->ClearAll();
  }
  CControlDialog* Dialog() const { return Frame() ? Frame()->ControlDialog() : nullptr; }
  static std::vector<int> Boxes() { return CMessageBoxService::Instance()->ShownTextNumbers(); }
  // Runs command n through the dispatcher; the handler's result.
  int Command(int n) {
    Dialog()->DispatchCommand(static_cast<UINT>(shell::kCommandBase + n));
    return Dialog()->LastResult();
  }

  QTemporaryDir dataHome;
  RecordingLinkSetup setup;
  std::unique_ptr<projecttest::ProgramFolder> folder;
  std::unique_ptr<CZelkApp> app;
};

}  // namespace shelltest
