// CFunCodeInterface and the loading of a parameter set: lookups, the first
// and last code rules, list changes, languages, suffix-file links, file names
// and broken definitions.
#include <gtest/gtest.h>

#include "definitionfiles.h"
#include "fixture.h"

using testsupport::DefinitionFixture;
using testsupport::LogCapture;

namespace {

// Six codes in three groups, which load as indices 0 to 5: H01-00, H02-00, H02-03, H02-07, H03-00,
// H03-01. Addresses mirror the numbers (H02-07 is at 0x0207), and the gaps inside H02 leave room
// for the insertion cases. Many tests below count on this size and order, so a change here shifts
// their expected counts and positions.
const char kThreeGroups[] = R"(
  <Group number="H01"><Code number="H01-00" address="0x0100"/></Group>
  <Group number="H02">
    <Code number="H02-00" address="0x0200"/>
    <Code number="H02-03" address="0x0203"/>
    <Code number="H02-07" address="0x0207"/>
  </Group>
  <Group number="H03"><Code number="H03-00" address="0x0300"/><Code number="H03-01" address="0x0301"/></Group>)";

// Flattens the set into its code numbers in index order, so a number held twice appears twice. The
// pointer is used unchecked because i stays below the count; the cast bridges the unsigned count
// and the signed index parameter.
QStringList Numbers(CFunCodeInterface& set) {
  QStringList out;
  for (unsigned i = 0; i < set.GetFunCodeCount(); ++i) out << set.GetFunCodePtrByIndex(static_cast<int>(i))->number;
  return out;
}

// Before InitFunCode the getters give null, not empty lists, and the operations return 0. A set
// whose load failed behaves differently: its lists exist but are empty, as the language index test
// shows.
TEST(FunCodeInterface, WithoutASetEverythingIsEmpty) {
  CFunCodeInterface set;
  EXPECT_EQ(set.CheckFCodeClassVoidVisiable(), 0);
  EXPECT_EQ(set.GetFunCodeCount(), 0u);
  EXPECT_EQ(set.GetFunCodeVectorPtr(), nullptr);
  EXPECT_EQ(set.GetFunCodePtrByNum("H02-00"), nullptr);
  EXPECT_EQ(set.CreateFunCodePtrByAddr(0x200, 16), nullptr);
  EXPECT_EQ(set.GetDITermsListPtr(), nullptr);
  EXPECT_EQ(set.GetOscParInfoPtr(), nullptr);
  EXPECT_EQ(set.GetMonitorParPtr(), nullptr);
  EXPECT_EQ(set.GetRPDOGroup(), nullptr);
  EXPECT_EQ(set.GetDevMonitorPar(), nullptr);
  EXPECT_EQ(set.GetTuneFCode(), nullptr);
  EXPECT_EQ(set.GetOscAppFunCodePtr(), nullptr);
  EXPECT_EQ(set.ParseTermsState(), 0);
  EXPECT_EQ(set.AddFunCode(nullptr), 0);
  EXPECT_EQ(set.ChangeLanguage(1), 0);
  // The text starts with a marker so that a write to the output parameter would show up even
  // though the call returns 0.
  QString text = "kept";
  EXPECT_EQ(set.GetErrorStatus(text), 0);
  EXPECT_EQ(text, "kept");
}

// The language table is set and read through static functions, so it belongs to no single set. An
// empty or null table is refused with 0. InstallLanguages then provides the two entries whose
// positions serve as the language index when loading.
TEST(FunCodeInterface, LanguageTable) {
  const std::vector<tagLanInfo> empty;
  EXPECT_EQ(CFunCodeInterface::SetLanInfoForFCode(&empty), 0);
  EXPECT_EQ(CFunCodeInterface::SetLanInfoForFCode(nullptr), 0);
  testsupport::InstallLanguages();
  ASSERT_EQ(CFunCodeInterface::GetLanInfoForFCode().size(), 2u);
  EXPECT_EQ(CFunCodeInterface::GetLanInfoForFCode()[1].fileName, "LanEng.xml");
}

// The installed table has two entries, so 2 is the first index past its end and -1 lies before its
// start. Both must be rejected before a file name is taken from the table.
TEST(FunCodeInterface, LanguageOutsideTheTableLoadsNothing) {
  DefinitionFixture def(kThreeGroups);
  for (int index : {2, -1}) {
    // Created anew in each pass, so the check for exactly one error counts the messages of one
    // load and not the sum of both.
    LogCapture log;
    CFunCodeInterface set;
    EXPECT_EQ(def.Load(set, "Servo", index), 0);
    // This returns 1 after a failed load: it tells that a set exists, not that it holds codes.
    // Callers need the result of InitFunCode or the code count to detect failure.
    EXPECT_EQ(set.CheckFCodeClassVoidVisiable(), 1);
    EXPECT_EQ(set.GetFunCodeCount(), 0u);
    EXPECT_EQ(set.GetFunCodeVectorPtr(), nullptr);
    EXPECT_NE(set.GetDITermsListPtr(), nullptr);  // a set exists, with empty lists
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_TRUE(log.Errors()[0].contains("no language chosen"));
  }
}

