// The fault memory's records and order as the page lists them, and the
// workbook of the two lists read back by an independent reader (openpyxl).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "kelqjournal/faultlog.h"
#include "winui/msgbox.h"

using namespace kelqlog;

namespace {

// Appends v as two bytes, high byte first. A negative value goes in as its two's complement, so
// -75 becomes FF B5, and ParseRecords has to restore the sign.
void Put16(std::vector<BYTE>& b, int v) {
  b.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
  b.push_back(static_cast<BYTE>(v & 0xFF));
}

// A record whose first occurrence carries `base` in its fields.
std::vector<BYTE> Record(int count, int code, int setHz, BYTE driveTemp) {
  std::vector<BYTE> b;
  // The count is stored once, ahead of both occurrences. Each occurrence takes 24 bytes (seven
  // words, two single bytes, four words), so a record is 2 + 2 * 24 = 50 bytes, the size the tests
  // below rely on.
  Put16(b, count);
  for (int occurrence = 0; occurrence < 2; ++occurrence) {
    // The second occurrence gets code + 1, so a test can tell from the code alone which of the two
    // rows it is looking at.
    Put16(b, code + occurrence);
    Put16(b, setHz);
    Put16(b, 5012);
    Put16(b, -75);
    Put16(b, 123);
    Put16(b, 5400);
    Put16(b, 17);
    // The two temperatures are single bytes with an offset of 50: a raw 20 is listed as -30 and a
    // raw 80 as 30, which keeps values below zero in an unsigned byte.
    b.push_back(driveTemp);
    b.push_back(static_cast<BYTE>(80));
    Put16(b, 380);
    Put16(b, -9);
    Put16(b, 0);
    Put16(b, 0);
  }
  return b;
}

}  // namespace

TEST(FaultLog, RecordsDecodeIntoTwoRowsEach) {
  std::vector<BYTE> block = Record(3, 21, -1234, 20);
  const std::vector<BYTE> second = Record(1, 7, 100, 50);
  block.insert(block.end(), second.begin(), second.end());
  // The tail is shorter than one 50-byte record, so it must produce no row and only be reported
  // through leftover.
  block.insert(block.end(), 20, 0xAA);  // 120 bytes: two records and a part
  int leftover = -1;
  const std::vector<_SnapShot> shots = ParseRecords(block, &leftover);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(leftover, 20);
  const std::vector<QStringList> rows = RecordRows(shots[0]);
  ASSERT_EQ(rows.size(), 2u);
  // Scaling differs by column: -1234 and 5012 are hundredths, -75, 123, 5400, 17 and -9 are
  // tenths, and 380 is whole. The two zero words at the end are listed as empty cells, not as "0".
  EXPECT_EQ(rows[0], QStringList({QStringLiteral("(total: 3 times) first"), "21", "-12.34", "50.12", "-7.5", "12.3",
                                  "540.0", "1.7", "-30", "30", "380", "-0.9", "", ""}));
  EXPECT_EQ(rows[1][0], QStringLiteral("(total: 3 times) latest"));
  EXPECT_EQ(rows[1][1], "22");
  // A raw drive temperature of 50 is exactly zero degrees and must be listed as "0", unlike the
  // zero words at the end of a row, which stay empty.
  EXPECT_EQ(RecordRows(shots[1])[0][8], "0");
  EXPECT_TRUE(ParseRecords({}).empty());
  // A block past 1024 bytes keeps every whole record.
  std::vector<BYTE> big;
  // 25 records of 50 bytes make 1250 bytes, so the 1024 mark falls inside the 21st record.
  for (int i = 0; i < 25; ++i) {
    const std::vector<BYTE> r = Record(i + 1, 100 + i, 0, 50);
    big.insert(big.end(), r.begin(), r.end());
  }
  EXPECT_EQ(ParseRecords(big).size(), 25u);
}

// Every measured value's column names its unit: frequencies in Hz, torques
// in per cent of the rated torque, voltages in V, currents in A,
// temperatures in degrees Celsius.
TEST(FaultLog, EveryMeasuredColumnNamesItsUnit) {
  const QStringList titles = RecordTitles();
  ASSERT_EQ(titles.size(), 14);
  const QStringList units = {"(Hz)", "(Hz)", "(%)", "(%)", "(V)", "(A)", "(°C)", "(°C)", "(V)", "(A)"};
  // Columns 0 and 1 (occurrence and code) and the last two, 12 and 13, are left out because they
  // carry no unit; units[0] therefore belongs to column 2.
  for (int c = 2; c <= 11; ++c) EXPECT_TRUE(titles[c].endsWith(units[c - 2])) << titles[c].toStdString();
}

TEST(FaultLog, TheOrderRowShowsWhatTheBlockHolds) {
  std::vector<BYTE> order;
  // 65535 checks that codes are read as unsigned, since a signed word would be listed as -1. The
  // repeated 7 checks that duplicates are kept, each in its own place.
  for (int c : {12, 0, 65535, 7, 7, 1, 2, 3, 4, 5}) Put16(order, c);
  EXPECT_EQ(OrderRow(order),
            QStringList({QStringLiteral("Fault code:"), "12", "0", "65535", "7", "7", "1", "2", "3", "4", "5"}));
  // Six bytes are three codes. Cell 0 is the label, so the third code is in cell 3, and cells 4 to
  // 10 have to be filled with "-" to keep the row at its full width.
  order.resize(6);  // three codes only
  const QStringList shortRow = OrderRow(order);
  EXPECT_EQ(shortRow[3], "65535");
  EXPECT_EQ(shortRow[4], "-");
  EXPECT_EQ(shortRow[10], "-");
  EXPECT_EQ(EmptyOrderRow()[1], QStringLiteral("No fault"));
}

