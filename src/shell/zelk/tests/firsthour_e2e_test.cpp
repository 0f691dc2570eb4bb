// The workbench as a new user meets it on ServoBench against the simulated
// drives in this process: the parameter list in English (its change column,
// a code added to the monitor from it, the box after a one-code download),
// a switch to Chinese that reaches every visible text, and a drive whose
// cable is pulled. Pictures: build/test-output/firsthour-*.png.
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include "bars.h"
#include "linkhub/datasrvbase.h"
#include "modalrun.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "monitorbench.h"
#include "monitorlist.h"
#include "page_funccode.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "paramgrid/funccodelist.h"
#include "paramgrid/ioworkertransfer.h"
#include "settingssheet.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/shellmsgs.h"
#include "zelkcontrols/zelkcombobox.h"
#include "zelkcontrols/zelklistctrl.h"

namespace {

using shelltest::WaitFor;
using namespace shell;

constexpr WPARAM kUploadModule = 0x2104;    // the list's tool-bar button 4
constexpr WPARAM kDownloadTicked = 0x2103;  // the list's tool-bar button 3
constexpr int kChangeColumn = 6;
constexpr int kValueColumn = 2;
constexpr WORD kServoSpeed = 0x0B00;                        // H0B-00, monitored
constexpr UINT kAddMonitorCode = WM_ZELK_ADD_MONITOR_CODE;  // the list's "add to the monitor" (lParam: the code)

bool HasChinese(const QString& text) {
  for (QChar c : text)
    if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
  return false;
}

void Picture(QWidget* window, const char* name) {
  QApplication::processEvents();
  ASSERT_TRUE(QDir().mkpath(ZELK_TEST_OUTPUT_DIR));
  const QString path = QDir(ZELK_TEST_OUTPUT_DIR).filePath(QStringLiteral("firsthour-%1.png").arg(name));
  ASSERT_TRUE(window->grab().save(path)) << path.toStdString();
}

class FirstHour : public shelltest::MonitorBench {
 protected:
  void SetUp() override {
    MonitorBench::SetUp();
    // The workbench's worker; its error list is kept instead of shown.
    SetParamTransferFactory([this] {
      auto transfer = std::make_unique<CIoWorkerTransfer>();
      transfer->Worker().SetErrorListShower([this](const QStringList& rows) { errors += rows; });
      return transfer;
    });
  }
  void TearDown() override {
    SetParamTransferFactory(nullptr);
    shell::g_modalHook = nullptr;
    MonitorBench::TearDown();
  }
  // Opens the servo's parameter list; its window.
  CPage_3* OpenParameterList() {
    FunctionList* entry = nullptr;
    CProjProc::Instance()->GetDeviceFunctionsAtName("Parameters", entry);
    if (!entry || CPageProc::Instance()->OpenPageGroup(entry) != 1) return nullptr;
    return dynamic_cast<CPage_3*>(Frame()->PageArea()->ActiveFrame()->View());
  }
  static QTreeView* VisibleGrid(QWidget* list) {
    for (QTreeView* v : list->findChildren<QTreeView*>())
      if (v->isVisible()) return v;
    return nullptr;
  }
  static QModelIndex RowOf(QTreeView* grid, const QString& number) {
    const QModelIndexList found = grid->model()->match(grid->model()->index(0, 0), Qt::DisplayRole, number, 1,
                                                       Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.front();
  }
  CFunCode* ServoCode(const char* number) const {
    CFunCodeInterface* set = CProjProc::Instance()->m_pGetDevice->GetFunCodeInterface("QS7_1", -1);
    return set ? set->GetFunCodePtrByNum(number) : nullptr;
  }
  // Switches the language in the settings sheet, as the user does (the sheet
  // stays open after Apply; `whileOpen` looks at it then).
  void SwitchLanguage(int index, const std::function<void(CPropertySheetSet&)>& whileOpen = nullptr) {
    shell::g_modalHook = [&](CDialog& d) {
      auto& sheet = dynamic_cast<CPropertySheetSet&>(d);
      sheet.Create();
      sheet.show();
      sheet.LangPage()->Combo()->setCurrentIndex(index);
      sheet.LangPage()->OnApply();
      if (whileOpen) whileOpen(sheet);
      return IDCANCEL;
    };
    ASSERT_EQ(Command(kCmdSettings), 1);
    shell::g_modalHook = nullptr;
  }

  QStringList errors;
};

TEST_F(FirstHour, TheParameterListInEnglishAndACodeAddedToTheMonitor) {
  ASSERT_EQ(CSingleton<ISysLanServices>::Instance()->GetCurLanguage(), 1) << "English";
  ASSERT_EQ(Command(kCmdConnect), 1);
  CPage_3* page = OpenParameterList();
  ASSERT_NE(page, nullptr);
  QWidget* list = page->List()->Window();
  QTreeView* grid = VisibleGrid(list);
  ASSERT_NE(grid, nullptr);
  PostMessage(HWND(list), WM_ZELK_NOTIFY, kUploadModule, 0);
  CFunCode* code = ServoCode("H02-09");
  ASSERT_NE(code, nullptr);
  const auto shown = [](int text) {
    for (const tagShownMessageBox& b : CMessageBoxService::Instance()->Shown())
      if (b.textNumber == text) return true;
    return false;
  };
  ASSERT_TRUE(WaitFor([&] { return code->IsReadOk() && shown(388); })) << "uploaded, and its box shown";

  // The change column in the workbench's language, for every change attribute.
  const QModelIndex row = RowOf(grid, "H02-09");
  ASSERT_TRUE(row.isValid());
  EXPECT_EQ(row.siblingAtColumn(kChangeColumn).data().toString(), LanText(356 + code->changeAttr));
  EXPECT_FALSE(HasChinese(row.siblingAtColumn(kChangeColumn).data().toString()));
  grid->scrollTo(row);
  ASSERT_NO_FATAL_FAILURE(Picture(Frame(), "paramlist-english"));

  // A code added to the monitor from the list's menu appears in the monitor pane.
  CFunCode* added = ServoCode("H02-09");
  ASSERT_EQ(Codes()->GetItemCount(), 2);
  PostMessage(HWND(list), kAddMonitorCode, 0, reinterpret_cast<LPARAM>(added));
  ASSERT_TRUE(WaitFor([&] {
    for (int r = 0; r < Codes()->GetItemCount(); ++r)
      if (Codes()->GetItemText(r, 1) == "H02-09" || Codes()->GetItemText(r, 5) == "H02-09") return true;
    return false;
  })) << "the monitor lists the code";
  ASSERT_TRUE(Until([&] {
    for (int r = 0; r < Codes()->GetItemCount(); ++r)
      for (int c : {1, 5})
        if (Codes()->GetItemText(r, c) == "H02-09" && !Codes()->GetItemText(r, c + 2).isEmpty()) return true;
    return false;
  })) << "and reads its value";

  // One code downloaded: the box says one was written, not "all".
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  code->SetAmendValue(code->GetCurValue() == 7 ? 8 : 7);
  grid->model()->setData(RowOf(grid, "H02-09"), Qt::Checked, Qt::CheckStateRole);
  PostMessage(HWND(list), WM_ZELK_NOTIFY, kDownloadTicked, 0);
  ASSERT_TRUE(WaitFor([&] { return shown(462); }));
  const tagShownMessageBox box = CMessageBoxService::Instance()->Shown().back();
  EXPECT_EQ(box.textNumber, 462);
  EXPECT_EQ(box.text, LanText(462) + "\n" + LanText(41102).arg(1));
  EXPECT_EQ(errors, QStringList());
}

TEST_F(FirstHour, ASwitchToChineseReachesEveryVisibleText) {
  ISysLanServices* lan = CSingleton<ISysLanServices>::Instance();
  ASSERT_EQ(lan->GetCurLanguage(), 1) << "English";
  ASSERT_EQ(Command(kCmdConnect), 1);
  ASSERT_TRUE(
      Until([&] { return States()->GetItemText(0, 2) == LanText(116) && !States()->GetItemText(0, 4).isEmpty(); }));
  const QString englishRun = States()->GetItemText(0, 3);
  const QString englishButton = Pane()->StatePanel()->Groups()[0][0]->text();
  QString navigation, header;
  ASSERT_NO_FATAL_FAILURE(SwitchLanguage(0, [&](CPropertySheetSet& sheet) {
    // The open sheet takes the new language at once.
    navigation = sheet.Navigation()->item(1)->text();
    header = sheet.Header()->text();
    ASSERT_NO_FATAL_FAILURE(Picture(&sheet, "chinese-settings"));
  }));
  ASSERT_EQ(lan->GetCurLanguage(), 0) << "Chinese";
  EXPECT_EQ(navigation, LanText(2));
  EXPECT_TRUE(HasChinese(navigation)) << navigation.toStdString();
  EXPECT_TRUE(HasChinese(header)) << header.toStdString();

  // Title, menus and tool bar.
  EXPECT_EQ(Frame()->windowTitle(), LanText(1000) + "   ----   ServoBench");
  EXPECT_TRUE(HasChinese(Frame()->menuBar()->actions().front()->text()));
  QAction* home = Frame()->ToolBar(3)->ButtonOf(kCommandBase + kCmdHomePage);
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->text(), LanText(1151).trimmed());
  EXPECT_TRUE(HasChinese(home->text()));
  QAction* disconnect = Frame()->ToolBar(6)->ButtonOf(kCommandBase + kCmdDisconnect);
  ASSERT_NE(disconnect, nullptr) << "still connected: the disconnect button";
  EXPECT_TRUE(HasChinese(disconnect->text()));
  EXPECT_TRUE(HasChinese(Frame()->TreeDock()->windowTitle()));

