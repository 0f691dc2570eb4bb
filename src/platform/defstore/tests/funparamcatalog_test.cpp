// The queryer factory and the parameter-definition queryer over its XML files.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <string>

#include "defstore/funparamcatalog.h"
#include "testsupport.h"
#include "xmlfile.h"

using testsupport::LogCapture;
using testsupport::WriteFile;

namespace {

// Gives a test its own temporary directory, removed with all its files when the object goes out of
// scope. Tests declare it before the factory, so the queryers are destroyed while their files
// still exist.
class Files {
 public:
  QString Write(const char* name, const QByteArray& content) { return WriteFile(dir_.filePath(name), content); }
  QString Path(const char* name) const { return dir_.filePath(name); }

 private:
  QTemporaryDir dir_;
};

TEST(QueryerCreater, OwnsAndReleasesItsQueryers) {
  Files files;
  const QString path = files.Write("a.xml", "<FunCodeInf/>");
  IQueryerCreater factory;
  IFunParamCatalog* a = factory.CreateFunParamCatalog(path);
  IFunParamCatalog* b = factory.CreateFunParamCatalog(path);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->Kind(), QueryerKind::FunParam);
  EXPECT_EQ(factory.QueryerCount(), 2u);
  // Release takes the queryer out of its factory's count, so a must not be used afterwards; b
  // stays until CleaseDefStore drops all that remain.
  a->Release();
  EXPECT_EQ(factory.QueryerCount(), 1u);
  factory.CleaseDefStore();
  EXPECT_EQ(factory.QueryerCount(), 0u);
  // Queryers left alive go with their factory (a leak here would fail under the sanitizers).
  IQueryerCreater scoped;
  EXPECT_NE(scoped.CreateFunParamCatalog(path), nullptr);
}

// A missing file and a faulty one both give nullptr. The log is what tells them apart: here it
// stays empty, while in the next test each faulty file adds one error.
TEST(QueryerCreater, MissingFileIsNotAnError) {
  LogCapture log;
  IQueryerCreater factory;
  EXPECT_EQ(factory.CreateFunParamCatalog("/nonexistent/FunCodeInf_APP.xml"), nullptr);
  EXPECT_EQ(factory.QueryerCount(), 0u);
  EXPECT_TRUE(log.Errors().isEmpty());
}

TEST(QueryerCreater, UnreadableFilesAreErrors) {
  Files files;
  // An empty file is not well-formed, but a lone XML declaration is faulted only for its missing
  // root element, hence the different message.
  const struct {
    const char* content;
    const char* error;
  } cases[] = {{"<FunCodeInf><Group>", "not well-formed"},
               {"", "not well-formed"},
               {"<?xml version=\"1.0\"?>", "No document element"},
               {"<a></b>", "not well-formed"}};
  // Both log and factory are new for each case, so the count of 1 belongs to that case alone,
  // although every text is written to the same bad.xml.
  for (const auto& t : cases) {
    LogCapture log;
    IQueryerCreater factory;
    const QString path = files.Write("bad.xml", t.content);
    EXPECT_EQ(factory.CreateFunParamCatalog(path), nullptr) << t.content;
    ASSERT_EQ(log.Errors().size(), 1) << t.content;
    EXPECT_TRUE(log.Errors()[0].contains(t.error)) << log.Errors()[0].toStdString();
    EXPECT_TRUE(log.Errors()[0].contains("bad.xml"));
  }
}

TEST(FunParamCatalog, BackslashPathsAreResolved) {
  Files files;
  files.Write("sub dir/FunCodeInf.xml",
              "<FunCodeInf><Group number=\"H00\"><Code number=\"H00-00\" address=\"0\"/></Group></FunCodeInf>");
  IQueryerCreater factory;
  QString path = files.Path("sub dir/FunCodeInf.xml");
  path.replace('/', '\\');
  IFunParamCatalog* q = factory.CreateFunParamCatalog(path);
  ASSERT_NE(q, nullptr);
  std::vector<tagFCodeGroup> groups;
  EXPECT_EQ(q->GetFunCodeGroups(&groups, FCLimitAll), 1);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].codes.at(0).groupNumber, "H00");
}

