// The flow page description reader.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "defstore/funpagequeryer.h"
#include "defstore/queryercreater.h"
#include "testsupport.h"

using testsupport::LogCapture;
using testsupport::WriteFile;

namespace {

// Element 7 starts at element 3, which comes later in the text, so a start may name an element
// that has not been read yet. Variable id 2 appears twice at page level, while group 100 uses the
// ids 1 and 2 again without clashing with the page's own variables.
const char* const kPage =
    "<FlowPage name=\"Sample\">\n"
    "  <Variables>\n"
    "    <Var id=\"1\" code=\"F0-02\" autoRead=\"1\"/>\n"
    "    <Var id=\"2\" code=\"F7-00\" type=\"2\" place=\"3\"/>\n"
    "    <Var id=\"2\" code=\"F7-01\"/>\n"
    "  </Variables>\n"
    "  <Group id=\"100\" type=\"1\"><Var id=\"1\" code=\"F4-00\"/><Var id=\"2\" code=\"F4-01\"/></Group>\n"
    "  <Element id=\"7\" type=\"1\" param=\"4\">\n"
    "    <Geometry left=\"0\" top=\"0\" right=\"0\" bottom=\"0\" line=\"0x0000FF\">\n"
    "      <Start element=\"3\" point=\"2\"><Step dx=\"10\" dy=\"0\"/><Step dx=\"0\" dy=\"20\"/></Start>\n"
    "    </Geometry>\n"
    "  </Element>\n"
    "  <Element id=\"3\" type=\"22\" param=\"1\" shown=\"0\">\n"
    "    <Geometry left=\"10\" top=\"100\" right=\"90\" bottom=\"130\" fill=\"0x00FF00\"/>\n"
    "    <Text>a.bmp</Text><Text>b.bmp</Text>\n"
    "    <Bind kind=\"1\" id=\"100\" value=\"6\"/>\n"
    "    <Field id=\"0\" kind=\"4\" spec=\"1\" format=\"1\" color=\"0x123456\" height=\"12\"/>\n"
    "    <Event match=\"2\" trigger=\"0\" action=\"3\" arg=\"5-8\"/>\n"
    "  </Element>\n"
    "  <Element id=\"9\" type=\"40\">\n"
    "    <Geometry left=\"0\" top=\"0\" right=\"200\" bottom=\"150\"/>\n"
    "    <XAxis min=\"0\" max=\"10\" labelKind=\"6\" label=\"Hz\"/>\n"
    "    <YAxis min=\"0\" max=\"1\" maxKind=\"1\"/>\n"
    "    <Point id=\"1\" x=\"0\" y=\"0\"/><Point id=\"2\" x=\"10\" y=\"5\" yLabelKind=\"6\" yLabel=\"5\" "
    "curve=\"1\"/>\n"
    "  </Element>\n"
    "  <Element id=\"11\" type=\"77\"/>\n"
    "</FlowPage>\n";

class FunPageQueryer : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so the tests use q without testing it
  // for null.
  void SetUp() override {
    q = factory.CreateFunPageQueryer();
    ASSERT_NE(q, nullptr);
  }
  QString file(const char* name, const QByteArray& content) { return WriteFile(dir.filePath(name), content); }

  QTemporaryDir dir;
  // The factory owns the queryer behind q, so the fixture never releases it. Members are destroyed
  // in reverse order: the factory goes before the temporary directory whose files its queryer has
  // read.
  IQueryerCreater factory;
  IFunPageQueryer* q = nullptr;
};