  // The tree: the project root and the servo's functions.
  auto* tree = Frame()->DeviceTree()->findChild<QTreeWidget*>("deviceTree");
  ASSERT_NE(tree, nullptr);
  QTreeWidgetItem* root = tree->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), LanText(1169));
  QTreeWidgetItem* servo = root->child(0);
  ASSERT_NE(servo, nullptr);
  ASSERT_GT(servo->childCount(), 0);
  EXPECT_TRUE(HasChinese(servo->child(0)->text(0))) << servo->child(0)->text(0).toStdString();
  EXPECT_TRUE(servo->font(0).bold()) << "the selected device stays marked";

  // The monitor: run and fault states, the servo's command buttons, the stop picture.
  ASSERT_TRUE(Until([&] { return HasChinese(States()->GetItemText(0, 3)); }))
      << States()->GetItemText(0, 3).toStdString();
  EXPECT_NE(States()->GetItemText(0, 3), englishRun);
  EXPECT_TRUE(HasChinese(States()->GetItemText(0, 4))) << States()->GetItemText(0, 4).toStdString();
  EXPECT_EQ(States()->GetItemText(0, 2), LanText(116));
  const QString chineseButton = Pane()->StatePanel()->Groups()[0][0]->text();
  EXPECT_NE(chineseButton, englishButton);
  EXPECT_TRUE(HasChinese(chineseButton)) << chineseButton.toStdString();
  EXPECT_EQ(CRealMonitorWnd::StopBitmaps(0).front().endsWith("allstop1.bmp"), true);
  // The open home page writes its texts again.
  ASSERT_NE(HomePage(), nullptr);
  EXPECT_EQ(HomePage()->StateText(), LanText(2203));
  Frame()->resize(1366, 768);
  ASSERT_NO_FATAL_FAILURE(Picture(Frame(), "chinese"));

  ASSERT_NO_FATAL_FAILURE(SwitchLanguage(1));
  ASSERT_EQ(lan->GetCurLanguage(), 1) << "English again";
  EXPECT_FALSE(HasChinese(Frame()->ToolBar(3)->ButtonOf(kCommandBase + kCmdHomePage)->text()));
  ASSERT_NE(tree->topLevelItem(0), nullptr) << "the tree was built again";
  EXPECT_FALSE(HasChinese(tree->topLevelItem(0)->text(0)));
  EXPECT_TRUE(Until([&] { return !HasChinese(States()->GetItemText(0, 3)); }));
}