// A Special file serves some getters and not others. The three meant for other kinds return 0,
// leave the caller's list as it was and log one error each. A section that is merely absent also
// returns 0 but logs nothing.
TEST(FunParamCatalog, OperationsOfAnotherFileKindLeaveRecordsAlone) {
  Files files;
  const QString special = files.Write("s.xml", "<Special><Versions><Version number=\"H01-00\"/></Versions></Special>");
  LogCapture log;
  IQueryerCreater factory;
  IFunParamCatalog* q = factory.CreateFunParamCatalog(special);
  ASSERT_NE(q, nullptr);
  // The output is filled beforehand with one group of two blank codes, so a getter that cleared it
  // before refusing would show.
  std::vector<tagFCodeGroup> groups(1);
  groups[0].codes.resize(2);
  EXPECT_EQ(q->GetFunCodeGroups(&groups, FCLimitAll), 0);
  EXPECT_EQ(groups[0].codes.size(), 2u);
  EXPECT_EQ(q->GetLanguageTexts(&groups), 0);
  std::vector<tagVariableFCode> links(3);
  EXPECT_EQ(q->GetVariableFCodes(&links), 0);
  EXPECT_EQ(links.size(), 3u);
  EXPECT_EQ(log.Errors().size(), 3);
  // Sections the file does not have: nothing read, no error.
  tagOscParInfo osc;
  osc.triggers.resize(1);
  EXPECT_EQ(q->GetOscParInfo(&osc), 0);
  EXPECT_EQ(osc.triggers.size(), 1u);
  std::vector<tagDeviceVersion> versions;
  EXPECT_EQ(q->GetDeviceVersions(&versions), 1);
  EXPECT_EQ(versions.size(), 1u);
  EXPECT_EQ(log.Errors().size(), 3);
  EXPECT_EQ(q->GetFunCodeGroups(nullptr, FCLimitAll), 0);
}

