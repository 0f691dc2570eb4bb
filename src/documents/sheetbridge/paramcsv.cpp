// Parameter CSV files (byte for byte: every cell followed by ",\t", lines
// ended by CR LF, the ANSI code page) and cam tables through workbooks.
#include <QByteArrayView>
#include <QFile>
#include <QStringDecoder>
#include <algorithm>

#include "office/officefiles.h"
#include "paramcatalog/funcode.h"
#include "sheetbridge/msexcelhelper.h"
#include "sheettexts.h"
#include "textbank/lanservices.h"
#include "valuetexts.h"
#include "win/codepage.h"

using namespace sheetbridge;

namespace {

// Writes device parameters as CSV and reads them back, and moves cam tables through a workbook
// session. The two parameter writers build a header block, a title line and one line for each
// code, and pass them on to SaveCsv. The readers go the other way: ReadDeviceInfoFromCSV splits
// the bytes into header and code lines, the header is checked against the given model, and the
// values reach the caller's map last, so a refused file leaves it unchanged. Integration and
// cascade files differ in header length and columns, and each writer must match its reader's line
// and cell positions.
const QString kCellEnd = QStringLiteral(",\t");
const QString kLineEnd = QStringLiteral("\r\n");
constexpr int kIntegrationHeaderLines = 10;  // then the title line, then the codes
constexpr int kCascadeHeaderLines = 8;
constexpr int kIntegrationColumns = 7;  // number, name, value, default, range, change attribute, attribute
constexpr int kCascadeColumns = 8;      // ... with the unit after the default
// Both layouts have the value third, so CollectCodes serves the two alike; the added unit column
// comes after it.
constexpr int kValueColumn = 2;         // counted from 0
constexpr int kIntegrationTitles[] = {165, 166, 167, 168, 169, 354, 896};
constexpr int kCascadeTitles[] = {165, 166, 167, 168, 981, 169, 354, 896};
// What a parameter file can hold: a few thousand codes of eight short cells.
constexpr qint64 kMaxCsvBytes = 16LL * 1024 * 1024;
constexpr qsizetype kMaxCsvLineBytes = 4096;
constexpr qsizetype kMaxCsvCells = 64;
constexpr qsizetype kMaxCsvLines = 100000;

QStringList TitleLine(const int* texts, int count) {
  QStringList line;
  for (int i = 0; i < count; ++i) line << LanText(texts[i]);
  return line;
}

bool SaveCsv(const QString& file, const std::vector<QStringList>& header, const std::vector<QStringList>& codes) {
  QByteArray bytes;
  for (const auto* lines : {&header, &codes}) {
    for (const QStringList& line : *lines) {
      QString text;
      for (const QString& cell : line) text += cell + kCellEnd;
      text += kLineEnd;
      bytes += win::UnicodeToAnsi(text);
    }
  }
  return office::SaveBytesAtomically(file, bytes, nullptr);
}

}  // namespace

// Tabs and quotes are dropped wherever they stand, and each comma divides. A line written by
// SaveCsv with two cells comes back as three, the last one empty, because its last cell is
// followed by a comma as well; an empty line gives one empty cell.
int CMSExcelHelper::GetStringArrayFromString(const QString& line, CsvLine* cells) {
  QString clean = line;
  clean.remove(u'\t');
  cells->clear();
  for (QString cell : clean.split(u',')) {
    cell.remove(u'"');
    cells->append(cell);
  }
  return 0;
}

int CMSExcelHelper::WriteIntegrationDeviceInfo2CSV(const QString& file, const std::vector<CsvLine>& header,
                                                   const std::vector<CsvLine>& codes) {
  return SaveCsv(file, header, codes) ? 0 : -1;
}

int CMSExcelHelper::WriteCascadeDeviceInfo2CSV(const QString& file, int /*moduleIndex*/,
                                               const std::vector<CsvLine>& header, const std::vector<CsvLine>& codes) {
  return SaveCsv(file, header, codes) ? 0 : -1;
}

