// The RZ330 pages against the simulated RZ330 servo: the information the
// drive holds, its ten fault records and their help, the motor parameters
// read, edited, written (through the H0D-04 handshake) and kept in files,
// and the calibrations that always stop the shaft.
#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "drivesim/drivesim.h"
#include "drivesim/rz330drive.h"
#include "drivesim/writelog.h"
#include "ioworker/waitdlg.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "rz330panel/rz330pages.h"
#include "rz330testtimings.h"
#include "simclient.h"
#include "textbank/lanservices.h"
#include "win/paths.h"
#include "winui/ctrlid.h"
#include "winui/dialog.h"
#include "winui/messages.h"
#include "winui/msgbox.h"
#include "zelkcontrols/editlistctrl.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"
#include "zelkcontrols/zelklistctrl.h"

namespace {

constexpr int kPort = 77;
constexpr int kDevice = 7701;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);

QString OutputFile(const char* name) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QDir(ZELK_TEST_OUTPUT_DIR).filePath(QString::fromLatin1(name));
}

std::vector<int> Shown() { return CMessageBoxService::Instance()->ShownTextNumbers(); }

class RZ330E2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(simclient::LoadModel(line, drivesim::kRZ330Definition, drivesim::kServoFamily));
    rz = std::make_unique<drivesim::CRZ330Drive>(line);
    rz->SetCommandMs(30);
    rz->SetCalibrationMs(150);
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    ASSERT_TRUE(line.Start());
    srv = simclient::ConnectedService(kDevice, PRTC_SERVO, simclient::SerialLine(kPort, line));
    ASSERT_NE(srv, nullptr);
    ASSERT_EQ(set.InitFunCode(win::ProgramFolder() + drivesim::kRZ330Definition, "Servo", "", 1, 1, FCLimitAll), 1);
    binding.name = "RZ330_1";
    binding.funCodes = &set;
    binding.dataSrv = srv;
    binding.model = "Elehydraulic_ProductLineRZ330";
    binding.version = "1.0";
    binding.helpFile = win::ProgramFolder() + "device/Elehydraulic_ProductLine/ERRRZ330_ENG.chm";
    timings = RZ330TestTimings();
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    page.resize(1000, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  }
  void TearDown() override {
    info.reset();
    motor.reset();
    CDevExterBusFrame::Instance()->DesDataSrv(kDevice);
    rz.reset();
    line.Stop();
    CSerialPortMap::ClearOverrides();
    CMessageBoxService::Instance()->Reset();
    SetRZ330HelpOpener(nullptr);
  }
  void SetRegister(WORD address, qint64 value) { ASSERT_TRUE(line.Model().SetValue(address, value)); }
  qint64 Register(WORD address) {
    qint64 v = -1;
    line.Model().GetValue(address, v);
    return v;
  }
  std::vector<int> Writes(WORD address) { return rz->Servo().Writes(address); }
  CRZMTDlg* OpenMotorPage() {
    motor = std::make_unique<CRZMtDlgAPI>();
    if (motor->CreateMtWnd(QRect(0, 0, 1000, 700), &page, binding, timings) != 1) return nullptr;
    return motor->MtWnd();
  }
  void Click(QWidget* page, int id) { PostMessage(HWND(page), WM_ZELK_BUTTON_UP, static_cast<WPARAM>(id), 0); }
  bool Idle(CRZMTDlg* p) {
    return simclient::WaitFor([&] {
      QCoreApplication::processEvents();
      return !p->Transferring();
    });
  }

  drivesim::CDriveSim line;
  std::unique_ptr<drivesim::CRZ330Drive> rz;
  CDataSrvBase* srv = nullptr;
  CFunCodeInterface set;
  RZ330Device binding;
  RZ330_TIMINGS timings;
  QWidget page;
  std::unique_ptr<CRZDlgAPI> info;
  std::unique_ptr<CRZMtDlgAPI> motor;
};

}  // namespace

