// What the data-service tests share: the data-service owner, devices added
// with the models whose protocols have services, and the sample bus module's
// parameter sets loaded into module nodes.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <typeinfo>

#include "dbfixture.h"
#include "languages.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "linkhub/linkpool.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"

namespace servicefixture {

inline CDevExterBusFrame* Owner() { return CDevExterBusFrame::Instance(); }

// Deletes the owner and the link pool at the end of a test program, so that
// the leak check sees every service and link freed.
class DeleteSingletons : public ::testing::Environment {
 public:
  void TearDown() override {
    CDevExterBusFrame::DeleteSingleton();
    CLinkPool::DeleteSingleton();
  }
};

// The model record of a device of that product line and model.
inline _DeviceModel DeviceModel(const char* equipment, const char* detail, const char* address = "1") {
  return dbfixture::Model(equipment, detail, address);
}

// Adds a device of the model with modules at the bus addresses (none: an
// integration device) on the serial link COM<port>; its unique id.
inline int AddDevice(IDeviceManage& db, const QString& name, const _DeviceModel& model,
                     std::initializer_list<const char*> moduleAddresses, int port = 3) {
  const bool cascade = moduleAddresses.size() > 0;
  ISetDeviceInfo* set = db.CreateISetDeviceInfo(cascade ? Cascade : Integration);
  const int id = set->AddNode(cascade ? Cascade : Integration, name, "", 0);
  set->SetDeviceModel(model, name, -1);
  set->SetCommAddress(dbfixture::Serial(port), name);
  for (const char* address : moduleAddresses) {
    const int m = set->AddNode(kNodeModule, name + "_" + address, name, 0);
    set->SetDeviceModel(dbfixture::ModuleModel(address), name, m);
  }
  return id;
}

// Loads the sample bus module's parameter set into every module of the
// device (the module model of dbfixture::ModuleModel lies in share/device).
inline void LoadModuleSets(IDeviceManage& db, const QString& device) {
  testlanguages::Install();
  std::vector<unsigned> ids;
  db.CreateIGetDeviceInfo(Cascade)->GetModuleIdArray(ids, device);
  ISetDeviceInfo* set = db.CreateISetDeviceInfo(Cascade);
  for (unsigned id : ids) {
    const int m = static_cast<int>(id);
    ASSERT_EQ(set->BuildNodePaths(".\\device\\", "/tmp/zelk-project", device, m), 1);
    ASSERT_EQ(set->SetFunCodeInterfaceAt(testlanguages::kChinese, device, m), 1) << "module " << m;
  }
}

// A code of the node's parameter set.
inline CFunCode* Code(IDeviceManage& db, const QString& device, int moduleId, const char* number) {
  CFunCodeInterface* set = db.CreateIGetDeviceInfo(Cascade)->GetFunCodeInterface(device, moduleId);
  return set ? set->GetFunCodePtrByNum(number) : nullptr;
}

// The module ids and bus ids of a service's module list.
struct ModuleEntries {
  std::vector<int> ids;
  std::vector<int> busIds;
};
inline ModuleEntries EntriesOf(CDataSrvBase* srv) {
  ModuleEntries e;
  for (const _ModuleInf& m : srv->GetModuleList()) {
    e.ids.push_back(m.nModuleID);
    e.busIds.push_back(m.nBusID);
  }
  return e;
}

}  // namespace servicefixture
