// Devices bound to their data services through the data-service owner: the
// protocol table, the service of each protocol and kind of device, the link
// and bus addresses handed over, the industry's line service with its
// redirect, and services released before the nodes whose codes they reach.
// Nothing here connects (see connected_e2e_test.cpp for that).
#include <gtest/gtest.h>

#include <string>

#include "protocolchoice.h"
#include "servicefixture.h"

namespace {

using servicefixture::AddDevice;
using servicefixture::DeviceModel;
using servicefixture::EntriesOf;
using servicefixture::Owner;

// Namespace-scope initializer, so the registration runs before main starts the tests. GoogleTest
// takes ownership of the environment, so nothing here may delete it; the constant exists only to
// give the call a place to run.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new servicefixture::DeleteSingletons);

constexpr int kNone = protocolchoice::kNoProtocol;

// Whether `srv` is of the class the owner makes for the protocol and kind of
// creation (both null when it makes none).
::testing::AssertionResult SameClassAsOwnerMakes(CDataSrvBase* srv, int protocol, bool bus) {
  // Decremented before use, so the first reference key is -1001 and each later call takes the next
  // lower one. No two references share a key, and none can replace a service that a test is still
  // looking at.
  static int referenceKey = -1000;  // below every key a node gets
  const int key = --referenceKey;
  // One default entry is enough, since only the class of the reference service is compared and not
  // its contents.
  std::vector<_ModuleInf> modules(1);
  const _EPRTC p = static_cast<_EPRTC>(protocol);
  // The two overloads are the two kinds of creation: one takes a module list, the other a single
  // number and a null pointer. The caller has to pass the same kind as the device has, because one
  // protocol can give a service for one kind and none for the other.
  CDataSrvBase* ref = bus ? Owner()->CreateDataSrv(key, p, dbfixture::Serial(9), modules, true)
                          : Owner()->CreateDataSrv(key, p, dbfixture::Serial(9), 1, nullptr, false);
  // typeid is applied to the objects and not to the pointers, so it compares the classes they were
  // created as. The null tests come first because typeid of a dereferenced null pointer throws.
  const bool same = (!ref && !srv) || (ref && srv && typeid(*ref) == typeid(*srv));
  const std::string made = ref ? typeid(*ref).name() : "no service";
  const std::string got = srv ? typeid(*srv).name() : "no service";
  // The reference goes before returning, and its class name has been copied by then. Callers
  // compare ServiceCount() right after this check, and a leftover reference would make their
  // counts one too high.
  if (ref) Owner()->DesDataSrv(key);
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "bound " << got << ", the owner makes " << made;
}

// ---- the protocol table ------------------------------------------------------------------------

TEST(ProtocolChoice, EquipmentAndDetailTextsChooseTheProtocol) {
  struct Row {
    const char* equipment;
    const char* detail;
    int protocol;
  };
  // Neighbouring rows mark the limits of each match. For Elehydraulic_ProductLine only the exact
  // text "RZ250" is left out: "rz250" and an empty detail still give 1. Inv_ProductLine works the
  // other way round: its detail must match a known text exactly, so "TQ170L" and "tq170" give
  // none. For VivuZazudu_DEZir the detail plays no part. The equipment text is case-sensitive as
  // well.
  const Row rows[] = {
      {"Elehydraulic_ProductLine", "RZ330", 1},
      {"Elehydraulic_ProductLine", "", 1},
      {"Elehydraulic_ProductLine", "RZ250", kNone},
      {"Elehydraulic_ProductLine", "rz250", 1},
      {"Inv_ProductLine", "TQ170", 5},
      {"Inv_ProductLine", "TQ210", 5},
      {"Inv_ProductLine", "TQ210Plus", 10},
      {"Inv_ProductLine", "TQ470", 62},
      {"Inv_ProductLine", "TQ170L", kNone},
      {"Inv_ProductLine", "tq170", kNone},
      {"Inv_ProductLine", "", kNone},
      {"VivuZazudu_DEZir", "anything", 9},
      {"VivuZazudu_DEZir", "", 9},
      {"HighVoltageInv_ProductLine", "X", 6},
      {"AutomobileEle_ProductLine", "Y", 11},
      {"inv_productline", "TQ170", kNone},
      {"Servo", "QS7", kNone},
      {"", "", kNone},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(protocolchoice::ChooseProtocol(r.equipment, r.detail), r.protocol) << r.equipment << " / " << r.detail;
  }
}

// ---- a device's service --------------------------------------------------------------------------

TEST(ServiceBinding, EachProtocolGivesTheServiceOfItsKindOfDevice) {
  struct Case {
    const char* equipment;
    const char* detail;
    bool withModules;
    int protocol;
    int expected;  // 1 a service, 0 none, -1 whatever the owner makes (services built elsewhere)
  };
  // Most protocols appear twice, with and without modules, because the protocol alone does not
  // decide. 9, 11 and 62 give a service only to a device with modules, 10 only to one without, and
  // 6 to neither.
  const Case cases[] = {
      {"VivuZazudu_DEZir", "Rack", true, 9, 1},
      {"VivuZazudu_DEZir", "Rack", false, 9, 0},
      {"AutomobileEle_ProductLine", "Rack", true, 11, 1},
      {"AutomobileEle_ProductLine", "Rack", false, 11, 0},
      {"Inv_ProductLine", "TQ470", true, 62, 1},
      {"Inv_ProductLine", "TQ470", false, 62, 0},
      {"Inv_ProductLine", "TQ210Plus", false, 10, 1},
      {"Inv_ProductLine", "TQ210Plus", true, 10, 0},
      {"Elehydraulic_ProductLine", "RZ330", false, 1, -1},
      {"Elehydraulic_ProductLine", "RZ330", true, 1, 0},
      {"Inv_ProductLine", "TQ170", false, 5, -1},
      {"Inv_ProductLine", "TQ170", true, 5, 0},
      {"HighVoltageInv_ProductLine", "H", false, 6, 0},
      {"HighVoltageInv_ProductLine", "H", true, 6, 0},
      {"Elehydraulic_ProductLine", "RZ250", false, kNone, 0},
      {"Inv_ProductLine", "TQ170L", true, kNone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.equipment) + " / " + c.detail + (c.withModules ? " with modules" : " alone"));
    // Counts are compared with this starting value and not with zero, as the owner is shared by
    // all tests in the process.
    const std::size_t before = Owner()->ServiceCount();
    {
      // The database lives in an inner block so that its destructor has run before the count after
      // the block is taken.
      IDeviceManage db;
      if (c.withModules) {
        AddDevice(db, "D", DeviceModel(c.equipment, c.detail), {"11", "12"});
      } else {
        AddDevice(db, "D", DeviceModel(c.equipment, c.detail), {});
      }
      ISetDeviceInfo* set = db.CreateISetDeviceInfo(QString("D"));
      // The result says that the device was found, not that a service exists, so the pointer has
      // to be looked at separately.
      EXPECT_EQ(set->CreateDataSrv("D"), 1) << "1 with or without a service";
      CDataSrvBase* srv = db.CreateIGetDeviceInfo(QString("D"))->GetDataSrv("D");
      if (c.expected >= 0) {
        EXPECT_EQ(srv != nullptr, c.expected == 1);
      }
      // For rows with expected -1 this is the only check of the service itself. The reference it
      // creates is released again inside the call, so the count below sees just the device's own
      // service.
      EXPECT_TRUE(SameClassAsOwnerMakes(srv, c.protocol, c.withModules));
      EXPECT_EQ(Owner()->ServiceCount(), before + (srv ? 1 : 0));
      if (srv && c.withModules) {
        // The address texts "11" and "12" arrive as the numbers 11 and 12, under the module ids 0
        // and 1 in the order the modules were added.
        const auto entries = EntriesOf(srv);
        EXPECT_EQ(entries.ids, std::vector<int>({0, 1}));
        EXPECT_EQ(entries.busIds, std::vector<int>({11, 12}));
        EXPECT_EQ(srv->GetModuleList()[0].pHeartBeatCode, nullptr) << "a module without codes has no heartbeat";
      }
      if (!srv) {
        EXPECT_EQ(set->OpenConnect("D"), -100);
      }
    }
    EXPECT_EQ(Owner()->ServiceCount(), before) << "the database released its service";
  }
}

