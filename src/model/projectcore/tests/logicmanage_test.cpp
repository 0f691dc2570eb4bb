// CLogicManage over the installed sample tree: the catalogues, each sample
// project, and project round trips (set up, add, rename, delete, save,
// reload, compare).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstring>
#include <functional>
#include <set>
#include <typeinfo>

#include "linkhub/datasrvservonew.h"
#include "linkhub/datasrvtq170osc.h"
#include "linkhub/datasrvunibus.h"
#include "linkhub/datasrvunibusfortq470.h"
#include "linkhub/devexterbusframe.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/iindustryproc.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "programfolder.h"

using projecttest::LogLines;
using projecttest::ProgramFolder;

namespace {

// What a project holds, device by device, for comparing two loads.
struct DeviceShape {
  QString name;
  // Taken from nValue of the node's model; in the samples below the single drives have 0 and the
  // rack has 1. The -1 shows up in a failure text if nothing filled the field.
  int kind = -1;
  QString address;
  QString detail;
  QStringList modules;  // "name@address#group"
  QStringList groups;   // "id:name"
  // Two lists share this field: a function code number as it stands comes from the first variable
  // list, and "2:" before a text marks an entry of the second.
  QStringList variables;
  // Compares the members in the order of their declaration, list order included, so the same
  // modules in another order make two shapes differ. The expected tables fill the struct by
  // position: a new member must be put in the right place there and be filled in Shape, or it
  // compares only its default.
  bool operator==(const DeviceShape&) const = default;
};

// GoogleTest finds this overload through the argument's namespace and uses it when an EXPECT_EQ on
// shapes fails. It has to stay in the namespace of DeviceShape, otherwise the failure text is a
// dump of raw bytes.
void PrintTo(const DeviceShape& d, std::ostream* os) {
  *os << d.name.toStdString() << " kind " << d.kind << " @" << d.address.toStdString() << " " << d.detail.toStdString()
      << " [" << d.modules.join(' ').toStdString() << "] [" << d.groups.join(' ').toStdString() << "] ["
      << d.variables.join(' ').toStdString() << "]";
}

// Reads the project through the query interfaces alone, so a project edited in memory and one
// loaded from a file are described in the same way. The order of devices, modules, groups and
// variables is the order the project returns, which makes that order part of what a comparison
// checks.
std::vector<DeviceShape> Shape(CLogicManage& logic) {
  std::vector<DeviceShape> out;
  IDeviceManage* db = logic.GetIDeviceInterface();
  QStringList names;
  db->GetAllDeviceName(&names);
  for (const QString& name : names) {
    IGetDeviceInfo* get = db->CreateIGetDeviceInfo(name);
    DeviceShape s;
    s.name = name;
    _DeviceModel m;
    // The id -1 addresses the device itself; the loop over the modules below makes the same call
    // with a module's id to get that module's model.
    get->GetDeviceModel(m, name, -1);
    s.kind = m.nValue;
    s.address = m.strAddress;
    s.detail = m.strDetail;
    std::vector<unsigned> ids;
    get->GetModuleIdArray(ids, name);
    for (unsigned id : ids) {
      _DeviceModel mm;
      get->GetDeviceModel(mm, name, static_cast<int>(id));
      // A module with address 2 in group 1 becomes "BM-IO16_2@2#1".
      s.modules << QString("%1@%2#%3")
                       .arg(get->GetModuleName(static_cast<int>(id), name), mm.strAddress)
                       .arg(mm.nModuleGroup);
    }
    std::vector<_moduleGroupInfo> groups;
    get->GetModuleGroupInfo(groups, name);
    for (const _moduleGroupInfo& g : groups) s.groups << QString("%1:%2").arg(g.nGroupId).arg(g.strGroupName);
    // The list pointer may be null, and an entry without a function code is left out. A variable
    // whose code was not resolved on loading therefore shows up as a missing entry in the
    // comparison, not as a crash.
    if (const auto* vars = get->GetGlobalsVariable(name, -1))
      for (const _GlobalsVariable_& v : *vars)
        if (v.pFunCode) s.variables << v.pFunCode->number;
    // These entries are kept by their text and need no function code. The prefix keeps H0B-01 of
    // this list apart from H0B-01 of the first one.
    if (const auto* vars = get->GetGlobalsVariable2(name, -1))
      for (const _GlobalsVariable_& v : *vars) s.variables << "2:" + v.strText;
    out.push_back(s);
  }
  return out;
}

class LogicManage : public ::testing::Test {
 protected:
  // Empties the project and loads a sample project copied into this program folder.
  int LoadSample(CLogicManage& l, const QString& name) {
    // Copied once per test folder: a second load of the same sample reads the files as the test
    // has left them, with its own saves in them.
    if (!QFileInfo::exists(folder.Path("projects/" + name))) folder.CopySample(name);
    l.CleaeIProjForLoad();
    return l.LoadProjFile("./projects/" + name + "/" + name + ".inx");
  }
  QString Errors() const { return log.Errors().join('\n'); }

