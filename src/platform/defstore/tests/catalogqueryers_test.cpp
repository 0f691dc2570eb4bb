// The catalogue queryers: boot lists and function texts.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "defstore/equipmentqueryer.h"
#include "defstore/functionqueryer.h"
#include "defstore/industryqueryer.h"
#include "defstore/lanqueryer.h"
#include "defstore/queryercreater.h"
#include "defstore/xmodelcatalog.h"
#include "testsupport.h"

using testsupport::LogCapture;
using testsupport::WriteFile;

namespace {

// Gives each test its own temporary folder and factory. The factory is declared after the folder
// and so is destroyed first, with the queryers it still holds, before the folder is removed.
class CatalogQueryers : public ::testing::Test {
 protected:
  // Returns the path, so that a call can be passed straight to a loader.
  QString file(const char* name, const QByteArray& content) { return WriteFile(dir.filePath(name), content); }

  QTemporaryDir dir;
  IQueryerCreater factory;
};

// Loads one file with full entries, entries that leave most attributes out and a product line
// without series, and checks nesting, defaults and trimming.
TEST_F(CatalogQueryers, EquipmentListReadsThreeLevels) {
  const QString path = file(
      "EquipmentBoot.xml",
      "<EquipmentBoot>\n"
      "  <Equipment id=\"1\" key=\"Elehydraulic_ProductLine\" title=\"1101\" picture=\"Servo\" description=\"1102\">\n"
      "    <Series id=\"2\" key=\"QS7\" title=\"1103\" picture=\"QS7s\" description=\"1104\">\n"
      "      <Model id=\"3\" key=\"QS7\" title=\"1105\" picture=\"QS7m\" catalogue=\"QS7 drive\">\n"
      "        <Version>1.0</Version><Version> 1.1 </Version>\n"
      "      </Model>\n"
      "      <Model id=\"4\" key=\"QS7-B\" made=\"0\"/>\n"
      "    </Series>\n"
      "  </Equipment>\n"
      "  <Equipment key=\"Inv_ProductLine\"/>\n"
      "</EquipmentBoot>\n");
  IXEquipmentQueryer* q = factory.CreateEquipmentQueryer();
  ASSERT_NE(q, nullptr);
  // Starts with one element so that both outcomes show: a refused call must leave the size at 1,
  // and a successful one must replace the element.
  std::vector<_EquipmentInfo_> list(1);
  EXPECT_EQ(q->GetEquipBootList(&list), 0);  // nothing loaded yet
  EXPECT_EQ(list.size(), 1u);
  ASSERT_EQ(q->LoadEquipBoot(path), 1);
  ASSERT_EQ(q->GetEquipBootList(&list), 1);
  // The file has two Equipment entries; had they been added to the old element, the size would be
  // 1 + 2 = 3.
  ASSERT_EQ(list.size(), 2u);
  const _EquipmentInfo_& e = list[0];
  EXPECT_EQ(e.nId, 1);
  EXPECT_EQ(e.strKey, "Elehydraulic_ProductLine");
  EXPECT_EQ(e.strTitle, "1101");
  EXPECT_EQ(e.strDescription, "1102");
  ASSERT_EQ(e.series.size(), 1u);
  ASSERT_EQ(e.series[0].models.size(), 2u);
  const _DeviceBasicInfo_& m = e.series[0].models[0];
  EXPECT_EQ(m.strKey, "QS7");
  EXPECT_EQ(m.strPicture, "QS7m");
  EXPECT_EQ(m.strCatalogue, "QS7 drive");
  // This model has no made attribute, so 1 is the default. The second model sets 0 itself.
  EXPECT_EQ(m.nMade, 1);
  // The second version stands in the file with a space on either side, which the reader trims.
  EXPECT_EQ(m.versions, QStringList({"1.0", "1.1"}));
  EXPECT_EQ(e.series[0].models[1].nMade, 0);
  // An Equipment with nothing but a key is accepted and gets an empty series list.
  EXPECT_TRUE(list[1].series.empty());
  // The shared queryer answers from the file it loaded last.
  EXPECT_EQ(q->GetIndustryBootList(nullptr), 0);
  // Asks again with a real list, so the 0 cannot come from the null pointer alone.
  std::vector<_IndustryEquipBoot_> industries;
  EXPECT_EQ(q->GetIndustryBootList(&industries), 0);
}

// Loads an industry list through the same queryer class as the equipment list, then shows what a
// refused file does to the loaded state and to the caller's list.
TEST_F(CatalogQueryers, IndustryListReadsProductLines) {
  const QString path =
      file("IndustryBoot.xml",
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
  // The second product line has no title or description and is still accepted.
  ASSERT_EQ(list[0].productLines.size(), 2u);
  EXPECT_EQ(list[0].productLines[0].strKey, "Line470");
  EXPECT_EQ(list[0].productLines[0].strTitle, "1203");
  // An equipment file is not an industry list.
  ASSERT_EQ(q->LoadIndustryBoot(file("e.xml", "<EquipmentBoot/>")), 0);
  // The refused load has also dropped the list loaded before it, so the queryer has nothing to
  // hand out.
  EXPECT_EQ(q->GetIndustryBootList(&list), 0);
  // The failed call leaves the entry from the earlier successful call in place.
  EXPECT_EQ(list.size(), 1u);
}

// A single fault makes the whole file fail. Besides the cases marked below there are a key with a
// slash, a picture that climbs out of its folder, an id that is not a number, an element inside a
// Version, a wrong root and a root left open.
TEST_F(CatalogQueryers, FaultyBootListsAreRefusedWhole) {
  const char* bad[] = {
      "<EquipmentBoot><Equipment/></EquipmentBoot>",             // key missing
      "<EquipmentBoot><Equipment key=\"..\"/></EquipmentBoot>",  // a key leaves its folder
      "<EquipmentBoot><Equipment key=\"a/b\"/></EquipmentBoot>",
      "<EquipmentBoot><Equipment key=\"S\" picture=\"../x\"/></EquipmentBoot>",
      "<EquipmentBoot><Equipment key=\"S\" id=\"x\"/></EquipmentBoot>",
      ("<EquipmentBoot><Equipment key=\"S\"><Series key=\"M\"><Model "
       "key=\"D\"><Version><b/></Version></Model></Series></Equipment></EquipmentBoot>"),
      "<IndustryBoot/>",
      "<EquipmentBoot>",
  };
  for (const char* text : bad) {
    // Made anew in each round, so that an error logged for one text does not satisfy the check for
    // the next.
    LogCapture log;
    IXEquipmentQueryer* q = factory.CreateEquipmentQueryer();
    EXPECT_EQ(q->LoadEquipBoot(file("bad.xml", text)), 0) << text;
    std::vector<_EquipmentInfo_> list;
    // Nothing from before the fault may be handed out, so the queryer answers as if no file were
    // loaded.
    EXPECT_EQ(q->GetEquipBootList(&list), 0) << text;
    EXPECT_FALSE(log.Errors().isEmpty()) << text;
  }
  // A path where no file exists is reported through the return value, just like faulty content.
  EXPECT_EQ(factory.CreateEquipmentQueryer()->LoadEquipBoot(dir.filePath("missing.xml")), 0);
}

// A text's id is its index in the table. The ids in the file are out of order and leave a gap, so
// the test covers placing, filling and trimming.
TEST_F(CatalogQueryers, FunctionTextsAreIndexedByNumber) {
  ILanQueryer* q = factory.CreateLanQueryer();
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
  // The highest id is 3, so the table has 3 + 1 = 4 entries although the file holds three texts.
  // The old entry is replaced.
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[0], "Parameters");
  // This text comes last in the file but lands at index 1, so file order does not matter.
  EXPECT_EQ(table[1], QString::fromUtf8("中文"));
  // No text has id 2; the gap is filled with an empty string so that later texts keep their index.
  EXPECT_EQ(table[2], "");
  EXPECT_EQ(table[3], "Oscilloscope");

  // The cases are a missing id, a negative one, one that is too large and a wrong root. Since the
  // table's size follows the highest id, a single text with id 65536 would call for 65537 entries.
  const char* bad[] = {"<FunctionTexts><Text>x</Text></FunctionTexts>",
                       "<FunctionTexts><Text id=\"-1\">x</Text></FunctionTexts>",
                       "<FunctionTexts><Text id=\"65536\">x</Text></FunctionTexts>", "<Other/>"};
  for (const char* text : bad) {
    LogCapture log;
    EXPECT_EQ(q->LoadFile(file("bad.xml", text)), 0) << text;
    // The same queryer loaded a good file above, so the 0 shows that a refused load discards the
    // earlier texts as well.
    EXPECT_EQ(q->GetLanguageTexts(&table), 0) << text;
    // The caller's table still has its four entries from the successful call.
    EXPECT_EQ(table.size(), 4u);
  }
}

}  // namespace