// Indices run through the groups in file order without restarting, so index 1 is the first code of
// H02, right after the single code of H01. Unknown numbers, addresses and indices give null or 0.
TEST(FunCodeInterface, LookupsByIndexNumberAndAddress) {
  DefinitionFixture def(kThreeGroups);
  CFunCodeInterface set;
  ASSERT_EQ(def.Load(set), 1);
  ASSERT_EQ(set.GetFunCodeCount(), 6u);
  ASSERT_NE(set.GetFunCodeVectorPtr(), nullptr);
  EXPECT_EQ(set.GetFunCodePtrByIndex(1)->number, "H02-00");
  // Index 6 equals the count and is therefore the first invalid one; -1 checks the lower bound.
  EXPECT_EQ(set.GetFunCodePtrByIndex(6), nullptr);
  EXPECT_EQ(set.GetFunCodePtrByIndex(-1), nullptr);
  EXPECT_EQ(set.GetFunCodePtrByNum("H02-03")->regAddr, 0x203u);
  EXPECT_EQ(set.GetFunCodePtrByNum("h02-00"), nullptr);  // case-sensitive
  EXPECT_EQ(set.GetFunCodePtrByNum("H02-00 "), nullptr);
  EXPECT_EQ(set.GetFunCodePtrByAddr(0x207)->number, "H02-07");
  EXPECT_EQ(set.GetFunCodePtrByAddr(0x208), nullptr);
  unsigned address = 0;
  EXPECT_EQ(set.GetFunCodeAddrByNum("H03-01", &address), 1);
  EXPECT_EQ(address, 0x301u);
  EXPECT_EQ(set.GetFunCodeAddrByNum("H09-09", &address), 0);
  EXPECT_EQ(set.GetFunCodeOptionByNum("H09-09"), nullptr);
  // H03-01 declares no options and still gets a non-null result. Null here means that the number
  // is unknown, not that the code has no options.
  EXPECT_NE(set.GetFunCodeOptionByNum("H03-01"), nullptr);
}

TEST(FunCodeInterface, BareCodesForUnknownAddresses) {
  DefinitionFixture def(kThreeGroups);
  CFunCodeInterface set;
  ASSERT_EQ(def.Load(set), 1);
  // The address belongs to a loaded code, so that very object comes back and no bare code is made,
  // whatever width the caller passes.
  EXPECT_EQ(set.CreateFunCodePtrByAddr(0x203, 32), set.GetFunCodePtrByNum("H02-03"));
  CFunCode* a = set.CreateFunCodePtrByAddr(0xA301, 32);
  // Asking again for the same unknown address makes a second object. Changes made through one
  // pointer are therefore not seen through the other.
  CFunCode* b = set.CreateFunCodePtrByAddr(0xA301, 32);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->regAddr, 0xA301u);
  EXPECT_EQ(a->width, 32);
  EXPECT_EQ(set.GetFunCodePtrByAddr(0xA301), nullptr);  // bare codes are not found later
}

// The two list functions treat their argument differently: the group list replaces what was there,
// while the number list is appended to. Callers that reuse a list for numbers have to clear it
// first.
TEST(FunCodeInterface, GroupAndNumberLists) {
  DefinitionFixture def(kThreeGroups,
                        R"(<Group number="H02" name="Basic"><Code number="H02-00" name="Mode"/></Group>)");
  CFunCodeInterface set;
  ASSERT_EQ(def.Load(set), 1);
  // The old entry must be gone after the call, which shows that the list is cleared first.
  QStringList groups = {"old"};
  set.GetFunCodeGroupList(groups);
  // A label is the number, a space and the name. Groups without a name in the language file keep
  // the trailing space, as in "H01 ".
  EXPECT_EQ(groups, QStringList({"H01 ", "H02 Basic", "H03 "}));
  set.GetFunCodeGroupList(groups);
  EXPECT_EQ(groups.size(), 3);
  QStringList numbers;
  set.GetFunCodeNumList(numbers);
  set.GetFunCodeNumList(numbers);
  // Six codes appended twice make 12 entries; a list that was replaced would have 6.
  EXPECT_EQ(numbers.size(), 12);
  EXPECT_EQ(numbers[1], "H02-00 Mode");
}

// AddFunCode finds the place by group and number instead of appending. H02-05 goes between H02-03
// (index 2) and H02-07, so to 3; H02-09 closes its group at 4, before H03-00; the new group H05
// goes to the end at 6, and H00 goes to the front at 0.
TEST(FunCodeInterface, AddedCodesKeepGroupsInOrder) {
  const struct {
    const char* number;
    const char* group;
    int position;
  } cases[] = {
      {"H02-05", "H02", 3}, {"H02-09", "H02", 4}, {"H05-00", "H05", 6}, {"H02-00", "H02", 1}, {"H00-01", "H00", 0}};
  for (const auto& t : cases) {
    DefinitionFixture def(kThreeGroups);
    CFunCodeInterface set;
    ASSERT_EQ(def.Load(set), 1);
    CFunCode added;
    added.number = t.number;
    added.groupNumber = t.group;
    // No code in the definition uses this address, so the lookup by address further down can only
    // find the added code, even when its number H02-00 is already taken.
    added.regAddr = 0x9999;
    EXPECT_EQ(set.AddFunCode(&added), 1);
    ASSERT_EQ(set.GetFunCodeCount(), 7u);
    // indexOf reports the first match. For the duplicate H02-00 it gives 1 whether the new code
    // lands before or after the existing one, so their relative order is not fixed by this test.
    EXPECT_EQ(Numbers(set).indexOf(t.number), t.position) << t.number << ": " << Numbers(set).join(",").toStdString();
    EXPECT_NE(set.GetFunCodePtrByIndex(t.position), &added);  // the set keeps a copy
    EXPECT_EQ(set.GetFunCodePtrByAddr(0x9999)->number, t.number);
  }
}

