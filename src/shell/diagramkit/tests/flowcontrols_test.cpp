// Buttons, edits and combo boxes: what they write and what they post.
#include "flowcontrols.h"
#include "flowtestsupport.h"
#include "winui/ctrlid.h"
#include "winui/drawtext.h"
#include "winui/messagerecorder.h"
#include "winui/msgbox.h"

using namespace flowtest;

namespace {

// Drives the window controls through their own handlers and checks three results: the value
// written to the bound code, the messages posted to the host, and the message boxes shown. Records
// go in before Load, and a Draw must follow before a test touches a control's window. That first
// Draw can itself post, so tests clear the recorder when only later messages count. The edit and
// combo box fixtures build on this one with records of their own.
class FlowControls : public PageFixture {
 protected:
  void SetUp() override {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }
  void TearDown() override { CMessageBoxService::Instance()->Reset(); }
  // Hides the record builder of the same name inside these fixtures, which is why the tests write
  // flowtest::Elem for a record. Gives null when the element is of another class than T.
  template <class T>
  T* Elem(unsigned id) {
    return dynamic_cast<T*>(page.Element(id));
  }
  std::vector<UINT> Posted() const { return rec.PostedTo(&host); }
  // The actions of the last WM_ZELK_FLOW_ACTION posted to the host.
  std::vector<int> LastActions() const {
    // Searched from the back, so the newest message wins. The wParam holds the address of the
    // action list, not a copy; without such a message the result is empty.
    const std::vector<tagRecordedMsg> all = rec.All();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (it->msg == WM_ZELK_FLOW_ACTION) {
        std::vector<int> out;
        for (const tagFlowAction& a : *reinterpret_cast<FlowActionList*>(it->wParam)) out.push_back(a.action);
        return out;
      }
    return {};
  }

  CMessageRecorder rec;
};

TEST_F(FlowControls, ButtonPostsItsClickActionsOnly) {
  q.elems[1] = flowtest::Elem(1, 20, 1, 0, 0, 80, 30);
  // The first number is the event kind and the third the action. Only kind 1 counts as a click
  // here, so actions 4 and 11 are posted and 3 is not; the second number, 0 or 9, makes no
  // difference for a button.
  q.elems[1].events = {Event(1, 0, 4, "5"), Event(0, 0, 3, "6"), Event(1, 9, 11, "7")};
  q.elems[1].fields.push_back(Field(0, 6, "Start"));
  q.elems[2] = flowtest::Elem(2, 20, 0, 0, 40, 80, 70);
  q.elems[3] = flowtest::Elem(3, 20, 100, 0, 80, 80, 110);  // bitmap mode, two texts
  q.elems[3].texts = {"a.bmp", "b.bmp"};
  Load();
  Draw();
  auto* b1 = Elem<CFlowButton>(1);
  ASSERT_NE(b1->Window(), nullptr);
  EXPECT_EQ(b1->Window()->text(), "Start");
  EXPECT_EQ(b1->LinkPoints().size(), 4u);
  EXPECT_EQ(Elem<CFlowButton>(2)->LinkPoints().size(), 2u);
  EXPECT_EQ(Elem<CFlowButton>(3)->Window()->m_nTextMode, 3);
  rec.Clear();
  Elem<CFlowButton>(2)->OnLButtonDown();
  EXPECT_TRUE(Posted().empty());
  b1->OnLButtonDown();
  // Both actions travel in one message, so a single post is expected for two matching events.
  EXPECT_EQ(Posted(), std::vector<UINT>({WM_ZELK_FLOW_ACTION}));
  EXPECT_EQ(LastActions(), std::vector<int>({4, 11}));
}

class FlowEditTest : public FlowControls {
 protected:
  void SetUp() override {
    FlowControls::SetUp();
    q.elems[1] = flowtest::Elem(1, 21, 0, 0, 0, 80, 24);
    q.elems[1].binds.push_back(Bind(1));
    q.elems[1].events = {Event(5, 0, 6, "3")};
    // The code holds a whole number and two decimals, and its limits use the same scale: a maximum
    // of 10000 means 100.00.
    CFunCode& c = Code(1, 1234, 2);  // 12.34
    c.minimum = 0;
    c.maximum = 10000;
    Load();
    Draw();
    edit = Elem<CFlowEdit>(1);
    rec.Clear();
  }
  // Takes the three steps in the order a user causes them. Focus comes first because refused text
  // falls back to the text at that moment, and losing focus is what commits.
  void Type(const QString& text) {
    edit->OnSetFocus();
    edit->Window()->SetWindowText(text);
    edit->OnKillFocus();
  }
  CFlowEdit* edit = nullptr;
};

TEST_F(FlowEditTest, ShowsTheAmendValueAndWritesAcceptedText) {
  EXPECT_EQ(edit->Window()->GetWindowText(), "12.34");
  Type("50.5");
  EXPECT_EQ(bound[1]->amendValue, 5050u);
  EXPECT_EQ(Posted(), std::vector<UINT>({WM_ZELK_FLOW_ACTION, WM_ZELK_FLOW_REPAINT}));
  EXPECT_EQ(LastActions(), std::vector<int>({6}));
  EXPECT_FALSE(edit->Editing());
}

TEST_F(FlowEditTest, OutOfRangeEmptyAndUnchangedTextsWriteNothing) {
  // With two decimals 100.5 becomes 10050, above the maximum of 10000, so the range box appears
  // and the old text returns.
  Type("100.5");
  const auto shown = CMessageBoxService::Instance()->Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].textNumber, 334);
  EXPECT_TRUE(shown[0].text.endsWith("0.00~100.00!")) << shown[0].text.toStdString();
  EXPECT_EQ(edit->Window()->GetWindowText(), "12.34");
  Type("");
  EXPECT_EQ(edit->Window()->GetWindowText(), "12.34");
  Type("12.34");
  EXPECT_EQ(bound[1]->amendValue, 1234u);
  EXPECT_TRUE(Posted().empty());
  bound[1]->amendValue = 2000;
  Draw();
  EXPECT_EQ(edit->Window()->GetWindowText(), "20.00");  // redraws show the code again
}

