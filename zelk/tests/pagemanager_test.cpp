// The page manager: page classes by kind, how a page is made and closed,
// reuse of an open page.
#include <QStringList>
#include <typeinfo>

#include "formview.h"
#include "modelcatalog/pagekinds.h"
#include "pagemanager.h"
#include "shellfixture.h"
#include "shellpage.h"

namespace {

using shelltest::ShellTest;

// A page class that writes down what the page manager and the frame ask of it.
class RecordingPage : public CZelkFormView {
 public:
  // One list for all pages of this class, so it outlives the page under test and can still be read
  // after the close. SetUp empties it.
  static QStringList& Calls() {
    static QStringList calls;
    return calls;
  }
  void CreatePageCtrls() override {
    // Writing down title, module and device here proves that they are set before the controls are
    // made.
    Calls() << QStringLiteral("create %1 module %2 device %3").arg(m_strTitle).arg(ModuleId()).arg(DeviceName());
    CZelkFormView::CreatePageCtrls();
  }
  void InitPageData() override { Calls() << "init"; }
  void ResizePageCtrls() override {
    // Sizes change as the frame is laid out: only the first layout is written down.
    if (!resized_) Calls() << "resize";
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

constexpr int kRecordingKind = 77;

// One entry of a made-up function tree.
_FunctionInfo_ Entry(int kind, const QString& name, int moduleId = -1) {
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
    // Registered before the start, so the kind is known by the time any page can open.
    RegisterPageKind(kRecordingKind, [] { return new RecordingPage; });
    ASSERT_TRUE(Start({Sample("ServoBench")}));
  }
  void TearDown() override {
    // A null factory takes the kind out again; the registry outlives the test, and kind 77 would
    // otherwise remain for the next one.
    RegisterPageKind(kRecordingKind, nullptr);
    ShellTest::TearDown();
  }
  CPageManager* Pages() { return CPageManager::Instance(); }
};

TEST_F(PageManagerTest, KindsWithoutAPageClassGetTheBaseView) {
  struct Case {
    int kind;
    bool shellPage;
  };
  // Kind 555 stands for a number nobody registered: it too must yield a working factory, not a
  // null one.
  for (const Case& c : {Case{PageKind::noPage, false}, Case{PageKind::aloneFlowPage, false},
                        Case{PageKind::fullclosedLoop_elecPage, false}, Case{PageKind::devSpecialApp, false},
                        Case{555, false}, Case{PageKind::NetMapyPage, true}}) {
    const PageFactory factory = Pages()->GetPageClass(c.kind);
    ASSERT_TRUE(factory) << c.kind;
    std::unique_ptr<CZelkFormView> view(factory());
    if (c.shellPage) EXPECT_NE(dynamic_cast<CShellPage*>(view.get()), nullptr) << c.kind;
    else EXPECT_EQ(typeid(*view), typeid(CZelkFormView)) << c.kind;
  }
  EXPECT_TRUE(Pages()->HasPageClass(kRecordingKind));
  // TearDown removes the kind once more, so removing an absent kind has to be harmless.
  RegisterPageKind(kRecordingKind, nullptr);
  EXPECT_FALSE(Pages()->HasPageClass(kRecordingKind));
}

TEST_F(PageManagerTest, AHostKnowsItsEntryAndDeviceBeforeItsControlsAndClosesOnce) {
  _FunctionInfo_ entry = Entry(kRecordingKind, "Recorder", 3);
  FunctionList entries{&entry};
  CZelkFormView* view = Pages()->OpenPage(entries);
  ASSERT_NE(view, nullptr);
  // The entry points back to its page while that is open; closing must clear it, or it would
  // dangle.
  EXPECT_EQ(entry.pPage, view);
  // Activation arrives through the event loop, so the list is complete only after this.
  QApplication::processEvents();
  EXPECT_EQ(RecordingPage::Calls(),
            QStringList({"create Recorder module 3 device QS7_1", "init", "resize", "activate"}));
  EXPECT_TRUE(view->PollTimerRunning());
  EXPECT_NE(view->DataSrv(), nullptr) << "bound to the selected device's service";
  EXPECT_EQ(view->m_strDescription, "Recorder description");
  EXPECT_EQ(view->Frame()->m_nMark, 1) << "a page without sub-pages";
  EXPECT_EQ(Pages()->CountOpenPages(), 2) << "the home page and this one";

  // Emptied so that the list below holds only what closing causes.
  RecordingPage::Calls().clear();
  view->Frame()->close();
  // Compared before the event loop runs again: the controls must be gone when close() returns, not
  // later when the frame is deleted.
  EXPECT_EQ(RecordingPage::Calls(), QStringList({"destroy"}));
  EXPECT_EQ(entry.pPage, nullptr) << "the entry no longer leads to the page";
  EXPECT_FALSE(view->PollTimerRunning());
  EXPECT_EQ(Pages()->CountOpenPages(), 1);
  // Gives queued work its chance; a second teardown would show up as another "destroy".
  QApplication::processEvents();
  EXPECT_EQ(RecordingPage::Calls(), QStringList({"destroy"})) << "destroyed once, also when the frame goes";
}

TEST_F(PageManagerTest, OpeningAnOpenEntryAgainShowsTheSamePage) {
  _FunctionInfo_ a = Entry(PageKind::fullclosedLoop_elecPage, "A");
  _FunctionInfo_ b = Entry(PageKind::devSpecialApp, "B");
  FunctionList la{&a};
  FunctionList lb{&b};
  // The start has already opened the home page, so it is first in the list and the two pages
  // opened here take indexes 1 and 2.
  CZelkFormView* home = Pages()->PageList().at(0);
  CZelkFormView* va = Pages()->OpenPage(la);
  CZelkFormView* vb = Pages()->OpenPage(lb);
  ASSERT_NE(va, nullptr);
  ASSERT_NE(vb, nullptr);
  EXPECT_EQ(Pages()->OpenPage(lb), vb) << "current already: the list stays";
  EXPECT_EQ(Pages()->PageList(), (std::vector<CZelkFormView*>{home, va, vb}));
  // Steps from index 2 to 1, so that vb is open but no longer current.
  Pages()->ShowPreviousPage();
  ASSERT_EQ(Pages()->CurrentIndex(), 1);
  EXPECT_EQ(Pages()->OpenPage(lb), vb);
  // Opening vb from index 1 inserts it at 2 and moves the old listing to 3. The list now has four
  // places for three different pages.
  EXPECT_EQ(Pages()->PageList(), (std::vector<CZelkFormView*>{home, va, vb, vb}))
      << "inserted after the current page";
  EXPECT_EQ(Pages()->CurrentIndex(), 2);
  EXPECT_EQ(Pages()->CountOpenPages(), 3) << "a page listed twice counts once";
  EXPECT_EQ(Frame()->PageArea()->ActiveFrame(), vb->Frame());
  // Three frames for four listings: reuse adds to the list but makes no second frame or tab.
  EXPECT_EQ(Frame()->PageArea()->Frames().size(), 3u);
}

}  // namespace