TEST(FunCodeInterface, DeletedCodesLeaveTheListButStayValid) {
  DefinitionFixture def(kThreeGroups);
  CFunCodeInterface set;
  ASSERT_EQ(def.Load(set), 1);
  // Fetched before the deletion, because afterwards no lookup leads to the object any more.
  // Reading it later relies on the set taking the code out of its lists without destroying it,
  // which protects pointers held elsewhere.
  CFunCode* code = set.GetFunCodePtrByNum("H02-03");
  EXPECT_EQ(set.DeleteFunCode("H02-03"), 1);
  EXPECT_EQ(set.GetFunCodeCount(), 5u);
  EXPECT_EQ(set.GetFunCodePtrByNum("H02-03"), nullptr);
  EXPECT_EQ(set.GetFunCodePtrByAddr(0x203), nullptr);
  EXPECT_EQ(code->number, "H02-03");  // still a live object
  // The number is already gone from the list, so a second deletion finds nothing and returns 0.
  EXPECT_EQ(set.DeleteFunCode("H02-03"), 0);
}

// H0B-03 is defined twice, at 0x0B03 and 0x0B04. Lookup by number and the links to minimum and
// maximum codes take the first one, whereas terminal states and oscilloscope channels take the
// last. Using one shared lookup for both would change which register is read.
TEST(FunCodeInterface, FirstCodeWinsExceptForTerminalStatesAndChannels) {
  DefinitionFixture def(R"(
    <Group number="H0B">
      <Code number="H0B-03" address="0x0B03"/>
      <Code number="H0B-03" address="0x0B04"/>
      <Code number="H0B-10" address="0x0B0A" minCode="H0B-03" maxCode="H0B-03"/>
    </Group>)");
  def.Suffix("_SPECIAL.xml", R"(<Special>
    <TermsStatus><State number="H0B-03" kind="1"/></TermsStatus>
    <TermsFunStatus><State number="H0B-03" kind="1" function="1"/><State number="H0B-77" kind="1"/></TermsFunStatus>
    <Oscilloscope><Channel id="1" number="H0B-03"/><Channel id="2" number="H0B-99"/></Oscilloscope>
  </Special>)");
  CFunCodeInterface set;
  ASSERT_EQ(def.Load(set), 1);
  CFunCode* first = set.GetFunCodePtrByIndex(0);
  CFunCode* last = set.GetFunCodePtrByIndex(1);
  EXPECT_EQ(set.GetFunCodePtrByNum("H0B-03"), first);
  EXPECT_EQ(set.GetFunCodePtrByNum("H0B-10")->GetMinFCodePtr(), first);
  EXPECT_EQ(set.GetFunCodePtrByNum("H0B-10")->GetMaxFCodePtr(), first);
  EXPECT_EQ(set.GetTermsStatusListPtr()->at(0).code, last);
  EXPECT_EQ(set.GetTermsFunStatusListPtr()->at(0).code, last);
  // An entry that names an unknown code stays in its list with a null code instead of being
  // dropped, so users of these lists must check the pointer. The same holds for the channels
  // below.
  EXPECT_EQ(set.GetTermsFunStatusListPtr()->at(1).code, nullptr);
  EXPECT_EQ(set.GetOscParInfoPtr()->channels.at(0).code, last);
  EXPECT_EQ(set.GetOscParInfoPtr()->channels.at(1).code, nullptr);
}

// The definition supplies numbers and flags, the language file supplies names and option texts.
// The two are joined by code number and option value. The second code leaves most attributes out
// and shows the values that are used then.
TEST(FunCodeInterface, CodesTakeDefinitionAndTexts) {
  DefinitionFixture def(R"(
    <Group number="H05" value="7">
      <Code number="H05-05" address="0x0505" signed="1" change="1" attribute="2" min="-9999" max="9999" default="-50"
            decimals="1" unit="mm" display="1" radix="1" parse="1" access="2" flag="1" range="custom">
        <Option value="0"/><Option value="1" kind="1"><Option value="3"/></Option>
      </Code>
      <Code number="H05-06" address="0x0506" change="7" attribute="9"/>
    </Group>)",
                        R"(<Group number="H05" name="Position"><Code number="H05-05" name="Step" remark="note">
                             <Option value="1" text="one"><Option value="3" text="three"/></Option></Code></Group>)");
  CFunCodeInterface set;
  ASSERT_EQ(def.Load(set), 1);
  const CFunCode* c = set.GetFunCodePtrByNum("H05-05");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->name, "Step");
  EXPECT_EQ(c->groupNumber, "H05");
  EXPECT_EQ(c->groupName, "Position");
  EXPECT_EQ(c->remark, "note");
  EXPECT_EQ(c->signedFlag, 1);
  EXPECT_EQ(c->changeAttr, 1);
  EXPECT_EQ(c->changeAttrText, LanText(357));
  EXPECT_EQ(c->attributeText, LanText(898));
  EXPECT_EQ(c->minimum, -9999);
  EXPECT_EQ(c->defaultValue, -50);
  // The default is shown as the plain stored number: with one decimal place it is still "-50", not
  // "-5.0".
  EXPECT_EQ(c->defaultText, "-50");
  // The larger of -50 and -9999 is -50, stored as 65536 - 50 = 65486, or 0xFFCE. The current value
  // is kept as a raw unsigned register value, so a signed code has to be converted before it is
  // compared with its limits.
  EXPECT_EQ(c->curValue, 0x10000u - 50);  // larger of default and minimum, 16-bit two's complement
  EXPECT_EQ(c->amendValue, c->curValue);
  EXPECT_EQ(c->decimals, 1);
  EXPECT_EQ(c->unit, "mm");
  EXPECT_EQ(c->accessLevel, 2);
  EXPECT_EQ(c->noticeFlag, 1);
  // A range given in the definition is taken over as written and not built from minimum and
  // maximum.
  EXPECT_EQ(c->rangeText, "custom");
  EXPECT_EQ(c->groupValue, 7);
  EXPECT_EQ(c->axisViewNumber, "H05-05");
  ASSERT_EQ(c->options.size(), 2u);
  // The language file has no text for option 0, so the option is kept with an empty text. Inner
  // options are matched within their parent: value 3 gets its text from the entry nested under
  // value 1.
  EXPECT_EQ(c->options[0].text, "");
  EXPECT_EQ(c->options[1].text, "one");
  EXPECT_EQ(c->options[1].kind, 1);
  EXPECT_EQ(c->options[1].subOptions.at(0).text, "three");
  const CFunCode* other = set.GetFunCodePtrByNum("H05-06");
  // Values without a known text fall back differently: change 7 gives an empty string, attribute 9
  // gives " - ".
  EXPECT_EQ(other->changeAttrText, "");
  EXPECT_EQ(other->attributeText, " - ");
  EXPECT_EQ(other->defaultText, "-");  // no default given
  EXPECT_EQ(other->maximum, 65535);    // the natural range of an unsigned 16-bit code
}