TEST_F(FlowEditTest, KeyFilterKeepsNumbersOnly) {
  edit->OnSetFocus();
  for (uint ch : {uint('7'), uint('-'), uint('.'), uint('\b')}) EXPECT_TRUE(edit->OnChar(ch)) << ch;
  edit->Window()->SetWindowText("9");
  // A refused key returns false and also throws away the uncommitted "9".
  EXPECT_FALSE(edit->OnChar('a'));
  EXPECT_EQ(edit->Window()->GetWindowText(), "12.34");  // the committed text comes back
  edit->Window()->SetWindowText("9");
  EXPECT_FALSE(edit->OnChar(0x4E2D));
  EXPECT_EQ(edit->Window()->GetWindowText(), "12.34");  // the text at focus
}

class FlowComboTest : public FlowControls {
 protected:
  // One field holds all option texts, split at "$", and an option's index is its value: 2 is
  // "two". Kind 0 is a plain box; kind 1 allows a value other than 0 only once per page.
  tagFlowElemRec Combo(unsigned id, unsigned kind, unsigned var, int top) {
    tagFlowElemRec e = flowtest::Elem(id, 22, kind, 0, top, 100, top + 24);
    e.binds.push_back(Bind(var));
    e.fields.push_back(Field(0, 6, "zero$one$two$three"));
    return e;
  }
};

TEST_F(FlowComboTest, PostsTheActionsOfTheCurrentOptionWhenTheValueChanges) {
  q.elems[1] = Combo(1, 0, 1, 0);
  q.elems[1].events = {Event(0, 1, 4, "10"), Event(0, 2, 3, "10")};
  CFunCode& code = Code(1, 1);
  Load();
  Draw();
  auto* combo = Elem<CFlowComboBox>(1);
  // Until it is dropped down the box holds just the current option, so its only item has index 0
  // whatever the value; OnDropDown fills in all four.
  EXPECT_EQ(combo->Window()->count(), 1);
  EXPECT_EQ(combo->Window()->currentText(), "one");
  EXPECT_EQ(LastActions(), std::vector<int>({4}));
  rec.Clear();
  Draw();
  EXPECT_TRUE(Posted().empty());  // nothing changed
  code.amendValue = 2;
  Draw();
  EXPECT_EQ(LastActions(), std::vector<int>({3}));
  EXPECT_EQ(combo->Window()->currentText(), "two");
  combo->OnDropDown();
  EXPECT_EQ(combo->Window()->count(), 4);
  EXPECT_EQ(combo->Window()->currentIndex(), 2);
}

