// The page manager: page classes by kind, how a page is made and closed,
// reuse of an open page.
#include <QStringList>
#include <QTabBar>
#include <deque>
#include <typeinfo>

#include "devicetree.h"
#include "formdialog.h"

#include "formview.h"
#include "modelcatalog/pagekinds.h"
#include "pagemanager.h"
#include "shellfixture.h"
#include "shellpage.h"
#include "zelkcontrols/notify.h"

namespace {

using shelltest::ShellTest;

// A page class that writes down what the page manager and the frame ask of it.
class RecordingPage : public CZelkFormView {
 public:
  // One log shared by the pages of this class, because the page manager makes them through a
  // factory and a test must still read the log after a page is gone. It outlives the test too, so
  // SetUp empties it.
  static QStringList& Calls() {
    static QStringList calls;
    return calls;
  }
  void CreatePageCtrls() override {
    // Title, module and device are read at the moment the controls are made, so the logged text
    // shows whether they were set by then. An entry "Recorder" for module 3 gives "create Recorder
    // module 3 device QS7_1".
    Calls() << QStringLiteral("create %1 module %2 device %3").arg(m_strTitle).arg(ModuleId()).arg(DeviceName());
    CZelkFormView::CreatePageCtrls();
  }
  // The base version is not called here, nor in the resize and activate overrides; creating and
  // destroying do pass on to the base, so the page really gets and loses its controls.
  void InitPageData() override { Calls() << "init"; }
  void ResizePageCtrls() override {
    // Sizes change as the frame is laid out: only the first layout is written down.
    if (!resized_) Calls() << "resize";
    // Kept per page, so a second page would log a first layout of its own.
    resized_ = true;
  }
  void DestroyPageCtrls() override {
    Calls() << "destroy";
    CZelkFormView::DestroyPageCtrls();
  }
  void OnPageActivate() override { Calls() << "activate"; }

 private:
  bool resized_ = false;
};

// TearDown takes this kind out with a null factory, so it must not be a kind that has a page class
// of its own: that class would be gone for the tests that follow.
constexpr int kRecordingKind = 77;

// One entry of a made-up function tree.
_FunctionInfo_ Entry(int kind, const QString& name, int moduleId = -1) {
  // The name becomes the title of the page and strText2 its description; the recorder test checks
  // both on the opened view.
  _FunctionInfo_ e;
  e.nFunctionId = kind;
  e.strName = name;
  e.strText2 = name + " description";
  e.nModuleId = moduleId;
  return e;
}

class PageManagerTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    RecordingPage::Calls().clear();
    RegisterPageKind(kRecordingKind, [] { return new RecordingPage; });
    ASSERT_TRUE(Start({Sample("ServoBench")}));
  }
  void TearDown() override {
    // A null factory removes the class, which also does no harm after the test that has already
    // removed it.
    RegisterPageKind(kRecordingKind, nullptr);
    ShellTest::TearDown();
  }
  CPageManager* Pages() { return CPageManager::Instance(); }
  // Opens a made-up page of a kind without content of its own; its view.
  CZelkFormView* OpenMadeUp(const QString& name, int kind = PageKind::fullclosedLoop_elecPage) {
    made.push_back(Entry(kind, name));
    // The list holds a pointer, not a copy, so the page is entered in the element of made and can
    // be read back from there.
    FunctionList list{&made.back()};
    return CPageProc::Instance()->OpenPageGroup(&list) ? made.back().pPage : nullptr;
  }
  // The entry list of a named entry of the selected device.
  static FunctionList* Group(const QString& name) {
    // Starts as null so that a look-up that sets nothing gives null; the result code is dropped
    // here and callers check the pointer where they need to.
    FunctionList* group = nullptr;
    CProjProc::Instance()->GetDeviceFunctionsAtName(name, group);
    return group;
  }
  std::vector<CChildFrame*> Frames() const { return Frame()->PageArea()->Frames(); }
  // An entry kept as long as the workbench: pages still open at the end detach from it.
  _FunctionInfo_& Keep(_FunctionInfo_ e) {
    made.push_back(std::move(e));
    return made.back();
  }

  // A deque because push_back leaves references to its elements valid, while a growing vector
  // would move them. Function lists hold the addresses of these entries, and closing a page clears
  // pPage in its entry.
  std::deque<_FunctionInfo_> made;
};