TEST_F(RZ330E2E, TheInformationPageShowsWhatTheDriveHolds) {
  rz->Servo().SetFirmwareVersion(312);  // H01-00 3.12
  SetRegister(0x0101, 45);              // H01-01 4.5
  SetRegister(0x0102, 9021);            // H01-02
  SetRegister(0x0005, 14020);           // H00-05
  SetRegister(0x0004, 17);              // H00-04 1.7
  SetRegister(0x001E, 0x13);            // H00-30
  SetRegister(0x001F, 4194304);
  info = std::make_unique<CRZDlgAPI>();
  ASSERT_EQ(info->CreateParaWnd(QRect(0, 0, 1000, 700), &page, binding, timings), 1);
  CRZBaseParaDlg* p = info->ParaWnd();
  EXPECT_EQ(p->ValueText(0), "Elehydraulic_ProductLineRZ330");
  EXPECT_EQ(p->ValueText(1), "-") << "nothing read yet: no value the set holds is shown as the drive's";
  // The page reads what it shows as it opens, without a press of Refresh.
  ASSERT_TRUE(simclient::WaitFor([&] {
    QCoreApplication::processEvents();
    return p->ValueText(7) == "4194304";
  }));
  EXPECT_EQ(p->ValueText(1), "3.12");
  EXPECT_EQ(p->ValueText(2), "4.5");
  EXPECT_EQ(p->ValueText(3), "9021");
  EXPECT_EQ(p->ValueText(4), "VQTA-20C15EB-A1");
  EXPECT_EQ(p->ValueText(5), "1.7");
  EXPECT_EQ(p->ValueText(6), "0x0013") << "H00-30 in its own radix, as every page shows it";
  EXPECT_EQ(p->ValueText(0), "Elehydraulic_ProductLineRZ330");
  page.grab().save(OutputFile("rz330-info.png"));
  // The drive's version changes; a page opened again shows the new one, not
  // what the set held from the first read.
  rz->Servo().SetFirmwareVersion(123);
  info = std::make_unique<CRZDlgAPI>();
  ASSERT_EQ(info->CreateParaWnd(QRect(0, 0, 1000, 700), &page, binding, timings), 1);
  p = info->ParaWnd();
  EXPECT_NE(p->ValueText(1), "3.12");
  EXPECT_TRUE(simclient::WaitFor([&] {
    QCoreApplication::processEvents();
    return p->ValueText(1) == "1.23";
  })) << p->ValueText(1).toStdString();
  // Refresh on a silent line: the codes it could not read show "-".
  line.Faults().Set(drivesim::SimFault::Silence, -1);
  QTest::mouseClick(info->ParaWnd()->findChild<CZelkButton*>(), Qt::LeftButton);
  EXPECT_TRUE(simclient::WaitFor([&] {
    QCoreApplication::processEvents();
    return p->ValueText(1) == "-";
  })) << p->ValueText(1).toStdString();
  line.Faults().Set(drivesim::SimFault::None, 0);
  // A second facade makes its own page; the first keeps its own.
  CRZDlgAPI other;
  QRect r(1, 1, 1, 1);
  other.GetClientParaWndRect(r);
  EXPECT_TRUE(r.isEmpty());
  other.ShowParaWnd(1);
  EXPECT_EQ(other.IsParaCreate(), 0);
}