TEST_F(FirstHour, APulledCableLeavesTheLastValuesGreyAndNoFaultState) {
  ASSERT_EQ(Command(kCmdConnect), 1);
  servo.SetRegister(kServoSpeed, 1500);
  // Online, the value live and the fault state read (its first read may
  // come a monitor pass after the value).
  ASSERT_TRUE(Until([&] {
    return Codes()->GetItemText(0, 3) == "1500rpm" && States()->GetItemText(0, 2) == LanText(116) &&
           States()->GetItemText(0, 4) != QString::fromLatin1(monitor::kStateNotKnown);
  })) << "fault state: "
      << States()->GetItemText(0, 4).toStdString();
  EXPECT_NE(Codes()->CellTextColor(0, 3, false), monitor::kColourStale) << "live";

  servoLine.Faults().Set(drivesim::SimFault::Silence);  // the cable is pulled
  ASSERT_TRUE(Until([&] { return States()->GetItemText(0, 2) == LanText(113); }));
  EXPECT_EQ(States()->CellTextColor(0, 2, false), monitor::kColourBad);
  EXPECT_EQ(States()->GetItemText(0, 3), QString::fromLatin1(monitor::kStateNotKnown)) << "no run state";
  EXPECT_EQ(States()->GetItemText(0, 4), QString::fromLatin1(monitor::kStateNotKnown)) << "no \"No Error\"";
  EXPECT_EQ(States()->CellTextColor(0, 4, false), monitor::kColourStale);
  EXPECT_EQ(Codes()->GetItemText(0, 3), "1500rpm") << "the last value stays";
  EXPECT_EQ(Codes()->CellTextColor(0, 3, false), monitor::kColourStale) << "grey: not current";
  EXPECT_TRUE(Until([&] { return Frame()->ToolBar(6)->ButtonOf(kCommandBase + kCmdConnect) != nullptr; }))
      << "the tool bar offers Connect again";
  ASSERT_NE(HomePage(), nullptr);
  HomePage()->Refresh();
  EXPECT_EQ(HomePage()->StateText(), LanText(2204));
  Pane()->Tabs()->setCurrentIndex(0);  // the monitored codes: the last values, grey
  ASSERT_NO_FATAL_FAILURE(Picture(Frame(), "offline"));
  Pane()->Tabs()->setCurrentIndex(1);  // the device states: offline, no run or fault state
  ASSERT_NO_FATAL_FAILURE(Picture(Frame(), "offline-states"));

  servoLine.Faults().Set(drivesim::SimFault::None);
  ASSERT_EQ(Command(kCmdConnect), 1);
  EXPECT_TRUE(Until([&] {
    return States()->GetItemText(0, 2) == LanText(116) && Codes()->CellTextColor(0, 3, false) != monitor::kColourStale;
  })) << "current again";
}

