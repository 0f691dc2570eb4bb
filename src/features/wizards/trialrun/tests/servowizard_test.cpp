// The servo wizard: its steps, the shared page of steps 2 and 3 walking the
// mode chains by page code, the choice rules, the terminals' repeat check,
// the final step's summary and end.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "wizardfixture.h"
#include "zelkcontrols/zelkedit.h"

using namespace wizardtest;
using namespace trialrun;

namespace {

// Drives the servo wizard through its real buttons and window messages and then reads the pending
// values of the parameter codes. A test usually opens the wizard, goes to a step or sets a page
// code on the shared page, changes a control, and leaves the page, because leaving is what stores
// the values. Values set with SetPending reach a page when it is next shown, so their place before
// or after that call matters. Message boxes are answered from a queue, so an answer has to be
// pushed before the click that asks the question.
class ServoWizardTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    // Choices that lead each chain to its first follower: pulse command,
    // keypad speed, keypad torque.
    for (const char* n : {"H02-00", "H05-00", "H06-00", "H06-01", "H06-02", "H07-00", "H07-01", "H07-02"})
      SetPending(n, 0);
  }
  // Opens the wizard on the shared page (step index 1).
  CSiFuTiaoShiStep2And3* OpenShared() {
    // The wizard opens on step index 0, so the click is needed to reach the shared page. It
    // arrives there on the control mode, code 2; tests that want another page call ShowCode
    // afterwards.
    OpenServo();
    ClickStep(1);
    return Shared();
  }
  QWidget* HostButton(int id) const { return Item(Shared(), id); }
  bool Enabled(int id) const { return HostButton(id)->isEnabled(); }
  // Stands in for a user's choice. Setting the index changes only what the box shows; the page
  // applies its rules when the message arrives, so both are needed, in this order.
  static void Select(QWidget* page, int comboId, int index) {
    auto* c = dynamic_cast<QComboBox*>(Item(page, comboId));
    // A failed ASSERT leaves only this helper, and the calling test goes on with the selection
    // unchanged.
    ASSERT_NE(c, nullptr) << comboId;
    c->setCurrentIndex(index);
    SendMessage(HWND(page), WM_ZELK_COMBO_SELCHANGE, static_cast<WPARAM>(comboId), 0);
  }
  // Gives null when the control is missing or is of another kind, so a wrong id shows up as a null
  // pointer.
  CZelkEdit* EditOf(QWidget* page, int id) const { return dynamic_cast<CZelkEdit*>(Item(page, id)); }
};

TEST_F(ServoWizardTest, SixStepsStartingOnTheParameterSource) {
  CSiFuTiaoShi* w = OpenServo();
  ASSERT_EQ(w->StepCount(), 6);
  const int captions[] = {650, 667, 668, 669, 670, 671};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Bar()->m_Steps[static_cast<std::size_t>(i)].strCaption, LanText(captions[i]));
  EXPECT_EQ(w->CurrentStep(), 0);
  EXPECT_NE(StepPage<CSiFuTiaoShiStep_1>(0), nullptr);
  EXPECT_TRUE(w->StepPage(0)->isVisible());
  // The page starts 10 px to the right of the 200 px step bar, at x = 210.
  EXPECT_EQ(w->StepPage(0)->geometry(), QRect(210, 10, 990, 490));
  EXPECT_TRUE(w->SwitchButton(CTrialRunBase::kNextButton)->isHidden());
  // The button is centred in the 200 px column, (200 - 120) / 2 = 40, and starts at y = 400, just
  // where the bar ends.
  EXPECT_EQ(w->SwitchButton(CTrialRunBase::kSkipButton)->geometry(), QRect(40, 400, 120, 30));
  EXPECT_EQ(w->StepBar()->geometry(), QRect(0, 0, 200, 400));
}

// Every mode page of the shared page: no row label cuts its name off
// ("H05-21 Positioning complete condition" on two lines), nothing lies on
// another row's label, and the page's rows stay in order.
TEST_F(ServoWizardTest, EveryModePageShowsItsRowLabelsWhole) {
  OpenShared();
  QStringList cut;
  for (int code : {21, 211, 212, 213, 2131, 22, 221, 222, 223, 2231, 226, 23, 231, 232, 2321, 23211}) {
    Shared()->ShowCode(code);
    Pump();
    QWidget* page = ModePage();
    ASSERT_NE(page, nullptr) << code;
    std::vector<QLabel*> labels;
    // The search also finds labels on hidden sub-pages and labels that carry pictures; only
    // visible ones with text can cut a name off.
    for (QLabel* l : page->findChildren<QLabel*>())
      if (l->isVisible() && !l->text().trimmed().isEmpty() && l->pixmap().isNull()) labels.push_back(l);
    for (QLabel* l : labels) {
      const QRect room = l->contentsRect();
      // The text is wrapped at the label's real width in a rectangle of practically endless
      // height, so the result is the height the whole text needs. It comes out wider than the room
      // only when a part that cannot be wrapped does not fit.
      const QRect need = l->fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, l->text());
      // Small differences in font height are tolerated: a label 40 px high may need 42 px, while
      // 43 px counts as cut.
      constexpr int kLineSlack = 2;
      if (need.height() > room.height() + kLineSlack || need.width() > room.width())
        cut << QStringLiteral("%1 '%2': %3 x %4 in %5 x %6")
                   .arg(code)
                   .arg(l->text())
                   .arg(need.width())
                   .arg(need.height())
                   .arg(room.width())
                   .arg(room.height());
      // Only siblings are compared, because their geometries share one parent's coordinates.
      for (QWidget* other : l->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A group box encloses its rows and would overlap each label inside it, so it is left out.
        // Widgets that begin beyond the label's right edge cannot touch it.
        if (other == l || !other->isVisible() || qobject_cast<QGroupBox*>(other) ||
            other->geometry().left() > l->geometry().right())
          continue;
        if (other->geometry().intersects(l->geometry()))
          cut << QStringLiteral("%1 '%2' lies under %3")
                     .arg(code)
                     .arg(l->text(),
                          other->objectName().isEmpty() ? other->metaObject()->className() : other->objectName());
      }
    }
  }
  // Faults are collected and checked once at the end, so a single run names all the labels
  // concerned.
  EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
}

