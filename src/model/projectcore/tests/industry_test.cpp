// The industry: set-up of a new project, devices found on the industry's bus,
// and the nameplate checks.
#include <gtest/gtest.h>

#include <QFile>

#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/iindustryproc.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "programfolder.h"

using projecttest::DeviceNames;
using projecttest::LogLines;
using projecttest::ModuleList;
using projecttest::ProgramFolder;

namespace {

class Industry : public ::testing::Test {
 protected:
  void SetUpLine(CLogicManage& l) {
    l.LoadSoftwaveCollectInfo();
    ASSERT_EQ(l.LoadSoftwaveSpecifiedIndustry("Inv_ProductLine", "Line470"), 1)
        << log.Errors().join('\n').toStdString();
  }

  ProgramFolder folder;
  LogLines log;
  CLogicManage logic;
};

tagElecTagName Plate(const char* t1, const char* t2, const char* t3, int station,
                     std::vector<std::pair<int, const char*>> modules = {}) {
  tagElecTagName n;
  n.strType1 = t1;
  n.strType2 = t2;
  n.strType3 = t3;
  n.nStation = station;
  for (const auto& [s, type] : modules) {
    tagElecTagModule m;
    m.nStation = s;
    m.strModuleType = type;
    n.modules.push_back(m);
  }
  return n;
}

TEST_F(Industry, SettingUpAProjectAddsTheAutomaticDevices) {
  EXPECT_EQ(logic.AddIndustryForProjFile(false, "x", "Inv_ProductLine", "Line470", "1.0"), 0);  // no industry yet
  EXPECT_EQ(logic.GetProjState(), 0);
  SetUpLine(logic);
  EXPECT_EQ(logic.GetProjState(), 1);
  IIndustryProc* industry = logic.GetIDeviceInterface()->CreateIIndustryIndo();
  EXPECT_TRUE(industry->GetIndustryEffect());
  EXPECT_EQ(industry->GetIndustryName(), logic.GetIndustryBootInfo()->at(0).productLines.at(0).strTitle);
  _Comm_Address_ a;
  industry->GetIndustryCommAddress(a);
  EXPECT_EQ(a.nType, 1);
  EXPECT_EQ(a.nBaudRate, 19200);
  EXPECT_EQ(a.strComText2, "8-N-2");
  // One device per automatic entry; the rack got its automatic modules at free addresses.
  EXPECT_EQ(DeviceNames(logic), QStringList({"TQ170_1", "BM-Rack_A"}));
  EXPECT_EQ(ModuleList(logic, "BM-Rack_A"), QStringList({"BM-IO16_2@2", "BM-IO16_3@3"}));
  const std::vector<_SelModelInfo>* allowed = logic.GetDeviceBootForIndustry();
  ASSERT_NE(allowed, nullptr);
  ASSERT_EQ(allowed->size(), 3u);
  EXPECT_EQ(allowed->at(2).strDetail, "QS7");
  EXPECT_FALSE(allowed->at(2).strDisplayText.isEmpty());  // completed from the equipment list
  // The industry's own function tree.
  _FunctionInfo_ root;
  ASSERT_EQ(industry->GetIndustryRootFunctionInfo(root), 1);
  EXPECT_EQ(root.strName, industry->GetIndustryName());
  // The line's overview (in the group "Line", beside the line oscilloscope).
  _FunctionInfo_ overview;
  ASSERT_EQ(industry->GetIndustryFunctionById(17, overview), 1);
  EXPECT_EQ(overview.nFunctionId, 17);
  EXPECT_EQ(overview.nModuleId, 0);
  // Once in industry mode, a set-up without it goes on.
  EXPECT_EQ(logic.AddIndustryForProjFile(false, "x", "Inv_ProductLine", "Line470", "1.0"), 1);
  EXPECT_EQ(log.Errors(), QStringList());
}

// Replaces a text in a file of a test's own catalogues.
void Replace(const QString& path, const char* from, const char* to) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  QByteArray text = f.readAll();
  f.close();
  ASSERT_TRUE(text.contains(from)) << from;
  text.replace(from, to);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
}

