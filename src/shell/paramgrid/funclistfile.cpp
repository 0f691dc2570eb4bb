/*
 * Exports the listed parameter codes to CSV or Excel files and takes values back from CSV, Excel
 * or text files. An export asks for a path, clears the target with PrepareTargetFile and hands
 * over to the writers of excel_; an import is routed by file extension, collects number and value
 * pairs in a ValueMap and ends in ApplyImportedValues, which changes amend values only. Most steps
 * branch on IsCascade: a cascade device works with one module and its own code list, any other
 * with the device record and list 0. record_ carries path and module to the Excel helper and is
 * refreshed before use.
 */
#include "funclistfile.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "log/log.h"
#include "paramcatalog/commandregisters.h"
#include "paramcatalog/funcode.h"
#include "paramlistmodel.h"
#include "textbank/lanservices.h"
#include "winui/msgbox.h"

namespace {

constexpr int kSavedText = 176;
constexpr int kFileSuffixText = 178;
constexpr int kExportTitleText = 179;
constexpr int kReplaceText = 180;
constexpr int kCannotReplaceText = 181;
constexpr int kImportTitleText = 183;
constexpr int kFolderText = 538;
constexpr int kBadNameText = 983;
constexpr int kOtherModelText = 143;
constexpr int kUnknownTypeText = 24003;
constexpr int kOutOfRangeText = 24005;

const QString kForbidden = QStringLiteral("\\/:*?\"<>|[]'`");
const QString kCsvFilter = QStringLiteral("CSV Files(*.csv)");
const QString kExcelFilter = QStringLiteral("Excel Files(*.xls *.xlsx)");
const QString kTextFilter = QStringLiteral("Text File(*.txt)");
constexpr int kDashPosition = 3;  // the dash goes before the fourth character of a text-file number

bool IsCsv(const QString& ext) { return ext == QLatin1String("csv"); }
bool IsExcel(const QString& ext) { return ext == QLatin1String("xls") || ext == QLatin1String("xlsx"); }

// A top-most box of a language text, with what goes before and after it;
// the text number is recorded with the box.
int TopmostBox(int number, const QString& before = QString(), const QString& after = QString(), UINT type = MB_OK) {
  // The box has no parent window, so MB_TOPMOST is what keeps it from opening behind the
  // application.
  return CMessageBoxService::Instance()->Show(nullptr, before + LanText(number) + after, QString(), type | MB_TOPMOST,
                                              number);
}

// The dialogs of the desktop.
class CDesktopExchangeDialogs : public IExchangeDialogs {
 public:
  QString SaveFile(const QString& title, const QString& folder, const QString& proposed, const QStringList& filters,
                   bool* excelChosen) override {
    // Qt reports the filter the user picked as text. It is compared with kExcelFilter, so the
    // filter offered must be that very string. The overwrite question of Qt is switched off
    // because PrepareTargetFile asks its own; otherwise the user would be asked twice.
    QString chosen;
    QString path = QFileDialog::getSaveFileName(nullptr, title, QDir(folder).filePath(proposed), filters.join(";;"),
                                                &chosen, QFileDialog::DontConfirmOverwrite);
    *excelChosen = chosen == kExcelFilter;
    return path;
  }
  QString OpenFile(const QString& title, const QString& folder, const QStringList& filters) override {
    return QFileDialog::getOpenFileName(nullptr, title, folder, filters.join(";;"));
  }
  QString BrowseFolder(const QString& title, const QString& initial) override {
    return QFileDialog::getExistingDirectory(nullptr, title, initial);
  }
};

}  // namespace

// The model is kept by pointer, not owned, and is read at once, so it must be valid here and
// outlive this object.
CFuncListFile::CFuncListFile(CParamListModel* model) : model_(model) {
  record_.strDeviceName = model_->DeviceName();
  record_.strDriveName = model_->CurrentModuleName();
  record_.nModuleIndex = model_->CurrentModule();
}

CFuncListFile::~CFuncListFile() = default;

// Takes ownership and replaces the dialogs in use. Passing null makes the next call of Dialogs()
// create the desktop ones.
void CFuncListFile::SetDialogs(std::unique_ptr<IExchangeDialogs> dialogs) { dialogs_ = std::move(dialogs); }

IExchangeDialogs* CFuncListFile::Dialogs() {
  if (!dialogs_) dialogs_ = std::make_unique<CDesktopExchangeDialogs>();
  return dialogs_.get();
}

