// The page hosts: the table of page classes by kind, the host steps written
// once (create, resize, destroy, the page's own hot keys), the parameter
// list's hot keys, the custom function-code page and the module overview
// laid out on the sample projects. Leaves build/test-output/hosts-*.png.
#include <cxxabi.h>

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QListWidget>
#include <QShortcut>
#include <QTreeWidget>
#include <cstdlib>
#include <deque>
#include <memory>
#include <set>
#include <typeinfo>

#include "devicetree.h"
#include "formview.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/pagekinds.h"
#include "page_funccode.h"
#include "page_funcdefine.h"
#include "page_modulelist.h"
#include "pagehost.h"
#include "pagemanager.h"
#include "paramcatalog/funcode.h"
#include "shellfixture.h"
#include "shellpage.h"
#include "winui/ctrlid.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/shellmsgs.h"
#include "zelkcontrols/treectrlex.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkstatic.h"

namespace {

using shelltest::ShellTest;

// Checks pages in three layers, from the bare class table up to real pages in a running workbench.
// The table tests build views straight from the factories and compare their exact types. The host
// step tests drive a page template by hand, in the order create, resize, destroy, with a fake
// facade that counts the calls it gets. The sample tests start a project, open an entry through
// the project and page services and then look at the page in the active frame. The fake's static
// members and the message box record are shared between steps, so tests reset them before relying
// on them.
QString Out(const QString& name) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QStringLiteral(ZELK_TEST_OUTPUT_DIR "/") + name;
}