TEST_F(Industry, AutomaticCountsAndAFullBus) {
  ProgramFolder own(true);
  // An allowed device model with the count 3 adds one device; a module model
  // with the count 3 adds three modules to each new rack.
  Replace(own.Path("device/IndustryApp/Inv_ProductLine/IndustryInfo.xml"), "auto=\"1\" kind=\"0\"",
          "auto=\"3\" kind=\"0\"");
  Replace(own.Path("device/VivuZazudu_DEZir/DeviceInfoBoot.xml"), "auto=\"2\"", "auto=\"3\"");
  {
    CLogicManage l;
    SetUpLine(l);
    EXPECT_EQ(DeviceNames(l), QStringList({"TQ170_1", "BM-Rack_A"}));
    EXPECT_EQ(ModuleList(l, "BM-Rack_A"), QStringList({"BM-IO16_2@2", "BM-IO16_3@3", "BM-IO16_4@4"}));
  }
  // With every bus address from 1 to 254 taken, the integration device and
  // the automatic modules are left out, and the set-up still succeeds.
  CLogicManage l;
  ISetDeviceInfo* set = l.GetIDeviceInterface()->CreateISetDeviceInfo(Cascade);
  ASSERT_GE(set->AddNode(Cascade, "Filler", QString(), -1), 0);
  for (int a = 1; a <= 254; ++a) {
    const int id = set->AddNode(2, QString("m%1").arg(a), "Filler", -1);
    ASSERT_GE(id, 0);
    _DeviceModel m;
    m.nValue = 2;
    m.strAddress = QString::number(a);
    ASSERT_EQ(set->SetDeviceModel(m, "Filler", id), 1);
  }
  SetUpLine(l);
  EXPECT_EQ(DeviceNames(l), QStringList({"Filler", "BM-Rack_A"}));
  EXPECT_EQ(ModuleList(l, "BM-Rack_A"), QStringList());
  EXPECT_EQ(l.GetProjState(), 1);
}

TEST_F(Industry, KeysThatMatchNothingSetUpNothing) {
  logic.LoadSoftwaveCollectInfo();
  EXPECT_EQ(logic.LoadSoftwaveSpecifiedIndustry("Inv_ProductLine", "Nowhere"), 0);
  EXPECT_EQ(logic.LoadSoftwaveSpecifiedIndustry("../etc", "x"), 0);
}

TEST_F(Industry, DevicesFoundOnTheBusReplaceTheProjectsOnlyWhenTheyFit) {
  SetUpLine(logic);
  const QStringList before = DeviceNames(logic);
  std::vector<tagElecTagName> none;
  EXPECT_EQ(logic.AddDevArrayToIndustry(none), 0);
  EXPECT_EQ(DeviceNames(logic), before);
  std::vector<tagElecTagName> strangers{Plate("Other", "X", "Y", 1)};
  EXPECT_EQ(logic.AddDevArrayToIndustry(strangers), 0);  // a scan that found nothing usable
  EXPECT_EQ(DeviceNames(logic), before);

  std::vector<tagElecTagName> found{
      Plate("VivuZazudu_DEZir", "BM", "BM-Rack", 0, {{5, "IOModule"}, {300, "IOModule"}, {6, "Unknown"}}),
      Plate("Other", "X", "Y", 2)};
  ASSERT_EQ(logic.AddDevArrayToIndustry(found), 1) << log.Errors().join('\n').toStdString();
  EXPECT_EQ(DeviceNames(logic), QStringList({"BM-Rack_A"}));
  // Station 300 is no bus address: that module keeps the model's default address.
  EXPECT_EQ(ModuleList(logic, "BM-Rack_A"), QStringList({"BM-IO16_5@5", "BM-IO16_1@1"}));
  // A nameplate whose texts match no allowed model adds nothing.
  tagElecTagName stranger = Plate("Other", "X", "Y", 3);
  EXPECT_EQ(logic.AddDevModToIndustry(stranger), 1);
  EXPECT_EQ(DeviceNames(logic).size(), 1);
  // A module record of another device's detail text adds nothing.
  tagElecTagName wrong = Plate("VivuZazudu_DEZir", "BM", "Other", 0, {{7, "IOModule"}});
  EXPECT_EQ(logic.AddModuleForScanSpecDev("BM-Rack_A", wrong), 0);
}