// Ctrl+A belongs to the control with the focus: an edit selects its text, and
// no control opens "Save project as" with it.
TEST_F(FirstHour, CtrlASelectsAllAndNeverSavesTheProjectAs) {
  Frame()->show();
  QApplication::setActiveWindow(Frame());
  CPage_3* page = OpenParameterList();
  ASSERT_NE(page, nullptr);
  QTreeView* grid = VisibleGrid(page->List()->Window());
  ASSERT_NE(grid, nullptr);
  auto* tree = Frame()->DeviceTree()->findChild<QTreeWidget*>("deviceTree");
  ASSERT_NE(tree, nullptr);
  for (QWidget* target : std::initializer_list<QWidget*>{grid, tree, Frame()->menuBar()}) {
    SCOPED_TRACE(target->metaObject()->className());
    ASSERT_EQ(Command(kCmdDisconnect), 0) << "a known result before the key";
    target->setFocus();
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : target, Qt::Key_A, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(Frame()->ControlDialog()->LastResult(), 0) << "Save as ran";
  }
  // An edit keeps the key and selects all of its text: the grid's in-place
  // editor of the first code edited as text.
  QLineEdit* editor = nullptr;
  QModelIndex group = grid->model()->index(0, 0);
  if (!grid->model()->hasChildren(group)) group = QModelIndex();
  for (int r = 0; !editor && r < grid->model()->rowCount(group); ++r) {
    const QModelIndex value = grid->model()->index(r, kValueColumn, group);
    grid->setCurrentIndex(value);
    grid->edit(value);
    QApplication::processEvents();
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!editor) grid->setFocus();
  }
  ASSERT_NE(editor, nullptr) << "no code edited as text";
  ASSERT_FALSE(editor->text().isEmpty());
  ASSERT_EQ(Command(kCmdDisconnect), 0);
  editor->deselect();
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(editor->selectedText(), editor->text());
  EXPECT_EQ(Frame()->ControlDialog()->LastResult(), 0) << "Save as ran";
}

