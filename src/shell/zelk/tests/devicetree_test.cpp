// The device tree: menus by node kind, the current device's mark across a
// rebuild, renames by label edit, double clicks on entries, and on a cascade
// device and a line: module nodes, their menus and renames, adding and
// deleting devices and modules (their pages closed first), the root's text.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <deque>

#include "devicetree.h"
#include "formview.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "monitorpane.h"
#include "pagemanager.h"
#include "projectcore/logicmanage.h"
#include "shellfixture.h"
#include "zelkcontrols/zelklistctrl.h"

namespace {

using shelltest::ShellTest;

// The helpers below read the project through this singleton instead of the tree's items, so a test
// can compare what the tree shows with what the project really holds.
CLogicManage* Logic() { return CSingleton<CLogicManage>::Instance(); }

// The device names are asked for only while a project is open. Without one the list is empty, the
// same result as for a project without devices.
QStringList ProjectDevices() {
  QStringList names;
  if (Logic()->GetProjState()) Logic()->GetIDeviceInterface()->GetAllDeviceName(&names);
  return names;
}

// The names come in index order. GetModuleName takes a module id, not an index, so each index is
// first turned into its id. A device without an info object gives an empty list.
QStringList ProjectModules(const QString& device) {
  QStringList names;
  IGetDeviceInfo* get = Logic()->GetIDeviceInterface()->CreateIGetDeviceInfo(device);
  for (int i = 0; get && i < get->GetModuleNum(device); ++i)
    names << get->GetModuleName(get->GetModuleIdByIndex(device, i), device);
  return names;
}

// Keeps the order of the menu, so comparing the result also checks the order of the commands.
std::vector<UINT> Ids(const std::vector<CDeviceView::MenuItem>& items) {
  std::vector<UINT> ids;
  for (const auto& m : items) ids.push_back(m.id);
  return ids;
}

// A page that notes, as it closes, whether its device and module were still
// in the project: a page must be closed before what it shows is deleted.
class ProbePage : public CZelkFormView {
 public:
  // This number ties the two halves of OpenProbe together: the factory is registered under it, and
  // the entry asks for it in nFunctionId.
  static constexpr int kKind = 62;
  // The vector belongs to the test and must outlive the page, because the page writes to it while
  // closing, which may be as late as the fixture's teardown.
  explicit ProbePage(std::vector<QString>* closedWith) : closedWith_(closedWith) {}
  // The project is asked at the moment of closing, not when the page was opened, and before the
  // base class clears up. A page on a device notes "QS7_1|", with nothing after the bar because
  // its module id is -1; one on a module notes "BM-Rack_A|BM-IO16_3"; and if the device has
  // already left the project it notes "gone". The text therefore shows the order of closing and
  // deleting.
  void DestroyPageCtrls() override {
    const QString module =
        m_nModuleId >= 0 && m_pGetDevice ? m_pGetDevice->GetModuleName(m_nModuleId, m_strDeviceName) : QString();
    closedWith_->push_back(ProjectDevices().contains(m_strDeviceName) ? m_strDeviceName + "|" + module : "gone");
    CZelkFormView::DestroyPageCtrls();
  }