// Every page code of the shared page: the page it shows and the enabling of
// previous and next there.
TEST_F(ServoWizardTest, EveryPageCodeShowsItsPageWithItsButtons) {
  // The next flags of the source pages depend on the zeros from SetUp. With H07-02 at 4, for
  // example, page 23 would have no follower and its next button would be disabled.
  OpenShared();
  const struct {
    int code;
    const char* page;
    bool previous, next;
  } cases[] = {
      {21, "CSiFuTiaoShiStep_3_POS2", false, true},     {211, "CSiFuTiaoShiStep_3_POS3", true, false},
      {212, "CSiFuTiaoShiStep_3_POS4", true, false},    {213, "CSiFuTiaoShiStep_3_POS5", true, true},
      {2131, "CSiFuTiaoShiStep_3_POS6", true, true},    {21311, "CSiFuTiaoShiStep_3_POS7", true, false},
      {22, "CSiFuTiaoShiStep_3_SPE1", false, true},     {221, "CSiFuTiaoShiStep_3_SPE2", true, false},
      {224, "CSiFuTiaoShiStep_3_SPE2", true, true},     {225, "CSiFuTiaoShiStep_3_SPE2", true, true},
      {222, "CSiFuTiaoShiStep_3_SPE3", true, false},    {2241, "CSiFuTiaoShiStep_3_SPE3", true, false},
      {226, "CSiFuTiaoShiStep_3_SPE3", true, true},     {223, "CSiFuTiaoShiStep_3_SPE4", true, true},
      {2251, "CSiFuTiaoShiStep_3_SPE4", true, true},    {2261, "CSiFuTiaoShiStep_3_SPE4", true, true},
      {2231, "CSiFuTiaoShiStep_3_SPE5", true, true},    {22511, "CSiFuTiaoShiStep_3_SPE5", true, true},
      {22611, "CSiFuTiaoShiStep_3_SPE5", true, true},   {22311, "CSiFuTiaoShiStep_3_SPE6", true, false},
      {225111, "CSiFuTiaoShiStep_3_SPE6", true, false}, {226111, "CSiFuTiaoShiStep_3_SPE6", true, false},
      {23, "CSiFuTiaoShiStep_3_TOR1", false, true},     {231, "CSiFuTiaoShiStep_3_TOR2", true, false},
      {233, "CSiFuTiaoShiStep_3_TOR2", true, true},     {232, "CSiFuTiaoShiStep_3_TOR3", true, true},
      {2331, "CSiFuTiaoShiStep_3_TOR3", true, true},    {2321, "CSiFuTiaoShiStep_3_TOR4", true, true},
      {23311, "CSiFuTiaoShiStep_3_TOR4", true, true},   {23211, "CSiFuTiaoShiStep_3_TOR5", true, false},
      {233111, "CSiFuTiaoShiStep_3_TOR5", true, false},
  };
  // Several codes share a page class, such as 222, 2241 and 226, so the code, the page and the
  // buttons are checked separately; the page name alone does not tell where the user is.
  for (const auto& c : cases) {
    Shared()->ShowCode(c.code);
    EXPECT_EQ(Shared()->CurrentCode(), c.code);
    EXPECT_EQ(ModeName(), c.page) << c.code;
    EXPECT_TRUE(ModePage()->isVisible()) << c.code;
    EXPECT_EQ(Enabled(CSiFuTiaoShiStep2And3::kPrevious), c.previous) << c.code;
    EXPECT_EQ(Enabled(CSiFuTiaoShiStep2And3::kNext), c.next) << c.code;
    EXPECT_TRUE(HostButton(CSiFuTiaoShiStep2And3::kNext)->isVisible());
    // Counting over all created pages catches an earlier page that was left visible behind the new
    // one.
    int shown = 0;
    for (CFastDebugPageBase* p : Shared()->Pages()) shown += p->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 1) << c.code << ": one page at a time";
  }
  Shared()->ShowCode(2);
  EXPECT_EQ(ModeName(), "CSiFuTiaoShiStep_2");
  EXPECT_FALSE(HostButton(CSiFuTiaoShiStep2And3::kPrevious)->isVisible()) << "no buttons on the control mode";
  EXPECT_FALSE(HostButton(CSiFuTiaoShiStep2And3::kNext)->isVisible());
  Shared()->ShowCode(2132);  // not a page code: nothing changes
  EXPECT_EQ(Shared()->CurrentCode(), 2);
}