// A menu item names only a hot key the workbench holds, in either language:
// "Save project as" names none since Ctrl+A went back to the focused control.
TEST_F(FirstHour, TheMenusNameOnlyHotKeysTheWorkbenchHolds) {
  const QRegularExpression named(QStringLiteral("\\(((?:Ctrl\\+)?(?:[A-Z0-9]|F[0-9]+))\\)"));
  const auto check = [&] {
    QStringList held;
    for (QShortcut* s : Frame()->findChildren<QShortcut*>())
      if (s->isEnabled() && s->context() == Qt::ApplicationShortcut) held << s->key().toString();
    int advertised = 0;
    bool sawSaveAs = false;
    for (QAction* menu : Frame()->menuBar()->actions()) {
      if (!menu->menu()) continue;
      for (QAction* item : menu->menu()->actions()) {
        const QRegularExpressionMatch m = named.match(item->text());
        if (m.hasMatch()) {
          ++advertised;
          EXPECT_TRUE(held.contains(m.captured(1))) << item->text().toStdString() << " names a key nobody holds";
        }
        if (item->text().startsWith(LanText(961))) {
          sawSaveAs = true;
          EXPECT_EQ(item->text(), LanText(961));
        }
      }
    }
    EXPECT_TRUE(sawSaveAs);
    EXPECT_GE(advertised, 2) << "New and Open name theirs";
  };
  check();
  ASSERT_NO_FATAL_FAILURE(SwitchLanguage(0));
  ASSERT_EQ(CSingleton<ISysLanServices>::Instance()->GetCurLanguage(), 0) << "Chinese";
  check();
  ASSERT_NO_FATAL_FAILURE(SwitchLanguage(1));
}

// The first hour with the flow demonstration page in the TQ170's tree.
class FirstHourFlowDemo : public FirstHour {
 protected:
  bool OwnDevices() const override { return true; }
  void ChangeDevices() override { AddFlowDemoEntry(); }
};

// At 1366 x 768 the flow elements page needs more room than the page area:
// it scrolls instead of being cut off.
TEST_F(FirstHourFlowDemo, AFlowPageLargerThanThePageAreaScrolls) {
  Frame()->resize(1366, 768);
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("TQ170_2"));
  FunctionList* entry = nullptr;
  CProjProc::Instance()->GetDeviceFunctionsAtName("Flow elements", entry);
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(entry), 1);
  CChildFrame* frame = Frame()->PageArea()->ActiveFrame();
  ASSERT_NE(frame, nullptr);
  QApplication::processEvents();
  auto* scroller = frame->findChild<QScrollArea*>();
  ASSERT_NE(scroller, nullptr);
  QWidget* view = frame->View();
  ASSERT_EQ(scroller->widget(), view);
  EXPECT_GT(view->minimumHeight(), scroller->viewport()->height()) << "the chart is taller than the area";
  EXPECT_GT(scroller->verticalScrollBar()->maximum(), 0) << "so the page scrolls";
  scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
  Frame()->Timers().Fire(CMainFrame::kPollTimer);  // the monitor's rows of the new selection
  ASSERT_NO_FATAL_FAILURE(Picture(Frame(), "flow-1366"));
}

}  // namespace
