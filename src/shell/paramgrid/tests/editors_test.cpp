// The bit and segment editors: what the boxes show of the amend value and
// the value OK assembles from them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

#include "codeeditors.h"
#include "testcodes.h"

namespace {

// Builds one option entry. What value means depends on the test: a bit number, a decimal place
// such as 100, or the integer carried by a sub-option.
tagParamOption Option(int value, const QString& text, int kind, std::vector<tagParamOption> subs = {}) {
  tagParamOption o;
  o.value = value;
  o.text = text;
  o.kind = kind;
  o.subOptions = std::move(subs);
  return o;
}
std::vector<tagParamOption> OffOn() { return {Option(0, "off", 0), Option(1, "on", 0)}; }
std::vector<tagParamOption> Digits(int n) {
  std::vector<tagParamOption> d;
  for (int i = 0; i < n; ++i) d.push_back(Option(i, QString("d%1").arg(i), 0));
  return d;
}

// Makes a code whose pending value is amend. Display types 2 and 3 get the bit-list parse kind, 25
// and 31 the five-segment one. The maximum 0xFFFFF leaves room for five full hexadecimal digits,
// so the range does not limit the values used here.
CFunCode BitCode(int displayType, unsigned amend, std::vector<tagParamOption> options, int radix = 1) {
  CFunCode c = paramtest::MakeCode("H05-01");
  c.displayType = displayType;
  c.parseKind = displayType >= 25 ? kParseFiveSeg : kParseBitList;
  c.radixKind = radix;
  c.maximum = 0xFFFFF;
  c.options = std::move(options);
  c.amendValue = amend;
  return c;
}

// Reads the boxes in their creation order, with -1 for a box that has no selection. The entries
// used in these tests carry values from 0 up, so -1 cannot be mistaken for a real one.
std::vector<int> Selected(const std::vector<CComplexCombox*>& boxes) {
  std::vector<int> out;
  for (auto* b : boxes) out.push_back(b->HasSelection() ? b->GetSelectedValue() : -1);
  return out;
}

// Options 0 and 15 have kind 1 and the rest kind 10, and only the kind 10 boxes are enabled. A
// disabled box still contributes its bit, which is why 0x8001 comes back whole. There are sixteen
// boxes, so bit 16 of 0x12345 is dropped and 0x2345 remains.
TEST(BitEditors, CheckBoxesKeepBitsWithoutSettableOptions) {
  std::vector<tagParamOption> options;
  for (int i = 0; i < 16; ++i) options.push_back(Option(i, QString("b%1").arg(i), i == 0 || i == 15 ? 1 : 10));
  struct Case {
    unsigned amend;
    unsigned ok;
  } cases[] = {{0x8001, 0x8001}, {0x12345, 0x2345}, {0, 0}};
  for (const Case& c : cases) {
    CFunCode code = BitCode(2, c.amend, options);
    CSB1Dlg dlg(&code, nullptr);
    ASSERT_TRUE(dlg.Create());
    EXPECT_FALSE(dlg.Box(0)->isEnabled());
    EXPECT_FALSE(dlg.Box(15)->isEnabled());
    EXPECT_TRUE(dlg.Box(1)->isEnabled());
    EXPECT_EQ(dlg.Box(1)->text(), "Bit1:b1");
    EXPECT_EQ(dlg.Box(0)->isChecked(), (c.amend & 1) != 0);
    dlg.OnOK();
    // Both the dialog's own value and the code's pending value are checked, because OK has to fill
    // the two alike.
    EXPECT_EQ(static_cast<unsigned>(dlg.value), c.ok) << std::hex << c.amend;
    EXPECT_EQ(code.GetAmendValue(), c.ok);
  }
  // A click on an enabled box changes its bit.
  CFunCode code = BitCode(2, 0, options);
  CSB1Dlg dlg(&code, nullptr);
  ASSERT_TRUE(dlg.Create());
  // Starting from 0, ticking box 3 alone gives 1 << 3 = 8.
  dlg.Box(3)->click();
  dlg.OnOK();
  EXPECT_EQ(code.GetAmendValue(), 8u);
  EXPECT_TRUE(dlg.Static(2013)->text().contains("Bit8: 0  \nBit9"));
}

// 0x0F has bits 0 to 3 set, while the options cover bits 0, 1, 4, 6 and 7. The value is rebuilt
// from the boxes alone rather than merged into the old one: bits 0 and 1 give 1 + 2 = 3, and the
// empty box of bit 7 adds nothing.
TEST(BitEditors, ChoiceBoxesSetOnlyTheirBits) {
  CFunCode code = BitCode(3, 0x0F,
                          {Option(0, "a", 1, OffOn()), Option(1, "b", 1, OffOn()), Option(4, "c", 1, OffOn()),
                           Option(6, "d", 1, OffOn()), Option(7, "e", 1, {Option(1, "only on", 0)})});
  CSB2Dlg dlg(&code, nullptr);
  ASSERT_TRUE(dlg.Create());
  ASSERT_EQ(dlg.Boxes().size(), 5u);
  EXPECT_EQ(Selected(dlg.Boxes()), (std::vector<int>{1, 1, 0, 0, -1})) << "bit 7 is 0 and has no entry for 0";
  EXPECT_EQ(dlg.Boxes()[0]->Caption(), "Bit:0");
  EXPECT_EQ(dlg.Boxes()[0]->ItemText(1), "1:on");
  // Two columns, row after row: the fifth box sits left in the third row.
  const QRect first = dlg.Boxes()[0]->geometry(), second = dlg.Boxes()[1]->geometry(),
              fifth = dlg.Boxes()[4]->geometry();
  EXPECT_EQ(first.top(), second.top());
  EXPECT_LT(first.left(), second.left());
  EXPECT_EQ(fifth.left(), first.left());
  // The rows are 42 pixels apart. The fifth box has index 4, and 4 / 2 = 2 puts it two rows below
  // the first.
  EXPECT_EQ(fifth.top(), first.top() + 2 * 42);
  dlg.OnOK();
  EXPECT_EQ(code.GetAmendValue(), 3u) << "bits 2 and 3 have no box and are cleared";
}

// An option's value names the digit place it edits, so 1, 10 and 100 give boxes for places 0, 1
// and 2. Places without a box are lost on OK: 4321 with three boxes becomes 321. The option values
// stay powers of ten for radix 2 as well, where option 10 edits the A of 0x1A2.
TEST(SegmentEditors, OneBoxPerDigitPlace) {
  struct Case {
    int radix;
    unsigned amend;
    std::vector<int> places;  // option values present
    std::vector<int> shown;
    unsigned ok;
  } cases[] = {
      {1, 12345, {1, 10, 100, 1000, 10000}, {5, 4, 3, 2, 1}, 12345},
      {1, 4321, {1, 10, 100}, {1, 2, 3}, 321},
      {2, 0x1A2, {1, 10, 100}, {2, 10, 1}, 0x1A2},
      {1, 77, {1, 5, 10}, {7, 7}, 77},  // an option of value 5 names no place
  };
  for (const Case& c : cases) {
    std::vector<tagParamOption> options;
    // Sixteen sub-options let each box show any hexadecimal digit; with ten, the digit 10 in 0x1A2
    // would have no entry to select.
    for (int v : c.places) options.push_back(Option(v, QString("p%1").arg(v), 2, Digits(16)));
    CFunCode code = BitCode(25, c.amend, options, c.radix);
    CSP2Dlg dlg(&code, nullptr);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(Selected(dlg.Boxes()), c.shown) << c.amend;
    dlg.OnOK();
    EXPECT_EQ(code.GetAmendValue(), c.ok) << c.amend;
  }
}

// In 0x5F the tens digit is 5, binary 0101. Bit 1 has no sub-options and gets no box, which leaves
// boxes for bits 0, 2 and 3 showing 1, 1 and 0. The option of value 5 names no place and adds
// none. OK yields (1 + 4) * 16 = 0x50, so the F in the units is dropped.
TEST(SegmentEditors, OneBoxPerBitOfADigit) {
  // Place 1 (tens) with four bits, the second without choices.
  std::vector<tagParamOption> bits = {Option(0, "x", 1, OffOn()), Option(1, "y", 1), Option(2, "z", 1, OffOn()),
                                      Option(3, "w", 1, OffOn())};
  CFunCode code = BitCode(31, 0x5F, {Option(10, "tens", 2, bits), Option(5, "none", 2, bits)}, 2);
  CSP3Dlg dlg(&code, nullptr);
  ASSERT_TRUE(dlg.Create());
  ASSERT_EQ(dlg.Boxes().size(), 3u);
  EXPECT_EQ(Selected(dlg.Boxes()), (std::vector<int>{1, 1, 0}));  // digit 5 = 0101: bits 0 and 2 set, bit 3 clear
  EXPECT_EQ(dlg.Boxes()[1]->position, 6) << "4 x place + bit";
  // A box's row follows its bit number, not its index in Boxes(): the second box is bit 2 and sits
  // two rows down.
  EXPECT_EQ(dlg.Boxes()[1]->geometry().top() - dlg.Boxes()[0]->geometry().top(), 2 * 42) << "row 1 stays empty";
  EXPECT_TRUE(dlg.Frame(1)->isEnabled());
  // The option list names place 1 only, so the frames of the other four places stay disabled.
  for (int p : {0, 2, 3, 4}) EXPECT_FALSE(dlg.Frame(p)->isEnabled()) << p;
  dlg.OnOK();
  EXPECT_EQ(code.GetAmendValue(), 0x50u) << "bit 1 of the digit has no box; the units are not shown";
}

// Qt buttons normally toggle on a press and release of Space, and dialogs normally close on
// Escape. Both keys go to the box and to the dialog itself, since either could react. The box is
// of kind 10 and thus enabled, so its unchanged tick is not merely due to being disabled.
TEST(CodeEditors, EscapeAndSpaceDoNothing) {
  CFunCode code = BitCode(2, 1, {Option(0, "a", 10)});
  CSB1Dlg dlg(&code, nullptr);
  ASSERT_TRUE(dlg.Create());
  dlg.show();
  for (int key : {Qt::Key_Escape, Qt::Key_Space}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(dlg.Box(0), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(dlg.Box(0), &release);
    QKeyEvent onDialog(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &onDialog);
  }
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(dlg.Box(0)->isChecked());
  EXPECT_EQ(code.GetAmendValue(), 1u);
  // The factory picks the editor class by display type: 2 gives the check-box dialog, and 4, which
  // has no editor, gives null.
  EXPECT_NE(dynamic_cast<CSB1Dlg*>(CCodeEditorDlg::ForDisplayType(&code, nullptr).get()), nullptr);
  code.displayType = 4;
  EXPECT_EQ(CCodeEditorDlg::ForDisplayType(&code, nullptr), nullptr);
}

}  // namespace
