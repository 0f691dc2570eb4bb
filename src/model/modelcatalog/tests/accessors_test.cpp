// The read, write, delete and industry accessors over the small project.
#include <gtest/gtest.h>

#include "dbfixture.h"
#include "languages.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "treefixture.h"
#include "win/paths.h"

namespace {

using dbfixture::SmallProject;
using treefixture::Entry;

// ---- read accessor -----------------------------------------------------------------------

TEST_F(SmallProject, ModuleQuestionsOfBothAccessors) {
  // The project as the expectations use it: cascade device "Line" has unique id 1 and modules 0, 1
  // and 2, named M_11, M_12 and M_13, at bus addresses 11, 12 and 13. "Drive1" is an integration
  // device at bus address 3, and "Drive2" has unique id 2.
  IGetDeviceInfo* cascade = db.CreateIGetDeviceInfo(Cascade);
  IGetDeviceInfo* integration = db.CreateIGetDeviceInfo(Integration);
  EXPECT_EQ(cascade->GetModuleNum("Line"), 3);
  EXPECT_EQ(integration->GetModuleNum("Drive1"), 0);
  EXPECT_EQ(cascade->GetModuleNum("nobody"), 0);

  // This getter adds to what the vector holds, so the vector is cleared before the next question.
  // For an integration device the answer is the drive's own address.
  std::vector<unsigned> addresses;
  EXPECT_EQ(cascade->GetDevModAddrArray(addresses, "Line"), 1);
  EXPECT_EQ(cascade->GetDevModAddrArray(addresses, "Line"), 1);
  EXPECT_EQ(addresses, std::vector<unsigned>({11, 12, 13, 11, 12, 13})) << "appended twice";
  addresses.clear();
  EXPECT_EQ(integration->GetDevModAddrArray(addresses, "Drive1"), 1);
  EXPECT_EQ(addresses, std::vector<unsigned>({3}));
  EXPECT_EQ(cascade->GetDevModAddrArray(addresses, "nobody"), 0);

  // Unlike the address getter, this one replaces the content: the two sevens are gone afterwards.
  // The integration accessor reports 1 for a known device and leaves the vector alone, so 1 does
  // not mean that ids were written.
  std::vector<unsigned> ids{7, 7};
  EXPECT_EQ(cascade->GetModuleIdArrayById(ids, 1), 1);
  EXPECT_EQ(ids, std::vector<unsigned>({0, 1, 2}));
  EXPECT_EQ(cascade->GetModuleIdArrayById(ids, 9), 0);
  ids = {7};
  EXPECT_EQ(integration->GetModuleIdArray(ids, "Drive1"), 1);
  EXPECT_EQ(ids, std::vector<unsigned>({7})) << "untouched";
  EXPECT_EQ(integration->GetModuleIdArray(ids, "nobody"), 0);

  struct IndexCase {
    int index, id;
  };
  // Indexes 0 and 2 give the module at that place. Indexes 3 and -5 lie outside the list and give
  // 0, the same answer as index 0; -1 is a case of its own and gives 1.
  for (IndexCase c : {IndexCase{-1, 1}, {0, 0}, {2, 2}, {3, 0}, {-5, 0}}) {
    EXPECT_EQ(cascade->GetModuleIdByIndex("Line", c.index), c.id) << c.index;
  }
  EXPECT_EQ(integration->GetModuleIdByIndex("Drive1", -1), 0);

  // The answer is the unique id of the node with that address. Address 12 is module 1; address 0
  // is the head's own, and the head's unique id happens to be 1 as well. No match gives -1.
  EXPECT_EQ(cascade->GetModuleIdByAddr("Line", 12), 1);
  EXPECT_EQ(cascade->GetModuleIdByAddr("Line", 0), 1) << "the device node itself comes first";
  EXPECT_EQ(cascade->GetModuleIdByAddr("Line", 99), -1);
  EXPECT_EQ(integration->GetModuleIdByAddr("Drive1", 3), 0);

  // Module names are compared with their case: "M_13" is module 2, while "m_13" is not found.
  EXPECT_EQ(cascade->GetModuleIdByName("Line", ""), 1);
  EXPECT_EQ(cascade->GetModuleIdByName("Line", "M_13"), 2);
  EXPECT_EQ(cascade->GetModuleIdByName("Line", "m_13"), -1);
  // For the device node GetModuleName gives an empty text, whereas GetNodeNameById below gives the
  // device's name for the same module id -1.
  EXPECT_EQ(cascade->GetModuleName(-1, "Line"), "");
  EXPECT_EQ(cascade->GetModuleName(1, "Line"), "M_12");
  // The integration accessor hands back the device name it was given, even one that no device has.
  EXPECT_EQ(integration->GetModuleName(1, "no such device"), "no such device");
  EXPECT_EQ(cascade->GetNodeNameById(1, 2), "M_13");
  EXPECT_EQ(cascade->GetNodeNameById(1, -1), "Line");
  EXPECT_EQ(cascade->GetNodeNameById(1, 9), "");
  EXPECT_EQ(integration->GetNodeNameById(2, 5), "Drive2");
}

TEST_F(SmallProject, RecordsAndAddressesRoundTrip) {
  IGetDeviceInfo* cascade = Get("Line");
  IGetDeviceInfo* integration = Get("Drive1");
  // One record is reused for every read, so each expectation has to name a value that differs from
  // the read before it.
  _DeviceModel model;
  ASSERT_TRUE(cascade->GetDeviceModel(model, "Line", 2));
  EXPECT_EQ(model.strAddress, "13");
  EXPECT_EQ(model.nUniqueId, 2);
  ASSERT_TRUE(cascade->GetDeviceModelByName(model, "Line", "M_12"));
  EXPECT_EQ(model.nUniqueId, 1);
  ASSERT_TRUE(integration->GetDeviceModelByName(model, "Drive1", "M_12"));
  EXPECT_EQ(model.strDetail, "QS7") << "the integration accessor ignores the module name";
  // A marker: the read of missing module 7 must leave the caller's record as it was.
  model.strDetail = "kept";
  EXPECT_FALSE(cascade->GetDeviceModel(model, "Line", 7));
  EXPECT_EQ(model.strDetail, "kept");

  _Comm_Address_ address;
  ASSERT_EQ(cascade->GetCommAddress(address, "Line"), 1);
  EXPECT_EQ(address.nComPort, 4);
  // Changed from the fixture's port 4, so that a write by the failing read below would show.
  address.nComPort = 0;
  EXPECT_EQ(cascade->GetCommAddress(address, "nobody"), 0);
  EXPECT_EQ(address.nComPort, 0);

  // The start value 77 tells three results apart: a module gives its address as text and number,
  // the cascade head gives an empty text and 0, and a missing module gives an empty text and
  // leaves 77 in place.
  unsigned bus = 77;
  EXPECT_EQ(cascade->GetModuleAddrText(bus, "Line", 1), "12");
  EXPECT_EQ(bus, 12u);
  EXPECT_EQ(cascade->GetModuleAddrText(bus, "Line", -1), "");
  EXPECT_EQ(bus, 0u);
  bus = 77;
  EXPECT_EQ(cascade->GetModuleAddrText(bus, "Line", 9), "");
  EXPECT_EQ(bus, 77u);
  EXPECT_EQ(integration->GetModuleAddrText(bus, "Drive1", 5), "3");

  ISetDeviceInfo* set = Set("Line");
  // The leading digits count, so "21abc" becomes 21. Text without any becomes 0 and the call still
  // reports 1, because its result depends on finding the node and not on the text.
  EXPECT_EQ(set->SetBusAddress("21abc", "Line", 0), 1);
  EXPECT_EQ(cascade->GetModuleAddrText(bus, "Line", 0), "21");
  EXPECT_EQ(set->SetBusAddress("abc", "Line", 0), 1);
  EXPECT_EQ(cascade->GetModuleAddrText(bus, "Line", 0), "0");
  EXPECT_EQ(set->SetBusAddress("1", "Line", 9), 0);
  EXPECT_EQ(Set("Drive1")->SetBusAddress("8", "Drive1", 4), 1);
  EXPECT_EQ(integration->GetModuleAddrText(bus, "Drive1", -1), "8") << "module id forced to the device";

  _Comm_Address_ usb;
  usb.nType = COMM_TYPE_USB;
  EXPECT_EQ(set->SetCommAddress(usb, "Line"), 1);
  ASSERT_EQ(cascade->GetCommAddress(address, "Line"), 1);
  EXPECT_EQ(address.nType, COMM_TYPE_USB);
  EXPECT_EQ(set->SetCommAddress(usb, "nobody"), 0);

  // The text set on a node appears as strFreeText of its model record. For Drive1 it is written
  // under module id 3 and read under -1, since both lead to the device node.
  EXPECT_EQ(set->SetNodeText("text", "Line", 1), 1);
  ASSERT_TRUE(cascade->GetDeviceModel(model, "Line", 1));
  EXPECT_EQ(model.strFreeText, "text");
  EXPECT_EQ(Set("Drive1")->SetNodeText("t", "Drive1", 3), 1);
  ASSERT_TRUE(integration->GetDeviceModel(model, "Drive1", -1));
  EXPECT_EQ(model.strFreeText, "t");

  // Adding returns the new number of records, so the second call gives 2 although the record is
  // the same; 0 means there is no such node.
  _ExAppendixInfo_ appendix{"a", "b", "c"};
  EXPECT_EQ(set->AddExAppendixInfo(appendix, "Line", 2), 1);
  EXPECT_EQ(set->AddExAppendixInfo(appendix, "Line", 2), 2);
  EXPECT_EQ(set->AddExAppendixInfo(appendix, "Line", 9), 0);
  ASSERT_NE(cascade->GetExAppendixInfo("Line", 2), nullptr);
  EXPECT_EQ(cascade->GetExAppendixInfo("Line", 2)->at(1).strText3, "c");
  // Clearing empties the list but keeps it, so the getter still returns a list.
  EXPECT_EQ(Del()->ClearExAppendixInfo("Line", 2), 1);
  EXPECT_TRUE(cascade->GetExAppendixInfo("Line", 2)->empty());
  EXPECT_EQ(Del()->ClearExAppendixInfo("Line", 9), 0);
}

TEST_F(SmallProject, RenamingNodes) {
  ISetDeviceInfo* set = Set("Line");
  EXPECT_EQ(set->SetNodeName("A", "A", -1), 1) << "same name: nothing looked up";
  // The new name equals the device name, so the call returns 1 before it looks at the module, and
  // module 0 is still M_11 afterwards.
  EXPECT_EQ(set->SetNodeName("Line", "Line", 0), 1) << "a module never takes its device's name";
  EXPECT_EQ(Get("Line")->GetModuleName(0, "Line"), "M_11");
  EXPECT_EQ(set->SetNodeName("M_x", "Line", 0), 1);
  EXPECT_EQ(Get("Line")->GetModuleName(0, "Line"), "M_x");
  EXPECT_EQ(set->SetNodeName("Z", "nobody", -1), 0);
  EXPECT_EQ(set->SetNodeName("Z", "", -1), 0) << "nothing selected";
  // From here an empty device name means Drive2. Module id 7 is ignored for an integration device,
  // so the drive itself is renamed, and its new name leads to the same unique id 2.
  db.SetSelectDevice("Drive2");
  EXPECT_EQ(Set("")->SetNodeName("Drive3", "", 7), 1);
  EXPECT_EQ(db.GetDeviceIdForName("Drive3"), 2);
}

TEST_F(SmallProject, ModuleGroups) {
  ISetDeviceInfo* set = Set("Line");
  IGetDeviceInfo* get = Get("Line");
  // Only modules carry a group number, so the device node (-1) is refused.
  EXPECT_EQ(set->SetModuleGroupId(2, "Line", -1), 0);
  EXPECT_EQ(set->SetModuleGroupId(2, "Line", 0), 1);
  EXPECT_EQ(set->SetModuleGroupId(2, "Line", 1), 1);
  EXPECT_EQ(set->SetModuleGroupId(3, "Line", 2), 1);
  // The numbers set above reach the group list only now. Modules 0 and 1 share number 2 and form
  // the first group; module 2 opens the second with number 3.
  EXPECT_EQ(set->RebuildModuleGroups("Line"), 1);
  // Starts with one element to show that the getter replaces the content: the result has exactly
  // two groups, not three.
  std::vector<_moduleGroupInfo> groups(1);
  EXPECT_EQ(get->GetModuleGroupInfo(groups, "Line"), 1);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].nGroupId, 2);
  EXPECT_EQ(groups[0].moduleIds, std::vector<std::int32_t>({0, 1}));
  EXPECT_EQ(groups[0].strGroupName, "Default");
  EXPECT_EQ(groups[1].moduleIds, std::vector<std::int32_t>({2}));

  // The new name goes to the group and to its modules: module 1 shows "Pumps", while module 2, in
  // group 3, keeps "Default".
  EXPECT_EQ(set->SetModuleGroupName("Pumps", 2, "Line"), 0) << "always 0";
  get->GetModuleGroupInfo(groups, "Line");
  EXPECT_EQ(groups[0].strGroupName, "Pumps");
  _DeviceModel model;
  get->GetDeviceModel(model, "Line", 1);
  EXPECT_EQ(model.strGroupName, "Pumps");
  get->GetDeviceModel(model, "Line", 2);
  EXPECT_EQ(model.strGroupName, "Default");

  // The first argument, 0, is ignored. Module 2 still has group number 3, so its id is appended to
  // the second group again.
  EXPECT_EQ(set->AddModuleToGroup(0, 2, "Line"), 1);
  EXPECT_EQ(set->AddModuleToGroup(0, 9, "Line"), 0);
  get->GetModuleGroupInfo(groups, "Line");
  EXPECT_EQ(groups[1].moduleIds, std::vector<std::int32_t>({2, 2})) << "no duplicate test";

  // For an integration device the group calls report 1 without any lookup, even for a device that
  // does not exist.
  ISetDeviceInfo* integration = Set("Drive1");
  EXPECT_EQ(integration->SetModuleGroupId(2, "Drive1", 0), 1);
  EXPECT_EQ(integration->RebuildModuleGroups("nobody"), 1);
  // One empty element goes in, so that an emptied or refilled vector would be noticed.
  groups.assign(1, {});
  EXPECT_EQ(Get("Drive1")->GetModuleGroupInfo(groups, "Drive1"), 1);
  EXPECT_EQ(groups.size(), 1u) << "untouched";
}

