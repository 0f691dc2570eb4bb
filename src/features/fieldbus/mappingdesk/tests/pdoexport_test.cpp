// The mapping page's workbook export as an independent reader (openpyxl)
// sees the file: the header, one block per drive at rows 8-15, 17-24 ...,
// the totals row, PLC Q and I addresses counted by width, merged ranges,
// column widths and fonts; online runs that stop at the first offline drive.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>

#include "fakedeviceinfo.h"
#include "mappingdesk/pdoexcelexport.h"
#include "mappingdesk/pdomodel.h"
#include "officetestfiles.h"
#include "paramcatalog/funcode.h"
#include "pdotestbus.h"
#include "winui/msgbox.h"

namespace {

using pdotest::FakeModule;

// The tests export a mapping plan held in a CPDOModel through CPDOExcelExport, then read the
// written workbook back with a separate Python reader that returns it as JSON, so the exporter's
// own code never judges its output. A test calls Attach first, because Choose picks codes from the
// lists a slot has, then MapTwoDrives, Export and finally Sheet on the exporter's WrittenPath.
// Block k of the sheet, counted from 0, starts at row 8 + 9k, and the totals stand where the next
// block would start.
class PdoExport : public ::testing::Test {
 protected:
  void SetUp() override {
    pdotest::InstallLanguages();
    // The message box service is one shared instance, so it is reset before each test switches it
    // to scripted mode.
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
  }
  // Puts three inverters at bus addresses 1 to 3, online only where the address is listed; an
  // empty list leaves them all offline. It appends to the device's modules, so it is meant to run
  // once per test.
  void Attach(std::initializer_list<unsigned> onlineAddresses) {
    for (unsigned a = 1; a <= 3; ++a) {
      FakeModule m;
      m.id = static_cast<int>(a);
      m.address = a;
      m.type = "Inverter";
      for (unsigned o : onlineAddresses) m.online = m.online || o == a;
      device.modules.push_back(m);
    }
    model.SetDevice("TQ470_1", &device);
    model.ResetDriveKinds();
    model.UpdateOnlineStates();
    model.UpdateDriveKinds();
  }
  // SetEntry works on the selected slot and takes a position in the list, not a code number, hence
  // the selection and the search. The slot chosen last stays selected afterwards.
  void Choose(int slot, int group, int row, const char* number) {
    model.selectedSlot = slot;
    const std::vector<CFunCode*>& list = *model.drives[static_cast<std::size_t>(slot)].List(group);
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i]->number == number) {
        ASSERT_TRUE(model.SetEntry(group, row, static_cast<int>(i))) << number;
        return;
      }
    }
    FAIL() << number << " is not in the list";
  }
  // Drive 1: receive H0E-12, H0E-14 (32 bits), H0E-10 in PDO 1; transmit
  // H0F-02 (32 bits) in PDO 1 and H0F-04 in PDO 2. Drive 2: H0E-12 and H0F-00.
  void MapTwoDrives() {
    Choose(0, 0, 0, "H0E-12");
    Choose(0, 0, 1, "H0E-14");
    Choose(0, 0, 2, "H0E-10");
    Choose(0, 2, 0, "H0F-02");
    Choose(0, 3, 0, "H0F-04");
    Choose(1, 0, 0, "H0E-12");
    Choose(1, 2, 0, "H0F-00");
  }
  QJsonObject Sheet(const QString& path) {
    QString error;
    const QJsonObject book = officetest::ReadWithIndependentReader("read_xlsx_styles.py", path, &error);
    // ASSERT macros need a function returning void, so this helper can only use EXPECT and carries
    // on after a failure.
    EXPECT_FALSE(book.isEmpty()) << error.toStdString();
    EXPECT_EQ(book["sheets"].toArray().size(), 1);
    return book["sheets"].toArray()[0].toObject();
  }
  static QSet<QString> Merges(const QJsonObject& sheet) {
    QSet<QString> out;
    for (const QJsonValue& v : sheet["merges"].toArray()) out.insert(v.toString());
    return out;
  }
  static QSet<QString> BlockMerges(int r) {
    // For example ('B', 12, 15) gives "B12:B15"; the column letter fills both places of %1.
    const auto range = [](char c, int a, int b) { return QStringLiteral("%1%2:%1%3").arg(c).arg(a).arg(b); };
    return {range('A', r, r + 7),     range('B', r, r + 3), range('B', r + 4, r + 7), range('C', r, r + 3),
            range('C', r + 4, r + 7), range('E', r, r + 7), range('L', r, r + 7)};
  }

  QTemporaryDir dir;
  // Members are destroyed from the last to the first: the exporter goes before the model it points
  // to, and the model before the device whose address Attach gave it.
  pdotest::FakeDeviceInfo device;
  CPDOModel model;
  CPDOExcelExport exporter{&model};
};