 private:
  std::vector<QString>* closedWith_;
};

// The workbench on a sample project with scripted boxes; the double-click
// guard off.
class TreeTest : public ShellTest {
 protected:
  // With the guard at 0 a double click counts at once, however soon after the start it comes. The
  // setting is static and outlives the fixture, so TearDown has to put back 1000.
  void SetUp() override {
    ShellTest::SetUp();
    CDeviceView::SetStartGuardMs(0);
  }
  void TearDown() override {
    // The factory that OpenProbe registers captures this fixture, so it must be taken out before
    // the fixture is destroyed.
    RegisterPageKind(ProbePage::kKind, nullptr);
    ShellTest::TearDown();
    CDeviceView::SetStartGuardMs(1000);
  }
  // An ASSERT leaves only the function it stands in, so callers wrap this in
  // ASSERT_NO_FATAL_FAILURE. The boxes are reset after the start, which keeps any box shown while
  // opening out of the later comparisons with Boxes().
  void Open(const QString& project) {
    ASSERT_TRUE(Start({project}));
    ResetBoxes();
  }
  // Scripted mode is switched on again after every Reset. Answers are then queued with PushAnswer
  // before the command that asks for them.
  static void ResetBoxes() {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }
  CDeviceView* Tree() const { return Frame()->DeviceTree(); }
  // The child of an item with that text.
  static QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& text) {
    // A null parent gives null, so a lookup through a device that is not in the tree ends in null
    // and not in a crash. With equal texts the first child wins.
    for (int i = 0; parent && i < parent->childCount(); ++i)
      if (parent->child(i)->text(0) == text) return parent->child(i);
    return nullptr;
  }
  // The entry item of a device with that text.
  QTreeWidgetItem* EntryItem(const QString& device, const QString& entry) const {
    return Child(Tree()->DeviceItem(device), entry);
  }
  // Opens a page of the probe kind on the selected device (and module).
  void OpenProbe(const QString& name, int moduleId = -1) {
    // The page opens on whatever device is selected, so a test in which none is selected must call
    // SwitchDevice first. A module id of -1 makes it a page of the device itself.
    RegisterPageKind(ProbePage::kKind, [this] { return new ProbePage(&closedWith); });
    probeEntries.emplace_back();
    probeEntries.back().nFunctionId = ProbePage::kKind;
    probeEntries.back().nModuleId = moduleId;
    probeEntries.back().strName = name;
    // The list is needed only during the call, but the entry it points to is still referred to by
    // the open page, which is why the entry lives in the fixture.
    FunctionList list{&probeEntries.back()};
    ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(&list), 1);
  }
  // Runs a command on an item as its context menu would.
  void RunOn(QTreeWidgetItem* item, UINT command) {
    ASSERT_NE(item, nullptr);
    // OnCommand is given no item; it works on the tree's current one. That need not be the
    // selected device: TQ170_2 can be renamed or deleted here while QS7_1 stays selected.
    Tree()->Tree()->setCurrentItem(item);
    Tree()->OnCommand(command);
  }

  // The open label editor of the tree (null when none).
  QLineEdit* LabelEditor() const { return Tree()->Tree()->viewport()->findChild<QLineEdit*>(); }
  // Ends the open label edit with a key, after typing `text` unless null.
  void TypeLabel(const QString& text, Qt::Key key = Qt::Key_Return) {
    QLineEdit* edit = LabelEditor();
    ASSERT_NE(edit, nullptr);
    // Null and empty differ here: a null text keeps what the editor holds, while "" clears it, as
    // the module rename test does to try an empty name.
    if (!text.isNull()) edit->setText(text);
    QTest::keyClick(edit, key);
    QApplication::processEvents();  // the editor's queued commit and close
    // The view disposes of its editor with deleteLater, and processEvents alone does not carry out
    // such deletions here. Without this call the closed editor could still be found by the check
    // below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(LabelEditor(), nullptr);
  }

  // A deque, because emplace_back leaves the addresses of its earlier elements valid. In a vector,
  // growing would move the entries away from under the open pages.
  std::deque<_FunctionInfo_> probeEntries;
  // One text per closed probe page, in the order of closing. A test with several steps clears it
  // between them.
  std::vector<QString> closedWith;
};

// Starts on ServoBench with the devices QS7_1 and TQ170_2, of which QS7_1 is the current one. If
// opening fails, SetUp fails and the test body is not run.
class DeviceTreeTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(Open(Sample("ServoBench")));
  }
};

TEST_F(DeviceTreeTest, NodeKindsChooseTheMenus) {
  struct Kind {
    int kind, device, industry;
  };
  // Each row gives a node kind, then its menu type in a device project and in industry mode. A
  // module, kind 2, has type 2 in the one and 22 in the other. Kinds outside the known range, here
  // -2 and 7, give -1 in both modes.
  for (const Kind& k : {Kind{0, 1, 21}, Kind{1, 1, 21}, Kind{2, 2, 22}, Kind{3, 0, 20}, Kind{-1, 3, 23},
                        Kind{-2, -1, -1}, Kind{7, -1, -1}}) {
    EXPECT_EQ(CDeviceView::MenuTypeOf(k.kind, false), k.device) << k.kind;
    EXPECT_EQ(CDeviceView::MenuTypeOf(k.kind, true), k.industry) << k.kind;
  }
  struct Menu {
    int type;
    std::vector<UINT> ids;
  };
  // Types 0, 3 and 23 are valid but have no commands, so nodes of those types offer an empty menu.
  for (const Menu& m : {Menu{1, {32, 33, 101, 102}}, Menu{2, {48}}, Menu{4, {35}}, Menu{20, {32, 33, 101}},
                        Menu{21, {101, 102, 34}}, Menu{22, {112, 48}}, Menu{0, {}}, Menu{3, {}}, Menu{23, {}}}) {
    EXPECT_EQ(Ids(CDeviceView::MenuItems(m.type)), m.ids) << m.type;
    for (const auto& item : CDeviceView::MenuItems(m.type))
      EXPECT_EQ(item.disabledOnline, item.id == 101 || item.id == 102 || item.id == 112) << m.type << " " << item.id;
  }
}

