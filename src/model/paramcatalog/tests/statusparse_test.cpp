// Family selection, terminal-state parsing and the fault and run-state texts.
#include <gtest/gtest.h>

#include "fixture.h"

using testsupport::DefinitionFixture;

namespace {

// 20 DI terminal codes (display type 5), 2 DO terminal codes (type 7), two
// second-list codes (types 6 and 8) and the status codes.
QByteArray TerminalGroups() {
  // The twenty type 5 codes come from a loop; the number is padded to two digits, so i = 7 gives
  // H03-07. H03-40 and H03-41 sit in the same group but have type 6, so they must land in the
  // second DI list and not raise the first one above 20.
  QByteArray g = "<Group number=\"H03\">";
  for (int i = 0; i < 20; ++i)
    g += QString("<Code number=\"H03-%1\" address=\"%2\" display=\"5\"/>")
             .arg(i, 2, 10, QChar('0'))
             .arg(0x300 + i)
             .toUtf8();
  g += "<Code number=\"H03-40\" address=\"0x340\" display=\"6\"/><Code number=\"H03-41\" address=\"0x341\" "
       "display=\"6\"/>";
  g += "</Group><Group number=\"H04\"><Code number=\"H04-00\" address=\"0x400\" display=\"7\"/>"
       "<Code number=\"H04-01\" address=\"0x401\" display=\"7\"/><Code number=\"H04-40\" address=\"0x440\" "
       "display=\"8\"/></Group>";
  g += "<Group number=\"H0B\"><Code number=\"H0B-03\" address=\"0xB03\"/><Code number=\"H0B-04\" address=\"0xB04\"/>"
       "<Code number=\"H0B-05\" address=\"0xB05\"/><Code number=\"H0B-06\" address=\"0xB06\"/><Code number=\"H0B-07\" "
       "address=\"0xB07\"/></Group>";
  return g;
}

// Kind 1 entries feed the DI list, kind 2 the DO list and kind 3 the second DI list. H0B-99 is in
// none of the groups above; it stands between two real entries to show that an entry without a
// code takes up no terminals, so H0B-04 still begins at terminal 16.
const char kStates[] = R"(<Special>
  <TermsStatus>
    <State number="H0B-03" kind="1"/><State number="H0B-99" kind="1"/><State number="H0B-04" kind="1"/>
    <State number="H0B-05" kind="2"/><State number="H0B-06" kind="3"/>
  </TermsStatus>
  <TermsFunStatus><State number="H0B-07" kind="1" function="1"/></TermsFunStatus>
</Special>)";

CFunCode* Code(CFunCodeInterface& set, const char* number) { return set.GetFunCodePtrByNum(number); }

// For these family names a terminal's function state is expected to equal its terminal state. The
// H0B-07 entry under TermsFunStatus must have no effect here, unlike in the PX test below.
TEST(StatusParse, TQ170SpreadsEachStatusCodeOverSixteenTerminals) {
  const QByteArray groups = TerminalGroups();
  DefinitionFixture def(groups.constData());
  def.Suffix("_SPECIAL.xml", kStates);
  for (const char* family : {"TQ", "Kelq", "WN", "RZ", "", "tq"}) {
    CFunCodeInterface set;
    ASSERT_EQ(def.Load(set, family), 1);
    std::vector<CFunCode*>& di = *set.GetDITermsListPtr();
    // The sizes are asserted, not just expected, because the loops and at() calls below index the
    // lists up to these counts.
    ASSERT_EQ(di.size(), 20u);
    ASSERT_EQ(set.GetDOTermsListPtr()->size(), 2u);
    // 0x8005 has bits 0, 2 and 15 set, which gives DI terminals 0, 2 and 15.
    Code(set, "H0B-03")->SetCurValue(0x8005);
    Code(set, "H0B-04")->SetCurValue(0);
    // Bit 1 belongs to the second DO terminal, so the first DO stays 0.
    Code(set, "H0B-05")->SetCurValue(0x2);
    // First entry alone (the second status code reads 0 but still overwrites from terminal 16).
    Code(set, "H0B-04")->SetCurValue(0x3);
    EXPECT_EQ(set.ParseTermsState(), 1);
    for (int i = 0; i < 20; ++i) {
      // Terminals 16 and 17 are bits 0 and 1 of H0B-04, which holds 0x3 by the time the states are
      // parsed.
      const int expected = i == 0 || i == 2 || i == 15 || i == 16 || i == 17 ? 1 : 0;
      EXPECT_EQ(di[static_cast<size_t>(i)]->termState, expected) << family << " DI " << i;
      EXPECT_EQ(di[static_cast<size_t>(i)]->termFunState, expected) << family << " DI " << i;
    }
    EXPECT_EQ(set.GetDOTermsListPtr()->at(0)->termState, 0);
    EXPECT_EQ(set.GetDOTermsListPtr()->at(1)->termState, 1);
  }
}

