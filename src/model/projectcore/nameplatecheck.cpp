/*
 * Compares the type texts and station address of a nameplate with the model records of the open
 * project. AnyDevice walks the devices of one kind and hands each to a callback, which ends in
 * CheckSpecElectTag, the one place where the comparison is made. A cascade nameplate is checked
 * module record by module record, and each record must match some module.
 */
#include "nameplatecheck.h"

#include "modelcatalog/igetdeviceinfo.h"
#include "numbertext.h"

int CNameplateCheck::CheckSpecElectTag(const _DeviceModel& model, const tagElecTagName& nameplate, unsigned index) {
  if (nameplate.strType1 != model.strEquipment || nameplate.strType2 != model.strModel) return 0;
  // The address is compared as a number, so a model text "07" matches station 7.
  const int address = numbertext::Int(model.strAddress);
  // This test has to stay ahead of the bounds check, which would reject kDriveItself (0xFFFFFFFF)
  // as an index beyond the records.
  if (index == kDriveItself) return nameplate.nStation == address ? 1 : 0;
  if (index >= nameplate.modules.size()) return 0;
  const tagElecTagModule& m = nameplate.modules[index];
  return m.nStation == address && m.strModuleType == model.strType ? 1 : 0;
}

template <class Visit>
int CNameplateCheck::AnyDevice(int kind, Visit visit) const {
  if (!d_.devices) return 0;
  for (const QString& name : d_.DeviceNames()) {
    IGetDeviceInfo* get = d_.Reader(name);
    if (!get) return 0;
    _DeviceModel model;
    // Module id -1 asks for the record of the device itself.
    get->GetDeviceModel(model, name, -1);
    if (model.nValue == kind && visit(get, name, model)) return 1;
  }
  return 0;
}

int CNameplateCheck::CheckInteDevElectTag(const tagElecTagName& nameplate) const {
  return AnyDevice(Integration, [&](IGetDeviceInfo*, const QString&, const _DeviceModel& model) {
    return CheckSpecElectTag(model, nameplate, kDriveItself) != 0;
  });
}

int CNameplateCheck::CheckCascModElectTag(const tagElecTagName& nameplate, unsigned index) const {
  return AnyDevice(Cascade, [&](IGetDeviceInfo* get, const QString& name, const _DeviceModel&) {
    std::vector<unsigned> ids;  // by id: a deleted module leaves a gap in the ids
    get->GetModuleIdArray(ids, name);
    for (unsigned id : ids) {
      _DeviceModel module;
      get->GetDeviceModel(module, name, static_cast<int>(id));
      if (CheckSpecElectTag(module, nameplate, index)) return true;
    }
    return false;
  });
}

int CNameplateCheck::CheckCascDevElectTag(const tagElecTagName& nameplate) const {
  if (!d_.devices) return 0;
  for (unsigned i = 0; i < nameplate.modules.size(); ++i)
    if (!CheckCascModElectTag(nameplate, i)) return 0;
  return 1;
}
