// The parameter list of the ServoBench servo against the simulated drive:
// upload every code, edit a value in the grid, download it, export the
// parameters, and refuse a file made for another drive.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "drivesim/drivesim.h"
#include "drivesim/requestlog.h"
#include "drivesim/servodrive.h"
#include "drivesim/simresponder.h"
#include "linkhub/devexterbusframe.h"
#include "modelcatalog/isetdeviceinfo.h"
#include "paramcatalog/funcode.h"
#include "servobenchpage.h"
#include "sheetbridge/msexcelhelper.h"
#include "simclient.h"
#include "threadworker.h"
#include "win/profile.h"
#include "winui/ctrlid.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

using namespace paramtest;

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);
// The longest wait for a transfer of every code of the module, one request
// after another (hundreds of them on a loaded machine).
constexpr int kWholeModuleMs = 6 * kWaitMs;
// The box of an upload-and-export whose upload failed (nothing exported).
constexpr int kNotExportedBox = 47781;
// Upload-and-export runs a loaded machine may fail (a read timed out) before one succeeds.
constexpr int kUploadAttempts = 3;

// Export and import dialogs answered with fixed paths.
class FixedDialogs : public IExchangeDialogs {
 public:
  QString save, open;
  int saves = 0;  // save dialogs shown
  QString SaveFile(const QString&, const QString&, const QString&, const QStringList&, bool* excel) override {
    *excel = false;
    ++saves;
    return save;
  }
  QString OpenFile(const QString&, const QString&, const QStringList&) override { return open; }
  QString BrowseFolder(const QString&, const QString&) override { return QString(); }
};

class ServoOnline : public ServoBenchPage {
 protected:
  void SetUp() override {
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    SetParamTransferFactory([] { return std::make_unique<CThreadTransfer>(); });
    ASSERT_TRUE(simclient::LoadModel(line, drivesim::kServoDefinition, drivesim::kServoFamily));
    servo = std::make_unique<drivesim::CServoDrive>(line);
    ASSERT_TRUE(line.Start());
    ASSERT_TRUE(WritePrivateProfileString("Ports", "COM1", line.PtyPath(), folder.Path("config/ports.ini")));
    LoadProject();
    IDeviceManage* db = logic.GetIDeviceInterface();
    ASSERT_EQ(db->CreateISetDeviceInfo(kServo)->OpenConnect(kServo), 0);
    OpenPage();
    auto dialogs = std::make_unique<FixedDialogs>();
    dialogs_ = dialogs.get();
    page->Controller()->Files().SetDialogs(std::move(dialogs));
  }
  void TearDown() override {
    logic.GetIDeviceInterface()->CreateISetDeviceInfo(kServo)->CloseConnect(kServo);
    SetParamTransferFactory(nullptr);
  }
  // A writable number code of the list with room for another value.
  CFunCode* EditableCode() {
    for (CFunCode* c : *page->Model()->ListedCodes(0)) {
      if (c->changeAttr == 0 && c->parseKind == kParseNumber && c->radixKind == 1 && c->maximum - c->minimum > 10 &&
          !c->GetMinFCodePtr() && !c->GetMaxFCodePtr() && c->decimals == 0) {
        return c;
      }
    }
    return nullptr;
  }

  // How many boxes said an upload failed and nothing was exported.
  static int NotExportedBoxes() {
    const std::vector<int> boxes = CMessageBoxService::Instance()->ShownTextNumbers();
    return static_cast<int>(std::count(boxes.begin(), boxes.end(), kNotExportedBox));
  }
  // Upload-and-export of the module to `path`, the upload asked for (the
  // tool bar's button clicked, or its notice posted), and the wait for the
  // file. An upload whose read timed out on a loaded machine exports nothing
  // and says so: then it is asked again, a few times.
  bool ExportAfterUpload(const QString& path, bool click = false) {
    dialogs_->save = path;
    for (int attempt = 0; attempt < kUploadAttempts; ++attempt) {
      const int failedBefore = NotExportedBoxes();
      CMessageBoxService::Instance()->PushAnswer(IDYES);  // upload first
      if (click) {
        CZelkButton* button = Tool(CFuncListProc::kUploadExport);
        if (!button) return false;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
      } else {
        PostMessage(HWND(page), WM_ZELK_NOTIFY, 0x2100 + CFuncListProc::kUploadExport, 0);
      }
      if (!WaitFor([&] { return QFile::exists(path) || NotExportedBoxes() > failedBefore; }, kWholeModuleMs))
        return false;
      if (QFile::exists(path)) return true;
    }
    return false;
  }
  CZelkButton* Tool(int operation) {
    for (CZelkButton* b : page->findChildren<CZelkButton*>())
      if (GetDlgCtrlID(b) == 0x2100 + operation && b->isVisible()) return b;
    return nullptr;
  }