// Codes above the limit are left out at load time, not merely hidden. With limit 2 the code with
// access 3 is missing from the set, while the one without an access attribute stays; FCLimitAll
// keeps both.
TEST(FunCodeInterface, AccessLevelLimitsTheCodes) {
  DefinitionFixture def(R"(<Group number="H00"><Code number="H00-00" address="0"/>
                           <Code number="H00-01" address="1" access="3"/></Group>)");
  CFunCodeInterface all, limited;
  ASSERT_EQ(all.InitFunCode(def.MainFile(), "", "", 1, testsupport::kEnglish, FCLimitAll), 1);
  ASSERT_EQ(limited.InitFunCode(def.MainFile(), "", "", 1, testsupport::kEnglish, static_cast<EnumFCLimitType>(2)), 1);
  EXPECT_EQ(all.GetFunCodeCount(), 2u);
  EXPECT_EQ(limited.GetFunCodeCount(), 1u);
}

// A language change rewrites the texts inside the existing code objects. The pointer c is fetched
// once and shows the new name, group, option text and unit after each switch, so pointers held by
// callers stay usable.
TEST(FunCodeInterface, ChangeLanguageRewritesTexts) {
  DefinitionFixture def(
      R"(<Group number="H02"><Code number="H02-00" address="0x200"><Option value="0"/></Code></Group>)",
      R"(<Group number="H02" name="Basic"><Code number="H02-00" name="Mode"><Option value="0" text="Speed"/></Code></Group>)");
  def.Write("FunCodeInf_LanChs.xml", R"(<FunCodeText><Group number="H02" name="基本"><Code number="H02-00" name="模式">
                                         <Option value="0" text="速度"/></Code></Group></FunCodeText>)");
  // The override here only names the code; the unit text itself comes from the language variant of
  // the same suffix file.
  def.Suffix("_SPECIAL.xml", R"(<Special><UnitOverrides><Unit number="H02-00"/></UnitOverrides></Special>)");
  def.Suffix("_SPECIAL_LanChs.xml", R"(<SpecialText><UnitOverrides><Unit number="H02-00" unit="秒"/></UnitOverrides>
                                         <Faults><Fault code="7" name="过流"/></Faults></SpecialText>)");
  CFunCodeInterface set;
  // The load succeeds although there is no English special file. Its absence shows up as missing
  // fault texts, which is why the error lookup gives null below.
  ASSERT_EQ(def.Load(set), 1);
  const CFunCode* c = set.GetFunCodePtrByNum("H02-00");
  EXPECT_EQ(c->name, "Mode");
  EXPECT_EQ(set.GetErrorInfo(7), nullptr);
  EXPECT_EQ(set.ChangeLanguage(testsupport::kChinese), 1);
  EXPECT_EQ(c->name, QString::fromUtf8("模式"));
  EXPECT_EQ(c->groupName, QString::fromUtf8("基本"));
  EXPECT_EQ(c->options.at(0).text, QString::fromUtf8("速度"));
  EXPECT_EQ(c->unit, QString::fromUtf8("秒"));
  ASSERT_NE(set.GetErrorInfo(7), nullptr);
  EXPECT_EQ(set.GetErrorInfo(7)->name, QString::fromUtf8("过流"));
  // A result of 0 does not mean that nothing changed: the main English texts were applied before
  // the call reported the missing special file, as the name below proves. Callers should not
  // assume the old language is still in place.
  EXPECT_EQ(set.ChangeLanguage(testsupport::kEnglish), 0);  // no English special file
  EXPECT_EQ(c->name, "Mode");
}

