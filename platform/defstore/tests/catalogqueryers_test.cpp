// The catalogue queryers: boot lists and function texts.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "defstore/equipmentqueryer.h"
#include "defstore/lanqueryer.h"
#include "defstore/queryercreater.h"
#include "testsupport.h"

using testsupport::LogCapture;
using testsupport::WriteFile;

namespace {

// Gives each test its own temporary folder and queryer factory, since gtest builds a new fixture
// for every TEST_F. The tests write small XML files there, load them through a queryer and check
// both the result code (1 or 0) and what happened to the caller's list.
class CatalogQueryers : public ::testing::Test {
 protected:
  // Reusing a name such as "bad.xml" in a loop gives every sample the same path, so each load has
  // to read the file again.
  QString file(const char* name, const QByteArray& content) { return WriteFile(dir.filePath(name), content); }

  QTemporaryDir dir;
  IQueryerCreater factory;
};

// Walks one file through Equipment, Series and Model, and covers the defaults with a second Model
// and a second Equipment that leave most attributes out.
TEST_F(CatalogQueryers, EquipmentListReadsThreeLevels) {
  const QString path = file("EquipmentBoot.xml",
                            "<EquipmentBoot>\n"
                            "  <Equipment id=\"1\" key=\"Servo\" title=\"1101\" picture=\"Servo\" description=\"1102\">\n"
                            "    <Series id=\"2\" key=\"QS7\" title=\"1103\" picture=\"QS7s\" description=\"1104\">\n"
                            "      <Model id=\"3\" key=\"QS7\" title=\"1105\" picture=\"QS7m\" catalogue=\"QS7 drive\">\n"
                            "        <Version>1.0</Version><Version> 1.1 </Version>\n"
                            "      </Model>\n"
                            "      <Model id=\"4\" key=\"QS7-B\" made=\"0\"/>\n"
                            "    </Series>\n"
                            "  </Equipment>\n"
                            "  <Equipment key=\"TQ170\"/>\n"
                            "</EquipmentBoot>\n");
  IXEquipmentQueryer* q = factory.CreateEquipmentQueryer();
  ASSERT_NE(q, nullptr);
  // The one default element is a marker: a refused call must leave the list as it was, so its size
  // has to stay 1.
  std::vector<_EquipmentInfo_> list(1);
  EXPECT_EQ(q->GetEquipBootList(&list), 0);  // nothing loaded yet
  EXPECT_EQ(list.size(), 1u);
  ASSERT_EQ(q->LoadEquipBoot(path), 1);
  ASSERT_EQ(q->GetEquipBootList(&list), 1);
  ASSERT_EQ(list.size(), 2u);
  // This reference and m below point into list, so list must not be filled again while they are in
  // use.
  const _EquipmentInfo_& e = list[0];
  EXPECT_EQ(e.nId, 1);
  EXPECT_EQ(e.strKey, "Servo");
  EXPECT_EQ(e.strTitle, "1101");
  EXPECT_EQ(e.strDescription, "1102");
  ASSERT_EQ(e.series.size(), 1u);
  ASSERT_EQ(e.series[0].models.size(), 2u);
  const _DeviceBasicInfo_& m = e.series[0].models[0];
  EXPECT_EQ(m.strKey, "QS7");
  EXPECT_EQ(m.strPicture, "QS7m");
  EXPECT_EQ(m.strCatalogue, "QS7 drive");
  // The first Model has no made attribute, so 1 is the default; the second sets made="0" and must
  // read as 0.
  EXPECT_EQ(m.nMade, 1);
  // The second version is written with blanks around it in the file, so this also checks trimming.
  EXPECT_EQ(m.versions, QStringList({"1.0", "1.1"}));
  EXPECT_EQ(e.series[0].models[1].nMade, 0);
  EXPECT_TRUE(list[1].series.empty());
  // The shared queryer answers from the file it loaded last.
  EXPECT_EQ(q->GetIndustryBootList(nullptr), 0);
  // The queryer holds an equipment file at this point, so asking for industries must give 0 even
  // with a valid target.
  std::vector<_IndustryEquipBoot_> industries;
  EXPECT_EQ(q->GetIndustryBootList(&industries), 0);
}

// Checks the two-level industry list, then that loading a file with another root fails and also
// drops the industries loaded before.
TEST_F(CatalogQueryers, IndustryListReadsProductLines) {
  const QString path = file("IndustryBoot.xml",
                            "<IndustryBoot>\n"
                            "  <Industry id=\"1\" key=\"Inv_ProductLine\" title=\"1201\" description=\"1202\" picture=\"Ind\">\n"
                            "    <ProductLine id=\"1\" key=\"Line470\" title=\"1203\" description=\"1204\"/>\n"
                            "    <ProductLine id=\"2\" key=\"Line2\"/>\n"
                            "  </Industry>\n"
                            "</IndustryBoot>\n");
  IXEquipmentQueryer* q = factory.CreateEquipmentQueryer();
  ASSERT_EQ(q->LoadIndustryBoot(path), 1);
  std::vector<_IndustryEquipBoot_> list;
  ASSERT_EQ(q->GetIndustryBootList(&list), 1);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].strKey, "Inv_ProductLine");
  ASSERT_EQ(list[0].productLines.size(), 2u);
  EXPECT_EQ(list[0].productLines[0].strKey, "Line470");
  EXPECT_EQ(list[0].productLines[0].strTitle, "1203");
  // An equipment file is not an industry list.
  ASSERT_EQ(q->LoadIndustryBoot(file("e.xml", "<EquipmentBoot/>")), 0);
  EXPECT_EQ(q->GetIndustryBootList(&list), 0);
  // The single entry comes from the earlier successful call; the refused one must not clear it.
  EXPECT_EQ(list.size(), 1u);
}