  // The order of these members matters. The program folder is set up before CLogicManage is
  // constructed, and as members are destroyed in reverse, the project goes first and the folder
  // last.
  ProgramFolder folder;
  LogLines log;
  std::unique_ptr<CLogicManage> logic = std::make_unique<CLogicManage>();
};

TEST_F(LogicManage, InstalledCataloguesLoadWithTheirTexts) {
  logic->LoadSoftwaveCollectInfo();
  const auto* equipment = logic->GetEquipmentInfo();
  // Fatal on purpose, as the entries are read by index from here on; a wrong count must end the
  // test before at(0) can throw.
  ASSERT_EQ(equipment->size(), 3u);
  const _EquipmentInfo_& servo = equipment->at(0);
  EXPECT_EQ(servo.strKey, "Elehydraulic_ProductLine");
  EXPECT_FALSE(servo.strTitle.startsWith('#')) << servo.strTitle.toStdString();  // a text, not a number
  EXPECT_NE(servo.strTitle, "31001");
  EXPECT_EQ(servo.strPicture, logic->GetDeviceFolderPath() + "EquipIntroduction/Servo.bmp");
  ASSERT_EQ(servo.series.size(), 2u);  // the QS7 and the RZ330
  EXPECT_EQ(servo.series[0].models[0].strPicture, logic->GetDeviceFolderPath() + "EquipIntroduction/QS7.bmp");
  EXPECT_EQ(servo.series[1].strKey, "RZ330");
  // The module models: the multi-drive system's (rectifier, inverters, servo)
  // and the bus I/O modules.
  ASSERT_EQ(logic->GetAllSelectModuleInfo()->size(), 2u);
  EXPECT_EQ(logic->GetAllSelectModuleInfo()->at(0).strKey, "Inv_ProductLine");
  const auto* industries = logic->GetIndustryBootInfo();
  ASSERT_EQ(industries->size(), 1u);
  EXPECT_EQ(industries->at(0).strPicture, logic->GetDeviceFolderPath() + "IndustryApp/Inv_ProductLine.bmp");
  EXPECT_EQ(industries->at(0).productLines.at(0).strKey, "Line470");
  // A second call keeps lists of more than one entry; the one-entry lists load again.
  logic->LoadSoftwaveCollectInfo();
  EXPECT_EQ(logic->GetEquipmentInfo()->size(), 3u);
  EXPECT_EQ(logic->GetIndustryBootInfo()->size(), 1u);
  EXPECT_EQ(Errors(), "");
}

TEST_F(LogicManage, FoldersOfTheProgramFolder) {
  const QString home = folder.Path();
  EXPECT_EQ(logic->GetDeviceFolderPath(), home + "device/");
  EXPECT_EQ(logic->GetIconFolderPath(), home + "icon/");
  EXPECT_EQ(logic->GetSkinFolderPath(), home + "skin/");
  // The install tree has every folder the workbench looks in.
  for (const QString& f : {logic->GetDeviceFolderPath(), logic->GetIconFolderPath(), logic->GetSkinFolderPath(),
                           home + "projects/", home + "config/", home + "language/"})
    EXPECT_TRUE(QFileInfo(f).isDir()) << f.toStdString();
  // Nothing has been loaded or set up in this object, so the project path is empty and the state
  // is 0; a load or an industry set-up turns the state to 1.
  EXPECT_EQ(logic->GetLoadedprojPath(), "");
  EXPECT_EQ(logic->GetProjState(), 0);
  EXPECT_NE(logic->GetIDeviceInterface(), nullptr);
  EXPECT_NE(logic->GetIXModelCatalog(), nullptr);
  EXPECT_EQ(logic->GetDeviceBootForIndustry(), nullptr);  // no industry
  // The process-wide object.
  CLogicManage* one = CSingleton<CLogicManage>::Instance();
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(CSingleton<CLogicManage>::Instance(), one);
  // The process-wide object would otherwise outlive this test and its program folder, and later
  // tests in the same process would get it with this test's state.
  CSingleton<CLogicManage>::DeleteSingleton();
  EXPECT_FALSE(CSingleton<CLogicManage>::Exists());
}

// The data service each device of a sample project gets: its class, and for
// a bus service the bus ids of its modules and whether each module entry has
// a heartbeat code (the first code of the module's parameter set; the
// industry's line tests its modules by their status register instead), for
// a single drive's service its station when it has one. Null class: no
// service of its own.
struct ServiceShape {
  // Points to the result of typeid, which lives until the program ends, so the tables can keep its
  // address.
  const std::type_info* kind = nullptr;
  std::vector<int> busIds;
  bool heartbeats = false;
  // The bus station that GetNetBusPara must return. ServoBench expects 1 for its QS7 and leaves
  // its TQ170 unchecked.
  int station = -1;  // -1: not checked
};

// Loads the samples one after the other, each into a CLogicManage of its own, and checks the
// device shapes, the data services and the number of services the frame owns before, during and
// after the project's life. The error log is read once at the end, so an error in any of the
// samples fails the test.
TEST_F(LogicManage, EachSampleProjectLoadsWithoutAWarning) {
  struct Case {
    const char* name;
    bool industry;
    std::vector<DeviceShape> devices;
    // Matched with the devices by index, so both lists need the same order and length. For Line470
    // the entries are placeholders: its devices are compared with the shared service instead.
    std::vector<ServiceShape> services;  // one per device: its own service
    // Left empty for a sample without an industry, which means that GetIndustryDataSrv must return
    // null.
    ServiceShape line;                   // the industry's service
  } cases[] = {
      {"ServoBench",
       false,
       {{"QS7_1", 0, "1", "QS7", {}, {}, {"H0B-00", "H0B-03", "2:H0B-01"}},
        {"TQ170_2", 0, "2", "TQ170", {}, {}, {"U0-00"}}},
       {{&typeid(CDataSrvServoNew), {}, false, 1}, {&typeid(CDataSrvTQ170Osc), {}, false, -1}},
       {}},
      {"IORack",
       false,
       {{"BM-Rack_A",
         1,
         "",
         "BM-Rack",
         {"BM-IO16_1@1#1", "BM-IO16_2@2#1", "BM-IO16_3@3#2", "BM-IO16_4@4#2"},
         {"1:Inputs", "2:Outputs"},
         {}}},
       {{&typeid(CDataSrvUnibus), {1, 2, 3, 4}, true}},
       {}},
      {"Line470",
       true,
       {{"TQ170_1", 0, "1", "TQ170", {}, {}, {"U0-00"}},
        {"BM-Rack_A", 1, "", "BM-Rack", {"BM-IO16_2@2#0", "BM-IO16_3@3#0"}, {"0:Default"}, {}}},
       {{}, {}},
       {&typeid(CDataSrvUnibusForTQ470), {2, 3, 1}, false}},  // the TQ170 after the modules
  };
  CDevExterBusFrame* owner = CDevExterBusFrame::Instance();
  // Taken before the first load, so that services already present in the process do not disturb
  // the counts; the later checks are all relative to it.
  const std::size_t before = owner->ServiceCount();
  // Whether `srv` is the service described, exactly of its class, on the
  // link address `address`.
  const auto sameService = [](CDataSrvBase* srv, const ServiceShape& want,
                              const _Comm_Address_& address) -> ::testing::AssertionResult {
    // With no class expected the answer is given here, before the address is looked at. The caller
    // may thus pass an address that means nothing when the project has no industry.
    if (!want.kind) {
      if (srv) return ::testing::AssertionFailure() << "a service of " << typeid(*srv).name() << ", none expected";
      return ::testing::AssertionSuccess();
    }
    if (!srv) return ::testing::AssertionFailure() << "no service, " << want.kind->name() << " expected";
    // typeid of the object gives its dynamic class, so a service of a class derived from the
    // expected one is refused too. A dynamic_cast would let it through.
    if (typeid(*srv) != *want.kind)
      return ::testing::AssertionFailure()
             << "a service of " << typeid(*srv).name() << ", " << want.kind->name() << " expected";
    _Comm_Address_ own;
    srv->GetSysCommPara(own);
    // Only the link type, port and baud rate are compared; a difference in the other link settings
    // passes unnoticed.
    if (own.nType != address.nType || own.nComPort != address.nComPort || own.nBaudRate != address.nBaudRate)
      return ::testing::AssertionFailure()
             << "link type " << own.nType << " port " << own.nComPort << " baud " << own.nBaudRate;
    std::vector<int> busIds;
    // The bus ids are collected in list order, so Line470 must give 2, 3, 1 and not 1, 2, 3. The
    // heartbeat flag is checked per module entry, which means that it says nothing about a service
    // whose module list is empty, as expected for the single drives.
    for (const _ModuleInf& m : srv->GetModuleList()) {
      busIds.push_back(m.nBusID);
      if ((m.pHeartBeatCode != nullptr) != want.heartbeats)
        return ::testing::AssertionFailure()
               << "module " << m.nModuleID << (want.heartbeats ? " without" : " with") << " a heartbeat code";
    }
    if (busIds != want.busIds) return ::testing::AssertionFailure() << "other modules";
    if (want.station >= 0 && srv->GetNetBusPara() != want.station)
      return ::testing::AssertionFailure() << "station " << srv->GetNetBusPara();
    return ::testing::AssertionSuccess();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The inner block ends the project's life before the service count is checked again below;
      // without it the services would still be there at that point.
      CLogicManage l;
      ASSERT_EQ(LoadSample(l, c.name), 1) << Errors().toStdString();
      EXPECT_EQ(l.GetProjState(), 1);
      EXPECT_EQ(l.GetProjName(), c.name);
      EXPECT_EQ(l.GetLoadedprojPath(), folder.Path("projects/" + QString(c.name) + "/"));
      EXPECT_EQ(l.CheckPrjAmend(), 0);
      EXPECT_EQ(l.GetIDeviceInterface()->GetIndustryEffect(), c.industry ? 1 : 0);
      EXPECT_EQ(Shape(l), c.devices);
      EXPECT_EQ(l.GetDeviceBootForIndustry() != nullptr, c.industry);
      // In industry mode the industry's one service answers for every
      // device; outside it each device has the service its product line and
      // model choose, its own.
      IDeviceManage* db = l.GetIDeviceInterface();
      IIndustryProc* industry = db->CreateIIndustryIndo();
      CDataSrvBase* shared = industry->GetIndustryDataSrv();
      _Comm_Address_ address;
      industry->GetIndustryCommAddress(address);
      EXPECT_TRUE(sameService(shared, c.line, address)) << "the industry";
      std::set<CDataSrvBase*> services;
      for (std::size_t i = 0; i < c.devices.size(); ++i) {
        const QString& name = c.devices[i].name;
        IGetDeviceInfo* get = db->CreateIGetDeviceInfo(name);
        CDataSrvBase* srv = get->GetDataSrv(name);
        // The devices of an industry have to return the very same object as the industry does.
        // Going on to the next device also keeps the shared service out of the set that counts the
        // separate ones.
        if (c.industry) {
          EXPECT_EQ(srv, shared) << name.toStdString();
          continue;
        }
        ASSERT_EQ(get->GetCommAddress(address, name), 1);
        EXPECT_TRUE(sameService(srv, c.services[i], address)) << name.toStdString();
        services.insert(srv);
      }
      if (!c.industry) {
        // The set holds pointers, so two devices that shared one service would make it smaller
        // than the device list.
        EXPECT_EQ(services.size(), c.devices.size()) << "a service of its own each";
      }
      // ServoBench adds two services, IORack one for its rack, and Line470 one for its two devices
      // together.
      EXPECT_EQ(owner->ServiceCount(), before + (c.industry ? 1 : c.devices.size()));
    }
    EXPECT_EQ(owner->ServiceCount(), before) << "the services go with the project";
  }
  EXPECT_EQ(Errors(), "");
}