TEST_F(SmallProject, PathsAndFoldersOfDevicesAndModules) {
  ISetDeviceInfo* cascade = Set("Line");
  // Paths are built for module 1 alone. For Drive1 the module id has no effect: the path is built
  // under 5 and read back under 3.
  ASSERT_EQ(cascade->BuildNodePaths(".\\device\\", "/projects/P1/", "Line", 1), 1);
  ASSERT_EQ(Set("Drive1")->BuildNodePaths(".\\device\\", "/projects/P1/", "Drive1", 5), 1);
  // The relative root ".\\device\\" is resolved against the program folder, and the result uses
  // forward slashes.
  const QString device = win::ProgramFolder() + "device/";
  IGetDeviceInfo* get = Get("Line");
  EXPECT_EQ(get->GetNodePath(kPathFuncCodeFile, "Line", 1),
            device + "VivuZazudu_DEZir/Module/IOModule/BM-IO16/FuncCodeInf 1.0/FunCodeInf.xml");
  EXPECT_EQ(Get("Drive1")->GetNodePath(kPathFuncCodeFile, "Drive1", 3),
            device + "Elehydraulic_ProductLine/QS7/FuncCodeInf 1.0/FunCodeInf.xml");
  // A data folder is the folder root, the device name and the folder's own name. A lookup that
  // finds no node gives an empty text.
  EXPECT_EQ(Get("Drive1")->GetDataFolderPath(kDataWaveFolder, "Drive1"), "/projects/P1/Drive1/WaveData/");
  EXPECT_EQ(get->GetNodePath(kPathFuncCodeFile, "Line", 7), "");
  EXPECT_EQ(get->GetDataFolderPath(kDataProjectFolder, "nobody"), "");

  // This root has no slash at its end, yet the folder comes out well-formed; the second build also
  // replaces the folders set under P1.
  ASSERT_EQ(cascade->BuildDataFolders("/projects/P2", "Line"), 1);
  EXPECT_EQ(get->GetDataFolderPath(kDataFuncFolder, "Line"), "/projects/P2/Line/FuncData/");

  testsupport::LogCapture log;
  // Renaming accepts the name; it is the building of the folders that turns it down, because the
  // device name becomes a folder name and this one would lead out of the project root. The build
  // gives 0, the folder path stays empty and one error is logged.
  ASSERT_EQ(Set("Drive1")->SetNodeName("../../Drive1", "Drive1", -1), 1);
  EXPECT_EQ(Set("../../Drive1")->BuildNodePaths(".\\device\\", "/projects/P1/", "../../Drive1", -1), 0);
  EXPECT_EQ(Get("../../Drive1")->GetDataFolderPath(kDataProjectFolder, "../../Drive1"), "");
  EXPECT_EQ(log.Errors().size(), 1);
}

