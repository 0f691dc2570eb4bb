// The base page view on its own: default controls and extent, the one
// initial update, the header band, the sub-page strip and the modal form.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>

#include "formdialog.h"
#include "formview.h"
#include "winui/colors.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/shellmsgs.h"
#include "zelkcontrols/skincolors.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelkstatic.h"

namespace {

// A form that writes down what the view and the modal dialog ask of it.
class RecordingForm : public CZelkFormDialog {
 public:
  // One list serves all forms, since the view and the modal dialog create them through the
  // registered factory and a test gets no form to ask. Its entries outlive the forms, so what a
  // form did while ending can still be checked after it is gone.
  static QStringList& Calls() {
    static QStringList calls;
    return calls;
  }
  // The extent that GetElemMaxPos reports. It is shared like the call list, so a test sets it
  // before the dialog creates its form.
  static QSize& Content() {
    static QSize content(400, 300);
    return content;
  }
  void LoadFlowPage(const QString& key) override { Calls() << "load " + key; }
  void LoadModalFlowPage(const QString& key) override { Calls() << "modal " + key; }
  bool HasAutoRead() const override { return true; }
  void RedrawLiveElements() override { Calls() << "live"; }
  void UploadValues() override { Calls() << "upload"; }
  void DownloadValues() override { Calls() << "download"; }
  bool GetElemMaxPos(int& x, int& y) const override {
    x = Content().width();
    y = Content().height();
    return true;
  }

 protected:
  void OnDestroyForm() override { Calls() << "destroy"; }
};

// The screen size, the registered form class and the message box service are process-wide, so
// SetUp puts all three into a known state before each test and TearDown undoes it for the next.
class FormViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed screen keeps the expected sizes independent of the display the tests run on.
    CZelkFormView::SetScreenSize(QSize(1920, 1080));
    RecordingForm::Calls().clear();
    RecordingForm::Content() = QSize(400, 300);
    RegisterFormClass([] { return new RecordingForm; });
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }
  void TearDown() override {
    RegisterFormClass(nullptr);
    CZelkFormView::SetScreenSize(QSize());
    CMessageBoxService::Instance()->Reset();
  }
  // A view created and updated as the page manager does, with sub-pages of those names.
  static std::unique_ptr<CZelkFormView> MakeView(const QStringList& subPages = {}) {
    // The order matters: the page is created and updated first, then the sub-pages are listed,
    // built, loaded and shown. The name "A" becomes the tab text "A text" and the key "key_A",
    // which its form records as "load key_A". Without names the sub-page steps are skipped
    // altogether.
    auto view = std::make_unique<CZelkFormView>();
    view->resize(1200, 700);
    view->CreatePage();
    view->OnInitialUpdate();
    for (const QString& name : subPages)
      view->SubPages().AddPageInfo(nullptr, nullptr, name, name + " text", "key_" + name);
    if (!subPages.isEmpty()) {
      view->BuildSubPages();
      view->LoadSubPages();
      view->ShowCurrentSubPage();
    }
    return view;
  }
  // One entry per sub-page, in page order. It asks isHidden because the view itself is not shown
  // here: isVisible would be false for every form, whichever is selected.
  static std::vector<bool> FormsShown(CZelkFormView& view) {
    std::vector<bool> shown;
    for (const CFuncPageInfo& p : view.SubPages().m_Pages) shown.push_back(!p.m_pWnd->isHidden());
    return shown;
  }
};