// The class name of a view as written in the code.
std::string ClassOf(const CZelkFormView& view) {
  int status = 0;
  // The demangler allocates the name with malloc, so it is released with free, after the copy. On
  // failure the pointer is null, which free accepts, and the raw type name is returned instead.
  char* name = abi::__cxa_demangle(typeid(view).name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : typeid(view).name();
  std::free(name);
  return out;
}

// ---- the table of page classes -----------------------------------------------------------------

// Every page kind the workbench serves with a class of its own. Kind 12 (the
// debugging report) is built on its own branch: until it is registered it
// opens the page that says its feature is missing.
struct KindRow {
  int kind;
  const char* cls;
  // Marks a row whose class may still be unregistered; the test then accepts CShellPage. Once the
  // kind is registered the row is checked like the others, even if the flag is still set.
  bool coming = false;
};
// Checked in both directions: each row must produce its class and each registered kind must have a
// row. Registering a new kind therefore means adding a row here.
const KindRow kKinds[] = {
    {11, "CPage_1"},        {12, "CPage_2", true},    {13, "CPage_3"},   {14, "CPage_4"},   {15, "CPage_5"},
    {16, "CPage_6"},        {17, "CPage_13"},         {50, "CPage_7"},   {51, "CPage_8"},   {52, "CPage_9"},
    {53, "CPage_10"},       {54, "CPage_14"},         {60, "CPage_17"},  {61, "CPage_18"},  {63, "CPage_16"},
    {70, "CPage_TrialRun"}, {71, "CPage_WNTrialRun"}, {90, "CPage_11"},  {91, "CPage_12"},  {92, "CPage_15"},
    {120, "CPage_19"},      {121, "CPage_20"},        {122, "CPage_21"}, {130, "CPage_29"},
};

class PageTable : public ShellTest {};

TEST_F(PageTable, EveryKindOpensItsOwnClassAndEveryOtherKindAGeneratedPage) {
  CPageManager* pages = CPageManager::Instance();
  std::set<int> listed;
  for (const KindRow& row : kKinds) {
    listed.insert(row.kind);
    const PageFactory factory = pages->GetPageClass(row.kind);
    ASSERT_TRUE(factory) << row.kind;
    // The factory returns a new view that belongs to the caller, so each one is deleted at the end
    // of its turn.
    std::unique_ptr<CZelkFormView> view(factory());
    ASSERT_NE(view, nullptr) << row.kind;
    if (row.coming && !pages->HasPageClass(row.kind)) {
      // typeid of the dereferenced pointer gives the object's real class, so this is an exact
      // match; a class derived from CShellPage would fail.
      EXPECT_EQ(typeid(*view.get()), typeid(CShellPage))
          << row.kind << ": says the feature is missing until " << row.cls << " is registered";
      continue;
    }
    EXPECT_EQ(ClassOf(*view), row.cls) << "kind " << row.kind;
  }
  // The table above is complete: no kind is registered without a row.
  for (int kind : pages->RegisteredKinds()) EXPECT_TRUE(listed.count(kind)) << "kind " << kind << " has no row";
  for (int kind : std::initializer_list<int>{PageKind::noPage, PageKind::aloneFlowPage, PageKind::wndModalDisplay,
                                             PageKind::fullclosedLoop_elecPage, PageKind::devSpecialApp, 555}) {
    std::unique_ptr<CZelkFormView> view(pages->GetPageClass(kind)());
    // An exact match again: a page class derived from CZelkFormView would mean that the kind has a
    // class of its own and belongs in the table.
    EXPECT_EQ(typeid(*view.get()), typeid(CZelkFormView)) << "kind " << kind;
  }
}

// ---- the host steps ------------------------------------------------------------------------------

// A facade that records what its page asks of it.
struct FakeFacade {
  // Static because the failure must be set before the page makes its facade, when there is no
  // object to set it on.
  static inline bool failNext = false;
  static inline int alive = 0;
  FakeFacade() { ++alive; }
  ~FakeFacade() {
    --alive;
    // The window is also a Qt child of the page. Deleting it here takes it off its parent, so the
    // page does not delete it a second time as long as the facade goes first.
    delete window;
  }
  // A copy would delete the same window twice and throw off the count in alive.
  FakeFacade(const FakeFacade&) = delete;
  FakeFacade& operator=(const FakeFacade&) = delete;
  QWidget* window = nullptr;
  bool created = false;
  QRect madeIn;
  int shows = 0;
  int destroys = 0;
  QString device;
};

// The operations a host page calls on its facade. There is no Destroy here, so a window made by
// these operations goes only with the facade's destructor.
template <unsigned kHostFlags>
struct FakeOps {
  using Facade = FakeFacade;
  static constexpr int kKind = 999;
  static constexpr unsigned kFlags = kHostFlags;
  static void Create(Facade& f, const QRect& client, CZelkFormView& page) {
    f.madeIn = client;
    f.device = page.DeviceName();
    // The early return leaves window null and created false. Show and Move use the window without
    // a check, so a page must ask IsCreated before calling them.
    if (FakeFacade::failNext) return;  // the window could not be made
    f.window = new QWidget(&page);
    f.window->setGeometry(client);
    f.created = true;
  }
  static bool IsCreated(const Facade& f) { return f.created; }
  static void Show(Facade& f) {
    ++f.shows;
    f.window->show();
  }
  static void Move(Facade& f, const QRect& r) { f.window->setGeometry(r); }
};

// Adds an explicit Destroy. Clearing window keeps the facade's destructor from deleting it again,
// and clearing created lets the page see that nothing is left to destroy.
struct DestroyingOps : FakeOps<HostFlag::kNone> {
  static void Destroy(Facade& f) {
    ++f.destroys;
    delete f.window;
    f.window = nullptr;
    f.created = false;
  }
};
using DroppingOps = FakeOps<HostFlag::kFillsPage | HostFlag::kHotKeys>;

class HostSteps : public ShellTest {
 protected:
  // failNext is static and would outlive its test, making every later fake window fail.
  void TearDown() override {
    FakeFacade::failNext = false;
    ShellTest::TearDown();
  }
};

TEST_F(HostSteps, TheWindowTakesTheClientAreaOnEveryResizeAndGoesOnDestroy) {
  CHostPage<DestroyingOps> page;
  page.resize(900, 600);
  page.m_strDeviceName = "QS7_1";
  page.CreatePageCtrls();
  ASSERT_TRUE(page.HasWindow());
  EXPECT_TRUE(page.HeaderBand()) << "a window below the band keeps it";
  EXPECT_EQ(page.Hosted()->madeIn, page.PageRect());
  EXPECT_EQ(page.Hosted()->device, "QS7_1");
  // The first two sizes equal the one the page was created with. A step that added to the window's
  // old geometry instead of setting it would already differ there.
  for (const QSize& size : {QSize(900, 600), QSize(900, 600), QSize(1200, 800), QSize(700, 500)}) {
    page.resize(size);
    // The page is never shown, so Qt holds back its resize event and the step is called by hand.
    page.ResizePageCtrls();
    EXPECT_EQ(page.Hosted()->window->geometry(), page.PageRect()) << "never grows by its own size";
  }
  // One show for each of the four resizes; creating the window adds none.
  EXPECT_EQ(page.Hosted()->shows, 4);
  EXPECT_TRUE(page.Hosted()->window->isVisibleTo(&page));
  page.DestroyPageCtrls();
  EXPECT_EQ(page.Hosted()->destroys, 1);
  EXPECT_FALSE(page.HasWindow());
  page.DestroyPageCtrls();
  EXPECT_EQ(page.Hosted()->destroys, 1) << "destroyed only when created";
}

// The facade object still exists after a failed create, so its counters can be read; only its
// window is missing.
TEST_F(HostSteps, AFailedCreateLeavesAnEmptyPageThatResizesAndClosesQuietly) {
  FakeFacade::failNext = true;
  CHostPage<DestroyingOps> page;
  page.resize(800, 500);
  page.CreatePageCtrls();
  EXPECT_FALSE(page.HasWindow());
  page.ResizePageCtrls();
  EXPECT_EQ(page.Hosted()->shows, 0);
  page.DestroyPageCtrls();
  EXPECT_EQ(page.Hosted()->destroys, 0);
  // The fake window would be a direct child of the page, so an empty list shows that nothing was
  // left behind.
  EXPECT_TRUE(page.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
}

TEST_F(HostSteps, AFacadeWithoutDestroyGoesWithThePageAndTheHotKeysWithIt) {
  // Taken before the page exists, so that the later comparison counts only this page's facade.
  const int before = FakeFacade::alive;
  CHostPage<DroppingOps> page;
  page.resize(800, 500);
  page.CreatePageCtrls();
  EXPECT_FALSE(page.HeaderBand()) << "the window fills the page";
  EXPECT_EQ(page.Hosted()->madeIn, page.rect());
  // Ctrl+1 .. Ctrl+9 with ids 8448 .. 8456, the page's own.
  ASSERT_EQ(page.HotKeys().Keys().size(), 9u);
  for (int i = 0; i < 9; ++i) {
    QShortcut* key = page.HotKeys().Keys()[static_cast<std::size_t>(i)];
    ASSERT_NE(key, nullptr);
    // Qt's digit keys are consecutive, so i = 2 gives Ctrl+3 with id 8448 + 2 = 8450, the id sent
    // to the page below.
    EXPECT_EQ(key->key(), QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)));
    EXPECT_EQ(key->property("hotKeyId").toInt(), 8448 + i);
    EXPECT_EQ(key->context(), Qt::WidgetWithChildrenShortcut) << "never for the whole program";
    EXPECT_EQ(key->parent(), &page);
  }
  EXPECT_EQ(SendMessage(&page, WM_HOTKEY, 8450, 0), 0);
  // Looks through all the page's children, so a tenth shortcut outside the HotKeys list would be
  // noticed too.
  const QList<QShortcut*> keys = page.findChildren<QShortcut*>();
  EXPECT_EQ(keys.size(), 9);
  page.DestroyPageCtrls();
  // Unlike the page with DestroyingOps, which keeps its facade after the destroy step, this one
  // lets go of the facade itself, and the facade's destructor removes the window.
  EXPECT_EQ(page.Hosted(), nullptr) << "deleted with its window";
  EXPECT_EQ(FakeFacade::alive, before);
  EXPECT_TRUE(page.findChildren<QShortcut*>().isEmpty()) << "the keys are free again";
}