  drivesim::CDriveSim line;
  std::unique_ptr<drivesim::CServoDrive> servo;
  FixedDialogs* dialogs_ = nullptr;
};

TEST_F(ServoOnline, UploadEditDownloadAndExport) {
  ASSERT_TRUE(page->Model()->IsModuleOnline(0));
  ASSERT_GT(page->Model()->ListedCodes(0)->size(), 10u);
  CFunCode* code = EditableCode();
  ASSERT_NE(code, nullptr);

  // Upload every code, then export: the file is written after the upload's end notice.
  const QString out = QDir(ZELK_TEST_OUTPUT_DIR).filePath("paramgrid-export.xlsx");
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  QFile::remove(out);
  const int inDrive = code->minimum + 3;
  ASSERT_TRUE(line.Model().SetValue(static_cast<WORD>(code->regAddr), inDrive));
  ASSERT_TRUE(ExportAfterUpload(out)) << "exported after the upload";
  EXPECT_EQ(code->GetCurrentValue(), inDrive);
  EXPECT_EQ(Grid()->IndexOf(code, false, CFunTCtl::kValueColumn).data().toString(), QString::number(inDrive));
  const QString csv = QDir(ZELK_TEST_OUTPUT_DIR).filePath("paramgrid-export.csv");
  QFile::remove(csv);
  dialogs_->save = csv;
  CMessageBoxService::Instance()->PushAnswer(IDNO);  // export without another upload
  PostMessage(HWND(page), WM_ZELK_NOTIFY, 0x2100 + CFuncListProc::kUploadExport, 0);
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(csv); }));

  // Edit the value in the grid and download the module.
  const int wanted = code->minimum + 7;
  Grid()->OnCellEdited(Grid()->IndexOf(code, false, CFunTCtl::kValueColumn), QString::number(wanted), -1);
  EXPECT_EQ(code->GetAmendValue(), static_cast<unsigned>(wanted));
  CMessageBoxService::Instance()->PushAnswer(IDYES);
  PostMessage(HWND(page), WM_ZELK_NOTIFY, 0x2100 + CFuncListProc::kDownloadModule, 0);
  qint64 value = 0;
  ASSERT_TRUE(WaitFor([&] {
    return line.Model().GetValue(static_cast<WORD>(code->regAddr), value) && value == wanted &&
           code->GetCurrentValue() == wanted;
  })) << "the drive holds "
      << value;
  // The download goes on through every code of the module (the edited one is
  // among the first); the rows are refreshed when it ends. So the end is
  // waited for first, judged from the drive (the job's last code written),
  // and then the pending mark must go at once.
  const std::vector<CFunCode*>* job = page->Model()->Job(0);
  ASSERT_TRUE(job && !job->empty());
  const CFunCode* last = nullptr;
  for (const CFunCode* c : *job)
    if (c->width == 16) last = c;
  ASSERT_NE(last, nullptr);
  ASSERT_TRUE(WaitFor([&] { return !servo->Writes(static_cast<WORD>(last->regAddr)).empty(); }, kWholeModuleMs))
      << "the download reached " << last->number.toStdString();
  ASSERT_TRUE(WaitFor([&] { return !Grid()->IndexOf(code).data(Qt::CheckStateRole).toInt(); }))
      << "written: no longer pending";
}

