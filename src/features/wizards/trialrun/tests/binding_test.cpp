// The binding of page controls to function codes: the texts shown, the
// checks of typed values and what is stored.
#include <QComboBox>
#include <QLineEdit>

#include "wizardfixture.h"
#include "zelkcontrols/zelkedit.h"

using namespace wizardtest;

namespace {

// kBit0 is the first of a run of ids: the bit test uses 110 to 112.
constexpr int kEdit = 100, kLabel = 101, kList = 102, kListLabel = 103, kBit0 = 110;

// Puts an edit and a list, each with a label, on a page inside the host window. The tests rewrite
// the definition of H02-09, which is shared by them all, so it is saved before and put back after
// each test.
class BindingTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    page = new CFastDebugPageBase;
    page->m_strDevice = kServo;
    page->CreatePage(CFastDebugPageBase::kTemplate, host.get());
    edit = page->AddEdit(kEdit, QRect(10, 10, 120, 22));
    page->AddStatic(kLabel, QRect(140, 10, 300, 22), "label");
    page->AddCombo(kList, QRect(10, 40, 200, 22));
    page->AddStatic(kListLabel, QRect(220, 40, 300, 22), "label");
    host->show();
    saved = *Code("H02-09");
  }
  void TearDown() override {
    // The page goes before the base class clears up, because it was created inside the host
    // window.
    delete page;
    *Code("H02-09") = saved;  // the definition part back (values are set by the tests)
    WizardTest::TearDown();
  }
  // Binds the edit to H02-09 after giving that code these properties.
  CFunCode* Numeric(int decimals, int signedFlag, int width, int radix, int minimum, int maximum) {
    CFunCode* c = Code("H02-09");
    c->decimals = decimals;
    c->signedFlag = signedFlag;
    c->width = width;
    c->radixKind = radix;
    c->minimum = minimum;
    c->maximum = maximum;
    // Drops the binding of the case before, so that showing and storing concern one binding only.
    page->m_Binds.clear();
    tagFunCodeBind b(kServo);
    // Binding already shows the value, so the properties have to be set before this call.
    EXPECT_EQ(b.BindLabelValue(kEdit, page, "H02-09", kLabel), 0);
    page->m_Binds.push_back(b);
    return c;
  }
  QString EditText() const { return edit->GetWindowText(); }
  QString LabelText() const { return dynamic_cast<QLabel*>(Item(page, kLabel))->text(); }

  CFastDebugPageBase* page = nullptr;
  CZelkEdit* edit = nullptr;
  CFunCode saved;
};

// A raw value becomes text by its decimals, sign, width and radix: 1234 with two decimals is
// 12.34, and a signed 16-bit 0xFFFE is 65534 - 65536 = -2. Radix kind 2 gives hexadecimal digits.
// Five decimals or radix kind 3 give an empty text.
TEST_F(BindingTest, ValueTextsByDecimalsSignAndWidth) {
  const struct {
    int decimals, signedFlag, width, radix;
    unsigned amend;
    const char* text;
  } cases[] = {
      {2, 0, 16, 1, 1234, "12.34"},
      {1, 0, 16, 1, 5, "0.5"},
      {0, 1, 16, 1, 0xFFFE, "-2"},
      {0, 0, 16, 1, 0xFFFE, "65534"},
      {5, 0, 16, 1, 7, ""},
      {0, 0, 16, 3, 7, ""},
      {0, 1, 32, 1, 0xFFFE7960u, "-100000"},
      {0, 1, 32, 1, 0xFFFE, "65534"},  // 32 bits wide: no 0x10000 taken off
      {0, 0, 16, 2, 26, "1A"},
  };
  for (const auto& c : cases) {
    // The widest limits, so that no case depends on the range.
    CFunCode* code = Numeric(c.decimals, c.signedFlag, c.width, c.radix, INT_MIN, INT_MAX);
    code->SetAmendValue(c.amend);
    // The pending value was set after the binding, so the edit must be shown again to pick it up.
    page->ShowBindings();
    EXPECT_EQ(EditText(), c.text) << c.amend << " decimals " << c.decimals;
  }
  EXPECT_EQ(LabelText(), Code("H02-09")->GetFunCodeName() + "(ms)") << "number, name and unit";
  EXPECT_FALSE(Item(page, kEdit)->toolTip().isEmpty()) << "the range as the tool tip";
}