// ---- pages on the sample projects ---------------------------------------------------------------

class HostPages : public ShellTest {
 protected:
  // Opens a tree entry of the selected device by name and returns its page. The result is null
  // when the entry is not found, when it does not open or when the page is of another class, so
  // one null check in the test covers all three.
  template <class Page>
  Page* OpenEntry(const QString& name) {
    FunctionList* group = nullptr;
    if (CProjProc::Instance()->GetDeviceFunctionsAtName(name, group) != 1 || !group) return nullptr;
    if (CPageProc::Instance()->OpenPageGroup(group) != 1) return nullptr;
    QApplication::processEvents();
    return dynamic_cast<Page*>(Frame()->PageArea()->ActiveFrame()->View());
  }
  // A made-up entry of a kind on the selected device (kept as long as the test).
  CZelkFormView* OpenKind(int kind, const QString& name) {
    made.emplace_back();
    made.back().nFunctionId = kind;
    made.back().strName = name;
    made.back().nModuleId = -1;
    FunctionList list{&made.back()};
    if (CPageProc::Instance()->OpenPageGroup(&list) != 1) return nullptr;
    QApplication::processEvents();
    // Read back from the entry itself, so the caller gets this entry's page whatever its class.
    return made.back().pPage;
  }
  // The entries' addresses are handed to OpenPageGroup. A deque leaves its elements in place when
  // it grows at the end, where a vector could move them.
  std::deque<_FunctionInfo_> made;
};