TEST_F(PdoExport, TwoOnlineDrivesGiveTheHeaderTwoBlocksAndTheTotals) {
  Attach({1, 2});
  MapTwoDrives();
  model.plcQBase = 100;
  QString error;
  ASSERT_EQ(exporter.Export(true, dir.filePath("plan.xls"), &error), 1) << error.toStdString();
  EXPECT_EQ(exporter.WrittenPath(), dir.filePath("plan.xlsx"));
  const QJsonObject sheet = Sheet(exporter.WrittenPath());
  EXPECT_EQ(sheet["name"].toString(), "Online drives");
  const QJsonObject cells = sheet["cells"].toObject();
  const auto text = [&cells](const char* cell) { return cells[cell].toString(); };
  const auto number = [&cells](const char* cell) {
    // A count stored as text would look right in the sheet but is no number, so the cell's type is
    // checked before its value.
    EXPECT_TRUE(cells[cell].isDouble()) << cell;
    return cells[cell].toInt(-1);
  };

  // Header.
  EXPECT_EQ(text("A1"), "Drives");
  EXPECT_EQ(text("B1"), "Drives with consecutive addresses");
  EXPECT_EQ(number("A2"), 2);
  EXPECT_EQ(number("B2"), 2);
  EXPECT_EQ(text("A4"), "Station");
  EXPECT_EQ(text("B4"), "Parameter");
  EXPECT_EQ(text("C4"), "Value");
  EXPECT_EQ(text("J4"), "PLC Q address");
  EXPECT_EQ(text("Q4"), "PLC I address");
  EXPECT_EQ(text("B6"), "The number of devices");
  EXPECT_EQ(number("C6"), 2);

  // Drive 1 at rows 8 to 15.
  EXPECT_EQ(text("A8"), "Station1");
  EXPECT_EQ(text("B8"), "NO.1 IN (words)");
  EXPECT_EQ(text("B12"), "NO.1 OUT (words)");
  // The sides are named from the PLC: what the drive transmits (H0F-02, H0F-04) is IN, its three
  // receive codes are OUT.
  EXPECT_EQ(number("C8"), 2) << "entries on the IN side";
  EXPECT_EQ(number("C12"), 3) << "and on the OUT side";
  EXPECT_EQ(text("E8"), "OUT");
  EXPECT_EQ(text("L8"), "IN");
  const char* outLabels[] = {"F8", "F9", "F10", "F11", "F12", "F13", "F14", "F15"};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(text(outLabels[k]), QStringLiteral("OUT %1").arg(k + 1));
  EXPECT_EQ(text("M15"), "IN 8");
  EXPECT_EQ(text("G8"), "H0E-12");
  EXPECT_EQ(text("H8"), "H1D-00 : 0x200E");
  EXPECT_EQ(text("I8"), "H1D-01 : 0x1310");
  EXPECT_EQ(number("J8"), 100);
  EXPECT_EQ(text("G9"), "H0E-14");
  EXPECT_EQ(text("H9"), "H1D-02 : 0x200E");
  // Entry n uses parameters 2n and 2n + 1, here 02 and 03. The length byte of word 2 is 0x10
  // although the code has 32 bits, so the next address has to follow from the code's width: 102 +
  // 4 = 106.
  EXPECT_EQ(text("I9"), "H1D-03 : 0x1510");
  EXPECT_EQ(number("J9"), 102);
  EXPECT_EQ(text("I10"), "H1D-05 : 0x1110");
  EXPECT_EQ(number("J10"), 106) << "after a 32-bit code";
  EXPECT_EQ(text("G11"), "NULL");
  EXPECT_FALSE(cells.contains("H11"));
  EXPECT_FALSE(cells.contains("J11"));
  EXPECT_EQ(text("N8"), "H0F-02");
  EXPECT_EQ(text("O8"), "H1E-00 : 0x200F");
  EXPECT_EQ(text("P8"), "H1E-01 : 0x0310");
  EXPECT_EQ(number("Q8"), 0);
  // Transmit PDO 2 begins at the fifth row of the block and at parameter 08, whether or not PDO 1
  // is full. The three empty rows between use no addresses, so Q12 is 0 + 4.
  EXPECT_EQ(text("N12"), "H0F-04");
  EXPECT_EQ(text("O12"), "H1E-08 : 0x200F");
  EXPECT_EQ(number("Q12"), 4);
  EXPECT_FALSE(cells.contains("D8"));
  EXPECT_FALSE(cells.contains("K8"));

  // Drive 2 at rows 17 to 24 continues the addresses.
  EXPECT_FALSE(cells.contains("A16"));
  EXPECT_EQ(text("A17"), "Station2");
  EXPECT_EQ(number("J17"), 108);
  EXPECT_EQ(number("Q17"), 6);
  EXPECT_EQ(number("C17"), 1);
  EXPECT_EQ(number("C21"), 1);

  // Totals.
  EXPECT_EQ(text("J26"), "OUT: 4");
  EXPECT_EQ(text("Q26"), "IN: 3");

  // Merged ranges, widths, fonts, alignment and formats.
  EXPECT_EQ(Merges(sheet), BlockMerges(8) | BlockMerges(17));
  const QJsonObject widths = sheet["widths"].toObject();
  const char* columns = "ABCDEFGHIJKLMNOPQ";
  const int pixels[] = {95, 190, 44, 40, 40, 55, 55, 115, 115, 80, 40, 40, 55, 55, 115, 115, 80};
  for (int c = 0; c < 17; ++c) {
    // Column A: 95 / 8.08 = 11.76 characters, expected in the file as 11.76 + 0.71 = 12.47, give
    // or take 0.14.
    const double chars = pixels[c] / 8.08;
    EXPECT_NEAR(widths[QString(QChar(columns[c]))].toDouble(), chars + 5.0 / 7, 1.0 / 7) << columns[c];
  }
  const QJsonObject styles = sheet["styles"].toObject();
  for (const char* cell : {"A1", "Q1", "A4", "J4", "J26"}) {
    SCOPED_TRACE(cell);
    const QJsonArray font = styles[cell].toObject()["font"].toArray();
    EXPECT_EQ(font[0].toString(), "宋体");
    EXPECT_EQ(font[1].toDouble(), 12.0);
    EXPECT_TRUE(font[2].toBool());
    EXPECT_TRUE(font[4].toBool()) << "shadow";
    EXPECT_EQ(styles[cell].toObject()["h"].toString(), "center");
  }
  // "@" is the text format; the count below it stays General so that it remains a number.
  EXPECT_EQ(styles["A1"].toObject()["format"].toString(), "@");
  EXPECT_EQ(styles["A2"].toObject()["format"].toString(), "General");
  for (const char* cell : {"A8", "B12", "G8", "J8", "Q17"}) {
    EXPECT_EQ(styles[cell].toObject()["h"].toString(), "center") << cell;
    EXPECT_EQ(styles[cell].toObject()["v"].toString(), "center") << cell;
  }
}