// In a link, the position of the matching Case picks the Text of the same position for every
// affected code. With the selector H05-30 at 1, the second Case matches and H05-05 gets its second
// text, "mm".
TEST(FunCodeInterface, SelectorLinks) {
  DefinitionFixture def(R"(<Group number="H05">
      <Code number="H05-30" address="0x51E"/>
      <Code number="H05-05" address="0x505" min="0" max="1000"/>
      <Code number="H01-10" address="0x10A"/>
      <Code number="H0B-24" address="0xB18" min="0" max="500"/>
    </Group>)");
  def.Suffix("_DYNAMIC.xml", R"(<Dynamic>
      <Link kind="1" selector="H05-30"><Case value="0"/><Case value="1"/>
        <Affect number="H05-05" kind="1"><Text>p</Text><Text>mm</Text></Affect>
        <Affect number="H05-05" kind="1"><Text>second</Text><Text>entry</Text></Affect>
        <Affect number="H05-30" kind="1"><Text>x</Text><Text>y</Text></Affect></Link>
      <Link kind="0" selector="H01-10"><Case value="0"/><Case value="1"/><Case value="2"/>
        <Affect number="H0B-24" kind="0"><Text>1</Text><Text>0.01</Text><Text>0.1</Text></Affect></Link>
    </Dynamic>)");
  CFunCodeInterface set;
  ASSERT_EQ(def.Load(set), 1);  // load argument 1
  CFunCode* selector = set.GetFunCodePtrByNum("H05-30");
  CFunCode* affected = set.GetFunCodePtrByNum("H05-05");
  // Taken by reference because selectorLink points at an element of this very vector; a copy would
  // have other addresses. For the same reason, growing or reordering the vector after linking
  // would leave those pointers invalid.
  std::vector<tagVariableFCode>& links = *set.GetVariableFCodePtr();
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].selector, selector);
  EXPECT_EQ(selector->selectorFlag, 1);
  EXPECT_EQ(selector->selectorLink, &links[0]);
  EXPECT_EQ(links[0].entries[0].code, affected);
  EXPECT_EQ(links[0].entries[1].code, nullptr);  // only the first entry of a number is linked
  EXPECT_EQ(links[0].entries[2].code, nullptr);  // a link's own selector is not one of its entries
  // Kind 0, values 0, 1, 2 and load argument 1: column 1.
  EXPECT_EQ(set.GetFunCodePtrByNum("H0B-24")->decimals, 2);
  // Column 1 of the kind 0 link holds the factor 0.01. It gives two decimals, and the raw limits 0
  // and 500 are shown as 0.00 and 5.00.
  EXPECT_EQ(set.GetFunCodePtrByNum("H0B-24")->rangeText, "0.00~5.00");
  // Setting the amend value is enough to update the affected code; no further call is needed
  // before the unit is read.
  selector->SetAmendValue(1);
  EXPECT_EQ(affected->unit, "mm");
  selector->SetCurValue(0);
  // After a change of the current value the test applies the links through this call. Value 0
  // matches the first Case, so the unit becomes the first text, "p".
  set.ModifyFunCodeAttri();
  EXPECT_EQ(affected->unit, "p");
}

// Home page codes, PDO maps and application entries come from separate suffix files. Addresses
// there may be decimal or hexadecimal: 8960 is 0x2300, the address of P3-00.
TEST(FunCodeInterface, HomePagePdoAndApplicationLists) {
  DefinitionFixture def(R"(<Group number="P3"><Code number="P3-00" address="0x2300"/></Group>)");
  def.Suffix("_IMainFace.xml", R"(<MainFace>
      <Monitor><Code name="Speed" address="0x0B00" signed="1" decimals="1" unit="rpm" parse="1">
        <Option value="0" text="zero"><Option value="9" text="dropped"/></Option></Code></Monitor>
      <Control><Code name="Run" address="4096" width="32" default="5"/></Control></MainFace>)");
  def.Suffix("_DPFuntion.xml", R"(<DPFunction>
      <RxCodes><Code number="P3-00" address="8960"/></RxCodes>
      <TxCodes><Code number="U0-00" address="12288"/><Code number="U0-01" address="12289"/></TxCodes>
      <RxPDO><Group key="1"><Entry key="0" number1="P3-00" address1="8960" number2="P3-01" address2="8961"/>
                            <Entry key="0" number1="P3-02" address1="8962"/></Group>
             <Group key="2"><Entry key="5" number1="P3-05" address1="8965"/></Group>
             <Group key="2"><Entry key="6" number1="P3-06" address1="8966"/></Group></RxPDO>
    </DPFunction>)");
  def.Suffix("_APP.xml",
             R"(<IndustryApp><Code number="P3-00" app="3" value="1"/><Code number="P9-99"/></IndustryApp>)");
  CFunCodeInterface set;
  ASSERT_EQ(def.Load(set), 1);
  const std::vector<CFunCode>& monitor = *set.GetDevMonitorPar();
  ASSERT_EQ(monitor.size(), 1u);
  EXPECT_EQ(monitor[0].regAddr, 0x0B00u);
  // The remark of a home page code holds its address as the file spells it.
  EXPECT_EQ(monitor[0].remark, "0x0B00");
  EXPECT_EQ(monitor[0].decimals, 1);
  ASSERT_EQ(monitor[0].options.size(), 1u);
  EXPECT_EQ(monitor[0].options[0].text, "zero");
  // Home page codes keep one level of options; the nested one is discarded, unlike in the main
  // definition, where inner options are loaded.
  EXPECT_TRUE(monitor[0].options[0].subOptions.empty());
  const std::vector<CFunCode>& control = *set.GetDevControlPar();
  ASSERT_EQ(control.size(), 1u);
  EXPECT_EQ(control[0].regAddr, 4096u);
  EXPECT_EQ(control[0].amendValue, 5u);
  EXPECT_EQ(set.GetRPParamGrid()->size(), 1u);
  EXPECT_EQ(set.GetTPParamGrid()->at(1)->regAddr, 12289u);
  const PDOGroupMap& rx = *set.GetRPDOGroup();
  ASSERT_EQ(rx.size(), 2u);
  // Both entries of group 1 have key 0, so one remains. Duplicate keys are not an error: the last
  // one wins, for entries as well as for whole groups, and groups with the same key are not
  // merged.
  ASSERT_EQ(rx.at(1).size(), 1u);
  EXPECT_EQ(rx.at(1).at(0).mapCode->number, "P3-02");  // a later entry of the same key replaces it
  EXPECT_EQ(rx.at(2).count(5), 0u);                    // so does a later group
  EXPECT_EQ(rx.at(2).at(6).mapCode->regAddr, 8966u);
  // The file has no TxPDO section, and the result is an empty map rather than null.
  EXPECT_TRUE(set.GetTPDOGroup()->empty());
  const std::vector<tagIndustryAppFCode>& apps = *set.GetIndustryAppPtr();
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0].code, set.GetFunCodePtrByNum("P3-00"));
  EXPECT_EQ(apps[0].appId, 3);
  // P9-99 is not in the definition; its application entry is kept with a null code, so the pointer
  // must be checked before use.
  EXPECT_EQ(apps[1].code, nullptr);
}

