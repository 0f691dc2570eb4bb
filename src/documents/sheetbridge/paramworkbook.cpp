// Parameter workbooks: the integration and cascade layouts written with the
// code table from row 11, and read back with their checks.
#include "paramcatalog/funcode.h"
#include "sheetbridge/msexcelhelper.h"
#include "sheettexts.h"
#include "textbank/lanservices.h"
#include "valuetexts.h"

using namespace sheetbridge;

namespace {

constexpr int kTitleRow = 11;      // the code table's column titles
constexpr int kFirstCodeRow = 12;  // the first code
constexpr int kColumnNumber = 1;   // A: code number
constexpr int kColumnValue = 3;    // C: value
constexpr int kTitleTexts[] = {165, 166, 167, 168, 981, 169, 354, 896};

constexpr int kSheetNameMax = 31;  // the longest name a workbook's sheet may carry

// A text as a sheet's name: the characters a sheet name refuses become "_",
// and so does a run of dots (a name is never a path's part); the apostrophes
// a name may not begin or end with go; cut to the length a sheet name
// allows; `none` when nothing is left.
QString SafeSheetName(const QString& text, const QString& none) {
  static const QString kRefused = QStringLiteral("[]:*?/\\");
  QString name = text;
  for (QChar& c : name)
    if (kRefused.contains(c) || c.category() == QChar::Other_Control) c = QLatin1Char('_');
  while (name.contains(QLatin1String(".."))) name.replace(QLatin1String(".."), QLatin1String("_"));
  name = name.trimmed();
  while (name.startsWith(QLatin1Char('\''))) name.remove(0, 1);
  name = name.left(kSheetNameMax);
  while (name.endsWith(QLatin1Char('\''))) name.chop(1);
  name = name.trimmed();
  return name.isEmpty() ? none : name;
}

// The sheet of a device's or module's own workbook: named by its model, once
// ("QS7" of model "QS7" and detail "QS7"; a detail that begins with the model
// names it alone).
QString SheetNameOf(const _DeviceModel& model) {
  const QString detail = model.strDetail.trimmed();
  const QString series = model.strModel.trimmed();
  const QString name = detail.startsWith(series, Qt::CaseInsensitive) ? detail : series + detail;
  return SafeSheetName(name, QStringLiteral("Parameters"));
}
// The name such a sheet had before: a workbook saved then is still read.
QString FormerSheetNameOf(const _DeviceModel& model) { return model.strModel + model.strDetail; }

// A module's name as a sheet carries it; "Module" for none.
QString ModuleSheetName(const QString& module) { return SafeSheetName(module, QStringLiteral("Module")); }

}  // namespace

void CMSExcelHelper::WriteFunCodeToExcel(int sheet, const std::vector<CFunCode*>* codes, bool all) {
  std::vector<QString> titles;
  for (int t : kTitleTexts) titles.push_back(LanText(t));
  SetRowTexts(sheet, kTitleRow, titles);
  if (!codes) return;
  int row = kFirstCodeRow;
  for (CFunCode* code : *codes) {
    if (!code) continue;
    const bool atDefault = code->ValueEqualDefValue(1) != 0;
    if (!all && atDefault) continue;
    if (all && !atDefault) MarkRowRed(sheet, row);
    SetRowTexts(sheet, row,
                {code->number, code->name, ValueText(*code), code->GetDefaultValue(), UnitText(*code), RangeText(*code),
                 ChangeAttrText(code->changeAttr), AttributeText(code->attribute)});
    ++row;
  }
}

int CMSExcelHelper::WriteDataToExcel(const QString& file, const _DeviceModel& model,
                                     const std::vector<CFunCode*>* codes, bool all, bool cascade,
                                     const _DeviceRWInfo& info) {
  if (CreateWorkbook(file) != 1) {
    ShowError(kTextNotWritten);
    return -1;
  }
  WriteModuleSheet(FindOrAddSheet(SheetNameOf(model)), model, codes, all, cascade, info);
  if (SaveAndQuit() != 0) {
    ShowError(kTextNotWritten);
    return -1;
  }
  return 0;
}