TEST_F(PageManagerTest, KindsWithoutAPageClassGetTheBaseViewOrSayTheFeatureIsMissing) {
  struct Case {
    int kind;
    bool shellPage;
  };
  // A feature page this build does not have says so rather than stay blank:
  // every feature kind has its page, so one is taken out for the while.
  const PageFactory customCodes = Pages()->GetPageClass(PageKind::devConfigPage);
  // Makes sure there is a class to take out; otherwise the missing-feature case below would prove
  // nothing.
  ASSERT_TRUE(Pages()->HasPageClass(PageKind::devConfigPage));
  RegisterPageKind(PageKind::devConfigPage, nullptr);
  for (const Case& c : {Case{PageKind::noPage, false}, Case{PageKind::aloneFlowPage, false},
                        Case{PageKind::fullclosedLoop_elecPage, false}, Case{PageKind::devSpecialApp, false},
                        Case{555, false}, Case{PageKind::NetMapyPage, true}, Case{PageKind::devConfigPage, true}}) {
    const PageFactory factory = Pages()->GetPageClass(c.kind);
    ASSERT_TRUE(factory) << c.kind;
    // The factory alone makes a view without opening it, so the test owns it and deletes it at the
    // end of each round.
    std::unique_ptr<CZelkFormView> view(factory());
    // A shell page may be of a derived class, hence the cast; the other kinds must give exactly
    // the base class, which only typeid can tell.
    if (c.shellPage) EXPECT_NE(dynamic_cast<CShellPage*>(view.get()), nullptr) << c.kind;
    else EXPECT_EQ(typeid(*view.get()), typeid(CZelkFormView)) << c.kind;
  }
  // Page classes are registered for the whole process, so the saved factory goes back in for the
  // tests that follow.
  RegisterPageKind(PageKind::devConfigPage, customCodes);
  EXPECT_TRUE(Pages()->HasPageClass(PageKind::devConfigPage));
  EXPECT_TRUE(Pages()->HasPageClass(kRecordingKind));
  RegisterPageKind(kRecordingKind, nullptr);
  EXPECT_FALSE(Pages()->HasPageClass(kRecordingKind));
}

TEST_F(PageManagerTest, AHostKnowsItsEntryAndDeviceBeforeItsControlsAndClosesOnce) {
  _FunctionInfo_& entry = Keep(Entry(kRecordingKind, "Recorder", 3));
  FunctionList entries{&entry};
  CZelkFormView* view = Pages()->OpenPage(entries);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(entry.pPage, view);
  // Runs the waiting events first, so that steps reaching the page through the event loop are in
  // the log before it is compared.
  QApplication::processEvents();
  EXPECT_EQ(RecordingPage::Calls(),
            QStringList({"create Recorder module 3 device QS7_1", "init", "resize", "activate"}));
  EXPECT_TRUE(view->PollTimerRunning());
  EXPECT_NE(view->DataSrv(), nullptr) << "bound to the selected device's service";
  EXPECT_EQ(view->m_strDescription, "Recorder description");
  EXPECT_EQ(view->Frame()->m_nMark, 1) << "a page without sub-pages";
  EXPECT_EQ(Pages()->CountOpenPages(), 2) << "the home page and this one";

  // Emptied so that the comparisons below see the closing alone.
  RecordingPage::Calls().clear();
  view->Frame()->close();
  EXPECT_EQ(RecordingPage::Calls(), QStringList({"destroy"}));
  EXPECT_EQ(entry.pPage, nullptr) << "the entry no longer leads to the page";
  EXPECT_FALSE(view->PollTimerRunning());
  EXPECT_EQ(Pages()->CountOpenPages(), 1);
  // Gives events left over from closing a chance to run; a second destroy caused by them would
  // show up in the log.
  QApplication::processEvents();
  EXPECT_EQ(RecordingPage::Calls(), QStringList({"destroy"})) << "destroyed once, also when the frame goes";
}