// Adds two served devices to the small project, one with modules and one without, so that tests
// can reach both accessor kinds. The service pointers are borrowed from the owner and are not
// deleted here.
class Binding : public dbfixture::SmallProject {
 protected:
  void SetUp() override {
    SmallProject::SetUp();
    // Taken after the base set-up, so before + 2 stands for exactly the two services created
    // below.
    before = Owner()->ServiceCount();
    // The last argument shows up as the port of the device's link: 5 for the rack here and 6 for
    // the single device below.
    AddDevice(db, "Rack", DeviceModel("VivuZazudu_DEZir", "Rack"), {"21", "22", "23"}, 5);
    AddDevice(db, "Single", DeviceModel("Inv_ProductLine", "TQ210Plus", "4"), {}, 6);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use rack and
    // single without null checks.
    ASSERT_EQ(Set("Rack")->CreateDataSrv("Rack"), 1);
    ASSERT_EQ(Set("Single")->CreateDataSrv("Single"), 1);
    rack = Get("Rack")->GetDataSrv("Rack");
    single = Get("Single")->GetDataSrv("Single");
    ASSERT_NE(rack, nullptr);
    ASSERT_NE(single, nullptr);
  }
  // Reads the port from the service and not from the device's stored address, which lets a test
  // tell an address that is only stored from one that was handed over.
  static int PortOf(CDataSrvBase* srv) {
    _Comm_Address_ a;
    srv->GetSysCommPara(a);
    return a.nComPort;
  }

  std::size_t before = 0;
  CDataSrvBase* rack = nullptr;
  CDataSrvBase* single = nullptr;
};

