// INameplateQueryer: the nameplate dictionaries of the installation
// (device/EquipIntroduction/Nameplate.xml), made by
// IQueryerCreater::CreateElecTagQueryer. The whole file is read when the
// queryer is made; each Read... fills one dictionary (schema:
// platform/defstore/SCHEMA.md, "Nameplate dictionaries").
#pragma once

#include <QString>
#include <vector>

#include "defstore/queryercreater.h"

// One dictionary entry: a key of a nameplate field, its name and text, and the
// dictionary of the next level (empty at the last level).
struct tagElecTagEntry {
  int key = 0;
  QString name;
  QString text;
  std::vector<tagElecTagEntry> children;
};
using ElecTagDict = std::vector<tagElecTagEntry>;

class INameplateQueryer : public IQueryer {
 public:
  QueryerKind Kind() const override { return QueryerKind::Nameplate; }

  // Each replaces *out by its dictionary: the key table, the type tree
  // (levels 1 to 3 and, below level 3, the module keys) and the spare
  // table. 1, or 0 (out untouched) for a null out.
  virtual int ReadKeyTable(ElecTagDict* out) = 0;
  virtual int ReadTypeTree(ElecTagDict* out) = 0;
  virtual int ReadSpareTable(ElecTagDict* out) = 0;
};