TEST_F(PdoExport, TheOnlineRunStopsAtTheFirstOfflineDrive) {
  // Drive 2 is mapped but offline, which ends the run after drive 1 although drive 3 is online.
  // The totals then move up to row 17, where a second block would begin, and count drive 1's three
  // codes only.
  Attach({1, 3});
  MapTwoDrives();
  ASSERT_EQ(exporter.Export(true, dir.filePath("run"), nullptr), 1);
  const QJsonObject cells = Sheet(exporter.WrittenPath())["cells"].toObject();
  EXPECT_EQ(cells["A2"].toInt(), 2) << "drives online";
  EXPECT_EQ(cells["B2"].toInt(), 1) << "exported: the run from address 1";
  EXPECT_EQ(cells["A8"].toString(), "Station1");
  EXPECT_FALSE(cells.contains("A17"));
  EXPECT_EQ(cells["J17"].toString(), "OUT: 3");
}

TEST_F(PdoExport, NoOnlineDriveAtAddressOneWritesNoFile) {
  Attach({2});
  QString error;
  EXPECT_EQ(exporter.Export(true, dir.filePath("none.xls"), &error), 0);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  // The same refusal with no modules at all. The error string still holds the first call's text,
  // so only the result and the folder are checked.
  device.modules.clear();
  model.SetDevice("TQ470_1", &device);
  model.UpdateOnlineStates();
  EXPECT_EQ(exporter.Export(true, dir.filePath("none.xls"), &error), 0);
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(PdoExport, AllDrivesExportTheCountGiven) {
  // With every drive offline the export still writes the slots' entries. A2 now gives the 30 slots
  // and B2 the count asked for; the third block starts at 8 + 2 * 9 = 26 and the totals stand at
  // 35.
  Attach({});
  MapTwoDrives();
  model.exportCount = 3;
  ASSERT_EQ(exporter.Export(false, dir.filePath("all.xls"), nullptr), 1);
  const QJsonObject sheet = Sheet(exporter.WrittenPath());
  EXPECT_EQ(sheet["name"].toString(), "All drives");
  const QJsonObject cells = sheet["cells"].toObject();
  EXPECT_EQ(cells["A2"].toInt(), 30);
  EXPECT_EQ(cells["B2"].toInt(), 3);
  EXPECT_EQ(cells["A26"].toString(), "Station3");
  EXPECT_EQ(cells["G8"].toString(), "H0E-12") << "the configuration the page holds";
  EXPECT_EQ(cells["G26"].toString(), "NULL");
  EXPECT_EQ(cells["J35"].toString(), "OUT: 4");

  model.exportCount = 0;  // 0 exports all 30
  // The path is the one used just before, so this export also has to replace an existing file.
  ASSERT_EQ(exporter.Export(false, dir.filePath("all.xls"), nullptr), 1);
  EXPECT_EQ(Sheet(exporter.WrittenPath())["cells"].toObject()["B2"].toInt(), 30);
}

}  // namespace