// With a single kind 1 entry no second code overwrites the terminals from 16 on. In 0x000F8005 the
// bits 16 to 19 are set, so all four terminals past the first sixteen read 1.
TEST(StatusParse, TQ170LaterTerminalsTakeTheHighBits) {
  const QByteArray groups = TerminalGroups();
  DefinitionFixture def(groups.constData());
  def.Suffix("_SPECIAL.xml", R"(<Special><TermsStatus><State number="H0B-03" kind="1"/></TermsStatus></Special>)");
  CFunCodeInterface set;
  ASSERT_EQ(def.Load(set, "TQ"), 1);
  Code(set, "H0B-03")->SetCurValue(0x000F8005);
  set.ParseTermsState();
  const std::vector<CFunCode*>& di = *set.GetDITermsListPtr();
  for (int i = 16; i < 20; ++i) EXPECT_EQ(di[static_cast<size_t>(i)]->termState, 1) << i;  // bits 16 to 19
}

// With the PX family the function state comes from the function assigned to the terminal, not from
// the terminal's own bit. The code's value selects the function, and function n is bit n - 1 of
// the TermsFunStatus code.
TEST(StatusParse, PX60FunctionStates) {
  const QByteArray groups = TerminalGroups();
  DefinitionFixture def(groups.constData());
  def.Suffix("_SPECIAL.xml", kStates);
  CFunCodeInterface set;
  ASSERT_EQ(def.Load(set, "PX"), 1);
  std::vector<CFunCode*>& di = *set.GetDITermsListPtr();
  Code(set, "H0B-03")->SetCurValue(0x1);
  Code(set, "H0B-06")->SetCurValue(0x2);  // second DI list
  // 0x0004 is bit 2, so function 3 is the active one. Terminals 0 and 2 are assigned to it and
  // read 1; terminal 3 has function 2, whose bit 1 is clear, and reads 0.
  Code(set, "H0B-07")->SetCurValue(0x0004);
  di[0]->SetCurValue(1003);  // function 3, inverted logic
  di[1]->SetCurValue(0);
  di[2]->SetCurValue(3);
  di[3]->SetCurValue(2);
  di[4]->SetCurValue(500);  // beyond the function states read
  set.ParseTermsState();
  EXPECT_EQ(di[0]->termLogicFlag, 1);
  // The inverted logic shows in termLogicFlag alone; the function state is still the plain bit, 1.
  EXPECT_EQ(di[0]->termFunState, 1);
  EXPECT_EQ(di[0]->termState, 1);
  EXPECT_EQ(di[1]->termLogicFlag, 0);
  EXPECT_EQ(di[1]->termFunState, 0);
  EXPECT_EQ(di[2]->termFunState, 1);
  EXPECT_EQ(di[3]->termFunState, 0);
  EXPECT_EQ(di[4]->termFunState, 0);
  const std::vector<CFunCode*>& di2 = *set.GetDI2TermsListPtr();
  ASSERT_EQ(di2.size(), 2u);
  EXPECT_EQ(di2[0]->termState, 0);
  EXPECT_EQ(di2[1]->termState, 1);
}

// The addresses are the group's 0xB00 plus the decimal code number: 50 is 0x32, hence 0xB32 for
// H0B-50.
const char kStatusGroups[] = R"(<Group number="H0B">
  <Code number="H0B-50" address="0xB32"/><Code number="H0B-51" address="0xB33"/><Code number="H0B-52" address="0xB34"/></Group>)";

