// CDeviceAdder: adding devices and modules to the open project: a new node
// is filled from its catalogue entry (default link address, version range,
// appendix, variables, the module models it may take), gets its paths,
// parameter set and function tree, and a device its data service; default
// names and free bus addresses, and the name and address checks the project
// dialogs make before they add.
//
// No add is rolled back: a node whose add fails half-way stays in the
// database as it is and the add returns 0.
#pragma once

#include <QString>

#include "catalogues.h"
#include "nodeloader.h"
#include "projdata.h"

class CDeviceAdder {
 public:
  // Highest bus address a device or module may take.
  static constexpr int kMaxBusAddress = 254;

  CDeviceAdder(CProjData& data, CCatalogues& catalogues, CNodeLoader& loader)
      : d_(data), catalogues_(catalogues), loader_(loader) {}

  // Modules and integration devices: detail + "_" + address; cascade devices:
  // detail + "_" + a letter from "A" on (the first one that no device has,
  // starting after the devices of the same model).
  QString GetDefaultNameForDrive(const _DeviceModel* model) const;
  // The lowest bus address from 1 that no device or module uses; -1 above 254.
  int FreeBusAddress() const;
  // 0 when a device bears exactly that name, else 1.
  int CheckNewNameisRepeated(const QString& name) const;
  // 1 when the model is an integration device or a module whose bus address is in use.
  int CheckAddrWhenAddDevMod(const _DeviceModel& model) const;

  // Adds a device of the model (its value: 0 integration, 1 cascade). A name
  // that cannot name a folder, or that a device bears already, is refused.
  int AddDeviceForProjFile(const QString& name, _DeviceModel model, int addDefaultModules);
  // Adds a module of the model to a cascade device, under the given name.
  int AddModuleForDeviceInProj(const QString& device, const QString& module, _DeviceModel model);
  // The device's automatic modules, each at a free bus address, then its
  // module groups rebuilt.
  int AddDefaultModules(const QString& device);
  // Fills a cascade device's list of module models from the device catalogue
  // entry opened last, completed from the module boot list.
  int FillSelModels(const QString& device);

  // A module model built from a selectable model (kind 2, flag 1).
  static _DeviceModel ModuleModelOf(const _SelModelInfo& entry);
  // The model takes a version range: its lowest and highest version, its
  // definition versions and its two text lists (copied in parallel; the
  // first list's length counts).
  static void TakeVersionRange(const _DeviceVersionInfo_& range, _DeviceModel& model);

 private:
  static bool TakeLastVersionRange(const std::vector<_DeviceVersionInfo_>& versions, _DeviceModel& model);

  CProjData& d_;
  CCatalogues& catalogues_;
  CNodeLoader& loader_;
};