TEST_F(DeviceTreeTest, OnlyTheCurrentDeviceOffersItsCommandsAlsoAfterARebuild) {
  struct Expect {
    QTreeWidgetItem* item;
    int type;
  };
  // Items are looked up by name on every call, since a rebuild replaces them and pointers kept
  // from before would dangle. The node kind alone cannot tell the two devices apart: the menu type
  // is 1 for the current device and 4 for the other.
  const auto check = [&](const QString& current, const QString& other) {
    EXPECT_EQ(Tree()->SelectedDeviceItem(), Tree()->DeviceItem(current));
    EXPECT_EQ(Tree()->Tree()->currentItem(), Tree()->DeviceItem(current)) << "the mark is on the current device";
    EXPECT_TRUE(Tree()->DeviceItem(current)->font(0).bold());
    EXPECT_FALSE(Tree()->DeviceItem(other)->font(0).bold());
    for (const Expect& e : {Expect{Tree()->DeviceItem(current), 1}, Expect{Tree()->DeviceItem(other), 4},
                            Expect{Tree()->Root(), 3}, Expect{EntryItem(current, "Parameters"), 3}})
      EXPECT_EQ(Tree()->ContextMenuType(e.item), e.type) << e.item->text(0).toStdString();
  };
  check("QS7_1", "TQ170_2");
  EXPECT_EQ(Tree()->Root()->text(0), LanText(1169));
  ASSERT_TRUE(Tree()->SwitchDevice("TQ170_2"));
  check("TQ170_2", "QS7_1");
  // Rebuilding with 1 keeps TQ170_2 as the current device. Rebuilding with 0 and then switching to
  // an empty name brings back QS7_1, the first device.
  Tree()->RefreshTree(1);
  check("TQ170_2", "QS7_1");
  Tree()->RefreshTree(0);
  ASSERT_TRUE(Tree()->SwitchDevice(QString()));
  check("QS7_1", "TQ170_2");
}

TEST_F(DeviceTreeTest, ADeviceIsRenamedByLabelEditWithinTwentyCharacters) {
  struct Case {
    QString typed;
    QString shown;
    std::vector<int> boxes;
  };
  const QString twenty(20, 'S');
  // The rows build on each other: the second still shows "Servo_A" because the first set it. The
  // limit is tested on both sides, with 21 characters refused by box 540 and exactly 20 accepted
  // without a box.
  for (const Case& c :
       {Case{"Servo_A", "Servo_A", {}}, Case{twenty + "X", "Servo_A", {540}}, Case{twenty, twenty, {}}}) {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    // Read anew for each row, because a successful rename also changes the name of the selected
    // device.
    const QString before = CProjProc::Instance()->m_strSelectDevice;
    QTreeWidgetItem* item = Tree()->DeviceItem(before);
    ASSERT_NE(item, nullptr) << before.toStdString();
    Tree()->Tree()->setCurrentItem(item);
    Tree()->OnCommand(CDeviceView::kCmdRenameDevice);
    EXPECT_EQ(Tree()->LabelEditKind(), 1);
    Tree()->EndLabelEdit(c.typed);
    EXPECT_EQ(Tree()->LabelEditKind(), -1);
    EXPECT_EQ(item->text(0), c.shown) << c.typed.toStdString();
    EXPECT_EQ(CProjProc::Instance()->m_strSelectDevice, c.shown);
    // The same item must be found under the new name: the rename changes it in place and does not
    // rebuild the tree.
    EXPECT_EQ(Tree()->DeviceItem(c.shown), item);
    EXPECT_EQ(Boxes(), c.boxes) << c.typed.toStdString();
    // The item may be editable only during the edit. If the flag stayed, the tree's own edit
    // triggers could open an editor that no rename command had started.
    EXPECT_FALSE(item->flags() & Qt::ItemIsEditable);
  }
}