// A fault anywhere in the main definition rejects the whole file: the load returns 0, no code
// remains, and the log names both the file and the reason.
TEST(FunCodeInterface, BrokenDefinitionsGiveAnEmptySetAndAClearError) {
  // Each row gives a label for failure messages, the complete main file and a fragment of the
  // expected error. The values sit just outside what is accepted or far beyond it: 0x100000000 is
  // one more than the largest 32-bit number, and the deep options reach a fourth level.
  const struct {
    const char* what;
    const char* main;
    const char* error;
  } cases[] = {
      {"truncated", "<FunCodeInf><Group number=\"H00\"><Code number=\"H00-00\" addr", "not well-formed"},
      {"not a definition", "<FunCodeText/>", "is not a <FunCodeInf> file"},
      {"bad number",
       "<FunCodeInf><Group number=\"H00\"><Code number=\"H00-00\" address=\"0x1\" min=\"ten\"/></Group></FunCodeInf>",
       "min=\"ten\" is not a 32-bit signed number"},
      {"bad width",
       "<FunCodeInf><Group number=\"H00\"><Code number=\"H00-00\" address=\"1\" width=\"24\"/></Group></FunCodeInf>",
       "width 24"},
      {"no address", "<FunCodeInf><Group number=\"H00\"><Code number=\"H00-00\"/></Group></FunCodeInf>",
       "address is missing"},
      {"address too large",
       "<FunCodeInf><Group number=\"H00\"><Code number=\"H00-00\" address=\"0x100000000\"/></Group></FunCodeInf>",
       "not a 32-bit unsigned number"},
      {"decimals",
       "<FunCodeInf><Group number=\"H00\"><Code number=\"H00-00\" address=\"1\" decimals=\"40\"/></Group></FunCodeInf>",
       "decimals 40"},
      {"deep options",
       "<FunCodeInf><Group number=\"H00\"><Code number=\"H00-00\" address=\"1\"><Option value=\"1\"><Option "
       "value=\"1\">"
       "<Option value=\"1\"><Option value=\"1\"/></Option></Option></Option></Code></Group></FunCodeInf>",
       "nested deeper"},
      {"empty file", "", "not well-formed"},
  };
  for (const auto& t : cases) {
    LogCapture log;
    // These cases work without DefinitionFixture, since they need control over the whole file
    // including its root element, so the test installs the language table itself.
    testsupport::InstallLanguages();
    QTemporaryDir dir;
    const QString main = testsupport::WriteFile(dir.filePath("FunCodeInf.xml"), t.main);
    // A valid, empty language file makes sure that the failure comes from the main file.
    testsupport::WriteFile(dir.filePath("FunCodeInf_LanEng.xml"), "<FunCodeText/>");
    CFunCodeInterface set;
    EXPECT_EQ(set.InitFunCode(main, "Servo", "", 1, testsupport::kEnglish, FCLimitAll), 0) << t.what;
    EXPECT_EQ(set.GetFunCodeCount(), 0u) << t.what;
    EXPECT_EQ(set.GetFunCodePtrByNum("H00-00"), nullptr) << t.what;
    const QStringList errors = log.Errors();
    ASSERT_FALSE(errors.isEmpty()) << t.what;
    EXPECT_TRUE(errors.join("\n").contains(t.error)) << t.what << ": " << errors.join("\n").toStdString();
    EXPECT_TRUE(errors.join("\n").contains("FunCodeInf.xml")) << t.what;
  }
}

// The main file and the file of the chosen language are both required. If either is missing or
// unreadable, the load returns 0 and leaves no codes, even when the other one is fine.
TEST(FunCodeInterface, MissingMainOrLanguageFile) {
  {
    LogCapture log;
    testsupport::InstallLanguages();
    CFunCodeInterface set;
    EXPECT_EQ(set.InitFunCode("/nonexistent/FuncCodeInf 1.0/FunCodeInf.xml", "", "", 1, 1, FCLimitAll), 0);
    EXPECT_TRUE(log.Errors().join("").contains("cannot be read"));
  }
  {
    LogCapture log;
    DefinitionFixture def(kThreeGroups);
    // The fixture has already written this file, so it has to be removed to get an intact
    // definition without its texts.
    QFile::remove(def.Folder() + "FunCodeInf_LanEng.xml");
    CFunCodeInterface set;
    EXPECT_EQ(def.Load(set), 0);
    EXPECT_EQ(set.GetFunCodeCount(), 0u);
    EXPECT_TRUE(log.Errors().join("").contains("FunCodeInf_LanEng.xml cannot be read"));
  }
  {
    LogCapture log;
    DefinitionFixture def(kThreeGroups);
    // Replaces the fixture's language file with one whose root element is not closed and whose
    // code has no number. Broken texts make the load fail just as a missing language file does.
    def.Write("FunCodeInf_LanEng.xml", "<FunCodeText><Group number=\"H02\"><Code name=\"no number\"/></Group>");
    CFunCodeInterface set;
    EXPECT_EQ(def.Load(set), 0);
    EXPECT_EQ(set.GetFunCodeCount(), 0u);
  }
}