TEST_F(SmallProject, NodeListsBelongToTheirNodes) {
  IGetDeviceInfo* cascade = Get("Line");
  IGetDeviceInfo* integration = Get("Drive1");
  // Comparing the pointers shows whose list is returned: two modules have two lists, while for an
  // integration device ids 0 and -1 give the same one.
  EXPECT_NE(cascade->GetDeviceVersionInfo("Line", 0), cascade->GetDeviceVersionInfo("Line", 1));
  EXPECT_EQ(integration->GetDeviceVersionInfo("Drive1", 0), integration->GetDeviceVersionInfo("Drive1", -1));
  EXPECT_EQ(cascade->GetDeviceVersionInfo("Line", 7), nullptr);
  EXPECT_NE(cascade->GetDeviceExAppendix("Line", 2), nullptr);
  EXPECT_NE(cascade->GetDeviceSelSPAppInfo("Line", 2), nullptr);
  EXPECT_NE(cascade->GetGlobalsVariable("Line", 2), cascade->GetGlobalsVariable2("Line", 2));
  EXPECT_NE(cascade->GetNodeExtInfo("Line"), nullptr);
  EXPECT_EQ(cascade->GetNodeExtInfo("nobody"), nullptr);
  EXPECT_NE(cascade->GetSelModelInfo("Line"), nullptr);
  EXPECT_EQ(cascade->GetSelModelInfo("Drive1"), nullptr) << "only a cascade device has module models";
  EXPECT_EQ(integration->GetSelModelInfo("Drive1"), nullptr);
  EXPECT_NE(cascade->GetNodeRefList("Line", 1), nullptr);
  EXPECT_EQ(cascade->GetNodeRefList("Line", 7), nullptr);

  // The device's list takes plain pointers, here to locals of the test, so it must not be read
  // after they are gone.
  _SpecailAppDeviceInfo first{"saw", "a", 0, {}};
  _SpecailAppDeviceInfo second{"saw", "b", 0, {}};
  std::vector<_SpecailAppDeviceInfo*>* apps = cascade->GetSpecialAppDeviceInfo("Line");
  ASSERT_NE(apps, nullptr);
  apps->push_back(&first);
  // The empty place keeps its index, so the second record is found at 2, and the search by its two
  // texts has to step over the null. Both texts must match exactly: "Saw" does not find "saw".
  apps->push_back(nullptr);
  apps->push_back(&second);
  EXPECT_EQ(cascade->GetSpecialAppDeviceByIndex(2, "Line"), &second);
  EXPECT_EQ(cascade->GetSpecialAppDeviceByIndex(3, "Line"), nullptr);
  EXPECT_EQ(cascade->FindSpecialAppDevice("saw", "b", "Line"), &second);
  EXPECT_EQ(cascade->FindSpecialAppDevice("Saw", "b", "Line"), nullptr);
}