namespace {

// Entries are asked for by index and depth, and carry keys built from the level numbers on the
// path from the root. A key takes two decimal digits for each level: the first three levels go
// into nKeyLow, the next three into nKeyHigh.
TEST_F(CatalogQueryers, FunctionTreeComesLevelByLevelWithKeys) {
  IXFunctionQueryer* q = factory.CreateFunctionQueryer();
  int count = -1;
  EXPECT_EQ(q->GetFunctionCount(0, &count), 0);  // nothing loaded
  ASSERT_EQ(q->LoadFile(file("FunctionInfBoot.xml",
                             "<FunctionInfBoot version=\"1\">\n"
                             "  <Function level=\"1\" function=\"13\" name=\"0\" text2=\"1\" icon=\"Param\"/>\n"
                             "  <Function level=\"3\" name=\"2\" icon=\"Tune\" page=\"TunePage\">\n"
                             "    <Function level=\"1\" function=\"50\" state1=\"1\" state2=\"3\" values=\"4, -5\"/>\n"
                             "    <Function level=\"2\">\n"
                             "      <Function level=\"7\"><Function level=\"1\"><Function level=\"2\">\n"
                             "        <Function level=\"99\"/>\n"
                             "      </Function></Function></Function>\n"
                             "    </Function>\n"
                             "  </Function>\n"
                             "</FunctionInfBoot>\n")),
            1);
  // Entries at each depth across the whole tree: the two at the top, the two inside the second of
  // them, then a single chain of four.
  const int expected[] = {2, 2, 1, 1, 1, 1};
  for (int level = 0; level < 6; ++level) {
    ASSERT_EQ(q->GetFunctionCount(level, &count), 1) << level;
    EXPECT_EQ(count, expected[level]) << level;
  }
  // The deepest entry is at depth index 5, so 6 is out of range.
  EXPECT_EQ(q->GetFunctionCount(6, &count), 0);
  _FunctionInfo_ e;
  // The first argument is the index within a depth, the second the depth itself, both counted from
  // 0.
  ASSERT_EQ(q->GetFunction(0, 0, &e), 1);
  EXPECT_EQ(e.nKeyLow, 1);
  // nDepth counts from 1, so an entry fetched at depth index 0 has depth 1.
  EXPECT_EQ(e.nDepth, 1);
  EXPECT_EQ(e.nFunctionId, 13);
  EXPECT_EQ(e.nSecondTextNo, 1);
  EXPECT_EQ(e.strToolImage, "Param");
  EXPECT_EQ(e.nState1, 2);  // a new entry's state values
  EXPECT_EQ(e.nState2, 0);
  // Index 1 at the top is the entry with level 3: the index follows the position in the file, not
  // the level number.
  ASSERT_EQ(q->GetFunction(1, 0, &e), 1);
  EXPECT_EQ(e.nKeyLow, 3);
  EXPECT_EQ(e.strPageFile, "TunePage");
  ASSERT_EQ(q->GetFunction(0, 1, &e), 1);
  // Level 3 holding level 1 gives 3 * 100 + 1 = 301.
  EXPECT_EQ(e.nKeyLow, 301);
  // The path has two levels, so nothing is left over for the upper key.
  EXPECT_EQ(e.nKeyHigh, 0);
  EXPECT_EQ(e.nState1, 1);
  EXPECT_EQ(e.nState2, 3);
  // The list may have a space after the comma and may hold negative numbers.
  EXPECT_EQ(e.values, std::vector<std::int32_t>({4, -5}));
  ASSERT_EQ(q->GetFunction(0, 5, &e), 1);  // levels 3, 2, 7, 1, 2, 99
  // The first three levels give 3 * 10000 + 2 * 100 + 7 = 30207.
  EXPECT_EQ(e.nKeyLow, 30207);
  // The last three give 1 * 10000 + 2 * 100 + 99 = 10299.
  EXPECT_EQ(e.nKeyHigh, 10299);
  EXPECT_EQ(e.nDepth, 6);
  // nLevel holds the path from the root, so the sixth place is the entry's own level.
  EXPECT_EQ(e.nLevel[5], 99);
  // A value no key here can have, which shows that the two refused calls below leave the entry
  // untouched.
  e.nKeyLow = -7;
  // The top depth has two entries, so index 2 is one past the end.
  EXPECT_EQ(q->GetFunction(2, 0, &e), 0);
  EXPECT_EQ(q->GetFunction(-1, 0, &e), 0);
  EXPECT_EQ(e.nKeyLow, -7);
}

// These rules keep the keys unique. A level runs from 1 to 99 because it gets two digits: 3
// followed by 100 would give 3 * 100 + 100 = 400. Siblings must rise, since two with level 1 would
// share a key, and a seventh depth would find no room in the two keys.
TEST_F(CatalogQueryers, FaultyFunctionTreesAreRefused) {
  const char* bad[] = {
      "<FunctionInfBoot><Function/></FunctionInfBoot>",  // level missing
      "<FunctionInfBoot><Function level=\"0\"/></FunctionInfBoot>",
      "<FunctionInfBoot><Function level=\"100\"/></FunctionInfBoot>",
      "<FunctionInfBoot><Function level=\"2\"/><Function level=\"1\"/></FunctionInfBoot>",  // out of order
      "<FunctionInfBoot><Function level=\"1\"/><Function level=\"1\"/></FunctionInfBoot>",  // twice
      "<FunctionInfBoot><Function level=\"1\" icon=\"../x\"/></FunctionInfBoot>",
      "<FunctionInfBoot><Function level=\"1\" values=\"1,x\"/></FunctionInfBoot>",
      "<FunctionInfBoot><Entry level=\"1\"/></FunctionInfBoot>",
      "<FunctionInfBoot><Function level=\"1\"><Function level=\"1\"><Function level=\"1\"><Function level=\"1\">"
      "<Function level=\"1\"><Function level=\"1\"><Function level=\"1\"/></Function></Function></Function>"
      "</Function></Function></Function></FunctionInfBoot>",  // seven deep
  };
  for (const char* text : bad) {
    LogCapture log;
    IXFunctionQueryer* q = factory.CreateFunctionQueryer();
    EXPECT_EQ(q->LoadFile(file("bad.xml", text)), 0) << text;
    int count = 0;
    // Even where the first entry is valid and the second is at fault, no entry is kept.
    EXPECT_EQ(q->GetFunctionCount(0, &count), 0) << text;
    EXPECT_FALSE(log.Errors().isEmpty()) << text;
  }
}

// Both models are called BM and differ in detail, so a search needs both texts. The first has
// every kind of child that the test reads; the second has none, to show what the getters answer
// then.
const char kDeviceCatalogue[] =
    "<DeviceCatalogue equipment=\"VivuZazudu_DEZir\">\n"
    "  <Model model=\"BM\" detail=\"BM-Rack\">\n"
    "    <Comm type=\"4\" name=\"CAN\" canCount=\"2\" canNode=\"5\" canAdapter=\"USBCAN\">\n"
    "      <BitRate>250</BitRate><BitRate>500</BitRate><Timing>0x00</Timing><Timing>0x1C</Timing>\n"
    "      <AdapterModel>a</AdapterModel><AdapterModel>b</AdapterModel><AdapterModel>c</AdapterModel>"
    "<AdapterModel>d</AdapterModel>\n"
    "    </Comm>\n"
    "    <Version low=\"0.9\" high=\"1.99\" version=\"1.0\" text=\"1.0\" funcCode=\"1.0\" funcInfo=\"1.1\">\n"
    "      <Item first=\"H01-00\" second=\"MCU\"/><Item first=\"H01-01\"/>\n"
    "    </Version>\n"
    "    <Version low=\"1.99\" high=\"2.99\" version=\"2.5\" text=\"2.5\" funcCode=\"2.0\" funcInfo=\"2.0\"/>\n"
    "    <Appendix value=\"3\" text1=\"a\" text2=\"b\"><Text>x</Text></Appendix>\n"
    "    <Variable number=\"P0-00\"/><Variable number=\"U0-01\"/>\n"
    "    <ModuleModel auto=\"2\" kind=\"2\" address=\"1\" type=\"IOModule\" detail=\"BM-IO16\" "
    "equipment=\"VivuZazudu_DEZir\"\n"
    "                 model=\"IOModule\" lowVersion=\"1.0\" version=\"1.0\"/>\n"
    "  </Model>\n"
    "  <Model model=\"BM\" detail=\"BM-Small\"/>\n"
    "</DeviceCatalogue>\n";

// FindModel makes a model current and the getters answer for that one, so the order is load, find,
// get.
TEST_F(CatalogQueryers, DeviceCatalogueAnswersForTheFoundModel) {
  IXModelCatalog* q = factory.CreateModelCatalog();
  ASSERT_EQ(q->LoadFile(file("DeviceInfoBoot.xml", kDeviceCatalogue)), 1);
  _CommDescription_ comm;
  // A loaded file is not enough; before a successful FindModel the getters return 0.
  EXPECT_EQ(q->GetCommInfo(&comm), 0);  // no model current yet
  _DeviceModel model;
  model.strModel = "BM";
  model.strDetail = "bm-rack";
  // The detail differs from the catalogue in case alone, and that is enough to miss.
  EXPECT_EQ(q->FindModel(&model), 0);  // exact texts
  model.strDetail = "BM-Rack";
  ASSERT_EQ(q->FindModel(&model), 1);
  ASSERT_EQ(q->GetCommInfo(&comm), 1);
  EXPECT_EQ(comm.nType, kCommDescCan);
  EXPECT_EQ(comm.byCanCount, 2);
  EXPECT_EQ(comm.nCanNode, 5);
  EXPECT_EQ(comm.canTimings, QStringList({"0x00", "0x1C"}));
  EXPECT_EQ(comm.canAdapterModels.size(), 4);
  std::vector<_DeviceVersionInfo_> versions;
  ASSERT_EQ(q->GetVersionInfo(&versions), 1);
  ASSERT_EQ(versions.size(), 2u);
  // The first range ends at 1.99, where the second begins; both versions are kept as the file
  // gives them.
  EXPECT_DOUBLE_EQ(versions[0].dHighVersion, 1.99);
  EXPECT_EQ(versions[0].strFuncInfoVersion, "1.1");
  EXPECT_EQ(versions[0].list1, QStringList({"H01-00", "H01-01"}));
  EXPECT_EQ(versions[0].list2, QStringList({"MCU", ""}));  // the two lists always run in parallel
  EXPECT_DOUBLE_EQ(versions[1].dVersion, 2.5);
  std::vector<_DeviceExAppendix_> appendix;
  ASSERT_EQ(q->GetExAppendix(&appendix), 1);
  ASSERT_EQ(appendix.size(), 1u);
  EXPECT_EQ(appendix[0].nValue, 3);
  EXPECT_EQ(appendix[0].list, QStringList({"x"}));
  int count = 0;
  ASSERT_EQ(q->GetGlobalVarCount(&count), 1);
  // Two Variable entries are counted, so the valid indexes are 0 and 1.
  EXPECT_EQ(count, 2);
  QString number;
  ASSERT_EQ(q->GetGlobalVarAt(1, &number), 1);
  EXPECT_EQ(number, "U0-01");
  // An index equal to the count is refused.
  EXPECT_EQ(q->GetGlobalVarAt(2, &number), 0);
  std::vector<_SelModelInfo> sel;
  ASSERT_EQ(q->GetSelModelInfo(&sel), 1);
  ASSERT_EQ(sel.size(), 1u);
  EXPECT_EQ(sel[0].nAutoCount, 2);
  EXPECT_EQ(sel[0].nNodeKind, 2);
  EXPECT_EQ(sel[0].strType, "IOModule");
  // A module's lowest version stays text as written, while the bounds of a Version entry are read
  // as numbers.
  EXPECT_EQ(sel[0].strLowVersion, "1.0");
  // A model without a link description.
  model.strDetail = "BM-Small";
  // A second find on the same queryer moves the current model, without loading again.
  ASSERT_EQ(q->FindModel(&model), 1);
  EXPECT_EQ(q->GetCommInfo(&comm), 0);
  // A missing link description makes its getter fail, but a model without versions is a success
  // with an empty list. The two entries from the earlier call are cleared.
  ASSERT_EQ(q->GetVersionInfo(&versions), 1);
  EXPECT_TRUE(versions.empty());
}

// The search sets type and detail and leaves the model text empty, though the catalogue entry has
// one.
TEST_F(CatalogQueryers, ModuleCatalogueMatchesTypeAndDetail) {
  IXModuleQueryer* q = factory.CreateModuleQueryer();
  ASSERT_EQ(q->LoadFile(file("ModuleInfoBoot.xml",
                             "<ModuleCatalogue>\n"
                             "  <Module type=\"IOModule\" detail=\"BM-IO16\" model=\"IOModule\">\n"
                             "    <Version low=\"0.9\" high=\"1.99\" version=\"1.0\" text=\"1.0\" funcCode=\"1.0\" "
                             "funcInfo=\"1.0\"/>\n"
                             "    <Variable number=\"U0-00\"/>\n"
                             "  </Module>\n"
                             "</ModuleCatalogue>\n")),
            1);
  _DeviceModel m;
  m.strType = "IOModule";
  m.strDetail = "BM-IO16";
  ASSERT_EQ(q->FindModel(&m), 1);
  std::vector<_DeviceVersionInfo_> versions;
  ASSERT_EQ(q->GetVersionInfo(&versions), 1);
  EXPECT_EQ(versions.size(), 1u);
  // The detail still matches, so the miss is due to the type.
  m.strType = "Other";
  EXPECT_EQ(q->FindModel(&m), 0);
  // A failed find leaves no model current; the getter does not go on answering for the module
  // found before.
  EXPECT_EQ(q->GetVersionInfo(&versions), 0);
}

// The product line is looked up by the record's strAppFolder, and the getters then answer for the
// industry found.
TEST_F(CatalogQueryers, IndustryCatalogueFindsTheProductLine) {
  IXIndustryQueryer* q = factory.CreateIndustryQueryer();
  ASSERT_EQ(
      q->LoadFile(
          file("IndustryInfo.xml",
               "<IndustryCatalogue key=\"Inv_ProductLine\">\n"
               "  <Industry productLine=\"Line470\">\n"
               "    <Comm type=\"1\" name=\"RS485\" format=\"8-N-2\"><Port>COM1</Port><Baud>9600</Baud></Comm>\n"
               "    <DeviceModel auto=\"1\" kind=\"0\" address=\"1\" detail=\"TQ170\" equipment=\"Inv_ProductLine\"/>\n"
               "    <DeviceModel auto=\"0\" kind=\"1\" detail=\"BM-Rack\" equipment=\"VivuZazudu_DEZir\"/>\n"
               "  </Industry>\n"
               "  <Industry productLine=\"Bare\"/>\n"
               "</IndustryCatalogue>\n")),
      1);
  _IndustryRecord_ record;
  record.strAppFolder = "Line470";
  ASSERT_TRUE(q->FindIndustry(record));
  std::vector<_SelModelInfo> models;
  ASSERT_TRUE(q->GetSelModelInfo(&models));
  // The two DeviceModel entries come in file order, so index 1 is the one with kind 1.
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[1].nNodeKind, 1);
  _CommDescription_ comm;
  ASSERT_TRUE(q->GetExtInfo(&comm));
  EXPECT_EQ(comm.strFormat, "8-N-2");
  EXPECT_EQ(comm.bauds, QStringList({"9600"}));
  record.strAppFolder = "Bare";
  ASSERT_TRUE(q->FindIndustry(record));
  // The find succeeded, so false here means that the product line has no Comm.
  EXPECT_FALSE(q->GetExtInfo(&comm));
  record.strAppFolder = "None";
  EXPECT_FALSE(q->FindIndustry(record));
  // After the miss there is no current industry to answer for.
  EXPECT_FALSE(q->GetSelModelInfo(&models));
  // The refused call leaves the two entries from the first product line in the list.
  EXPECT_EQ(models.size(), 2u);
}

