// IXIndustryQueryer: the reader of an industry's catalogue
// ("device/IndustryApp/<industry key>/IndustryInfo.xml"), made by
// IQueryerCreater::CreateIndustryQueryer. After LoadFile, FindIndustry makes
// the entry of one product line current; the Get... operations answer for it
// and give 0 (their records untouched) while none is current (schema:
// platform/defstore/SCHEMA.md, "Industry catalogue").
#pragma once

#include <QString>
#include <vector>

#include "defstore/catalogrecords.h"
#include "defstore/devicerecords.h"
#include "defstore/queryercreater.h"

class IXIndustryQueryer : public IQueryer {
 public:
  QueryerKind Kind() const override { return QueryerKind::Industry; }

  // Loads an industry catalogue; 0 when it is missing or faulty (logged).
  virtual int LoadFile(const QString& path) = 0;
  // Makes current the entry whose product line is the record's application
  // folder (exact); false when there is none.
  virtual bool FindIndustry(const _IndustryRecord_& record) = 0;
  // Replaces the list by the device models the industry may take.
  virtual bool GetSelModelInfo(std::vector<_SelModelInfo>* list) = 0;
  // How the industry's shared link is reached by default; false when the
  // entry names no link.
  virtual bool GetExtInfo(_CommDescription_* comm) = 0;
};