TEST_F(Binding, AddressesReachTheServiceWhenHandedOver) {
  EXPECT_EQ(PortOf(rack), 5);
  ISetDeviceInfo* set = Set("Rack");
  // Storing and handing over are two steps: SetCommAddress changes the stored address, and the
  // service goes on with port 5 until ApplyCommAddress passes on port 8.
  EXPECT_EQ(set->SetCommAddress(dbfixture::Serial(8), "Rack"), 1);
  EXPECT_EQ(PortOf(rack), 5) << "stored only";
  EXPECT_EQ(set->ApplyCommAddress("Rack"), 1);
  EXPECT_EQ(PortOf(rack), 8);

  // Creating again keeps the service and gives it the stored address.
  set->SetCommAddress(dbfixture::Serial(9), "Rack");
  EXPECT_EQ(set->CreateDataSrv("Rack"), 1);
  EXPECT_EQ(Get("Rack")->GetDataSrv("Rack"), rack);
  EXPECT_EQ(PortOf(rack), 9);
  EXPECT_EQ(Owner()->ServiceCount(), before + 2);

  struct BusCase {
    const char* text;
    int moduleId;
    int busId;
  };
  // The number is read from the leading digits: "31" gives 31, "12abc" gives 12 and "abc" gives 0,
  // and the call returns 1 for all three. The changes add up, so the rack's bus ids go from 21,
  // 22, 23 to 0, 31, 12, which the check after the loop relies on.
  for (BusCase c : {BusCase{"31", 1, 31}, {"12abc", 2, 12}, {"abc", 0, 0}}) {
    EXPECT_EQ(set->SetBusAddress(c.text, "Rack", c.moduleId), 1) << c.text;
    EXPECT_EQ(rack->GetModuleBusID(c.moduleId), c.busId) << c.text;
  }
  EXPECT_EQ(set->SetBusAddress("40", "Rack", -1), 1) << "the device node itself";
  EXPECT_EQ(EntriesOf(rack).busIds, std::vector<int>({0, 31, 12})) << "no module entry has id -1";
  // Unlike -1, which stands for the device node, 7 names a module the rack does not have, so the
  // call reports 0.
  EXPECT_EQ(set->SetBusAddress("40", "Rack", 7), 0);

  // The baud switch: the bus service refuses it (the base service has none).
  ISetDeviceInfo* integration = Set("Single");
  EXPECT_EQ(integration->SwitchBaudRate("Single", 115200, 2), 0);
  _Comm_Address_ a;
  single->GetSysCommPara(a);
  EXPECT_EQ(a.nComPort, 6) << "the service keeps its address";
  EXPECT_EQ(set->SwitchBaudRate("Rack", 115200, 2), 1) << "the cascade accessor does nothing";
}

TEST_F(Binding, DevicesWithoutAServiceOrWithoutANode) {
  AddDevice(db, "Plain", DeviceModel("Other_ProductLine", "QS7", "3"), {});  // no protocol
  ISetDeviceInfo* set = Set("Plain");
  // A device without a protocol still counts as handled. The setters below also return 1, since
  // the node exists and only the service to pass the value to is absent.
  EXPECT_EQ(set->CreateDataSrv("Plain"), 1);
  EXPECT_EQ(Get("Plain")->GetDataSrv("Plain"), nullptr);
  EXPECT_EQ(set->ApplyCommAddress("Plain"), 1);
  EXPECT_EQ(set->SetBusAddress("3", "Plain", -1), 1);
  // Opening and closing need a service, so here the device's existence does not help and both give
  // -100.
  EXPECT_EQ(set->OpenConnect("Plain"), -100);
  EXPECT_EQ(set->CloseConnect("Plain"), -100);
  EXPECT_EQ(set->SwitchBaudRate("Plain", 9600, 1), 0);
  // Starts as true so that a write by the failing call would show. GetDevRunStatus below behaves
  // differently: it also returns 0, but empties its text, which is why status starts as "x".
  bool online = true;
  EXPECT_EQ(Get("Plain")->GetConnectState(online, "Plain", -1), 0);
  EXPECT_TRUE(online) << "unchanged";
  QString status = "x";
  EXPECT_EQ(Get("Plain")->GetDevRunStatus(status, "Plain", -1), 0);
  EXPECT_TRUE(status.isEmpty());

  // Runs the unknown name through both accessors, as a device with modules and one without are
  // served by different ones. A missing device gives the same -100 on open and close as a missing
  // service.
  for (ISetDeviceInfo* s : {Set("Rack"), Set("Single")}) {
    EXPECT_EQ(s->CreateDataSrv("nobody"), 0);
    EXPECT_EQ(s->ApplyCommAddress("nobody"), 0);
    EXPECT_EQ(s->SetBusAddress("1", "nobody", -1), 0);
    EXPECT_EQ(s->OpenConnect("nobody"), -100);
    EXPECT_EQ(s->CloseConnect("nobody"), -100);
    EXPECT_EQ(s->OpenConnect(), -100) << "nothing selected";
  }
  EXPECT_EQ(Set("Single")->SwitchBaudRate("nobody", 9600, 1), 0);

  // Offline services answer without I/O.
  EXPECT_EQ(Get("Rack")->GetConnectState(online, "Rack", 1), 1);
  EXPECT_FALSE(online);
  EXPECT_EQ(Get("Single")->GetConnectState(online, "Single", 5), 1);
  EXPECT_FALSE(online);
  EXPECT_EQ(Get("Single")->GetDevRunStatus(status, "Single", -1), 0) << "offline";
  // Closing a link that was never opened succeeds with 0; -100 is kept for a device without a
  // service.
  EXPECT_EQ(Set("Rack")->CloseConnect("Rack"), 0);
  EXPECT_EQ(db.SetSelectDevice("Rack"), 1);
  // The overload without a name works on the selected device. Before SetSelectDevice the same kind
  // of call found nothing and gave -100.
  EXPECT_EQ(Set("Rack")->CloseConnect(), 0) << "the selected device";
}

