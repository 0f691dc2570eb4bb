/*
 * Fetches a data block from a module, turns its bytes into display texts and writes those texts to
 * a workbook. ReadBlock asks for frame 0, which carries the block's length, and then for numbered
 * data frames until that length is reached. ParseRecords cuts the bytes into records with two
 * snapshots each, and RecordRows makes a pair of text rows from each record, while OrderRow does
 * the same job for the list of codes. ExportWorkbook takes such rows back as plain texts, so it
 * needs no module. Values in the blocks are big-endian.
 */
#include "kelqjournal/faultlog.h"

#include <chrono>
#include <thread>

#include "linkhub/datasrvbase.h"
#include "office/excelautomation.h"
#include "textbank/lanservices.h"

namespace kelqlog {

namespace {

// The result is unsigned, so callers cast it where a sign is meant: 0xFB 0x2E gives 64302, which
// as a 16-bit signed value is -1234.
std::uint16_t Be16(const BYTE* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// Reads the bytes at offsets 0 to 23 without a length check, so the caller must have them all. The
// two temperatures take a single byte each, and the output voltage stays unsigned.
_SnapData ParseSnap(const BYTE* p) {
  _SnapData d;
  d.faultCode = static_cast<std::int16_t>(Be16(p + 0));
  d.setFrequency = static_cast<std::int16_t>(Be16(p + 2));
  d.feedbackFrequency = static_cast<std::int16_t>(Be16(p + 4));
  d.setTorque = static_cast<std::int16_t>(Be16(p + 6));
  d.feedbackTorque = static_cast<std::int16_t>(Be16(p + 8));
  d.busVoltage = static_cast<std::int16_t>(Be16(p + 10));
  d.busCurrent = static_cast<std::int16_t>(Be16(p + 12));
  d.driveTemperature = p[14];
  d.motorTemperature = p[15];
  d.outputVoltage = Be16(p + 16);
  d.outputCurrent = static_cast<std::int16_t>(Be16(p + 18));
  d.reserved[0] = Be16(p + 20);
  d.reserved[1] = Be16(p + 22);
  return d;
}

// The division is done in double to keep the fraction: -1234 with divisor 100 and two decimals
// gives "-12.34", and 500 gives "5.00".
QString Scaled(int value, int divisor, int decimals) {
  return QString::number(static_cast<double>(value) / divisor, 'f', decimals);
}

// Returns true once the whole pause has passed and false as soon as a stop is seen. It sleeps at
// most 5 ms at a time, so a stop is noticed quickly even in a long pause. The steady clock keeps a
// change of the system time from stretching it.
bool SleepUnlessStopped(unsigned ms, const std::atomic<bool>& stop) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stop.load()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(5)));
  }
  return false;
}

}  // namespace

std::vector<_SnapShot> ParseRecords(const std::vector<BYTE>& block, int* leftover) {
  std::vector<_SnapShot> out;
  std::size_t at = 0;
  // Only whole records are parsed. A block of two records and 7 more bytes gives two entries and a
  // leftover of 7, and an empty block gives none.
  for (; at + kRecordBytes <= block.size(); at += kRecordBytes) {
    _SnapShot s;
    // A record is a two-byte count followed by the first and then the latest snapshot.
    s.count = Be16(block.data() + at);
    s.first = ParseSnap(block.data() + at + 2);
    s.latest = ParseSnap(block.data() + at + 2 + kSnapBytes);
    out.push_back(s);
  }
  if (leftover) *leftover = static_cast<int>(block.size() - at);
  return out;
}

// The cells stand in the order of RecordTitles, so a change here needs the same change there.
// Temperatures carry an offset of 50: a raw 20 is shown as -30. The two empty cells at the end
// bring the row to fourteen, one for each title.
QStringList RowTexts(const QString& label, const _SnapData& d) {
  QStringList t;
  t << label << QString::number(d.faultCode) << Scaled(d.setFrequency, 100, 2) << Scaled(d.feedbackFrequency, 100, 2)
    << Scaled(d.setTorque, 10, 1) << Scaled(d.feedbackTorque, 10, 1) << Scaled(d.busVoltage, 10, 1)
    << Scaled(d.busCurrent, 10, 1) << QString::number(static_cast<int>(d.driveTemperature) - 50)
    << QString::number(static_cast<int>(d.motorTemperature) - 50) << QString::number(d.outputVoltage)
    << Scaled(d.outputCurrent, 10, 1) << QString() << QString();
  return t;
}