QStringList CFuncListFile::Filters(bool withText) const {
  QStringList filters{kCsvFilter};
  // Excel files are offered only where the helper finds Excel, but a path typed with an Excel
  // extension is still routed to the Excel code.
  if (CMSExcelHelper::CheckHasExcel() == 1) filters << kExcelFilter;
  if (withText) filters << kTextFilter;
  return filters;
}

// Returns 1 for a usable name and 0 for one with a forbidden character. It expects the bare file
// name: a full path would fail on its separators.
int CFuncListFile::CheckFileName(const QString& name) {
  for (QChar c : name) {
    if (kForbidden.contains(c)) return 0;
  }
  return 1;
}

// Makes a proposed name valid instead of refusing it: "A/B:C" becomes "A_B_C", "a..b" becomes
// "a_b", and an empty name becomes "_". Control characters are replaced too.
QString CFuncListFile::SafeFileName(const QString& name) {
  QString safe;
  for (QChar c : name) safe += kForbidden.contains(c) || c.unicode() < 0x20 ? QChar('_') : c;
  while (safe.contains(QLatin1String(".."))) safe.replace(QLatin1String(".."), QLatin1String("_"));
  if (safe.isEmpty()) safe = QStringLiteral("_");
  return safe;
}

// Turns the number of a text file into the form used as code number: "ABC12" becomes "ABC-12". A
// token of three characters or fewer has nothing after the dash and is returned unchanged.
QString CFuncListFile::NumberFromToken(const QString& token) {
  if (token.size() <= kDashPosition) return token;
  return token.left(kDashPosition) + QLatin1Char('-') + token.mid(kDashPosition);
}

bool CFuncListFile::ValueInRange(const CFunCode& code, const QString& text) {
  QString t = text.trimmed();
  const bool prefixed = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
  // Files may give hexadecimal values without a prefix. For a code that is not decimal "1F" is
  // checked as "0x1F", while a decimal code gets its text as it stands.
  if (code.radixKind != 1 && !prefixed) t = QStringLiteral("0x") + t;
  return code.CheckValueArea(t) == 1;
}

// True when the text stands for the value the code has now. ApplyImportedValues uses it to accept
// such a value even if it lies outside the range, so a file exported from the present state can be
// read back.
bool CFuncListFile::HoldsValue(const CFunCode& code, const QString& text) {
  long long raw = 0;
  if (!code.ParseShowText(text, &raw)) return false;
  return code.SignToUnsign(static_cast<int>(raw)) == code.GetCurValue();
}

// Returns 1 when the path may be written and 0 when the user declines or the file cannot be
// replaced. The folder has to be writable too, since an atomic save puts a new file there before
// it takes the old one's name.
int CFuncListFile::PrepareTargetFile(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return 1;
  if (TopmostBox(kReplaceText, path, QString(), MB_YESNO) != IDYES) return 0;
  // The old file stays until the new one is complete (the writers save
  // atomically); only a file that cannot be replaced is refused here.
  if (!info.isWritable() || !QFileInfo(info.absolutePath()).isWritable()) {
    TopmostBox(kCannotReplaceText, path);
    return 0;
  }
  return 1;
}

// Sets only the path; the caller has to fill in the rest of record_. In a cascade the module
// record is that of the current module, so this must be called for that module, as ExportModule
// does.
int CFuncListFile::WriteExcel(const QString& path) {
  record_.strFilePath = path;
  const int m = model_->CurrentModule();
  if (model_->IsCascade()) {
    return excel_.WriteCascadeDataToExcel(record_, model_->ModuleRecord(m), model_->ListedCodeLists(), true);
  }
  return excel_.WriteIntegrationDataToExcel(record_, model_->DeviceRecord(), model_->ListedCodes(0), true);
}