TEST_F(RZ330E2E, TenFaultRecordsTheirHelpClearAndReset) {
  for (int r = 0; r < drivesim::kRZ330Records; ++r) {
    drivesim::tagRZ330Record rec;
    rec.words[0] = static_cast<WORD>(r == 0 ? 0x1A33 : 0x0201 + r);
    rec.words[2] = static_cast<WORD>(100 + r);  // time 10.0 + r/10 s
    rec.words[3] = static_cast<WORD>(-150 + r);
    rec.words[6] = static_cast<WORD>(5400 + r);
    rz->SetRecord(r, rec);
  }
  SetRegister(drivesim::kRZ330RecordSelect, 5);
  info = std::make_unique<CRZDlgAPI>();
  ASSERT_EQ(info->CreateErrorWnd(QRect(0, 0, 1000, 700), &page, binding, timings), 1);
  CRZBaseErrorDlg* p = info->ErrorWnd();
  EXPECT_FALSE(p->OpenHelp(0));  // nothing read yet: no code
  ASSERT_TRUE(p->Refresh());
  EXPECT_EQ(p->Cell(0, 0), "a33");
  EXPECT_EQ(p->Cell(0, 1), "10.0");
  EXPECT_EQ(p->Cell(0, 2), "-150");
  EXPECT_EQ(p->Cell(0, 5), "540.0");
  EXPECT_EQ(p->Cell(9, 0), "20a");
  EXPECT_EQ(p->Cell(9, 2), "-141");
  EXPECT_EQ(p->List()->GetItemText(0, 3), "-150rpm");
  EXPECT_EQ(p->List()->GetItemText(9, 0), "10");
  EXPECT_EQ(Register(drivesim::kRZ330RecordSelect), 0);
  page.grab().save(OutputFile("rz330-faults.png"));

  QStringList opened;
  SetRZ330HelpOpener([&](const QString& path) {
    opened << path;
    return true;
  });
  EXPECT_TRUE(p->OpenHelp(0));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(opened[0].endsWith("device/Elehydraulic_ProductLine/ERRRZ330_ENG/Err/a33.html"))
      << opened[0].toStdString();
  EXPECT_TRUE(QFile::exists(opened[0]));
  EXPECT_FALSE(p->OpenHelp(9));  // 20a has no help

  // One click, one write.
  Click(p, CRZBaseErrorDlg::IDC_CLEAR);
  ASSERT_TRUE(simclient::WaitFor([&] { return Writes(drivesim::kRZ330ClearRecords).size() == 1; }));
  QTest::qWait(50);
  EXPECT_EQ(Writes(drivesim::kRZ330ClearRecords), std::vector<int>({2}));
  EXPECT_EQ(rz->Record(0).words[0], 0);
  Click(p, CRZBaseErrorDlg::IDC_RESET);
  ASSERT_TRUE(simclient::WaitFor([&] { return p->Cell(0, 0) == "0"; }));
  EXPECT_EQ(Writes(drivesim::kRZ330Reset), std::vector<int>({1}));

  // A drive that stops answering: the records show "-", not older values.
  line.Faults().Set(drivesim::SimFault::Silence, -1);
  EXPECT_FALSE(p->Refresh());
  EXPECT_EQ(p->Cell(3, 0), "-");
  EXPECT_EQ(p->Cell(3, 2), "-");
  line.Faults().Set(drivesim::SimFault::None, 0);
}