int CMSExcelHelper::ReadDeviceInfoFromCSV(const QString& file, int headerLines, std::vector<CsvLine>& header,
                                          std::vector<CsvLine>& codes) {
  header.clear();
  codes.clear();
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  if (f.size() > kMaxCsvBytes) return kCsvTooLarge;
  // (a buffer as large as the file, not as the bound)
  const QByteArray bytes = f.read(std::min(f.size(), kMaxCsvBytes) + 1);
  // The read asks for one byte more than the size, so a file that stood exactly at the bound and
  // has grown since is caught here.
  if (bytes.size() > kMaxCsvBytes) return kCsvTooLarge;
  // The whole file decides the encoding; the lines are then taken one by
  // one, each bounded before it is split.
  QByteArrayView body(bytes);
  if (body.startsWith("\xEF\xBB\xBF")) body = body.sliced(3);
  // A UTF-16 file (known by its byte-order mark) is taken as the same text in UTF-8.
  QByteArray fromUtf16;
  if (body.startsWith("\xFF\xFE") || body.startsWith("\xFE\xFF")) {
    QStringDecoder decode(body.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                          QStringDecoder::Flag::Stateless);
    const QString text = decode(body.sliced(2));
    if (decode.hasError() || body.size() % 2 != 0) return -1;  // marked as UTF-16, but is not
    // body is a view that does not own its bytes, so the converted text is kept in fromUtf16,
    // declared outside the block, until the lines are split.
    fromUtf16 = text.toUtf8();
    body = fromUtf16;
  }
  // Plain ASCII passes as UTF-8 and reads the same either way; a single invalid sequence makes the
  // whole file ANSI.
  const bool ansi = !win::IsValidUtf8(body.toByteArray());
  std::vector<CsvLine> lines;
  std::size_t used = 0;  // lines up to the last one with text
  qsizetype pos = 0;
  while (pos < body.size()) {
    qsizetype end = body.indexOf('\n', pos);
    const qsizetype next = end < 0 ? body.size() : end + 1;
    if (end < 0) end = body.size();
    QByteArrayView raw = body.sliced(pos, end - pos);
    pos = next;
    if (raw.endsWith('\r')) raw.chop(1);
    // A line with n commas has n + 1 cells, so 63 commas are the most that fit in 64 cells. The
    // bounds are tested before the text is decoded and split.
    if (raw.size() > kMaxCsvLineBytes || raw.count(',') >= kMaxCsvCells ||
        static_cast<qsizetype>(lines.size()) >= kMaxCsvLines)
      return kCsvTooLarge;
    const QString text = ansi ? win::AnsiToUnicode(raw.toByteArray()) : QString::fromUtf8(raw);
    CsvLine cells;
    GetStringArrayFromString(text, &cells);
    lines.push_back(std::move(cells));
    // Empty lines at the end are cut off below, but those in between stay, because header lines
    // are found by their position.
    if (!text.isEmpty()) used = lines.size();
  }
  lines.resize(used);
  // With 10 header lines at least 11 lines are needed; a file with no codes passes. After this
  // test the header is known to get headerLines lines, which CellAt relies on.
  if (static_cast<int>(lines.size()) < headerLines + 1) return -1;  // the device block and the title line
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    if (i == headerLines) continue;  // the title line names no code
    (i < headerLines ? header : codes).push_back(std::move(lines[static_cast<std::size_t>(i)]));
  }
  return 0;
}

int CMSExcelHelper::WriteIntegrationDataToCSV(const QString& file, const QString& deviceName, const _DeviceModel& model,
                                              const std::vector<CFunCode*>* codes) {
  const std::vector<CsvLine> header = {
      {"Sign", "Time"},
      {kMakerSign, ExportTimeText()},
      {"Equipment"},
      {model.strEquipment},
      {"DeviceModel", "DeviceName", "DeviceVersion"},
      {model.strModel, deviceName, model.strVersion},
      {"ModuleModel", "ModuleAdd", "ModuleName", "ModuleVersion"},
      {model.strModel, "0", QString(), model.strVersion},
      {"ModuleType"},
      {model.strType},
      TitleLine(kIntegrationTitles, kIntegrationColumns),
  };
  std::vector<CsvLine> lines;
  if (codes) {
    for (const CFunCode* c : *codes) {
      if (!c) continue;
      lines.push_back({c->number, c->name, ValueText(*c), c->GetDefaultValue(), RangeText(*c),
                       ChangeAttrText(c->changeAttr), AttributeText(c->attribute)});
    }
  }
  if (WriteIntegrationDeviceInfo2CSV(file, header, lines) != 0) {
    ShowError(kTextNotWritten);
    return -1;
  }
  return 0;
}

int CMSExcelHelper::WriteCascadeDataToCSV(const _DeviceRWInfo& info, const _DeviceModel& model,
                                          const std::vector<CFunCode*>* codes) {
  const std::vector<CsvLine> header = {
      {"Sign", "Time"},
      {kMakerSign, ExportTimeText()},
      {QString()},
      {"Equipment", "DriveModel", "DriveDetail", "DriveType", "DriveVersion"},
      {model.strEquipment, model.strModel, model.strDetail, model.strType, model.strVersion},
      {"DeviceName", "DriveName", "DriveAddr"},
      {info.strDeviceName, info.strDriveName, model.strAddress},
      {QString()},
      TitleLine(kCascadeTitles, kCascadeColumns),
  };
  std::vector<CsvLine> lines;
  if (codes) {
    for (const CFunCode* c : *codes) {
      if (!c) continue;
      lines.push_back({c->number, c->name, ValueText(*c), c->GetDefaultValue(), UnitText(*c), RangeText(*c),
                       ChangeAttrText(c->changeAttr), AttributeText(c->attribute)});
    }
  }
  if (WriteCascadeDeviceInfo2CSV(info.strFilePath, info.nModuleIndex, header, lines) != 0) {
    ShowError(kTextNotWritten);
    return -1;
  }
  return 0;
}