// The page list is a browsing order and may hold a page more than once, while frames and the open
// count go by distinct pages. Here it grows to home, A, B, B: four positions, three pages.
TEST_F(PageManagerTest, OpeningAnOpenEntryAgainShowsTheSamePage) {
  _FunctionInfo_& a = Keep(Entry(PageKind::fullclosedLoop_elecPage, "A"));
  _FunctionInfo_& b = Keep(Entry(PageKind::devSpecialApp, "B"));
  FunctionList la{&a};
  FunctionList lb{&b};
  CZelkFormView* home = Pages()->PageList().at(0);
  CZelkFormView* va = Pages()->OpenPage(la);
  CZelkFormView* vb = Pages()->OpenPage(lb);
  ASSERT_NE(va, nullptr);
  ASSERT_NE(vb, nullptr);
  EXPECT_EQ(Pages()->OpenPage(lb), vb) << "current already: the list stays";
  EXPECT_EQ(Pages()->PageList(), (std::vector<CZelkFormView*>{home, va, vb}));
  // Steps back from position 2 to 1, so that B is open but no longer current. This is what makes
  // the next OpenPage add a position instead of leaving the list as it was.
  Pages()->ShowPreviousPage();
  ASSERT_EQ(Pages()->CurrentIndex(), 1);
  EXPECT_EQ(Pages()->OpenPage(lb), vb);
  EXPECT_EQ(Pages()->PageList(), (std::vector<CZelkFormView*>{home, va, vb, vb})) << "inserted after the current page";
  EXPECT_EQ(Pages()->CurrentIndex(), 2);
  EXPECT_EQ(Pages()->CountOpenPages(), 3) << "a page listed twice counts once";
  EXPECT_EQ(Frame()->PageArea()->ActiveFrame(), vb->Frame());
  EXPECT_EQ(Frame()->PageArea()->Frames().size(), 3u);
}

TEST_F(PageManagerTest, TheTwentyFirstPageIsRefusedWithAMessage) {
  ASSERT_EQ(Pages()->CountOpenPages(), 1) << "the home page";
  // The home page counts towards the limit, so the loop starts at 2 and opens nineteen pages, P2
  // to P20.
  for (int i = 2; i <= CPageManager::kMaxOpenPages; ++i) ASSERT_NE(OpenMadeUp(QString("P%1").arg(i)), nullptr) << i;
  EXPECT_EQ(Pages()->CountOpenPages(), 20);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(OpenMadeUp("P21"), nullptr);
  EXPECT_EQ(Boxes(), std::vector<int>{295});
  // The front entry is P2, whose page is still open. It is refused as well, so the limit is
  // checked before an open page is looked up for reuse.
  FunctionList again{&made.front()};
  EXPECT_EQ(CPageProc::Instance()->OpenPageGroup(&again), 0) << "even one of the twenty";
  EXPECT_EQ(Boxes(), (std::vector<int>{295, 295}));
  EXPECT_EQ(Pages()->CountOpenPages(), 20);
  EXPECT_EQ(Frames().size(), 20u);
  // Once one closes, the next opens.
  made.front().pPage->Frame()->close();
  EXPECT_NE(OpenMadeUp("P21"), nullptr);
}

TEST_F(PageManagerTest, ClosingAPageMovesThePositionToItsPredecessorOrTheTail) {
  CZelkFormView* home = Pages()->PageList().at(0);
  CZelkFormView* a = OpenMadeUp("A");
  CZelkFormView* b = OpenMadeUp("B");
  CZelkFormView* c = OpenMadeUp("C");
  ASSERT_TRUE(a && b && c);
  // The head goes: the tail becomes current.
  Pages()->ShowPreviousPage();
  // The position is 2 (B) when home goes. Merely following B would give 1 in the shortened list;
  // the expected 2 is C, the tail.
  home->Frame()->close();
  EXPECT_EQ(Pages()->PageList(), (std::vector<CZelkFormView*>{a, b, c}));
  EXPECT_EQ(Pages()->CurrentIndex(), 2);
  // Any other page: its predecessor.
  b->Frame()->close();
  EXPECT_EQ(Pages()->PageList(), (std::vector<CZelkFormView*>{a, c}));
  // C was current when B closed, yet the position goes to A: it follows the predecessor of the
  // closed page, not the page that was current.
  EXPECT_EQ(Pages()->CurrentIndex(), 0);
  c->Frame()->close();
  a->Frame()->close();
  EXPECT_TRUE(Pages()->PageList().empty());
  EXPECT_EQ(Pages()->CurrentIndex(), -1) << "no position without pages";
  Pages()->ShowNextPage();  // nothing to do
  EXPECT_EQ(Pages()->CurrentIndex(), -1);
}