// ---- function trees -----------------------------------------------------------------------

class TreesTest : public SmallProject {
 protected:
  // The project must exist before its trees can be filled. Modules 0 and 2 of Line get no entries.
  void SetUp() override {
    SmallProject::SetUp();
    FillTree("Drive1", -1, "Drive1");
    FillTree("Line", -1, "Line");
    FillTree("Line", 1, "M_12");
  }
  // The node's tree: its root named `root`, entries named root + ":" + key.
  void FillTree(const QString& device, int module, const QString& root) {
    // Every tree gets the same five entries, with id 13 on entry 1.1. Only the name prefix
    // differs, so a test can tell from the name found which tree was searched.
    ISetDeviceInfo* set = Set(device);
    _FunctionInfo_ rootEntry;
    rootEntry.strName = root;
    ASSERT_EQ(set->SetFunctionInfo(rootEntry, device, module), 1);
    // Taken by value, because the elements of an initializer list are const and the name is
    // changed below.
    for (auto e : {Entry({1}), Entry({2}), Entry({1, 1}, 13), Entry({1, 1, 1}), Entry({1, 1, 1, 1})}) {
      e.strName = root + ":" + e.strName;
      ASSERT_EQ(set->AddFunctionInfo(e, device, module), 1);
    }
  }
};

TEST_F(TreesTest, NamePathsChooseTheTreeByDeviceAndModule) {
  struct Case {
    QStringList path;  // deepest first, top name last
    QString found;     // empty: nothing
    QStringList left;  // the entry names left in the array
  };
  // Names used up by the search leave the end of the array. In the M_12 row "Top", "Line" and
  // "M_12" go and the two entry names stay. No module is called M_99, so that name stays and
  // nothing is found. For an unknown device only "Top" goes.
  const Case cases[] = {
      {{"Drive1:E1.1", "Drive1:E1", "Drive1", "Top"}, "Drive1:E1.1", {"Drive1:E1.1", "Drive1:E1"}},
      {{"M_12:E1.1", "M_12:E1", "M_12", "Line", "Top"}, "M_12:E1.1", {"M_12:E1.1", "M_12:E1"}},
      {{"Line:E1", "Line", "Top"}, "Line:E1", {"Line:E1"}},
      {{"Line:E2", "M_99", "Line", "Top"}, "", {"Line:E2", "M_99"}},
      {{"Line", "Top"}, "", {"Line"}},
      {{"Top"}, "", {"Top"}},
      {{"x", "nobody", "Top"}, "", {"x", "nobody"}},
  };
  for (const Case& c : cases) {
    // The search changes the array it is given, so each case works on a copy.
    QStringList path = c.path;
    _FunctionInfo_ out;
    const int found = db.GetFunctionNodeAtName(&path, out);
    EXPECT_EQ(found, c.found.isEmpty() ? 0 : 1) << c.path.join('/').toStdString();
    if (found) {
      EXPECT_EQ(out.strName, c.found);
    }
    EXPECT_EQ(path, c.left) << c.path.join('/').toStdString();
  }
  QStringList path{"M_12:E1", "M_12", "Line", "Top"};
  const FunctionList* list = db.GetFunctionAtName(&path);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->size(), 2u);
}

