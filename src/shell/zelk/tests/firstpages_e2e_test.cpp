// What a new user meets on the first pages of ServoBench against the
// simulated drives in this process: the user manual on a machine without a
// document viewer, the parameter list saying why it refuses a typed value,
// and the servo's oscilloscope: the monitor's values shown stale while it
// samples, its sampling ended by closing its tab, the monitor live again.
// Pictures: build/test-output/firsthours-*.png.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>
#include <QUrl>
#include <algorithm>

#include "drivesim/writelog.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "monitorlist.h"
#include "monitormodel.h"
#include "monitorpane.h"
#include "monitorstate.h"
#include "page_funccode.h"
#include "page_wave.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "paramgrid/funccodelist.h"
#include "paramgrid/ioworkertransfer.h"
#include "scopeaxis/chndlg.h"
#include "scopeaxis/scopeaxisapi.h"
#include "scopeaxis/scopeaxiswnd.h"
#include "shellopen.h"
#include "textbank/lanservices.h"
#include "workbenchfixture.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelklistctrl.h"

namespace {

using shelltest::WaitFor;
using namespace shell;

constexpr WPARAM kUploadModule = 0x2104;    // the list's tool-bar button 4
constexpr WPARAM kDownloadTicked = 0x2103;  // the list's tool-bar button 3
constexpr int kValueColumn = 2;
constexpr WORD kServoSpeed = 0x0B00;  // H0B-00, monitored

void Picture(QWidget* window, const char* name) {
  QApplication::processEvents();
  ASSERT_TRUE(QDir().mkpath(ZELK_TEST_OUTPUT_DIR));
  const QString path = QDir(ZELK_TEST_OUTPUT_DIR).filePath(QStringLiteral("firsthours-%1.png").arg(name));
  ASSERT_TRUE(window->grab().save(path)) << path.toStdString();
}

class FirstPages : public shelltest::QuickMonitorWorkbench {
 protected:
  void SetUp() override {
    QuickMonitorWorkbench::SetUp();
    Frame()->show();
    Frame()->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == Frame(); }));
  }
  std::vector<QTextBrowser*> ManualWindows() const {
    std::vector<QTextBrowser*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = qobject_cast<QTextBrowser*>(w); b && b->isVisible() && b->windowTitle() == "UserManual")
        found.push_back(b);
    return found;
  }
  QAction* MenuItem(const QString& text) const {
    for (QAction* menu : Frame()->menuBar()->actions())
      if (menu->menu())
        for (QAction* item : menu->menu()->actions())
          if (item->text() == text) return item;
    return nullptr;
  }
};

// No desktop viewer takes the manual (the offscreen platform has none): F1 and
// Help > User manual show it in a window of the workbench, one at a time.
TEST_F(FirstPages, WithoutAViewerTheManualIsShownInTheWorkbench) {
  const QString manual = folder->Path("UserManual.html");
  ASSERT_TRUE(QFile::copy(folder->Installed("UserManual.html"), manual));
  ASSERT_FALSE(QDesktopServices::openUrl(QUrl::fromLocalFile(manual))) << "a viewer would take it";

  QTest::keyClick(Frame(), Qt::Key_F1);
  ASSERT_TRUE(WaitFor([&] { return ManualWindows().size() == 1; })) << "F1 shows the manual";
  QTextBrowser* shown = ManualWindows().front();
  EXPECT_TRUE(shown->toPlainText().contains("Connecting a device"));
  EXPECT_TRUE(Boxes().empty());
  ASSERT_NO_FATAL_FAILURE(Picture(shown, "manual"));

  QTest::keyClick(Frame(), Qt::Key_F1);
  QApplication::processEvents();
  EXPECT_EQ(ManualWindows(), std::vector<QTextBrowser*>{shown}) << "the open manual is brought forward";

  shown->close();
  ASSERT_TRUE(WaitFor([&] { return ManualWindows().empty(); }));
  QAction* item = MenuItem(LanText(152));
  ASSERT_NE(item, nullptr) << "Help > User manual";
  item->trigger();
  ASSERT_TRUE(WaitFor([&] { return ManualWindows().size() == 1; })) << "the menu shows it again";
  EXPECT_TRUE(Boxes().empty());
}