TEST_F(PageManagerTest, PreviousAndNextStopAtTheEndsAndShowThePage) {
  CZelkFormView* home = Pages()->PageList().at(0);
  CZelkFormView* a = OpenMadeUp("A");
  CPageArea* area = Frame()->PageArea();
  struct Step {
    bool next;
    int index;
    CZelkFormView* shown;
  };
  // Opening A leaves the position at 1, the end of the list. The steps then give 1, 0, 0, 1, 1, so
  // each end is tried once more after it has been reached.
  for (const Step& s :
       {Step{true, 1, a}, Step{false, 0, home}, Step{false, 0, home}, Step{true, 1, a}, Step{true, 1, a}}) {
    // The command goes to A's frame even while home is shown: the position belongs to the page
    // manager, not to the frame that receives the command.
    if (s.next) SendMessage(a->Frame(), WM_COMMAND, CChildFrame::kCmdNext, 0);
    else SendMessage(a->Frame(), WM_COMMAND, CChildFrame::kCmdPrevious, 0);
    EXPECT_EQ(Pages()->CurrentIndex(), s.index);
    EXPECT_EQ(area->ActiveFrame(), s.shown->Frame());
  }
}

TEST_F(PageManagerTest, AKeptAlivePageIsFoundAgainThroughItsEntry) {
  // Kinds 11, 12, 14, 15 and 100 on only hide when closed.
  for (int kind : {11, 12, 14, 15, 100, 130}) EXPECT_TRUE(CPageManager::KeepsAlive(kind)) << kind;
  // 13, 16 and 99 lie right beside kept-alive kinds, so a range drawn too wide would fail here.
  for (int kind : {0, 1, 13, 16, 17, 20, 50, 62, 99}) EXPECT_FALSE(CPageManager::KeepsAlive(kind)) << kind;
  CZelkFormView* view = OpenMadeUp("Kept", PageKind::devSpecialApp);
  ASSERT_NE(view, nullptr);
  CChildFrame* frame = view->Frame();
  frame->close();
  EXPECT_EQ(frame->m_nHidden, 1);
  EXPECT_FALSE(view->IsDestroyed());
  EXPECT_EQ(made.back().pPage, view) << "still attached";
  // The same entry is used again, since its pPage is what leads back to the hidden page.
  FunctionList again{&made.back()};
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(&again), 1);
  EXPECT_EQ(frame->m_nHidden, 0);
  EXPECT_EQ(Frame()->PageArea()->ActiveFrame(), frame);
  // The tab has to come back along with the frame, or the page would be open without a tab to
  // choose it by.
  EXPECT_TRUE(Frame()->PageArea()->TabBar()->isTabVisible(Frame()->PageArea()->TabOf(frame)));
}

TEST_F(PageManagerTest, FunctionKeysSplitAtTheFirstUnderscore) {
  struct Case {
    const char* key;
    int first, second;
  };
  // "4_5_6" gives 4 and 5, the third part being dropped; a missing part or one that is no number
  // gives 0, as in "7" and "x_2".
  for (const Case& c : {Case{"3_12", 3, 12}, Case{"7", 7, 0}, Case{"", 0, 0}, Case{"4_5_6", 4, 5}, Case{"x_2", 0, 2}}) {
    // Both start at -1, so an expected 0 must have been written by the parser.
    int first = -1;
    int second = -1;
    ParseFunctionKey(c.key, first, second);
    EXPECT_EQ(first, c.first) << c.key;
    EXPECT_EQ(second, c.second) << c.key;
  }
}

TEST_F(PageManagerTest, AKeyOpensItsGroupOnTheSubPageItNames) {
  // Tuning (key 3) is a group of Jog (301) and Gain adjustment (302).
  struct Case {
    const char* key;
    int subPage;
  };
  // The Tuning page is still open from the first round when 302 is asked for, so the second round
  // also shows that the key changes the sub-page of an open page.
  for (const Case& c : {Case{"301", 0}, Case{"302", 1}}) {
    ASSERT_EQ(CPageProc::Instance()->OpenFunctionByKey(c.key, "QS7_1", -1), 1) << c.key;
    CZelkFormView* view = Pages()->ActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_strTitle, "Tuning");
    EXPECT_EQ(view->SubPages().Count(), 2);
    EXPECT_EQ(view->SubPages().m_nCurrent, c.subPage) << c.key;
  }
  EXPECT_EQ(CPageProc::Instance()->OpenFunctionByKey("1", "QS7_1", -1), 0) << "a first-level entry has no group";
  EXPECT_EQ(CPageProc::Instance()->OpenFunctionByKey("9_9", "QS7_1", -1), 0);
}