// The limits apply to the raw number, not to the typed text: with one decimal, a maximum of 100
// means 10.0, so "1.5" is stored as 15. A refused text leaves the 7 set beforehand, brings up one
// message and puts the stored value back into the edit.
TEST_F(BindingTest, TypedValuesAreCheckedAndTheCheckedValueIsStored) {
  const struct {
    int decimals, signedFlag, width, radix, minimum, maximum;
    const char* typed;
    int result;       // of the page's store
    unsigned stored;  // the amend value afterwards (it starts at 7)
  } cases[] = {
      {1, 0, 16, 1, 0, 100, "1.5", 0, 15},
      {1, 0, 16, 1, 0, 100, "10.1", -1, 7},   // 101 is above the maximum
      {1, 0, 16, 1, 0, 100, "10.05", -1, 7},  // rounds to 101: refused, never stored as 101
      {1, 0, 16, 1, 0, 100, "10.04", 0, 100},
      {2, 0, 16, 1, 0, 100, "0.29", 0, 29},  // not truncated to 28
      {1, 0, 16, 1, 0, 100, "-5", -1, 7},    // an unsigned code takes no minus sign
      {0, 1, 16, 1, -100, 100, "-2", 0, 0xFFFE},
      {0, 1, 32, 1, -1073741824, 1073741824, "-5", 0, 0xFFFFFFFBu},  // 32 bits: no 0x10000
      {0, 1, 32, 1, -1073741824, 1073741824, "-100000", 0, 0xFFFE7960u},
      {0, 0, 16, 2, 0, 255, "1A", 0, 26},
      {0, 0, 16, 2, 0, 255, "1G", -1, 7},
      {0, 0, 16, 1, 0, 100, "", -1, 7},  // empty: refused, not 0
      {0, 1, 16, 1, -100, 100, "1-2", -1, 7},
      {0, 0, 16, 1, 0, 100, "1.2.3", -1, 7},
      {0, 1, 16, 1, -100, 100, "-", -1, 7},
  };
  for (const auto& c : cases) {
    CFunCode* code = Numeric(c.decimals, c.signedFlag, c.width, c.radix, c.minimum, c.maximum);
    code->SetAmendValue(7);
    page->ShowBindings();
    edit->SetWindowText(c.typed);
    // Clears the messages of the case before; otherwise a second refusal would not compare equal
    // to a single 666.
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    EXPECT_EQ(page->StoreBindings(), c.result) << c.typed;
    EXPECT_EQ(code->GetAmendValue(), c.stored) << c.typed;
    if (c.result == -1) {
      EXPECT_EQ(Boxes(), std::vector<int>{666}) << c.typed;
      // Stops the test here if no message came, since the next line reads the first one.
      ASSERT_FALSE(CMessageBoxService::Instance()->Shown().empty());
      EXPECT_TRUE(CMessageBoxService::Instance()->Shown()[0].text.startsWith(code->GetFunCodeName())) << c.typed;
      // The text depends on the case's decimals: 7 is shown as 0.7 with one decimal.
      EXPECT_EQ(EditText(), FormatFunCodeValue(7, *code)) << c.typed << ": the stored value shown again";
    } else {
      EXPECT_TRUE(Boxes().empty()) << c.typed;
    }
  }
}