TEST_F(Industry, NameplatesAreMatchedWithTheProjectsNodes) {
  folder.CopySample("Line470");
  CLogicManage empty;
  tagElecTagName rackPlate = Plate("VivuZazudu_DEZir", "IOModule", "BM-IO16", 0, {{2, "IOModule"}, {3, "IOModule"}});
  EXPECT_EQ(empty.CheckCascModElectTag(rackPlate, 0), 0);  // an empty project
  tagElecTagName bare = Plate("A", "B", "C", 0);
  EXPECT_EQ(empty.CheckCascDevElectTag(bare), 1);  // no module records: nothing to miss

  ASSERT_EQ(logic.LoadProjFile("./projects/Line470/Line470.inx"), 1) << log.Errors().join('\n').toStdString();
  const struct {
    tagElecTagName plate;
    int expected;
  } integration[] = {
      {Plate("Inv_ProductLine", "TQ170", "TQ170", 1), 1},
      {Plate("Inv_ProductLine", "TQ170", "", 1), 1},  // the third text is not compared
      {Plate("Inv_ProductLine", "TQ170", "TQ170", 2), 0},
      {Plate("inv_productline", "TQ170", "TQ170", 1), 0},  // case counts
      {Plate("VivuZazudu_DEZir", "BM", "BM-Rack", 0), 0},  // a cascade device is not an integration device
  };
  for (const auto& c : integration) {
    tagElecTagName p = c.plate;
    EXPECT_EQ(logic.CheckInteDevElectTag(p), c.expected) << c.plate.strType1.toStdString() << c.plate.nStation;
  }
  EXPECT_EQ(logic.CheckCascModElectTag(rackPlate, 0), 1);
  EXPECT_EQ(logic.CheckCascModElectTag(rackPlate, 1), 1);
  EXPECT_EQ(logic.CheckCascDevElectTag(rackPlate), 1);
  tagElecTagName partly = Plate("VivuZazudu_DEZir", "IOModule", "BM-IO16", 0, {{2, "IOModule"}, {9, "IOModule"}});
  EXPECT_EQ(logic.CheckCascModElectTag(partly, 1), 0);
  EXPECT_EQ(logic.CheckCascDevElectTag(partly), 0);
  tagElecTagName otherType = Plate("VivuZazudu_DEZir", "IOModule", "BM-IO16", 0, {{2, "AOModule"}});
  EXPECT_EQ(logic.CheckCascDevElectTag(otherType), 0);
  EXPECT_EQ(logic.CheckElectTagWhenAutoSearch({rackPlate}), 0);
  EXPECT_EQ(logic.CheckElectTagWhenAutoSearch({}), 0);

  const struct {
    const char* address;
    int station;
    int expected;
  } addresses[] = {{"5", 5, 1}, {"05", 5, 1}, {"5x", 5, 1}, {" +5", 5, 1}, {"", 5, 0}, {"", 0, 1}, {"6", 5, 0}};
  for (const auto& c : addresses) {
    _DeviceModel m;
    m.strEquipment = "Inv_ProductLine";
    m.strModel = "TQ170";
    m.strAddress = c.address;
    tagElecTagName p = Plate("Inv_ProductLine", "TQ170", "", c.station);
    EXPECT_EQ(logic.CheckSpecElectTag(m, p, 0xFFFFFFFFu), c.expected) << c.address;
  }
}

}  // namespace