TEST_F(PageManagerTest, AnExclusivePageIsClosedOnlyWhenTheUserAgrees) {
  ASSERT_EQ(CPageProc::Instance()->OpenFunctionByKey("301", "QS7_1", -1), 1);  // the Tuning page, with Jog
  FunctionList* tuning = Group("Tuning");
  // Three entries: the group itself, which carries the page, then its children Jog and Gain
  // adjustment.
  ASSERT_TRUE(tuning && tuning->size() == 3);
  ASSERT_NE((*tuning)[0]->pPage, nullptr);
  // An entry that may not be open together with the Tuning group's first child
  // (key 301) sees the page of that child only when it has one.
  _FunctionInfo_& exclusive = Keep(Entry(PageKind::fullclosedLoop_elecPage, "Closed loop"));
  // The pair has the form that ParseFunctionKey makes of a key: "301" becomes 301 and 0.
  exclusive.values = {301, 0};
  FunctionList list{&exclusive};
  // 0 means that opening may go on, 1 that it must stop. The open Tuning page shows Jog as a
  // sub-page, but that does not count as a page of Jog.
  EXPECT_EQ(CPageProc::Instance()->CheckExclusivePages(list), 0) << "Jog itself has no page of its own";
  EXPECT_TRUE(Boxes().empty());

  FunctionList* jog = Group("Jog");
  ASSERT_TRUE(jog && !jog->empty());
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(jog), 1);
  CZelkFormView* jogPage = jog->front()->pPage;
  ASSERT_NE(jogPage, nullptr);
  CMessageBoxService::Instance()->Reset();  // what the offline jog page said when it opened
  CMessageBoxService::Instance()->SetScripted(true);
  // The refusal comes first because the page must survive it for the second question to have
  // something to close.
  CMessageBoxService::Instance()->PushAnswer(IDNO);
  EXPECT_EQ(CPageProc::Instance()->CheckExclusivePages(list), 1) << "kept: nothing may open";
  ASSERT_EQ(CMessageBoxService::Instance()->Shown().size(), 1u);
  EXPECT_EQ(CMessageBoxService::Instance()->Shown()[0].text, LanText(1162) + "Jog");
  EXPECT_FALSE(jogPage->IsDestroyed());
  CMessageBoxService::Instance()->PushAnswer(IDYES);
  EXPECT_EQ(CPageProc::Instance()->CheckExclusivePages(list), 0);
  EXPECT_TRUE(jogPage->IsDestroyed()) << "closed on yes";
  // A pair naming no entry is passed over.
  exclusive.values = {9901, 0};
  EXPECT_EQ(CPageProc::Instance()->CheckExclusivePages(list), 0);
}

TEST_F(PageManagerTest, ClosingADevicesPagesLeavesTheOthersAndClosesKeptAlivePages) {
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(Group("Oscilloscope")), 1);  // kept alive
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(Group("Tuning")), 1);
  // Look-ups by name go to the device selected in the tree, so "Parameters" below is that of
  // TQ170_2. The selection stays there for the last ClosePages.
  ASSERT_TRUE(Frame()->DeviceTree()->SwitchDevice("TQ170_2"));
  FunctionList* other = nullptr;
  ASSERT_EQ(CProjProc::Instance()->GetDeviceFunctionsAtName("Parameters", other), 1);
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(other), 1);
  CZelkFormView* inverterPage = other->front()->pPage;
  ASSERT_EQ(Pages()->CountOpenPages(), 4);
  std::vector<CZelkFormView*> servoPages;
  for (CZelkFormView* v : Pages()->PageList())
    if (v != inverterPage) servoPages.push_back(v);

  EXPECT_EQ(CPageProc::Instance()->ClosePages("QS7_1"), 1);
  EXPECT_EQ(Pages()->PageList(), std::vector<CZelkFormView*>{inverterPage});
  EXPECT_EQ(Frames().size(), 1u) << "the kept-alive page went for good";
  EXPECT_FALSE(inverterPage->IsDestroyed());

  EXPECT_EQ(CPageProc::Instance()->ClosePages(QString()), 1) << "the selected device's";
  EXPECT_TRUE(Pages()->PageList().empty());
  EXPECT_TRUE(Frames().empty());
}