TEST(FunParamCatalog, LanguageTextsMatchByNumberAndValue) {
  Files files;
  IQueryerCreater factory;
  // H01-00 is defined twice, at addresses 1 and 2, and the first has an option 5 with a nested
  // option 1. H02-00 carries its own name, which stays because the text file has no group H02.
  IFunParamCatalog* main = factory.CreateFunParamCatalog(files.Write("m.xml", R"(<FunCodeInf>
      <Group number="H01"><Code number="H01-00" address="1"><Option value="5"><Option value="1"/></Option></Code>
                          <Code number="H01-00" address="2"/></Group>
      <Group number="H02"><Code number="H02-00" address="3" name="fallback"/></Group></FunCodeInf>)"));
  ASSERT_NE(main, nullptr);
  std::vector<tagFCodeGroup> groups;
  ASSERT_EQ(main->GetFunCodeGroups(&groups, FCLimitAll), 1);
  // Option 6 and code H09-00 have no counterpart in the loaded groups. Entries like these do not
  // make the call fail, and option 6 is not added to the list.
  IFunParamCatalog* texts = factory.CreateFunParamCatalog(files.Write("t.xml", R"(<FunCodeText>
      <Group number="H01" name="First">
        <Code number="H01-00" name="Both" remark="r"><Option value="5" text="five"><Option value="1" text="one"/></Option>
                                                     <Option value="6" text="not defined"/></Code>
        <Code number="H09-00" name="unknown"/></Group></FunCodeText>)"));
  ASSERT_NE(texts, nullptr);
  ASSERT_EQ(texts->GetLanguageTexts(&groups), 1);
  EXPECT_EQ(groups[0].codes[0].name, "Both");
  EXPECT_EQ(groups[0].codes[1].name, "Both");  // every code of the number
  EXPECT_EQ(groups[0].codes[0].groupName, "First");
  EXPECT_EQ(groups[0].codes[0].remark, "r");
  EXPECT_EQ(groups[0].codes[0].options.at(0).text, "five");
  EXPECT_EQ(groups[0].codes[0].options.at(0).subOptions.at(0).text, "one");
  EXPECT_EQ(groups[0].codes[0].options.size(), 1u);
  EXPECT_EQ(groups[1].codes[0].name, "fallback");

  // The fault, a code without a number, comes after valid entries that would change the texts of
  // H01. A reader that wrote as it went would already have put the new wording into the groups by
  // then, so the file has to be checked to its end before the first write.
  IFunParamCatalog* broken = factory.CreateFunParamCatalog(files.Write("b.xml", R"(<FunCodeText>
      <Group number="H01" name="Changed"><Code number="H01-00" name="Changed" remark="x">
        <Option value="5" text="changed"><Option value="1" text="changed"/></Option></Code>
        <Code name="no number"/></Group></FunCodeText>)"));
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->GetLanguageTexts(&groups), 0);
  EXPECT_EQ(groups[0].codes[0].name, "Both");  // nothing of a faulty file is applied
  EXPECT_EQ(groups[0].codes[1].name, "Both");
  EXPECT_EQ(groups[0].codes[0].groupName, "First");
  EXPECT_EQ(groups[0].codes[1].groupName, "First");
  EXPECT_EQ(groups[0].codes[0].remark, "r");
  EXPECT_EQ(groups[0].codes[0].options.at(0).text, "five");
  EXPECT_EQ(groups[0].codes[0].options.at(0).subOptions.at(0).text, "one");
}

TEST(FunParamCatalog, SpecialFileAndItsTexts) {
  Files files;
  IQueryerCreater factory;
  // Numbers and structure come from a Special file, wording from a SpecialText file. The same osc
  // and m pass through both: the first getters fill them, and the text getters then look up the
  // entries to name, so the order cannot be swapped.
  IFunParamCatalog* s = factory.CreateFunParamCatalog(files.Write("s.xml", R"(<Special>
      <Oscilloscope>
        <Channel id="3" number="H0B-00" signed="1" scale="0.5" decimals="1" min="-10" max="10" osc="1" trigger="1" moduleOsc="1"/>
        <BitChannel id="20" flag="1"/><Trigger id="4"/>
      </Oscilloscope>
      <MonitorControl>
        <RunStatus number="H0B-50" address="0x0B32" kind="0" offset="0" count="1"><State flag="0"/><State flag="1"/></RunStatus>
        <Fault number="H0B-51" address="0x0B33" kind="1"/>
        <StatusWord number="H2F-28" address="0x2F1C" kind="1"><Value value="0x4"/></StatusWord>
        <Command address="0x0C32" value="1" kind="1" width="80" height="24"/>
      </MonitorControl>
      <Tune toStop="1"><Code number="H08-00" value="3"/></Tune>
    </Special>)"));
  ASSERT_NE(s, nullptr);
  tagOscParInfo osc;
  ASSERT_EQ(s->GetOscParInfo(&osc), 1);
  ASSERT_EQ(osc.channels.size(), 1u);
  EXPECT_EQ(osc.channels[0].signedFlag, 1);
  EXPECT_FLOAT_EQ(osc.channels[0].scale, 0.5f);
  EXPECT_EQ(osc.channels[0].moduleOscFlag, 1);
  tagMonitorControl m;
  ASSERT_EQ(s->GetMonitorControl(&m), 1);
  EXPECT_TRUE(m.runStatus.present);
  EXPECT_EQ(m.runStatus.digitCount, 1);
  EXPECT_EQ(m.runStatus.flags, std::vector<int>({0, 1}));
  EXPECT_EQ(m.fault.regAddr, 0x0B33u);
  EXPECT_FALSE(m.faultSub.present);
  EXPECT_EQ(m.statusWord.values, std::vector<int>({4}));
  EXPECT_EQ(m.commands.at(0).width, 80);
  std::vector<tagTUNE> tunes;
  // The Tune element has no attribute for toError. Starting it at 7 shows that the getter writes 0
  // in that case and does not leave the old value.
  int toStop = 0, toError = 7;
  ASSERT_EQ(s->GetTuneFCodes(&tunes, &toStop, &toError), 1);
  EXPECT_EQ(toStop, 1);
  EXPECT_EQ(toError, 0);
  EXPECT_EQ(tunes.at(0).value, 3);

  // Oscilloscope texts are matched by id, those of the monitor control by position, counted from
  // 0. Channel 99 matches no loaded channel and does not make the call fail.
  IFunParamCatalog* t = factory.CreateFunParamCatalog(files.Write("t.xml", R"(<SpecialText>
      <Oscilloscope>
        <Channel id="3" name="Speed" unit="rpm"/><Channel id="99" name="nobody"/>
        <BitChannel id="20" name="Bits"><Bit index="15" text="last"/></BitChannel><Trigger id="4" name="DI"/>
      </Oscilloscope>
      <MonitorControl><RunStatus><State index="1" text="Running"/></RunStatus>
        <StatusWord><Value index="0" text="Fault"/></StatusWord><Command index="0" name="Servo on"/></MonitorControl>
      <Faults><Fault code="0x101" name="Parameter" cause="c" remedy="r"/><Warning code="0x900" name="w"/></Faults>
    </SpecialText>)"));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->GetOscParTexts(&osc), 1);
  EXPECT_EQ(osc.channels[0].name, "Speed");
  EXPECT_EQ(osc.channels[0].unit, "rpm");
  EXPECT_EQ(osc.bitChannels[0].bits[15], "last");
  EXPECT_EQ(osc.triggers[0].name, "DI");
  ASSERT_EQ(t->GetMonitorControlTexts(&m), 1);
  // Only index 1 was named, so index 0 is padded with an empty text to keep the list aligned with
  // the states.
  EXPECT_EQ(m.runStatus.texts, QStringList({"", "Running"}));
  EXPECT_EQ(m.statusWord.texts, QStringList({"Fault"}));
  EXPECT_EQ(m.commands[0].name, "Servo on");
  std::vector<tagErrorInfo> faults, warnings;
  ASSERT_EQ(t->GetErrorInfos(&faults, &warnings), 1);
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].code, 0x101);
  EXPECT_EQ(faults[0].remedy, "r");
  EXPECT_EQ(warnings.size(), 1u);

  LogCapture log;
  IFunParamCatalog* bad = factory.CreateFunParamCatalog(files.Write("bad.xml", R"(<SpecialText><Oscilloscope>
      <BitChannel id="20" name="Changed"><Bit index="16" text="beyond"/></BitChannel></Oscilloscope></SpecialText>)"));
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->GetOscParTexts(&osc), 0);
  // Bit 15 was accepted above and 16 is one too many. The new name stands before the faulty bit in
  // the file, yet it is not taken over: the fault is found before osc is touched.
  EXPECT_EQ(osc.bitChannels[0].name, "Bits");
  EXPECT_TRUE(log.Errors().join("").contains("bit index 16"));
}

// Every field of a list of options and of group records, for comparisons.
QString Dump(const std::vector<tagParamOption>& options) {
  QString s;
  // The last arg call sets %3 and %4 together, so a percent sign inside an option text is not
  // taken for a placeholder. Option 5 'five' of kind 0 with a suboption 1 'one' becomes [5 0
  // 'five' [1 0 'one' ]]; the blank before the inner bracket is where an option without suboptions
  // adds nothing.
  for (const tagParamOption& o : options)
    s += QString("[%1 %2 '%3' %4]").arg(o.value).arg(o.kind).arg(o.text, Dump(o.subOptions));
  return s;
}
// One line for each group and one for each code, with the fields joined by bars. Nothing is
// escaped: the result is for searching and for failure messages, not for reading back.
QString Dump(const std::vector<tagFCodeGroup>& groups) {
  QString s;
  for (const tagFCodeGroup& g : groups) {
    s += QString("group %1 %2\n").arg(g.groupValue).arg(g.axisOffset);
    for (const tagFCodeDefine& d : g.codes)
      s += QStringList({d.number,
                        d.name,
                        d.groupNumber,
                        d.groupName,
                        d.remark,
                        QString::number(d.signedFlag),
                        QString::number(d.changeAttr),
                        QString::number(d.width),
                        QString::number(d.regAddr),
                        QString::number(d.attribute),
                        QString::number(d.minimum),
                        QString::number(d.maximum),
                        d.minCodeNumber,
                        d.maxCodeNumber,
                        d.rangeText,
                        QString::number(d.defaultValue),
                        d.defaultText,
                        QString::number(d.decimals),
                        QString::number(d.displayType),
                        d.unit,
                        QString::number(d.noticeFlag),
                        QString::number(d.radixKind),
                        QString::number(d.parseKind),
                        QString::number(d.accessLevel),
                        Dump(d.options)})
               .join('|') +
           "\n";
  }
  return s;
}

// Texts that many codes share are converted once per file; texts that agree
// in their first sixteen bytes or more must still stay apart.
constexpr char kSharedTextsMain[] = R"(<FunCodeInf>
    <!-- a comment, and text that is no element -->
    <Group number="A0" value="2" axisOffset="0">loose text
      <Code number="A0-00" address="0x10" unit="" default="-" range="0~10"/>
      <Code number="A0-01" address="0x11" unit="12345678" default="7" width="32" signed="1" min="-5" max="0x7FFFFFFF"/>
      <Code number="A0-02" address="0x12" unit="1234567890abcdef" range="0~10" minCode="A0-00" maxCode="A0-01"/>
      <Code number="A0-03" address="0x13" unit="1234567890abcdef!" radix="2" flag="3" access="2" decimals="2"/>
      <Code number="A0-04" address="0x14" unit="1234567890abcdef?" name="x &amp; y" remark="r&lt;1&gt;"/>
      <Code number="A0-05" address="0x15" unit="转速" parse="2" display="3" change="2" attribute="3">
        <Option value="0" text="1234567890abcdef-one" kind="1"><Option value="1" text="1234567890abcdef-two"/></Option>
        <Option value="1" text="1234567890abcdef-one"/><Option value="2" text="1234567890abcdef-two"/>
        <Option value="3"/>
      </Code>
      <Code number="A0-ä" address="0x16"/>
    </Group>
    <Group number="B1"><Code number="B1-00" address="0x100" unit="12345678"/></Group>
  </FunCodeInf>)";
// Lists A0-05 before A0-00 and gives B1 a name but no codes, so matching must go by number and not
// by position. Options 1 and 2 of A0-05 get one and the same text here, though the main file words
// them differently.
constexpr char kSharedTextsLanguage[] = R"(<FunCodeText>
    <Group number="A0" name="First &quot;group&quot;">
      <Code number="A0-05" name="Bits"><Option value="0" text="zero"><Option value="1" text="一"/></Option>
        <Option value="1" text="1234567890abcdef-text"/><Option value="2" text="1234567890abcdef-text"/></Code>
      <Code number="A0-00" name="Out of order"/>
      <Code number="A0-ä" name="Not ASCII"/>
    </Group>
    <Group number="B1" name="Second"/>
  </FunCodeText>)";

