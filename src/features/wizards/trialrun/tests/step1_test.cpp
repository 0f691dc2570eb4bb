// Step 1 of the servo wizard: starting values from the factory defaults, from
// the drive (offline here; the upload is the end-to-end test's) and from
// parameter files.
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextStream>

#include "sheetbridge/devicerwinfo.h"
#include "sheetbridge/msexcelhelper.h"
#include "win/codepage.h"
#include "wizardfixture.h"

using namespace wizardtest;
using namespace trialrun;

namespace {

// Drives the first page of the servo wizard through its three radio buttons and checks what lands
// in the codes' pending values. Each test plants marker values, makes a choice, then compares the
// pending values and, in some tests, the numbers of the message boxes shown. The file choice gets
// its path from Dialogs().open, which the tests replace with a lambda. That hook outlives a single
// test, so SetUp must save it before a test replaces it and TearDown puts it back.
class Step1Test : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    OpenServo();
    page = StepPage<CSiFuTiaoShiStep_1>(0);
    ASSERT_NE(page, nullptr);
    savedOpen = Dialogs().open;
  }
  void TearDown() override {
    Dialogs().open = savedOpen;
    WizardTest::TearDown();
  }
  QRadioButton* Radio(int id) const { return dynamic_cast<QRadioButton*>(Item(page, id)); }
  // A click on a choice, as the user makes it.
  static void Choose(QRadioButton* r) {
    // click() reports a click even on a button that is already checked, which the repeated choice
    // of the defaults relies on. Pump() then delivers what the click posted.
    r->click();
    Pump();
  }
  // A parameter CSV file of the servo with these code lines (number, value).
  QString Csv(const QString& name, const std::vector<std::pair<QString, QString>>& codes) const {
    QStringList lines = {"Sign,Time",
                         "Quorvane,2026-01-01 00:00:00",
                         "Equipment",
                         "Elehydraulic_ProductLine",
                         "DeviceModel,DeviceName,DeviceVersion",
                         "QS7,QS7_1,1.0",
                         "ModuleModel,ModuleAdd,ModuleName,ModuleVersion",
                         "QS7,0,,1.0",
                         "ModuleType",
                         "",
                         "Number,Name,Value,Default,Range,Change,Attribute"};
    // Fills the seven columns of the header above, so {"H02-00", "2"} becomes
    // "H02-00,name,2,0,,,".
    for (const auto& [number, value] : codes) lines << number + ",name," + value + ",0,,,";
    const QString path = dir.filePath(name);
    QFile f(path);
    // EXPECT, because ASSERT returns without a value and cannot stand in a function that returns a
    // QString.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is opened without the Text flag, so the CRLFs reach the disk as written. The QFile
    // closes on return, and the page can then read the whole content.
    f.write(win::UnicodeToAnsi(lines.join("\r\n") + "\r\n"));
    return path;
  }
  void ChooseFile(const QString& path) {
    // The path is captured by value: the lambda is called after this function's argument may be
    // gone.
    Dialogs().open = [path](const QString&, const QString&, const QString&) { return path; };
    Radio(CSiFuTiaoShiStep_1::kFromFile)->setChecked(false);
    Choose(Radio(CSiFuTiaoShiStep_1::kFromFile));
  }

  CSiFuTiaoShiStep_1* page = nullptr;
  QTemporaryDir dir;
  std::function<QString(const QString&, const QString&, const QString&)> savedOpen;
};