TEST_F(FormViewTest, TheDefaultButtonsAndTheExtentFollowTheScreen) {
  auto view = MakeView();
  EXPECT_EQ(view->TemplateId(), 315);
  ASSERT_NE(view->UploadAllButton(), nullptr);
  EXPECT_EQ(view->UploadAllButton()->geometry(), QRect(860, 0, 38, 24));
  EXPECT_EQ(view->DownloadAllButton()->geometry(), QRect(898, 0, 38, 24));
  EXPECT_NE(view->HelpLink(), nullptr);
  EXPECT_GE(view->ScrollSize().width(), 1620);
  EXPECT_GE(view->ScrollSize().height(), 790);
  struct Case {
    QSize extent, drawing, scroll;
  };
  // The order of the two cases counts. The first takes its width of 2500 from the extent and its
  // drawing height of 1080 from the screen. In the second the extent is only 100 wide, yet the
  // drawing keeps the earlier 2500, while the scroll width drops back to its minimum of 1620.
  for (const Case& c : {Case{{2500, 500}, {2500, 1080}, {2500, 790}}, Case{{100, 2000}, {2500, 2000}, {1620, 2000}}}) {
    view->SetPageExtent(c.extent.width(), c.extent.height());
    EXPECT_EQ(view->DrawingSize(), c.drawing) << c.extent.width();
    EXPECT_EQ(view->ScrollSize(), c.scroll) << c.extent.width();
  }
}

TEST_F(FormViewTest, TheInitialUpdateRunsOnceAndStartsThePoll) {
  struct Counting : CZelkFormView {
    int inits = 0;
    void InitPageData() override { ++inits; }
  } view;
  EXPECT_FALSE(view.PollTimerRunning());
  view.CreatePage();
  view.OnInitialUpdate();
  // The repeated call must not initialise the page data again, so the count stays at 1.
  view.OnInitialUpdate();
  EXPECT_EQ(view.inits, 1);
  EXPECT_TRUE(view.PollTimerRunning());
  EXPECT_TRUE(view.Timers().IsRunning(CZelkFormView::kPollTimer));
  // The view object lives on after this; the timer and the default controls must already be gone
  // by then, not only in the destructor.
  view.DestroyPage();
  EXPECT_FALSE(view.PollTimerRunning());
  EXPECT_EQ(view.UploadAllButton(), nullptr) << "the default controls went";
}

// Pixels of the image inside the rectangle that differ from the colour.
int PixelsOtherThan(const QImage& image, const QRect& r, const QColor& colour) {
  // QRect's right and bottom are the last pixels inside, hence the <= in both loops. The rectangle
  // must lie within the image, because a pixel outside it has an invalid colour and would be
  // counted as different.
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += image.pixelColor(x, y) != colour ? 1 : 0;
  return n;
}

TEST_F(FormViewTest, TheHeaderBandIsDrawnUnlessThePageClearsIt) {
  auto view = MakeView();
  view->m_strTitle = "Title of the page";
  view->m_strDescription = "What the page is for";
  const QColor background = win::ToQColor(CSkinColors::Instance()->Get(CSkinColors::PageBackground));
  const QRect title(45, 8, 300, 16);
  const QRect description(45, 28, 300, 30);
  const QImage with = view->grab().toImage();
  EXPECT_GT(PixelsOtherThan(with, title, background), 0) << "the title";
  EXPECT_GT(PixelsOtherThan(with, description, background), 0) << "the description";
  // Bare background further down shows that the pixels counted above come from the band and not
  // from something painted over the whole page.
  EXPECT_EQ(PixelsOtherThan(with, QRect(45, 300, 300, 100), background), 0) << "below the band";
  EXPECT_EQ(view->PageRect().top(), CZelkFormView::kHeaderHeight);
  view->SetHeaderBand(false);
  const QImage without = view->grab().toImage();
  EXPECT_EQ(PixelsOtherThan(without, title, background), 0) << "only the background";
  EXPECT_EQ(PixelsOtherThan(without, description, background), 0);
  EXPECT_EQ(view->PageRect(), view->rect());
}