// The module list holds the modules that are there, each under its own id,
// with the first code of its parameter set as heartbeat.
TEST(ServiceBinding, TheModuleListFollowsTheModulesThatAreThere) {
  IDeviceManage db;
  AddDevice(db, "Rack", DeviceModel("VivuZazudu_DEZir", "Rack"), {"21", "22", "23"});
  // The middle module goes before the service is created, so the list is built with a gap in the
  // ids. Module 2 has to keep its id 2 and not move up to 1.
  ASSERT_EQ(db.CreateIDelDeviceInfo()->DeleteNode("Rack", 1), 1);
  // The parameter sets must be loaded before CreateDataSrv for the heartbeat check below, as a
  // module without codes gets a null heartbeat.
  servicefixture::LoadModuleSets(db, "Rack");
  ASSERT_EQ(db.CreateISetDeviceInfo(Cascade)->CreateDataSrv("Rack"), 1);
  CDataSrvBase* srv = db.CreateIGetDeviceInfo(Cascade)->GetDataSrv("Rack");
  ASSERT_NE(srv, nullptr);
  EXPECT_EQ(EntriesOf(srv).ids, std::vector<int>({0, 2})) << "no entry for the deleted module; no id skipped";
  EXPECT_EQ(EntriesOf(srv).busIds, std::vector<int>({21, 23}));
  CFunCodeInterface* set = db.CreateIGetDeviceInfo(Cascade)->GetFunCodeInterface("Rack", 2);
  // Without this check two null pointers would compare equal below and the heartbeat test would
  // pass with no codes loaded.
  ASSERT_NE(set->GetFunCodePtrByIndex(0), nullptr);
  // Position and id differ here: entry 1 of the list is module 2, because module 1 was deleted.
  EXPECT_EQ(srv->GetModuleList()[1].pHeartBeatCode, set->GetFunCodePtrByIndex(0));
}

// ---- releasing services before the nodes go --------------------------------------------------

TEST(ServiceRelease, EveryWayOfDeletingDevicesReleasesTheirServices) {
  struct Case {
    const char* how;
    bool industryMode;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*remove)(IDelDeviceInfo*);
    std::size_t remaining;  // services left of the two devices
  };
  const Case cases[] = {
      {"DeleteNode", false, [](IDelDeviceInfo* d) { d->DeleteNode("A", -1); }, 1},
      {"DeleteNodeByName", false, [](IDelDeviceInfo* d) { d->DeleteNodeByName("B", ""); }, 1},
      {"CloseDataSrv", false, [](IDelDeviceInfo* d) { d->CloseDataSrv("A"); }, 1},
      {"DeleteDevices", false, [](IDelDeviceInfo* d) { d->DeleteDevices(); }, 0},
      {"DeleteAllDevice", false, [](IDelDeviceInfo* d) { d->DeleteAllDevice(); }, 0},
      {"ClearStore", false, [](IDelDeviceInfo* d) { d->ClearStore(); }, 0},
      {"DeleteNode", true, [](IDelDeviceInfo* d) { d->DeleteNode("A", -1); }, 1},
      {"DeleteDevices", true, [](IDelDeviceInfo* d) { d->DeleteDevices(); }, 0},
      {"DeleteAllDevice", true, [](IDelDeviceInfo* d) { d->DeleteAllDevice(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.how) + (c.industryMode ? " in industry mode" : ""));
    const std::size_t before = Owner()->ServiceCount();
    IDeviceManage db;
    AddDevice(db, "A", DeviceModel("VivuZazudu_DEZir", "Rack"), {"1", "2"});
    AddDevice(db, "B", DeviceModel("Inv_ProductLine", "TQ210Plus"), {});
    // Each device is created through the accessor of its kind: Cascade for A with its modules,
    // Integration for B without.
    db.CreateISetDeviceInfo(Cascade)->CreateDataSrv("A");
    db.CreateISetDeviceInfo(Integration)->CreateDataSrv("B");
    ASSERT_EQ(Owner()->ServiceCount(), before + 2);
    // Services made before industry mode went on are the devices' own all the same.
    if (c.industryMode) db.CreateIIndustryIndo()->SetIndustryEffect(true);
    c.remove(db.CreateIDelDeviceInfo());
    // Checked while db is still alive, so the drop in the count comes from the call under test and
    // not from the destructor of the database.
    EXPECT_EQ(Owner()->ServiceCount(), before + c.remaining);
  }
}

TEST(ServiceRelease, CloseDataSrvOfADeviceWithoutServiceChangesNothing) {
  IDeviceManage db;
  AddDevice(db, "A", DeviceModel("Other_ProductLine", "QS7"), {});
  // 1 means the device was found, even with no service to release; an unknown name gives 0.
  EXPECT_EQ(db.CreateIDelDeviceInfo()->CloseDataSrv("A"), 1);
  EXPECT_EQ(db.CreateIDelDeviceInfo()->CloseDataSrv("nobody"), 0);
}