// Suffix files are optional extras, so a broken one costs its own lists and an error message, but
// not the load: the result is still 1 with six codes. The affected getters return empty lists, not
// null.
TEST(FunCodeInterface, BrokenSuffixFilesLeaveTheirListsEmpty) {
  LogCapture log;
  DefinitionFixture def(kThreeGroups);
  // Two separate faults in one file: a state without its kind and a channel id that is no number.
  // Both are expected in the log, so the first must not end the reading of the other section.
  def.Suffix("_SPECIAL.xml", R"(<Special><TermsStatus><State number="H02-00"/></TermsStatus>
                                 <Oscilloscope><Channel id="x"/></Oscilloscope></Special>)");
  def.Suffix("_DYNAMIC.xml", "<Dynamic><Link kind=\"1\">");
  def.Suffix("_APP.xml", "<Special/>");
  CFunCodeInterface set;
  ASSERT_EQ(def.Load(set), 1);
  EXPECT_EQ(set.GetFunCodeCount(), 6u);
  EXPECT_TRUE(set.GetTermsStatusListPtr()->empty());
  EXPECT_TRUE(set.GetOscParInfoPtr()->channels.empty());
  EXPECT_TRUE(set.GetVariableFCodePtr()->empty());
  EXPECT_TRUE(set.GetIndustryAppPtr()->empty());
  const QString errors = log.Errors().join("\n");
  EXPECT_TRUE(errors.contains("attribute kind is missing")) << errors.toStdString();
  EXPECT_TRUE(errors.contains("id=\"x\"")) << errors.toStdString();
  EXPECT_TRUE(errors.contains("FunCodeInf_DYNAMIC.xml")) << errors.toStdString();
  EXPECT_TRUE(errors.contains("is not a <IndustryApp> file")) << errors.toStdString();
}

TEST(FunCodeInterface, HugeListsAreRefused) {
  QByteArray codes = "<Group number=\"H00\">";
  // The loop includes 65536 and so writes 65537 codes, one over the limit. Repeating the same
  // number does no harm, because duplicates are permitted; only the count leads to the refusal.
  for (int i = 0; i <= 65536; ++i) codes += "<Code number=\"H00-00\" address=\"1\"/>";
  codes += "</Group>";
  LogCapture log;
  DefinitionFixture def(codes.constData());
  CFunCodeInterface set;
  EXPECT_EQ(def.Load(set), 0);
  EXPECT_EQ(set.GetFunCodeCount(), 0u);
  EXPECT_TRUE(log.Errors().join("").contains("more than 65536 entries"));

  // A capture of its own, so the message about the file size cannot be confused with those of the
  // first load.
  LogCapture logOversize;
  DefinitionFixture big(kThreeGroups);
  QFile f(big.MainFile());
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  // Extends the file to 65 MiB, or 68157440 bytes, without writing that much data. The load has to
  // refuse it because of its size.
  ASSERT_TRUE(f.resize(65LL << 20));  // sparse: larger than any definition may be
  f.close();
  CFunCodeInterface bigSet;
  EXPECT_EQ(big.Load(bigSet), 0);
  EXPECT_TRUE(logOversize.Errors().join("").contains("larger than"));
}

// ---- file names and the oscilloscope application table -------------------------------------

TEST(DefinitionFiles, NamesAroundTheDefinitionFile) {
  EXPECT_EQ(definitionfiles::Base("C:\\A\\B\\FunCodeInf.xml"), "C:\\A\\B\\FunCodeInf");
  EXPECT_EQ(definitionfiles::Base("C:\\A\\B\\FunCodeInf.xml") + "_SPECIAL.xml", "C:\\A\\B\\FunCodeInf_SPECIAL.xml");
  // Without an extension the name stays whole. The dot in the folder name "FuncCodeInf 1.0" must
  // not be taken for the start of one, or the path would be cut inside the folder.
  EXPECT_EQ(definitionfiles::Base("dev/FuncCodeInf 1.0/FunCodeInf"), "dev/FuncCodeInf 1.0/FunCodeInf");
  EXPECT_EQ(definitionfiles::Base("FunCodeInf"), "FunCodeInf");
  // The table lies one level above the folder of the definition: both the file name and the folder
  // B are dropped. Backslashes and slashes count as separators alike.
  EXPECT_EQ(definitionfiles::OscAppConfigPath("C:\\A\\B\\FunCodeInf.xml"), "C:\\A\\OscAppConfig.cfg");
  EXPECT_EQ(definitionfiles::OscAppConfigPath("/d/Elehydraulic_ProductLine/QS7/FuncCodeInf 1.0/FunCodeInf.xml"),
            "/d/Elehydraulic_ProductLine/QS7/OscAppConfig.cfg");
  // Nothing is left above B, so the result is the bare file name, relative to the working
  // directory.
  EXPECT_EQ(definitionfiles::OscAppConfigPath("B\\FunCodeInf.xml"), "OscAppConfig.cfg");
}