TEST_F(RZ330E2E, MotorParametersReadEditWriteAndFiles) {
  SetRegister(0x000E, 2500);  // H00-14 rated speed (Mt_12)
  SetRegister(0x001E, 0x1A);  // H00-30 (Mt_28)
  SetRegister(0x000B, 480);   // H00-11 rated current, two decimals (Mt_09)
  SetRegister(0x0012, 500);   // H00-18 stator resistance, three decimals (Mt_16)
  CRZMTDlg* p = OpenMotorPage();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->Entries().size(), 31u);
  const int speedRow = p->RowOf("Mt_12");
  const int hexRow = p->RowOf("Mt_28");
  const int polesRow = p->RowOf("Mt_15");
  p->SelectAll(true);
  Click(p, CRZMTDlg::IDC_READ);
  QCoreApplication::sendPostedEvents();  // the posted click is handled
  ASSERT_TRUE(Idle(p));
  EXPECT_EQ(Shown(), std::vector<int>({850}));
  EXPECT_EQ(p->ValueCell(speedRow), "2500");
  EXPECT_EQ(p->ValueCell(hexRow), "0x001A");
  // Values with decimals show them: raw / 10^decimals with that many digits.
  const int currentRow = p->RowOf("Mt_09");
  const int resistanceRow = p->RowOf("Mt_16");
  EXPECT_EQ(p->ValueCell(currentRow), QString::number(480 / 100.0, 'f', 2));
  EXPECT_EQ(p->ValueCell(resistanceRow), QString::number(500 / 1000.0, 'f', 3));
  EXPECT_EQ(p->List()->GetItemText(currentRow, 5), QString::number(1 / 100.0, 'f', 2));
  EXPECT_EQ(p->List()->GetItemText(currentRow, 6), QString::number(65535 / 100.0, 'f', 2));
  EXPECT_EQ(Writes(drivesim::kRZ330Handshake), std::vector<int>({2}));

  // In place: the edit commits a pending value and ticks the row.
  p->SelectAll(false);
  CEditListCtrl* list = p->List();
  ASSERT_TRUE(list->BeginEdit(speedRow, 2));
  list->Edit()->setText("2800");
  SendMessage(HWND(list), WM_EDITLIST_EDIT_DONE, 0, 0);
  EXPECT_EQ(p->ValueCell(speedRow), "2800");
  EXPECT_TRUE(list->GetCheck(speedRow));
  list->SetItemText(polesRow, 2, "7");
  p->SetChecked(polesRow, true);
  // The current typed as shown: 5.25 A reaches the drive as 525, 0.75 ohm as 750.
  ASSERT_TRUE(list->BeginEdit(currentRow, 2));
  list->Edit()->setText("5.25");
  SendMessage(HWND(list), WM_EDITLIST_EDIT_DONE, 0, 0);
  EXPECT_EQ(p->ValueCell(currentRow), "5.25");
  ASSERT_TRUE(list->BeginEdit(resistanceRow, 2));
  list->Edit()->setText("0.75");
  SendMessage(HWND(list), WM_EDITLIST_EDIT_DONE, 0, 0);
  EXPECT_EQ(p->ValueCell(resistanceRow), "0.750");
  // A text that is no value, or a value beyond the limits, is refused and changes nothing.
  for (const char* text : {"5.25A", "655.36"}) {
    ASSERT_TRUE(list->BeginEdit(currentRow, 2));
    list->Edit()->setText(text);
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    SendMessage(HWND(list), WM_EDITLIST_EDIT_DONE, 0, 0);
    EXPECT_EQ(Shown().size(), 1u) << text;
    EXPECT_EQ(p->ValueCell(currentRow), "5.25");
  }
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  Click(p, CRZMTDlg::IDC_WRITE);
  QCoreApplication::sendPostedEvents();  // the posted click is handled
  ASSERT_TRUE(Idle(p));
  EXPECT_EQ(Shown(), std::vector<int>({853}));
  EXPECT_EQ(Register(0x000E), 2800);
  EXPECT_EQ(Register(0x0011), 7);
  EXPECT_EQ(Register(0x000B), static_cast<int>(std::lround(5.25 * 100)));
  EXPECT_EQ(Register(0x0012), static_cast<int>(std::lround(0.75 * 1000)));
  EXPECT_EQ(Writes(drivesim::kRZ330Handshake), std::vector<int>({2, 1}));

  // Saved and opened again: the values come back as pending values.
  const QString file = OutputFile("rz330-motor.csv");
  ASSERT_TRUE(p->SaveFile(file));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray saved = f.readAll();
  EXPECT_TRUE(saved.contains("Mt_12,H00-14,"));
  EXPECT_TRUE(saved.contains("Mt_28,H00-30,"));
  EXPECT_TRUE(saved.contains(",0x01a"));
  list->SetItemText(speedRow, 2, "100");
  ASSERT_TRUE(p->LoadFile(file));
  EXPECT_EQ(p->ValueCell(speedRow), "2800");
  EXPECT_EQ(p->Entries()[speedRow].code->GetAmendValue(), 2800u);
  EXPECT_EQ(p->Entries()[hexRow].code->GetAmendValue(), 0x1Au);
  page.grab().save(OutputFile("rz330-motor.png"));

  // A bad file changes nothing.
  QTemporaryDir dir;
  const QString bad = dir.filePath("bad.csv");
  QFile b(bad);
  ASSERT_TRUE(b.open(QIODevice::WriteOnly));
  b.write(QString::fromUtf8(saved).replace("Mt_12,H00-14,", "Mt_12,H00-14,x,").toUtf8());
  b.close();
  p->Entries()[speedRow].code->SetAmendValue(1234);
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  EXPECT_FALSE(p->LoadFile(bad));
  EXPECT_EQ(Shown(), std::vector<int>({rz330::kTextFileShifted}));
  EXPECT_EQ(p->Entries()[speedRow].code->GetAmendValue(), 1234u);
  // Garbage and files larger than any motor file: refused with their reason.
  const auto writeFile = [&dir](const char* name, const QByteArray& bytes, qint64 size) {
    QFile g(dir.filePath(name));
    EXPECT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(bytes);
    if (size > 0) EXPECT_TRUE(g.resize(size));  // sparse
    return dir.filePath(name);
  };
  QByteArray noise;
  for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 7919 + 13) % 251);
  const struct {
    QString path;
    int text;
  } garbage[] = {
      {writeFile("noise.txt", noise, 0), rz330::kTextFileNoValues},
      {writeFile("utf16.txt",
                 QByteArray("\xFF\xFE", 2) +
                     QByteArray::fromRawData(reinterpret_cast<const char*>(u"H0000 x 14020\r\nMt_12 a b 2800\r\n"), 62),
                 0),
       rz330::kTextFileNoValues},
      {writeFile("oneline.txt", QByteArray(2 * 1024 * 1024, 'a'), 0), rz330::kTextFileTooLarge},
      {writeFile("huge.csv", saved, 63LL * 1024 * 1024), rz330::kTextFileTooLarge},
  };
  for (const auto& g : garbage) {
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    EXPECT_FALSE(p->LoadFile(g.path)) << g.path.toStdString();
    EXPECT_EQ(Shown(), std::vector<int>({g.text})) << g.path.toStdString();
    EXPECT_EQ(p->Entries()[speedRow].code->GetAmendValue(), 1234u);
    EXPECT_EQ(p->ValueCell(speedRow), "2800") << "the shown value stays";
  }
  ASSERT_TRUE(rz->Servo().WriteLog().SaveTo(OutputFile("rz330-drive-writes.log")));
}

