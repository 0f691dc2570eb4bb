// The wizard frame and its step bar: the layout of the steps, the operations
// a host sends, leaving a step only with the page's consent, and a page that
// two steps share deleted once.
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

#include "wizardfixture.h"

using namespace wizardtest;

namespace {

// A frame whose pages may refuse to be left.
class RefusingPage : public CFastDebugPageBase {
 public:
  int CanSwitch() override { return allow; }
  int allow = 1;
};

class TestFrame : public CTrialRunBase {
 public:
  TestFrame(const QString& device, QWidget* parent) : CTrialRunBase(device, parent) {}
  void InitFastDebugInfo() override {
    StepBar()->ClearSteps();
    StepBar()->m_nButtonHeight = 36;
    for (int i = 0; i < 6; ++i) StepBar()->AddStep(QStringLiteral("Step %1").arg(i + 1), QString(), 1);
  }
  void CreateFastDebugWnd(unsigned step) override {
    CreateStepPage(step, [this, step]() -> QWidget* {
      // Steps 4 and 5 share one page.
      if ((step == 3 || step == 4) && shared) return nullptr;
      auto* page = new RefusingPage;
      page->CreatePage(CFastDebugPageBase::kTemplate, this);
      if (step == 3 || step == 4) shared = page;
      pages.push_back(page);
      return page;
    });
    if ((step == 3 || step == 4) && shared) {
      for (int s : {3, 4}) StepBar()->m_Steps[static_cast<std::size_t>(s)].pPage = shared;
    }
  }
  std::vector<QPointer<RefusingPage>> pages;
  RefusingPage* shared = nullptr;
};

class FrameTest : public WizardTest {
 protected:
  TestFrame* Open() { return host->Open<TestFrame>(kServo); }
  TestFrame* Frame() const { return static_cast<TestFrame*>(host->wizard); }
  void ClickStepOf(int step) { Click(Frame()->StepBar()->m_Steps[static_cast<std::size_t>(step)].pButton); }
  std::vector<int> Tops() const {
    std::vector<int> tops;
    for (const tagFastDebugInfo& s : Frame()->StepBar()->m_Steps) tops.push_back(s.pButton->geometry().top());
    return tops;
  }
  std::vector<bool> ConnectorsShown() const {
    std::vector<bool> shown;
    for (const tagFastDebugInfo& s : Frame()->StepBar()->m_Steps) shown.push_back(!s.pConnector->isHidden());
    return shown;
  }
};

TEST_F(FrameTest, StepsCloseUpWhenOneIsHidden) {
  Open();
  EXPECT_EQ(Tops(), (std::vector<int>{20, 76, 132, 188, 244, 300}));
  for (const tagFastDebugInfo& s : Frame()->StepBar()->m_Steps) {
    EXPECT_EQ(s.pButton->geometry(), QRect(20, s.pButton->geometry().top(), 150, 36));
    EXPECT_EQ(s.pConnector->geometry(), QRect(70, s.pButton->geometry().bottom() + 1, 50, 20));
  }
  EXPECT_EQ(ConnectorsShown(), (std::vector<bool>{true, true, true, true, true, false})) << "never below the last";

  SendMessage(HWND(Frame()), WM_FASTDEBUG_OPER, 14, 2);  // hide the third step
  const std::vector<int> tops = Tops();
  EXPECT_TRUE(Frame()->StepBar()->m_Steps[2].pButton->isHidden());
  EXPECT_EQ((std::vector<int>{tops[3], tops[4], tops[5]}), (std::vector<int>{132, 188, 244})) << "up by 56";
  EXPECT_EQ(ConnectorsShown(), (std::vector<bool>{true, true, false, true, true, false}));

  SendMessage(HWND(Frame()), WM_FASTDEBUG_OPER, 14, 5);  // hide the last: the fifth is the last shown
  EXPECT_EQ(ConnectorsShown(), (std::vector<bool>{true, true, false, true, true, false}))
      << "the list's last connector is the one never shown";
  SendMessage(HWND(Frame()), WM_FASTDEBUG_OPER, 15, 2);
  EXPECT_EQ(Tops()[3], 188);
}

// Each operation makes the step the bar's current step; indices outside the
// list change nothing but the current step and the layout.
TEST_F(FrameTest, OperationsOnStepsInsideAndOutsideTheList) {
  Open();
  CFastDebugButton* bar = Frame()->StepBar();
  const struct {
    UINT op;
    int step;
    bool shown, enabled;  // of step 1 (index 1) afterwards
  } cases[] = {{16, 1, true, false}, {17, 1, true, true},  {14, 1, false, true}, {15, 1, true, true},
               {14, 9, true, true},  {16, -1, true, true}, {99, 1, true, true}};
  for (const auto& c : cases) {
    SendMessage(HWND(Frame()), WM_FASTDEBUG_OPER, c.op, c.step);
    EXPECT_EQ(Frame()->CurrentStep(), c.step) << "op " << c.op;
    EXPECT_EQ(bar->m_Steps[1].nShow != 0, c.shown) << "op " << c.op << " step " << c.step;
    EXPECT_EQ(bar->m_Steps[1].nEnable != 0, c.enabled) << "op " << c.op << " step " << c.step;
    EXPECT_EQ(bar->m_Steps[1].pButton->isEnabled(), c.enabled);
  }
  // With no step current, no button is drawn as current.
  SendMessage(HWND(Frame()), WM_FASTDEBUG_OPER, 15, 40);
  for (const tagFastDebugInfo& s : bar->m_Steps) EXPECT_NE(s.pButton->m_clrGradientFrom, 0xD4892Eu);
}

TEST_F(FrameTest, Op18ShowsAPageEvenWhenTheCurrentOneRefuses) {
  Open();
  Frame()->pages[0]->allow = 0;
  SendMessage(HWND(Frame()), WM_FASTDEBUG_OPER, 18, 2);
  ASSERT_NE(Frame()->StepPage(2), nullptr);
  EXPECT_TRUE(Frame()->StepPage(2)->isVisible());
  EXPECT_FALSE(Frame()->StepPage(0)->isVisible());
  // Outside the list: every page hidden, none shown.
  SendMessage(HWND(Frame()), WM_FASTDEBUG_OPER, 18, 7);
  EXPECT_FALSE(Frame()->StepPage(2)->isVisible());
  EXPECT_FALSE(Frame()->StepPage(0)->isVisible());
}

TEST_F(FrameTest, AStepIsLeftOnlyWithThePagesConsentAndWithoutAWord) {
  Open();
  Click(Frame()->StepBar()->m_Steps[0].pButton);  // the current step's own button
  EXPECT_EQ(Frame()->CurrentStep(), 0);
  Frame()->pages[0]->allow = 0;
  Click(Frame()->StepBar()->m_Steps[2].pButton);
  EXPECT_EQ(Frame()->CurrentStep(), 0) << "refused";
  EXPECT_TRUE(Boxes().empty()) << "the frame shows no message";
  Frame()->pages[0]->allow = 1;
  Click(Frame()->StepBar()->m_Steps[2].pButton);
  EXPECT_EQ(Frame()->CurrentStep(), 2);
  EXPECT_TRUE(Frame()->StepPage(2)->isVisible());
  EXPECT_EQ(Frame()->StepBar()->m_Steps[2].pButton->m_clrGradientFrom, 0xD4892Eu) << "drawn as current";
  EXPECT_EQ(Frame()->StepBar()->m_Steps[0].pButton->m_clrGradientFrom, 0xE6FAF0u);
}

TEST_F(FrameTest, ClosingDeletesASharedPageOnce) {
  Open();
  ClickStepOf(3);
  ClickStepOf(4);
  ASSERT_EQ(Frame()->StepPage(3), Frame()->StepPage(4));
  std::vector<QPointer<RefusingPage>> pages = Frame()->pages;
  ASSERT_EQ(pages.size(), 2u);
  host->Close();  // WM_CLOSE, then delete: under the sanitizers a second delete would show
  for (const auto& p : pages) EXPECT_TRUE(p.isNull());
}

TEST_F(FrameTest, EscAndEnterKeepTheWizardOpen) {
  CSiFuTiaoShi* w = OpenServo();
  ClickStep(3);  // step 4 has an edit
  auto* edit = dynamic_cast<QWidget*>(Item(StepPage<CFastDebugPageBase>(3)->m_SubPages[0], 9984));
  ASSERT_NE(edit, nullptr);
  QLineEdit* line = edit->findChild<QLineEdit*>();
  ASSERT_NE(line, nullptr);
  line->setFocus();
  for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    QTest::keyClick(line, static_cast<Qt::Key>(key));
    Pump();
    EXPECT_TRUE(w->isVisible()) << key;
    EXPECT_TRUE(StepPage<CFastDebugPageBase>(3)->isVisible()) << key;
    EXPECT_TRUE(StepPage<CFastDebugPageBase>(3)->m_SubPages[0]->isVisible()) << key;
  }
  QTest::keyClick(StepPage<CFastDebugPageBase>(3), Qt::Key_F4, Qt::AltModifier);
  Pump();
  EXPECT_TRUE(StepPage<CFastDebugPageBase>(3)->isVisible());
  EXPECT_EQ(host->wizard, w);
}

