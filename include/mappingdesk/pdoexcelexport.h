// CPDOExcelExport: the mapping page's workbook export: the online drives
// (those from bus address 1 up to the first offline one) or the drives the
// page holds, laid out by pdokit::CPDOSheetWriter through the page's own
// CExcelAutomation, with PLC addresses counted from the page's PLC bases.
#pragma once

#include <QString>
#include <memory>

#include "pdokit/pdosheet.h"

class CExcelAutomation;
class CPDOModel;

class CPDOExcelExport {
 public:
  // Language texts of the sheet.
  static constexpr int kOnlineSheetText = 1282;
  static constexpr int kAllSheetText = 1283;
  static constexpr int kDrivesTitleText = 1284;  // .. 1290: A1, B1, A4, B4, C4, J4, Q4

  explicit CPDOExcelExport(CPDOModel* model);
  ~CPDOExcelExport();

  // 1 when the workbook was written; 0 when nothing was written: `error`
  // says why (drives online but none of a kind the page maps, no workbook
  // back-end, no online drive, the drive at address 1 offline, the file could
  // not be saved).
  int Export(bool onlineOnly, const QString& path, QString* error = nullptr);
  // The file the last export wrote.
  QString WrittenPath() const;
  // A slot as the sheet shows it.
  pdokit::tagSheetDrive SheetDrive(int slot) const;

 private:
  CPDOModel* model_;
  std::unique_ptr<CExcelAutomation> xl_;
};
