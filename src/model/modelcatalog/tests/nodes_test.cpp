// The device nodes: definition paths and data folders of every kind of node,
// refused path parts, model records and the two variable lists.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <functional>
#include <map>

#include "cascadeinfo.h"
#include "deviceinfo.h"
#include "industryinfo.h"
#include "languages.h"
#include "moduleinfo.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "testsupport.h"
#include "textbank/lanservices.h"
#include "win/paths.h"

namespace {

using Paths = std::map<int, QString>;  // path kind -> expected path; kinds not listed are empty

// Hands small model and industry records to device, cascade, module and industry nodes and
// compares the paths, data folders, bus addresses and variable lists that come back with literal
// expectations. Control follows the nodes' order of use: the language and the record go in,
// BuildPaths turns them into paths, and LoadFunCodeSet then reads the parameter set those paths
// point to. Tests that load a set install the language list beforehand and use the sample
// definitions below the relative device folder. A failed build must also wipe what an earlier
// build left, so the refusal tests check the paths as well as the return value.
_DeviceModel DeviceModel(const QString& equipment, const QString& detail) {
  _DeviceModel m;
  m.strEquipment = equipment;
  m.strDetail = detail;
  m.strFuncCodeVersion = "1.0";
  m.strFuncInfoVersion = "2.0";
  return m;
}

_DeviceModel ModuleModel() {
  _DeviceModel m;
  m.strEquipment = "VivuZazudu_DEZir";
  m.strType = "IOModule";
  m.strDetail = "BM-IO16";
  m.strVersion = "1.0";
  return m;
}

// The two folder fields and the version shape the expected paths:
// IndustryApp/Inv_ProductLine/TQ470/ and FunctionInf 3.1/. The name appears in no path, and
// byIndustryMode = 1 is what makes IndustryMode() true in the industry test.
_IndustryRecord_ IndustryRecord() {
  _IndustryRecord_ r;
  r.byIndustryMode = 1;
  r.strName = "Press line";
  r.strIndustryFolder = "Inv_ProductLine";
  r.strAppFolder = "TQ470";
  r.strFuncInfoVersion = "3.1";
  return r;
}

// Walks the kinds from 0 to kPathKindCount - 1 rather than the entries of the map, so a path that
// is set but not expected fails too. An empty map therefore asserts that the node holds no path at
// all.
void ExpectPaths(const CDeviceInfo& node, const Paths& expected, const char* what) {
  for (int kind = 0; kind < kPathKindCount; ++kind) {
    const auto it = expected.find(kind);
    EXPECT_EQ(node.GetPath(kind), it == expected.end() ? QString() : it->second) << what << ", path kind " << kind;
  }
}

// The suffix ends up in help file names: ERRQS7.chm becomes ERRQS7_ENG.chm. The text holds no
// underscore, because the node puts it in.
tagLanInfo English() {
  tagLanInfo lan;
  lan.flag = 1;
  lan.suffix = "ENG";
  return lan;
}

// Kinds left out of a case are assertions as well. The cascade head has no function-code file or
// help, the module has no help files, and the industry node has no function-code paths. The
// industry folder also stays FunctionInf 3.1 with English set, where the other nodes switch to
// FunctionInf_W.
TEST(NodePaths, EveryKindOfNodeInBothLanguageForms) {
  const QString r = "/r/device/";
  const QString dev = r + "Elehydraulic_ProductLine/QS7/";
  const QString mod = r + "VivuZazudu_DEZir/Module/IOModule/BM-IO16/";
  const QString ind = r + "IndustryApp/Inv_ProductLine/TQ470/";
  const tagLanInfo english = English();
  struct Case {
    const char* what;
    int kind;
    // Null means no language is set and expects names without a suffix. Otherwise it points to the
    // local record above, which outlives the loop over the cases.
    const tagLanInfo* lan;
    Paths expected;
  };
  const Case cases[] = {
      {"integration",
       kNodeIntegration,
       nullptr,
       {{kPathNodeFolder, dev},
        {kPathErrorHelp, r + "Elehydraulic_ProductLine/ERRQS7.chm"},
        {kPathPageIconFolder, dev + "iconFunc/pageIcon/"},
        {kPathPagePicFolder, dev + "iconFunc/pagePic/"},
        {kPathFuncCodeHelp, dev + "DocHtm/FuncCodeHelp.chm"},
        {kPathFuncCodeFolder, dev + "FuncCodeInf 1.0/"},
        {kPathFuncCodeFile, dev + "FuncCodeInf 1.0/FunCodeInf.xml"},
        {kPathFuncInfoFolder, dev + "FunctionInf 2.0/"},
        {kPathFuncInfoBoot, dev + "FunctionInf 2.0/FunctionInfBoot.xml"},
        {kPathLanguageFolder, dev + "LanFunc/"}}},
      {"integration, English",
       kNodeIntegration,
       &english,
       {{kPathNodeFolder, dev},
        {kPathErrorHelp, r + "Elehydraulic_ProductLine/ERRQS7_ENG.chm"},
        {kPathPageIconFolder, dev + "iconFunc/pageIcon/"},
        {kPathPagePicFolder, dev + "iconFunc/pagePic/"},
        {kPathFuncCodeHelp, dev + "DocHtm/FuncCodeHelp_ENG.chm"},
        {kPathFuncCodeFolder, dev + "FuncCodeInf 1.0/"},
        {kPathFuncCodeFile, dev + "FuncCodeInf 1.0/FunCodeInf.xml"},
        {kPathFuncInfoFolder, dev + "FunctionInf_W 2.0/"},
        {kPathFuncInfoBoot, dev + "FunctionInf_W 2.0/FunctionInfBoot.xml"},
        {kPathLanguageFolder, dev + "LanFunc/"}}},
      {"cascade head",
       kNodeCascade,
       &english,
       {{kPathNodeFolder, dev},
        {kPathErrorHelp, r + "Elehydraulic_ProductLine/ERRQS7_ENG.chm"},
        {kPathPageIconFolder, dev + "iconFunc/pageIcon/"},
        {kPathPagePicFolder, dev + "iconFunc/pagePic/"},
        {kPathFuncInfoFolder, dev + "FunctionInf_W 2.0/"},
        {kPathFuncInfoBoot, dev + "FunctionInf_W 2.0/FunctionInfBoot.xml"},
        {kPathLanguageFolder, dev + "LanFunc/"}}},
      {"module",
       kNodeModule,
       &english,
       {{kPathNodeFolder, mod},
        {kPathPageIconFolder, mod + "iconFunc/pageIcon/"},
        {kPathPagePicFolder, mod + "iconFunc/pagePic/"},
        {kPathFuncCodeFolder, mod + "FuncCodeInf 1.0/"},
        {kPathFuncCodeFile, mod + "FuncCodeInf 1.0/FunCodeInf.xml"},
        {kPathFuncInfoFolder, mod + "FunctionInf_W 1.0/"},
        {kPathFuncInfoBoot, mod + "FunctionInf_W 1.0/FunctionInfBoot.xml"},
        {kPathLanguageFolder, mod + "LanFunc/"}}},
      {"industry",
       kNodeIndustry,
       &english,
       {{kPathNodeFolder, ind},
        {kPathPageIconFolder, ind + "iconFunc/pageIcon/"},
        {kPathPagePicFolder, ind + "iconFunc/pagePic/"},
        {kPathFuncInfoFolder, ind + "FunctionInf 3.1/"},
        {kPathFuncInfoBoot, ind + "FunctionInf 3.1/FunctionInfBoot.xml"},
        {kPathLanguageFolder, ind + "LanFunc/"}}},
  };
  for (const Case& c : cases) {
    // Held through the base class, so the calls below must reach the behaviour of the derived type
    // created here. The default branch of the switch creates the industry node.
    std::unique_ptr<CDeviceInfo> node;
    switch (c.kind) {
      case kNodeIntegration: node = std::make_unique<CDeviceInfo>(); break;
      case kNodeCascade: node = std::make_unique<CCascadeInfo>(); break;
      case kNodeModule: node = std::make_unique<CModuleInfo>(); break;
      default: node = std::make_unique<CIndustryInfo>(); break;
    }
    // Called through the base pointer, this must still leave each node with the kind of its own
    // class, which the next check compares with the case.
    node->SetNodeKind();
    EXPECT_EQ(node->GetKind(), c.kind) << c.what;
    node->SetLanInfo(c.lan);
    if (c.kind == kNodeModule) {
      node->SetDeviceModel(ModuleModel());
    } else if (c.kind == kNodeIndustry) {
      // The industry node takes its own record type through a method of the derived class. The
      // cast is valid because the switch above created a CIndustryInfo for this kind.
      static_cast<CIndustryInfo*>(node.get())->SetIndustryRecord(IndustryRecord(), "Press line");
    } else {
      node->SetDeviceModel(DeviceModel("Elehydraulic_ProductLine", "QS7"));
    }
    // The root may be written the original way: backslashes, no trailing separator.
    ASSERT_TRUE(node->BuildPaths("\\r\\device")) << c.what;
    ExpectPaths(*node, c.expected, c.what);
  }
}

// Asks for the kind one past the end and for -1. Both builds succeed first, so the empty texts
// come from the range check and not from a node that was never built.
TEST(NodePaths, OutOfRangeKindsGiveEmptyTexts) {
  CDeviceInfo node;
  node.SetDeviceModel(DeviceModel("Elehydraulic_ProductLine", "QS7"));
  node.SetName("D");
  ASSERT_TRUE(node.BuildPaths("/r"));
  ASSERT_TRUE(node.BuildDataFolders("/p"));
  EXPECT_TRUE(node.GetPath(kPathKindCount).isEmpty());
  EXPECT_TRUE(node.GetPath(-1).isEmpty());
  EXPECT_TRUE(node.GetDataFolder(kDataFolderKindCount).isEmpty());
  EXPECT_TRUE(node.GetDataFolder(-1).isEmpty());
}

// The node's name becomes the last level of the project folder, and the wave and function folders
// lie below it. Backslashes turn into slashes, and a missing or present trailing separator gives
// the same form.
TEST(NodePaths, DataFoldersLieBelowTheProjectFolder) {
  CDeviceInfo node;
  node.SetName("Drive1");
  ASSERT_TRUE(node.BuildDataFolders("\\p\\Proj"));
  EXPECT_EQ(node.GetDataFolder(kDataProjectFolder), "/p/Proj/Drive1/");
  EXPECT_EQ(node.GetDataFolder(kDataWaveFolder), "/p/Proj/Drive1/WaveData/");
  EXPECT_EQ(node.GetDataFolder(kDataFuncFolder), "/p/Proj/Drive1/FuncData/");
  // A root starting with a dot is resolved against the program folder. The expected text appends
  // projects/ directly, so win::ProgramFolder() has to end with a separator.
  ASSERT_TRUE(node.BuildDataFolders(".\\projects\\P1\\"));
  EXPECT_EQ(node.GetDataFolder(kDataProjectFolder), win::ProgramFolder() + "projects/P1/Drive1/");
}

// Names and catalogue texts that would leave their folder are refused: the
// node keeps no path, and the log names the text.
TEST(NodePaths, PartsThatWouldLeaveTheirFolderAreRefused) {
  struct Case {
    const char* what;
    // Damages one field of an otherwise valid record, so that a refusal can be traced to that
    // field alone.
    std::function<void(_DeviceModel&)> spoil;
  };
  // The texts cover different ways for one path part to stop being a plain folder name: parent
  // steps, either kind of slash, a drive colon, an empty part, a leading blank and a line feed.
  // The two version entries show that text placed inside a folder name is checked like a folder of
  // its own.
  const Case cases[] = {
      {"parent equipment", [](_DeviceModel& m) { m.strEquipment = ".."; }},
      {"equipment with a slash", [](_DeviceModel& m) { m.strEquipment = "Servo/../../etc"; }},
      {"detail with a backslash", [](_DeviceModel& m) { m.strDetail = "..\\..\\x"; }},
      {"empty detail", [](_DeviceModel& m) { m.strDetail.clear(); }},
      {"detail with a drive colon", [](_DeviceModel& m) { m.strDetail = "C:x"; }},
      {"function-code version", [](_DeviceModel& m) { m.strFuncCodeVersion = "1/../../.."; }},
      {"function-information version", [](_DeviceModel& m) { m.strFuncInfoVersion = "2\\.."; }},
      {"leading blank", [](_DeviceModel& m) { m.strEquipment = " Servo"; }},
      {"control character", [](_DeviceModel& m) { m.strDetail = QString("QS7") + QChar(0x0A); }},
  };
  for (const Case& c : cases) {
    testsupport::LogCapture log;
    CDeviceInfo node;
    _DeviceModel m = DeviceModel("Elehydraulic_ProductLine", "QS7");
    // The good record is built first so that the node really holds paths. The empty result after
    // the second build then proves that a refusal clears the old ones.
    node.SetDeviceModel(m);
    ASSERT_TRUE(node.BuildPaths("/r/device"));
    c.spoil(m);
    node.SetDeviceModel(m);
    EXPECT_FALSE(node.BuildPaths("/r/device")) << c.what;
    ExpectPaths(node, {}, c.what);
    // The capture spans both builds, so this also says that the good build logs no error and that
    // a refused part is reported once, not once for each path kind.
    EXPECT_EQ(log.Errors().size(), 1) << c.what;
  }
}

// Covers the inputs the previous table leaves out: the node name used for data folders, the
// language suffix, the module type, the industry application folder and a missing root.
TEST(NodePaths, RefusedNamesTextsAndSuffixesOfEveryKind) {
  testsupport::LogCapture log;
  CDeviceInfo named;
  for (const char* bad : {"..", "a/b", "", "x\\..", "."}) {
    named.SetName(bad);
    EXPECT_FALSE(named.BuildDataFolders("/p")) << bad;
    EXPECT_TRUE(named.GetDataFolder(kDataProjectFolder).isEmpty()) << bad;
  }
  tagLanInfo lan;
  // The suffix is part of the help file name, so a parent step in it has to make BuildPaths fail
  // although the model record is good.
  lan.suffix = "../ENG";
  CDeviceInfo suffixed;
  suffixed.SetLanInfo(&lan);
  suffixed.SetDeviceModel(DeviceModel("Elehydraulic_ProductLine", "QS7"));
  EXPECT_FALSE(suffixed.BuildPaths("/r"));

  CModuleInfo module;
  _DeviceModel m = ModuleModel();
  // Equipment and detail stay valid here; the type is a folder level that the module's paths have
  // and the plain device's paths do not.
  m.strType = "..";
  module.SetDeviceModel(m);
  EXPECT_FALSE(module.BuildPaths("/r"));
  ExpectPaths(module, {}, "module type");

  CIndustryInfo industry;
  _IndustryRecord_ r = IndustryRecord();
  r.strAppFolder = "../../..";
  industry.SetIndustryRecord(r, "x");
  EXPECT_FALSE(industry.BuildPaths("/r"));
  ExpectPaths(industry, {}, "industry");
  EXPECT_FALSE(CDeviceInfo().BuildPaths(QString())) << "no root";
}

// The model texts are harmless names, so checking the texts alone would accept them. The refusal
// has to come from where the folder really lies once the link is followed.
TEST(NodePaths, ASymbolicLinkOutOfTheRootIsRefused) {
  QTemporaryDir dir;
  const QString root = dir.path() + "/device/";
  QDir().mkpath(root);
  // The link's target and its QS7 folder exist, so the refusal cannot be put down to a missing
  // folder. A missing folder is accepted anyway, as the QS9 device in the next test shows.
  QDir().mkpath(dir.path() + "/elsewhere/QS7");
  ASSERT_TRUE(QFile::link(dir.path() + "/elsewhere", root + "Elehydraulic_ProductLine"));
  testsupport::LogCapture log;
  CDeviceInfo node;
  node.SetDeviceModel(DeviceModel("Elehydraulic_ProductLine", "QS7"));
  EXPECT_FALSE(node.BuildPaths(root));
  ExpectPaths(node, {}, "link");
  EXPECT_EQ(log.Errors().size(), 1);
}

// The sample definitions in share/device lie where the node paths point.
TEST(NodePaths, SampleDefinitionsLieWhereTheNodesLook) {
  // The language list has to be in place before a parameter set is loaded, since LoadFunCodeSet
  // takes an index into it; the 0 used below is Chinese.
  testlanguages::Install();
  const QString root = ".\\device\\";
  CDeviceInfo servo;
  servo.SetDeviceModel(DeviceModel("Elehydraulic_ProductLine", "QS7"));
  ASSERT_TRUE(servo.BuildPaths(root));
  EXPECT_TRUE(QFileInfo::exists(servo.GetPath(kPathFuncCodeFile))) << servo.GetPath(kPathFuncCodeFile).toStdString();
  EXPECT_TRUE(QFileInfo::exists(servo.GetPath(kPathNodeFolder) + "OscAppConfig.cfg"));
  EXPECT_EQ(servo.LoadFunCodeSet(0), 1);
  EXPECT_GT(servo.FunCodeSet()->GetFunCodeCount(), 0u);
  ASSERT_EQ(servo.CodeVectors()->size(), 1u);
  // The list holds the address of the set's own vector, not a copy of it, which is why it must
  // change whenever the set is replaced.
  EXPECT_EQ((*servo.CodeVectors())[0], servo.FunCodeSet()->GetFunCodeVectorPtr());

  CDeviceInfo inverter;
  inverter.SetDeviceModel(DeviceModel("Inv_ProductLine", "TQ170"));
  ASSERT_TRUE(inverter.BuildPaths(root));
  EXPECT_TRUE(QFileInfo::exists(inverter.GetPath(kPathFuncCodeFile)));

  CModuleInfo module;
  module.SetDeviceModel(ModuleModel());
  ASSERT_TRUE(module.BuildPaths(root));
  EXPECT_TRUE(QFileInfo::exists(module.GetPath(kPathFuncCodeFile))) << module.GetPath(kPathFuncCodeFile).toStdString();
  EXPECT_EQ(module.LoadFunCodeSet(0), 1);

  // BuildPaths composes paths without asking whether the files exist, so an unknown model still
  // succeeds there. The missing definition shows up in the load, which returns 0 and adds no code
  // vector.
  CDeviceInfo missing;
  missing.SetDeviceModel(DeviceModel("Elehydraulic_ProductLine", "QS9"));
  ASSERT_TRUE(missing.BuildPaths(root));
  EXPECT_EQ(missing.LoadFunCodeSet(0), 0);
  EXPECT_TRUE(missing.CodeVectors()->empty());
}

// The value is read like atoi with clamping: leading blanks and a sign are accepted, reading stops
// at the first character that is no digit, and text without digits gives 0. So "12abc" gives 12
// and "abc" gives 0.
TEST(NodeModel, TheBusAddressIsTheDecimalValueOfTheAddressText) {
  struct Case {
    const char* text;
    int value;
  };
  // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int, and the
  // minus sign is applied only after the literal has its type.
  const Case cases[] = {{"12", 12},
                        {"", 0},
                        {"abc", 0},
                        {"12abc", 12},
                        {"  7", 7},
                        {"+5", 5},
                        {"-3", -3},
                        {"99999999999", 2147483647},
                        {"-99999999999", -2147483647 - 1}};
  for (const Case& c : cases) EXPECT_EQ(DecimalValue(c.text), c.value) << c.text;

  CDeviceInfo node;
  node.SetUniqueId(4);
  _DeviceModel m;
  m.strAddress = "12";
  // A conflicting id in the record, which must lose against the 4 set on the node.
  m.nUniqueId = 99;
  node.SetDeviceModel(m);
  EXPECT_EQ(node.GetBusAddress(), 12u);
  EXPECT_EQ(node.GetDeviceModel().nUniqueId, 4) << "the record carries the node's id";
  // An emptied address has to bring the bus address back to 0 instead of leaving the earlier 12.
  m.strAddress.clear();
  node.SetDeviceModel(m);
  EXPECT_EQ(node.GetBusAddress(), 0u);
}

// The first WaitTick assigns a nonzero key and returns 1; a later call returns 0 and leaves the
// key alone. The second node shows that keys differ between nodes. The connection calls return
// -100 on this plain node even after it has its key.
TEST(NodeService, EachNodeGetsItsOwnKeyOnce) {
  CDeviceInfo a, b;
  EXPECT_EQ(a.WaitTick(), 1);
  const int key = a.GetDataSrvKey();
  EXPECT_NE(key, 0);
  EXPECT_EQ(a.WaitTick(), 0);
  EXPECT_EQ(a.GetDataSrvKey(), key);
  EXPECT_EQ(b.WaitTick(), 1);
  EXPECT_NE(b.GetDataSrvKey(), key);
  EXPECT_EQ(a.OpenConnect(), -100);
  EXPECT_EQ(a.CloseConnect(), -100);
  EXPECT_EQ(a.SyncClock(), -100);
}

// Builds the paths but leaves the parameter set unloaded, so a test can first check what the lists
// do without a set. A fatal failure in SetUp keeps the test body from running.
class VariablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testlanguages::Install();
    node.SetDeviceModel(DeviceModel("Elehydraulic_ProductLine", "QS7"));
    ASSERT_TRUE(node.BuildPaths(".\\device\\"));
  }
  void Load() { ASSERT_EQ(node.LoadFunCodeSet(0), 1); }
  CDeviceInfo node;
};