TEST_F(ServoWizardTest, NextAndPreviousWalkThePathTheUserCame) {
  // A step back drops the last digit of the code: 21311 goes to 2131, and 2241 to 224. The code
  // therefore carries the way the user came, which the page cannot do, since 222 shows the same
  // page as 2241.
  OpenShared();
  Shared()->ShowCode(213);
  Click(HostButton(CSiFuTiaoShiStep2And3::kNext));
  EXPECT_EQ(Shared()->CurrentCode(), 2131) << "one click, one step";
  Click(HostButton(CSiFuTiaoShiStep2And3::kNext));
  EXPECT_EQ(Shared()->CurrentCode(), 21311);
  EXPECT_FALSE(Enabled(CSiFuTiaoShiStep2And3::kNext)) << "the chain ends at the position tables";
  Click(HostButton(CSiFuTiaoShiStep2And3::kPrevious));
  EXPECT_EQ(Shared()->CurrentCode(), 2131);
  Shared()->ShowCode(2241);
  EXPECT_EQ(ModeName(), "CSiFuTiaoShiStep_3_SPE3");
  Click(HostButton(CSiFuTiaoShiStep2And3::kPrevious));
  EXPECT_EQ(Shared()->CurrentCode(), 224);
  EXPECT_EQ(ModeName(), "CSiFuTiaoShiStep_3_SPE2");
}

TEST_F(ServoWizardTest, TheStepButtonsBringTheControlModeAndTheChosenChain) {
  OpenServo();
  // Skip enters the shared page at code 21 and passes over the control mode, while the step button
  // below brings code 2.
  Click(Wizard()->SwitchButton(CTrialRunBase::kSkipButton));
  EXPECT_EQ(Wizard()->CurrentStep(), 1);
  EXPECT_EQ(Shared()->CurrentCode(), 21) << "skipped into: the first position page";
  ClickStep(1);
  EXPECT_EQ(Shared()->CurrentCode(), 2) << "the step-2 button shows the control mode";
  // The list's order is not that of the page codes: index 0 leads to chain 22, index 1 to chain 21
  // and index 2 to chain 23.
  Select(ModePage(), CSiFuTiaoShiStep_2::kModeList, 0);  // speed mode
  // Steps 2 and 3 are the same page object, so this click moves the step and also picks the chain
  // from the mode list.
  ClickStep(2);
  EXPECT_EQ(Wizard()->CurrentStep(), 2);
  EXPECT_EQ(ModeName(), "CSiFuTiaoShiStep_3_SPE1");
  EXPECT_FALSE(Enabled(CSiFuTiaoShiStep2And3::kPrevious));
  EXPECT_EQ(Pending("H02-00"), 0u) << "leaving the control mode stored it";
  // From inside a chain the step-2 button returns to the control mode, where another chain can be
  // chosen.
  ClickStep(1);
  Select(ModePage(), CSiFuTiaoShiStep_2::kModeList, 1);
  ClickStep(2);
  EXPECT_EQ(ModeName(), "CSiFuTiaoShiStep_3_POS2");
  ClickStep(1);
  Select(ModePage(), CSiFuTiaoShiStep_2::kModeList, 2);
  ClickStep(2);
  EXPECT_EQ(ModeName(), "CSiFuTiaoShiStep_3_TOR1");
}

TEST_F(ServoWizardTest, ARefusedValueKeepsTheUserOnTheModePage) {
  OpenShared();
  Shared()->ShowCode(2131);  // H11-01, the end segment, 1..16
  CZelkEdit* end = EditOf(ModePage(), 2036);
  ASSERT_NE(end, nullptr);
  // 17 is one above the upper limit of 16. A refusal puts the stored text back, so the bad value
  // has to be typed again before each further attempt to leave; otherwise that attempt would
  // succeed.
  end->SetWindowText("17");
  Click(HostButton(CSiFuTiaoShiStep2And3::kNext));
  EXPECT_EQ(Shared()->CurrentCode(), 2131);
  EXPECT_EQ(end->GetWindowText(), FunCodeValueText(*Code("H11-01"))) << "the stored value shown again";
  end->SetWindowText("17");
  Click(HostButton(CSiFuTiaoShiStep2And3::kPrevious));
  EXPECT_EQ(Shared()->CurrentCode(), 2131);
  end->SetWindowText("17");
  ClickStep(3);
  EXPECT_EQ(Wizard()->CurrentStep(), 1) << "the step buttons";
  end->SetWindowText("17");
  Click(Wizard()->SwitchButton(CTrialRunBase::kSkipButton));
  EXPECT_EQ(Wizard()->CurrentStep(), 1) << "the skip button";
  // One message for each of the four ways out: next, previous, a step button and skip.
  EXPECT_EQ(Boxes(), (std::vector<int>{666, 666, 666, 666}));
  // The upper limit itself is accepted, so the same click that was refused before now leaves the
  // page and stores 16.
  end->SetWindowText("16");
  ClickStep(3);
  EXPECT_EQ(Wizard()->CurrentStep(), 3);
  EXPECT_EQ(Pending("H11-01"), 16u);
}

TEST_F(ServoWizardTest, SkipToTheLastStepDisablesSkipUntilAStepButton) {
  OpenServo();
  QWidget* skip = Wizard()->SwitchButton(CTrialRunBase::kSkipButton);
  // Four clicks lead from index 0 to index 4; skip counts steps and does not walk the page codes
  // inside steps 2 and 3.
  for (int i = 0; i < 4; ++i) Click(skip);
  EXPECT_EQ(Wizard()->CurrentStep(), 4);
  Click(skip);
  EXPECT_EQ(Wizard()->CurrentStep(), 5);
  EXPECT_FALSE(skip->isEnabled());
  // This is the button of the step already shown: the click changes no step and still enables skip
  // again.
  ClickStep(5);  // any step button
  EXPECT_TRUE(skip->isEnabled());
  Click(skip);
  EXPECT_EQ(Wizard()->CurrentStep(), 5) << "the last step";
}