// A value the code cannot take is refused with the reason, in the user's
// language; nothing of it reaches the drive.
TEST_F(FirstPages, TheParameterListSaysWhyATypedValueIsRefused) {
  SetParamTransferFactory([] { return std::make_unique<CIoWorkerTransfer>(); });
  ASSERT_EQ(Command(kCmdConnect), 1);
  FunctionList* entry = nullptr;
  CProjProc::Instance()->GetDeviceFunctionsAtName("Parameters", entry);
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(entry), 1);
  auto* page = dynamic_cast<CPage_3*>(Frame()->PageArea()->ActiveFrame()->View());
  ASSERT_NE(page, nullptr);
  QWidget* list = page->List()->Window();
  QTreeView* grid = nullptr;
  for (QTreeView* v : list->findChildren<QTreeView*>())
    if (v->isVisible()) grid = v;
  ASSERT_NE(grid, nullptr);

  // H02-09 takes 0..500.
  CFunCode* code = CProjProc::Instance()->m_pGetDevice->GetFunCodeInterface("QS7_1", -1)->GetFunCodePtrByNum("H02-09");
  ASSERT_NE(code, nullptr);
  const WORD address = static_cast<WORD>(code->regAddr);
  ASSERT_TRUE(servoLine.Model().SetValue(address, 123));
  PostMessage(HWND(list), WM_ZELK_NOTIFY, kUploadModule, 0);
  ASSERT_TRUE(WaitFor([&] {
    const std::vector<int> shown = Boxes();
    return code->GetCurValue() == 123u && std::count(shown.begin(), shown.end(), 388) == 1;
  })) << "uploaded, and its box shown";
  const QModelIndexList found = grid->model()->match(grid->model()->index(0, 0), Qt::DisplayRole, "H02-09", 1,
                                                     Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(found.size(), 1);
  const QModelIndex value = found[0].siblingAtColumn(kValueColumn);
  ASSERT_TRUE(WaitFor([&] { return value.data().toString() == "123"; }));
  servo.WriteLog().Clear();

  struct Case {
    const char* typed;
    int text;
    const char* says;
  } const cases[] = {
      {"5000", 24007, "5000 lies outside the range of H02-09: type a value from 0 to 500."},
      {"abc", 24008, "abc is not a number"},
      {"1,5", 24008, "from 0 to 500"},
      {"-1", 24007, "from 0 to 500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    grid->scrollTo(value);
    grid->edit(value);
    QLineEdit* editor = nullptr;
    // Usable once the upload has ended (its progress box holds the page until then).
    ASSERT_TRUE(WaitFor([&] {
      for (QLineEdit* e : grid->findChildren<QLineEdit*>())
        if (e->isVisible() && e->isEnabled()) editor = e;
      return editor != nullptr;
    })) << "the value's edit opens";
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClicks(editor, QString::fromLatin1(c.typed));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !Boxes().empty(); })) << "the refusal is said";
    EXPECT_EQ(Boxes(), std::vector<int>{c.text});
    EXPECT_TRUE(CMessageBoxService::Instance()->Shown().front().text.contains(QString::fromLatin1(c.says)))
        << CMessageBoxService::Instance()->Shown().front().text.toStdString();
    EXPECT_EQ(code->GetAmendValue(), 123u) << "the pending value stays";
    EXPECT_TRUE(WaitFor([&] { return value.data().toString() == "123"; })) << "the cell shows it again";
  }
  ASSERT_NO_FATAL_FAILURE(Picture(Frame(), "refused-value"));

  // Nothing was taken, so a download of the ticked codes writes nothing.
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  PostMessage(HWND(list), WM_ZELK_NOTIFY, kDownloadTicked, 0);
  ASSERT_TRUE(WaitFor([&] { return !Boxes().empty(); }));
  EXPECT_EQ(Boxes(), std::vector<int>{348}) << "no code is ticked";
  qint64 held = 0;
  EXPECT_TRUE(servoLine.Model().GetValue(address, held));
  EXPECT_EQ(held, 123);
  EXPECT_TRUE(servo.WriteLog().EntriesOf(address).empty());
  SetParamTransferFactory(nullptr);
}