TEST_F(PageManagerTest, GeneratedPagesMakeOneSubPagePerChildButNotForModalEntries) {
  struct Case {
    int kind;
    std::vector<int> children;
    int subPages;
  };
  // A child of kind 20 gets no sub-page under noPage but does under aloneFlowPage. The last two
  // kinds make none, whatever their children.
  for (const Case& c : {Case{PageKind::noPage, {50, 52}, 2}, Case{PageKind::noPage, {20}, 0},
                        Case{PageKind::aloneFlowPage, {50, 20}, 2}, Case{PageKind::fullclosedLoop_elecPage, {50}, 0},
                        Case{PageKind::devSpecialApp, {}, 0}}) {
    std::deque<_FunctionInfo_> entries{Entry(c.kind, "Group")};
    // The group is already in the deque, so the numbering starts at "Child 1".
    for (int k : c.children) entries.push_back(Entry(k, QString("Child %1").arg(entries.size())));
    FunctionList list;
    for (_FunctionInfo_& e : entries) list.push_back(&e);
    CZelkFormView* view = Pages()->OpenPage(list);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->SubPages().Count(), c.subPages) << c.kind;
    // The mark depends on the kind and not on the count: noPage with the single child 20 has no
    // sub-page but still has mark 0.
    EXPECT_EQ(view->Frame()->m_nMark, CPageManager::BuildsSubPages(c.kind) ? 0 : 1);
    EXPECT_NE(view->UploadAllButton(), nullptr) << "every generated page has its buttons";
    EXPECT_TRUE(view->HeaderBand());
    // devSpecialApp would only hide on closing. Its page would then outlive the entries, which are
    // gone at the end of this round.
    view->Frame()->m_nKeepAlive = 0;
    view->Frame()->close();
  }
}

// A form that counts the view's poll and the page commands.
class CountingForm : public CZelkFormDialog {
 public:
  static int& Live() {
    static int n = 0;
    return n;
  }
  static int& Uploads() {
    static int n = 0;
    return n;
  }
  // Asks to be polled, so that a missing redraw can be put down to the offline device and not to
  // the form.
  bool HasAutoRead() const override { return true; }
  void RedrawLiveElements() override { ++Live(); }
  void UploadValues() override { ++Uploads(); }
};

TEST_F(PageManagerTest, AnOfflinePageIsNotPolledAndOnlyGeneratedPagesUpload) {
  CountingForm::Live() = 0;
  CountingForm::Uploads() = 0;
  RegisterFormClass([] { return new CountingForm; });
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(Group("Tuning")), 1);
  CZelkFormView* tuning = Pages()->ActiveView();
  ASSERT_NE(tuning, nullptr);
  // With a service present, the zero counts below come from the device being offline and not from
  // a page without a service.
  ASSERT_NE(tuning->DataSrv(), nullptr);
  // Runs the poll at once instead of waiting for the timer.
  tuning->Timers().Fire(CZelkFormView::kPollTimer);
  EXPECT_EQ(tuning->GetCurrentForm()->m_nLive, 0);
  EXPECT_EQ(CountingForm::Live(), 0) << "the device is offline";
  // Two ways to the same upload, the page's own button and the command of its frame, each reaching
  // the current form once: hence 2.
  SendMessage(tuning, WM_ZELK_NOTIFY, CZelkFormView::kUploadAllId, 0);
  SendMessage(tuning->Frame(), WM_COMMAND, CChildFrame::kCmdUpload, 0);
  EXPECT_EQ(CountingForm::Uploads(), 2);
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(Group("Parameters")), 1);
  Pages()->UploadActivePage();
  EXPECT_EQ(CountingForm::Uploads(), 2) << "a parameter list is no generated page";
  RegisterFormClass(nullptr);
}

}  // namespace