// One row of the fault table: the attributes written into the Fault and FaultSub entries, the raw
// register values, and the result and text expected from GetErrorStatus.
struct StatusCase {
  int faultKind, faultOffset, faultCount;
  bool subEntry;
  int subOffset;
  unsigned fault, sub;
  const char* language;  // "eng" or "chs"
  int result;
  const char* text;
};

TEST(StatusParse, FaultTexts) {
  // The kind picks the number base of the digits: 0 decimal, 1 hexadecimal, 2 binary. Offset
  // counts digits from the right and count is how many are taken, so 0xABCD with offset 1 and
  // count 2 gives BC. With count 0, kind 1 keeps the low three hex digits (0x12D5 gives 2D5) and
  // kind 0 shows 12 whole. A sub offset of -1 leaves the sub-code out, although its register holds
  // 5.
  const StatusCase cases[] = {
      {1, 0, 0, true, 0, 0x2C1, 3, "eng", 1, "E 2C1.3"},
      {0, 0, 0, true, -1, 12, 5, "eng", 1, "E 12"},
      {1, 0, 0, false, 0, 0x12D5, 0, "eng", 1, "E 2D5"},
      {0, 0, 0, false, 0, 0, 0, "eng", 0, "No Error"},
      {0, 0, 0, false, 0, 0, 0, "chs", 0, "无故障"},
      {2, 2, 2, false, 0, 0b1100, 0, "eng", 1, "E 3"},  // binary digits 2 and 3
      {0, 1, 1, false, 0, 4567, 0, "eng", 1, "E 6"},    // the tens digit
      {1, 1, 2, true, 0, 0xABCD, 9, "eng", 1, "E BC.9"},
  };
  for (const StatusCase& t : cases) {
    DefinitionFixture def(kStatusGroups);
    // The Chinese text file has no texts in it, so the Chinese "no fault" text cannot come from
    // there.
    def.Write("FunCodeInf_LanChs.xml", "<FunCodeText/>");
    // The FaultSub text has its own %1 filled in before it replaces %4, so the outer chain of arg
    // calls never sees that marker.
    QByteArray special =
        QString(R"(<Special><MonitorControl>
        <Fault number="H0B-51" address="0xB33" kind="%1" offset="%2" count="%3"/>%4</MonitorControl></Special>)")
            .arg(t.faultKind)
            .arg(t.faultOffset)
            .arg(t.faultCount)
            .arg(t.subEntry ? QString(R"(<FaultSub number="H0B-52" address="0xB34" offset="%1"/>)").arg(t.subOffset)
                            : QString())
            .toUtf8();
    def.Suffix("_SPECIAL.xml", special);
    CFunCodeInterface set;
    ASSERT_EQ(def.Load(set, "Servo", QString(t.language) == "eng" ? testsupport::kEnglish : testsupport::kChinese), 1);
    tagMonitorControl& m = *set.GetMonitorParPtr();
    ASSERT_NE(m.fault.code, nullptr);
    EXPECT_EQ(m.fault.code->regAddr, 0xB33u);
    // Because the entry's code is a separate object, the values below are set through the entry;
    // setting H0B-51 in the catalogue would not reach GetErrorStatus by this pointer.
    EXPECT_NE(m.fault.code, set.GetFunCodePtrByNum("H0B-51"));  // a code of its own
    m.fault.code->SetCurValue(t.fault);
    if (t.subEntry) m.faultSub.code->SetCurValue(t.sub);
    QString out;
    EXPECT_EQ(set.GetErrorStatus(out), t.result) << t.text;
    EXPECT_EQ(out, QString::fromUtf8(t.text));
    // lastValue keeps the whole register value, not the digits shown: 4567 for the row whose text
    // is "E 6".
    EXPECT_EQ(m.fault.lastValue, static_cast<int>(t.fault));
  }
}