namespace {

// What openpyxl reads of the workbook: one line per fact asked for.
QString ReadBack(const QString& path, int n) {
  // The script takes n to find the order list: title in row 1, header in row 2, n records from row
  // 3, and the order list's title in row p = n + 5. With n = 10 the records fill rows 3 to 12 and
  // the order title is in row 15.
  QProcess python;
  const QString script = QStringLiteral(
      "import openpyxl,sys\n"
      "wb=openpyxl.load_workbook(sys.argv[1]); ws=wb['Fault records']; n=int(sys.argv[2]); p=n+5\n"
      "print('sheets', wb.sheetnames)\n"
      "print('merges', sorted(str(m) for m in ws.merged_cells.ranges))\n"
      "t=ws['A1']; print('title', t.value, t.font.sz, t.font.b, t.font.color.rgb, t.alignment.horizontal, "
      "t.alignment.vertical, t.number_format)\n"
      "h=ws['A2']; print('header', h.value, h.font.sz, h.font.b, h.number_format, h.border.left.style, "
      "h.border.top.style, h.border.bottom.style, h.border.right.style)\n"
      "print('header2', ws['N2'].value, ws['N2'].border.right.style, ws['N2'].border.left.style)\n"
      "print('order', ws.cell(p,1).value, ws.cell(p+1,1).value, ws.cell(p+1,2).value, ws.cell(p+1,11).value, "
      "ws.cell(p+2,1).value, ws.cell(p+2,2).value, ws.cell(p+2,11).value)\n"
      "print('data', ws.cell(3,1).value if n else None, ws.cell(3,3).value if n else None, ws.cell(2+n,2).value if n "
      "else None)\n");
  python.start("/usr/bin/python3", {"-c", script, path, QString::number(n)});
  // A Python that doesn't start or takes over 30 seconds gives an empty text, so the caller's
  // checks fail. Standard error is appended below so that a traceback appears in the failure
  // message.
  if (!python.waitForFinished(30000)) return QString();
  return QString::fromUtf8(python.readAllStandardOutput()) + QString::fromUtf8(python.readAllStandardError());
}

}  // namespace

TEST(FaultLog, TheWorkbookHoldsBothListsWithTheirFormats) {
  CMessageBoxService::Instance()->SetScripted(true);
  QTemporaryDir dir;
  // Zero records is the edge case: the order list must still follow at row 5 with nothing between
  // it and the header. Ten records check that it moves down with them.
  for (int n : {0, 10}) {
    std::vector<QStringList> rows;
    for (int i = 0; i < n; ++i)
      rows.push_back(QStringList({QString("(total: %1 times) first").arg(i), QString::number(100 + i), "-12.34", "1",
                                  "2", "3", "4", "5", "6", "7", "8", "9", "", ""}));
    QStringList order = EmptyOrderRow();
    // Only the newest code is replaced, so the last cell still reads "No fault" and the read-back
    // can check both ends of the order row.
    order[1] = "12";
    QString saved;
    QString error;
    const QString path = dir.filePath(QString("log%1.xls").arg(n));
    ASSERT_TRUE(ExportWorkbook(path, "Inverter_2", rows, order, &saved, &error)) << error.toStdString();
    // The path asked for ends in .xls, but the file is written as .xlsx, and saved reports the
    // name really used.
    EXPECT_EQ(saved, dir.filePath(QString("log%1.xlsx").arg(n)));
    ASSERT_TRUE(QFile::exists(saved));
    const QString read = ReadBack(saved, n);
    const int p = n + 5;
    EXPECT_TRUE(read.contains(QStringLiteral("sheets ['Fault records']"))) << read.toStdString();
    const QString merges = read.section('\n', 1, 1);
    // The second output line is the merge list. A range has no comma in its text, so one comma
    // means exactly two merged ranges: the title of each list.
    EXPECT_TRUE(merges.startsWith("merges [") && merges.count(',') == 1) << read.toStdString();
    EXPECT_TRUE(merges.contains("'A1:L1'") && merges.contains(QString("'A%1:K%1'").arg(p))) << read.toStdString();
    // 0xE68240 is #4082E6.
    EXPECT_TRUE(read.contains(QStringLiteral("title Inverter_2_fault records 20.0 True FF4082E6 center center @")))
        << read.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("header No. 12.0 True @ thin thin thin thin"))) << read.toStdString();
    // The two reserved words of a record are two columns told apart.
    EXPECT_TRUE(read.contains(QStringLiteral("header2 Reserved 2 thin thin"))) << read.toStdString();
    EXPECT_TRUE(
        read.contains(QStringLiteral("order Inverter_2_fault order None Last 10th last Fault code: 12 No fault")))
        << read.toStdString();
    if (n) {
      // The 109 is the code of the last record, 100 + 9, read from row 12; it shows that no row
      // was lost between the first and the last.
      EXPECT_TRUE(read.contains(QStringLiteral("data (total: 0 times) first -12.34 109"))) << read.toStdString();
    }
  }
  // Saved again over itself: replaced.
  QString saved;
  // log0.xlsx is the file the loop saved for n = 0, and the new title "M" proves that its content
  // was replaced. The null error pointer checks that a caller may leave the reason out.
  ASSERT_TRUE(ExportWorkbook(dir.filePath("log0.xlsx"), "M", {}, EmptyOrderRow(), &saved, nullptr));
  EXPECT_TRUE(ReadBack(saved, 0).contains(QStringLiteral("title M_fault records")));
  // A folder that cannot be written: a reason, no file.
  QString error;
  EXPECT_FALSE(ExportWorkbook("/proc/nonexistent/log.xlsx", "M", {}, EmptyOrderRow(), &saved, &error));
  EXPECT_FALSE(error.isEmpty());
}