TEST_F(TreesTest, InIndustryModeAnUnknownDeviceNameIsTheIndustryTree) {
  // The entry exists only in the industry tree, so finding "Lines" proves that this tree was
  // searched.
  _FunctionInfo_ e = Entry({1});
  e.strName = "Lines";
  ASSERT_EQ(Industry()->AddIndustryFunction(e), 1);
  QStringList path{"Lines", "Top"};
  _FunctionInfo_ out;
  EXPECT_EQ(db.GetFunctionNodeAtName(&path, out), 0) << "industry mode off";
  Industry()->SetIndustryEffect(true);
  // Filled again, because a search takes names out of the array.
  path = {"Lines", "Top"};
  ASSERT_EQ(db.GetFunctionNodeAtName(&path, out), 1);
  EXPECT_EQ(out.strName, "Lines");
}

TEST_F(TreesTest, TreeSearchesOfBothAccessors) {
  IGetDeviceInfo* cascade = Get("Line");
  IGetDeviceInfo* integration = Get("Drive1");
  _FunctionInfo_ out;
  // Id 13 is in both device trees and in module 1's, so the name shows the choice: the cascade
  // accessor follows the module id, while the integration accessor stays with the device.
  ASSERT_EQ(cascade->GetFunctionById(13, out, "Line", 1), 1);
  EXPECT_EQ(out.strName, "M_12:E1.1");
  ASSERT_EQ(integration->GetFunctionById(13, out, "Drive1", 1), 1);
  EXPECT_EQ(out.strName, "Drive1:E1.1") << "module id ignored";
  ASSERT_EQ(cascade->GetRootFunctionInfo(out, "Line", -1), 1);
  EXPECT_EQ(out.strName, "Line");
  // A key holds two decimal digits per level, three levels in the low number and the deeper ones
  // in the high number: 101 is entry 1.1, and 10101 with high part 1 is entry 1.1.1.1.
  ASSERT_EQ(cascade->GetFunctionByLevelId(10101, 1, out, "Line", 1), 1);
  EXPECT_EQ(out.strName, "M_12:E1.1.1.1");
  EXPECT_EQ(cascade->GetFunctionByLevelId(909, 0, out, "Line", 1), 0);
  EXPECT_EQ(cascade->GetFunctionById(13, out, "Line", 7), 0) << "no such module";
  int index = 0;
  ASSERT_NE(cascade->GetChildFunctionsByKey(101, 0, index, "Line", 1), nullptr);
  EXPECT_EQ(index, 1);
  EXPECT_NE(cascade->GetChildFunctionsById(13, "Line", 1), nullptr);
  // The name exists in the device's tree only; module 1's entries begin with "M_12", so the same
  // search there finds nothing.
  EXPECT_NE(cascade->GetFunctionsAtName("Line:E2", "Line", -1), nullptr);
  EXPECT_EQ(cascade->GetFunctionsAtName("Line:E2", "Line", 1), nullptr);
  // Positions count from 0 and -1 fills the unused levels, so this path means the second top
  // entry, E2.
  const int path[] = {1, -1, -1, -1, -1, -1};
  const FunctionList* list = cascade->GetFunctionsAtIndexPath(path, "Line");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->front()->strName, "Line:E2") << "always the device's tree";

  // A made-up address that is only stored and compared; nothing may dereference it.
  auto* page = reinterpret_cast<CZelkFormView*>(0x10);
  (*cascade->GetChildFunctionsById(13, "Line", 1))[0]->pPage = page;  // as the page framework does
  PageList pages;
  EXPECT_EQ(cascade->GetFunctionPages(6, pages, "Line", 1), 1);
  EXPECT_EQ(pages, PageList({page}));
  EXPECT_EQ(cascade->GetFunctionPages(6, pages, "nobody", 1), 0);

  // The source record's nNameTextNo is what arrives in the entry's nState1, here 5 for entry 1.1.
  _FunctionInfo_ rights;
  rights.nNameTextNo = 5;
  EXPECT_EQ(Set("Line")->SetFunctionState(101, 0, &rights, "Line", 1), 1);
  cascade->GetFunctionByLevelId(101, 0, out, "Line", 1);
  EXPECT_EQ(out.nState1, 5);
  // The list holds a single text, number 0, and it replaces the entry's name. Missing module 8 has
  // no tree to take it.
  std::vector<QString> texts{"zero"};
  EXPECT_EQ(Set("Line")->SetFunctionTexts(&texts, "Line", 1), 1);
  EXPECT_EQ(Set("Line")->SetFunctionTexts(&texts, "Line", 8), 0);
  cascade->GetFunctionByLevelId(101, 0, out, "Line", 1);
  EXPECT_EQ(out.strName, "zero");
}