// Follows one number through the first list, which keeps both entries and a separate record of the
// numbers added. Deleting by number clears the active mark and leaves the entry in place, so
// adding the number again revives it and the size stays 1.
TEST_F(VariablesTest, TheFirstListKeepsCopiesOfKnownCodes) {
  EXPECT_EQ(node.AddGlobalsVariable("H02-00"), 0) << "no parameter set loaded: the number is only recorded";
  Load();
  EXPECT_EQ(node.AddGlobalsVariable("H02-00"), 1);
  EXPECT_EQ(node.AddGlobalsVariable("H02-00"), 0) << "already active";
  EXPECT_EQ(node.AddGlobalsVariable("X99-99"), 0);
  const _GlobalsVariable_& v = node.Variables1()->front();
  ASSERT_NE(v.pFunCode, nullptr);
  EXPECT_NE(v.pFunCode, node.FunCodeSet()->GetFunCodePtrByNum("H02-00")) << "a copy";
  EXPECT_EQ(node.DeleteGlobalsVariable("H02-00"), 1);
  EXPECT_EQ(node.Variables1()->front().byActive, 0);
  EXPECT_EQ(node.DeleteGlobalsVariable("H02-01"), 0);
  EXPECT_EQ(node.AddGlobalsVariable("H02-00"), 1) << "inactive: activated again, no new entry";
  EXPECT_EQ(node.Variables1()->size(), 1u);

  node.RebuildGlobalsVariable();  // the recorded numbers with a code: H02-00 twice
  // Rebuilding appends instead of replacing: the one existing entry plus the two recorded H02-00
  // give 3.
  EXPECT_EQ(node.Variables1()->size(), 3u);
  // A null text deletes the whole list together with the recorded numbers, so the rebuild after it
  // has nothing to add.
  EXPECT_EQ(node.DeleteGlobalsVariable(QString()), 1);
  EXPECT_TRUE(node.Variables1()->empty());
  node.RebuildGlobalsVariable();
  EXPECT_TRUE(node.Variables1()->empty()) << "the recorded numbers went too";
}