TEST_F(DeviceTreeTest, ADoubleClickOpensAnEntryOfTheCurrentDeviceOnly) {
  CPageManager* pages = CPageManager::Instance();
  // Counts are compared with this starting value, so the test does not depend on how many pages
  // the project opens by itself.
  const int open = pages->CountOpenPages();
  Tree()->OnDoubleClicked(Tree()->DeviceItem("QS7_1"));
  Tree()->OnDoubleClicked(Tree()->Root());
  EXPECT_EQ(pages->CountOpenPages(), open) << "the root and devices open nothing";
  Tree()->OnDoubleClicked(EntryItem("TQ170_2", "Parameters"));
  EXPECT_EQ(pages->CountOpenPages(), open) << "not the current device";
  Tree()->OnDoubleClicked(EntryItem("QS7_1", "Parameters"));
  EXPECT_EQ(pages->CountOpenPages(), open + 1);
  EXPECT_EQ(pages->ActiveView()->m_strTitle, "Parameters");

  // Too soon after the pane was made: nothing.
  CDeviceView::SetStartGuardMs(60 * 60 * 1000);
  CDeviceView late;
  late.RefreshTree(1);
  // The item is taken from the new pane's own tree, because EntryItem searches the frame's. The
  // guard of an hour cannot run out before the click, however slow the machine is.
  QTreeWidgetItem* entry = late.DeviceItem("QS7_1")->child(1);
  late.OnDoubleClicked(entry);
  EXPECT_EQ(pages->CountOpenPages(), open + 1);
  CDeviceView::SetStartGuardMs(0);
}

TEST_F(DeviceTreeTest, WithTwentyPagesOpenADoubleClickOnlySaysSo) {
  // The entries live as long as the fixture: the pages are still open when
  // the test body ends and detach from their entries when the frame goes.
  std::deque<_FunctionInfo_>& entries = probeEntries;
  // Fills up from whatever is already open, so exactly kMaxOpenPages pages are open before the
  // double click.
  while (CPageManager::Instance()->CountOpenPages() < CPageManager::kMaxOpenPages) {
    entries.emplace_back();
    entries.back().nFunctionId = 62;
    // The entry is already in the deque when its size is read, so the names are P1, P2 and so on,
    // without repeats.
    entries.back().strName = QString("P%1").arg(entries.size());
    FunctionList list{&entries.back()};
    ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(&list), 1);
  }
  Tree()->OnDoubleClicked(EntryItem("QS7_1", "Parameters"));
  // Exactly one box, and below an unchanged count: the page is refused, and no other page is
  // closed to make room.
  EXPECT_EQ(Boxes(), std::vector<int>{196});
  EXPECT_EQ(CPageManager::Instance()->CountOpenPages(), 20);
}

// Adds a servo drive to the project as the link dialog would on OK.
class AddingLinkSetup : public shelltest::RecordingLinkSetup {
 public:
  int ShowConfigPrjIFace(int kind, QWidget*, const QString&) override {
    // This override does not call the recording base class, so it has to note the call itself. The
    // test counts these notes to learn how often the dialog was reached.
    projectKinds.push_back(kind);
    _DeviceModel servo;
    servo.strEquipment = "Elehydraulic_ProductLine";
    servo.strModel = "QS7";
    servo.strDetail = "QS7";
    // The counter is raised first, so the first device gets address 11 and the name "QS7_11", the
    // next "QS7_12". Starting above 10 keeps the names clear of QS7_1.
    servo.strAddress = QString::number(++added + 10);
    return Logic()->AddDeviceForProjFile("QS7_" + servo.strAddress, servo, 0);
  }
  int added = 0;
};

TEST_F(DeviceTreeTest, AddedDevicesAppearInTheTreeUpToTen) {
  AddingLinkSetup adding;
  SetLinkSetup(&adding);
  // Here n is the number of devices after the step. Two exist already, so n = 3 adds QS7_11 at
  // index 2, and n = 10 adds QS7_18 at index 9.
  for (int n = 3; n <= CDeviceView::kMaxDevices; ++n) {
    RunOn(Tree()->DeviceItem("QS7_1"), CDeviceView::kCmdAddDevice);
    const QString name = QString("QS7_%1").arg(n - 2 + 10);
    ASSERT_EQ(ProjectDevices().size(), n) << name.toStdString();
    QTreeWidgetItem* item = Tree()->DeviceItem(name);
    ASSERT_NE(item, nullptr) << name.toStdString();
    EXPECT_EQ(Tree()->Root()->indexOfChild(item), n - 1) << "appended after the others";
    EXPECT_GT(item->childCount(), 0) << "with its entries";
    EXPECT_EQ(Tree()->ContextMenuType(item), 4) << "the current device stays the current one";
  }
  EXPECT_EQ(CProjProc::Instance()->m_strSelectDevice, "QS7_1");
  EXPECT_EQ(Tree()->SelectedDeviceItem(), Tree()->DeviceItem("QS7_1"));
  EXPECT_TRUE(Boxes().empty());
  // The eleventh is refused before the dialog.
  RunOn(Tree()->DeviceItem("QS7_1"), CDeviceView::kCmdAddDevice);
  EXPECT_EQ(Boxes(), std::vector<int>{129});
  // Eight calls for eight added devices: the refused command did not reach the dialog.
  EXPECT_EQ(adding.projectKinds.size(), static_cast<std::size_t>(CDeviceView::kMaxDevices - 2));
  EXPECT_EQ(ProjectDevices().size(), CDeviceView::kMaxDevices);
  EXPECT_EQ(Tree()->Root()->childCount(), CDeviceView::kMaxDevices);
  // The shell must not keep a pointer to the local object, which goes out of scope here, so the
  // fixture's own setup is put back.
  SetLinkSetup(&setup);
}