TEST_F(RZ330E2E, AFailedWriteCommitsNothing) {
  CRZMTDlg* p = OpenMotorPage();
  ASSERT_NE(p, nullptr);
  const int a = p->RowOf("Mt_12");
  const int b = p->RowOf("Mt_13");
  p->List()->SetItemText(a, 2, "2000");
  p->List()->SetItemText(b, 2, "4000");
  p->SetChecked(a, true);
  p->SetChecked(b, true);
  rz->Servo().RefuseWritesTo(0x000F, drivesim::kServoErrorParameter);  // H00-15
  p->WriteParams();
  ASSERT_TRUE(Idle(p));
  EXPECT_EQ(Shown(), std::vector<int>({42412}));
  EXPECT_EQ(Register(0x000E), 2000);
  EXPECT_TRUE(Writes(drivesim::kRZ330Handshake).empty());
  // A handshake the drive never clears.
  rz->Servo().RefuseWritesTo(0x000F, 0);
  rz->SetFault("h0d04_stuck", true);
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  p->WriteParams();
  ASSERT_TRUE(Idle(p));
  EXPECT_EQ(Shown(), std::vector<int>({852}));
  EXPECT_EQ(Writes(drivesim::kRZ330Handshake), std::vector<int>({1}));
}

// A transfer runs behind the wait dialog: the workbench is disabled, the bar
// moves, and the dialog's cancel button ends a write before the set is
// committed.
TEST_F(RZ330E2E, ATransferRunsBehindTheWaitDialogThatCancelsIt) {
  CRZMTDlg* p = OpenMotorPage();
  ASSERT_NE(p, nullptr);
  CWaitDlg* wait = p->WaitDialog();
  ASSERT_NE(wait, nullptr);
  EXPECT_FALSE(wait->isVisible());
  line.Faults().SetLateMs(20);  // every answer late: a transfer lasts a while
  line.Faults().Set(drivesim::SimFault::LateReply, -1);
  p->SelectAll(true);
  Click(p, CRZMTDlg::IDC_READ);
  ASSERT_TRUE(simclient::WaitFor([&] { return wait->Progress() > 0; }));
  EXPECT_TRUE(wait->isVisible());
  EXPECT_FALSE(page.isEnabled());
  EXPECT_EQ(wait->BaseText(), LanText(972) + ": RZ330_1" + LanText(970));
  ASSERT_TRUE(Idle(p));
  EXPECT_FALSE(wait->isVisible());
  EXPECT_TRUE(page.isEnabled());
  EXPECT_EQ(Shown(), std::vector<int>({850}));

  // A write cancelled after its first row: the handshake is never sent.
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  const int first = p->RowOf("Mt_07");
  ASSERT_EQ(first, 0);
  p->List()->SetItemText(first, 2, "1");
  Click(p, CRZMTDlg::IDC_WRITE);
  ASSERT_TRUE(simclient::WaitFor([&] { return !Writes(0x0009).empty(); }));
  EXPECT_EQ(wait->BaseText(), LanText(972) + ": RZ330_1" + LanText(971));
  ASSERT_TRUE(wait->isVisible());
  wait->OnCancelButton();
  EXPECT_TRUE(page.isEnabled()) << "the cancel gives the workbench back at once";
  ASSERT_TRUE(Idle(p));
  line.Faults().Set(drivesim::SimFault::None, 0);
  EXPECT_EQ(Shown(), std::vector<int>({42501}));
  EXPECT_EQ(Writes(0x0009), std::vector<int>({1}));
  EXPECT_TRUE(Writes(0x0137).empty()) << "the last row (H01-55) was never written";
  EXPECT_EQ(Writes(drivesim::kRZ330Handshake), std::vector<int>({2}));
  EXPECT_FALSE(wait->isVisible());
  // The next transfer runs again.
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  p->SelectAll(false);
  p->SetChecked(first, true);
  p->WriteParams();
  ASSERT_TRUE(Idle(p));
  EXPECT_EQ(Shown(), std::vector<int>({853}));
  EXPECT_EQ(Writes(drivesim::kRZ330Handshake), std::vector<int>({2, 1}));

  // The page closed mid-transfer: its worker is joined, the window given back.
  line.Faults().Set(drivesim::SimFault::LateReply, -1);
  p->SelectAll(true);
  p->ReadParams();
  ASSERT_TRUE(simclient::WaitFor([&] { return wait->Progress() > 0; }));
  EXPECT_FALSE(page.isEnabled());
  motor->DestroyMtWnd();
  EXPECT_TRUE(page.isEnabled());
  line.Faults().Set(drivesim::SimFault::None, 0);
}

