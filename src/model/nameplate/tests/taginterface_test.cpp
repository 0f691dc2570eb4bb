// Nameplate decoding over the installed dictionaries and small files of our own.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <array>

#include "defstore/nameplatequeryer.h"
#include "nameplate/taginterface.h"
#include "win/paths.h"

namespace {

using Block = std::array<unsigned char, kNameplateBytes>;

// A nameplate: key, type levels, version (hundredths) and module key; the
// bytes not read are 0xFF.
Block Nameplate(unsigned key, unsigned type1, unsigned char type2, unsigned char type3, unsigned version,
                unsigned module) {
  Block b;
  // The filler is non-zero, so a decoder reading a wrong offset would get 0xFF bytes and miss its
  // keys.
  b.fill(0xFF);
  // Words are stored high byte first, the order the decoder reads them in.
  b[0] = key >> 8, b[1] = key & 0xFF;
  b[2] = type1 >> 8, b[3] = type1 & 0xFF;
  b[4] = type2, b[5] = type3;
  b[6] = version >> 8, b[7] = version & 0xFF;
  b[14] = module >> 8, b[15] = module & 0xFF;
  return b;
}

QString Sample() { return win::ProgramFolder() + "device/EquipIntroduction/Nameplate.xml"; }

// Follows one complete path: key, three type levels and a module are all present in the installed
// dictionary, so each lookup succeeds.
TEST(TagInterfaceTest, DecodesTheSampleBusModule) {
  CTagInterface tags;
  tags.InitElecTag(Sample());
  tagElecTagName out;
  // The nameplate a simulated BM-IO16 answers with.
  const Block b = Nameplate(0x0001, 0x000B, 0x01, 0x12, 0x00D2, 0x0002);
  ASSERT_EQ(tags.GetTagName(&out, b.data()), 1);
  EXPECT_EQ(out.strKeyName.toStdString(), "Quorvane");
  EXPECT_EQ(out.strType1.toStdString(), "VivuZazudu_DEZir");
  EXPECT_EQ(out.strType2.toStdString(), "BM");
  EXPECT_EQ(out.strType3.toStdString(), "BM-Rack");
  EXPECT_EQ(out.nTypeKey1, 0x000Bu);
  // Bytes 4 and 5 (0x01, 0x12) are looked up one at a time but reported together as one word.
  EXPECT_EQ(out.nTypeKey2, 0x0112u);
  ASSERT_EQ(out.modules.size(), 1u);
  EXPECT_EQ(out.modules[0].nTypeKey, 2u);
  EXPECT_EQ(out.modules[0].strModuleType.toStdString(), "IOModule");
  // 0x00D2 is 210 hundredths; the format keeps two decimals, hence "V2.10" and not "V2.1".
  EXPECT_EQ(out.modules[0].strText.toStdString(), "V2.10");
}

// Stops the lookup chain at different depths and checks what is still filled in. The result is 1
// once levels 1 and 3 have names, whether or not a module was found.
TEST(TagInterfaceTest, PartialLookups) {
  CTagInterface tags;
  tags.InitElecTag(Sample());
  struct Case {
    const char* what;
    Block block;
    int result;
    const char* type1;
    const char* type3;
    int modules;
    const char* moduleType;
    const char* version;
  };
  // Versions written as 210 equal 0x00D2, and 0x012C is 300, hence "V3.00". In the second case
  // level 3 holds a key that exists under another level 2, yet it must stay empty because the
  // chain broke before it.
  const Case cases[] = {
      {"unknown level 1", Nameplate(1, 0x0777, 1, 0x12, 210, 2), 0, "", "", 0, "", ""},
      {"unknown level 2 ends the chain", Nameplate(1, 0x000B, 9, 0x12, 210, 2), 0, "VivuZazudu_DEZir", "", 0, "", ""},
      {"level 3 without modules", Nameplate(1, 0x0001, 7, 1, 210, 2), 1, "Elehydraulic_ProductLine", "QS7", 0, "", ""},
      {"module key missing", Nameplate(1, 0x000B, 1, 0x12, 0x012C, 0x0099), 1, "VivuZazudu_DEZir", "BM-Rack", 1, "",
       "V3.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh result for each case, since failed lookups do not clear fields and modules are
    // appended.
    tagElecTagName out;
    EXPECT_EQ(tags.GetTagName(&out, c.block.data()), c.result);
    EXPECT_EQ(out.strType1.toStdString(), c.type1);
    EXPECT_EQ(out.strType3.toStdString(), c.type3);
    // The raw key is copied from the block even when no dictionary entry matches it.
    EXPECT_EQ(out.nTypeKey1, static_cast<unsigned>(c.block[2] << 8 | c.block[3]));
    ASSERT_EQ(static_cast<int>(out.modules.size()), c.modules);
    if (c.modules) {
      EXPECT_EQ(out.modules[0].strModuleType.toStdString(), c.moduleType);
      // In the case with a module, its key is unknown: the module is still reported, with its
      // version but without names.
      EXPECT_TRUE(out.modules[0].strTypeName.isEmpty());
      EXPECT_EQ(out.modules[0].strText.toStdString(), c.version);
    }
  }
}

// Covers a decoder never initialised, null arguments, and a dictionary file that does not exist;
// each must return 0 without crashing.
TEST(TagInterfaceTest, WithoutDictionariesNothingIsFound) {
  const Block b = Nameplate(1, 0x000B, 1, 0x12, 210, 2);
  CTagInterface fresh;
  tagElecTagName out;
  out.strType1 = "kept";
  EXPECT_EQ(fresh.GetTagName(&out, b.data()), 0);
  EXPECT_EQ(out.strType1.toStdString(), "kept");  // a failed lookup keeps what the field held
  EXPECT_TRUE(out.modules.empty());
  EXPECT_EQ(fresh.GetTagName(nullptr, b.data()), 0);
  EXPECT_EQ(fresh.GetTagName(&out, nullptr), 0);

  CTagInterface missing;
  missing.InitElecTag("/nonexistent/Nameplate.xml");
  EXPECT_EQ(missing.GetTagName(&out, b.data()), 0);
}

// One faulty entry must make the factory return null instead of a queryer over part of the file.
// The second half checks that a good file is accepted and how its readers treat their targets.
TEST(NameplateQueryerTest, FaultyFilesAreRefusedWhole) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // In order: a wrong root element, an entry without a key, a key that is not a number, a nested
  // entry in the flat key table, and XML that ends too early.
  const char* const files[] = {
      "<Other/>",
      "<Nameplate><Keys><Entry name=\"no key\"/></Keys></Nameplate>",
      "<Nameplate><Keys><Entry key=\"x1\"/></Keys></Nameplate>",
      "<Nameplate><Keys><Entry key=\"1\"><Entry key=\"2\"/></Entry></Keys></Nameplate>",
      "<Nameplate><Types><Entry key=\"1\">",
  };
  for (const char* text : files) {
    SCOPED_TRACE(text);
    const QString path = dir.filePath("Nameplate.xml");
    QFile f(path);
    // Truncation matters because the same path is reused, and the tail of a longer earlier text
    // would otherwise remain.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    IQueryerCreater factory;
    EXPECT_EQ(factory.CreateElecTagQueryer(path), nullptr);
  }
  IQueryerCreater factory;
  INameplateQueryer* q = factory.CreateElecTagQueryer(Sample());
  ASSERT_NE(q, nullptr);
  // Starts with a stale entry to show that reading replaces the contents: key 99 is gone and key 1
  // is the sole entry.
  ElecTagDict keys{{99, "old", "old", {}}};
  EXPECT_EQ(q->ReadKeyTable(&keys), 1);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key, 1);
  EXPECT_EQ(q->ReadTypeTree(nullptr), 0);
}

}  // namespace