TEST_F(TreesTest, FunctionNamesOfDevicesAndModules) {
  IGetDeviceInfo* cascade = Get("Line");
  std::vector<std::int32_t> depths;
  QStringList names, texts;
  // Names come parent first, each with its depth: the root at 0, E1 at 1, E1.1 at 2, then E2 back
  // at 1. The two deeper entries are not listed.
  EXPECT_EQ(cascade->GetFunctionNames(depths, names, texts, "Line"), 1);
  EXPECT_EQ(names, QStringList({"Line", "Line:E1", "Line:E1.1", "Line:E2"}));
  EXPECT_EQ(depths, std::vector<std::int32_t>({0, 1, 2, 1}));
  // The getter adds to the lists, so they are cleared before the module is asked.
  depths.clear();
  names.clear();
  texts.clear();
  // A module sits one level below its device, so its root starts at depth 1 and each entry is one
  // deeper than in the device's own list.
  EXPECT_EQ(cascade->GetModuleFunctionNames(depths, names, texts, "Line", 1), 1);
  EXPECT_EQ(names, QStringList({"M_12", "M_12:E1", "M_12:E1.1", "M_12:E2"}));
  EXPECT_EQ(depths, std::vector<std::int32_t>({1, 2, 3, 2}));
  EXPECT_EQ(cascade->GetModuleFunctionNames(depths, names, texts, "Line", -1), 0);
  EXPECT_EQ(Get("Drive1")->GetModuleFunctionNames(depths, names, texts, "Drive1", 0), 0);
  EXPECT_EQ(names.size(), 4) << "nothing appended";
  EXPECT_EQ(cascade->GetFunctionNames(depths, names, texts, "nobody"), 0);

  // Resetting removes the entries of module 1's tree, so id 13, found there by the test above, is
  // no longer found.
  EXPECT_EQ(Del()->ResetFunctionQueryer("Line", 1), 1);
  EXPECT_EQ(Del()->ResetFunctionQueryer("Line", 9), 0);
  _FunctionInfo_ out;
  EXPECT_EQ(cascade->GetFunctionById(13, out, "Line", 1), 0);
}

// ---- parameter sets ----------------------------------------------------------------------

class ParameterSetsTest : public SmallProject {
 protected:
  // The languages are installed before the project is set up, and the paths of the head, the three
  // modules and Drive1 are built before any test loads a parameter set.
  void SetUp() override {
    testlanguages::Install();
    SmallProject::SetUp();
    for (int module : {-1, 0, 1, 2}) ASSERT_EQ(Set("Line")->BuildNodePaths(".\\device\\", "/p", "Line", module), 1);
    ASSERT_EQ(Set("Drive1")->BuildNodePaths(".\\device\\", "/p", "Drive1", -1), 1);
  }
  // Returns the device's list by reference, asked for anew at each call, so a test sees the state
  // after its latest load or delete.
  std::vector<std::vector<CFunCode*>*>& Lists() { return *Get("Line")->GetFunCodeInterfaceList("Line"); }
  // The code list of the module's present set. Tests compare its address with the entry in
  // Lists(), which proves that the entry belongs to this set and is no copy.
  std::vector<CFunCode*>* ModuleCodes(int module) {
    return Get("Line")->GetFunCodeInterface("Line", module)->GetFunCodeVectorPtr();
  }
};

TEST_F(ParameterSetsTest, ModuleCodeListsSitAtTheirModuleIds) {
  ISetDeviceInfo* set = Set("Line");
  // After module 0 the list has one entry. Module 2 then needs position 2, so an empty list fills
  // position 1 and the size becomes 3.
  EXPECT_EQ(set->SetFunCodeInterfaceAt(testlanguages::kEnglish, "Line", 0), 1);
  EXPECT_EQ(set->SetFunCodeInterfaceAt(testlanguages::kEnglish, "Line", 2), 1) << "module 1 not loaded yet";
  ASSERT_EQ(Lists().size(), 3u);
  EXPECT_EQ(Lists()[0], ModuleCodes(0));
  EXPECT_NE(Lists()[1], nullptr);
  EXPECT_TRUE(Lists()[1]->empty()) << "a missing module's position holds an empty list";
  EXPECT_EQ(Lists()[2], ModuleCodes(2));
  // Module 1 now takes the place of the filler, and the entries on either side keep their
  // positions.
  EXPECT_EQ(set->SetFunCodeInterfaceAt(testlanguages::kEnglish, "Line", 1), 1);
  EXPECT_EQ(Lists()[1], ModuleCodes(1));
  EXPECT_EQ(set->SetFunCodeInterfaceAt(testlanguages::kEnglish, "Line", 7), 0) << "no module 7";

  // Reloading a module replaces its entry; nothing points into the old set.
  EXPECT_EQ(set->SetFunCodeInterfaceAt(testlanguages::kChinese, "Line", 1), 1);
  ASSERT_EQ(Lists().size(), 3u);
  EXPECT_EQ(Lists()[1], ModuleCodes(1));
  // Reads through every code pointer, so an entry left over from the replaced set would be touched
  // here.
  for (std::vector<CFunCode*>* codes : Lists()) {
    for (CFunCode* c : *codes) EXPECT_FALSE(c->number.isEmpty());
  }

  // Module id 3 becomes the device node, so the drive's own set is loaded and its list has a
  // single entry.
  EXPECT_EQ(Set("Drive1")->SetFunCodeInterfaceAt(testlanguages::kEnglish, "Drive1", 3), 1);
  ASSERT_EQ(Get("Drive1")->GetFunCodeInterfaceList("Drive1")->size(), 1u);
  EXPECT_EQ(Get("Drive1")->GetFunCodeInterfaceList("Drive1")->front(),
            Get("Drive1")->GetFunCodeInterface("Drive1", -1)->GetFunCodeVectorPtr());
}

