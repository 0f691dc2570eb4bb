// CDPBridgeExport: the DP-bridge page's workbook export: the drives online
// from bus address 1 on, or the number of drives the page gives, laid out as
// the mapping export lays them out, with the page's own Chinese texts.
#pragma once

#include <QString>
#include <memory>

#include "pdokit/pdosheet.h"

class CDPBridgeModel;
class CExcelAutomation;

class CDPBridgeExport {
 public:
  explicit CDPBridgeExport(CDPBridgeModel* model);
  ~CDPBridgeExport();

  // 1 when the workbook was written; 0 when nothing was written (`error` says why).
  int Export(bool onlineOnly, const QString& path, QString* error = nullptr);
  QString WrittenPath() const;
  pdokit::tagSheetDrive SheetDrive(int slot) const;

 private:
  CDPBridgeModel* model_;
  std::unique_ptr<CExcelAutomation> xl_;
};