TEST_F(Step1Test, TheFactoryDefaultsBecomePendingForTheCodesTheUserMaySee) {
  EXPECT_TRUE(Radio(CSiFuTiaoShiStep_1::kFromDefaults)->isChecked()) << "checked, nothing applied yet";
  // 17 differs from the default 0 expected below, so a default that was not applied would show.
  SetPending("H03-50", 17);
  SetPending("H00-10", 17);  // above the user's level
  Radio(CSiFuTiaoShiStep_1::kFromDrive)->setChecked(true);
  Choose(Radio(CSiFuTiaoShiStep_1::kFromDefaults));
  EXPECT_EQ(Pending("H03-50"), 0u);
  EXPECT_EQ(Pending("H02-00"), 1u);
  EXPECT_EQ(Pending("H00-10"), 17u) << "level 2: not for this user";
  // The button is already checked here, so the 200 can only return if the page acts on the click
  // and not on a change of state.
  SetPending("H06-03", 0);
  Choose(Radio(CSiFuTiaoShiStep_1::kFromDefaults));  // again: the same again
  EXPECT_EQ(Pending("H06-03"), 200u);
  // Checking kFromDrive from code must not count as a choice: a click on it with the drive offline
  // would show box 350.
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(Step1Test, FromAnOfflineDriveNothingChanges) {
  SetPending("H02-09", 17);
  // Current 99 and pending 17 differ, so copying the unread current value would show as 99.
  Code("H02-09")->SetCurValue(99);
  Radio(CSiFuTiaoShiStep_1::kFromDefaults)->setChecked(true);
  Choose(Radio(CSiFuTiaoShiStep_1::kFromDrive));
  EXPECT_EQ(Boxes(), std::vector<int>{350});
  EXPECT_EQ(Pending("H02-09"), 17u) << "unread values never pass as the drive's";
  // The upload's end: the values read become pending; other answers do nothing.
  EXPECT_EQ(SendMessage(HWND(page), WM_FASTDEBUG_OPER, 4, 0), -1);
  EXPECT_EQ(Pending("H02-09"), 17u);
  EXPECT_EQ(SendMessage(HWND(page), WM_FASTDEBUG_OPER, 1, 0), 0);
  EXPECT_EQ(Pending("H02-09"), 99u);
}

TEST_F(Step1Test, AnImportedFileSetsTheCodesOfTheImportSet) {
  ASSERT_EQ(ImportCodeSet().size(), 221u);
  EXPECT_FALSE(ImportCodeSet().count("H11-13")) << "the low half of a displacement is no code";
  // 7 is the marker for "untouched": the refused and skipped codes must still hold it after the
  // import.
  for (const char* n : {"H02-00", "H03-51", "H03-50", "H11-12", "H06-03", "H06-07", "H08-00", "H05-15", "H05-51"})
    SetPending(n, 7);
  const QString path = Csv("servo.csv", {{"H02-00", "2"},
                                         {"H03-51", "0.29"},     // two decimals: 29, not 28
                                         {"H03-50", "-2"},       // signed 16 bits
                                         {"H11-12", "-100000"},  // signed 32 bits: no 0x10000
                                         {"H06-03", "7000"},     // outside -6000..6000
                                         {"H06-07", "abc"},      // not a number
                                         {"H08-00", "5"},        // not in the import set
                                         {"H05-15", "1"},        // takes effect after a power cycle: the notice
                                         {"H05-51", "9"}});      // above the user's level
  ChooseFile(path);
  EXPECT_EQ(Pending("H02-00"), 2u);
  // 0.29 * 100 is slightly below 29 in binary floating point, so cutting off the fraction would
  // give 28; the value has to be rounded.
  EXPECT_EQ(Pending("H03-51"), 29u);
  // -2 in 16 bits is 65536 - 2 = 65534, or 0xFFFE, with the upper half of the unsigned left clear.
  EXPECT_EQ(Pending("H03-50"), 0xFFFEu);
  EXPECT_EQ(Pending("H11-12"), static_cast<unsigned>(-100000));
  EXPECT_EQ(Pending("H06-03"), 7u) << "refused: never stored as some other value";
  EXPECT_EQ(Pending("H06-07"), 7u) << "refused, not taken as 0";
  EXPECT_EQ(Pending("H08-00"), 7u);
  EXPECT_EQ(Pending("H05-15"), 1u);
  EXPECT_EQ(Pending("H05-51"), 7u);
  // The order counts: the list of refused values is read from the second box below.
  EXPECT_EQ(Boxes(), (std::vector<int>{145, 41801}));
  const QString refused = CMessageBoxService::Instance()->Shown()[1].text;
  EXPECT_TRUE(refused.contains("H06-03 = 7000")) << refused.toStdString();
  EXPECT_TRUE(refused.contains("H06-07 = abc")) << refused.toStdString();
  // A code outside the import set is passed over silently; only values refused for their content
  // are named.
  EXPECT_FALSE(refused.contains("H08-00"));
}

TEST_F(Step1Test, HexadecimalCodesAndNamesInCapitals) {
  CFunCode* code = Code("H02-09");
  // Changing the code's definition stays within this test, since TearDown drops the project and
  // the next test loads the sample again.
  code->radixKind = 2;  // as a hexadecimal code
  code->maximum = 0xFFFF;
  SetPending("H02-09", 0);
  ChooseFile(Csv("SERVO.CSV", {{"H02-09", "1F"}}));
  // 0x1F = 16 + 15 = 31. The capital .CSV extension is accepted as well.
  EXPECT_EQ(Pending("H02-09"), 31u);
  code->radixKind = 1;
  SetPending("H02-00", 7);
  ChooseFile(Csv("servo.txt", {{"H02-00", "2"}}));
  EXPECT_EQ(Pending("H02-00"), 7u) << "not a parameter file";
  // An empty path is how the dialog reports a cancel.
  Dialogs().open = [](const QString&, const QString&, const QString&) { return QString(); };
  Radio(CSiFuTiaoShiStep_1::kFromFile)->setChecked(false);
  Choose(Radio(CSiFuTiaoShiStep_1::kFromFile));
  EXPECT_EQ(Pending("H02-00"), 7u) << "cancelled";
  EXPECT_TRUE(Radio(CSiFuTiaoShiStep_1::kFromFile)->isChecked());
}

// A workbook the parameter exchange wrote imports back unchanged.
TEST_F(Step1Test, AnExportedWorkbookImportsBackUnchanged) {
  std::vector<CFunCode*> codes;
  const std::set<QString>& set = ImportCodeSet();
  unsigned n = 0;
  for (const QString& number : set) {
    CFunCode* c = Code(number);
    // Codes above the user's level are left out because the import would not set them, and the
    // comparison at the end would fail.
    if (!c || c->accessLevel > 0) continue;
    // Computed in 64 bits, as the span of a full 32-bit range does not fit an int.
    const long long span = static_cast<long long>(c->maximum) - c->minimum;
    // Spreads small offsets from the minimum and keeps them in range, or the import would refuse
    // them. With -6000..6000 and n = 9 the offset is 9 % 7 = 2, giving -5998; with 0..1 and n = 5
    // it is 5 % 2 = 1.
    const long long v = c->minimum + static_cast<long long>(n++ % 7) % (span + 1);
    c->SetCurValue(c->SignToUnsign(static_cast<int>(v)));
    codes.push_back(c);
  }
  // Guards against a comparison that passes because the loop skipped nearly all codes.
  ASSERT_GT(codes.size(), 200u);
  _DeviceRWInfo rw;
  rw.strFilePath = dir.filePath("servo.xls");  // written as .xlsx
  rw.strDeviceName = kServo;
  _DeviceModel model;
  Logic()->GetIDeviceInterface()->CreateIGetDeviceInfo(kServo)->GetDeviceModel(model, kServo, -1);
  CMSExcelHelper excel;
  ASSERT_EQ(excel.WriteIntegrationDataToExcel(rw, model, &codes, true), 0);
  // Flipping the lowest bit makes each pending value differ from the exported one (4 becomes 5, 5
  // becomes 4), so equality afterwards can only come from the import.
  for (CFunCode* c : codes) c->SetAmendValue(c->GetCurValue() ^ 1u);
  ChooseFile(dir.filePath("servo.xlsx"));
  for (CFunCode* c : codes) EXPECT_EQ(c->GetAmendValue(), c->GetCurValue()) << c->number.toStdString();
}

}  // namespace