std::vector<QStringList> RecordRows(const _SnapShot& shot) {
  const QString total = LanText(54812) + QString::number(shot.count) + LanText(54813);
  return {RowTexts(total + LanText(54814), shot.first), RowTexts(total + LanText(54815), shot.latest)};
}

QStringList OrderRow(const std::vector<BYTE>& block) {
  QStringList row{LanText(54816)};
  for (int k = 0; k < kOrderCodes; ++k) {
    const std::size_t at = static_cast<std::size_t>(2 * k);
    // A block too short for a code shows a dash in its place, so the row keeps its width: four
    // bytes give two codes and then dashes.
    row << (at + 2 <= block.size() ? QString::number(Be16(block.data() + at)) : QStringLiteral("-"));
  }
  return row;
}

// Same label and same number of cells as OrderRow, so a later result overwrites each placeholder.
QStringList EmptyOrderRow() {
  QStringList row{LanText(54816)};
  for (int k = 0; k < kOrderCodes; ++k) row << LanText(54817);
  return row;
}

QStringList RecordTitles() {
  return {LanText(54818), LanText(54819), LanText(54820), LanText(54821), LanText(54822),
          LanText(54823), LanText(54824), LanText(54825), LanText(54826), LanText(54827),
          LanText(54828), LanText(54829), LanText(54830), LanText(54849)};
}

// The first title is a blank above the label column. ExportWorkbook leaves it out with mid(1) and
// starts in the second column instead.
QStringList OrderTitles() {
  return {QStringLiteral(" "), LanText(54831), LanText(54832), LanText(54833), LanText(54834), LanText(54835),
          LanText(54836),      LanText(54837), LanText(54838), LanText(54839), LanText(54840)};
}

tagBlockRead ReadBlock(CDataSrvBase* srv, int module, int buffer, const std::atomic<bool>& stop,
                       const tagReadTimings& timings) {
  tagBlockRead res;
  if (!srv) return res;
  BYTE frame[1024] = {};
  int r = srv->ReadModuleUnRealData(module, frame, static_cast<unsigned short>(buffer), 0, timings.requestMs, true);
  while (r == kNotReady) {
    // The first answer counts too, so with twelve tries the module is asked twelve times in all,
    // and there is no pause after the last one.
    ++res.notReadyAnswers;
    res.log << LanText(54841).arg(buffer);
    if (res.notReadyAnswers >= timings.notReadyTries) {
      res.status = ReadStatus::NotReady;
      return res;
    }
    if (!SleepUnlessStopped(timings.notReadyPauseMs, stop)) {
      res.status = ReadStatus::Stopped;
      return res;
    }
    r = srv->ReadModuleUnRealData(module, frame, static_cast<unsigned short>(buffer), 0, timings.requestMs, true);
  }
  // Fewer than four bytes cannot hold the length, and a negative result lands here as well. The
  // status then stays as tagBlockRead sets it up.
  if (r < 4) {
    res.log << LanText(54842).arg(buffer);
    return res;
  }
  // Each byte is widened to unsigned before a large shift, as a first byte of 0x80 or more would
  // not fit a signed int. The bytes 00 00 04 E2 give 1250.
  res.length = (static_cast<std::uint32_t>(frame[0]) << 24) | (static_cast<std::uint32_t>(frame[1]) << 16) |
               (static_cast<std::uint32_t>(frame[2]) << 8) | frame[3];
  res.log << LanText(54843).arg(buffer).arg(res.length);
  if (res.length == 0) {
    res.status = ReadStatus::Empty;
    return res;
  }
  // Checked before any data frame is asked for, so an absurd length does not start a long read.
  if (res.length > kMaxBlockBytes) {
    res.status = ReadStatus::TooLong;
    return res;
  }
  // The data frames, until the length is there or the module has no more.
  for (unsigned f = 1; res.bytes.size() < res.length; f = f == 65535 ? 1 : f + 1) {
    if (stop.load()) {
      res.status = ReadStatus::Stopped;
      return res;
    }
    // Frame numbers go out as 16 bits. After 65535 the loop goes back to 1, because 0 would ask
    // for the length again.
    r = srv->ReadModuleUnRealData(module, frame, static_cast<unsigned short>(buffer), static_cast<unsigned short>(f),
                                  timings.requestMs, true);
    // The bytes gathered so far stay in the result, so the caller can still show the whole records
    // among them.
    if (r < 0) {
      res.log << LanText(54844).arg(buffer).arg(f);
      res.status = ReadStatus::ReadError;
      return res;
    }
    // A module with no more data ends the loop early. The status is still Ok, with fewer bytes
    // than announced.
    if (r == 0) break;
    // The last frame may hold more than is still wanted: with a length of 1250 and 1000 bytes
    // already there, only 250 are taken.
    const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(r), res.length - res.bytes.size());
    res.bytes.insert(res.bytes.end(), frame, frame + take);
  }
  res.status = ReadStatus::Ok;
  return res;
}

