/*
 * Moves a node to the definitions that fit a given firmware version, and supplies the module
 * models of cascade devices. MatchDeviceVersion works on a local copy of the model and writes it
 * back only once a range is found, so its early results leave the node as it was.
 * GetModuleBootForDevice fills the device's list from the catalogue when it finds it empty.
 */
#include "ordeviceinfo.h"

#include "modelcatalog/igetdeviceinfo.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "projectcore/amendcontent.h"

namespace {

constexpr double kSameVersionBand = 0.0001;     // a version this little above the node's is the same one
constexpr double kHighVersionSlack = 0.000005;  // a version this much above a range's highest is still in it

}  // namespace

QString COrDeviceInfo::VersionText(double version) {
  // The four decimals guarantee a point, which stops the chopping before the integer digits:
  // 10.0000 becomes "10.".
  QString text = QString::asprintf("%.4f", version);
  while (text.endsWith('0')) text.chop(1);
  return text;
}

int COrDeviceInfo::MatchDeviceVersion(double v, const QString& device, int moduleId) {
  IGetDeviceInfo* get = d_.Reader(device);
  ISetDeviceInfo* set = d_.Writer(device);
  if (!get || !set) return kNoVersionList;
  const std::vector<_DeviceVersionInfo_>* versions = get->GetDeviceVersionInfo(device, moduleId);
  if (!versions) return kNoVersionList;
  _DeviceModel model;
  get->GetDeviceModel(model, device, moduleId);
  const double d = v - model.dVersion;
  // With the node at 1.2, version 1.20005 differs by 0.00005 and returns here; an equal or lower
  // version goes on to the ranges.
  if (d > 0 && d < kSameVersionBand) return kSameVersion;
  const _DeviceVersionInfo_* range = nullptr;
  // The low end is exclusive and the first hit wins, so with ranges 1 to 2 and 2 to 3, version 2.0
  // belongs to the first.
  for (const _DeviceVersionInfo_& r : *versions)
    if (r.dLowVersion < v && v < r.dHighVersion + kHighVersionSlack) {
      range = &r;
      break;
    }
  if (!range) return kNoRange;
  // The comparison has to run while the model still holds the node's present definition versions,
  // before it takes over the range.
  int result = kDefinitionsKept;
  if (range->strFuncCodeVersion != model.strFuncCodeVersion) result = kFunCodesChange;
  if (range->strFuncInfoVersion != model.strFuncInfoVersion)
    result = result == kDefinitionsKept ? kFunctionsChange : kBothChange;

  model.dVersion = v;
  CDeviceAdder::TakeVersionRange(*range, model);
  model.strVersion = VersionText(v);
  // BuildNodePaths receives only the node's name and id, not the local model, so the new model
  // must be stored first.
  set->SetDeviceModel(model, device, moduleId);
  set->BuildNodePaths(d_.deviceFolder, d_.projectFolder, device, moduleId);
  // The device's record marks the change, and the module's record for a module.
  const int deviceId = d_.devices->GetDeviceIdForName(device);
  d_.changes.Record(kCodeVersion, deviceId, moduleId);
  return result;
}

std::vector<_SelModelInfo>* COrDeviceInfo::GetModuleBootForDevice(const QString& device) {
  deviceType type = Integration;
  if (!d_.devices->GetDeviceType(type, device) || type != Cascade) return nullptr;
  IGetDeviceInfo* get = d_.CascadeReader();
  std::vector<_SelModelInfo>* list = get->GetSelModelInfo(device);
  if (!list) return nullptr;
  // An empty list counts as not filled yet; FillSelModels needs the device's catalogue entry
  // opened before it.
  if (!list->empty()) return list;
  _DeviceModel model;
  get->GetDeviceModel(model, device, -1);
  if (!catalogues_.OpenDeviceCatalogue(&model) || !adder_.FillSelModels(device)) return nullptr;
  return list;
}