// The base frame's own list of steps (a wizard that fills none).
TEST_F(FrameTest, TheBaseListHasTenSteps) {
  auto* base = host->Open<CTrialRunBase>(kServo);
  ASSERT_EQ(base->StepCount(), 10);
  EXPECT_EQ(base->StepBar()->m_Steps[0].strCaption, LanText(636) + "--" + LanText(636));
  EXPECT_EQ(base->StepBar()->m_Steps[9].strCaption, LanText(636) + "--" + LanText(645));
  EXPECT_TRUE(base->StepBar()->m_Steps[3].strToolTip.endsWith("Function_30102.xml"));
  ASSERT_NE(base->StepPage(0), nullptr) << "a plain page for the first step";
  // The bar widens for its longest caption ("Step 1--..." is wider than the
  // buttons' 150 px) and the page moves right with it, keeping its size.
  const QRect bar = base->StepBar()->geometry();
  EXPECT_GT(bar.width(), 200);
  EXPECT_EQ(bar, QRect(0, 0, bar.width(), 600));
  EXPECT_EQ(base->StepPage(0)->geometry(), QRect(bar.width() + 10, 10, 990, 490));
  for (const tagFastDebugInfo& s : base->StepBar()->m_Steps) {
    ASSERT_NE(s.pButton, nullptr);
    EXPECT_LE(s.pButton->fontMetrics().horizontalAdvance(s.strCaption), s.pButton->width() - 2)
        << s.strCaption.toStdString();
  }
}

}  // namespace