// Reads kSharedTextsMain at access level `level` into `groups`, then the texts of kSharedTextsLanguage.
void LoadSharedTexts(std::vector<tagFCodeGroup>& groups, EnumFCLimitType level = FCLimitAll) {
  // The files and the factory with its queryers are gone when this returns, while groups lives on
  // with the caller, so the records must own their texts.
  Files files;
  IQueryerCreater factory;
  IFunParamCatalog* main = factory.CreateFunParamCatalog(files.Write("m.xml", kSharedTextsMain));
  IFunParamCatalog* language = factory.CreateFunParamCatalog(files.Write("t.xml", kSharedTextsLanguage));
  // An ASSERT leaves only this function, not the test that called it. Callers therefore wrap the
  // call in ASSERT_NO_FATAL_FAILURE.
  ASSERT_NE(main, nullptr);
  ASSERT_NE(language, nullptr);
  ASSERT_EQ(main->GetFunCodeGroups(&groups, level), 1);
  ASSERT_EQ(language->GetLanguageTexts(&groups), 1);
}

TEST(FunParamCatalog, SharedTextsStayApart) {
  std::vector<tagFCodeGroup> groups;
  ASSERT_NO_FATAL_FAILURE(LoadSharedTexts(groups));
  ASSERT_EQ(groups.size(), 2u);
  const std::vector<tagFCodeDefine>& a = groups[0].codes;
  // FCLimitAll keeps A0-03 as well, so the index of a code equals its place in the file; A0-ä is
  // the seventh.
  ASSERT_EQ(a.size(), 7u);
  EXPECT_EQ(a[6].name, "Not ASCII");
  // The units are 0, 8, 16 and 17 bytes long before the non-ASCII one. The two of 17 bytes agree
  // in their first 16 and differ only in the last, so a comparison that stopped at 16 bytes would
  // give A0-04 the unit of A0-03.
  const QStringList units = {"", "12345678", "1234567890abcdef", "1234567890abcdef!", "1234567890abcdef?", "转速"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a[i].unit, units[i]) << i;
  EXPECT_EQ(groups[1].codes.at(0).unit, "12345678");
  EXPECT_EQ(a[0].defaultText, "-");
  EXPECT_EQ(a[1].defaultText, "7");
  EXPECT_EQ(a[2].defaultText, "-");  // no default
  EXPECT_EQ(a[0].rangeText, "0~10");
  EXPECT_EQ(a[2].rangeText, "0~10");
  EXPECT_EQ(a[4].name, "x & y");
  EXPECT_EQ(a[4].remark, "r<1>");
  EXPECT_EQ(a[0].name, "Out of order");
  EXPECT_EQ(a[5].name, "Bits");
  EXPECT_EQ(a[5].groupName, "First \"group\"");
  EXPECT_EQ(groups[1].codes[0].groupName, "Second");
  EXPECT_EQ(a[5].groupNumber, "A0");
  EXPECT_EQ(groups[1].codes[0].groupNumber, "B1");
  ASSERT_EQ(a[5].options.size(), 4u);
  EXPECT_EQ(a[5].options[0].text, "zero");
  EXPECT_EQ(a[5].options[0].subOptions.at(0).text, "一");
  EXPECT_EQ(a[5].options[1].text, "1234567890abcdef-text");
  EXPECT_EQ(a[5].options[2].text, "1234567890abcdef-text");
  // Option 3 has no text in either file, which gives an empty text and not an error.
  EXPECT_EQ(a[5].options[3].text, "");
}