// The pictures of a tool-bar image path: T.bmp, L.bmp, S.ico.
QStringList PicturesOf(const QString& toolImage) {
  // Cuts off the last five characters without looking at them, so the path has to end in "T.bmp":
  // "GainT.bmp" gives "GainT.bmp", "GainL.bmp" and "GainS.ico".
  const QString base = toolImage.left(toolImage.size() - int(strlen("T.bmp")));
  return {base + "T.bmp", base + "L.bmp", base + "S.ico"};
}

// Gathers the picture paths first and tests them at the end: from the equipment and industry
// catalogues, then from the function trees of the devices, modules and industry of the three
// samples. A sample added to the installation has to be added to the list here to be covered.
TEST_F(LogicManage, EveryPictureTheSamplesNameIsInstalled) {
  logic->LoadSoftwaveCollectInfo();
  QStringList pictures;
  for (const _EquipmentInfo_& e : *logic->GetEquipmentInfo()) {
    pictures << e.strPicture;
    for (const _DeviceSeriesInfo_& s : e.series) {
      pictures << s.strPicture;
      for (const _DeviceBasicInfo_& m : s.models) pictures << m.strPicture;
    }
  }
  for (const _IndustryEquipBoot_& i : *logic->GetIndustryBootInfo()) {
    pictures << i.strPicture;
    for (const _IndustryProductLine_& p : i.productLines) pictures << p.strPicture;
  }
  for (const char* sample : {"ServoBench", "IORack", "Line470"}) {
    ASSERT_EQ(LoadSample(*logic, sample), 1) << sample;
    IDeviceManage* db = logic->GetIDeviceInterface();
    QStringList names;
    db->GetAllDeviceName(&names);
    for (const QString& name : names) {
      IGetDeviceInfo* get = db->CreateIGetDeviceInfo(name);
      std::vector<std::int32_t> depths;
      QStringList entries, images;
      get->GetFunctionNames(depths, entries, images, name);
      std::vector<unsigned> ids;
      get->GetModuleIdArray(ids, name);
      for (unsigned id : ids) get->GetModuleFunctionNames(depths, entries, images, name, static_cast<int>(id));
      for (const QString& image : images) pictures << PicturesOf(image);
    }
    IIndustryProc* industry = db->CreateIIndustryIndo();
    if (industry->GetIndustryEffect()) {
      std::vector<std::int32_t> depths;
      QStringList entries, images;
      industry->GetIndustryFunctionNames(depths, entries, images);
      _FunctionInfo_ root;
      industry->GetIndustryRootFunctionInfo(root);
      // The root entry's picture is asked for separately and added to those of the tree's entries.
      images << root.strToolImage;
      for (const QString& image : images) pictures << PicturesOf(image);
    }
  }
  pictures.removeDuplicates();
  // Guards the loop below, which would pass without checking a thing if the catalogues or trees
  // came back empty.
  EXPECT_GT(pictures.size(), 60);
  for (const QString& p : pictures) EXPECT_TRUE(QFileInfo(p).isFile()) << p.toStdString();
}

