// CIndustrySetup: the industry of a project: setting up a new project's
// industry (its record, catalogue entry, allowed device models, shared link,
// function tree and automatic devices), reading the industry catalogue again
// when a project loads, and adding the devices that the automatic search
// found on the industry's bus from their nameplates.
#pragma once

#include <QString>
#include <vector>

#include "catalogues.h"
#include "deviceadd.h"
#include "editops.h"
#include "nodeloader.h"
#include "projdata.h"
#include "projectcore/electagname.h"
#include "projectfile.h"

class CIndustrySetup {
 public:
  CIndustrySetup(CProjData& data, CCatalogues& catalogues, CNodeLoader& loader, CDeviceAdder& adder, CEditOps& edits,
                 CProjectFile& file)
      : d_(data), catalogues_(catalogues), loader_(loader), adder_(adder), edits_(edits), file_(file) {}

  int AddIndustryForProjFile(bool industryMode, const QString& name, const QString& industryKey,
                             const QString& productLineKey, const QString& version);
  // The industry's catalogue entry, allowed models and link description,
  // read again for a loaded project (1 outside industry mode).
  int LoadIndustryCatalogue();
  // The device models the industry may take; null outside industry mode.
  std::vector<_SelModelInfo>* GetDeviceBootForIndustry();

  int AddDevArrayToIndustry(const std::vector<tagElecTagName>& nameplates);
  int AddDevModToIndustry(const tagElecTagName& nameplate);
  int AddModuleForScanSpecDev(const QString& device, const tagElecTagName& nameplate);

 private:
  // Finds the industry's entry in its catalogue and fills the allowed-model
  // list when it is empty.
  bool FindIndustryEntry();
  bool Matches(const _SelModelInfo& entry, const tagElecTagName& nameplate) const;
  int AddScannedModule(const QString& device, const tagElecTagName& nameplate, const tagElecTagModule& module);

  CProjData& d_;
  CCatalogues& catalogues_;
  CNodeLoader& loader_;
  CDeviceAdder& adder_;
  CEditOps& edits_;
  CProjectFile& file_;
};