bool ExportWorkbook(const QString& path, const QString& moduleText, const std::vector<QStringList>& recordRows,
                    const QStringList& orderRow, QString* savedPath, QString* error) {
  CExcelAutomation xl(LanText(54845));
  if (!xl.StartExcel()) {
    if (error) *error = LanText(54845);
    return false;
  }
  xl.AddSheet(LanText(54846));
  tagExcelFont title;
  title.size = 20;
  title.colour = 0xE68240;
  title.bold = 1;
  title.shadow = 1;
  tagExcelFont header;
  header.size = 12;
  header.bold = 1;
  header.shadow = 1;
  const int centred = CExcelAutomation::PackAlignment(CExcelAutomation::kCentre, CExcelAutomation::kCentre);
  const QString text = CExcelAutomation::GetTextNumberFormat();
  // The line style sits in the low 16 bits and the weight in the high 16.
  const int thin = CExcelAutomation::kLineContinuous | (CExcelAutomation::kWeightThin << 16);
  // SetCellText counts from the selected range, so the range has to be selected first, and cell 1,
  // 1 is the range's own top left corner.
  auto titleRange = [&](const QString& first, const QString& last, const QString& caption) {
    xl.SelectRange(first, last);
    xl.MergeRange(1);
    xl.SetRangeAlignment(centred);
    xl.SetNumberFormat(text);
    xl.SetRangeFont(title);
    xl.SetCellText(caption, 1, 1);
  };
  auto headerRange = [&](const QString& first, const QString& last, const QStringList& titles, int firstColumn) {
    xl.SelectRange(first, last);
    xl.SetRangeAlignment(centred);
    xl.SetNumberFormat(text);
    xl.SetRangeFont(header);
    for (int index :
         {CExcelAutomation::kEdgeBottom, CExcelAutomation::kEdgeLeft, CExcelAutomation::kEdgeRight,
          CExcelAutomation::kEdgeTop, CExcelAutomation::kInsideHorizontal, CExcelAutomation::kInsideVertical})
      xl.SetRangeBorder(index, thin, 0);
    for (int c = 0; c < titles.size(); ++c) xl.SetCellText(titles[c], 1, firstColumn + c);
  };
  titleRange("A1", "L1", moduleText + LanText(54847));
  headerRange("A2", "N2", RecordTitles(), 1);
  const int n = static_cast<int>(recordRows.size());
  for (int i = 0; i < n; ++i) {
    // Rows 1 and 2 hold the title and the headings, so record row 0 goes to sheet row 3.
    const QString row = QString::number(i + 3);
    xl.SelectRange("A" + row, "N" + row);
    for (int c = 0; c < kRecordColumns && c < recordRows[i].size(); ++c) xl.SetCellText(recordRows[i][c], 1, c + 1);
  }
  // Two blank rows part the tables. With 50 record rows, the records end in row 52, the second
  // title is in row 55, its headings in 56 and the codes in 57.
  const int p = n + 5;
  titleRange("A" + QString::number(p), "K" + QString::number(p), moduleText + LanText(54848));
  headerRange("A" + QString::number(p + 1), "K" + QString::number(p + 1), OrderTitles().mid(1), 2);
  xl.SelectRange("A" + QString::number(p + 2), "L" + QString::number(p + 2));
  for (int c = 0; c < kOrderColumns && c < orderRow.size(); ++c) xl.SetCellText(orderRow[c], 1, c + 1);
  QString why;
  if (!xl.SaveAs(path, &why)) {
    if (error) *error = why;
    return false;
  }
  // The saved path can differ from the one asked for, for instance in its extension, so it is
  // reported back.
  if (savedPath) *savedPath = xl.SavedPath();
  return true;
}

}  // namespace kelqlog