// The choice rules as the Parts' tables: the first matching row wins (-1 for
// no selection; an empty list matches any index).
struct Row {
  // The selections a row accepts for the source choice s and for the two source rows a and b.
  std::vector<int> s, a, b;
  int next;
};
// Since -1 stands in none of the lists, a missing selection matches only where the list is empty.
bool In(const std::vector<int>& set, int v) { return set.empty() || std::find(set.begin(), set.end(), v) != set.end(); }
// The order of the rows matters: a narrow row has to stand before the wider one that would also
// match. For speed, s = 0 with a = 0 gives 221, and only the other values of a fall through to
// 222.
int Lookup(const std::vector<Row>& rows, int s, int a, int b) {
  for (const Row& r : rows)
    if (In(r.s, s) && In(r.a, a) && In(r.b, b)) return r.next;
  // No rule returns -99, so a table that lost its closing catch-all row would show up as a
  // mismatch.
  return -99;
}

// With s = 2 the speed rules give 225 for a = 0, b = 5 and 226 for a = 1, b = 5, while a = 1, b =
// 1 finds no row of its own and ends at 222. The closing rows differ: speed falls back to page
// 222, torque to 0, which means that no page follows.
TEST(ChoiceRules, EverySelectionOfTheSourcePages) {
  const std::vector<Row> speed = {{{0}, {0}, {}, 221},        {{0}, {}, {}, 222},         {{1}, {}, {0}, 221},
                                  {{1}, {}, {5}, 223},        {{1}, {}, {}, 222},         {{2, 3}, {0}, {0}, 221},
                                  {{2, 3}, {1, 2}, {0}, 224}, {{2, 3}, {0}, {1, 2}, 224}, {{2, 3}, {0}, {5}, 225},
                                  {{2, 3}, {1, 2}, {5}, 226}, {{}, {}, {}, 222}};
  const std::vector<Row> torque = {{{0}, {0}, {}, 231},    {{0}, {}, {}, 232},      {{1}, {}, {0}, 231},
                                   {{1}, {}, {}, 232},     {{2, 3}, {0}, {0}, 231}, {{2, 3}, {0}, {}, 233},
                                   {{2, 3}, {}, {0}, 233}, {{2, 3}, {}, {}, 232},   {{}, {}, {}, 0}};
  // The loops cover 7 * 5 * 8 = 280 combinations, including -1 for no selection and values that
  // the tables do not name.
  for (int s = -1; s <= 5; ++s) {
    for (int a = -1; a <= 3; ++a) {
      for (int b = -1; b <= 6; ++b) {
        EXPECT_EQ(SpeedNextCode(s, a, b), Lookup(speed, s, a, b)) << s << " " << a << " " << b;
        EXPECT_EQ(TorqueNextCode(s, a, b), Lookup(torque, s, a, b)) << s << " " << a << " " << b;
        // Source a does not count when s is 1, and source b does not count when s is 0. For a = 1
        // and b = 2 the mask is therefore 1 with s = 0, 2 with s = 1, and 3 with s = 2.
        const int fromA = s != 1 ? a : -1, fromB = s != 0 ? b : -1;
        const int mask = (fromA == 1 || fromB == 1 ? 1 : 0) | (fromA == 2 || fromB == 2 ? 2 : 0);
        EXPECT_EQ(AnalogInputMask(s, a, b), mask) << s << " " << a << " " << b;
      }
    }
    const auto rows = SourceRowsEnabled(s);
    EXPECT_EQ(rows.first, s != 1) << s;
    EXPECT_EQ(rows.second, s != 0) << s;
  }
  // Only 0 and 1 have pages of their own; no selection and larger values lead to 213.
  for (int i = -1; i <= 4; ++i) EXPECT_EQ(PositionNextCode(i), i == 0 ? 211 : i == 1 ? 212 : 213) << i;
}