// A project saved after its middle module was deleted loads again: module ids
// 0 and 2, each set at its own position.
TEST_F(ParameterSetsTest, AProjectWithoutItsMiddleModuleLoadsAgain) {
  // A fresh manager instead of the fixture's project: every node is added here under the id it was
  // saved with, as a load does.
  IDeviceManage loaded;
  ISetDeviceInfo* set = loaded.CreateISetDeviceInfo(Cascade);
  ASSERT_EQ(set->AddNode(Cascade, "Line", "", 1), 1);
  set->SetDeviceModel(dbfixture::Model("VivuZazudu_DEZir", "Line", "0"), "Line", -1);
  // For each module the order matters: the node must exist before its model is set, the paths come
  // before the set, and the variables are bound once the set is there.
  for (int id : {0, 2}) {
    ASSERT_EQ(set->AddNode(kNodeModule, "M", "Line", id), id);
    set->SetDeviceModel(dbfixture::ModuleModel("1"), "Line", id);
    ASSERT_EQ(set->BuildNodePaths(".\\device\\", "/p", "Line", id), 1);
    ASSERT_EQ(set->SetFunCodeInterfaceAt(testlanguages::kEnglish, "Line", id), 1) << id;
    ASSERT_EQ(set->RebindGlobalsVariable2(false, "Line", id), 1);
    ASSERT_EQ(set->RebindGlobalsVariable2(true, "Line", id), 1);
  }
  std::vector<std::vector<CFunCode*>*>* lists = loaded.CreateIGetDeviceInfo(Cascade)->GetFunCodeInterfaceList("Line");
  ASSERT_EQ(lists->size(), 3u);
  // Position 1 belongs to no module and holds an empty list, so module 2 keeps position 2 although
  // only two modules exist.
  EXPECT_TRUE((*lists)[1]->empty());
  EXPECT_FALSE((*lists)[2]->empty());
  EXPECT_EQ(set->SetFunCodeInterfaceAt(testlanguages::kEnglish, "Line", kMaxModulePosition + 1), 0);
}

// Deleting a module or resetting its set leaves no list pointing into its codes
// (AddressSanitizer reports any read of a freed code).
TEST_F(ParameterSetsTest, NoCodeListOutlivesItsModule) {
  ISetDeviceInfo* set = Set("Line");
  for (int module : {0, 1, 2}) ASSERT_EQ(set->SetFunCodeInterfaceAt(testlanguages::kEnglish, "Line", module), 1);
  // A reset empties the set but leaves the module: its interface is still there and counts 0
  // codes.
  ASSERT_EQ(Del()->ResetFunCodeInterface("Line", 0), 1);
  EXPECT_EQ(Get("Line")->GetFunCodeInterface("Line", 0)->GetFunCodeCount(), 0u);
  // Deleting a module empties its position without removing it. If the list closed up, module 2
  // would move to 1 and no longer sit at its id.
  ASSERT_EQ(Del()->DeleteNode("Line", 1), 1);
  ASSERT_EQ(Lists().size(), 3u);
  EXPECT_TRUE(Lists()[0]->empty());
  EXPECT_TRUE(Lists()[1]->empty());
  EXPECT_EQ(Lists()[2], ModuleCodes(2));
  // Every remaining code is read and counted. The sum must equal module 2's own count, since the
  // other two lists are empty.
  std::size_t codes = 0;
  for (std::vector<CFunCode*>* list : Lists()) {
    for (CFunCode* c : *list) codes += c->number.isEmpty() ? 0 : 1;
  }
  EXPECT_EQ(codes, ModuleCodes(2)->size());
  EXPECT_EQ(Del()->ResetFunCodeInterface("Line", 9), 0);
}

TEST_F(ParameterSetsTest, VariablesThroughTheAccessors) {
  ISetDeviceInfo* set = Set("Drive1");
  // 0 says that the variable has no code yet, not that it was thrown away: once the set is loaded
  // and both lists are bound, each list holds its one entry.
  EXPECT_EQ(set->AddGlobalsVariable("H02-00", "Drive1", -1), 0) << "before the set is loaded";
  _GlobalsVariable_ second;
  second.byActive = 1;
  second.strText = "H02-01";
  EXPECT_EQ(set->AddGlobalsVariable2(second, "Drive1", -1), 0);
  ASSERT_EQ(set->SetFunCodeInterfaceAt(testlanguages::kEnglish, "Drive1", -1), 1);
  ASSERT_EQ(set->RebindGlobalsVariable2(false, "Drive1", -1), 1);
  ASSERT_EQ(set->RebindGlobalsVariable2(true, "Drive1", -1), 1);
  IGetDeviceInfo* get = Get("Drive1");
  ASSERT_EQ(get->GetGlobalsVariable("Drive1", -1)->size(), 1u);
  ASSERT_EQ(get->GetGlobalsVariable2("Drive1", -1)->size(), 1u);
  // The entry was added by its text alone; binding has pointed it at the code with that number in
  // the loaded set.
  EXPECT_EQ(get->GetGlobalsVariable2("Drive1", -1)->front().pFunCode,
            get->GetFunCodeInterface("Drive1", -1)->GetFunCodePtrByNum("H02-01"));
  // With the set loaded, adding returns the list's new size, here 2.
  EXPECT_EQ(set->AddGlobalsVariable("H02-02", "Drive1", -1), 2);
  EXPECT_EQ(set->AddGlobalsVariable("H02-02", "nobody", -1), 0);

  IDelDeviceInfo* del = Del();
  // In the first list, deleting by number only clears byActive and the entry stays. The form
  // without a number empties the list.
  EXPECT_EQ(del->DeleteGlobalsVariable("H02-02", "Drive1", -1), 1);
  EXPECT_EQ(get->GetGlobalsVariable("Drive1", -1)->back().byActive, 0);
  EXPECT_EQ(del->DeleteGlobalsVariable("Drive1", -1), 1);
  EXPECT_TRUE(get->GetGlobalsVariable("Drive1", -1)->empty());
  // In the second list the entry itself goes, so deleting the same number again finds nothing and
  // gives 0. Emptying the list still reports 1 when it is already empty.
  EXPECT_EQ(del->DeleteGlobalsVariable2("H02-01", "Drive1", -1), 1);
  EXPECT_EQ(del->DeleteGlobalsVariable2("H02-01", "Drive1", -1), 0);
  EXPECT_EQ(del->DeleteGlobalsVariable2("Drive1", -1), 1);
  EXPECT_EQ(del->DeleteGlobalsVariable2("nobody", -1), 0);
  EXPECT_EQ(del->DeleteGlobalsVariable("nobody", -1), 0);
}

// ---- industry accessor ---------------------------------------------------------------------