// Each sample carries one fault, and a single fault anywhere must refuse the whole file: no
// partial list and at least one error line.
TEST_F(CatalogQueryers, FaultyBootListsAreRefusedWhole) {
  // Besides the marked cases, these cover a picture path that climbs out of its folder, an id that
  // is no number, an element inside Version, a wrong root and an unclosed root.
  const char* bad[] = {
      "<EquipmentBoot><Equipment/></EquipmentBoot>",                      // key missing
      "<EquipmentBoot><Equipment key=\"..\"/></EquipmentBoot>",           // a key leaves its folder
      "<EquipmentBoot><Equipment key=\"a/b\"/></EquipmentBoot>",
      "<EquipmentBoot><Equipment key=\"S\" picture=\"../x\"/></EquipmentBoot>",
      "<EquipmentBoot><Equipment key=\"S\" id=\"x\"/></EquipmentBoot>",
      "<EquipmentBoot><Equipment key=\"S\"><Series key=\"M\"><Model key=\"D\"><Version><b/></Version></Model></Series></Equipment></EquipmentBoot>",
      "<IndustryBoot/>",
      "<EquipmentBoot>",
  };
  for (const char* text : bad) {
    // Created inside the loop, before the load, so that the errors counted below belong to this
    // sample alone.
    LogCapture log;
    IXEquipmentQueryer* q = factory.CreateEquipmentQueryer();
    EXPECT_EQ(q->LoadEquipBoot(file("bad.xml", text)), 0) << text;
    std::vector<_EquipmentInfo_> list;
    EXPECT_EQ(q->GetEquipBootList(&list), 0) << text;
    EXPECT_FALSE(log.Errors().isEmpty()) << text;
  }
  // For a missing file only the result is checked, not the log.
  EXPECT_EQ(factory.CreateEquipmentQueryer()->LoadEquipBoot(dir.filePath("missing.xml")), 0);
}

// The ids come as 0, 3, 1, so position in the file cannot pass for the index. The table must reach
// the highest id, 3, and so hold 4 entries, with an empty text at the unused index 2.
TEST_F(CatalogQueryers, FunctionTextsAreIndexedByNumber) {
  ILanQueryer* q = factory.CreateLanQueryer();
  // The old entry must be replaced on success: index 0 has to hold "Parameters" afterwards.
  std::vector<QString> table{"old"};
  EXPECT_EQ(q->GetLanguageTexts(&table), 0);
  ASSERT_EQ(q->LoadFile(file("LanEng.xml",
                             "<FunctionTexts language=\"English\">\n"
                             "  <Text id=\"0\">Parameters</Text>\n"
                             "  <Text id=\"3\"> Oscilloscope </Text>\n"
                             "  <Text id=\"1\">中文</Text>\n"
                             "</FunctionTexts>\n")),
            1);
  ASSERT_EQ(q->GetLanguageTexts(&table), 1);
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[0], "Parameters");
  EXPECT_EQ(table[1], QString::fromUtf8("中文"));
  EXPECT_EQ(table[2], "");
  EXPECT_EQ(table[3], "Oscilloscope");

  // The refused ids are a missing one, a negative one and 65536; the last sample has the wrong
  // root.
  const char* bad[] = {"<FunctionTexts><Text>x</Text></FunctionTexts>",
                       "<FunctionTexts><Text id=\"-1\">x</Text></FunctionTexts>",
                       "<FunctionTexts><Text id=\"65536\">x</Text></FunctionTexts>",
                       "<Other/>"};
  for (const char* text : bad) {
    LogCapture log;
    EXPECT_EQ(q->LoadFile(file("bad.xml", text)), 0) << text;
    // The good file loaded above must not answer after a failed load, while the caller's table
    // keeps its 4 entries.
    EXPECT_EQ(q->GetLanguageTexts(&table), 0) << text;
    EXPECT_EQ(table.size(), 4u);
  }
}

}  // namespace