// The source pages enable the rows their choice uses, and the analog-input
// pages the rows of the inputs in use.
TEST_F(ServoWizardTest, SourceRowsAndAnalogInputsFollowTheChoices) {
  OpenShared();
  Shared()->ShowCode(21);
  QWidget* pos2 = ModePage();
  Select(pos2, 2008, 1);
  EXPECT_FALSE(Item(pos2, 2009)->isEnabled());
  EXPECT_FALSE(Item(pos2, 2011)->isEnabled());
  // Set behind the open page, whose disabled row still shows the old choice. If leaving stored
  // that row too, this 1 would be overwritten.
  SetPending("H05-01", 1);
  Click(HostButton(CSiFuTiaoShiStep2And3::kNext));
  EXPECT_EQ(ModeName(), "CSiFuTiaoShiStep_3_POS4");
  EXPECT_EQ(Pending("H05-00"), 1u);
  EXPECT_EQ(Pending("H05-01"), 1u) << "a disabled row is not stored";
  Shared()->ShowCode(21);
  // The pointer taken on the first visit still serves: coming back to code 21 shows the same page
  // object again.
  Select(pos2, 2008, 0);
  EXPECT_TRUE(Item(pos2, 2009)->isEnabled());

  const struct {
    int s, a, b;
    bool aRow, bRow;
    int next;
    bool ai1, ai2;
  } speed[] = {{0, 0, 1, true, false, 221, false, false},
               {1, 0, 5, false, true, 223, false, false},
               {2, 1, 5, true, true, 226, true, false},
               {3, 2, 1, true, true, 222, true, true},
               {4, 1, 2, true, true, 222, true, true}};
  // The third case, source 2 with a = 1 and b = 5, leads to 226 with only the first analog input
  // in use, because 5 selects neither input. In the first case b = 1 has no effect, since source 0
  // does not use that row.
  for (const auto& c : speed) {
    Shared()->ShowCode(22);
    QWidget* spe1 = ModePage();
    Select(spe1, 2083, c.a);
    Select(spe1, 2084, c.b);
    // The source choice is sent last, so the enabled states checked next are those it leaves
    // behind.
    Select(spe1, 2082, c.s);
    EXPECT_EQ(Item(spe1, 2083)->isEnabled(), c.aRow) << c.s;
    EXPECT_EQ(Item(spe1, 2080)->isEnabled(), c.aRow) << c.s;
    EXPECT_EQ(Item(spe1, 2084)->isEnabled(), c.bRow) << c.s;
    Click(HostButton(CSiFuTiaoShiStep2And3::kNext));
    EXPECT_EQ(Shared()->CurrentCode(), c.next) << c.s;
    // Only this page has the analog-input rows; in the cases that lead to 221 and 223 the two
    // input flags are not checked.
    if (ModeName() == "CSiFuTiaoShiStep_3_SPE3") {
      for (int id : {2596, 2597, 2599, 2603, 2605}) EXPECT_EQ(Item(ModePage(), id)->isEnabled(), c.ai1) << id;
      for (int id : {2606, 2607, 2609, 2613, 2615}) EXPECT_EQ(Item(ModePage(), id)->isEnabled(), c.ai2) << id;
      EXPECT_TRUE(Item(ModePage(), 2091)->isEnabled()) << "H03-80 is not an input's row";
      EXPECT_TRUE(Item(ModePage(), 2115)->isEnabled()) << "the speed page leaves its group boxes";
    }
  }

  const struct {
    int t, a, b;
    int next;
    bool ai1, ai2;
  } torque[] = {{0, 3, 0, 232, false, false}, {2, 0, 2, 233, false, true}, {0, 1, 0, 232, true, false}};
  for (const auto& c : torque) {
    Shared()->ShowCode(23);
    QWidget* tor1 = ModePage();
    Select(tor1, 2144, c.a);
    Select(tor1, 2145, c.b);
    Select(tor1, 2143, c.t);
    Click(HostButton(CSiFuTiaoShiStep2And3::kNext));
    EXPECT_EQ(Shared()->CurrentCode(), c.next);
    // Code 233 shows TOR2 first; one more step, to 2331, reaches the page with the analog inputs.
    if (c.next == 233) Click(HostButton(CSiFuTiaoShiStep2And3::kNext));
    ASSERT_EQ(ModeName(), "CSiFuTiaoShiStep_3_TOR3");
    for (int id : {2115, 2094, 2097, 2101, 2103}) EXPECT_EQ(Item(ModePage(), id)->isEnabled(), c.ai1) << id;
    for (int id : {2114, 2107, 2109, 2113, 2105}) EXPECT_EQ(Item(ModePage(), id)->isEnabled(), c.ai2) << id;
    EXPECT_TRUE(Item(ModePage(), 2645)->isHidden()) << "the median filters are never shown";
    EXPECT_TRUE(Item(ModePage(), 2646)->isHidden());
  }
  // Has to be set before the page is shown, because the page takes its choice from the pending
  // value. Source 4 matches no torque row and gives 0.
  SetPending("H07-02", 4);
  Shared()->ShowCode(23);
  EXPECT_FALSE(Enabled(CSiFuTiaoShiStep2And3::kNext)) << "no page follows: the chain ends at the source";
}

// The position tables are stored when they are shown and left, all sixteen
// segments each; values pending since a first visit are shown, not reverted.
TEST_F(ServoWizardTest, PositionTablesStoreFreshValues) {
  OpenShared();
  Shared()->ShowCode(21311);
  auto* tables = dynamic_cast<CTabContainer*>(ModePage());
  ASSERT_NE(tables, nullptr);
  ASSERT_EQ(tables->Group().Count(), 4);
  CFastDebugPageBase* displacement = tables->m_SubPages[0];
  EditOf(displacement, 2206)->SetWindowText("-100000");  // segment 16, a 32-bit signed code
  Shared()->ShowCode(2131);                              // leave: every table stored
  // Pending values are unsigned, so -100000 is kept as its 32-bit pattern, 4294867296.
  EXPECT_EQ(Pending("H11-87"), static_cast<unsigned>(-100000));
  SetPending("H11-14", 555);  // pending since (say, a parameter source applied meanwhile)
  SetPending("H11-12", 777);
  Shared()->ShowCode(21311);
  EXPECT_EQ(Pending("H11-14"), 555u) << "the hidden table was shown afresh before it was stored";
  EXPECT_EQ(Pending("H11-12"), 777u);
  EXPECT_EQ(EditOf(displacement, 2175)->GetWindowText(), "777");
  // Typing into one table, then another tab: the first keeps what was typed.
  EditOf(displacement, 2175)->SetWindowText("1234");
  // Changing the tab hides the first table without losing its text; the 1234 is checked as stored
  // after the page is left.
  Click(tables->Group().m_Pages[1].m_pTab);
  EXPECT_EQ(tables->CurrentTab(), 1);
  EXPECT_TRUE(tables->m_SubPages[1]->isVisible());
  EXPECT_FALSE(displacement->isVisible());
  Click(tables->Group().m_Pages[1].m_pTab);  // the current tab again: nothing
  EXPECT_EQ(tables->CurrentTab(), 1);
  // Unlike the end segment on page 2131, a refused value in a table does not hold the user. The
  // edit goes back to the pending 555, and the values of the other tables are still stored.
  EditOf(tables->m_SubPages[1], 2208)->SetWindowText("99999");  // above 6000 rpm: refused, but leaving goes on
  Click(HostButton(CSiFuTiaoShiStep2And3::kPrevious));
  EXPECT_EQ(Shared()->CurrentCode(), 2131);
  EXPECT_EQ(Pending("H11-12"), 1234u);
  EXPECT_EQ(Pending("H11-14"), 555u);
  EXPECT_EQ(EditOf(tables->m_SubPages[1], 2208)->GetWindowText(), "555");
  EXPECT_EQ(tables->Group().m_Pages[1].m_strName, LanText(678));
  EXPECT_EQ(tables->Group().m_Pages[1].m_pTab->geometry(), QRect(180, 2, 178, 32));
}

