/*
 * Writes the PDO mappings held in the model to a workbook through the Excel automation object.
 * Export decides how many slots go out, turns one slot at a time into a sheet record with
 * SheetDrive, and hands it to the sheet writer between header and footer. Excel is started only
 * after the check that needs no workbook, and each path after a successful start closes it again.
 */
#include "mappingdesk/pdoexcelexport.h"

#include "mappingdesk/pdomodel.h"
#include "office/excelautomation.h"
#include "paramcatalog/funcode.h"
#include "textbank/lanservices.h"

namespace {
constexpr int kAllDrives = 30;
constexpr int kNoKindText = 42213;  // no online drive is of a kind the page maps
}  // namespace

CPDOExcelExport::CPDOExcelExport(CPDOModel* model) : model_(model), xl_(std::make_unique<CExcelAutomation>()) {}
CPDOExcelExport::~CPDOExcelExport() = default;

QString CPDOExcelExport::WrittenPath() const { return xl_->SavedPath(); }

// The slot is not checked here, so the caller must pass a valid index. With four rows to a group,
// k = 5 gives pdo2 1 and row 1: the output comes from group 1 and the input from group 3. A row
// the group lacks keeps its default entry.
pdokit::tagSheetDrive CPDOExcelExport::SheetDrive(int slot) const {
  pdokit::tagSheetDrive d;
  d.number = slot + 1;
  const PDODriveSlot& s = model_->drives[static_cast<std::size_t>(slot)];
  const auto fill = [&s](int group, int row, pdokit::tagSheetEntry& out) {
    const std::vector<_PeerFun>& g = s.groups[static_cast<std::size_t>(group)];
    if (row < static_cast<int>(g.size())) out = pdokit::SheetEntryOf(&g[static_cast<std::size_t>(row)]);
  };
  for (int k = 0; k < pdokit::kBlockRows; ++k) {
    const int pdo2 = k / pdokit::kRows;  // rows 5..8: PDO 2
    const int row = k % pdokit::kRows;
    fill(pdo2, row, d.out[static_cast<std::size_t>(k)]);
    fill(2 + pdo2, row, d.in[static_cast<std::size_t>(k)]);
  }
  return d;
}

int CPDOExcelExport::Export(bool onlineOnly, const QString& path, QString* error) {
  const auto fail = [error](const QString& why) {
    if (error) *error = why;
    return 0;
  };
  // Drives online, none of a kind the page maps: the page has no entries of
  // theirs, and a workbook would show them as mapping nothing.
  bool online = false, mapped = false;
  for (const PDODriveSlot& s : model_->drives) {
    online = online || s.online;
    mapped = mapped || (s.online && s.receiveList && s.transmitList);
  }
  if (online && !mapped) return fail(LanText(kNoKindText));
  if (!xl_->StartExcel()) return fail(LanText(CExcelAutomation::kStartFailedText));
  int total = 0;
  int exported = 0;
  if (onlineOnly) {
    // The total counts online drives at any slot, but the export takes only the unbroken run from
    // slot 0. With slots 0, 1 and 3 online, total is 3 and leading is 2.
    total = model_->CountOnline();
    const int leading = model_->CountLeadingOnline();
    if (total == 0 || leading == 0) {
      xl_->Close();
      return fail(LanText(42209));
    }
    exported = model_->exportCount == 0 || model_->exportCount > leading ? leading : model_->exportCount;
  } else {
    total = kAllDrives;
    exported = model_->exportCount <= 0 || model_->exportCount > kAllDrives ? kAllDrives : model_->exportCount;
  }
  xl_->AddSheet(LanText(onlineOnly ? kOnlineSheetText : kAllSheetText));
  pdokit::tagSheetTexts texts;
  texts.drivesTitle = LanText(kDrivesTitleText);
  texts.exportedTitle = LanText(kDrivesTitleText + 1);
  texts.stationTitle = LanText(kDrivesTitleText + 2);
  texts.parameterTitle = LanText(kDrivesTitleText + 3);
  texts.valueTitle = LanText(kDrivesTitleText + 4);
  texts.plcQTitle = LanText(kDrivesTitleText + 5);
  texts.plcITitle = LanText(kDrivesTitleText + 6);
  pdokit::CPDOSheetWriter sheet(*xl_, texts, model_->plcQBase, model_->plcIBase);
  sheet.WriteHeader(total, exported);
  for (int slot = 0; slot < exported; ++slot) sheet.WriteDriveBlock(SheetDrive(slot));
  sheet.WriteFooter();
  QString why;
  // The result is kept until after Close, so a failed save also ends the Excel session before its
  // reason is reported.
  const bool saved = xl_->SaveAs(path, &why);
  xl_->Close();
  if (!saved) return fail(why);
  return 1;
}