// Returns 0 on success and something else on failure. The extension must be in lower case and
// without its dot, because IsCsv and IsExcel compare exactly. Without a cascade the code list is
// always list 0, whatever the module.
int CFuncListFile::WriteModuleFile(const QString& path, const QString& extension, int module) {
  if (IsCsv(extension)) {
    if (model_->IsCascade()) {
      _DeviceRWInfo info{path, model_->DeviceName(), model_->ModuleName(module), module};
      return excel_.WriteCascadeDataToCSV(info, model_->ModuleRecord(module), model_->ListedCodes(module));
    }
    return excel_.WriteIntegrationDataToCSV(path, model_->DeviceName(), model_->DeviceRecord(), model_->ListedCodes(0));
  }
  if (IsExcel(extension)) {
    record_.nModuleIndex = module;
    record_.strDeviceName = model_->DeviceName();
    record_.strDriveName = model_->ModuleName(module);
    return WriteExcel(path);
  }
  TopmostBox(kUnknownTypeText, QString(), QString(), MB_ICONERROR);
  return -1;
}

// Returns 1 only after the file is written; cancelling, a refused name or target and a failed
// write all give 0.
int CFuncListFile::ExportModule() {
  const QString base = model_->IsCascade() ? model_->CurrentModuleName() : model_->DeviceRecord().strDetail;
  bool excel = false;
  QString path = Dialogs()->SaveFile(LanText(kExportTitleText), model_->GetDataFolder(),
                                     SafeFileName(base) + LanText(kFileSuffixText), Filters(false), &excel);
  if (path.isEmpty()) return 0;
  QFileInfo info(path);
  // SafeFileName covered only the proposed name. The user may have typed another, which is checked
  // here.
  if (CheckFileName(info.fileName()) == 0) {
    TopmostBox(kBadNameText);
    return 0;
  }
  // A name without extension gets one from the chosen filter. This comes before PrepareTargetFile,
  // so the question about replacing concerns the real file, and `info` is set again because its
  // suffix selects the writer below.
  if (info.suffix().isEmpty()) {
    path += excel ? QStringLiteral(".xls") : QStringLiteral(".csv");
    info.setFile(path);
  }
  if (PrepareTargetFile(path) == 0) return 0;
  const int module = model_->IsCascade() ? model_->CurrentModule() : 0;
  if (WriteModuleFile(path, info.suffix().toLower(), module) != 0) return 0;  // the writer told why
  TopmostBox(kSavedText);
  return 1;
}

int CFuncListFile::ExportAllModules() {
  const QString folder = Dialogs()->BrowseFolder(LanText(kFolderText), model_->GetDataFolder());
  if (folder.isEmpty()) return 0;
  // Creates the folder, with any missing parents, if the path does not exist yet.
  QDir().mkpath(folder);
  bool failed = false;
  for (int i = 0; i < model_->ModuleCount(); ++i) {
    const QString extension = model_->IsCascade() ? QStringLiteral("csv") : QStringLiteral("xlsx");
    const QString path =
        QDir(folder).filePath(SafeFileName(model_->ModuleName(i) + LanText(kFileSuffixText)) + "." + extension);
    // Declining to replace a file skips that module alone and does not count as a failure.
    if (PrepareTargetFile(path) == 0) continue;
    if (model_->IsCascade()) {
      if (WriteModuleFile(path, extension, i) != 0) failed = true;
    } else {
      // Outside a cascade each module goes through the cascade Excel writer with its own record. A
      // local info is used, so record_ keeps its contents.
      _DeviceRWInfo info{path, model_->DeviceName(), model_->ModuleName(i), i};
      if (excel_.WriteCascadeDataToExcel(info, model_->ModuleRecord(i), model_->ListedCodeLists(), true) != 0) {
        failed = true;
      }
    }
  }
  // One failed module withholds the success message and makes the result 0, although the files of
  // the other modules may have been written.
  if (failed) return 0;
  TopmostBox(kSavedText);
  return 1;
}

int CFuncListFile::ImportFile() {
  const QString path = Dialogs()->OpenFile(LanText(kImportTitleText), model_->DataFolder(), Filters(true));
  if (path.isEmpty()) return 0;
  // The extension of the file decides, not the filter chosen in the dialog; lower case lets
  // "DATA.CSV" pass as CSV.
  const QString ext = QFileInfo(path).suffix().toLower();
  if (IsCsv(ext)) return ImportCsv(path);
  if (IsExcel(ext)) return ImportExcel(path);
  if (ext == QLatin1String("txt")) return ImportText(path);
  TopmostBox(kUnknownTypeText, QString(), QString(), MB_ICONERROR);
  return 0;
}