TEST_F(DeviceTreeTest, DeletingDevicesClosesTheirPagesFirst) {
  CProjProc* proc = CProjProc::Instance();
  // Cancelled: the pages are closed all the same, the device stays.
  ASSERT_NO_FATAL_FAILURE(OpenProbe("Probe"));
  // The answer has to be queued before the command runs, because the box is shown and answered
  // inside it.
  CMessageBoxService::Instance()->PushAnswer(IDCANCEL);
  RunOn(Tree()->DeviceItem("QS7_1"), CDeviceView::kCmdDelete);
  EXPECT_EQ(closedWith, std::vector<QString>{"QS7_1|"});
  EXPECT_EQ(ProjectDevices(), (QStringList{"QS7_1", "TQ170_2"}));
  ASSERT_NE(Tree()->DeviceItem("QS7_1"), nullptr);
  ASSERT_EQ(Boxes().size(), 1u);
  // The question names the device the command was run on, followed by text 197.
  EXPECT_EQ(CMessageBoxService::Instance()->Shown()[0].text, "QS7_1" + LanText(197));

  // Another device than the current one: deleted, the current one stays.
  closedWith.clear();
  ASSERT_NO_FATAL_FAILURE(OpenProbe("Probe"));
  CMessageBoxService::Instance()->PushAnswer(IDOK);
  RunOn(Tree()->DeviceItem("TQ170_2"), CDeviceView::kCmdDelete);
  // The probe shows QS7_1 although TQ170_2 is deleted: the open pages are closed whichever device
  // they belong to.
  EXPECT_EQ(closedWith, std::vector<QString>{"QS7_1|"});
  EXPECT_EQ(ProjectDevices(), QStringList{"QS7_1"});
  EXPECT_EQ(Tree()->DeviceItem("TQ170_2"), nullptr);
  EXPECT_EQ(proc->m_strSelectDevice, "QS7_1");
  EXPECT_EQ(Tree()->SelectedDeviceItem(), Tree()->DeviceItem("QS7_1"));

  // The last device: pages closed while it was still there, then the
  // selection, the monitor and the device's buttons are cleared.
  closedWith.clear();
  ASSERT_NO_FATAL_FAILURE(OpenProbe("Probe"));
  CMessageBoxService::Instance()->PushAnswer(IDOK);
  RunOn(Tree()->DeviceItem("QS7_1"), CDeviceView::kCmdDelete);
  EXPECT_EQ(closedWith, std::vector<QString>{"QS7_1|"});
  EXPECT_TRUE(ProjectDevices().isEmpty());
  EXPECT_EQ(Tree()->Root()->childCount(), 0);
  EXPECT_EQ(CPageManager::Instance()->CountOpenPages(), 0);
  EXPECT_TRUE(proc->m_strSelectDevice.isEmpty());
  EXPECT_EQ(proc->m_pDataSrv, nullptr);
  EXPECT_EQ(proc->m_nDeviceNum, 0);
  EXPECT_EQ(Frame()->MonitorPane()->List()->GetItemCount(), 0);
  EXPECT_EQ(Tree()->SelectedDeviceItem(), nullptr);
  // A rebuild shows the project without devices.
  Tree()->RefreshTree(0);
  EXPECT_EQ(Tree()->Root()->text(0), LanText(190));
  EXPECT_EQ(Tree()->Root()->childCount(), 0);
}