TEST_F(RZ330E2E, TheMotorCheckRefusesOtherMotors) {
  CRZMTDlg* p = OpenMotorPage();
  ASSERT_NE(p, nullptr);
  for (int number : {13999, 15000}) {
    SetRegister(0x0000, number);
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    p->ReadParams();
    EXPECT_FALSE(p->Transferring());
    ASSERT_EQ(CMessageBoxService::Instance()->Shown().size(), 1u);
    EXPECT_EQ(CMessageBoxService::Instance()->Shown()[0].text,
              QString::fromUtf8("The motor model has no absolute encoder."));
  }
  EXPECT_TRUE(Writes(drivesim::kRZ330Handshake).empty());
}

TEST_F(RZ330E2E, CalibrationsEndWithTheDrivesResult) {
  CRZMTDlg* p = OpenMotorPage();
  ASSERT_NE(p, nullptr);
  // Electrical angle: the drive clears H0D-03.
  CMtCalibDlg* d = p->OpenCalibration(CMtCalibDlg::Kind::Init);
  ASSERT_NE(d, nullptr);
  d->Start();
  EXPECT_FALSE(d->StartEnabled());
  ASSERT_TRUE(simclient::WaitFor([&] { return !d->Running(); }));
  EXPECT_EQ(d->GetResult(), CMtCalibDlg::Result::Succeeded);
  EXPECT_EQ(d->ResultText(), 862);
  EXPECT_TRUE(d->StartEnabled());
  EXPECT_GT(rz->RunsStarted(), 0);
  page.grab().save(OutputFile("rz330-calibration.png"));
  d->close();
  ASSERT_TRUE(simclient::WaitFor([&] { return p->Calibration() == nullptr; }));
  // A drive that keeps H0D-03: the run ends after its looks and stops the shaft.
  rz->SetFault("init_fail", true);
  rz->SetCalibrationMs(100000);
  d = p->OpenCalibration(CMtCalibDlg::Kind::Init);
  ASSERT_NE(d, nullptr);
  d->Start();
  ASSERT_TRUE(simclient::WaitFor([&] { return !d->Running(); }));
  EXPECT_EQ(d->ResultText(), 863);
  EXPECT_EQ(Writes(drivesim::kRZ330InitCommand), std::vector<int>({1, 1, 0}));
  EXPECT_EQ(Writes(drivesim::kRZ330ServoOn), std::vector<int>({0}));
  ASSERT_TRUE(simclient::WaitFor([&] { return rz->ShaftRpm() == 0.0; }));
  d->close();
  ASSERT_TRUE(simclient::WaitFor([&] { return p->Calibration() == nullptr; }));

  // Encoder calibration: success and failure.
  rz->SetCalibrationMs(20);
  for (bool fail : {false, true}) {
    rz->SetFault("correct_fail", fail);
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    d = p->OpenCalibration(CMtCalibDlg::Kind::Correct);
    ASSERT_NE(d, nullptr);
    QTest::qWait(40);  // the drive's result is there when the progress ends
    d->Start();
    ASSERT_TRUE(simclient::WaitFor([&] { return !d->Running(); }));
    EXPECT_EQ(Shown(), std::vector<int>({fail ? 860 : 859}));
    d->close();
    ASSERT_TRUE(simclient::WaitFor([&] { return p->Calibration() == nullptr; }));
  }
}