TEST_F(LogicManage, ALoadedNodeHasItsFunctionTreeIconsRightsAndTexts) {
  ASSERT_EQ(LoadSample(*logic, "ServoBench"), 1) << Errors().toStdString();
  IGetDeviceInfo* get = logic->GetIDeviceInterface()->CreateIGetDeviceInfo("QS7_1");
  _FunctionInfo_ root;
  ASSERT_EQ(get->GetRootFunctionInfo(root, "QS7_1", -1), 1);
  EXPECT_EQ(root.strName, "QS7_1");
  EXPECT_EQ(root.nModuleId, -1);
  const QString icons = get->GetNodePath(kPathPageIconFolder, "QS7_1", -1);
  EXPECT_EQ(root.strSmallIcon, icons + "DeviceIconS.ico");
  _FunctionInfo_ gain;
  // The entry is found by its place in the tree, the key 302 with 0 as the second part, and not by
  // its function id, which is 52.
  ASSERT_EQ(get->GetFunctionByLevelId(302, 0, gain, "QS7_1", -1), 1);
  EXPECT_EQ(gain.nFunctionId, 52);
  EXPECT_EQ(gain.strToolImage, icons + "GainT.bmp");
  EXPECT_EQ(gain.strLargeImage, icons + "GainL.bmp");
  EXPECT_EQ(gain.strPageFile, get->GetNodePath(kPathFuncInfoFolder, "QS7_1", -1) + ".xml");
  EXPECT_EQ(gain.nState2, 1);  // from the rights file
  EXPECT_FALSE(gain.strName.isEmpty());
  _FunctionInfo_ params;
  ASSERT_EQ(get->GetFunctionByLevelId(1, 0, params, "QS7_1", -1), 1);
  EXPECT_EQ(params.nState1, 2);
  EXPECT_EQ(params.nState2, 0);
  // One text table per installed language.
  ASSERT_NE(get->GetNodeRefList("QS7_1", -1), nullptr);
  EXPECT_EQ(get->GetNodeRefList("QS7_1", -1)->size(), 2u);
  EXPECT_NE(get->GetFunCodeInterface("QS7_1", -1), nullptr);
  // A module's root entry carries the module's name and id.
  ASSERT_EQ(LoadSample(*logic, "IORack"), 1) << Errors().toStdString();
  // Asked for again because the load has replaced the project that the earlier pointer was
  // obtained from.
  get = logic->GetIDeviceInterface()->CreateIGetDeviceInfo("BM-Rack_A");
  // The 2 is the module's id, not its bus address: BM-IO16_3 has the address 3 in this sample.
  ASSERT_EQ(get->GetRootFunctionInfo(root, "BM-Rack_A", 2), 1);
  EXPECT_EQ(root.strName, "BM-IO16_3");
  EXPECT_EQ(root.nModuleId, 2);
}