TEST_F(ServoWizardTest, MultiSpeedTablesAreStoredWhenLeft) {
  OpenShared();
  Shared()->ShowCode(2231);
  auto* tables = dynamic_cast<CTabContainer*>(ModePage());
  ASSERT_NE(tables, nullptr);
  ASSERT_EQ(tables->Group().Count(), 3);
  auto* choice = dynamic_cast<QComboBox*>(Item(tables->m_SubPages[2], 2576));  // segment 16's acceleration
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->count(), 5);
  Click(tables->Group().m_Pages[2].m_pTab);
  // No selection message is sent here: leaving reads the box as it stands, so the index alone is
  // enough to store 3.
  choice->setCurrentIndex(3);
  Click(HostButton(CSiFuTiaoShiStep2And3::kPrevious));  // leaving stores every table
  EXPECT_EQ(Shared()->CurrentCode(), 223);
  EXPECT_EQ(Pending("H12-67"), 3u);
  // Set while the tables are hidden. Coming back has to load this 300 into all of them, not only
  // into the current tab, or the next leave would write the old speed over it.
  SetPending("H12-65", 300);  // segment 16's speed, pending since (a table hidden behind the current tab)
  Click(HostButton(CSiFuTiaoShiStep2And3::kNext));
  EXPECT_EQ(tables->CurrentTab(), 2) << "the tab the user left";
  Click(HostButton(CSiFuTiaoShiStep2And3::kNext));
  EXPECT_EQ(Shared()->CurrentCode(), 22311);
  EXPECT_EQ(Pending("H12-65"), 300u) << "the hidden table was shown afresh before it was stored";
  EXPECT_EQ(Pending("H12-67"), 3u);
}

TEST_F(ServoWizardTest, TheTerminalsRefuseARepeatedFunction) {
  // No terminal has a function to begin with (the defaults give DI5 and DO2 function 5).
  for (int n = 1; n <= 9; ++n) SetPending(QString::asprintf("H03-%02d", 2 * n), 0);
  // Inputs 1 to 9 use H03-02 to H03-18 and outputs 1 to 5 use H04-00 to H04-08, in steps of two.
  // They are cleared before the step opens, so the page starts without any function.
  for (int n = 1; n <= 5; ++n) SetPending(QString::asprintf("H04-%02d", 2 * (n - 1)), 0);
  OpenServo();
  ClickStep(4);
  auto* step5 = StepPage<CSiFuTiaoShiStep_5>(4);
  ASSERT_NE(step5, nullptr);
  auto* assign = dynamic_cast<CSiFuTiaoShiStep_5_Sub1*>(step5->m_SubPages[0]);
  ASSERT_NE(assign, nullptr);
  EXPECT_TRUE(assign->isVisible());
  EXPECT_FALSE(step5->m_SubPages[1]->isVisible()) << "the diagram is not reached";
  EXPECT_TRUE(step5->PageButton(CFastDebugPageBase::kPrevButton)->isHidden());
  // Control ids run on from the first terminal: input 3 is 9216 + 2 = 9218.
  const auto di = [&](int n) { return dynamic_cast<QComboBox*>(Item(assign, 9216 + n - 1)); };
  const auto dout = [&](int n) { return dynamic_cast<QComboBox*>(Item(assign, 9234 + n - 1)); };
  // The colon in the search text makes the number match whole, so 5 does not find an option such
  // as 50. The message carries the control's id, which tells the page which terminal changed.
  const auto pick = [&](QComboBox* c, int value) {
    c->setCurrentIndex(c->findText(QString::number(value) + ":", Qt::MatchStartsWith));
    SendMessage(HWND(assign), WM_ZELK_COMBO_SELCHANGE, static_cast<WPARAM>(GetDlgCtrlID(c)), 0);
  };
  pick(di(1), 5);
  pick(di(2), 6);
  // Starts with an empty record, so the boxes counted below come from the choices made here.
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  // Input 1 already has function 5, so this choice is the repeat; the message appears once, and
  // only the terminal changed last is set back.
  pick(di(3), 5);
  EXPECT_EQ(Boxes(), std::vector<int>{696});
  EXPECT_EQ(CMessageBoxService::Instance()->Shown()[0].caption, LanText(697));
  EXPECT_EQ(di(3)->currentIndex(), 0) << "the changed terminal goes back to its first option";
  EXPECT_EQ(di(1)->currentIndex(), di(1)->findText("5:", Qt::MatchStartsWith)) << "the other keeps its function";
  pick(dout(1), 5);
  EXPECT_EQ(Boxes(), std::vector<int>{696}) << "the same function on an output and an input is allowed";
  pick(di(4), 0);
  pick(di(5), 0);
  EXPECT_EQ(Boxes(), std::vector<int>{696}) << "no function is never a repeat";
  // A repeat between two other terminals, before the changed one in the list.
  di(6)->setCurrentIndex(di(6)->findText("9:", Qt::MatchStartsWith));
  // Inputs 6 and 7 now both hold 9, but no message was sent, so no check has run. The choice on
  // input 8 then shows that only the changed terminal is compared with the others.
  di(7)->setCurrentIndex(di(7)->findText("9:", Qt::MatchStartsWith));
  pick(di(8), 10);
  EXPECT_EQ(Boxes(), std::vector<int>{696}) << "the changed terminal repeats nothing";
  // Output 1 already has function 5, so this is a repeat within the outputs; inputs and outputs
  // are checked as two separate groups.
  pick(dout(2), 5);
  EXPECT_EQ(Boxes(), (std::vector<int>{696, 696}));
  EXPECT_EQ(dout(2)->currentIndex(), 0);
  ClickStep(5);  // leaving stores the selections
  EXPECT_EQ(Pending("H03-02"), 5u);
  // H03-06 belongs to input 3, whose repeated choice was set back; the 0 is stored and not the
  // refused 5.
  EXPECT_EQ(Pending("H03-06"), 0u);
  EXPECT_EQ(Pending("H04-00"), 5u);
}