TEST_F(FlowComboTest, UniqueOptionsAcrossOnePage) {
  q.elems[1] = Combo(1, 1, 1, 0);
  q.elems[2] = Combo(2, 1, 2, 30);
  Code(1, 2);
  Code(2, 0);
  Load();
  Draw();
  auto* second = Elem<CFlowComboBox>(2);
  second->OnDropDown();
  // The first box took 2 from its code at the drawing, so this choice is refused with a message
  // box, and both selection and window go back to 0.
  second->OnSelChange(2);  // the first holds 2
  EXPECT_EQ(CMessageBoxService::Instance()->ShownTextNumbers(), std::vector<int>({338}));
  EXPECT_EQ(second->Selection(), 0);
  EXPECT_EQ(second->Window()->currentIndex(), 0);
  second->OnSelChange(3);
  EXPECT_EQ(second->Selection(), 3);
  EXPECT_TRUE(CFlowComboBoxCheckValue::Registered(&page, 3));
  Elem<CFlowComboBox>(1)->OnDropDown();
  Elem<CFlowComboBox>(1)->OnSelChange(0);  // 0 may be chosen by any number of them
  second->OnSelChange(0);
  EXPECT_EQ(second->Selection(), 0);
  page.UnLoadPage();
  EXPECT_FALSE(CFlowComboBoxCheckValue::Registered(&page, 2));
}

TEST_F(FlowComboTest, HiddenAndOutOfRangeCombosShowNoItem) {
  LogCapture log;
  q.elems[1] = Combo(1, 0, 1, 0);
  q.elems[1].shown = 0;
  q.elems[2] = Combo(2, 0, 2, 30);
  // The event matches value 9, yet nothing may be posted, because the two options "a" and "b"
  // cover only 0 and 1.
  q.elems[2].events = {Event(0, 9, 4, "1")};
  q.elems[2].fields.push_back(Field(1, 6, "a$b"));  // the last field gives the options
  Code(1, 1);
  Code(2, 9);  // no option text of its own
  Load();
  Draw();
  auto* hidden = Elem<CFlowComboBox>(1);
  ASSERT_NE(hidden->Window(), nullptr);
  EXPECT_FALSE(hidden->Window()->isVisibleTo(&host));
  EXPECT_EQ(hidden->Window()->count(), 0);
  auto* beyond = Elem<CFlowComboBox>(2);
  EXPECT_EQ(beyond->OptionTexts(), QStringList({"a", "b"}));
  EXPECT_EQ(beyond->Window()->count(), 0);
  EXPECT_TRUE(Posted().empty());  // neither written nor posted
  EXPECT_EQ(log.Errors().filter("选择项9").size(), 1);
}

TEST_F(FlowControls, StaticTextShowsItsFieldAndFollowsItsFlags) {
  q.elems[17] = flowtest::Elem(17, 24, 0, 10, 20, 130, 46);
  tagFlowTextRec f = Field(0, 6, "Static text");
  f.format = DT_CENTER | DT_VCENTER;
  f.color = 0x0000FF;
  q.elems[17].fields.push_back(f);
  q.elems[17].geoms[0].fillColor = 0x00FF00;
  Load();
  auto* label = Elem<CStaticText>(17);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->Kind(), kKindStatic);
  EXPECT_EQ(label->Window(), nullptr) << "made at the first drawing";
  Draw();
  CZelkStatic* w = label->Window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->parentWidget(), &host);
  EXPECT_EQ(GetDlgCtrlID(w), 17 + kFlowWindowIdBase);
  EXPECT_EQ(w->geometry(), win::RectLTRB(10, 20, 130, 46));
  EXPECT_EQ(w->text(), "Static text");
  EXPECT_EQ(w->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
  EXPECT_EQ(w->m_skin.m_clrText[0], 0x0000FFu);
  EXPECT_EQ(w->m_skin.m_clrBack[0], 0x00FF00u);
  EXPECT_FALSE(w->m_skin.m_bTransparent);
  // Hidden and disabled by the page's actions, at the next drawing.
  page.SetElemShow(17, false);
  page.SetElemEnable(17, false);
  Draw();
  // isHidden() tells the window's own state, whereas isVisible() would also depend on the host
  // being shown.
  EXPECT_TRUE(w->isHidden());
  EXPECT_FALSE(w->isEnabled());
  page.SetElemShow(17, true);
  Draw();
  EXPECT_FALSE(w->isHidden());
  // The page's own paint leaves the window alone.
  std::vector<tagDrawCall> calls;
  // With windows frozen, drawing must not apply the changed flag to the window, so it stays as the
  // last normal drawing left it.
  CFlowDC frozen(nullptr, &calls);
  frozen.SetWindowsFrozen(true);
  page.SetElemShow(17, false);
  page.ShowPage(&frozen, &host);
  EXPECT_FALSE(w->isHidden());
}

}  // namespace