// Fills `values` from the file without touching a code. A negative result means failure;
// ImportExcel and ImportCsv accept zero and above.
int CFuncListFile::ReadInto(const QString& path, bool excel, ValueMap& values) {
  record_.strFilePath = path;
  if (model_->IsCascade()) {
    // The current module may have changed since record_ was last filled, so its names and index
    // are taken afresh for each read.
    record_.strDeviceName = model_->DeviceName();
    record_.strDriveName = model_->CurrentModuleName();
    record_.nModuleIndex = model_->CurrentModule();
    const _DeviceModel& m = model_->CurrentRecord();
    return excel ? excel_.ReadCascadeDataFromExcel(record_, m, values)
                 : excel_.ReadCascadeDataFromCSV(record_, m, values);
  }
  const _DeviceModel& d = model_->DeviceRecord();
  return excel ? excel_.ReadIntegrationDataFromExcel(path, d, values)
               : excel_.ReadIntegrationDataFromCSV(path, d, values);
}

int CFuncListFile::ImportExcel(const QString& path) {
  ValueMap values;
  if (ReadInto(path, true, values) < 0) return 0;
  ApplyImportedValues(model_->IsCascade() ? model_->CurrentModule() : 0, values);
  return 1;
}

int CFuncListFile::ImportCsv(const QString& path) {
  ValueMap values;
  if (ReadInto(path, false, values) < 0) return 0;
  ApplyImportedValues(model_->IsCascade() ? model_->CurrentModule() : 0, values);
  return 1;
}

int CFuncListFile::ImportText(const QString& path) {
  if (model_->IsCascade()) return 0;
  std::vector<tagTxtFileLine> lines;
  if (CSingleton<CIUtilBox>::Instance()->AnalyzeAllString(path, lines) == 0) return 0;
  // The first token of the file only has to contain this text, so it may carry more around it; the
  // comparison is case-sensitive.
  const QString detail = model_->DeviceRecord().strDetail;
  // A file without a first token names no model: refused like one naming another.
  if (lines.empty() || lines.front().fields.isEmpty() || !lines.front().fields.front().contains(detail)) {
    TopmostBox(kOtherModelText);
    return 0;
  }
  ParseTextLines(0, lines);
  return 1;
}

int CFuncListFile::ParseTextLines(int module, const std::vector<tagTxtFileLine>& lines) {
  ValueMap values;
  for (size_t i = 1; i < lines.size(); ++i) {
    const QStringList& f = lines[i].fields;
    if (f.size() != 2) continue;
    values.emplace(NumberFromToken(f[0]), f[1]);  // the first value of a number stays
  }
  ApplyImportedValues(module, values);
  return 0;
}

// Returns the number of refused values, or 0 if the module has no code list. The loop runs over
// the codes, so numbers in the file that the list lacks are ignored, and codes the file lacks keep
// their amend value.
int CFuncListFile::ApplyImportedValues(int module, const ValueMap& values) {
  CodeList* codes = model_->ListedCodes(module);
  if (!codes) return 0;
  QStringList refused;
  // Starts empty on each import, so it names only the registers left out by the latest one.
  leftOut_.clear();
  for (CFunCode* code : *codes) {
    const auto it = values.find(code->number);
    if (it == values.end()) continue;
    // A file's run command or strobe is never taken: a download would send it.
    if (cmdreg::IsCommandRegister(*code)) {
      // Registers with change attribute 2 are skipped without being recorded; the rest are noted
      // for the log. The check stands before the range test, so a command register is never
      // reported as out of range.
      if (code->changeAttr != 2) leftOut_ << code->number;
      continue;
    }
    // Refused only if the value is neither the present one nor within the range. The others are
    // still applied, so one bad entry does not stop the import.
    if (!HoldsValue(*code, it->second) && !ValueInRange(*code, it->second)) {
      refused << code->number + QLatin1Char(' ') + it->second;
      continue;
    }
    code->SetAmendValueByShow(it->second);
  }
  if (!leftOut_.isEmpty())
    CLog::Instance()->Info("parameter list: command registers not imported: " + leftOut_.join(", "));
  if (!refused.isEmpty()) {
    CLog::Instance()->Info("parameter list: imported values out of range: " + refused.join(", "));
    // The user gets a single box listing all refused numbers with their values, one per line,
    // whereas registers left out go to the log only.
    TopmostBox(kOutOfRangeText, QString(), QLatin1Char('\n') + refused.join(QLatin1Char('\n')), MB_ICONWARNING);
  }
  return static_cast<int>(refused.size());
}
