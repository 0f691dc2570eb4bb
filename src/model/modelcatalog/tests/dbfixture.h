// A small in-memory project, filled through the accessors the way the project
// code does: two integration drives around one cascade device with three modules.
//
//   id  name     kind         model                                   bus address
//   0   Drive1   integration  Elehydraulic_ProductLine / QS7          3
//   1   Line     cascade      VivuZazudu_DEZir / Line                 -
//       M_11     module 0     VivuZazudu_DEZir / IOModule / BM-IO16   11
//       M_12     module 1     (same)                                  12
//       M_13     module 2     (same)                                  13
//   2   Drive2   integration  Inv_ProductLine / TQ170                 5
//
// The product lines and models are those of the sample tree (share/device),
// so the nodes find their definitions there.
#pragma once

#include <gtest/gtest.h>

#include "modelcatalog/ideldeviceinfo.h"
#include "modelcatalog/idevicemanage.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/iindustryproc.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "testsupport.h"

namespace dbfixture {

inline _DeviceModel Model(const char* equipment, const char* detail, const char* address) {
  _DeviceModel m;
  m.strEquipment = equipment;
  m.strDetail = detail;
  m.strModel = detail;
  m.strAddress = address;
  m.strFuncCodeVersion = "1.0";
  m.strFuncInfoVersion = "1.0";
  return m;
}

inline _DeviceModel ModuleModel(const char* address) {
  _DeviceModel m = Model("VivuZazudu_DEZir", "BM-IO16", address);
  m.strType = "IOModule";
  m.strVersion = "1.0";
  return m;
}

inline _Comm_Address_ Serial(int port) {
  _Comm_Address_ a;
  a.nType = COMM_TYPE_SERIAL;
  a.nComPort = port;
  a.nBaudRate = 19200;
  return a;
}

// Adds an integration device; its unique id.
inline int AddIntegration(IDeviceManage& db, const QString& name, int requestedId, const _DeviceModel& model) {
  ISetDeviceInfo* set = db.CreateISetDeviceInfo(Integration);
  const int id = set->AddNode(Integration, name, "", requestedId);
  set->SetDeviceModel(model, name, -1);
  set->SetCommAddress(Serial(3), name);
  return id;
}

// Fills `db` with the small project of the table above.
inline void Fill(IDeviceManage& db) {
  ASSERT_EQ(AddIntegration(db, "Drive1", 0, Model("Elehydraulic_ProductLine", "QS7", "3")), 0);
  ISetDeviceInfo* set = db.CreateISetDeviceInfo(Cascade);
  ASSERT_EQ(set->AddNode(Cascade, "Line", "", 1), 1);
  set->SetDeviceModel(Model("VivuZazudu_DEZir", "Line", "0"), "Line", -1);
  set->SetCommAddress(Serial(4), "Line");
  int id = 0;
  for (const char* address : {"11", "12", "13"}) {
    const QString name = QString("M_") + address;
    ASSERT_EQ(set->AddNode(kNodeModule, name, "Line", id), id);
    set->SetDeviceModel(ModuleModel(address), "Line", id);
    ++id;
  }
  ASSERT_EQ(AddIntegration(db, "Drive2", 2, Model("Inv_ProductLine", "TQ170", "5")), 2);
}

inline QStringList AllNames(IDeviceManage& db) {
  QStringList names;
  db.GetAllDeviceName(&names);
  return names;
}

class SmallProject : public ::testing::Test {
 protected:
  void SetUp() override { Fill(db); }

  int AddIntegration(const QString& name, int requestedId, const _DeviceModel& model) {
    return dbfixture::AddIntegration(db, name, requestedId, model);
  }

  IGetDeviceInfo* Get(const QString& device) { return db.CreateIGetDeviceInfo(device); }
  ISetDeviceInfo* Set(const QString& device) { return db.CreateISetDeviceInfo(device); }
  IDelDeviceInfo* Del() { return db.CreateIDelDeviceInfo(); }
  IIndustryProc* Industry() { return db.CreateIIndustryIndo(); }

  QStringList AllNames() { return dbfixture::AllNames(db); }
  std::vector<unsigned> ModuleIds(const QString& device) {
    std::vector<unsigned> ids;
    db.CreateIGetDeviceInfo(Cascade)->GetModuleIdArray(ids, device);
    return ids;
  }

  IDeviceManage db;
};

}  // namespace dbfixture
