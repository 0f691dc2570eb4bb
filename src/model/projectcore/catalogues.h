// CCatalogues: the installed catalogues of CLogicManage: the boot lists
// (industries, equipment, modules) with their texts and pictures resolved,
// the openers of a model's device or module catalogue entry and of an
// industry's catalogue, and the completion of selectable-model lists from the
// boot lists.
#pragma once

#include <QString>
#include <vector>

#include "projdata.h"

class CCatalogues {
 public:
  explicit CCatalogues(CProjData& data) : d_(data) {}

  // Each loads its list once: a list that holds more than one entry is
  // returned as it is. Null when the list cannot be loaded.
  std::vector<_IndustryEquipBoot_>* LoadIndustryBoot();
  std::vector<_EquipmentInfo_>* LoadEquipmentBoot();
  std::vector<_EquipmentInfo_>* LoadModuleBoot();
  void LoadSoftwaveCollectInfo();

  // The display name of a product line of an industry ("" when the keys match nothing).
  QString ProductLineName(const QString& industryKey, const QString& productLineKey) const;

  // device/<equipment>/DeviceInfoBoot.xml, then the model's entry in it.
  int OpenDeviceCatalogue(const _DeviceModel* model);
  // device/<equipment>/Module/ModuleInfoBoot.xml, then the model's entry.
  int OpenModuleCatalogue(const _DeviceModel* model);
  // device/IndustryApp/<key>/IndustryInfo.xml; an empty key is the open
  // project's industry key (0 outside industry mode).
  int OpenIndustryCatalogue(QString industryKey);

  // Completes selectable models from a boot list: catalogue text, display
  // text and picture of the matching detailed model (product line by the
  // equipment text, series by the model text, model by the detail text);
  // with `versions`, also the lowest and highest version texts. Entries
  // without a match stay as they are.
  static void CompleteSelModels(std::vector<_SelModelInfo>& list, const std::vector<_EquipmentInfo_>& boot,
                                bool versions);

 private:
  bool LoadBoot(std::vector<_EquipmentInfo_>& list, const QString& file);
  template <class Rec>
  void Resolve(Rec& record, const char* folder) const;
  QString Picture(const char* folder, const QString& name) const;

  CProjData& d_;
};