// A workbook the list exported, imported again unchanged, is taken whole: no
// value is refused (the servo's H0A-08 holds its default 0, below the limit
// H06-07 sets, which an edit of it brought into force) and none becomes
// pending; its range column says every code's range, and the drive is not
// written.
TEST_F(ServoOnline, AnExportImportedUnchangedChangesAndRefusesNothing) {
  CFunCode* overspeed = nullptr;
  for (CFunCode* c : *page->Model()->ListedCodes(0))
    if (c->number == "H0A-08") overspeed = c;
  ASSERT_NE(overspeed, nullptr);
  ASSERT_NE(overspeed->GetMinFCodePtr(), nullptr) << "its lower limit is another code's value";
  ASSERT_TRUE(line.Model().SetValue(static_cast<WORD>(overspeed->regAddr), 0));
  ASSERT_TRUE(line.Model().SetValue(static_cast<WORD>(overspeed->GetMinFCodePtr()->regAddr), 6000));
  // A value typed below H06-07 is refused, as the list checks an edit
  // against the limits other codes set.
  Grid()->OnCellEdited(Grid()->IndexOf(overspeed, false, CFunTCtl::kValueColumn), "5000", -1);
  EXPECT_EQ(overspeed->GetAmendValue(), 0u);

  const QString book = QDir(ZELK_TEST_OUTPUT_DIR).filePath("paramgrid-roundtrip.xlsx");
  const QString csv = QDir(ZELK_TEST_OUTPUT_DIR).filePath("paramgrid-roundtrip.csv");
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  QFile::remove(book);
  QFile::remove(csv);
  ASSERT_TRUE(ExportAfterUpload(book)) << "exported after the upload";
  ASSERT_EQ(overspeed->GetCurValue(), 0u);
  dialogs_->save = csv;
  CMessageBoxService::Instance()->PushAnswer(IDNO);  // no second upload
  PostMessage(HWND(page), WM_ZELK_NOTIFY, 0x2100 + CFuncListProc::kUploadExport, 0);
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(csv); }));

  // The range column (the fifth of an integration CSV's code rows) is filled.
  QFile file(csv);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
  int codes = 0;
  for (const QString& line : lines) {
    const QStringList cells = line.split(",\t");
    if (cells.size() < 7 || !cells[0].startsWith('H') || cells[0].size() != 6) continue;
    ++codes;
    EXPECT_FALSE(cells[4].isEmpty()) << "no range for " << cells[0].toStdString();
    if (cells[0] == "H0A-08") {
      EXPECT_EQ(cells[4], "H06-07~10000");
    }
  }
  EXPECT_EQ(codes, static_cast<int>(page->Model()->ListedCodes(0)->size()));

  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  CMessageBoxService::Instance()->PushAnswer(IDNO);  // no download after the import
  line.Responder().RequestLog().Clear();
  dialogs_->open = book;
  PostMessage(HWND(page), WM_ZELK_NOTIFY, 0x2100 + CFuncListProc::kImportDownload, 0);
  ASSERT_TRUE(WaitFor([&] { return !CMessageBoxService::Instance()->Shown().empty(); }));
  for (const auto& box : CMessageBoxService::Instance()->Shown())
    EXPECT_NE(box.textNumber, 24005) << "refused: " << box.text.toStdString();
  for (CFunCode* c : *page->Model()->ListedCodes(0))
    EXPECT_EQ(c->GetAmendValue(), c->GetCurValue()) << c->number.toStdString() << " changed by the import";
  EXPECT_TRUE(line.Responder().RequestLog().Writes().empty()) << "the drive was written";
}

TEST_F(ServoOnline, AFileOfAnotherDriveIsRefused) {
  CFunCode* code = EditableCode();
  ASSERT_NE(code, nullptr);
  const unsigned before = code->GetAmendValue();
  // The servo's codes written under another model's name.
  _DeviceModel other = page->Model()->DeviceRecord();
  other.strModel = "TQ170";
  other.strDetail = "TQ170";
  const QString path = folder.Path("other.csv");
  code->SetCurValue(static_cast<unsigned>(code->minimum + 5));
  CMSExcelHelper excel;
  ASSERT_EQ(excel.WriteIntegrationDataToCSV(path, "TQ170_2", other, page->Model()->ListedCodes(0)), 0);
  code->SetCurValue(before);
  dialogs_->open = path;
  PostMessage(HWND(page), WM_ZELK_NOTIFY, 0x2100 + CFuncListProc::kImportDownload, 0);
  ASSERT_TRUE(WaitFor([&] { return !CMessageBoxService::Instance()->Shown().empty(); }));
  EXPECT_EQ(code->GetAmendValue(), before) << "nothing applied";
  for (const auto& box : CMessageBoxService::Instance()->Shown()) {
    EXPECT_NE(box.textNumber, 890) << "no download is offered";
  }
}

