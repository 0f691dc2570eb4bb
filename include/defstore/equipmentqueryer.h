// IXEquipmentQueryer: the reader of the installed boot lists, made by
// IQueryerCreater::CreateEquipmentQueryer: the industry list
// (device/IndustryApp/IndustryBoot.xml) and the equipment and module lists
// (device/EquipIntroduction/EquipmentBoot.xml, ModuleBoot.xml). One queryer
// serves all three: each Load... replaces what the queryer holds, and the
// Get... operations answer from the file loaded last (schema:
// platform/defstore/SCHEMA.md, "Boot lists").
#pragma once

#include <QString>
#include <vector>

#include "defstore/catalogrecords.h"
#include "defstore/queryercreater.h"

class IXEquipmentQueryer : public IQueryer {
 public:
  QueryerKind Kind() const override { return QueryerKind::EquipmentBoot; }

  // Loads an industry list; 0 when the file is missing or faulty (logged).
  virtual int LoadIndustryBoot(const QString& path) = 0;
  // Replaces `list` by the industries of the industry list loaded last; 0
  // (list untouched) when the last load was not an industry list.
  virtual int GetIndustryBootList(std::vector<_IndustryEquipBoot_>* list) = 0;

  // Loads an equipment or module list; 0 when the file is missing or faulty.
  virtual int LoadEquipBoot(const QString& path) = 0;
  // Replaces `list` by the product lines of the list loaded last; 0 (list
  // untouched) when the last load was not an equipment or module list.
  virtual int GetEquipBootList(std::vector<_EquipmentInfo_>* list) = 0;
};