namespace {

// The code lines into a scratch map: false when a line is too short to hold a value.
bool CollectCodes(const std::vector<QStringList>& codes, std::map<QString, QString>* out) {
  for (const QStringList& cells : codes) {
    if (cells.size() == 1 && cells[0].isEmpty()) continue;  // an empty line
    if (cells.size() <= kValueColumn) return false;
    if (cells[0].isEmpty()) continue;  // a line without a code number names no code
    // insert keeps the first entry, so of two lines with the same number the earlier one counts.
    out->insert({cells[0], ReadBackValue(cells[kValueColumn])});
  }
  return true;
}

// Lines count from 1 as in the file and cells from 0. The line must exist, but a missing cell
// reads as empty text.
QString CellAt(const std::vector<QStringList>& header, int line, int cell) {
  const QStringList& l = header[static_cast<size_t>(line) - 1];
  return cell < l.size() ? l[cell] : QString();
}

// An entry already in values wins: if it holds 3 for H02-00 and the file has 5, it stays 3.
void Merge(const std::map<QString, QString>& found, std::map<QString, QString>& values) {
  for (const auto& entry : found) values.insert(entry);
}

}  // namespace

int CMSExcelHelper::ReadIntegrationDataFromCSV(const QString& file, const _DeviceModel& model,
                                               std::map<QString, QString>& values) {
  std::vector<CsvLine> header, codes;
  std::map<QString, QString> found;
  const int read = ReadDeviceInfoFromCSV(file, kIntegrationHeaderLines, header, codes);
  if (read == kCsvTooLarge) {
    ShowError(kTextCsvTooLarge);
    return -1;
  }
  // The order matters: after a failed read the header may be empty, so CellAt must not be reached.
  if (read != 0 || CellAt(header, 2, 0) != kMakerSign || !CollectCodes(codes, &found)) {
    ShowError(kTextNotOursCsv);
    return -1;
  }
  if (CellAt(header, 4, 0) != model.strEquipment) ShowWarning(kTextOtherProductLine);
  if (CellAt(header, 6, 0) != model.strModel) {
    ShowError(kTextOtherSeries);
    return -1;
  }
  Merge(found, values);
  return 0;
}

int CMSExcelHelper::ReadCascadeDataFromCSV(const _DeviceRWInfo& info, const _DeviceModel& model,
                                           std::map<QString, QString>& values) {
  std::vector<CsvLine> header, codes;
  std::map<QString, QString> found;
  const int read = ReadDeviceInfoFromCSV(info.strFilePath, kCascadeHeaderLines, header, codes);
  if (read == kCsvTooLarge) {
    ShowError(kTextCsvTooLarge);
    return -1;
  }
  if (read != 0 || CellAt(header, 2, 0) != kMakerSign || header[4].size() < 5 || !CollectCodes(codes, &found)) {
    ShowError(kTextNotOurs);
    return -1;
  }
  const struct {
    int cell;
    const QString& expected;
    int text;
  } checks[] = {{0, model.strEquipment, kTextOtherProductLine},
                {1, model.strModel, kTextOtherSeries},
                {2, model.strDetail, kTextOtherSeries},
                {3, model.strType, kTextOtherType}};
  // The first difference ends the check, so the order of the table decides which message is shown.
  for (const auto& c : checks) {
    if (CellAt(header, 5, c.cell) != c.expected) {
      ShowError(c.text);
      return -1;
    }
  }
  // The question comes up only when the versions differ, and after the checks that refuse the file
  // outright.
  if (!SameVersion(CellAt(header, 5, 4), model.strVersion) && !AskGoOnWithOtherVersion()) {
    return -1;
  }
  Merge(found, values);
  return 0;
}

// Returns 1 on success and 0 on failure, unlike the parameter readers with 0 and -1. The vectors
// are cleared after the workbook has opened, so a failed open leaves them as they were. Both get
// one entry per used row and so have equal length.
int CMSExcelHelper::ReadEcamFromCSV(const QString& file, std::vector<QString>& first, std::vector<QString>& second) {
  if (!CheckHasExcel()) {
    ShowError(kTextCamNoBackEnd);
    return 0;
  }
  if (OpenWorkbook(file) != 1) {
    ShowError(kTextCamNotOpened);
    return 0;
  }
  first.clear();
  second.clear();
  GetFirstSheetColumn(1, first);
  GetFirstSheetColumn(2, second);
  QuitWithoutSaving();
  return 1;
}

int CMSExcelHelper::WriteEcamToCSV(const QString& file, const QString& sheetName, std::vector<QString>& texts) {
  // With nothing to write no workbook is created, and an existing file stays as it is.
  if (texts.empty()) return 1;
  if (CreateWorkbook(file) != 1) {
    ShowError(kTextNotWritten);
    return 0;
  }
  const int sheet = FindOrAddSheet(sheetName);
  // Pairs go to rows 1, 2, ...; an odd last text stands alone in column A.
  for (size_t i = 0; i < texts.size(); i += 2) {
    // With five texts, i is 0, 2 and 4: rows 1 and 2 take pairs, and row 3 takes the fifth text
    // alone.
    std::vector<QString> row{texts[i]};
    if (i + 1 < texts.size()) row.push_back(texts[i + 1]);
    SetRowTexts(sheet, static_cast<int>(i / 2) + 1, row);
  }
  if (SaveAndQuit() != 0) {
    ShowError(kTextNotWritten);
    return 0;
  }
  return 1;
}
