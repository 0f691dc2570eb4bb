// Adding, deleting, renaming and amending devices and modules; default names,
// bus addresses and link defaults; version matching; save-as.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "linkhub/datasrvbase.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/iindustryproc.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "ordeviceinfo.h"
#include "programfolder.h"
#include "projectcore/commdescription.h"
#include "projectcore/driverobserver.h"
#include "textbank/lanservices.h"

using projecttest::DeviceNames;
using projecttest::LogLines;
using projecttest::ModuleList;
using projecttest::ProgramFolder;

namespace {

// Builds the description by which the catalogue finds a model. The kinds used here are 0 for a
// servo, 1 for a rack that carries modules and 2 for a module; only the last gets a type text.
_DeviceModel Model(int kind, const char* equipment, const char* model, const char* detail, const char* address = "") {
  _DeviceModel m;
  m.nValue = kind;
  m.strEquipment = equipment;
  m.strModel = model;
  m.strDetail = detail;
  m.strAddress = address;
  if (kind == 2) m.strType = "IOModule";
  return m;
}

_DeviceModel Servo(const char* address) { return Model(0, "Elehydraulic_ProductLine", "QS7", "QS7", address); }
_DeviceModel Rack() { return Model(1, "VivuZazudu_DEZir", "BM", "BM-Rack"); }
_DeviceModel IoModule(const char* address) { return Model(2, "VivuZazudu_DEZir", "IOModule", "BM-IO16", address); }

// Members are built in the order of declaration and destroyed in reverse, so the program folder
// stands before the CLogicManage is made and is still there when it goes. Keep logic last.
class Editing : public ::testing::Test {
 protected:
  // Joins the logged errors into one text, used mostly as the failure message of a check.
  QString Errors() const { return log.Errors().join('\n'); }

