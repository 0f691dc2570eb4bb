/*
 * Writes the bridge settings of a model's drives into an Excel sheet and saves it to a path.
 * Export picks the slots, either the model's online run or its first exportCount slots, then
 * passes one block per slot, built by SheetDrive, to the sheet writer between header and footer.
 * Excel is started for each export and closed again on success and on failure.
 */
#include "rz470extras/dpbridgeexport.h"

#include "office/excelautomation.h"
#include "paramcatalog/funcode.h"
#include "rz470extras/dpbridgemodel.h"

namespace {
constexpr int kAllDrives = 30;
}  // namespace

CDPBridgeExport::CDPBridgeExport(CDPBridgeModel* model)
    : model_(model), xl_(std::make_unique<CExcelAutomation>(QStringLiteral("EXCEL初始化时出错!"))) {}
CDPBridgeExport::~CDPBridgeExport() = default;

QString CDPBridgeExport::WrittenPath() const { return xl_->SavedPath(); }

pdokit::tagSheetDrive CDPBridgeExport::SheetDrive(int slot) const {
  pdokit::tagSheetDrive d;
  d.number = slot + 1;
  const DPBridgeSlot& s = model_->drives[static_cast<std::size_t>(slot)];
  const auto fill = [&s](int group, int row, pdokit::tagSheetEntry& out) {
    out = pdokit::SheetEntryOf(&s.groups[static_cast<std::size_t>(group)][static_cast<std::size_t>(row)]);
  };
  for (int k = 0; k < pdokit::kBlockRows; ++k) {
    // Row k comes from group k / kRows, and the in side reads two groups further on: k = 0 takes
    // row 0 of groups 0 and 2, k = kRows takes row 0 of groups 1 and 3.
    const int pdo2 = k / pdokit::kRows;
    fill(pdo2, k % pdokit::kRows, d.out[static_cast<std::size_t>(k)]);
    fill(2 + pdo2, k % pdokit::kRows, d.in[static_cast<std::size_t>(k)]);
  }
  return d;
}

int CDPBridgeExport::Export(bool onlineOnly, const QString& path, QString* error) {
  // The failing returns go through here so that Excel does not stay open; error may be null.
  const auto fail = [this, error](const QString& why) {
    xl_->Close();
    if (error) *error = why;
    return 0;
  };
  if (!xl_->StartExcel()) return fail(QStringLiteral("EXCEL初始化时出错!"));
  int total = kAllDrives;
  int exported = 0;
  std::vector<int> drives;
  if (onlineOnly) {
    total = model_->moduleCount;
    if (total == 0) return fail(QStringLiteral("设备没有模块"));
    if (model_->BuildOnlineRun() == 0) return fail(QStringLiteral("地址1的驱动器不在线"));
    drives = model_->onlineRun;
    exported = static_cast<int>(drives.size());
    xl_->AddSheet(QStringLiteral("在线驱动器网桥配置"));
  } else {
    // Keeps the slots within 0..30: a count of 35 exports 30, and a count of 0 writes just header
    // and footer.
    exported = std::clamp(model_->exportCount, 0, kAllDrives);
    for (int i = 0; i < exported; ++i) drives.push_back(i);
    xl_->AddSheet(QStringLiteral("所有驱动器网桥配置"));
  }
  pdokit::tagSheetTexts texts;
  texts.drivesTitle = QStringLiteral("驱动器个数");
  texts.exportedTitle = QStringLiteral("地址连续的驱动器个数");
  texts.stationTitle = QStringLiteral("站号");
  texts.parameterTitle = QStringLiteral("参数");
  texts.valueTitle = QStringLiteral("数值");
  texts.plcQTitle = QStringLiteral("PLC Q地址");
  texts.plcITitle = QStringLiteral("PLC I地址");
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