void CMSExcelHelper::WriteModuleSheet(int sheet, const _DeviceModel& model, const std::vector<CFunCode*>* codes,
                                      bool all, bool cascade, const _DeviceRWInfo& info) {
  struct Cell {
    int column, row;
    QString text;
  };
  const QString time = exportTime_.isEmpty() ? ExportTimeText() : exportTime_;
  const std::vector<Cell> cells =
      cascade
          ? std::vector<Cell>{{1, 1, "Sign"},         {1, 2, kMakerSign},
                              {2, 1, "Time"},         {2, 2, time},
                              {1, 4, "Equipment"},    {1, 5, model.strEquipment},
                              {2, 4, "DriveModel"},   {2, 5, model.strModel},
                              {3, 4, "DriveDetail"},  {3, 5, model.strDetail},
                              {4, 4, "DriveType"},    {4, 5, model.strType},
                              {5, 4, "DriveVersion"}, {5, 5, model.strVersion},
                              {1, 6, "DeviceName"},   {1, 7, info.strDeviceName},
                              {2, 6, "DriveName"},    {2, 7, info.strDriveName},
                              {3, 6, "DriveAddr"},    {3, 7, model.strAddress}}
          : std::vector<Cell>{
                {1, 1, "Sign"},         {1, 2, kMakerSign},         {2, 1, "Time"},          {2, 2, time},
                {1, 3, "Equipment"},    {1, 4, model.strEquipment}, {1, 5, "DeviceModel"},   {1, 6, model.strModel},
                {2, 5, "DeviceDetail"}, {2, 6, model.strDetail},    {3, 5, "DeviceVersion"}, {3, 6, model.strVersion},
                {4, 5, "DeviceName"},   {4, 6, info.strDeviceName}, {1, 7, "DeviceModel"},   {1, 8, model.strModel},
                {2, 7, "ModuleID"},     {2, 8, QString()},          {3, 7, "ModuleVersion"}, {3, 8, model.strVersion},
                {4, 7, "ModuleName"},   {4, 8, QString()},          {1, 9, "ModuleType"},    {1, 10, model.strType}};
  for (const Cell& c : cells) SetCellText(sheet, c.column, c.row, c.text);
  WriteFunCodeToExcel(sheet, codes, all);
}

int CMSExcelHelper::WriteIntegrationDataToExcel(const _DeviceRWInfo& info, const _DeviceModel& model,
                                                const std::vector<CFunCode*>* codes, bool all) {
  return WriteDataToExcel(info.strFilePath, model, codes, all, false, info);
}

int CMSExcelHelper::WriteCascadeDataToExcel(const _DeviceRWInfo& info, const _DeviceModel& model,
                                            const std::vector<std::vector<CFunCode*>*>* modules, bool all) {
  // A module index that names no list writes the table's titles only.
  const std::vector<CFunCode*>* codes = nullptr;
  if (modules && info.nModuleIndex >= 0 && info.nModuleIndex < static_cast<int>(modules->size()))
    codes = (*modules)[static_cast<size_t>(info.nModuleIndex)];
  return WriteDataToExcel(info.strFilePath, model, codes, all, true, info);
}

int CMSExcelHelper::WriteCascadeModulesToExcel(const QString& file, const std::vector<tagModuleSheet>& modules,
                                               bool all) {
  if (modules.empty()) return -1;
  if (CreateWorkbook(file) != 1) {
    ShowError(kTextNotWritten);
    return -1;
  }
  // Every sheet is named by its module, which tells modules of one model
  // apart (a module's parameter list reads its own sheet back by that name).
  QStringList names;
  for (std::size_t i = 0; i < modules.size(); ++i) {
    QString name = ModuleSheetName(modules[i].info.strDriveName);
    const QString base = name;
    for (int n = 2; names.contains(name, Qt::CaseInsensitive); ++n) {
      const QString suffix = QStringLiteral(" (%1)").arg(n);
      name = base.left(kSheetNameMax - suffix.size()) + suffix;
    }
    names << name;
  }
  // A sheet is added before the others: the last module's first.
  for (std::size_t i = modules.size(); i-- > 0;) {
    const tagModuleSheet& m = modules[i];
    WriteModuleSheet(FindOrAddSheet(names[static_cast<qsizetype>(i)]), m.model, m.codes, all, true, m.info);
  }
  if (SaveAndQuit() != 0) {
    ShowError(kTextNotWritten);
    return -1;
  }
  return 0;
}