// The text would be refused if it were checked. A result of 0 without a message shows that a
// disabled control is passed over before the check.
TEST_F(BindingTest, ADisabledControlIsNeverStored) {
  CFunCode* code = Numeric(0, 0, 16, 1, 0, 100);
  code->SetAmendValue(7);
  edit->SetWindowText("not a number");
  edit->setEnabled(false);
  EXPECT_EQ(page->StoreBindings(), 0);
  EXPECT_EQ(code->GetAmendValue(), 7u);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(BindingTest, ListsShowTheirOptionsAndStoreTheSelectedValue) {
  tagFunCodeBind mode(kServo);
  SetPending("H02-00", 1);
  ASSERT_EQ(mode.BindLabelValue(kList, page, "H02-00", kListLabel), 0);
  auto* list = dynamic_cast<QComboBox*>(Item(page, kList));
  // The code has seven options but the list offers three, so a valid pending value can be missing
  // from the list. The second half of the test relies on this.
  ASSERT_EQ(Code("H02-00")->options.size(), 7u);
  ASSERT_EQ(list->count(), 3) << "the control mode lists its first three modes";
  EXPECT_EQ(list->itemText(1), "1:" + Code("H02-00")->options[1].text);
  EXPECT_EQ(list->currentIndex(), 1);
  page->m_Binds.push_back(mode);
  list->setCurrentIndex(2);
  EXPECT_EQ(page->StoreBindings(), 0);
  EXPECT_EQ(Pending("H02-00"), 2u);
  // 5 is a possible value of the code but has no entry, so the list ends up without a selection.
  // Storing must then leave the 5 alone rather than write the index -1.
  SetPending("H02-00", 5);  // matches none of the three
  page->ShowBindings();
  EXPECT_EQ(list->count(), 3) << "shown again: the list is filled afresh, never doubled";
  EXPECT_EQ(list->currentIndex(), -1);
  EXPECT_EQ(page->StoreBindings(), 0);
  EXPECT_EQ(Pending("H02-00"), 5u) << "no selection stores nothing";
}

// A list code bound to an edit is shown and stored as its number within its limits.
TEST_F(BindingTest, AListCodeInAnEditIsANumber) {
  tagFunCodeBind b(kServo);
  SetPending("H05-21", 2);
  ASSERT_EQ(b.BindLabelValue(kEdit, page, "H05-21", kLabel), 0);
  page->m_Binds.push_back(b);
  // No ShowBindings is needed here, as binding has filled the edit.
  EXPECT_EQ(EditText(), "2");
  edit->SetWindowText("3");
  EXPECT_EQ(page->StoreBindings(), 0);
  EXPECT_EQ(Pending("H05-21"), 3u);
  // The limits come from the options: 3 was accepted just before, while 4 is refused and the 3
  // stays.
  edit->SetWindowText("4");
  EXPECT_EQ(page->StoreBindings(), -1) << "above its last option";
  EXPECT_EQ(Pending("H05-21"), 3u);
}

// The value 5 is binary 101, so bits 0 and 2 show text 665 and bit 1 shows 664. The value is set
// as the current one, not as the pending one.
TEST_F(BindingTest, BitsShowTheCurrentValue) {
  for (int i = 0; i < 3; ++i) page->AddStatic(kBit0 + i, QRect(10, 80 + 24 * i, 100, 20), "-");
  tagFunCodeBind b(kServo);
  ASSERT_EQ(b.Bind(page, tagFunCodeBind::kLabel, "H02-09", kLabel), 0);
  b.bitCount = 3;
  for (int i = 0; i < 3; ++i) b.bitIds[i] = kBit0 + i;
  Code("H02-09")->SetCurValue(5);
  b.ShowBits();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(dynamic_cast<QLabel*>(Item(page, kBit0 + i))->text(), LanText(i == 1 ? 664 : 665)) << i;
}

// Binding an unknown number returns -1 and brings up one message with that number; storing such a
// binding returns -2. StoreBindings passes over it and still returns 0.
TEST_F(BindingTest, AnUnknownCodeIsToldOnceAndNeverStored) {
  tagFunCodeBind unknown(kServo);
  EXPECT_EQ(unknown.BindLabelValue(kEdit, page, "H99-99", kLabel), -1);
  EXPECT_EQ(Boxes(), std::vector<int>{663});
  EXPECT_EQ(CMessageBoxService::Instance()->Shown()[0].text, "H99-99" + LanText(663));
  EXPECT_EQ(LabelText(), "label") << "the control keeps its template text";
  EXPECT_EQ(unknown.Store(), -2);
  tagFunCodeBind known(kServo);
  ASSERT_EQ(known.BindLabelValue(kList, page, "H02-00", kListLabel), 0);
  // The unknown binding stands first on purpose: the known one is reached only if the loop goes on
  // after it.
  page->m_Binds = {unknown, known};
  dynamic_cast<QComboBox*>(Item(page, kList))->setCurrentIndex(0);
  EXPECT_EQ(page->StoreBindings(), 0) << "a binding without code does not stop the others";
  EXPECT_EQ(Pending("H02-00"), 0u);
}

// A binding never changes a code's monitor count: binding, copying and
// destroying records leave the monitor pane's count as it was.
TEST_F(BindingTest, MonitorCountsStayAsTheyWere) {
  CFunCode* code = Code("H02-09");
  // Raising the count to 2 lets the test notice a binding that lowers it as well as one that
  // raises it.
  code->SetMonitorVarState(1);
  code->SetMonitorVarState(1);
  {
    std::vector<tagFunCodeBind> list;
    for (int i = 0; i < 20; ++i) {  // the list grows: records are copied
      tagFunCodeBind b(kServo);
      b.BindLabelValue(kEdit, page, "H02-09", kLabel);
      list.push_back(b);
    }
  }
  // Checked after the block, when the list and its records have been destroyed.
  EXPECT_EQ(code->GetMonitorVarValue(), 2);
  // Two calls with 0 undo the two with 1, so the count does not carry over into other tests.
  code->SetMonitorVarState(0);
  code->SetMonitorVarState(0);
}

}  // namespace