TEST_F(FormViewTest, SubPageTabsStandInARowAndWidenForLongerNames) {
  const QString wide = QString("Wide name ").repeated(2);
  const QString tooWide = QString("A name far too long for any tab ").repeated(3);
  auto view = MakeView({"A", "B", "C", wide, tooWide});
  const std::vector<CFuncPageInfo>& pages = view->SubPages().m_Pages;
  ASSERT_EQ(pages.size(), 5u);
  // Tabs start at 40 with gaps of 4, so the three default tabs stand at 40, 160 and 280 and the
  // fourth at 400. They end at 58 + 22 = 80, where the forms begin.
  int x = 40;
  for (const CFuncPageInfo& p : pages) {
    EXPECT_EQ(p.m_rcTab, QRect(x, 58, p.m_nTabWidth, 22)) << p.m_strName.toStdString();
    EXPECT_EQ(p.m_pTab->geometry(), p.m_rcTab);
    x += p.m_nTabWidth + 4;
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pages[static_cast<std::size_t>(i)].m_nTabWidth, 116);
  // A tab takes its text width plus 20 when that lies between 116 and 348, and 116 otherwise. Text
  // widths depend on the font, so the assertions first make sure that this name really falls into
  // the middle range.
  const int measured = pages[3].m_pTab->GetTextWidth() + 20;
  ASSERT_GT(measured, 116);
  ASSERT_LT(measured, 3 * 116);
  EXPECT_EQ(pages[3].m_nTabWidth, measured);
  EXPECT_GE(pages[4].m_pTab->GetTextWidth() + 20, 3 * 116);
  EXPECT_EQ(pages[4].m_nTabWidth, 116) << "too long: keeps the default";
  EXPECT_EQ(RecordingForm::Calls().mid(0, 2), QStringList({"load key_A", "load key_B"}));
  for (const CFuncPageInfo& p : pages) EXPECT_EQ(p.m_pWnd->geometry(), QRect(0, 80, 3000, 1420));
}

TEST_F(FormViewTest, TabsAndButtonsSelectSubPages) {
  auto view = MakeView({"A", "B", "C"});
  EXPECT_EQ(FormsShown(*view), (std::vector<bool>{true, false, false}));
  struct Case {
    WPARAM id;
    int current;
    std::vector<bool> shown;
  };
  // The cases run in sequence on one view. Upload and download must leave sub-page 2 selected, and
  // tab number 5, which does not exist among three, becomes current with no form shown. The last
  // case shows that the view recovers from that.
  for (const Case& c : {Case{CZelkFormView::kSubPageTabId + 2, 2, {false, false, true}},
                        Case{CZelkFormView::kUploadAllId, 2, {false, false, true}},
                        Case{CZelkFormView::kDownloadAllId, 2, {false, false, true}},
                        Case{CZelkFormView::kSubPageTabId + 5, 5, {false, false, false}},
                        Case{CZelkFormView::kSubPageTabId, 0, {true, false, false}}}) {
    SendMessage(view.get(), WM_ZELK_NOTIFY, c.id, 0);
    EXPECT_EQ(view->SubPages().m_nCurrent, c.current) << c.id;
    EXPECT_EQ(FormsShown(*view), c.shown) << c.id;
  }
  EXPECT_EQ(view->GetCurrentForm(), FormOf(view->SubPages().m_Pages[0]));
  // An index past the last page gives no current form instead of the one shown before.
  view->SelectSubPage(7);
  EXPECT_EQ(view->GetCurrentForm(), nullptr);
  EXPECT_FALSE(view->SubPages().m_Pages[0].m_pTab->isHidden()) << "three tabs stay";
}

TEST_F(FormViewTest, APageWithOneSubPageShowsItsFormButNoTab) {
  auto view = MakeView({"Only"});
  EXPECT_EQ(FormsShown(*view), std::vector<bool>{true});
  EXPECT_TRUE(view->SubPages().m_Pages[0].m_pTab->isHidden());
}