TEST_F(FunPageQueryer, ReadsVariablesGroupsAndElements) {
  file("Sample.xml", kPage);
  // A bare page name gets .xml added and is looked up in the folder; other tests pass the name
  // with its extension, or a full path and an empty folder.
  ASSERT_EQ(q->LoadFunPage("Sample", dir.path()), 1);
  EXPECT_EQ(q->GetXmlFileName(), dir.filePath("Sample.xml"));

  std::map<unsigned, tagFlowVarRec*> vars;
  std::map<unsigned, tagFlowGroupRec*> groups;
  ASSERT_EQ(q->GetFunVarRecords(&vars, &groups), 1);
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(vars[1]->funCodeAddr, "F0-02");
  EXPECT_EQ(vars[1]->autoRead, 1);
  EXPECT_EQ(vars[2]->funCodeAddr, "F7-01");  // the later record of an id wins
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[100]->type, 1u);
  ASSERT_EQ(groups[100]->vars.size(), 2u);
  EXPECT_EQ(groups[100]->vars[1].funCodeAddr, "F4-01");

  std::map<unsigned, tagFlowElemRec*> elems;
  ASSERT_EQ(q->GetElemRecords(&elems), 1);
  ASSERT_EQ(elems.size(), 4u);  // the unknown type is handed on; the page decides
  const tagFlowElemRec& line = *elems[7];
  EXPECT_EQ(line.param, 4u);
  ASSERT_EQ(line.geoms.size(), 1u);
  EXPECT_EQ(line.geoms[0].lineColor, 0x0000FFu);
  // Without a fill attribute the colour reads 0xFFFFFFFF, which no six-digit colour such as
  // 0x0000FF can equal.
  EXPECT_EQ(line.geoms[0].fillColor, 0xFFFFFFFFu);
  EXPECT_EQ(line.geoms[0].startConnected, 1);
  EXPECT_EQ(line.geoms[0].startElemId, 3u);
  EXPECT_EQ(line.geoms[0].startPoint, 2);
  // The steps keep their order: index 1 is the second Step, with dy 20.
  ASSERT_EQ(line.geoms[0].startChain.size(), 2u);
  EXPECT_EQ(line.geoms[0].startChain[1].dy, 20);
  // No end is given for this line, so only its start counts as connected.
  EXPECT_EQ(line.geoms[0].endConnected, 0);

  const tagFlowElemRec& combo = *elems[3];
  EXPECT_EQ(combo.shown, 0);
  EXPECT_EQ(combo.texts, QStringList({"a.bmp", "b.bmp"}));
  EXPECT_EQ(combo.geoms[0].top, 100);
  EXPECT_EQ(combo.geoms[0].fillColor, 0x00FF00u);
  ASSERT_EQ(combo.binds.size(), 1u);
  EXPECT_EQ(combo.binds[0].sourceKind, 1);
  EXPECT_EQ(combo.binds[0].value, 6);
  ASSERT_EQ(combo.fields.size(), 1u);
  EXPECT_EQ(combo.fields[0].color, 0x123456u);
  EXPECT_EQ(combo.fields[0].fontHeight, 12);
  ASSERT_EQ(combo.events.size(), 1u);
  // The argument stays text; 5-8 is neither split nor computed.
  EXPECT_EQ(combo.events[0].argument, "5-8");

  const tagFlowElemRec& coord = *elems[9];
  // The axis maximum is held as the text 10, not as a number.
  EXPECT_EQ(coord.xAxis.maxText, "10");
  EXPECT_EQ(coord.xAxis.labelText, "Hz");
  EXPECT_EQ(coord.yAxis.maxKind, 1);
  ASSERT_EQ(coord.points.size(), 2u);
  EXPECT_EQ(coord.points[1].lineStyle, 1);
  EXPECT_EQ(coord.points[1].yLabelText, "5");
  EXPECT_TRUE(elems[11]->geoms.empty());
  q->ClearRecords();
}

TEST_F(FunPageQueryer, RefusesMissingFaultyAndEscapingFiles) {
  LogCapture log;
  struct Case {
    const char* what;
    QString page;
    QString folder;
  } cases[] = {
      {"missing file", "Nowhere", dir.path()},
      {"not a number", file("Bad.xml", "<FlowPage><Element id=\"x\" type=\"1\"/></FlowPage>"), ""},
      {"wrong root", file("Root.xml", "<Page/>"), ""},
      {"no type", file("NoType.xml", "<FlowPage><Element id=\"1\"/></FlowPage>"), ""},
      {"path in a name", "../Sample", dir.path()},
  };
  for (const Case& c : cases) {
    // A good page is loaded before every case; otherwise the empty results below could come from a
    // queryer that never held anything.
    file("Sample.xml", kPage);
    ASSERT_EQ(q->LoadFunPage("Sample", dir.path()), 1);
    EXPECT_EQ(q->LoadFunPage(c.page, c.folder), 0) << c.what;
    std::map<unsigned, tagFlowElemRec*> elems;
    EXPECT_EQ(q->GetElemRecords(&elems), 0) << c.what;  // a failed load leaves nothing loaded
    EXPECT_TRUE(elems.empty());
    EXPECT_TRUE(q->GetXmlFileName().isEmpty()) << c.what;
  }
  // Five cases but a floor of four, so the count holds even if one refusal logs nothing.
  EXPECT_GE(log.Errors().size(), 4);
}

TEST_F(FunPageQueryer, RecordsOutliveNothingButTheirClear) {
  file("Sample.xml", kPage);
  ASSERT_EQ(q->LoadFunPage("Sample.xml", dir.path()), 1);
  std::map<unsigned, tagFlowElemRec*> first;
  ASSERT_EQ(q->GetElemRecords(&first), 1);
  // Fetching the variables between the two element reads shows that one getter leaves the records
  // of the other in place.
  std::map<unsigned, tagFlowVarRec*> vars;
  std::map<unsigned, tagFlowGroupRec*> groups;
  ASSERT_EQ(q->GetFunVarRecords(&vars, &groups), 1);
  std::map<unsigned, tagFlowElemRec*> second;
  ASSERT_EQ(q->GetElemRecords(&second), 1);
  EXPECT_EQ(first[3], second[3]);  // one set of records until the clear
  // The pointers in first and second are compared before this call; after it only the newly filled
  // third is read.
  q->ClearRecords();
  std::map<unsigned, tagFlowElemRec*> third;
  ASSERT_EQ(q->GetElemRecords(&third), 1);  // the page stays loaded; new records
  EXPECT_EQ(third[3]->texts.size(), 2);
}