TEST_F(RZ330E2E, TheUvBalanceChecksAndMeasures) {
  CRZMTDlg* p = OpenMotorPage();
  ASSERT_NE(p, nullptr);
  rz->SetCalibrationMs(50);
  struct Case {
    qint64 state;
    qint64 function;
    WORD balance;
    int text;
  } cases[] = {
      {0x1000, 0, 29492, 867}, {0x1000, 0, 36044, 867}, {0x1000, 0, 29491, 868}, {0x1000, 0, 36045, 868},
      {0x0000, 0, 32768, 870}, {0x2000, 0, 32768, 871}, {0x3000, 0, 32768, 872}, {0x1000, 1, 32768, 865},
  };
  for (const Case& c : cases) {
    // H30-00 is the servo's state word (bits 13-12), kept by its jog model.
    static const char* const kStates[] = {"not_ready", "ready", "son_terminal", "fault"};
    ASSERT_TRUE(rz->Servo().SetServoState(QString::fromLatin1(kStates[(c.state >> 12) & 3])));
    SetRegister(drivesim::kRZ330Function, c.function);
    rz->SetUvBalance(c.balance);
    CMtCalibDlg* d = p->OpenCalibration(CMtCalibDlg::Kind::UvBalance);
    ASSERT_NE(d, nullptr);
    d->Start();
    ASSERT_TRUE(simclient::WaitFor([&] { return !d->Running(); }));
    EXPECT_EQ(d->ResultText(), c.text) << c.balance << " " << c.state;
    d->close();
    ASSERT_TRUE(simclient::WaitFor([&] { return p->Calibration() == nullptr; }));
  }
}

TEST_F(RZ330E2E, EveryOtherEndingStopsTheShaft) {
  rz->SetCalibrationMs(100000);  // the drive never finishes on its own here
  timings.initStepMs = 50;       // the run lasts while the test ends it
  CRZMTDlg* p = OpenMotorPage();
  ASSERT_NE(p, nullptr);
  auto run = [&](CMtCalibDlg::Kind kind) {
    CMtCalibDlg* d = p->OpenCalibration(kind);
    EXPECT_NE(d, nullptr);
    if (!d) return d;
    if (kind == CMtCalibDlg::Kind::UvBalance) SetRegister(drivesim::kRZ330State, 0x1000);
    d->Start();
    EXPECT_TRUE(simclient::WaitFor([&] { return rz->ShaftRpm() > 30.0; }));
    return d;
  };
  const int before = rz->RunsStopped();
  // The close box.
  CMtCalibDlg* d = run(CMtCalibDlg::Kind::Init);
  d->close();
  ASSERT_TRUE(simclient::WaitFor([&] { return rz->ShaftRpm() == 0.0; }));
  EXPECT_EQ(rz->RunsStopped(), before + 1);
  EXPECT_EQ(Writes(drivesim::kRZ330ServoOn), std::vector<int>({0}));
  ASSERT_TRUE(simclient::WaitFor([&] { return p->Calibration() == nullptr; }));
  // Escape.
  d = run(CMtCalibDlg::Kind::Correct);
  QTest::keyClick(d, Qt::Key_Escape);
  ASSERT_TRUE(simclient::WaitFor([&] { return rz->ShaftRpm() == 0.0; }));
  EXPECT_EQ(Writes(drivesim::kRZ330CorrectCommand).back(), 0);
  ASSERT_TRUE(simclient::WaitFor([&] { return p->Calibration() == nullptr; }));
  // The page's close.
  run(CMtCalibDlg::Kind::UvBalance);
  motor->DestroyMtWnd();
  ASSERT_TRUE(simclient::WaitFor([&] { return rz->ShaftRpm() == 0.0; }));
  EXPECT_EQ(Writes(drivesim::kRZ330UvCommand).back(), 0);
  EXPECT_EQ(Writes(drivesim::kRZ330ServoOn).size(), 3u);
  EXPECT_EQ(rz->RunsStopped(), before + 3);
}