TEST_F(HostPages, TheParameterListHoldsCtrl1To9WhileItIsOpenAndTheyDoNothing) {
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  auto* page = OpenEntry<CPage_3>("Parameters");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->HasWindow());
  ASSERT_EQ(page->HotKeys().Keys().size(), 9u);
  // A QPointer turns null when its object is deleted, so the check after closing the page never
  // reads a dangling pointer.
  QPointer<QShortcut> third = page->HotKeys().Keys()[2];
  EXPECT_EQ(third->key(), QKeySequence(Qt::CTRL | Qt::Key_3));
  EXPECT_EQ(third->context(), Qt::WidgetWithChildrenShortcut);
  CMessageBoxService::Instance()->Reset();
  const int subPages = page->SubPages().m_nCurrent;
  // Emitting the signal tests what is connected to the key without depending on keyboard focus.
  Q_EMIT third->activated();  // the key pressed inside the page
  QApplication::processEvents();
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Frame()->PageArea()->ActiveFrame()->View(), page) << "no other page";
  EXPECT_EQ(page->SubPages().m_nCurrent, subPages) << "no sub-page switched";
  // The list's monitor notice reaches the main frame.
  EXPECT_EQ(SendMessage(page, WM_ZELK_MONITOR_CHANGED, 0, 0), 1);
  page->Frame()->close();
  QApplication::processEvents();
  EXPECT_TRUE(third.isNull()) << "closing the page frees the keys";
}

TEST_F(HostSteps, AMonitorNoticeWithoutAMainFrameIsDropped) {
  ASSERT_EQ(CMainFrame::Current(), nullptr);
  int posted = 0;
  // Counts only the refresh message among those posted to the thread.
  win::SetThreadMessageHandler([&](UINT msg, WPARAM, LPARAM) { posted += msg == WM_ZELK_MONITOR_REFRESH; });
  CPage_3 page;
  EXPECT_EQ(SendMessage(&page, WM_ZELK_MONITOR_CHANGED, 0, 0), 0);
  // Runs before the handler is removed, so a refresh that was posted by mistake is still counted.
  QApplication::processEvents();
  // The handler refers to the local counter and must be gone before the test returns.
  win::SetThreadMessageHandler(nullptr);
  EXPECT_EQ(posted, 0);
}

// The servo with the custom function-code page in its tree, which the
// installed trees do not offer.
class HostPagesWithCustomCodes : public HostPages {
 protected:
  bool OwnDevices() const override { return true; }
  void ChangeDevices() override { AddCustomCodesEntry(); }
};

