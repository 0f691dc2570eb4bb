// COrDeviceInfo: matching a node's firmware version against its version
// ranges, and the module models a cascade device may take.
#pragma once

#include <QString>
#include <vector>

#include "catalogues.h"
#include "deviceadd.h"
#include "projdata.h"

class COrDeviceInfo {
 public:
  // Results of MatchDeviceVersion.
  enum : int {
    kNoVersionList = -2,
    kNoRange = -1,
    kSameVersion = 0,  // the version is (slightly) above the node's own: nothing changes
    kDefinitionsKept = 1,
    kFunCodesChange = 2,
    kFunctionsChange = 3,
    kBothChange = 4,
  };

  COrDeviceInfo(CProjData& data, CCatalogues& catalogues, CDeviceAdder& adder)
      : d_(data), catalogues_(catalogues), adder_(adder) {}
  virtual ~COrDeviceInfo() = default;

  // Takes the version range holding `version` (above its lowest version, at
  // most 0.000005 above its highest) into the node's model, records the
  // change and tells which definitions change with it (see the enum).
  virtual int MatchDeviceVersion(double version, const QString& device, int moduleId);
  // The module models a cascade device may take (filled from its catalogue
  // entry on first use); null for other devices or when the catalogue fails.
  std::vector<_SelModelInfo>* GetModuleBootForDevice(const QString& device);

  // The version as a text: "%.4f" without its trailing zeros (1.2000 -> "1.2", 2.0000 -> "2.").
  static QString VersionText(double version);

 private:
  CProjData& d_;
  CCatalogues& catalogues_;
  CDeviceAdder& adder_;
};