TEST_F(DeviceTreeTest, ARenamedDevicesEntriesSelectItByItsNewName) {
  // Makes the other device current, so that the click further down really has to change the
  // selection. If the renamed device were selected already, the click would prove nothing.
  ASSERT_TRUE(Tree()->SwitchDevice("TQ170_2"));
  RunOn(Tree()->DeviceItem("QS7_1"), CDeviceView::kCmdRenameDevice);
  ASSERT_NO_FATAL_FAILURE(TypeLabel("Servo_B"));
  ASSERT_EQ(ProjectDevices(), (QStringList{"Servo_B", "TQ170_2"}));
  QTreeWidgetItem* entry = EntryItem("Servo_B", "Parameters");
  ASSERT_NE(entry, nullptr);
  // Sends the tree's signal directly, without a mouse. The entry has to lead to its device by the
  // new name; with the old one no device of the project would match.
  emit Tree()->Tree()->itemClicked(entry, 0);
  EXPECT_EQ(CProjProc::Instance()->m_strSelectDevice, "Servo_B");
  EXPECT_EQ(Tree()->SelectedDeviceItem(), Tree()->DeviceItem("Servo_B"));
}

// The root's text: the line's name in industry mode, text 1169 for devices,
// text 190 for a project without devices.
TEST_F(TreeTest, TheRootNamesTheLineTheDevicesOrAnEmptyProject) {
  const QString empty = folder->Path("projects/Empty/Empty.inx");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(empty).path()));
  QFile file(empty);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // A well-formed project file without any device, which leads to text 190 and a root without
  // children.
  file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project version=\"1\">\n</Project>\n");
  file.close();
  struct Case {
    QString project;
    QString root;
    int devices;
  };
  for (const Case& c : {Case{Sample("ServoBench"), LanText(1169), 2}, Case{Sample("Line470"), "Line 470", 2},
                        Case{Sample("IORack"), LanText(1169), 1}, Case{empty, LanText(190), 0}}) {
    ASSERT_NO_FATAL_FAILURE(Open(c.project));
    ASSERT_NE(Tree()->Root(), nullptr) << c.project.toStdString();
    EXPECT_EQ(Tree()->Root()->text(0), c.root) << c.project.toStdString();
    EXPECT_EQ(Tree()->Root()->childCount(), c.devices) << c.project.toStdString();
    // The workbench is stopped before the next row, as all four projects are opened one after
    // another within the same fixture.
    Stop();
  }
}

// IORack: the cascade device BM-Rack_A with the modules BM-IO16_1 to _4 at
// bus addresses 1 to 4.
class CascadeTreeTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(Open(Sample("IORack")));
    // Valid only until the tree is rebuilt. A test that calls RefreshTree must fetch it again
    // before using Module().
    rack = Tree()->DeviceItem(kRack);
    ASSERT_NE(rack, nullptr);
  }
  // The number is the one at the end of the name, not a position: Module(7) finds BM-IO16_7 even
  // when it is the fifth module.
  QTreeWidgetItem* Module(int n) const { return Child(rack, QString("BM-IO16_%1").arg(n)); }

  static constexpr const char* kRack = "BM-Rack_A";
  QTreeWidgetItem* rack = nullptr;
};

TEST_F(CascadeTreeTest, ModulesStandBelowTheirDeviceWithTheirOwnMenu) {
  // The device's own entries, then its modules in order, each with its entries.
  QStringList modules;
  // Entries and modules are siblings below the device, so the modules are picked out by node kind
  // 2. Their order is checked against fixed names and against the project.
  for (int i = 0; i < rack->childCount(); ++i)
    if (Tree()->NodeKindOf(rack->child(i)) == 2) modules << rack->child(i)->text(0);
  EXPECT_EQ(modules, (QStringList{"BM-IO16_1", "BM-IO16_2", "BM-IO16_3", "BM-IO16_4"}));
  EXPECT_EQ(modules, ProjectModules(kRack));
  ASSERT_NE(Module(1), nullptr);
  ASSERT_GT(Module(1)->childCount(), 0);
  EXPECT_GT(rack->indexOfChild(Module(1)), 0) << "after the device's own entries";
  struct Node {
    QTreeWidgetItem* item;
    int kind, type;
  };
  // The root and the entries have the same kind, -1, and so the same type, 3. Only the device and
  // its modules have a menu of their own.
  for (const Node& n : {Node{Tree()->Root(), -1, 3}, Node{rack, 1, 1}, Node{rack->child(0), -1, 3},
                        Node{Module(1), 2, 2}, Node{Module(4), 2, 2}, Node{Module(1)->child(0), -1, 3}}) {
    EXPECT_EQ(Tree()->NodeKindOf(n.item), n.kind) << n.item->text(0).toStdString();
    EXPECT_EQ(Tree()->ContextMenuType(n.item), n.type) << n.item->text(0).toStdString();
  }
  // A module's entry opens the module's page.
  const int open = CPageManager::Instance()->CountOpenPages();
  Tree()->OnDoubleClicked(Module(2)->child(0));
  ASSERT_EQ(CPageManager::Instance()->CountOpenPages(), open + 1);
  CZelkFormView* page = CPageManager::Instance()->ActiveView();
  EXPECT_EQ(page->m_strTitle, Module(2)->child(0)->text(0));
  EXPECT_EQ(page->DeviceName(), kRack);
  IGetDeviceInfo* get = Logic()->GetIDeviceInterface()->CreateIGetDeviceInfo(QString(kRack));
  // Module 2 stands at index 1, as indexes start at 0. The page must carry the module's id, which
  // is looked up here and not assumed to equal the index.
  EXPECT_EQ(page->ModuleId(), get->GetModuleIdByIndex(kRack, 1));
}