TEST_F(HostPagesWithCustomCodes, TheCustomCodePageSwitchesItsTwoControlSetsAndTicksItsHeader) {
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  Frame()->resize(1280, 860);
  auto* page = OpenEntry<CPage_5>("Custom function codes");
  ASSERT_NE(page, nullptr);
  QApplication::processEvents();
  // What stands on the page in each mode.
  auto visible = [&] {
    QStringList v;
    // Button i has the id 0x2100 + i and is listed in hex, so the fifth one appears as 2104. The
    // order of the checks fixes the order of the expected lists.
    for (int i = 0; i < CPage_5::kButtons; ++i)
      if (page->Button(i)->isVisibleTo(page)) v << QString::number(0x2100 + i, 16);
    if (page->ParamList()->isVisibleTo(page)) v << "list";
    if (page->Tree()->isVisibleTo(page)) v << "tree";
    if (page->Chosen()->isVisibleTo(page)) v << "chosen";
    if (page->ComboB()->isVisibleTo(page)) v << "comboB";
    for (int id : {0x3000, 0x3001, 0x3002, 0x3003})
      if (page->Label(id)->isVisibleTo(page)) v << QString::number(id, 16);
    return v;
  };
  EXPECT_EQ(page->CurrentMode(), CPage_5::Mode::Tree);
  // Kept to compare with the page after it has gone to the list and back.
  const QStringList tree = visible();
  EXPECT_EQ(tree,
            QStringList({"2101", "2102", "2103", "2104", "2105", "tree", "chosen", "comboB", "3000", "3002", "3003"}));
  EXPECT_EQ(page->Button(4)->text(), ">>");
  EXPECT_EQ(page->Button(5)->text(), "<<");
  EXPECT_EQ(page->Button(2)->text(), LanText(281));
  EXPECT_FALSE(page->Button(0)->m_stateBitmap[0].isNull()) << "the skin's button face";
  EXPECT_EQ(page->Label(0x3002)->text(), LanText(285));
  EXPECT_TRUE(Frame()->grab().save(Out("hosts-customcode-tree.png")));

  PostMessage(page, WM_ZELK_NOTIFY, 0x2102, 0);
  QApplication::processEvents();
  EXPECT_EQ(page->CurrentMode(), CPage_5::Mode::List);
  // Buttons 2102 and 2103, comboB and label 3000 belong to both modes; the rest changes.
  EXPECT_EQ(visible(), QStringList({"2100", "2102", "2103", "list", "comboB", "3000", "3001"}));
  EXPECT_EQ(page->ParamList()->columnCount(), 5);
  EXPECT_EQ(page->ParamList()->headerItem()->text(2), "ID(Hi)");
  EXPECT_EQ(page->ParamList()->columnWidth(1), 180);

  // Layout: the list beside the view buttons, the Define button under it.
  const QRect client = page->rect();
  // With a client height of h the list ends at 85 + h - 160 = h - 75, which is 20 above the button
  // at h - 55.
  EXPECT_EQ(page->ParamList()->geometry(), QRect(150, 85, 520, client.height() - 160));
  EXPECT_EQ(page->Button(0)->geometry(), QRect(150, client.height() - 55, 120, 40));
  EXPECT_EQ(page->Button(3)->geometry(), QRect(20, 100, 120, 40));
  // Starts at 500, inside the list's span of 150 to 670. The two can share the space because they
  // are never shown in the same mode.
  EXPECT_EQ(page->Chosen()->geometry(), QRect(500, 85, 300, client.height() - 160));

  // The header: an empty box until no row is unchecked.
  EXPECT_EQ(page->HeaderImage(), CPage_5::kImageSome);
  ASSERT_FALSE(page->HeaderImageAt(2).isNull());
  QTreeWidget* list = page->ParamList();
  for (const char* number : {"H00-00", "H00-01", "H00-02"}) {
    auto* row = new QTreeWidgetItem(QStringList({number, "Parameter", "0", "0", "0"}));
    // The tick is set before the row joins the list, so the header has to follow insertions and
    // not only changes of a tick.
    row->setCheckState(0, Qt::Checked);
    list->addTopLevelItem(row);
  }
  EXPECT_EQ(page->HeaderImage(), CPage_5::kImageAll);
  // Images of different formats do not compare equal in Qt, so both are brought to one format
  // first.
  EXPECT_EQ(list->headerItem()->icon(0).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
            page->HeaderImageAt(CPage_5::kImageAll).convertToFormat(QImage::Format_ARGB32_Premultiplied));
  // One unchecked row of three is enough to take the full tick off the header.
  list->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(page->HeaderImage(), CPage_5::kImageSome);
  list->topLevelItem(1)->setCheckState(0, Qt::Checked);
  EXPECT_EQ(page->HeaderImage(), CPage_5::kImageAll);
  auto* unchecked = new QTreeWidgetItem(QStringList({"H00-03", "Parameter", "0", "0", "0"}));
  unchecked->setCheckState(0, Qt::Unchecked);
  list->addTopLevelItem(unchecked);
  EXPECT_EQ(page->HeaderImage(), CPage_5::kImageSome) << "a new row without its tick";
  // Taking an item out of the tree passes its ownership to the caller, hence the delete. Index 3
  // is the unchecked row added last.
  delete list->takeTopLevelItem(3);
  EXPECT_EQ(page->HeaderImage(), CPage_5::kImageAll);
  EXPECT_TRUE(Frame()->grab().save(Out("hosts-customcode-list.png")));

  // Both messages are queued and handled in order by the one processEvents call below, so the
  // second meets the page already back in tree mode.
  PostMessage(page, WM_ZELK_NOTIFY, 0x2103, 0);
  PostMessage(page, WM_ZELK_NOTIFY, 0x2104, 0);  // no action of its own
  QApplication::processEvents();
  EXPECT_EQ(visible(), tree) << "back to exactly the first set";

  // The second box lists a definition list's parameters only when one is attached.
  page->Chosen()->addItem("kept");
  SendMessage(page, WM_ZELK_COMBO_SELCHANGE, CPage_5::kComboBId, 0);
  EXPECT_EQ(page->Chosen()->count(), 1);
  CFunCode a;
  a.number = "H02-00";
  a.name = "Control mode";
  // Both entries point to the same code, and two rows are expected: one for each entry, with
  // duplicates kept.
  std::vector<tagFuncDefineEntry> definitions(2);
  definitions[0].code = &a;
  definitions[1].code = &a;
  page->SetDefinitionList(&definitions);
  SendMessage(page, WM_ZELK_COMBO_SELCHANGE, CPage_5::kComboBId, 0);
  ASSERT_EQ(page->Chosen()->count(), 2);
  EXPECT_EQ(page->Chosen()->item(0)->text(), a.GetFunCodeName());
  // The definitions and the code are locals and the page outlives them, so the list is detached
  // before they go.
  page->SetDefinitionList(nullptr);
}