// The attribute texts and numbers of a document as pugixml's own accessors
// read them, to hold the loaded records against.
long long Number(const pugi::xml_attribute& a) { return std::strtoll(a.value(), nullptr, 0); }
QString Text(const pugi::xml_attribute& a) { return QString::fromUtf8(a.value()); }

// The options of the main file (value and kind, in order) and their texts in
// the language file (matched by value) against the loaded list.
void ExpectOptions(pugi::xml_node mainCode, pugi::xml_node languageCode, const std::vector<tagParamOption>& options,
                   const std::string& where) {
  // mainCode sets the order and the count. languageCode may be a null node; pugixml lookups on it
  // yield null again, so codes without a translation need no special case.
  size_t i = 0;
  for (pugi::xml_node o : mainCode.children("Option")) {
    ASSERT_LT(i, options.size()) << where;
    const tagParamOption& p = options[i++];
    EXPECT_EQ(p.value, Number(o.attribute("value"))) << where;
    EXPECT_EQ(p.kind, Number(o.attribute("kind"))) << where;
    // The match is by the attribute's text, not its number, so both files have to write a value in
    // the same way.
    const pugi::xml_node text = languageCode.find_child_by_attribute("Option", "value", o.attribute("value").value());
    // Once the language file has the option, its text counts even if the attribute is missing;
    // only an option absent there falls back to the main file. Option 2 of A0-05 therefore ends in
    // -text, not in -two.
    EXPECT_EQ(p.text, Text(text ? text.attribute("text") : o.attribute("text"))) << where << " option " << p.value;
    ExpectOptions(o, text, p.subOptions, where + " option " + std::to_string(p.value));
  }
  // Catches records beyond those in the file, which the loop alone would not notice.
  EXPECT_EQ(i, options.size()) << where;
}