TEST_F(CascadeTreeTest, AModuleIsRenamedByLabelEditWithinTwentyCharacters) {
  struct Case {
    QString typed;
    QString shown;  // empty: the name before
    std::vector<int> boxes;
  };
  const QString twenty(20, 'M');
  // The module's address follows the name it is given.
  QTreeWidgetItem* item = Module(1);
  ASSERT_NE(item, nullptr);
  // The address, 1, is added to an accepted name: "Pump" becomes "Pump_1". The limit applies to
  // the typed text only, so 20 characters pass and show as 22, while 21 are refused with box 540.
  // The unchanged name, a name with a slash and an empty one leave the old name without a box.
  for (const Case& c : {Case{"Pump", "Pump_1", {}}, Case{"Pump_1", "", {}}, Case{twenty + "X", "", {540}},
                        Case{"in/out", "", {}}, Case{"", "", {}}, Case{twenty, twenty + "_1", {}}}) {
    SCOPED_TRACE(c.typed.toStdString());
    ResetBoxes();
    const QString before = item->text(0);
    RunOn(item, CDeviceView::kCmdRenameModule);
    EXPECT_EQ(Tree()->LabelEditKind(), 2);
    // The edit field takes the whole name, at most 64 characters.
    QLineEdit* edit = LabelEditor();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->maxLength(), CDeviceView::kModuleEditLimit);
    EXPECT_EQ(edit->text(), before);
    // The whole name is selected when the editor opens, so typing replaces it at once.
    EXPECT_EQ(edit->selectedText(), before);
    ASSERT_NO_FATAL_FAILURE(TypeLabel(c.typed));
    const QString shown = c.shown.isEmpty() ? before : c.shown;
    EXPECT_EQ(Tree()->LabelEditKind(), -1);
    EXPECT_EQ(item->text(0), shown);
    // The project must hold the name the tree shows. value(0) gives an empty text if there are no
    // modules, so the check fails without a crash.
    EXPECT_EQ(ProjectModules(kRack).value(0), shown);
    EXPECT_EQ(Tree()->NodeKindOf(item), 2);
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_FALSE(item->flags() & Qt::ItemIsEditable);
  }
  // A device's name is edited without that limit.
  RunOn(rack, CDeviceView::kCmdRenameDevice);
  ASSERT_NE(LabelEditor(), nullptr);
  EXPECT_GT(LabelEditor()->maxLength(), CDeviceView::kModuleEditLimit);
  // Escape drops the typed text: the device keeps its name and the edit state is back at -1.
  ASSERT_NO_FATAL_FAILURE(TypeLabel("Dropped", Qt::Key_Escape));
  EXPECT_EQ(rack->text(0), kRack);
  EXPECT_EQ(Tree()->LabelEditKind(), -1);
}

TEST_F(CascadeTreeTest, AddedModulesShowAfterARebuildKeepingTheSelection) {
  _DeviceModel module;
  module.nValue = 2;
  module.strEquipment = "VivuZazudu_DEZir";
  module.strModel = "IOModule";
  module.strDetail = "BM-IO16";
  module.strType = "IOModule";
  module.strAddress = "7";
  // The module is added to the project directly and not by a tree command, so the tree shows it
  // only after RefreshTree.
  ASSERT_EQ(Logic()->AddModuleForDeviceInProj(kRack, "BM-IO16_7", module), 1);
  Tree()->RefreshTree(1);
  // The rebuild has replaced the items, so the pointer from SetUp is fetched again before Module()
  // searches below it.
  rack = Tree()->DeviceItem(kRack);
  ASSERT_NE(rack, nullptr);
  ASSERT_NE(Module(7), nullptr);
  EXPECT_EQ(Tree()->ContextMenuType(Module(7)), 2);
  EXPECT_EQ(Tree()->Tree()->currentItem(), rack);
  EXPECT_TRUE(rack->font(0).bold());
  EXPECT_EQ(Tree()->SelectedDeviceItem(), rack);
}