TEST_F(FormViewTest, ClosingThePageEndsEveryFormOnce) {
  auto view = MakeView({"A", "B"});
  // Drops the load entries, leaving only what closing causes.
  RecordingForm::Calls().clear();
  view->DestroyPage();
  EXPECT_EQ(RecordingForm::Calls(), QStringList({"destroy", "destroy"}));
  EXPECT_EQ(view->SubPages().Count(), 0);
  // Destroying the view after DestroyPage must not end the forms a second time.
  view.reset();
  EXPECT_EQ(RecordingForm::Calls().size(), 2);
}

TEST_F(FormViewTest, TheModalFormEndsAt680By540WithItsButtonsAtTheBottom) {
  // One content smaller than the window and one larger: the final size must be the same for both.
  for (const QSize content : {QSize(300, 200), QSize(1500, 1200)}) {
    RecordingForm::Content() = content;
    CZelkFormDialogModal dlg;
    dlg.m_strPageKey = "P7";
    dlg.Create();
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(dlg.geometry(), QRect(0, 0, 680, 540)) << content.width();
    ASSERT_NE(dlg.Form(), nullptr);
    EXPECT_EQ(dlg.Form()->m_nStandalone, 0);
    const QRect r = dlg.rect();
    // QRect's bottom is one less than the height, so this is 539 + 1 - 50 = 490. The buttons stand
    // at x 290, 390 and 490, each 90 wide with gaps of 10, and the separator at y 478, 12 above
    // them.
    const int bottom = r.bottom() + 1 - 50;
    EXPECT_EQ(dlg.Button(CZelkFormDialogModal::kUploadId)->geometry(), QRect(r.right() + 1 - 390, bottom, 90, 30));
    EXPECT_EQ(dlg.Button(CZelkFormDialogModal::kDownloadId)->geometry(), QRect(r.right() + 1 - 290, bottom, 90, 30));
    EXPECT_EQ(dlg.Button(CZelkFormDialogModal::kCloseId)->geometry(), QRect(r.right() + 1 - 190, bottom, 90, 30));
    EXPECT_TRUE(dlg.Button(CZelkFormDialogModal::kHelpId)->isHidden());
    EXPECT_EQ(dlg.Separator()->geometry(), QRect(2, r.bottom() + 1 - 62, r.width() - 4, 1));
    dlg.DestroyWindow();
  }
  EXPECT_TRUE(RecordingForm::Calls().contains("modal P7"));
}

TEST_F(FormViewTest, TheModalFormsButtonsReachTheForm) {
  CZelkFormDialogModal dlg;
  dlg.Create();
  // Cleared after Create, so that the loading of the form is not among the calls compared below.
  RecordingForm::Calls().clear();
  // Only the first two numbers may reach the form; help and 0x2105 must add no call to the list.
  for (int id : {int{CZelkFormDialogModal::kUploadId}, int{CZelkFormDialogModal::kDownloadId},
                 int{CZelkFormDialogModal::kHelpId}, 0x2105})
    SendMessage(&dlg, WM_ZELK_NOTIFY, static_cast<WPARAM>(id), 0);
  EXPECT_EQ(RecordingForm::Calls(), QStringList({"upload", "download"}));
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), (std::vector<int>{150, 122}));
  dlg.DestroyWindow();
  EXPECT_TRUE(RecordingForm::Calls().contains("destroy"));
}

// Enter in a form confirms nothing; Escape closes the modal form's window
// as its close button does.
TEST_F(FormViewTest, AFormIgnoresEnterAndEscapeClosesItsWindow) {
  CZelkFormDialogModal dlg;
  dlg.Create();
  dlg.show();
  QApplication::processEvents();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // The key goes to the form, not the dialog, because Qt passes a key press that a widget does not
  // accept on to its parent. The form therefore has to stop Enter itself.
  QApplication::sendEvent(dlg.Form(), &enter);
  QApplication::processEvents();
  EXPECT_TRUE(dlg.isVisible()) << "the dialog did not confirm";
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(dlg.Form(), &escape);
  QApplication::processEvents();
  EXPECT_FALSE(dlg.isVisible()) << "Escape closes the window";
  dlg.DestroyWindow();
}

}  // namespace
