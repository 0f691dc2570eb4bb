// A TQ470 multi-drive bus for the mapping pages' tests: simulated stations
// that load the installed 470 module definitions (each watched: its writes
// with their times, its registers, faults aimed at one register), the bus
// data service on their serial line, and the modules' parameter sets, as a
// device without a project (FakeDeviceInfo) reaches them.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "drivesim/definitionloader.h"
#include "drivesim/simbus.h"
#include "drivesim/stationwatch.h"
#include "fakedeviceinfo.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "paramcatalog/funcodeinterface.h"
#include "portlayer/serialportmap.h"
#include "simclient.h"
#include "textbank/lanservices.h"
#include "win/paths.h"

namespace pdotest {

// The installed definitions of a module model, below the program folder.
inline QString ModuleDefinition(const QString& typeAndDetail, const QString& version = QStringLiteral("1.0")) {
  return win::ProgramFolder() + QStringLiteral("device/Inv_ProductLine/Module/") + typeAndDetail +
         QStringLiteral("/FuncCodeInf ") + version + QStringLiteral("/FunCodeInf.xml");
}

// The languages of the program folder, for the parameter sets and the texts.
inline void InstallLanguages() {
  if (CFunCodeInterface::GetLanInfoForFCode().empty()) {
    if (const std::vector<tagLanInfo>* installed = CSingleton<ISysLanServices>::Instance()->GetLanguageList())
      CFunCodeInterface::SetLanInfoForFCode(installed);
  }
  CSingleton<ISysLanServices>::Instance()->LoadLanguageTexts();
}

struct BusDrive {
  int address;
  QString model;  // "Inverter/470_Inv"
  QString type;   // "Inverter"
  QString detail;
  QString version = QStringLiteral("1.0");
};

// The drives at their bus addresses on one serial line, online.
class MappingBus {
 public:
  ~MappingBus() { Stop(); }

  ::testing::AssertionResult Start(const std::vector<BusDrive>& drives, int port, int firstModuleId = 0) {
    InstallLanguages();
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    std::vector<_ModuleInf> modules;
    int id = firstModuleId;
    for (const BusDrive& d : drives) {
      drivesim::CBusStation& station = bus.AddStation(static_cast<BYTE>(d.address));
      drivesim::CDefinitionModelLoader loader(ModuleDefinition(d.model, d.version), QString());
      QString error;
      if (!station.LoadModel(loader, &error))
        return ::testing::AssertionFailure() << d.model.toStdString() << ": " << error.toStdString();
      watches[d.address] = std::make_unique<drivesim::CStationWatch>(station);
      auto set = std::make_unique<CFunCodeInterface>();
      if (!set->InitFunCode(ModuleDefinition(d.model, d.version), QStringLiteral("Inv_ProductLine"), d.detail, 1, 1,
                            FCLimitAll))
        return ::testing::AssertionFailure() << "no parameter set for " << d.model.toStdString();
      FakeModule m;
      m.id = id;
      m.address = static_cast<unsigned>(d.address);
      m.type = d.type;
      m.detail = d.detail;
      m.set = set.get();
      device.modules.push_back(m);
      sets.push_back(std::move(set));
      _ModuleInf inf;
      inf.nModuleID = id;
      inf.nBusID = d.address;
      modules.push_back(inf);
      ++id;
    }
    bus.AttachTo(line);
    if (!line.Start()) return ::testing::AssertionFailure() << "the line does not start";
    srv = CDevExterBusFrame::Instance()->CreateDataSrv(kServiceId, PRTC_TQ470, simclient::SerialLine(port, line),
                                                       modules, false);
    if (!srv || simclient::Connect(*srv) != kSrvOk)
      return ::testing::AssertionFailure() << "the bus service does not connect";
    device.srv = srv;
    if (!simclient::WaitFor([this] { return AllOnline(); }))
      return ::testing::AssertionFailure() << "the drives do not come online";
    return ::testing::AssertionSuccess();
  }
  bool AllOnline() {
    for (FakeModule& m : device.modules) {
      m.online = srv->GetModuleConnectState(m.id);
      if (!m.online) return false;
    }
    return true;
  }
  // Online flags as the service sees them now.
  void Refresh() {
    for (FakeModule& m : device.modules) m.online = srv->GetModuleConnectState(m.id);
  }
  void Stop() {
    if (srv) {
      srv->CloseConnect();
      CDevExterBusFrame::Instance()->DesDataSrv(kServiceId);
      srv = nullptr;
    }
    bus.SetOutput({});
    line.Stop();
    CSerialPortMap::ClearOverrides();
  }
  drivesim::CStationWatch& Watch(int address) { return *watches.at(address); }
  drivesim::CBusStation& Station(int address) { return *bus.Station(static_cast<BYTE>(address)); }
  std::map<WORD, WORD> Snapshot(int address) { return Watch(address).Snapshot(); }
  qint64 Register(int address, WORD reg) {
    qint64 v = -1;
    Station(address).Model().GetValue(reg, v);
    return v;
  }
  std::vector<const drivesim::CStationWatch*> AllWatches() const {
    std::vector<const drivesim::CStationWatch*> out;
    for (const auto& w : watches) out.push_back(w.second.get());
    return out;
  }

  static constexpr int kServiceId = 4700;
  drivesim::CDriveSim line;
  drivesim::CSimBus bus;
  std::map<int, std::unique_ptr<drivesim::CStationWatch>> watches;
  std::vector<std::unique_ptr<CFunCodeInterface>> sets;
  FakeDeviceInfo device;
  CDataSrvBase* srv = nullptr;
};

// The registers whose values differ between two snapshots.
inline std::map<WORD, std::pair<WORD, WORD>> Changed(const std::map<WORD, WORD>& before,
                                                     const std::map<WORD, WORD>& after) {
  std::map<WORD, std::pair<WORD, WORD>> out;
  for (const auto& [reg, value] : after) {
    auto b = before.find(reg);
    if (b == before.end() || b->second != value) out[reg] = {b == before.end() ? 0 : b->second, value};
  }
  return out;
}

}  // namespace pdotest