// A workbook exported from the drive and imported again unchanged (the
// tool bar's buttons clicked): the list already holds its values, so "Import
// and download" offers no download and the drive is sent no write; a box
// says there is nothing to download.
TEST_F(ServoOnline, AnUnchangedWorkbookIsImportedWithoutADownload) {
  const auto tool = [this](int notice) -> CZelkButton* {
    for (CZelkButton* b : page->findChildren<CZelkButton*>())
      if (GetDlgCtrlID(b) == notice && b->isVisible()) return b;
    return nullptr;
  };
  page->show();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString book = dir.filePath("unchanged.xlsx");
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  ASSERT_TRUE(ExportAfterUpload(book, true)) << "exported after the upload";
  ASSERT_TRUE(WaitFor([&] { return CMessageBoxService::Instance()->ShownTextNumbers().size() >= 2; }));

  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  line.Responder().RequestLog().Clear();
  dialogs_->open = book;
  CZelkButton* importButton = tool(0x2100 + CFuncListProc::kImportDownload);
  ASSERT_NE(importButton, nullptr);
  QTest::mouseClick(importButton, Qt::LeftButton, {}, importButton->rect().center());
  ASSERT_TRUE(WaitFor([&] { return !CMessageBoxService::Instance()->Shown().empty(); }));
  QCoreApplication::processEvents();
  const std::vector<int> boxes = CMessageBoxService::Instance()->ShownTextNumbers();
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), 890), 0) << "no download is offered";
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), 47700), 1) << ::testing::PrintToString(boxes);
  EXPECT_TRUE(line.Responder().RequestLog().Writes().empty()) << "the drive was written";
}

// Upload and export (the tool bar's button clicked) while the drive does not
// answer the read of one code: the list still holds another value for it, so
// no file is written (the save dialog is not even shown), and a box names the
// code. Once the drive answers, the next upload-and-export writes the file
// with the drive's value.
TEST_F(ServoOnline, AFailedUploadExportsNothing) {
  CFunCode* code = EditableCode();
  ASSERT_NE(code, nullptr);
  const int inDrive = code->minimum + 3;
  ASSERT_NE(code->GetCurrentValue(), inDrive) << "the list's value differs from the drive's";
  ASSERT_TRUE(line.Model().SetValue(static_cast<WORD>(code->regAddr), inDrive));
  line.Faults().SetSilentRegister(static_cast<int>(code->regAddr));
  line.Responder().RequestLog().Clear();

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString book = dir.filePath("after-failure.xlsx");
  dialogs_->save = book;
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  CMessageBoxService::Instance()->PushAnswer(IDYES);  // upload first
  CZelkButton* exportButton = Tool(CFuncListProc::kUploadExport);
  ASSERT_NE(exportButton, nullptr);
  QTest::mouseClick(exportButton, Qt::LeftButton, {}, exportButton->rect().center());
  ASSERT_TRUE(WaitFor([&] { return NotExportedBoxes() == 1 || QFile::exists(book); }, kWholeModuleMs));
  QCoreApplication::processEvents();
  EXPECT_FALSE(QFile::exists(book)) << "a workbook with a value the drive does not hold";
  EXPECT_EQ(NotExportedBoxes(), 1) << "the failed upload is told";

  // The drive was asked for the code and never answered.
  const auto entries = line.Responder().RequestLog().Entries();
  EXPECT_TRUE(std::any_of(
      entries.begin(), entries.end(),
      [&](const drivesim::tagLoggedRequest& r) { return r.function == 0x03 && r.address == code->regAddr; }))
      << "the upload asked the drive for " << code->number.toStdString();
  EXPECT_EQ(dialogs_->saves, 0) << "no save dialog after a failed upload";
  EXPECT_FALSE(page->Controller()->ExportPending());
  QString told;
  for (const auto& box : CMessageBoxService::Instance()->Shown())
    if (box.textNumber == kNotExportedBox) told = box.text;
  EXPECT_TRUE(told.contains(code->number)) << told.toStdString();
  EXPECT_NE(code->GetCurrentValue(), inDrive) << "the list kept its value: the read never came";

  // The drive answers again: the next upload-and-export writes the drive's value.
  line.Faults().SetSilentRegister(-1);
  CMessageBoxService::Instance()->PushAnswer(IDYES);
  QTest::mouseClick(exportButton, Qt::LeftButton, {}, exportButton->rect().center());
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(book) || NotExportedBoxes() > 1; }, kWholeModuleMs));
  ASSERT_TRUE(QFile::exists(book)) << "exported once every code was read";
  EXPECT_EQ(code->GetCurrentValue(), inDrive);
  EXPECT_EQ(dialogs_->saves, 1);
  std::map<QString, QString> written;
  CMSExcelHelper excel;
  ASSERT_EQ(excel.ReadIntegrationDataFromExcel(book, page->Model()->DeviceRecord(), written), 0);
  EXPECT_EQ(written[code->number], QString::number(inDrive)) << "the file holds the drive's value";
}

}  // namespace