// Line470 in industry mode: the inverter TQ170_1 and the cascade device
// BM-Rack_A with the modules BM-IO16_2 and BM-IO16_3 on one line.
class LineTreeTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(Open(Sample("Line470")));
  }
  // Takes the whole name, and looks up the device on every call, so it also works after a module
  // has been deleted.
  QTreeWidgetItem* Module(const QString& name) const { return Child(Tree()->DeviceItem("BM-Rack_A"), name); }
};

TEST_F(LineTreeTest, EveryNodeOffersTheLinesMenu) {
  QTreeWidgetItem* inverter = Tree()->DeviceItem("TQ170_1");
  QTreeWidgetItem* rack = Tree()->DeviceItem("BM-Rack_A");
  ASSERT_NE(inverter, nullptr);
  ASSERT_NE(rack, nullptr);
  ASSERT_NE(Module("BM-IO16_3"), nullptr);
  struct Node {
    QTreeWidgetItem* item;
    int kind, type;
    std::vector<UINT> ids;
  };
  // The inverter is kind 0 and the rack kind 1, yet both get type 21. Entries keep kind -1 as in a
  // device project but get type 23, whose menu is empty.
  for (const Node& n : {Node{Tree()->Root(), 3, 20, {32, 33, 101}}, Node{inverter, 0, 21, {101, 102, 34}},
                        Node{rack, 1, 21, {101, 102, 34}}, Node{Module("BM-IO16_3"), 2, 22, {112, 48}},
                        Node{inverter->child(0), -1, 23, {}}, Node{Module("BM-IO16_3")->child(0), -1, 23, {}}}) {
    EXPECT_EQ(Tree()->NodeKindOf(n.item), n.kind) << n.item->text(0).toStdString();
    EXPECT_EQ(Tree()->ContextMenuType(n.item), n.type) << n.item->text(0).toStdString();
    EXPECT_EQ(Ids(CDeviceView::MenuItems(Tree()->ContextMenuType(n.item))), n.ids) << n.item->text(0).toStdString();
  }
  EXPECT_EQ(Tree()->SelectedDeviceItem(), nullptr) << "a line has no current device";
}

TEST_F(LineTreeTest, ASelectedDeviceStaysSelectedAcrossARebuild) {
  // No device is selected when a line opens, so the click has to select one before the rebuild can
  // be seen to keep it.
  emit Tree()->Tree()->itemClicked(Tree()->DeviceItem("BM-Rack_A"), 0);
  ASSERT_EQ(CProjProc::Instance()->m_strSelectDevice, "BM-Rack_A");
  Tree()->RefreshTree(1);
  EXPECT_EQ(CProjProc::Instance()->m_strSelectDevice, "BM-Rack_A");
  EXPECT_EQ(Tree()->Tree()->currentItem(), Tree()->DeviceItem("BM-Rack_A"));
  EXPECT_TRUE(Tree()->DeviceItem("BM-Rack_A")->font(0).bold());
  EXPECT_FALSE(Tree()->DeviceItem("TQ170_1")->font(0).bold());
}

TEST_F(LineTreeTest, DeletingAModuleClosesItsPagesFirst) {
  IGetDeviceInfo* get = Logic()->GetIDeviceInterface()->CreateIGetDeviceInfo(QString("BM-Rack_A"));
  // The id is looked up while the module exists, since the probe page needs it to belong to that
  // module.
  const int third = get->GetModuleIdByName("BM-Rack_A", "BM-IO16_3");
  ASSERT_GE(third, 0);
  // OpenProbe uses the selected device, and a line starts without one.
  ASSERT_TRUE(Tree()->SwitchDevice("BM-Rack_A"));
  ASSERT_NO_FATAL_FAILURE(OpenProbe("Probe", third));
  RunOn(Module("BM-IO16_3"), CDeviceView::kCmdDeleteModule);
  // The module's name could still be looked up by its id when the page closed, so the page was
  // closed before the module was deleted.
  EXPECT_EQ(closedWith, std::vector<QString>{"BM-Rack_A|BM-IO16_3"});
  EXPECT_EQ(ProjectModules("BM-Rack_A"), QStringList{"BM-IO16_2"});
  EXPECT_EQ(Module("BM-IO16_3"), nullptr);
  ASSERT_NE(Module("BM-IO16_2"), nullptr);
  EXPECT_EQ(Tree()->ContextMenuType(Module("BM-IO16_2")), 22);
  EXPECT_TRUE(Boxes().empty()) << "no confirmation";
  EXPECT_EQ(CPageManager::Instance()->CountOpenPages(), 0);
}

}  // namespace