// Covers required attributes, names that would leave their folder, values out of range, a second
// Comm in one model, a bound that is not a number, an unknown child and a wrong root.
TEST_F(CatalogQueryers, FaultyCataloguesAreRefused) {
  // The industry flag picks the queryer that loads the text, because the two catalogues have
  // different roots and would refuse each other's files.
  struct Case {
    const char* text;
    bool industry;
  } cases[] = {
      {"<DeviceCatalogue><Model model=\"M\"/></DeviceCatalogue>", false},  // detail missing
      {"<DeviceCatalogue><Model detail=\"../D\"/></DeviceCatalogue>", false},
      {"<DeviceCatalogue><Model detail=\"D\"><Comm type=\"9\"/></Model></DeviceCatalogue>", false},
      {"<DeviceCatalogue><Model detail=\"D\"><Comm type=\"1\"/><Comm type=\"1\"/></Model></DeviceCatalogue>", false},
      {"<DeviceCatalogue><Model detail=\"D\"><Version low=\"x\" high=\"1\" version=\"1\" text=\"1\" funcCode=\"1\" "
       "funcInfo=\"1\"/></Model></DeviceCatalogue>",
       false},
      {"<DeviceCatalogue><Model detail=\"D\"><Version low=\"1\" high=\"1\" version=\"1\" text=\"1\" funcCode=\"a/b\" "
       "funcInfo=\"1\"/></Model></DeviceCatalogue>",
       false},
      {"<DeviceCatalogue><Model detail=\"D\"><ModuleModel kind=\"3\" detail=\"X\" equipment=\"E\"/></Model>"
       "</DeviceCatalogue>",
       false},
      {"<DeviceCatalogue><Model detail=\"D\"><Other/></Model></DeviceCatalogue>", false},
      {"<ModuleCatalogue/>", false},
      {"<IndustryCatalogue><Industry/></IndustryCatalogue>", true},
      {"<IndustryCatalogue><Industry productLine=\"L\"><DeviceModel kind=\"0\" equipment=\"..\" detail=\"D\"/>"
       "</Industry></IndustryCatalogue>",
       true},
  };
  for (const Case& c : cases) {
    LogCapture log;
    const QString path = file("bad.xml", c.text);
    const int loaded =
        c.industry ? factory.CreateIndustryQueryer()->LoadFile(path) : factory.CreateModelCatalog()->LoadFile(path);
    EXPECT_EQ(loaded, 0) << c.text;
    // The return value tells the caller of the refusal; the log has to carry an error as well.
    EXPECT_FALSE(log.Errors().isEmpty()) << c.text;
  }
}

}  // namespace