// The states of the entry "3.2" (key 302) of the servo sample after a load.
std::pair<int, int> GainStates(CLogicManage& l) {
  _FunctionInfo_ gain;
  IGetDeviceInfo* get = l.GetIDeviceInterface()->CreateIGetDeviceInfo("QS7_1");
  // A missing device or entry gives -1, -1, a pair none of the tests expect, so it shows as a
  // plain mismatch.
  if (!get || !get->GetFunctionByLevelId(302, 0, gain, "QS7_1", -1)) return {-1, -1};
  return {gain.nState1, gain.nState2};
}

TEST_F(LogicManage, RightsFilesGiveTheStatesAndFaultyOnesArePassedOver) {
  ASSERT_TRUE(folder.CopySample("ServoBench"));
  // The cases below overwrite and finally delete the rights file, which lies among the catalogues,
  // so the test works on copies of them.
  ProgramFolder own(true);  // copies the catalogues and the sample of `folder`
  ASSERT_TRUE(own.CopySample("ServoBench"));
  const QString sample = "./projects/ServoBench/ServoBench.inx";
  QString rights;
  {
    CLogicManage l;
    ASSERT_EQ(l.LoadProjFile(sample), 1) << Errors().toStdString();
    // The installed file gives 2, 1 and the function tree alone gives 2, 0, so the second state
    // tells whether the rights file was applied.
    EXPECT_EQ(GainStates(l), std::make_pair(2, 1));  // the installed rights file
    rights = l.GetIDeviceInterface()->CreateIGetDeviceInfo("QS7_1")->GetNodePath(kPathFuncInfoFolder, "QS7_1", -1) +
             "FuncLimit.xml";
  }
  CIUtilBox* util = CSingleton<CIUtilBox>::Instance();
  QStringList notices;
  // The handler refers to the local list, so it has to be taken off again before that list goes
  // out of scope.
  CIUtilBox::SetMessageHandler([&](const QString& t) { notices << t; });
  // The second record repeats the installed states 2, 1, while the first has 1, 7, found nowhere
  // else here. Were the last record to win, the result would be 2, 1 and the first case would
  // fail.
  const QString twice =
      "<FuncLimit version=\"1\"><Limit keyLow=\"302\" keyHigh=\"0\" state1=\"1\" state2=\"7\"/>"
      "<Limit keyLow=\"302\" keyHigh=\"0\" state1=\"2\" state2=\"1\"/></FuncLimit>";
  const struct {
    const char* what;
    // Returns void because the ASSERT macros inside the lambdas need a function without a result;
    // a failure there leaves the lambda only.
    std::function<void()> make;
    std::pair<int, int> states;
  } cases[] = {
      {"two records of one key: the first counts",
       [&] { ASSERT_EQ(util->EncryptStrToFileAES(twice, rights, CIUtilBox::GetStorePassPhrase()), 1); },
       {1, 7}},
      // The entry keeps what the function tree gives it (2 and 0 by default).
      {"another pass phrase", [&] { ASSERT_EQ(util->EncryptStrToFileAES(twice, rights, "12345678"), 1); }, {2, 0}},
      {"a damaged file",
       [&] {
         // The file object closes at the end of the lambda, so the junk is on disk before the
         // project is loaded. Its 17 bytes are not a whole number of 16-byte AES blocks.
         QFile f(rights);
         f.open(QIODevice::WriteOnly);
         f.write("17 bytes of junk!");
       },
       {2, 0}},
      {"no file", [&] { QFile::remove(rights); }, {2, 0}},
  };
  for (const auto& c : cases) {
    // The file is changed first and then read by a new CLogicManage, so no states from the
    // previous case can remain. Each case replaces what the one before it left at the same path.
    c.make();
    CLogicManage l;
    ASSERT_EQ(l.LoadProjFile(sample), 1) << c.what;  // rights never fail a load
    EXPECT_EQ(GainStates(l), c.states) << c.what;
  }
  CIUtilBox::SetMessageHandler(nullptr);
  // Exactly one: the wrong pass phrase and the missing file have to pass without a notice.
  EXPECT_EQ(notices.size(), 1);  // the damaged file was reported
}