TEST_F(HostPages, TheModuleOverviewNamesTheSecondToFourthModulesOverTheirButtons) {
  ASSERT_TRUE(Start({Sample("IORack")}));
  Frame()->resize(1280, 860);
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("BM-Rack_A"));
  auto* page = OpenEntry<CPage_21>("Module list");
  ASSERT_NE(page, nullptr);
  QApplication::processEvents();
  IGetDeviceInfo* info = page->DeviceInfo();
  ASSERT_NE(info, nullptr);
  // The three groups below take the modules at indexes 1 to 3, so the rack needs four.
  ASSERT_EQ(info->GetModuleNum("BM-Rack_A"), 4);
  ASSERT_EQ(page->Buttons().size(), 9u);
  ASSERT_EQ(page->Labels().size(), 4u);
  const CZelkStatic* title = page->Labels()[0];
  EXPECT_FALSE(title->isVisible()) << "the title is never shown";
  EXPECT_EQ(title->text(), LanText(1252));
  for (int g = 0; g < 3; ++g) {
    // Index 0, the first module, has no group. Label 0 is the title, so the same offset of one
    // applies to the labels.
    const int id = info->GetModuleIdByIndex("BM-Rack_A", 1 + g);
    const CZelkStatic* label = page->Labels()[static_cast<std::size_t>(1 + g)];
    EXPECT_EQ(label->text(), info->GetModuleName(id, "BM-Rack_A"));
    EXPECT_EQ(label->geometry(), QRect(10 + 150 * g, 150, 120, 30));
    EXPECT_EQ(GetDlgCtrlID(label), 0x3001 + g);
    for (int k = 0; k < 3; ++k) {
      // Buttons run group by group: g = 1 and k = 2 is button 5, at x = 10 + 150 = 160 and y = 190
      // + 80 = 270.
      const CZelkButton* b = page->Buttons()[static_cast<std::size_t>(3 * g + k)];
      EXPECT_EQ(b->geometry(), QRect(10 + 150 * g, 190 + 40 * k, 120, 30));
      // The I/O modules' definitions do not hold the command register: the
      // buttons offer no command and say so.
      EXPECT_EQ(b->text(), LanText(CPage_21::kTextNoCommand));
      EXPECT_EQ(b->toolTip(), LanText(CPage_21::kTextNoCommandTip));
      EXPECT_FALSE(b->isEnabled());
    }
  }
  EXPECT_TRUE(Frame()->grab().save(Out("hosts-moduleoverview.png")));
  // A command that still reaches the page writes nothing and says why.
  CMessageBoxService::Instance()->Reset();
  // Sent straight to the page because the buttons are disabled. SendMessage returns after the
  // handling, so the boxes can be read at once.
  SendMessage(page, WM_ZELK_NOTIFY, 0x2104, 0);
  EXPECT_EQ(Boxes(), std::vector<int>({CPage_21::kTextNoCommandTip}));
}

TEST_F(HostPages, AModuleOverviewOfADeviceWithoutModulesHasButtonsThatFailWithoutWriting) {
  ASSERT_TRUE(Start({Sample("ServoBench")}));
  auto* page = dynamic_cast<CPage_21*>(OpenKind(PageKind::moduleList_statePage, "Modules"));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Buttons().size(), 9u);
  EXPECT_EQ(page->Labels().size(), 1u) << "the title only";
  // -1 marks a group without a module; the nine buttons are made all the same.
  for (int g = 0; g < 3; ++g) EXPECT_EQ(page->GroupModule(g), -1);
  CMessageBoxService::Instance()->Reset();
  // Called directly on the page: it must report failure by its result and show exactly one
  // message.
  EXPECT_EQ(page->Command(4), -1);
  EXPECT_EQ(Boxes(), std::vector<int>({1167}));
}

}  // namespace