// Addresses may be hexadecimal or decimal. In H2F-14 the part after the dash is decimal, so it
// matches 0x2F0E, as 14 is 0x0E. The last key has no code and the first no width, to show the
// defaults.
const char* const kKeys =
    "<ParaKeys device=\"QS7\" version=\"1.0\">\n"
    "  <Key name=\"JOG_9\" code=\"H2F-00\" address=\"0x2F00\"/>\n"
    "  <Key name=\"JOG_0\" code=\"H2F-14\" address=\"0x2F0E\" width=\"32\"/>\n"
    "  <Key name=\"JOG_77\" address=\"12\" width=\"16\"/>\n"
    "</ParaKeys>\n";

// The root element, ParaKeys or FlowPage, decides which kind of content LoadFunPage has loaded.
TEST_F(FunPageQueryer, ReadsAKeyListByItsRoot) {
  file("Function_PARA_USA.xml", kKeys);
  ASSERT_EQ(q->LoadFunPage(dir.filePath("Function_PARA_USA.xml"), ""), 1);
  std::map<QString, tagParaKeyInfo*> keys;
  ASSERT_EQ(q->GetKeyRecords(keys), 1);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys["JOG_9"]->code, "H2F-00");
  EXPECT_EQ(keys["JOG_9"]->address, 0x2F00u);
  // A key without a width attribute is 16 bits wide.
  EXPECT_EQ(keys["JOG_9"]->width, 16);
  EXPECT_EQ(keys["JOG_0"]->width, 32);
  EXPECT_EQ(keys["JOG_77"]->address, 12u);
  EXPECT_TRUE(keys["JOG_77"]->code.isEmpty());
  std::map<unsigned, tagFlowElemRec*> elems;
  // The getters differ here: asking a key list for elements succeeds with an empty map, while
  // asking a flow page for keys returns 0.
  EXPECT_EQ(q->GetElemRecords(&elems), 1);  // a key list has no elements
  EXPECT_TRUE(elems.empty());

  // A flow page loaded next has no keys.
  file("Sample.xml", kPage);
  ASSERT_EQ(q->LoadFunPage("Sample", dir.path()), 1);
  std::map<QString, tagParaKeyInfo*> none;
  EXPECT_EQ(q->GetKeyRecords(none), 0);
  EXPECT_TRUE(none.empty());
}

// A key's address must fit 16 bits, and a 32-bit key takes two addresses in a row: at 0xFFFF its
// second half would fall on 0x10000. Names must be unique, and H2F is no number because
// hexadecimal needs the 0x prefix.
TEST_F(FunPageQueryer, RefusesAFaultyKeyListWhole) {
  LogCapture log;
  struct Case {
    const char* what;
    const char* text;
  } cases[] = {
      {"a key given twice", "<ParaKeys><Key name=\"A\" address=\"1\"/><Key name=\"A\" address=\"2\"/></ParaKeys>"},
      {"a width of 24", "<ParaKeys><Key name=\"A\" address=\"1\" width=\"24\"/></ParaKeys>"},
      {"an address beyond 16 bits", "<ParaKeys><Key name=\"A\" address=\"0x10000\"/></ParaKeys>"},
      {"32 bits at the last address", "<ParaKeys><Key name=\"A\" address=\"0xFFFF\" width=\"32\"/></ParaKeys>"},
      {"no address", "<ParaKeys><Key name=\"A\"/></ParaKeys>"},
      {"no name", "<ParaKeys><Key address=\"3\"/></ParaKeys>"},
      {"not a number", "<ParaKeys><Key name=\"A\" address=\"H2F\"/></ParaKeys>"},
  };
  for (const Case& c : cases) {
    file("Keys.xml", kKeys);
    ASSERT_EQ(q->LoadFunPage(dir.filePath("Keys.xml"), ""), 1);
    const QString bad = file("Bad.xml", c.text);
    EXPECT_EQ(q->LoadFunPage(bad, ""), 0) << c.what;
    std::map<QString, tagParaKeyInfo*> keys;
    EXPECT_EQ(q->GetKeyRecords(keys), 0) << c.what;  // nothing of the old list is left either
    EXPECT_TRUE(keys.empty()) << c.what;
  }
  // Seven cases, so at least one logged error each on average.
  EXPECT_GE(log.Errors().size(), 7);
}

}  // namespace