TEST_F(ServoWizardTest, StepFourIsLeftEvenWithARefusedValue) {
  OpenServo();
  ClickStep(3);
  CFastDebugPageBase* sub = StepPage<CSiFuTiaoShiStep_4>(3)->m_SubPages[0];
  EXPECT_EQ(dynamic_cast<QLabel*>(Item(sub, 0x3004))->text(), Code("H05-38")->GetFunCodeName());
  // Changed after the page was shown, so the edit's return to 2500 proves that a refusal reads the
  // code again and does not restore the earlier text.
  SetPending("H05-17", 2500);
  EditOf(sub, 9984)->SetWindowText("abc");
  // The refusal is reported once, but the step still changes, whereas the shared page keeps the
  // user in place.
  ClickStep(4);
  EXPECT_EQ(Wizard()->CurrentStep(), 4);
  EXPECT_EQ(Boxes(), std::vector<int>{666});
  EXPECT_EQ(EditOf(sub, 9984)->GetWindowText(), "2500");
  // Set while step 4 is hidden; the page picks it up only because it loads its values each time it
  // is shown.
  SetPending("H05-17", 3000);
  ClickStep(3);
  EXPECT_EQ(EditOf(sub, 9984)->GetWindowText(), "3000") << "a later visit shows the values as they stand";
}

TEST_F(ServoWizardTest, StepSixMovesBetweenItsPagesStoringTheShownOne) {
  OpenServo();
  ClickStep(5);
  auto* step6 = StepPage<CSiFuTiaoShiStep_6>(5);
  ASSERT_NE(step6, nullptr);
  EXPECT_FALSE(step6->PageButton(CFastDebugPageBase::kPrevButton)->isEnabled());
  EXPECT_TRUE(step6->PageButton(CFastDebugPageBase::kNextButton)->isEnabled());
  EXPECT_EQ(dynamic_cast<QAbstractButton*>(Item(step6, CSiFuTiaoShiStep_6::kSummaryButton))->text(), LanText(41800));
  EXPECT_TRUE(Item(step6, CSiFuTiaoShiStep_6::kHiddenButton)->isHidden());
  // Leaves a changed choice on the first page; moving to the second page has to store it, as
  // leaving the step would.
  Select(step6->m_SubPages[0], 9218, 2);
  Click(step6->PageButton(CFastDebugPageBase::kNextButton));
  EXPECT_EQ(Pending("H02-07"), 2u);
  EXPECT_TRUE(step6->m_SubPages[1]->isVisible());
  EXPECT_TRUE(step6->PageButton(CFastDebugPageBase::kPrevButton)->isEnabled());
  EXPECT_FALSE(step6->PageButton(CFastDebugPageBase::kNextButton)->isEnabled());
}

TEST_F(ServoWizardTest, TheSummaryGathersItsCodesInOrder) {
  const std::vector<QString>& codes = SummaryCodes();
  // The positions pin the order. The position segments are listed by column: H11-12 at 17 up to
  // H11-87 at 32 are sixteen codes spaced by 5, and H11-14 starts the next column at 33. Four such
  // columns end before 17 + 4 * 16 = 81, where H06-00 stands.
  ASSERT_EQ(codes.size(), 210u);
  EXPECT_EQ(codes.front(), "H02-00");
  EXPECT_EQ(codes[10], "H05-05");
  EXPECT_EQ(codes[11], "H11-00");
  EXPECT_EQ(codes[17], "H11-12");
  EXPECT_EQ(codes[32], "H11-87");
  EXPECT_EQ(codes[33], "H11-14");
  EXPECT_EQ(codes[81], "H06-00");
  EXPECT_EQ(codes[96], "H12-20");
  EXPECT_EQ(codes[143], "H12-67");
  EXPECT_EQ(codes[171], "H05-51");
  EXPECT_EQ(codes.back(), "H03-19");
  EXPECT_EQ(std::set<QString>(codes.begin(), codes.end()).size(), 210u) << "no code twice";

  OpenServo();
  ClickStep(5);
  auto* step6 = StepPage<CSiFuTiaoShiStep_6>(5);
  // The answer is queued before the click, because the click opens the question and needs the
  // reply at once.
  CMessageBoxService::Instance()->PushAnswer(IDNO);
  Click(Item(step6, CSiFuTiaoShiStep_6::kSummaryButton));
  EXPECT_TRUE(step6->Summary().empty()) << "No gathers nothing";
  // Changed but not yet stored. The summary must store the shown page before it gathers, or it
  // would list the old value of H02-05.
  Select(step6->m_SubPages[0], 9216, 1);
  CMessageBoxService::Instance()->PushAnswer(IDYES);
  Click(Item(step6, CSiFuTiaoShiStep_6::kSummaryButton));
  ASSERT_EQ(step6->Summary().size(), 210u);
  EXPECT_EQ(Pending("H02-05"), 1u) << "the shown page was stored first";
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // A null entry would mean that a listed number is not in the parameter set; the check stops
    // the test before the next line uses the pointer.
    ASSERT_NE(step6->Summary()[i], nullptr) << codes[i].toStdString();
    EXPECT_EQ(step6->Summary()[i]->number, codes[i]);
  }
  ASSERT_NE(step6->SummaryWindow(), nullptr);
  EXPECT_TRUE(step6->SummaryWindow()->isVisible());
}