// The servo's oscilloscope streams: the monitor cannot read the servo, so its
// value is shown stale while the inverter's stay live. Closing the scope's
// tab stops the drive's stream, and the monitor reads the servo again.
TEST_F(FirstPages, ClosingTheScopesTabStopsItsSamplingAndTheMonitorGoesOn) {
  SamplerTimings timings;
  timings.idleWaitMs = 2;
  timings.redrawMs = 20;
  CPage_1::SetSamplerTimings(timings);
  CZelkListCtrl* codes = Frame()->MonitorPane()->List();
  ASSERT_EQ(Command(kCmdConnect), 1);
  servo.SetRegister(kServoSpeed, 1500);
  ASSERT_TRUE(Until([&] { return codes->GetItemText(0, 3) == "1500rpm"; }));
  ASSERT_NE(codes->CellTextColor(0, 3, false), monitor::kColourStale) << "live";

  FunctionList* entry = nullptr;
  ASSERT_EQ(CProjProc::Instance()->GetDeviceFunctionsAtName("Oscilloscope", entry), 1);
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(entry), 1);
  auto* page = dynamic_cast<CPage_1*>(Frame()->PageArea()->ActiveFrame()->View());
  ASSERT_NE(page, nullptr);
  const QPointer<CScopeAxisWnd> wnd = page->Scope()->Window();
  constexpr int kComboIndex[4] = {1, 2, 5, 6};  // four 16-bit variables
  for (int ch = 0; ch < 4; ++ch) {
    wnd->Channels()->ChannelCombo(ch)->setCurrentIndex(kComboIndex[ch]);
    wnd->Channels()->OnChannelChanged(ch);
  }
  wnd->Channels()->SetSampCoef(20);
  wnd->StartSampling(false);
  ASSERT_TRUE(WaitFor([&] { return servo.Streaming() && wnd->Sampler().FramesDrawn() >= 3; }));

  servo.SetRegister(kServoSpeed, 1200);
  ASSERT_TRUE(Until([&] { return codes->CellTextColor(0, 3, false) == monitor::kColourStale; }))
      << "the held value is shown stale";
  EXPECT_EQ(codes->GetItemText(0, 3), "1500rpm") << "the last value read stays";
  // The servo's run and fault states are not read either: grey, with the word why.
  CZelkListCtrl* states = Frame()->MonitorPane()->StatePanel()->List();
  const QString sampling = LanText(monitor::kTextHeldBySampling);
  // The last fault state read stays; one whose last read failed (a loaded
  // machine's time-out just before the sampling took the monitor) stays not
  // known.
  const auto faultHeld = [&] {
    const QString text = states->GetItemText(0, CRealMonitorState::kFaultColumn);
    return text == sampling.arg("No Error") || text == sampling.arg(monitor::kStateNotKnown);
  };
  EXPECT_TRUE(Until([&] {
    return faultHeld() && states->CellTextColor(0, CRealMonitorState::kFaultColumn, false) == monitor::kColourStale &&
           states->GetItemText(0, CRealMonitorState::kRunColumn).endsWith(sampling.arg(QString())) &&
           states->CellTextColor(0, CRealMonitorState::kRunColumn, false) == monitor::kColourStale;
  })) << states->GetItemText(0, CRealMonitorState::kRunColumn).toStdString()
      << " / " << states->GetItemText(0, CRealMonitorState::kFaultColumn).toStdString();
  ASSERT_NO_FATAL_FAILURE(Picture(Frame(), "scope-sampling"));

  // The user closes the scope's tab with its close button.
  QTabBar* tabs = Frame()->PageArea()->TabBar();
  const int tab = tabs->currentIndex();
  QWidget* close = tabs->tabButton(tab, QTabBar::RightSide);
  if (!close) close = tabs->tabButton(tab, QTabBar::LeftSide);
  ASSERT_NE(close, nullptr);
  QTest::mouseClick(close, Qt::LeftButton, Qt::NoModifier, close->rect().center());
  ASSERT_TRUE(WaitFor([&] { return !servo.Streaming(); })) << "the drive stops streaming";
  EXPECT_TRUE(Until([&] {
    return codes->GetItemText(0, 3) == "1200rpm" && codes->CellTextColor(0, 3, false) != monitor::kColourStale;
  })) << "the monitor reads the servo again: "
      << codes->GetItemText(0, 3).toStdString();
  EXPECT_TRUE(Until([&] {
    return states->GetItemText(0, CRealMonitorState::kFaultColumn) == "No Error" &&
           states->CellTextColor(0, CRealMonitorState::kFaultColumn, false) == monitor::kColourGood;
  })) << states->GetItemText(0, CRealMonitorState::kFaultColumn).toStdString();
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
  Command(kCmdDisconnect);
  const std::vector<int> shown = Boxes();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 789), 0) << "no \"stop it first\"";
  CPage_1::SetSamplerTimings(SamplerTimings());
}

}  // namespace