// Entries of this list point to the codes inside the node's set, so the pointers have to be bound
// again once a set is loaded. An add returns 0 when the number has no code, yet the entry is still
// appended.
TEST_F(VariablesTest, TheSecondListBorrowsCodesAndDropsUnknownOnes) {
  auto entry = [](const char* number) {
    _GlobalsVariable_ v;
    v.byActive = 1;
    v.strText = number;
    return v;
  };
  EXPECT_EQ(node.AddGlobalsVariable2(entry("H02-00")), 0) << "appended, but no set yet";
  Load();
  EXPECT_EQ(node.AddGlobalsVariable2(entry("X1")), 0);
  EXPECT_EQ(node.AddGlobalsVariable2(entry("X2")), 0);
  // The fourth entry: H02-00, X1 and X2 were appended before it, although their calls returned 0.
  EXPECT_EQ(node.AddGlobalsVariable2(entry("H02-01")), 4);
  node.RebindGlobalsVariable2();
  // The two unknown entries are neighbours on purpose. A loop that steps on after erasing X1 would
  // skip X2 and leave three entries.
  ASSERT_EQ(node.Variables2()->size(), 2u) << "both consecutive unknown entries removed";
  EXPECT_EQ((*node.Variables2())[0].pFunCode, node.FunCodeSet()->GetFunCodePtrByNum("H02-00"));
  EXPECT_EQ((*node.Variables2())[1].pFunCode, node.FunCodeSet()->GetFunCodePtrByNum("H02-01"));
  EXPECT_EQ(node.AddGlobalsVariable2(entry("H02-00")), 0) << "already active";
  EXPECT_EQ(node.DeleteGlobalsVariable2("H02-00"), 1);
  EXPECT_EQ(node.DeleteGlobalsVariable2("H02-00"), 0);
  EXPECT_EQ(node.DeleteGlobalsVariable2(QString()), 1);
  EXPECT_TRUE(node.Variables2()->empty());
}

