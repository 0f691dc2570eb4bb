/*
 * Writes the bridge model's drives to an Excel sheet. Export picks the slots, either the run of
 * online drives or the first exportCount ones, and SheetDrive turns the four groups of each slot
 * into the sheet's out and in entries. The methods share one Excel object, which is closed after
 * success and failure alike and can still be asked for the written path.
 */
#include "rz470extras/dpbridgeexport.h"

#include "office/excelautomation.h"
#include "paramcatalog/funcode.h"
#include "rz470extras/dpbridgemodel.h"
#include "textbank/lanservices.h"

namespace {
constexpr int kAllDrives = 30;
}  // namespace

CDPBridgeExport::CDPBridgeExport(CDPBridgeModel* model)
    : model_(model), xl_(std::make_unique<CExcelAutomation>(LanText(56336))) {}
CDPBridgeExport::~CDPBridgeExport() = default;

QString CDPBridgeExport::WrittenPath() const { return xl_->SavedPath(); }

pdokit::tagSheetDrive CDPBridgeExport::SheetDrive(int slot) const {
  pdokit::tagSheetDrive d;
  d.number = slot + 1;
  const DPBridgeSlot& s = model_->drives[static_cast<std::size_t>(slot)];
  const auto fill = [&s](int group, int row, pdokit::tagSheetEntry& out) {
    out = pdokit::SheetEntryOf(&s.groups[static_cast<std::size_t>(group)][static_cast<std::size_t>(row)]);
  };
  // Groups 0 and 1 feed out, groups 2 and 3 feed in. With four rows a group, k = 5 gives pdo2 = 1
  // and row 1, so out[5] comes from group 1 and in[5] from group 3.
  for (int k = 0; k < pdokit::kBlockRows; ++k) {
    const int pdo2 = k / pdokit::kRows;
    fill(pdo2, k % pdokit::kRows, d.out[static_cast<std::size_t>(k)]);
    fill(2 + pdo2, k % pdokit::kRows, d.in[static_cast<std::size_t>(k)]);
  }
  return d;
}

int CDPBridgeExport::Export(bool onlineOnly, const QString& path, QString* error) {
  // Every failing exit goes through here, so Excel is closed before 0 is returned. The error
  // pointer may be null.
  const auto fail = [this, error](const QString& why) {
    xl_->Close();
    if (error) *error = why;
    return 0;
  };
  if (!xl_->StartExcel()) return fail(LanText(56336));
  int total = kAllDrives;
  int exported = 0;
  std::vector<int> drives;
  if (onlineOnly) {
    total = model_->moduleCount;
    if (total == 0) return fail(LanText(56337));
    if (model_->BuildOnlineRun() == 0) return fail(LanText(56338));
    drives = model_->onlineRun;
    exported = static_cast<int>(drives.size());
    xl_->AddSheet(LanText(56339));
  } else {
    // A count of 45 becomes 30, and the slots are taken from 0 upward without a look at their
    // online state.
    exported = std::clamp(model_->exportCount, 0, kAllDrives);
    for (int i = 0; i < exported; ++i) drives.push_back(i);
    xl_->AddSheet(LanText(56340));
  }
  pdokit::tagSheetTexts texts;
  texts.drivesTitle = LanText(56341);
  texts.exportedTitle = LanText(56342);
  texts.stationTitle = LanText(56343);
  texts.parameterTitle = LanText(56344);
  texts.valueTitle = LanText(56345);
  texts.plcQTitle = LanText(56346);
  texts.plcITitle = LanText(56347);
  texts.labelsRestart = true;
  pdokit::CPDOSheetWriter sheet(*xl_, texts, model_->plcQBase, model_->plcIBase);
  sheet.WriteHeader(total, exported);
  for (int slot : drives) sheet.WriteDriveBlock(SheetDrive(slot));
  sheet.WriteFooter();
  QString why;
  if (!xl_->SaveAs(path, &why)) return fail(why);
  xl_->Close();
  return 1;
}