// A module, a reloaded parameter set or deleted variable copies take their
// codes out of the service: no monitored code and no heartbeat is left
// pointing into freed records, and a deleted module leaves the module list.
TEST(ServiceRelease, NodeCodesLeaveTheServiceBeforeTheyAreFreed) {
  enum What { DeleteModule, ResetSet, DeleteVariables };
  struct Case {
    const char* name;
    What what;
    std::vector<int> moduleIds;  // of the service afterwards
    int heartbeatsLeft;          // module entries with a heartbeat afterwards
    std::size_t monitoredLeft;   // of four monitored codes (per module a code of its set and a variable copy)
  };
  // Modules 0 and 1 each have two monitored codes, four in all. Deleting module 1 takes both of
  // its codes and its entry, leaving 2 codes and 2 heartbeats. Resetting its set takes the set's
  // code and the heartbeat, which is the first code of that set, but leaves the variable copy: 3
  // codes, 2 heartbeats. Deleting its variables takes just the copy: 3 codes and all 3 heartbeats.
  const Case cases[] = {
      {"delete module 1", DeleteModule, {0, 2}, 2, 2},
      {"reset the set of module 1", ResetSet, {0, 1, 2}, 2, 3},
      {"delete the variables of module 1", DeleteVariables, {0, 1, 2}, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDeviceManage db;
    AddDevice(db, "Rack", DeviceModel("VivuZazudu_DEZir", "Rack"), {"21", "22", "23"});
    // Loaded before the service is created, so that all three modules start with a heartbeat and
    // the counts afterwards show what was taken away.
    servicefixture::LoadModuleSets(db, "Rack");
    ISetDeviceInfo* set = db.CreateISetDeviceInfo(Cascade);
    for (int m : {0, 1}) ASSERT_GT(set->AddGlobalsVariable("P0-01", "Rack", m), 0);
    ASSERT_EQ(set->CreateDataSrv("Rack"), 1);
    IGetDeviceInfo* get = db.CreateIGetDeviceInfo(Cascade);
    CDataSrvBase* srv = get->GetDataSrv("Rack");
    ASSERT_NE(srv, nullptr);
    // Per module one code comes from the parameter set and one is the variable copy, found at
    // index 0 because one variable was added to each. Module 2 has no monitored code.
    for (int m : {0, 1}) {
      srv->AddModuleFunMonitor(m, servicefixture::Code(db, "Rack", m, "P0-00"));
      srv->AddModuleFunMonitor(m, get->GetGlobalsVariable("Rack", m)->at(0).pFunCode);
    }
    // Fetched before the deletion and later only compared by address. It belongs to module 0,
    // which no case touches, so it has to stay monitored.
    CFunCode* kept = servicefixture::Code(db, "Rack", 0, "P0-00");

    IDelDeviceInfo* del = db.CreateIDelDeviceInfo();
    switch (c.what) {
      case DeleteModule: ASSERT_EQ(del->DeleteNode("Rack", 1), 1); break;
      case ResetSet: ASSERT_EQ(del->ResetFunCodeInterface("Rack", 1), 1); break;
      case DeleteVariables: ASSERT_EQ(del->DeleteGlobalsVariable("Rack", 1), 1); break;
    }
    EXPECT_EQ(get->GetDataSrv("Rack"), srv) << "the service itself stays";
    EXPECT_EQ(EntriesOf(srv).ids, c.moduleIds);
    int heartbeats = 0;
    for (const _ModuleInf& m : srv->GetModuleList()) heartbeats += m.pHeartBeatCode ? 1 : 0;
    EXPECT_EQ(heartbeats, c.heartbeatsLeft);
    std::vector<_RealFunCode> monitored;
    srv->GetFunMonitor(monitored);
    EXPECT_EQ(monitored.size(), c.monitoredLeft);
    // Only the deleted module must be gone entirely. In the other two cases one code of module 1
    // rightly stays monitored.
    for (const _RealFunCode& e : monitored) {
      if (c.what == DeleteModule) {
        EXPECT_NE(e.nModuleID, 1) << "module 1's codes are gone";
      }
    }
    EXPECT_TRUE(std::any_of(monitored.begin(), monitored.end(), [&](const _RealFunCode& e) {
      return e.pFunCode == kept;
    })) << "other modules' codes stay monitored";
  }
}

// ---- the industry's line service ---------------------------------------------------------------------

_IndustryRecord_ LineRecord(const char* folder, bool mode = true) {
  _IndustryRecord_ r;
  r.byIndustryMode = mode ? 1 : 0;
  r.strName = "Line";
  r.strIndustryFolder = folder;
  r.strAppFolder = "Line470";
  return r;
}

// Starts from a serial address and replaces just the type, so the port can be checked whatever the
// link type.
_Comm_Address_ Link(int type, int port = 7) {
  _Comm_Address_ a = dbfixture::Serial(port);
  a.nType = type;
  return a;
}

TEST(IndustryService, TheIndustryFolderAndTheLinkChooseTheProtocol) {
  struct Case {
    const char* folder;
    int linkType;
    bool mode;
    int protocol;
  };
  // Both folders give the same result, so the link decides between the two protocols: USB gives 63
  // and serial 62. TCP and CAN links, another folder or a mode that is off give no service.
  const Case cases[] = {
      {"Inv_ProductLine", COMM_TYPE_USB, true, 63},
      {"Inv_ProductLine", COMM_TYPE_SERIAL, true, 62},
      {"VivuZazudu_DEZir", COMM_TYPE_SERIAL, true, 62},
      {"VivuZazudu_DEZir", COMM_TYPE_USB, true, 63},
      {"Inv_ProductLine", COMM_TYPE_TCP, true, kNone},
      {"Inv_ProductLine", COMM_TYPE_CAN, true, kNone},
      {"TQ", COMM_TYPE_SERIAL, true, kNone},
      {"Inv_ProductLine", COMM_TYPE_SERIAL, false, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " link " + std::to_string(c.linkType) + (c.mode ? "" : " mode off"));
    const std::size_t before = Owner()->ServiceCount();
    {
      IDeviceManage db;
      IIndustryProc* industry = db.CreateIIndustryIndo();
      // Record and link address have to be set before CreateIndustryDataSrv, which needs both to
      // choose the protocol.
      industry->SetIndustryRecord(LineRecord(c.folder, c.mode));
      industry->SetIndustryCommAddress(Link(c.linkType));
      AddDevice(db, "A", DeviceModel("Inv_ProductLine", "TQ470"), {"3"});
      // Returns 1 also when no service is made, so the result has to be read through
      // GetIndustryDataSrv.
      EXPECT_EQ(industry->CreateIndustryDataSrv(), 1);
      CDataSrvBase* srv = industry->GetIndustryDataSrv();
      // The line service is compared with the module list kind of creation, whichever devices are
      // on the line.
      EXPECT_TRUE(SameClassAsOwnerMakes(srv, c.protocol, true));
      EXPECT_EQ(srv != nullptr, c.protocol != kNone);
      if (!srv) {
        EXPECT_EQ(industry->OpenIndustryConnect(), -100);
      }
      // In industry mode the device's accessor hands out the line service, or null if there is
      // none. With the mode off it looks for the device's own service, which was never created
      // here.
      EXPECT_EQ(db.CreateIGetDeviceInfo(QString("A"))->GetDataSrv("A"), c.mode ? srv : nullptr);
    }
    EXPECT_EQ(Owner()->ServiceCount(), before);
  }
}

class LineService : public ::testing::Test {
 protected:
  void SetUp() override {
    before = Owner()->ServiceCount();
    industry = db.CreateIIndustryIndo();
    industry->SetIndustryRecord(LineRecord("Inv_ProductLine"));
    industry->SetIndustryCommAddress(Link(COMM_TYPE_SERIAL, 7));
    // Two racks whose modules share the ids 0 and 1, and a single drive.
    AddDevice(db, "R1", DeviceModel("Inv_ProductLine", "TQ470"), {"3", "4"});
    // Added between the racks on purpose: its entry must still come after the modules of R2, so
    // the order of the entries is not simply the order of the devices.
    AddDevice(db, "Drive", DeviceModel("Inv_ProductLine", "TQ210Plus", "9"), {});
    AddDevice(db, "R2", DeviceModel("Inv_ProductLine", "TQ470"), {"5", "6"});
    // Created once all devices are there, as the module list is built at this point. A module
    // added later is missing from it until RebuildIndustryModules runs.
    ASSERT_EQ(industry->CreateIndustryDataSrv(), 1);
    srv = industry->GetIndustryDataSrv();
    ASSERT_NE(srv, nullptr);
  }
  int SrvId(const QString& device, int moduleId) {
    return db.CreateIGetDeviceInfo(Cascade)->GetSrvModuleId(device, moduleId);
  }

  IDeviceManage db;
  IIndustryProc* industry = nullptr;
  CDataSrvBase* srv = nullptr;
  std::size_t before = 0;
};

// In industry mode a module is known to the line service by its device and
// its id together: a second device's module 0 never answers for the first's.
// A drive without modules has an entry of its own after them, at its bus
// address, known as its device's module -1.
TEST_F(LineService, ModulesOfEveryDeviceUnderIdsUniqueOnTheLine) {
  // R1's modules keep 0 and 1. R2's modules have the same ids of their own, so they get 2 and 3,
  // and the drive takes 4.
  EXPECT_EQ(EntriesOf(srv).ids, std::vector<int>({0, 1, 2, 3, 4}));
  EXPECT_EQ(EntriesOf(srv).busIds, std::vector<int>({3, 4, 5, 6, 9}));
  struct Case {
    const char* device;
    int moduleId, srvId;
  };
  // -1 is an answer as well as a module id. Asked for module -1, R2 gives -1 because its entries
  // belong to its modules, while the drive has its own entry, 4. Unknown modules and devices also
  // give -1.
  for (Case c : {Case{"R1", 0, 0},
                 {"R1", 1, 1},
                 {"R2", 0, 2},
                 {"R2", 1, 3},
                 {"R2", -1, -1},
                 {"R2", 7, -1},
                 {"nobody", 0, -1},
                 {"Drive", -1, 4},
                 {"Drive", 0, -1}}) {
    EXPECT_EQ(SrvId(c.device, c.moduleId), c.srvId) << c.device << " " << c.moduleId;
  }
  // No parameter sets are loaded in this fixture, so there is no code that could serve as
  // heartbeat.
  for (const _ModuleInf& m : srv->GetModuleList()) EXPECT_EQ(m.pHeartBeatCode, nullptr);

  // The bus address of R2's module 0 reaches its own entry.
  EXPECT_EQ(db.CreateISetDeviceInfo(Cascade)->SetBusAddress("15", "R2", 0), 1);
  EXPECT_EQ(EntriesOf(srv).busIds, std::vector<int>({3, 4, 15, 6, 9}));

  // Outside industry mode ids are the modules' own.
  industry->SetIndustryEffect(false);
  EXPECT_EQ(SrvId("R2", 1), 1);
}

TEST_F(LineService, EveryDeviceIsServedByTheLineService) {
  // Unknown and empty names are included because in industry mode the line service answers
  // whatever name is given.
  for (const char* device : {"R1", "Drive", "R2", "nobody", ""}) {
    IGetDeviceInfo* get = db.CreateIGetDeviceInfo(Cascade);
    EXPECT_EQ(get->GetDataSrv(device), srv) << device;
    _Comm_Address_ a;
    ASSERT_EQ(get->GetCommAddress(a, device), 1);
    EXPECT_EQ(a.nComPort, 7);
    bool online = true;
    EXPECT_EQ(get->GetConnectState(online, device, 0), 1);
    EXPECT_FALSE(online);
  }
  EXPECT_EQ(db.CreateISetDeviceInfo(Cascade)->OpenConnect("R1"), -100) << "a device has no service of its own";

  // A new address reaches the service at once; a stored one when applied.
  industry->SetIndustryCommAddress(Link(COMM_TYPE_SERIAL, 11));
  _Comm_Address_ a;
  srv->GetSysCommPara(a);
  EXPECT_EQ(a.nComPort, 11);
  _Comm_Address_ b;
  EXPECT_EQ(industry->GetIndustryCommAddress(b), 1);
  EXPECT_EQ(b.nComPort, 11);
}

TEST_F(LineService, ReplacingAndReleasingTheService) {
  EXPECT_EQ(Owner()->ServiceCount(), before + 1);
  // Creating again replaces the service, unlike creation for a single device, which keeps the
  // existing one. Pointers to the old service are no longer valid, so srv is fetched again below.
  ASSERT_EQ(industry->CreateIndustryDataSrv(), 1);
  EXPECT_EQ(Owner()->ServiceCount(), before + 1) << "the old service was released";
  srv = industry->GetIndustryDataSrv();
  ASSERT_NE(srv, nullptr);

  industry->SetIndustryEffect(false);
  // With the mode off, releasing, closing and creating all return 1 without doing anything, so
  // only the unchanged pointer shows it. Rebuilding is the exception and returns 0.
  EXPECT_EQ(industry->ReleaseIndustryDataSrv(), 1);
  EXPECT_EQ(db.CreateIDelDeviceInfo()->CloseIndustryDataSrv(), 1);
  EXPECT_EQ(industry->GetIndustryDataSrv(), srv) << "outside industry mode nothing is released";
  EXPECT_EQ(industry->CreateIndustryDataSrv(), 1);
  EXPECT_EQ(industry->GetIndustryDataSrv(), srv) << "nor created";
  EXPECT_EQ(industry->RebuildIndustryModules(), 0);

  industry->SetIndustryEffect(true);
  EXPECT_EQ(industry->ReleaseIndustryDataSrv(), 1);
  EXPECT_EQ(industry->GetIndustryDataSrv(), nullptr);
  EXPECT_EQ(Owner()->ServiceCount(), before);
  EXPECT_EQ(industry->RebuildIndustryModules(), 0) << "no service";
  // Applying the address returns 1 although there is no service to receive it.
  EXPECT_EQ(industry->ApplyIndustryCommAddress(), 1);
}

TEST_F(LineService, RebuildingTheModulesAfterChanges) {
  // The result is the id of the new module, the next after R2's 0 and 1. The following call uses
  // it to give the module its bus address 8.
  ASSERT_EQ(db.CreateISetDeviceInfo(Cascade)->AddNode(kNodeModule, "R2_8", "R2", 0), 2);
  db.CreateISetDeviceInfo(Cascade)->SetDeviceModel(dbfixture::ModuleModel("8"), "R2", 2);
  EXPECT_EQ(EntriesOf(srv).ids.size(), 5u) << "not before the rebuild";
  EXPECT_EQ(industry->RebuildIndustryModules(), 1);
  // The first module with a given id keeps it: R1 holds 0 and 1, and R2's new module holds 2. R2's
  // modules 0 and 1 clash with R1's and get 3 and 4, beyond the ids in use, and the drive takes 5.
  // The list itself stays in device and module order, so the ids in it are not sorted.
  EXPECT_EQ(EntriesOf(srv).ids, std::vector<int>({0, 1, 3, 4, 2, 5}))
      << "R2's modules 0 and 1 get fresh ids; its module 2 is the first of that id; the drive follows";
  EXPECT_EQ(EntriesOf(srv).busIds, std::vector<int>({3, 4, 5, 6, 8, 9}));
  EXPECT_EQ(SrvId("R2", 2), 2);
  // This module was 2 before the rebuild and is 3 now. A line id must therefore be asked for again
  // after a rebuild and not be kept.
  EXPECT_EQ(SrvId("R2", 0), 3);
}

TEST_F(LineService, DeletingDevicesAndModulesKeepsTheLineServingTheOthers) {
  IDelDeviceInfo* del = db.CreateIDelDeviceInfo();
  ASSERT_EQ(del->DeleteNode("R1", 1), 1);
  // Deleting removes the entry and leaves the others their line ids. Nothing is renumbered, so
  // R2's module 0 is still 2 after all of R1 is gone.
  EXPECT_EQ(EntriesOf(srv).ids, std::vector<int>({0, 2, 3, 4}));
  EXPECT_EQ(SrvId("R1", 1), -1);
  ASSERT_EQ(del->DeleteNode("R1", -1), 1);
  EXPECT_EQ(industry->GetIndustryDataSrv(), srv) << "the line keeps its service";
  EXPECT_EQ(EntriesOf(srv).ids, std::vector<int>({2, 3, 4}));
  EXPECT_EQ(EntriesOf(srv).busIds, std::vector<int>({5, 6, 9}));
  EXPECT_EQ(SrvId("R2", 0), 2);
  ASSERT_EQ(del->DeleteNode("Drive", -1), 1);
  EXPECT_EQ(industry->GetIndustryDataSrv(), srv);
  EXPECT_EQ(EntriesOf(srv).ids, std::vector<int>({2, 3})) << "the drive's entry goes with it";
  EXPECT_EQ(SrvId("Drive", -1), -1);
  ASSERT_EQ(del->DeleteNodeByName("R2", ""), 1);
  // The service goes only with the last device on the line; each deletion before it kept the same
  // service object.
  EXPECT_EQ(industry->GetIndustryDataSrv(), nullptr) << "released with the last device";
  EXPECT_EQ(Owner()->ServiceCount(), before);
}

// First, middle and last devices and modules of the small project deleted in
// industry mode: the line service keeps serving what remains (the drives
// without modules, Drive1 at bus address 3 and Drive2 at 5, after the modules).
TEST(LineServiceDeletions, FirstMiddleAndLastDevicesAndModules) {
  struct Case {
    const char* device;
    int moduleId;  // -1: the device
    std::vector<int> ids;
    std::vector<int> busIds;
  };
  // The full list is ids 0 to 4 at bus addresses 11, 12, 13, 3 and 5: three modules of Line, then
  // Drive1 and Drive2. Each row is that list without the deleted entries. Deleting Line's module
  // 1, for example, takes out id 1 with address 12, while deleting Line itself leaves ids 3 and 4
  // at 3 and 5.
  const Case cases[] = {
      {"Drive1", -1, {0, 1, 2, 4}, {11, 12, 13, 5}}, {"Line", -1, {3, 4}, {3, 5}},
      {"Drive2", -1, {0, 1, 2, 3}, {11, 12, 13, 3}}, {"Line", 0, {1, 2, 3, 4}, {12, 13, 3, 5}},
      {"Line", 1, {0, 2, 3, 4}, {11, 13, 3, 5}},     {"Line", 2, {0, 1, 3, 4}, {11, 12, 3, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.moduleId));
    IDeviceManage db;
    dbfixture::Fill(db);
    IIndustryProc* industry = db.CreateIIndustryIndo();
    industry->SetIndustryRecord(LineRecord("Inv_ProductLine"));
    industry->SetIndustryCommAddress(Link(COMM_TYPE_SERIAL));
    ASSERT_EQ(industry->CreateIndustryDataSrv(), 1);
    CDataSrvBase* srv = industry->GetIndustryDataSrv();
    ASSERT_NE(srv, nullptr);
    // The device to be changed is the selected one, so the deletion also has to cope with losing
    // the selection.
    ASSERT_EQ(db.SetSelectDevice(c.device), 1);
    ASSERT_EQ(db.CreateIDelDeviceInfo()->DeleteNode(c.device, c.moduleId), 1);
    EXPECT_EQ(industry->GetIndustryDataSrv(), srv);
    EXPECT_EQ(EntriesOf(srv).ids, c.ids);
    EXPECT_EQ(EntriesOf(srv).busIds, c.busIds);
    // The project has three devices. Deleting one leaves 2, while deleting a module leaves all 3.
    EXPECT_EQ(db.GetAllDeviceNum(), c.moduleId < 0 ? 2u : 3u);
    // This holds even in the row that deletes Drive2, since the line service answers for any name.
    EXPECT_EQ(db.CreateIGetDeviceInfo(Cascade)->GetDataSrv("Drive2"), srv) << "every device is served by the line";
    EXPECT_EQ(industry->RebuildIndustryModules(), 1);
    // Only the bus addresses are compared after the rebuild, because a rebuild hands out line ids
    // anew and they may differ from those left by the deletion.
    EXPECT_EQ(EntriesOf(srv).busIds, c.busIds) << "a rebuild lists the same modules";
  }
}

}  // namespace