// The file name from the language table is attached to the base name, or to the base name plus
// suffix, as in FunCodeInf_LanChs.xml and FunCodeInf_SPECIAL_LanChs.xml. Two sets loaded side by
// side keep their own languages, so the choice belongs to the set.
TEST(DefinitionFiles, LanguageFilesFollowTheLanguageFileName) {
  DefinitionFixture def(kThreeGroups, R"(<Group number="H01"><Code number="H01-00" name="English"/></Group>)");
  def.Write("FunCodeInf_LanChs.xml",
            R"(<FunCodeText><Group number="H01"><Code number="H01-00" name="中文"/></Group></FunCodeText>)");
  def.Suffix("_SPECIAL_LanEng.xml", R"(<SpecialText><Faults><Fault code="1" name="E"/></Faults></SpecialText>)");
  def.Suffix("_SPECIAL_LanChs.xml", R"(<SpecialText><Faults><Fault code="1" name="C"/></Faults></SpecialText>)");
  CFunCodeInterface eng, chs;
  ASSERT_EQ(def.Load(eng, "Servo", testsupport::kEnglish), 1);
  ASSERT_EQ(def.Load(chs, "Servo", testsupport::kChinese), 1);
  EXPECT_EQ(eng.GetFunCodePtrByNum("H01-00")->name, "English");
  EXPECT_EQ(chs.GetFunCodePtrByNum("H01-00")->name, QString::fromUtf8("中文"));
  EXPECT_EQ(eng.GetErrorInfo(1)->name, "E");
  EXPECT_EQ(chs.GetErrorInfo(1)->name, "C");
}

// The table is read as a stream of tokens separated by white space: four header words, then
// records of id, name, address and description. Line ends carry no meaning, so record 2 may
// continue on the next line. A backslash followed by n inside a description becomes a real line
// break.
TEST(DefinitionFiles, OscilloscopeApplicationTable) {
  LogCapture log;
  DefinitionFixture def(kThreeGroups);
  testsupport::WriteFile(def.NodeFolder() + "OscAppConfig.cfg",
                         "ID\tCode\tAddress\tDescription\r\n"
                         " 1 \tH32-00\t0x3200\tStart\\nstop\r\n"
                         "2  H32-01\n13056   a\\nb\r\n"
                         "3\tH32-02\n");  // an incomplete last record is left out
  CFunCodeInterface set;
  // The table is read during the load, so it has to be on disk in the folder above the definition
  // by now.
  ASSERT_EQ(def.Load(set), 1);
  const std::vector<tagOscAppConfig>& apps = *set.GetOscAppFunCodePtr();
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0].id, 1);
  EXPECT_EQ(apps[0].name, "H32-00");
  EXPECT_EQ(apps[0].code, 0x3200);
  EXPECT_EQ(apps[0].description, "Start\r\nstop");
  EXPECT_EQ(apps[1].code, 13056);
  EXPECT_EQ(apps[1].description, "a\r\nb");
  EXPECT_TRUE(log.Errors().join("").contains("incomplete"));

  // Starts with a stale entry to show that the output is cleared. A missing file counts as success
  // with an empty list, because the table is optional.
  std::vector<tagOscAppConfig> out{{9, "x", "y", 1}};
  EXPECT_TRUE(definitionfiles::ReadOscAppConfig(def.NodeFolder() + "missing.cfg", out));
  EXPECT_TRUE(out.empty());
  const QString gbk = testsupport::WriteFile(
      def.NodeFolder() + "gbk.cfg", QByteArray("h1 h2 h3 h4 7 H0B-00 0x0B00 ") + QByteArray("\xcb\xd9\xb6\xc8"));
  // Text that is encoded in GBK is converted to Unicode. The file also ends directly after the
  // description, which still completes the record.
  EXPECT_TRUE(definitionfiles::ReadOscAppConfig(gbk, out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].description, QString::fromUtf8("速度"));
  const QString longToken =
      testsupport::WriteFile(def.NodeFolder() + "long.cfg", "h h h h 1 " + QByteArray(600, 'x') + " 2 d");
  EXPECT_TRUE(definitionfiles::ReadOscAppConfig(longToken, out));
  ASSERT_EQ(out.size(), 1u);
  // The name of 600 characters is cut to 254, and the record is kept because the two tokens after
  // it supply the address and the description.
  EXPECT_EQ(out[0].name.size(), 254);
}

}  // namespace

namespace {

// Initialising a set again starts afresh instead of adding to it: the count is 1 and not 7, and
// numbers from the first definition are no longer found.
TEST(FunCodeInterface, ASecondInitReplacesTheSet) {
  DefinitionFixture first(kThreeGroups);
  DefinitionFixture second(R"(<Group number="P0"><Code number="P0-00" address="0x2000"/></Group>)");
  CFunCodeInterface set;
  ASSERT_EQ(first.Load(set), 1);
  EXPECT_EQ(set.GetFunCodeCount(), 6u);
  ASSERT_EQ(second.Load(set, "PX"), 1);
  EXPECT_EQ(set.GetFunCodeCount(), 1u);
  EXPECT_EQ(set.GetFunCodePtrByNum("H02-00"), nullptr);
  EXPECT_NE(set.GetFunCodePtrByNum("P0-00"), nullptr);
}

}  // namespace