TEST_F(ServoWizardTest, FinishingAsksTheHostToOpenTheHomePageAndClose) {
  OpenServo();
  ClickStep(5);
  // A QPointer turns null when the page is deleted, so the test can tell whether the wizard is
  // gone without touching freed memory.
  QPointer<CSiFuTiaoShiStep_6> step6 = StepPage<CSiFuTiaoShiStep_6>(5);
  SendMessage(HWND(step6.data()), WM_FASTDEBUG_OPER, 1, 0);
  Pump();
  EXPECT_TRUE(host->received.empty()) << "other operations change nothing";
  CMessageBoxService::Instance()->PushAnswer(IDNO);
  // The page is still inside its own handler when it asks to be closed. Because the request is
  // posted, the page outlives this call and is deleted only when Pump delivers the message.
  SendMessage(HWND(step6.data()), WM_FASTDEBUG_OPER, 3, 0);
  EXPECT_FALSE(step6.isNull()) << "the messages are posted";
  Pump();
  EXPECT_EQ(host->received, (std::vector<std::pair<UINT, WPARAM>>{{WM_ZELK_CLOSE_PAGE, 0}}));
  EXPECT_TRUE(step6.isNull()) << "the host closed the wizard";
  EXPECT_EQ(Boxes(), std::vector<int>{707});

  // The first wizard was closed by the host, so the second answer needs a cleared record and a
  // newly opened wizard.
  host->received.clear();
  OpenServo();
  ClickStep(5);
  CMessageBoxService::Instance()->PushAnswer(IDYES);
  SendMessage(HWND(Wizard()->StepPage(5)), WM_FASTDEBUG_OPER, 3, 0);
  Pump();
  // The order counts: the request for the home page goes out before the one that closes the
  // wizard.
  EXPECT_EQ(host->received,
            (std::vector<std::pair<UINT, WPARAM>>{{WM_ZELK_OPEN_DEFAULT_PAGE, 502}, {WM_ZELK_CLOSE_PAGE, 0}}));
}

// The mode pictures by language: 0 the plain files, 1 the English ones,
// others none.
TEST_F(ServoWizardTest, PicturesByLanguage) {
  OpenShared();
  ClickStep(1);
  auto* step2 = dynamic_cast<CSiFuTiaoShiStep_2*>(ModePage());
  ASSERT_NE(step2, nullptr);
  Select(step2, CSiFuTiaoShiStep_2::kModeList, 1);
  ISysLanServices* lan = CSingleton<ISysLanServices>::Instance();
  // The language service is shared by the whole test program, so the setting is remembered here
  // and put back after the loop.
  const int before = lan->GetCurLanguage();
  for (int language : {0, 1}) {
    ASSERT_NE(lan->SetCurLanguage(language), 0);
    step2->ShowModePicture();
    QImage expected;
    ASSERT_TRUE(
        LoadBitmapFile(language ? "FastDebugPic//SF_S2_POS_ENG.bmp" : "FastDebugPic//SF_S2_POS.bmp", &expected));
    // Images of different formats never compare equal in Qt, so both sides are brought to RGB32
    // and only the pixels decide.
    EXPECT_EQ(step2->ShownPicture().convertToFormat(QImage::Format_RGB32),
              expected.convertToFormat(QImage::Format_RGB32))
        << language;
  }
  lan->SetCurLanguage(before);
  EXPECT_EQ(PictureFor(2, "a.bmp", "b.bmp"), QString());
  auto* page = new CFastDebugPageBase;
  page->CreatePage(CFastDebugPageBase::kTemplate, host.get());
  page->AddPicture(7, QRect(0, 0, 100, 100));
  page->ShowLanguagePicture(7, "FastDebugPic//SF_POS2.bmp", "FastDebugPic//SF_POS2_ENG.bmp", 2);
  EXPECT_TRUE(dynamic_cast<QLabel*>(Item(page, 7))->pixmap().isNull()) << "language 2: no file";
  // A language without a file still leaves one entry in the list, a null picture, and the label is
  // emptied.
  ASSERT_EQ(page->m_Bitmaps.size(), 1u);
  EXPECT_TRUE(page->m_Bitmaps[0].isNull());
  delete page;
}

// Walking every page and closing the wizard leaves every code's monitor
// count where it was.
TEST_F(ServoWizardTest, MonitorCountsAreUnchangedAfterClosing) {
  std::vector<int> before;
  for (const QString& n : SummaryCodes()) {
    // Each count is raised first. A count never falls below 0, so one release too many would go
    // unnoticed if it started there; from a raised count it shows.
    Code(n)->SetMonitorVarState(1);
    before.push_back(Code(n)->GetMonitorVarValue());
  }
  OpenShared();
  for (int code : {21, 211, 212, 213, 2131, 21311, 22, 221, 222, 223, 2231, 22311, 23, 231, 232, 2321, 23211})
    Shared()->ShowCode(code);
  for (int step = 3; step < 6; ++step) ClickStep(step);
  // The wizard has to be closed before the counts are read again, as the last page shown may hold
  // its codes until then.
  host->Close();
  std::vector<int> after;
  for (const QString& n : SummaryCodes()) after.push_back(Code(n)->GetMonitorVarValue());
  EXPECT_EQ(after, before);
  // Takes back the extra count added at the start, so the codes are left as this test found them.
  for (const QString& n : SummaryCodes()) Code(n)->SetMonitorVarState(0);
}

}  // namespace