TEST(StatusParse, RunStateTexts) {
  DefinitionFixture def(kStatusGroups);
  def.Write("FunCodeInf_LanChs.xml", "<FunCodeText/>");
  // Offset 0 and count 1 select the units digit. Only flags 0 and 1 are declared as states.
  def.Suffix("_SPECIAL.xml",
             R"(<Special><MonitorControl><RunStatus number="H0B-50" address="0xB32" offset="0" count="1">
      <State flag="0"/><State flag="1"/></RunStatus></MonitorControl></Special>)");
  def.Suffix("_SPECIAL_LanEng.xml", R"(<SpecialText><MonitorControl><RunStatus>
      <State index="0" text="Ready"/><State index="1" text="Running"/><State index="7" text="ignored"/></RunStatus>
      </MonitorControl></SpecialText>)");
  CFunCodeInterface set;
  ASSERT_EQ(def.Load(set), 1);
  CFunCode* code = set.GetMonitorParPtr()->runStatus.code;
  ASSERT_NE(code, nullptr);
  QString out;
  code->SetCurValue(1);
  EXPECT_EQ(set.GetDevRunStatus(out), 1);
  EXPECT_EQ(out, "Running");
  code->SetCurValue(10);  // the units digit: 0
  EXPECT_EQ(set.GetDevRunStatus(out), 0);
  EXPECT_EQ(out, "Ready");
  // A register with all bits set matches no state. The result is 0, just as for state 0, so a
  // caller can tell "Ready" from an unknown state by the text alone.
  code->SetCurValue(static_cast<unsigned>(-1));
  EXPECT_EQ(set.GetDevRunStatus(out), 0);
  EXPECT_EQ(out, "-");
  // Text 7 exists in the language file, but the definition declares no state with flag 7, so the
  // text must not appear.
  code->SetCurValue(7);
  EXPECT_EQ(set.GetDevRunStatus(out), 0);
  EXPECT_EQ(out, "-");

  // 5 is not a declared state either; the placeholder for an unknown state follows the language of
  // the set, "-" in English and this text in Chinese.
  CFunCodeInterface chinese;
  ASSERT_EQ(def.Load(chinese, "Servo", testsupport::kChinese), 1);
  chinese.GetMonitorParPtr()->runStatus.code->SetCurValue(5);
  EXPECT_EQ(chinese.GetDevRunStatus(out), 0);
  EXPECT_EQ(out, QString::fromUtf8("无"));
}

TEST(StatusParse, EntriesTheDefinitionLeavesOutReadAsNoState) {
  DefinitionFixture def(kStatusGroups);
  CFunCodeInterface set;
  ASSERT_EQ(def.Load(set), 1);  // no special file at all
  tagMonitorControl& m = *set.GetMonitorParPtr();
  // The cast gives the braced list one element type: runStatus has a type derived from
  // tagStatusEntry, and the list cannot be deduced from mixed pointer types.
  for (const tagStatusEntry* e : {static_cast<tagStatusEntry*>(&m.runStatus), &m.fault, &m.faultSub}) {
    ASSERT_NE(e->code, nullptr);  // every entry has its code once a set is loaded
    EXPECT_FALSE(e->present);
  }
  ASSERT_NE(m.statusWord.code, nullptr);
  m.fault.code->SetCurValue(0x12);  // whatever the register holds: the entry has no field
  m.runStatus.code->SetCurValue(1);
  QString out;
  EXPECT_EQ(set.GetErrorStatus(out), 0);
  EXPECT_EQ(out, "No Error");
  EXPECT_EQ(set.GetDevRunStatus(out), 0);
  EXPECT_EQ(out, "-");
}

TEST(StatusParse, WithoutALoadedSetTextsStayAsTheyWere) {
  DefinitionFixture def(kStatusGroups);
  QFile::remove(def.Folder() + "FunCodeInf_LanEng.xml");
  CFunCodeInterface set;
  ASSERT_EQ(def.Load(set), 0);  // the load stops before the special file
  // After a failed load the entries have no codes, so both text methods must return before they
  // use one.
  EXPECT_EQ(set.GetMonitorParPtr()->fault.code, nullptr);
  // The preset text shows whether the methods write to it. A loaded set without a special file
  // gives "No Error" and "-" instead, as the test above expects.
  QString out = "kept";
  EXPECT_EQ(set.GetErrorStatus(out), 0);
  EXPECT_EQ(set.GetDevRunStatus(out), 0);
  EXPECT_EQ(out, "kept");
}

}  // namespace