// Read with no row ticked: the message says at once what is missing (tick
// the codes), not only that nothing came; the drive gets no read command
// for nothing.
TEST_F(RZ330E2E, ReadWithNothingTickedSaysToTickTheCodes) {
  CRZMTDlg* p = OpenMotorPage();
  ASSERT_NE(p, nullptr);
  p->SelectAll(false);
  Click(p, CRZMTDlg::IDC_READ);
  QCoreApplication::sendPostedEvents();
  ASSERT_TRUE(Idle(p));
  EXPECT_EQ(Shown(), std::vector<int>({58120}));
  EXPECT_EQ(Writes(drivesim::kRZ330Handshake), std::vector<int>());
}

// Each calibration dialog has its own way out beside the start: its Close
// button, clicked mid-run, stops the shaft as the close box does.
TEST_F(RZ330E2E, TheCalibrationDialogsCloseByTheirOwnButton) {
  rz->SetCalibrationMs(100000);
  timings.initStepMs = 50;
  CRZMTDlg* p = OpenMotorPage();
  ASSERT_NE(p, nullptr);
  const int before = rz->RunsStopped();
  CMtCalibDlg* d = p->OpenCalibration(CMtCalibDlg::Kind::Init);
  ASSERT_NE(d, nullptr);
  QPushButton* close = nullptr;
  for (QPushButton* b : d->findChildren<QPushButton*>())
    if (GetDlgCtrlID(b) == IDC_CANCEL) close = b;
  ASSERT_NE(close, nullptr) << "no Close button";
  EXPECT_TRUE(close->isVisible());
  EXPECT_EQ(close->text(), LanText(58121));
  d->Start();
  ASSERT_TRUE(simclient::WaitFor([&] { return rz->ShaftRpm() > 30.0; }));
  QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
  ASSERT_TRUE(simclient::WaitFor([&] { return rz->ShaftRpm() == 0.0; }));
  EXPECT_EQ(rz->RunsStopped(), before + 1);
  ASSERT_TRUE(simclient::WaitFor([&] { return p->Calibration() == nullptr; }));
}

// The drive information shows the model as Bind takes it from the project:
// the model text, not the product line's folder name before it.
TEST_F(RZ330E2E, TheInformationPageShowsTheModelWithoutTheCatalogueFolder) {
  binding.modelName = "RZ330";
  info = std::make_unique<CRZDlgAPI>();
  ASSERT_EQ(info->CreateParaWnd(QRect(0, 0, 1000, 700), &page, binding, timings), 1);
  EXPECT_EQ(info->ParaWnd()->ValueText(0), "RZ330");
}

TEST_F(RZ330E2E, ALinkDropEndsTheRunAndTheDriveStops) {
  rz->SetCalibrationMs(100000);
  rz->SetWatchdogMs(300);
  CRZMTDlg* p = OpenMotorPage();
  ASSERT_NE(p, nullptr);
  CMtCalibDlg* d = p->OpenCalibration(CMtCalibDlg::Kind::Init);
  ASSERT_NE(d, nullptr);
  d->Start();
  ASSERT_TRUE(simclient::WaitFor([&] { return rz->ShaftRpm() > 30.0; }));
  line.Stop();  // the cable is pulled: nothing reaches the drive
  ASSERT_TRUE(simclient::WaitFor([&] { return !d->Running(); }));
  EXPECT_EQ(d->ResultText(), 848);
  // The stop writes could not reach the drive: the box says so, and the
  // drive's watchdog stops the shaft.
  const std::vector<int> shown = Shown();
  EXPECT_NE(std::find(shown.begin(), shown.end(), 42415), shown.end());
  ASSERT_TRUE(simclient::WaitFor([&] { return rz->ShaftRpm() == 0.0; }));
  EXPECT_EQ(rz->WatchdogStops(), 1);
  ASSERT_TRUE(line.Start());
  // Nothing is sent again once the line is back.
  const std::size_t writes = Writes(drivesim::kRZ330InitCommand).size();
  QTest::qWait(200);
  EXPECT_EQ(Writes(drivesim::kRZ330InitCommand).size(), writes);
}