TEST(FunParamCatalog, LoaderReadsWhatPugixmlAccessorsRead) {
  std::vector<tagFCodeGroup> groups;
  ASSERT_NO_FATAL_FAILURE(LoadSharedTexts(groups));
  std::vector<tagFCodeGroup> limited;  // A0-03 is above access level 1
  ASSERT_NO_FATAL_FAILURE(LoadSharedTexts(limited, static_cast<EnumFCLimitType>(1)));
  EXPECT_EQ(limited.at(0).codes.size(), 6u);
  EXPECT_TRUE(Dump(groups).contains("A0-03")) << Dump(groups).toStdString();

  // The same two texts are parsed a second time without the loader, which makes pugixml's view the
  // reference for the records.
  pugi::xml_document mainDoc, languageDoc;
  ASSERT_TRUE(mainDoc.load_string(kSharedTextsMain));
  ASSERT_TRUE(languageDoc.load_string(kSharedTextsLanguage));
  size_t groupIndex = 0;
  for (pugi::xml_node g : mainDoc.document_element().children("Group")) {
    ASSERT_LT(groupIndex, groups.size());
    const tagFCodeGroup& group = groups[groupIndex++];
    EXPECT_EQ(group.groupValue, Number(g.attribute("value")));
    EXPECT_EQ(group.axisOffset, Number(g.attribute("axisOffset")));
    const pugi::xml_node languageGroup =
        languageDoc.document_element().find_child_by_attribute("Group", "number", g.attribute("number").value());
    size_t codeIndex = 0;
    for (pugi::xml_node c : g.children("Code")) {
      ASSERT_LT(codeIndex, group.codes.size());
      const tagFCodeDefine& d = group.codes[codeIndex++];
      const std::string where = c.attribute("number").value();
      EXPECT_EQ(d.groupNumber, Text(g.attribute("number"))) << where;
      EXPECT_EQ(d.groupName, Text(languageGroup.attribute("name"))) << where;
      // For a code without an entry, such as A0-01, this is a null node; its attributes are null
      // too, and the name and remark are then expected from the main file.
      const pugi::xml_node texts = languageGroup.find_child_by_attribute("Code", "number", where.c_str());
      const struct {
        const char* attribute;
        QString text;
      } textFields[] = {
          {"number", d.number}, {"minCode", d.minCodeNumber}, {"maxCode", d.maxCodeNumber}, {"range", d.rangeText},
          {"unit", d.unit},     {"default", d.defaultText}};
      // Only attributes that are present are compared, because a missing one may read as something
      // other than an empty text: without a default the record holds a dash.
      for (const auto& f : textFields)
        if (const pugi::xml_attribute a = c.attribute(f.attribute)) {
          EXPECT_EQ(f.text, Text(a)) << where << " " << f.attribute;
        }
      // The names and remarks of the language file, else of the main file.
      EXPECT_EQ(d.name, Text(texts.attribute("name") ? texts.attribute("name") : c.attribute("name"))) << where;
      EXPECT_EQ(d.remark, Text(texts.attribute("remark") ? texts.attribute("remark") : c.attribute("remark"))) << where;
      const struct {
        const char* attribute;
        long long value;
      } numberFields[] = {{"address", d.regAddr},   {"attribute", d.attribute}, {"access", d.accessLevel},
                          {"change", d.changeAttr}, {"decimals", d.decimals},   {"display", d.displayType},
                          {"flag", d.noticeFlag},   {"min", d.minimum},         {"max", d.maximum},
                          {"parse", d.parseKind},   {"radix", d.radixKind},     {"signed", d.signedFlag},
                          {"width", d.width},       {"default", d.defaultValue}};
      // A dash is skipped because it is no number. The maximum of A0-01, 0x7FFFFFFF, is compared
      // as 2147483647.
      for (const auto& f : numberFields)
        if (const pugi::xml_attribute a = c.attribute(f.attribute); a && std::strcmp(a.value(), "-") != 0) {
          EXPECT_EQ(f.value, Number(a)) << where << " " << f.attribute;
        }
      ExpectOptions(c, texts, d.options, where);
    }
    // Equal counts here and for the groups below rule out extra records after the last one in the
    // document.
    EXPECT_EQ(codeIndex, group.codes.size());
  }
  EXPECT_EQ(groupIndex, groups.size());
}

}  // namespace