TEST_F(LogicManage, ARoundTripKeepsTheProject) {
  logic->LoadSoftwaveCollectInfo();
  // The set-up gives TQ170_1 at address 1 and BM-Rack_A with the modules BM-IO16_2 and BM-IO16_3
  // at 2 and 3. The edits below start from these.
  ASSERT_EQ(logic->LoadSoftwaveSpecifiedIndustry("Inv_ProductLine", "Line470"), 1) << Errors().toStdString();
  EXPECT_EQ(logic->GetProjState(), 1);
  // Add a servo drive and a module, rename, delete.
  _DeviceModel servo;
  servo.nValue = Integration;
  servo.strEquipment = "Elehydraulic_ProductLine";
  servo.strModel = "QS7";
  servo.strDetail = "QS7";
  servo.strAddress = "9";
  ASSERT_EQ(logic->GetDefaultNameForDrive(&servo), "QS7_9");
  ASSERT_EQ(logic->AddDeviceForProjFile("QS7_9", servo, 1), 1) << Errors().toStdString();
  _DeviceModel module;
  module.nValue = 2;
  module.strEquipment = "VivuZazudu_DEZir";
  module.strModel = "IOModule";
  module.strType = "IOModule";
  module.strDetail = "BM-IO16";
  // Free on this bus, as the automatic devices and modules hold 1 to 3.
  module.strAddress = "7";
  ASSERT_EQ(logic->AddModuleForDeviceInProj("BM-Rack_A", "Extra", module), 1) << Errors().toStdString();
  ASSERT_EQ(logic->DeviceRename("QS7_9", "Press"), 1);
  // A variable and not a literal, because ModuleRename writes the final name back: "Input" goes in
  // and "Input_2" comes out. A caller has to go on with the returned name.
  QString moduleName = "Input";
  ASSERT_EQ(logic->ModuleRename("BM-IO16_2", moduleName, "BM-Rack_A"), 1);
  EXPECT_EQ(moduleName, "Input_2");
  ASSERT_EQ(logic->DeleteSelectModuleInDevice("BM-Rack_A", "BM-IO16_3"), 1);
  ASSERT_EQ(logic->ModuleGroupRename("Group A", 0, "BM-Rack_A"), 1);
  ASSERT_EQ(logic->DeleteSelectDevice("TQ170_1"), 1);
  _GlobalsVariable_ watched;
  watched.byActive = 1;
  watched.strText = "U0-00";
  // Goes straight to the device's interface and not through CLogicManage. The variable is then
  // expected in the shape below and again after the reload.
  logic->GetIDeviceInterface()->CreateISetDeviceInfo("BM-Rack_A")->AddGlobalsVariable2(watched, "BM-Rack_A", -1);
  // Checks the edits in memory before anything is written, so a fault in an edit is told apart
  // from one in saving or loading. With TQ170_1 deleted, the rack moves to index 0 and the added
  // drive to 1.
  const std::vector<DeviceShape> before = Shape(*logic);
  ASSERT_EQ(before.size(), 2u);
  EXPECT_EQ(before[0].name, "BM-Rack_A");
  EXPECT_EQ(before[0].modules, QStringList({"Input_2@2#0", "Extra@7#0"}));
  EXPECT_EQ(before[0].groups, QStringList({"0:Group A"}));
  EXPECT_EQ(before[0].variables, QStringList({"2:U0-00"}));
  EXPECT_EQ(before[1].name, "Press");

  ASSERT_EQ(logic->SaveProjFile(), 1) << Errors().toStdString();
  EXPECT_EQ(logic->CheckPrjAmend(), 0);
  const QString file = folder.Path("projects/NewProj/NewProj.inx");
  ASSERT_TRUE(QFileInfo::exists(file));
  for (const char* node : {"Line 470", "BM-Rack_A", "Press"})
    EXPECT_TRUE(QFileInfo(folder.Path("projects/NewProj/") + node + "/WaveData").isDir()) << node;
  QStringList names, folders;
  ASSERT_EQ(logic->GetRecentlyProjPath(&names, &folders), 1);
  EXPECT_EQ(folders.last(), "./projects/NewProj");

  // Change the saved project further and save in place.
  ASSERT_EQ(logic->DeviceRename("Press", "Press2"), 1);
  EXPECT_EQ(logic->CheckPrjAmend(), 1);
  ASSERT_EQ(logic->SaveProjFile(), 1) << Errors().toStdString();
  // Taken after the second rename; the earlier shape still holds "Press" and would not match the
  // reloaded project.
  const std::vector<DeviceShape> saved = Shape(*logic);

  // A second object, so what is compared comes from the file and not from the state left in the
  // first one.
  CLogicManage reloaded;
  ASSERT_EQ(reloaded.LoadProjFile(file), 1) << Errors().toStdString();
  EXPECT_EQ(Shape(reloaded), saved);
  EXPECT_EQ(reloaded.GetIDeviceInterface()->GetIndustryEffect(), 1);
  EXPECT_EQ(reloaded.CheckPrjAmend(), 0);
  EXPECT_EQ(Errors(), "");
}