TEST_F(SmallProject, IndustryRecordNamesAndPaths) {
  IIndustryProc* industry = Industry();
  _IndustryRecord_ record;
  // Setting the record also switches industry mode on, as the two checks after it show.
  record.byIndustryMode = 1;
  record.strName = "Press";
  record.strIndustryFolder = "TQ";
  record.strAppFolder = "470";
  record.strFuncInfoVersion = "1.0";
  EXPECT_EQ(industry->SetIndustryRecord(record), 1);
  EXPECT_TRUE(industry->GetIndustryEffect());
  EXPECT_EQ(db.GetIndustryEffect(), 1);
  EXPECT_EQ(industry->GetIndustryName(), "Press");
  // The record keeps "Press" after this call, and the data folder further down is built from that
  // name as well.
  EXPECT_EQ(industry->SetIndustryName("Renamed"), 1);
  _IndustryRecord_ out;
  industry->GetIndustryRecord(out);
  EXPECT_EQ(out.strName, "Press");
  // The protocol depends on both folders and on the mode: "TQ" with "470" gives 62, while
  // switching the mode off or changing the application folder to "471" gives -1.
  EXPECT_EQ(industry->GetIndustryPrtc(), 62);
  industry->SetIndustryEffect(false);
  EXPECT_EQ(industry->GetIndustryPrtc(), -1);
  industry->SetIndustryEffect(true);
  record.strAppFolder = "471";
  industry->SetIndustryRecord(record);
  EXPECT_EQ(industry->GetIndustryPrtc(), -1);

  EXPECT_EQ(industry->BuildIndustryPaths("/r/device", "/p/P1"), 1);
  // The path joins the root, both folders of the record and the version "1.0" from
  // strFuncInfoVersion.
  EXPECT_EQ(industry->GetIndustryPath(kPathFuncInfoBoot),
            "/r/device/IndustryApp/TQ/471/FunctionInf 1.0/FunctionInfBoot.xml");
  EXPECT_EQ(industry->GetIndustryDataFolder(kDataWaveFolder), "/p/P1/Press/WaveData/");
  EXPECT_NE(industry->GetIndustrySelModelInfo(), nullptr);
  EXPECT_NE(industry->GetIndustryExtInfo(), nullptr);
  EXPECT_NE(industry->GetIndustryRefList(), nullptr);

  _Comm_Address_ a = dbfixture::Serial(9);
  EXPECT_EQ(industry->SetIndustryCommAddress(a), 1);
  _Comm_Address_ b;
  EXPECT_EQ(industry->GetIndustryCommAddress(b), 1);
  EXPECT_EQ(b.nComPort, 9);
  // In industry mode the devices share the industry's link, so the port is the 9 set above and not
  // one of the drive's own.
  _Comm_Address_ viaDevice;
  ASSERT_EQ(Get("Drive1")->GetCommAddress(viaDevice, "no such device"), 1) << "industry mode answers for any name";
  EXPECT_EQ(viaDevice.nComPort, 9);
  // Setting a record and an address creates no service, so the three service calls below give
  // -100.
  EXPECT_EQ(industry->GetIndustryDataSrv(), nullptr);
  EXPECT_EQ(industry->OpenIndustryConnect(), -100);
  EXPECT_EQ(industry->CloseIndustryConnect(), -100);
  EXPECT_EQ(industry->SyncIndustryClock(), -100);
  EXPECT_EQ(industry->RebuildIndustryModules(), 0) << "no service";
}

TEST_F(SmallProject, IndustryTree) {
  IIndustryProc* industry = Industry();
  _FunctionInfo_ root;
  root.strName = "Industry";
  EXPECT_EQ(industry->SetIndustryRootFunction(root), 1);
  // Here id 13 is on entry 1, not on 1.1 as in the device trees, so the search by id below finds
  // E1.
  for (auto e : {Entry({1}, 13), Entry({2}), Entry({1, 1}), Entry({1, 1, 1})})
    EXPECT_EQ(industry->AddIndustryFunction(e), 1);
  _FunctionInfo_ out;
  EXPECT_EQ(industry->GetIndustryRootFunctionInfo(out), 1);
  EXPECT_EQ(out.strName, "Industry");
  EXPECT_EQ(industry->GetIndustryFunctionById(13, out), 1);
  EXPECT_EQ(out.strName, "E1");
  EXPECT_EQ(industry->GetIndustryFunctionByLevelId(101, 0, out), 1);
  EXPECT_NE(industry->GetIndustryFunctionsAtName("E2"), nullptr);
  EXPECT_NE(industry->GetIndustryChildFunctionsById(13), nullptr);
  int index = 0;
  EXPECT_NE(industry->GetIndustryChildFunctionsByKey(101, 0, index), nullptr);
  // Two levels are used: the first top entry and then its first child.
  const int path[] = {0, 0, -1, -1, -1, -1};
  EXPECT_NE(industry->GetIndustryFunctionsAtIndexPath(path), nullptr);
  std::vector<QString> texts{"t"};
  EXPECT_EQ(industry->SetIndustryFunctionTexts(&texts), 1);
  _FunctionInfo_ rights;
  // The record is left at its defaults; only the finding of entry 1.1 by its key is checked.
  EXPECT_EQ(industry->SetIndustryFunctionState(101, 0, &rights), 1);
  std::vector<std::int32_t> depths;
  QStringList names, images;
  EXPECT_EQ(industry->GetIndustryFunctionNames(depths, names, images), 1);
  // The three names stand for E1, E1.1 and E2, all renamed by the single text. The root and entry
  // 1.1.1, at depth 3, are left out.
  EXPECT_EQ(names, QStringList({"t", "t", "t"})) << "from each depth-1 entry, below depth 3";
  PageList pages;
  EXPECT_EQ(industry->GetIndustryFunctionPages(6, pages), 1);
}

}  // namespace