int CMSExcelHelper::ReadCodeColumns(const QString& sheetName, std::map<QString, QString>& values) {
  std::vector<QString> numbers, cells;
  GetColumnTexts(sheetName, kFirstCodeRow, kColumnNumber, numbers);
  GetColumnTexts(sheetName, kFirstCodeRow, kColumnValue, cells);
  for (size_t i = 0; i < numbers.size() && i < cells.size(); ++i) {
    if (numbers[i].isEmpty()) continue;  // a row without a code number names no code
    values.insert({numbers[i], ReadBackValue(cells[i])});
  }
  return 0;
}

QString CMSExcelHelper::CellText(const QString& sheetName, int column, int row) {
  QString text;  // a missing sheet reads as empty cells
  GetCellText(sheetName, column, row, text);
  return text;
}

int CMSExcelHelper::RefuseRead(int text) {
  ShowError(text);
  QuitWithoutSaving();
  return -1;
}

int CMSExcelHelper::BeginParameterRead(const QString& file, const QString& sheetName, const QStringList& otherSheets,
                                       QString* chosen) {
  const int opened = OpenWorkbook(file);
  if (opened == 0) {
    ShowError(kTextNoBackEnd);
    return -2;
  }
  if (opened < 0) {
    ShowError(kTextNotOurs);
    return -1;
  }
  QString sheet = sheetName;
  for (const QString& other : otherSheets) {
    if (CellText(sheet, 1, 2) == kMakerSign) break;
    if (!other.isEmpty()) sheet = other;
  }
  if (CellText(sheet, 1, 2) != kMakerSign) return RefuseRead(kTextNotOurs);
  if (chosen) *chosen = sheet;
  return 0;
}

int CMSExcelHelper::EndParameterRead(const QString& sheetName, const QString& fileVersion, const _DeviceModel& model,
                                     std::map<QString, QString>& values) {
  if (!SameVersion(fileVersion, model.strVersion) && !AskGoOnWithOtherVersion()) {
    QuitWithoutSaving();
    return -1;
  }
  lastReadTime_ = CellText(sheetName, 2, 2);
  ReadCodeColumns(sheetName, values);
  QuitWithoutSaving();
  return 0;
}

int CMSExcelHelper::ReadIntegrationDataFromExcel(const QString& file, const _DeviceModel& model,
                                                 std::map<QString, QString>& values) {
  QString sheet = SheetNameOf(model);
  if (const int begun = BeginParameterRead(file, sheet, {FormerSheetNameOf(model)}, &sheet); begun != 0) return begun;
  if (!SameCellText(CellText(sheet, 1, 4), model.strEquipment)) ShowWarning(kTextOtherProductLine);
  if (!SameCellText(CellText(sheet, 1, 6), model.strModel)) return RefuseRead(kTextOtherSeries);
  return EndParameterRead(sheet, CellText(sheet, 3, 6), model, values);
}

int CMSExcelHelper::ReadCascadeDataFromExcel(const _DeviceRWInfo& info, const _DeviceModel& model,
                                             std::map<QString, QString>& values) {
  // The sheet of a workbook of this module alone is named by its model; a
  // workbook of every module (the debugging report's) names it by the module.
  QString sheet = SheetNameOf(model);
  if (const int begun = BeginParameterRead(info.strFilePath, sheet,
                                           {FormerSheetNameOf(model), ModuleSheetName(info.strDriveName)}, &sheet);
      begun != 0)
    return begun;
  const struct {
    int column;
    const QString& expected;
    int text;
  } checks[] = {{1, model.strEquipment, kTextOtherProductLine},
                {2, model.strModel, kTextOtherSeries},
                {3, model.strDetail, kTextOtherSeries},
                {4, model.strType, kTextOtherType}};
  for (const auto& c : checks) {
    if (!SameCellText(CellText(sheet, c.column, 5), c.expected)) return RefuseRead(c.text);
  }
  return EndParameterRead(sheet, CellText(sheet, 5, 5), model, values);
}