TEST_F(LogicManage, TheFirstSaveTakesAFreeNewProjFolder) {
  // NewProj is taken by a folder and NewProj_1 by a file, so the first free name is NewProj_2. The
  // project's name follows the folder.
  QDir(folder.Path("projects")).mkpath("NewProj");
  QFile(folder.Path("projects/NewProj_1")).open(QIODevice::WriteOnly);  // a file counts too
  logic->LoadSoftwaveCollectInfo();
  ASSERT_EQ(logic->LoadSoftwaveSpecifiedIndustry("Inv_ProductLine", "Line470"), 1);
  ASSERT_EQ(logic->SaveProjFile(), 1) << Errors().toStdString();
  EXPECT_TRUE(QFileInfo::exists(folder.Path("projects/NewProj_2/NewProj_2.inx")));
  EXPECT_EQ(logic->GetProjName(), "NewProj_2");
  QStringList folders;
  // Either list may be left out by passing null.
  logic->GetRecentlyProjPath(nullptr, &folders);
  EXPECT_EQ(folders, QStringList({"./projects/NewProj_2"}));
  // A save without any change still writes every device of the change log.
  ASSERT_EQ(logic->SaveProjFile(), 1);
}

TEST_F(LogicManage, ChangeLogAndUnsavedChanges) {
  ASSERT_EQ(LoadSample(*logic, "IORack"), 1);
  EXPECT_EQ(logic->CheckPrjAmend(), 0);
  EXPECT_EQ(logic->AmendSelDeviceInfInPrjXml(static_cast<amendProjXml>(1), "BM-Rack_A", -1), 1);
  EXPECT_EQ(logic->AmendSelDeviceInfInPrjXml(static_cast<amendProjXml>(7), "BM-Rack_A", -1), 1);
  EXPECT_EQ(logic->CheckPrjAmend(), 0);  // kinds that record nothing
  EXPECT_EQ(logic->AmendSelDeviceInfInPrjXml(amendMonitorList, "", -1), 1);
  EXPECT_EQ(logic->CheckPrjAmend(), 0);  // no device named
  // The same kind as before, now with a device and a module id, is recorded; this shows that the
  // empty name made the difference above.
  EXPECT_EQ(logic->AmendSelDeviceInfInPrjXml(amendMonitorList, "BM-Rack_A", 1), 1);
  EXPECT_EQ(logic->CheckPrjAmend(), 1);
  ASSERT_EQ(logic->SaveProjFile(), 1) << Errors().toStdString();
  EXPECT_EQ(logic->CheckPrjAmend(), 0);
  QString name = "In";
  // The rename enters the change log by itself; no separate call to AmendSelDeviceInfInPrjXml is
  // needed.
  ASSERT_EQ(logic->ModuleRename("BM-IO16_1", name, "BM-Rack_A"), 1);
  EXPECT_EQ(logic->CheckPrjAmend(), 1);
  // A rename to its own name records nothing; to a taken name fails.
  CLogicManage other;
  ASSERT_EQ(LoadSample(other, "ServoBench"), 1);
  EXPECT_EQ(other.DeviceRename("QS7_1", "QS7_1"), 1);
  EXPECT_EQ(other.CheckPrjAmend(), 0);
  EXPECT_EQ(other.DeviceRename("QS7_1", "TQ170_2"), 0);
  // Device names become folder names below the project on saving, so a name with a path in it
  // would lead out of the project's folder. The refused renames leave no unsaved change behind.
  EXPECT_EQ(other.DeviceRename("QS7_1", "../x"), 0);
  EXPECT_EQ(other.CheckPrjAmend(), 0);
}

}  // namespace
