// The device database as a whole: ids, lookups, selection, the device lists
// and deletions of devices and modules.
#include <gtest/gtest.h>

#include "dbfixture.h"

namespace {

using dbfixture::SmallProject;

// Drives the device database through its get, set, delete and industry accessors, which work on
// one shared store, so a change made through one is read back through another. The sample project
// holds Drive1 (id 0), the cascade device Line (id 1) with modules M_11 to M_13 (ids 0 to 2,
// addresses 11 to 13), and Drive2 (id 2). Devices and modules are numbered separately, and the
// module id -1 means the device itself. An empty device name stands for the selected device, so
// calls using it depend on an earlier SetSelectDevice.
TEST(DeviceDatabase, ANewDatabaseHasOnlyItsIndustry) {
  IDeviceManage db;
  EXPECT_EQ(db.GetAllDeviceNum(), 0u);
  // Starts with an entry to show that the call empties the list it is given, even with no device
  // to report.
  QStringList names{"stale"};
  EXPECT_EQ(db.GetAllDeviceName(&names), 0);
  EXPECT_TRUE(names.isEmpty());
  EXPECT_EQ(db.GetIndustryEffect(), 0);
  EXPECT_NE(db.CreateIIndustryIndo(), nullptr);
  EXPECT_NE(db.CreateIDelDeviceInfo(), nullptr);
  EXPECT_EQ(db.CreateIGetDeviceInfo(static_cast<deviceType>(2)), nullptr);
  EXPECT_EQ(db.CreateISetDeviceInfo(static_cast<deviceType>(2)), nullptr);
  EXPECT_EQ(db.CreateIGetDeviceInfo(0u), nullptr);
  EXPECT_EQ(db.CreateIGetDeviceInfo(QString("x")), nullptr);
  QString name = "kept";
  EXPECT_EQ(db.GetSelectDeviceName(name), 0);
  EXPECT_EQ(db.GetSelectModuleId(), -1);
}

// A requested id above those in use is taken, and 0 gives the next one: 5 is taken, then follow 6
// and 7. Modules count on their own from 0, and both device types share one series of device ids.
TEST(DeviceDatabase, IdsAreTheRequestedOnesWhileTheyGrow) {
  IDeviceManage db;
  ISetDeviceInfo* integration = db.CreateISetDeviceInfo(Integration);
  ISetDeviceInfo* cascade = db.CreateISetDeviceInfo(Cascade);
  EXPECT_EQ(integration->AddNode(Integration, "A", "", 5), 5);
  EXPECT_EQ(integration->AddNode(Integration, "B", "", 0), 6);
  EXPECT_EQ(cascade->AddNode(Cascade, "C", "", 0), 7);
  EXPECT_EQ(cascade->AddNode(kNodeModule, "m0", "C", 0), 0);
  EXPECT_EQ(cascade->AddNode(kNodeModule, "m1", "C", 0), 1);
  EXPECT_EQ(cascade->AddNode(kNodeModule, "m10", "C", 10), 10);
  EXPECT_EQ(cascade->AddNode(kNodeModule, "x", "", 0), -1) << "a module needs its device";
  EXPECT_EQ(cascade->AddNode(kNodeModule, "x", "A", 0), -1) << "an integration device has no modules";
  EXPECT_EQ(cascade->AddNode(kNodeModule, "x", "nobody", 0), -1);
  EXPECT_EQ(cascade->AddNode(kNodeIndustry, "x", "", 0), 0);
  EXPECT_EQ(integration->AddNode(kNodeModule, "D", "C", 0), 8) << "the integration accessor always adds a device";
  EXPECT_EQ(db.CreateIGetDeviceInfo(QString("A"))->GetModuleNum("A"), 0);
  // A, B, C and D. The refused modules and the industry call add no device.
  EXPECT_EQ(db.GetAllDeviceNum(), 4u);
}

// Lookups by name or id return the accessor of the device's type, the same object that a request
// by type returns. Failed lookups leave the output variables untouched.
TEST_F(SmallProject, NamesAndIdsFindDevicesCaseSensitivelyFirstMatchFirst) {
  EXPECT_EQ(db.GetDeviceIdForName("Drive2"), 2);
  EXPECT_EQ(db.GetDeviceIdForName("drive2"), -1);
  EXPECT_EQ(db.GetDeviceIdForName("nobody"), -1);
  EXPECT_EQ(db.CreateIGetDeviceInfo(QString("Line")), db.CreateIGetDeviceInfo(Cascade));
  EXPECT_EQ(db.CreateIGetDeviceInfo(1u), db.CreateIGetDeviceInfo(Cascade));
  EXPECT_EQ(db.CreateISetDeviceInfo(2u), db.CreateISetDeviceInfo(Integration));
  EXPECT_EQ(db.CreateISetDeviceInfo(9u), nullptr);
  // Set to the opposite of the expected answer before each lookup, so that an unchanged variable
  // cannot pass for a result.
  deviceType type = Integration;
  EXPECT_EQ(db.GetDeviceType(type, 1u), 1);
  EXPECT_EQ(type, Cascade);
  EXPECT_EQ(db.GetDeviceType(type, QString("Drive1")), 1);
  EXPECT_EQ(type, Integration);
  type = Cascade;
  EXPECT_EQ(db.GetDeviceType(type, 42u), 0);
  EXPECT_EQ(type, Cascade) << "left as it was";

  EXPECT_EQ(AddIntegration("Drive1", 0, dbfixture::Model("Elehydraulic_ProductLine", "QS7", "9")),
            3);  // a second Drive1
  EXPECT_EQ(db.GetDeviceIdForName("Drive1"), 0) << "the first added wins";
  QString name;
  // Device 1 with module 2 names the module M_13; the -1 in the next call asks for the device's
  // own name.
  EXPECT_EQ(db.GetSelectDeviceNameById(name, 1, 2), 1);
  EXPECT_EQ(name, "M_13");
  EXPECT_EQ(db.GetSelectDeviceNameById(name, 2, -1), 1);
  EXPECT_EQ(name, "Drive2");
  EXPECT_EQ(db.GetSelectDeviceNameById(name, 7, -1), 0);
  EXPECT_EQ(name, "Drive2");
}

TEST_F(SmallProject, TheEmptyNameMeansTheSelectedDevice) {
  IGetDeviceInfo* get = Get("Line");
  EXPECT_EQ(get->GetModuleNum(""), 0) << "nothing selected yet";
  EXPECT_TRUE(get->GetNodeName().isEmpty());
  EXPECT_EQ(db.SetSelectDevice("Line"), 1);
  EXPECT_EQ(get->GetModuleNum(""), 3);
  EXPECT_EQ(get->GetNodeName(), "Line");
  QString name;
  EXPECT_EQ(db.GetSelectDeviceName(name), 1);
  EXPECT_EQ(name, "Line");
  // Written through the empty name and read back below as "Line", which proves that the text
  // reached the selected device.
  EXPECT_EQ(Set("")->SetNodeText("note", "", -1), 1);
  _DeviceModel m;
  ASSERT_TRUE(get->GetDeviceModel(m, "Line", -1));
  EXPECT_EQ(m.strFreeText, "note");
  EXPECT_EQ(db.SetSelectDevice("nobody"), 0);
  EXPECT_EQ(get->GetNodeName(), "Line") << "a failed selection keeps the old one";

  // Line has four nodes, itself and three modules, so index 3 is the last valid one.
  // GetSelectModuleId then returns this index, not a module id, as those end at 2 here.
  EXPECT_EQ(db.SetSelectDevice("Line", 3), 1);
  EXPECT_EQ(db.GetSelectModuleId(), 3);
  EXPECT_EQ(db.SetSelectDevice("Drive1", 3), 0) << "Drive1 has one node";
  EXPECT_EQ(db.GetSelectModuleId(), 3);
  EXPECT_EQ(get->GetNodeName(), "Line") << "selecting by name and index leaves the selected node";
}

// With the industry in effect, the selection still succeeds and the name can be read back, but no
// node stands behind it, so GetNodeName is empty.
TEST_F(SmallProject, InIndustryModeOnlyTheNameIsSelected) {
  Industry()->SetIndustryEffect(true);
  EXPECT_EQ(db.SetSelectDevice("Drive2"), 1);
  QString name;
  EXPECT_EQ(db.GetSelectDeviceName(name), 1);
  EXPECT_EQ(name, "Drive2");
  EXPECT_EQ(db.GetSelectModuleId(), -1);
  EXPECT_TRUE(Get("Drive2")->GetNodeName().isEmpty()) << "no selected node";
}

// Device lists go on past a deleted device: every device stays listed.
TEST_F(SmallProject, DeviceListsContinuePastADeletedDevice) {
  ASSERT_EQ(Del()->DeleteNode("Drive1", -1), 1);
  EXPECT_EQ(AllNames(), QStringList({"Line", "Drive2"}));
  // The 99 must disappear because this call replaces the list, whereas the address call below
  // appends to what it is given.
  std::vector<unsigned> ids{99};
  db.GetAllDeviceUniqueId(ids);
  EXPECT_EQ(ids, std::vector<unsigned>({1, 2}));
  EXPECT_EQ(db.GetAllDeviceNum(), 2u);
  std::vector<unsigned> addresses{1};
  EXPECT_EQ(db.GetCurAllDevModAddrArray(addresses), 1);
  // The leading 1 was there before the call; 11, 12 and 13 are the modules of Line and 5 is
  // Drive2. Line contributes its modules' addresses and not one of its own.
  EXPECT_EQ(addresses, std::vector<unsigned>({1, 11, 12, 13, 5})) << "appended; modules of the cascade device";
}

TEST_F(SmallProject, DevicesAreListedInIdOrder) {
  EXPECT_EQ(AddIntegration("Early", 0, dbfixture::Model("Elehydraulic_ProductLine", "QS7", "1")), 3);
  ISetDeviceInfo* set = Set("Drive2");
  // The requested 10 leaves a gap after Early's 3, and the list runs across it.
  ASSERT_EQ(set->AddNode(Integration, "Late", "", 10), 10);
  EXPECT_EQ(AllNames(), QStringList({"Drive1", "Line", "Drive2", "Early", "Late"}));
}

// Takes a device from the start, middle and end of the list. The others keep their ids, so
// deleting Line leaves 0 and 2 with no renumbering.
TEST(DeviceDeletion, FirstMiddleAndLastDevices) {
  struct Case {
    const char* device;
    QStringList remaining;
    std::vector<unsigned> ids;
  };
  const Case cases[] = {
      {"Drive1", {"Line", "Drive2"}, {1, 2}},
      {"Line", {"Drive1", "Drive2"}, {0, 2}},
      {"Drive2", {"Drive1", "Line"}, {0, 1}},
  };
  for (const Case& c : cases) {
    // A fresh database for each case, so that one deletion does not affect the next.
    IDeviceManage db;
    dbfixture::Fill(db);
    ASSERT_EQ(db.SetSelectDevice(c.device), 1);
    ASSERT_EQ(db.CreateIDelDeviceInfo()->DeleteNode(c.device, -1), 1) << c.device;
    EXPECT_EQ(dbfixture::AllNames(db), c.remaining) << c.device;
    std::vector<unsigned> ids;
    db.GetAllDeviceUniqueId(ids);
    EXPECT_EQ(ids, c.ids) << c.device;
    EXPECT_EQ(db.GetDeviceIdForName(c.device), -1);
    // A selection that outlived Line would give its 3 modules here.
    EXPECT_EQ(db.CreateIGetDeviceInfo(Cascade)->GetModuleNum(""), 0) << "the selection went with the device";
    for (const QString& name : c.remaining) {
      // An empty module name asks for the device itself, so the answer is the device's own id.
      EXPECT_EQ(db.CreateIGetDeviceInfo(name)->GetModuleIdByName(name, ""), db.GetDeviceIdForName(name));
    }
    // The next device never takes the id of a device still there.
    EXPECT_EQ(db.CreateISetDeviceInfo(Integration)->AddNode(Integration, "New", "", 0), 3) << c.device;
    EXPECT_EQ(db.CreateIDelDeviceInfo()->DeleteNode(c.device, -1), 0) << "gone";
  }
}

// Once the only device, a cascade device, is deleted, numbering restarts: the next one gets 0
// instead of 5. The empty module name makes DeleteNodeByName delete the device itself.
TEST(DeviceDeletion, AfterTheLastCascadeDeviceIdsStartAgain) {
  IDeviceManage db;
  ISetDeviceInfo* set = db.CreateISetDeviceInfo(Cascade);
  ASSERT_EQ(set->AddNode(Cascade, "C", "", 4), 4);
  ASSERT_EQ(db.CreateIDelDeviceInfo()->DeleteNodeByName("C", ""), 1);
  EXPECT_EQ(set->AddNode(Cascade, "D", "", 0), 0);
}

// Runs each position twice, deleting by id and by name, and expects the same result. Remaining
// modules keep their ids and addresses.
TEST(ModuleDeletion, FirstMiddleAndLastModules) {
  struct Case {
    int moduleId;
    const char* name;
    std::vector<unsigned> ids;
    std::vector<unsigned> addresses;
  };
  const Case cases[] = {
      {0, "M_11", {1, 2}, {12, 13}},
      {1, "M_12", {0, 2}, {11, 13}},
      {2, "M_13", {0, 1}, {11, 12}},
  };
  for (bool byName : {false, true}) {
    for (const Case& c : cases) {
      IDeviceManage db;
      dbfixture::Fill(db);
      IDelDeviceInfo* del = db.CreateIDelDeviceInfo();
      ASSERT_EQ(byName ? del->DeleteNodeByName("Line", c.name) : del->DeleteNode("Line", c.moduleId), 1) << c.name;
      IGetDeviceInfo* get = db.CreateIGetDeviceInfo(Cascade);
      std::vector<unsigned> ids, addresses;
      get->GetModuleIdArray(ids, "Line");
      get->GetDevModAddrArray(addresses, "Line");
      EXPECT_EQ(ids, c.ids) << c.name;
      EXPECT_EQ(addresses, c.addresses) << c.name;
      EXPECT_EQ(get->GetModuleNum("Line"), 2);
      EXPECT_EQ(get->GetModuleIdByName("Line", c.name), -1);
      EXPECT_TRUE(get->GetModuleName(c.moduleId, "Line").isEmpty());
      // The index counts positions among the remaining modules, not ids: with 0 and 2 left, index
      // 1 gives id 2.
      EXPECT_EQ(get->GetModuleIdByIndex("Line", 1), static_cast<int>(c.ids[1]));
      EXPECT_EQ(db.CreateISetDeviceInfo(Cascade)->AddNode(kNodeModule, "M_new", "Line", 0), 3)
          << "module ids keep growing";
      EXPECT_EQ(dbfixture::AllNames(db), QStringList({"Drive1", "Line", "Drive2"}));
    }
  }
}

// Unknown modules, unknown devices and an empty name without a selection all return 0. The lists
// at the end show that no failed call fell back to another device or module.
TEST_F(SmallProject, DeletingNothingChangesNothing) {
  IDelDeviceInfo* del = Del();
  EXPECT_EQ(del->DeleteNode("Line", 7), 0);
  EXPECT_EQ(del->DeleteNode("nobody", -1), 0);
  EXPECT_EQ(del->DeleteNodeByName("Line", "M_99"), 0);
  EXPECT_EQ(del->DeleteNodeByName("nobody", ""), 0);
  EXPECT_EQ(del->DeleteNode("", -1), 0) << "nothing selected";
  EXPECT_EQ(AllNames(), QStringList({"Drive1", "Line", "Drive2"}));
  EXPECT_EQ(ModuleIds("Line"), std::vector<unsigned>({0, 1, 2}));
}

// Compares the two wider deletions. DeleteDevices removes the devices and restarts their ids at 0
// but keeps the industry; DeleteAllDevice also resets the industry's name, mode and function tree.
TEST_F(SmallProject, DeletingAllDevicesResetsIdsAndTheIndustry) {
  _IndustryRecord_ record;
  record.byIndustryMode = 1;
  record.strName = "Line A";
  // Placed in the second list because that one outlives the industry reset, as the check after
  // DeleteAllDevice shows.
  record.lists[1] << "kept";
  Industry()->SetIndustryRecord(record);
  _FunctionInfo_ e;
  e.nDepth = 1;
  e.nKeyLow = 1;
  Industry()->AddIndustryFunction(e);

  Del()->DeleteDevices();
  EXPECT_EQ(db.GetAllDeviceNum(), 0u);
  EXPECT_EQ(Industry()->GetIndustryName(), "Line A") << "DeleteDevices keeps the industry";
  EXPECT_TRUE(Industry()->GetIndustryEffect());
  EXPECT_EQ(db.CreateISetDeviceInfo(Integration)->AddNode(Integration, "X", "", 0), 0);

  Del()->DeleteAllDevice();
  EXPECT_EQ(db.GetAllDeviceNum(), 0u);
  EXPECT_TRUE(Industry()->GetIndustryName().isEmpty());
  EXPECT_FALSE(Industry()->GetIndustryEffect());
  _IndustryRecord_ out;
  Industry()->GetIndustryRecord(out);
  EXPECT_EQ(out.lists[1], QStringList({"kept"}));
  _FunctionInfo_ found;
  EXPECT_EQ(Industry()->GetIndustryFunctionByLevelId(1, 0, found), 0) << "a fresh industry tree";
  EXPECT_EQ(db.CreateISetDeviceInfo(Integration)->AddNode(Integration, "Y", "", 0), 0);

  // The accessors must still answer after the store is cleared: the industry name is empty,
  // closing its service returns 0 and opening a connection returns -100.
  Del()->ClearStore();
  EXPECT_EQ(Del()->CloseIndustryDataSrv(), 0);
  EXPECT_EQ(Industry()->GetIndustryName(), QString());
  EXPECT_EQ(Industry()->OpenIndustryConnect(), -100);
  EXPECT_EQ(db.GetIndustryEffect(), 0);
}

}  // namespace