  ProgramFolder folder;
  LogLines log;
  std::unique_ptr<CLogicManage> logic = std::make_unique<CLogicManage>();
};

TEST_F(Editing, DefaultNamesAndAddressChecks) {
  ASSERT_EQ(logic->AddDeviceForProjFile("N_A", Rack(), 0), 1) << Errors().toStdString();
  _DeviceModel rack = Rack();
  // A rack has no address here, so its default name ends in a letter that depends on the racks
  // present: B beside N_A, C once a second rack is added.
  EXPECT_EQ(logic->GetDefaultNameForDrive(&rack), "BM-Rack_B");
  ASSERT_EQ(logic->AddDeviceForProjFile("BM-Rack_B", rack, 0), 1);
  EXPECT_EQ(logic->GetDefaultNameForDrive(&rack), "BM-Rack_C");
  ASSERT_EQ(logic->DeleteSelectDevice("BM-Rack_B"), 1);
  EXPECT_EQ(logic->GetDefaultNameForDrive(&rack), "BM-Rack_B");  // one match left; B is free again
  _DeviceModel servo = Servo("3");
  // With an address, the default name is the detail text and that address, so QS7 at 3 gives
  // QS7_3. The module below follows the same pattern.
  EXPECT_EQ(logic->GetDefaultNameForDrive(&servo), "QS7_3");
  _DeviceModel module = IoModule("12");
  EXPECT_EQ(logic->GetDefaultNameForDrive(&module), "BM-IO16_12");

  ASSERT_EQ(logic->AddDeviceForProjFile("QS7_3", servo, 0), 1) << Errors().toStdString();
  // The result is the reverse of what the name suggests: 0 when the name is taken, 1 when it is
  // free. The address check below answers the other way round, 1 for a taken address.
  EXPECT_EQ(logic->CheckNewNameisRepeated("QS7_3"), 0);
  EXPECT_EQ(logic->CheckNewNameisRepeated("qs7_3"), 1);  // case counts
  EXPECT_EQ(logic->CheckAddrWhenAddDevMod(servo), 1);
  _DeviceModel other = Servo(" 3x");
  EXPECT_EQ(logic->CheckAddrWhenAddDevMod(other), 1);  // read as 3
  other.strAddress = "4";
  EXPECT_EQ(logic->CheckAddrWhenAddDevMod(other), 0);
  _DeviceModel cascade = Rack();
  cascade.strAddress = "3";
  EXPECT_EQ(logic->CheckAddrWhenAddDevMod(cascade), 0);  // cascade devices are never checked
  _DeviceModel m3 = IoModule("3");
  // Modules and servos share one range of addresses, so a module at 3 collides with the servo
  // QS7_3.
  EXPECT_EQ(logic->CheckAddrWhenAddDevMod(m3), 1);
}

TEST_F(Editing, DefaultModulesTakeFreeAddresses) {
  ASSERT_EQ(logic->AddDeviceForProjFile("QS7_1", Servo("1"), 0), 1) << Errors().toStdString();
  ASSERT_EQ(logic->AddDeviceForProjFile("QS7_2", Servo("2"), 0), 1);
  ASSERT_EQ(logic->AddDeviceForProjFile("QS7_4", Servo("4"), 0), 1);
  // The last argument 1 asks for the default modules. With 1, 2 and 4 taken by the servos, the two
  // modules get the lowest free addresses, 3 and 5, which also end their names.
  ASSERT_EQ(logic->AddDeviceForProjFile("Rack", Rack(), 1), 1) << Errors().toStdString();
  EXPECT_EQ(ModuleList(*logic, "Rack"), QStringList({"BM-IO16_3@3", "BM-IO16_5@5"}));
  // The rack's data service is made before its default modules are there, and
  // a module bus needs its modules: the rack has none yet (the link settings
  // that follow an add make it anew). Made again, it is the bus over both.
  IDeviceManage* db = logic->GetIDeviceInterface();
  EXPECT_EQ(db->CreateIGetDeviceInfo("Rack")->GetDataSrv("Rack"), nullptr);
  ASSERT_EQ(db->CreateISetDeviceInfo("Rack")->CreateDataSrv("Rack"), 1);
  CDataSrvBase* bus = db->CreateIGetDeviceInfo("Rack")->GetDataSrv("Rack");
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(bus->GetModuleList().size(), 2u);
  EXPECT_NE(db->CreateIGetDeviceInfo("QS7_1")->GetDataSrv("QS7_1"), nullptr) << "a servo has its service at once";
  IGetDeviceInfo* get = logic->GetIDeviceInterface()->CreateIGetDeviceInfo("Rack");
  std::vector<_moduleGroupInfo> groups;
  ASSERT_EQ(get->GetModuleGroupInfo(groups, "Rack"), 1);
  ASSERT_EQ(groups.size(), 1u);
  // Both default modules belong to the one group, so a module added by default is not left outside
  // the grouping.
  EXPECT_EQ(groups[0].moduleIds.size(), 2u);
  // The allowed module models are completed from the module list.
  const std::vector<_SelModelInfo>* allowed = logic->GetModuleBootForDevice("Rack");
  ASSERT_NE(allowed, nullptr);
  ASSERT_EQ(allowed->size(), 1u);
  EXPECT_EQ(allowed->at(0).strCatalogueText, "BM-IO16");
  // A servo carries no modules; a caller must expect a null pointer here, not an empty list.
  EXPECT_EQ(logic->GetModuleBootForDevice("QS7_1"), nullptr);
  // The node took the catalogue's last version range and its link defaults.
  _DeviceModel m;
  // The module id -1 stands for the device itself; the version and definition calls in the tests
  // below use it in the same way.
  ASSERT_TRUE(logic->GetIDeviceInterface()->CreateIGetDeviceInfo("QS7_1")->GetDeviceModel(m, "QS7_1", -1));
  EXPECT_EQ(m.strFuncCodeVersion, "1.0");
  EXPECT_DOUBLE_EQ(m.dHighVersion, 1.99);
  EXPECT_EQ(m.list1, QStringList({"H01-00"}));
  _Comm_Address_ a;
  ASSERT_EQ(logic->GetIDeviceInterface()->CreateIGetDeviceInfo("QS7_1")->GetCommAddress(a, "QS7_1"), 1);
  EXPECT_EQ(a.nType, 1);
  EXPECT_EQ(a.nBaudRate, 57600);
  EXPECT_EQ(a.strComText2, "8-N-2");
  // The one complaint: no single-drive service for the module bus of the rack.
  const QStringList errors = log.Errors();
  ASSERT_EQ(errors.size(), 1) << Errors().toStdString();
  // The Chinese text says that protocol 9 has no single-device data service. It is compared with
  // the logged wording, so a change of that message has to be made here too.
  EXPECT_TRUE(errors[0].contains(QString::fromUtf8("协议9没有单设备数据服务"))) << Errors().toStdString();
}

TEST_F(Editing, ALinkAddressFromItsDescription) {
  _CommDescription_ serial;
  serial.nType = kCommDescSerial;
  serial.strName = "RS485";
  serial.nValue = 9;
  serial.ports = QStringList({"COM3", "COM5"});
  serial.bauds = QStringList({"9600", "19200"});
  serial.strFormat = "8-E-1";
  _Comm_Address_ a;
  ASSERT_TRUE(DeriveCommAddress(serial, a, false));
  // The port is the number in the first name, COM3 giving 3, while the baud rate is the second of
  // the two offered, 19200 and not 9600.
  EXPECT_EQ(a.nComPort, 3);
  EXPECT_EQ(a.nBaudRate, 19200);
  EXPECT_EQ(a.strComText, "RS485");
  EXPECT_EQ(a.strComText2, "8-E-1");
  EXPECT_EQ(a.nComValue, 0);
  ASSERT_TRUE(DeriveCommAddress(serial, a, true));
  // The description's nValue is taken over only when the last argument is true; with false, the
  // same description left the field at 0 above.
  EXPECT_EQ(a.nComValue, 9);
  serial.ports.clear();  // a PC without serial ports: port and baud keep their start values
  _Comm_Address_ b;
  // A false result still leaves something behind: the link type is already set when the missing
  // ports are found, so the address is incomplete rather than untouched.
  EXPECT_FALSE(DeriveCommAddress(serial, b, false));
  EXPECT_EQ(b.nType, 1);
  EXPECT_EQ(b.nComPort, 0);
  EXPECT_EQ(b.nBaudRate, 0);

  _CommDescription_ usb;
  usb.nType = kCommDescUsb;
  usb.usbAddresses = QStringList({"1", "2"});
  usb.strUsbText = "Panel";
  _Comm_Address_ u;
  ASSERT_TRUE(DeriveCommAddress(usb, u, false));
  // USB has no fields of its own for its two addresses: they travel in nComPort and nBaudRate, so
  // for this link type those do not mean a COM port or a speed.
  EXPECT_EQ(u.nComPort, 1);
  EXPECT_EQ(u.nBaudRate, 2);
  EXPECT_EQ(u.strComText2, "Panel");

  _CommDescription_ can;
  can.nType = kCommDescCan;
  can.byCanCount = 2;
  can.nCanNode = 5;
  can.strCanAdapter = "USBCAN";
  can.canBitRates = QStringList({"250", "500"});
  can.canTimings = QStringList({"0x00", "1C"});
  can.canAdapterModels = QStringList({"a", "b", "c", "USBCAN-II"});
  _Comm_Address_ c;
  ASSERT_TRUE(DeriveCommAddress(can, c, false));
  EXPECT_EQ(c.canBaudrate.nRateKbps, 500);
  // Byte 0 holds the number of timing registers and the registers follow it. They are read as
  // hexadecimal with or without the 0x prefix, so "1C" becomes 0x1C.
  EXPECT_EQ(c.canBaudrate.bytes[0], 2);
  EXPECT_EQ(c.canBaudrate.bytes[1], 0x00);
  EXPECT_EQ(c.canBaudrate.bytes[2], 0x1C);
  EXPECT_EQ(c.eCanDevType, CAN_DEV_USBCAN1);
  EXPECT_EQ(c.nCanDevIndex, 0);
  EXPECT_EQ(c.nNode, 5);
  // The model is taken from the fourth entry of the list. The list of one entry further down has
  // none, and the model text stays empty.
  EXPECT_EQ(c.strCanModel, "USBCAN-II");
  EXPECT_EQ(c.strComText2, "USBCAN");
  can.byCanCount = 1;                         // one timing register only
  can.canAdapterModels = QStringList({"a"});  // too short: the model stays
  _Comm_Address_ d;
  ASSERT_TRUE(DeriveCommAddress(can, d, false));
  EXPECT_EQ(d.canBaudrate.bytes[2], 0);
  EXPECT_EQ(d.strCanModel, "");

  _NodeExtInfo_ ext;
  StoreCommDescription(can, ext);
  // The description must survive being stored in the node's extension data and read back; a list
  // and a number are compared as samples of both kinds of field.
  const _CommDescription_ back = ReadCommDescription(ext);
  EXPECT_EQ(back.canTimings, can.canTimings);
  EXPECT_EQ(back.nCanNode, 5);
}

TEST_F(Editing, AModelTheCatalogueCannotGiveIsNotAdded) {
  // The product line exists but has no model QS9. A model that cannot be found has to stop the
  // add, as the node's versions and link defaults come from the catalogue.
  EXPECT_EQ(logic->AddDeviceForProjFile("X", Model(0, "Elehydraulic_ProductLine", "QS9", "QS9", "1"), 0), 0);
  // The product line is also the name of a folder under device, so a name that climbs out with ../
  // is refused, although the rest of the model is valid.
  EXPECT_EQ(logic->AddDeviceForProjFile("Y", Model(0, "../Elehydraulic_ProductLine", "QS7", "QS7", "1"), 0), 0);
  EXPECT_EQ(logic->AddDeviceForProjFile("Z", IoModule("1"), 0), 0);  // a module
  // A module needs its device: with no device called Nobody, the otherwise valid module has
  // nowhere to go.
  EXPECT_EQ(logic->AddModuleForDeviceInProj("Nobody", "M", IoModule("1")), 0);
}

TEST_F(Editing, AModelWithoutVersionRangeIsNotAdded) {
  // This test changes a catalogue file, so it works in a program folder of its own.
  ProgramFolder own(true);
  QFile f(own.Path("device/Elehydraulic_ProductLine/DeviceInfoBoot.xml"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray text = f.readAll();
  f.close();
  const int from = text.indexOf("<Version");
  // Cuts from the first opening tag to the end of the first closing tag; 10 is the length of
  // "</Version>". The rest of the file stays as it was, so the missing range is the only
  // difference.
  text.remove(from, text.indexOf("</Version>") + 10 - from);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
  f.close();
  // Made after the file was rewritten; the fixture's own CLogicManage was built before the change
  // and is not used here.
  CLogicManage l;
  EXPECT_EQ(l.AddDeviceForProjFile("QS7_1", Servo("1"), 0), 0);
}

TEST_F(Editing, VersionsMatchTheirRanges) {
  ASSERT_EQ(logic->AddDeviceForProjFile("QS7_1", Servo("1"), 0), 1);
  IGetDeviceInfo* get = logic->GetIDeviceInterface()->CreateIGetDeviceInfo("QS7_1");
  // The pointer leads to the node's own list, so the ranges pushed below are seen by
  // MatchDeviceVersion without a further call.
  std::vector<_DeviceVersionInfo_>* ranges = get->GetDeviceVersionInfo("QS7_1", -1);
  ASSERT_NE(ranges, nullptr);
  ASSERT_EQ(ranges->size(), 1u);  // 0.9 < v <= 1.99: 1.0 / 1.0
  // A copy, not a reference: push_back may move the vector's storage. The copies build on each
  // other, giving code/info texts of 2.0/1.0 up to 2.99, 1.0/3.0 up to 3.99 and 4.0/3.0 up to
  // 4.99.
  _DeviceVersionInfo_ r2 = ranges->at(0);
  r2.dLowVersion = 1.99;
  r2.dHighVersion = 2.99;
  r2.strFuncCodeVersion = "2.0";
  _DeviceVersionInfo_ r3 = r2;
  r3.dLowVersion = 2.99;
  r3.dHighVersion = 3.99;
  r3.strFuncCodeVersion = "1.0";
  r3.strFuncInfoVersion = "3.0";
  _DeviceVersionInfo_ r4 = r3;
  r4.dLowVersion = 3.99;
  r4.dHighVersion = 4.99;
  r4.strFuncCodeVersion = "4.0";
  ranges->push_back(r2);
  ranges->push_back(r3);
  ranges->push_back(r4);
  const struct {
    double version;
    int expected;
  } cases[] = {
      {1.0, 1},                     // its own version, in a range whose texts agree: 1, and recorded
      {1.00005, 0},                 // just above its own: the same version
      {0.9, -1},                    // a range's lowest version is outside it
      {0.5, -1},    {1.990004, 1},  // up to 0.000005 above the highest is inside
      {2.5, 2},     {3.5, 4},       // from the range of 2.5: both texts differ
  };
  // The order of the cases matters, because a match is recorded in the node and the next version
  // is compared with it. 2.5 changes only the code text, 1.0 to 2.0, and gives 2; 3.5 then changes
  // 2.0/1.0 into 1.0/3.0 and gives 4.
  for (const auto& c : cases) {
    EXPECT_EQ(logic->MatchDeviceVersion(c.version, "QS7_1", -1), c.expected) << c.version;
  }
  _DeviceModel m;
  get->GetDeviceModel(m, "QS7_1", -1);
  // The recorded version and both texts are those of the last match, 3.5, and no longer those the
  // device was added with.
  EXPECT_EQ(m.strVersion, "3.5");
  EXPECT_EQ(m.strFuncCodeVersion, "1.0");
  EXPECT_EQ(m.strFuncInfoVersion, "3.0");
  EXPECT_EQ(logic->MatchDeviceVersion(3.6, "QS7_1", -1), 1);  // the same definitions
  // A device that does not exist gives -2, apart from the -1 for a version outside all ranges.
  EXPECT_EQ(logic->MatchDeviceVersion(2.0, "Nobody", -1), -2);
  EXPECT_EQ(COrDeviceInfo::VersionText(1.2), "1.2");
  // At most four decimals, rounded, with the zeros at the end removed but the point kept: 2.0
  // becomes "2." and 1.23456 becomes "1.2346". Code that compares version texts has to expect that
  // point.
  EXPECT_EQ(COrDeviceInfo::VersionText(2.0), "2.");
  EXPECT_EQ(COrDeviceInfo::VersionText(1.23456), "1.2346");
}

}  // namespace

namespace {

// Keeps renames only, as new|old|device, so that one comparison covers the order of the three
// arguments.
class Observer : public IDriverObserver {
 public:
  void DriveRename(QString n, QString o, QString d) override { calls << n + "|" + o + "|" + d; }
  void DriveAdd(QString, QString) override {}
  void DriveDel(QString, QString) override {}
  QStringList calls;
};

class SampleEditing : public Editing {
 protected:
  // Puts a copy of the sample into the test's program folder, clears what is loaded and then opens
  // the project by a path relative to the program folder. Returns the result of the load, 1 for
  // success.
  int Load(const QString& name) {
    folder.CopySample(name);
    logic->CleaeIProjForLoad();
    return logic->LoadProjFile("./projects/" + name + "/" + name + ".inx");
  }
  // The same project file as an absolute path, for reading it directly or loading it into a second
  // CLogicManage.
  QString File(const QString& name) const { return folder.Path("projects/" + name + "/" + name + ".inx"); }
};

TEST_F(SampleEditing, ModuleRenamesAreToldToTheObservers) {
  ASSERT_EQ(Load("IORack"), 1);
  Observer o;
  logic->RegisterSubscriberForDriveState(&o);
  QString name = "Valve";
  ASSERT_EQ(logic->ModuleRename("BM-IO16_3", name, "BM-Rack_A"), 1);
  // The name is passed by reference and comes back completed: the module keeps its _3, so "Valve"
  // becomes "Valve_3". The observers hear this final name, not the one asked for.
  EXPECT_EQ(name, "Valve_3");
  EXPECT_EQ(o.calls, QStringList({"Valve_3|BM-IO16_3|BM-Rack_A"}));
  QString other = "Other";
  EXPECT_EQ(logic->ModuleRename("NoSuchModule", other, "BM-Rack_A"), 0);  // never the device itself
  EXPECT_EQ(DeviceNames(*logic), QStringList({"BM-Rack_A"}));
  EXPECT_EQ(logic->DeviceRename("BM-Rack_A", "Rack"), 1);
  EXPECT_EQ(o.calls.size(), 1);  // device renames are not told
  // The observer is a local and the fixture's logic outlives it, so it has to be removed before
  // the test ends.
  logic->RemoveSubScriberForDriveState(&o);
  EXPECT_EQ(logic->ModuleGroupRename("Ins", 1, "Rack"), 1);
  std::vector<_moduleGroupInfo> groups;
  logic->GetIDeviceInterface()->CreateIGetDeviceInfo("Rack")->GetModuleGroupInfo(groups, "Rack");
  ASSERT_EQ(groups.size(), 2u);
  // Group number 1 is the entry at index 0 of the list read back, so the number passed to the
  // rename is not a list index.
  EXPECT_EQ(groups[0].strGroupName, "Ins");
}

TEST_F(SampleEditing, DeletingADeviceAmendsTheFileAtOnce) {
  ASSERT_EQ(Load("ServoBench"), 1);
  ASSERT_EQ(logic->DeleteSelectDevice("TQ170_2"), 1);
  EXPECT_EQ(DeviceNames(*logic), QStringList({"QS7_1"}));
  {
    // The block closes the file again before the save below has to write it.
    QFile f(File("ServoBench"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("TQ170_2"));
  }
  // The next save passes over the deleted device's record.
  ASSERT_EQ(logic->DeviceRename("QS7_1", "Axis"), 1);
  ASSERT_EQ(logic->SaveProjFile(), 1) << Errors().toStdString();
  // A second CLogicManage knows only what is on disk, so this checks the saved file and not the
  // state left in memory.
  CLogicManage reloaded;
  ASSERT_EQ(reloaded.LoadProjFile(File("ServoBench")), 1) << Errors().toStdString();
  QStringList names;
  reloaded.GetIDeviceInterface()->GetAllDeviceName(&names);
  EXPECT_EQ(names, QStringList({"Axis"}));
  // A device file that cannot be amended keeps the device.
  {
    QFile f(File("ServoBench"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<Project><Dev");  // damaged
  }
  // The damaged text cannot be parsed, so the device cannot be taken out of the file. The delete
  // then fails as a whole, which keeps the list in memory from running ahead of the file.
  EXPECT_EQ(reloaded.DeleteSelectDevice("Axis"), 0);
  reloaded.GetIDeviceInterface()->GetAllDeviceName(&names);
  EXPECT_EQ(names, QStringList({"Axis"}));
}

TEST_F(SampleEditing, ADeviceWrittenAtOnceLoadsAgain) {
  ASSERT_EQ(Load("ServoBench"), 1);
  ASSERT_EQ(logic->AddDeviceForProjFile("QS7_5", Servo("5"), 0), 1) << Errors().toStdString();
  EXPECT_EQ(logic->CheckPrjAmend(), 1);  // a new device is an unsaved change
  ASSERT_EQ(logic->AddSelectDeviceInPrjXmlImmediately(true, "QS7_5"), 1);
  ASSERT_EQ(logic->AddSelectDeviceInPrjXmlImmediately(true, "QS7_5"), 1);  // written once
  CLogicManage reloaded;
  ASSERT_EQ(reloaded.LoadProjFile(File("ServoBench")), 1) << Errors().toStdString();
  QStringList names;
  reloaded.GetIDeviceInterface()->GetAllDeviceName(&names);
  EXPECT_EQ(names, QStringList({"QS7_1", "TQ170_2", "QS7_5"}));
  // Before its first save a project has no file to write into.
  CLogicManage fresh;
  fresh.LoadSoftwaveCollectInfo();
  ASSERT_EQ(fresh.LoadSoftwaveSpecifiedIndustry("Inv_ProductLine", "Line470"), 1);
  // With no project file there is nothing to amend, and the call still answers 1; callers need not
  // check first whether the project was ever saved.
  EXPECT_EQ(fresh.AddSelectDeviceInPrjXmlImmediately(true, "TQ170_1"), 1);
  EXPECT_EQ(fresh.DeleteAllDeviceInfo(), 1);
  // The list is filled anew, not appended to: the three names from the reloaded project are gone.
  fresh.GetIDeviceInterface()->GetAllDeviceName(&names);
  EXPECT_TRUE(names.isEmpty());
}

TEST_F(SampleEditing, ReloadingANodesDefinitions) {
  ASSERT_EQ(Load("ServoBench"), 1);
  // Both definition tables are reloaded before anything is looked up, so the checks below read the
  // rebuilt tables and show that the entries can still be found in them.
  ASSERT_EQ(logic->UpdataFuncCodeInfo("QS7_1", -1), 1);
  ASSERT_EQ(logic->UpdataFunctionInfo("QS7_1", -1), 1);
  IGetDeviceInfo* get = logic->GetIDeviceInterface()->CreateIGetDeviceInfo("QS7_1");
  _FunctionInfo_ root;
  ASSERT_EQ(get->GetRootFunctionInfo(root, "QS7_1", -1), 1);
  EXPECT_EQ(root.strName, "QS7_1");  // the reloaded tree has its root entry again
  EXPECT_EQ(get->GetNodeRefList("QS7_1", -1)->size(), 2u);
  _FunctionInfo_ e;
  EXPECT_EQ(get->GetFunctionByLevelId(302, 0, e, "QS7_1", -1), 1);
  EXPECT_EQ(logic->UpdataFuncCodeInfo("Nobody", -1), 0);
}

TEST_F(SampleEditing, SaveAsMovesTheProjectToTheCopy) {
  ASSERT_EQ(Load("ServoBench"), 1);
  // Leaves an unsaved change, so the copy can only contain the folder Axis if the rename is
  // carried out before or during the save-as.
  ASSERT_EQ(logic->DeviceRename("QS7_1", "Axis"), 1);
  const QString target = folder.Path("projects/Copy");
  ASSERT_EQ(logic->SavePrjInfoAsPath(target), 1) << Errors().toStdString();
  // The loaded path ends with a separator although the target was given without one. The project
  // and its file both take the last component of the target as their name.
  EXPECT_EQ(logic->GetLoadedprojPath(), target + "/");
  EXPECT_EQ(logic->GetProjName(), "Copy");
  EXPECT_TRUE(QFileInfo::exists(target + "/Copy.inx"));
  EXPECT_TRUE(QFileInfo(target + "/Axis/WaveData").isDir());
  EXPECT_EQ(logic->GetIDeviceInterface()->CreateIGetDeviceInfo("Axis")->GetDataFolderPath(kDataWaveFolder, "Axis"),
            target + "/Axis/WaveData/");
  QStringList names, folders;
  ASSERT_EQ(logic->GetRecentlyProjPath(&names, &folders), 1);
  // The newest project stands last in the recent list, without the closing separator; this is the
  // entry that AutoLoadPrjFile opens below.
  EXPECT_EQ(folders.last(), target);
  CLogicManage reopened;
  ASSERT_EQ(reopened.AutoLoadPrjFile(), 1) << Errors().toStdString();  // the copy opens from the recent list
  EXPECT_EQ(reopened.GetProjName(), "Copy");
  // An unchanged project is not saved first; a copy into itself is refused.
  EXPECT_EQ(logic->CheckPrjAmend(), 0);
  // The target lies inside the loaded project's own folder, so the copy would have to contain
  // itself. After the refusal the project still belongs to its old folder.
  EXPECT_EQ(logic->SavePrjInfoAsPath(target + "/Inner"), 0);
  EXPECT_EQ(logic->GetLoadedprojPath(), target + "/");
}

// A renamed device's folder, with what was recorded in it, follows the name
// when the project is saved (however often it was renamed); one that cannot
// follow (a folder of the new name is there) stays whole, and the save says so.
TEST_F(SampleEditing, ARenamedDevicesFolderMovesWithItsDataAtTheSave) {
  ASSERT_EQ(Load("ServoBench"), 1);
  const QString project = folder.Path("projects/ServoBench/");
  const auto put = [](const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A fatal check needs a function returning void and leaves only this lambda, not the test. No
    // folders are created either: those written to must already exist, which is why Taken is made
    // with mkpath first.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  const auto read = [](const QString& path) {
    QFile f(path);
    // The marker keeps a file that is missing apart from one that is there but empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  };
  put(project + "QS7_1/WaveData/20261218101500.csv", "recorded");
  put(project + "QS7_1/FuncData/params.csv", "parameters");
  QDir().mkpath(project + "Taken");
  put(project + "Taken/own.txt", "someone else's");
  put(project + "TQ170_2/WaveData/old.csv", "inverter");

  QString name = "QS7_1";
  // Thirty renames without a save: the folder has to go straight from QS7_1 to Axis29, and none of
  // the names in between may leave a folder behind.
  for (int i = 0; i < 30; ++i) {
    const QString next = QString("Axis%1").arg(i);
    ASSERT_EQ(logic->DeviceRename(name, next), 1);
    name = next;
  }
  ASSERT_EQ(logic->DeviceRename("TQ170_2", "Taken"), 1);
  EXPECT_EQ(read(project + "QS7_1/WaveData/20261218101500.csv"), "recorded");  // nothing moves before the save
  // Empties the last error, so that the text compared below can only come from this save.
  CLog::Instance()->SetLastError(QString());
  // The save succeeds although one folder cannot be moved; the failure is reported only through
  // the last error and the log.
  ASSERT_EQ(logic->SaveProjFile(), 1) << Errors().toStdString();

  const QStringList folders = QDir(project).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  // The sort by name is case-sensitive, so "TQ170_2" comes before "Taken", as Q sorts before a.
  EXPECT_EQ(folders, QStringList({"Axis29", "TQ170_2", "Taken"}));
  EXPECT_EQ(read(project + "Axis29/WaveData/20261218101500.csv"), "recorded");
  EXPECT_EQ(read(project + "Axis29/FuncData/params.csv"), "parameters");
  // The folder that could not move keeps its data, the one in the way its own.
  EXPECT_EQ(read(project + "TQ170_2/WaveData/old.csv"), "inverter");
  EXPECT_EQ(read(project + "Taken/own.txt"), "someone else's");
  // The message names the device and then both folders, the one that stayed and the one in its
  // way, with the platform's own separators.
  EXPECT_EQ(CLog::Instance()->GetLastErrorW(),
            LanText(61406).arg("Taken", QDir::toNativeSeparators(project + "TQ170_2"),
                               QDir::toNativeSeparators(project + "Taken")));
  EXPECT_TRUE(Errors().contains("its folder")) << Errors().toStdString();

  // The saved project opens with the moved folder.
  CLogicManage reopened;
  reopened.CleaeIProjForLoad();
  ASSERT_EQ(reopened.LoadProjFile(File("ServoBench")), 1) << Errors().toStdString();
  // The path is built from the new device name and ends with a separator, so the recorded waves
  // are found again under Axis29.
  EXPECT_EQ(
      reopened.GetIDeviceInterface()->CreateIGetDeviceInfo("Axis29")->GetDataFolderPath(kDataWaveFolder, "Axis29"),
      project + "Axis29/WaveData/");
}

TEST_F(SampleEditing, TheIndustrysLinkIsSavedWithTheProject) {
  ASSERT_EQ(Load("Line470"), 1);
  // The reset answers 1 only when the industry has a data service, so the expected value is taken
  // from the project and not fixed.
  EXPECT_EQ(logic->ResetIndustrySrvModVtInfo(),
            logic->GetIDeviceInterface()->CreateIIndustryIndo()->GetIndustryDataSrv() ? 1 : 0);
  _Comm_Address_ a;
  // The current address is read first and only its baud rate changed, so the other link settings
  // go back as they were.
  logic->GetIDeviceInterface()->CreateIIndustryIndo()->GetIndustryCommAddress(a);
  a.nBaudRate = 9600;
  ASSERT_EQ(logic->AmendIndustryCommInfInPrjXml(a), 1);
  EXPECT_EQ(logic->CheckPrjAmend(), 1);
  ASSERT_EQ(logic->SaveProjFile(), 1) << Errors().toStdString();
  CLogicManage reloaded;
  // Loaded from the file by a new CLogicManage, so 9600 can only have come through the save.
  ASSERT_EQ(reloaded.LoadProjFile(File("Line470")), 1);
  _Comm_Address_ b;
  reloaded.GetIDeviceInterface()->CreateIIndustryIndo()->GetIndustryCommAddress(b);
  EXPECT_EQ(b.nBaudRate, 9600);
}

}  // namespace