// The second load replaces the first set, so the address of the old vector must leave the list or
// it would point to freed codes. After a reset FunCodeSet() still gives a usable set, just one
// without codes.
TEST_F(VariablesTest, ReloadingTheSetKeepsOnlyLiveCodeVectors) {
  Load();
  Load();
  ASSERT_EQ(node.CodeVectors()->size(), 1u) << "the replaced set's vector left the list";
  EXPECT_EQ((*node.CodeVectors())[0], node.FunCodeSet()->GetFunCodeVectorPtr());
  node.ResetFunCodeSet();
  EXPECT_TRUE(node.CodeVectors()->empty());
  EXPECT_EQ(node.FunCodeSet()->GetFunCodeCount(), 0u);
}

TEST(IndustryNode, RecordNameAndReset) {
  CIndustryInfo industry;
  EXPECT_EQ(industry.GetKind(), kNodeIndustry);
  EXPECT_FALSE(industry.IndustryMode());
  _IndustryRecord_ r = IndustryRecord();
  // Both lists get content because the reset treats them differently: the first is cleared and the
  // second is kept.
  r.lists[0] << "a";
  r.lists[1] << "b";
  industry.SetIndustryRecord(r, r.strName);
  EXPECT_TRUE(industry.IndustryMode());
  EXPECT_EQ(industry.GetName(), "Press line");
  industry.SetIndustryName("Renamed");
  EXPECT_EQ(industry.GetName(), "Renamed");
  EXPECT_EQ(industry.GetIndustryRecord().strName, "Press line") << "the record's name stays";
  ASSERT_TRUE(industry.BuildPaths("/r"));
  industry.ExtInfo()->nValue1 = 5;
  industry.ResetIndustry();
  EXPECT_FALSE(industry.IndustryMode());
  EXPECT_TRUE(industry.GetName().isEmpty());
  EXPECT_TRUE(industry.GetIndustryRecord().strIndustryFolder.isEmpty());
  EXPECT_TRUE(industry.GetIndustryRecord().lists[0].isEmpty());
  EXPECT_EQ(industry.GetIndustryRecord().lists[1], QStringList({"b"}));
  EXPECT_EQ(industry.ExtInfo()->nValue1, 0);
  EXPECT_TRUE(industry.GetPath(kPathNodeFolder).isEmpty());
  EXPECT_FALSE(industry.GetPath(kPathLanguageFolder).isEmpty()) << "only the node folder is emptied";
}

// The modules are held by unique_ptr, so copying has to create new module objects. The copy
// constructor and the assignment are checked separately: changing b leaves a at "m", and c holds
// the same text as b at another address.
TEST(Records, CopiesOwnTheirSpecialApplicationModules) {
  _SpecialAppRecord a;
  a.modules.push_back(std::make_unique<_SpecailAppModuleInfo_>());
  a.modules[0]->texts[0] = "m";
  _SpecialAppRecord b = a;
  b.modules[0]->texts[0] = "changed";
  EXPECT_EQ(a.modules[0]->texts[0], "m");
  _SpecialAppRecord c;
  c = b;
  EXPECT_EQ(c.modules[0]->texts[0], "changed");
  EXPECT_NE(c.modules[0].get(), b.modules[0].get());
  _DeviceModel m;
  EXPECT_EQ(m.strGroupName, "Default");
}

}  // namespace
