// The debugging report in the workbench. ServoBench against the simulated
// servo: the parameter list uploads the drive, the oscilloscope captures and
// its graph and window are saved as pictures, the report page takes both and
// writes build/test-output/report-servobench.docx and .xlsx, read back by
// python-docx and openpyxl; a second Finish has no pictures, No to the
// overwrite question leaves both files as they were, and a folder that
// cannot be written gives no completion message. IORack: the summary names
// every module's model.
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <cstdio>

#include "devicetree.h"
#include "linkhub/datasrvbase.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "page_funccode.h"
#include "page_wave.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "paramgrid/funccodelist.h"
#include "paramgrid/ioworkertransfer.h"
#include "reportfixture.h"
#include "runfiles.h"
#include "scopeaxis/chndlg.h"
#include "scopeaxis/scopeaxisapi.h"
#include "scopeaxis/scopeaxiswnd.h"
#include "textbank/lanservices.h"
#include "waveview/waveviewapi.h"
#include "workbenchfixture.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkcombobox.h"

namespace {

using namespace reporttest;
using shelltest::ShellTest;
using shelltest::WaitFor;

// An upload of every code of the drive: tens of seconds on a loaded machine
// (the suite's own bound is 300 s); the wait ends as soon as it does.
constexpr int kUploadWaitMs = 120000;
using shelltest::Workbench;
using namespace shell;

constexpr WPARAM kUploadModule = 0x2104;  // the parameter list's upload of the module
constexpr int kComboIndex[4] = {1, 2, 5, 6};

class ReportBench : public Workbench {
 protected:
  void SetUp() override {
    SamplerTimings timings;
    timings.idleWaitMs = 2;
    timings.redrawMs = 20;
    CPage_1::SetSamplerTimings(timings);
    Workbench::SetUp();
    CFileDialogService::Instance()->Reset();
    CFileDialogService::Instance()->SetScripted(true);
    // The workbench's worker; its error list is kept (and printed) instead of shown.
    SetParamTransferFactory([this] {
      auto transfer = std::make_unique<CIoWorkerTransfer>();
      worker = &transfer->Worker();
      transfer->Worker().SetErrorListShower([this](const QStringList& rows) {
        uploadErrors += rows;
        for (const QString& r : rows) std::fprintf(stderr, "transfer error: %s\n", r.toLocal8Bit().constData());
      });
      return transfer;
    });
  }
  void TearDown() override {
    SetParamTransferFactory(nullptr);
    CFileDialogService::Instance()->Reset();
    Workbench::TearDown();
    CPage_1::SetSamplerTimings(SamplerTimings());
  }
  QStringList uploadErrors;
  IReadWriteThread* worker = nullptr;  // the last one made; its page keeps it
  template <class Page>
  Page* OpenEntry(const char* name) {
    FunctionList* entry = nullptr;
    if (CProjProc::Instance()->GetDeviceFunctionsAtName(name, entry) != 1) return nullptr;
    if (CPageProc::Instance()->OpenPageGroup(entry) != 1) return nullptr;
    return dynamic_cast<Page*>(Frame()->PageArea()->ActiveFrame()->View());
  }
};

// The row of a code in the workbook's sheet (empty when missing).
QStringList RowOf(const QJsonObject& book, const QString& number) {
  for (const QJsonValue& s : book["sheets"].toArray()) {
    for (const QJsonValue& r : s.toObject()["rows"].toArray()) {
      const QJsonArray cells = r.toArray();
      if (!cells.isEmpty() && cells[0].toString() == number) {
        QStringList out;
        for (const QJsonValue& c : cells) out << c.toString();
        return out;
      }
    }
  }
  return {};
}

// The text of the cell below the first cell holding `label` (the workbook
// head puts each value under its label).
QString CellBelow(const QJsonObject& book, const QString& label) {
  for (const QJsonValue& s : book["sheets"].toArray()) {
    const QJsonArray rows = s.toObject()["rows"].toArray();
    for (qsizetype r = 0; r + 1 < rows.size(); ++r) {
      const QJsonArray cells = rows[r].toArray();
      for (qsizetype i = 0; i < cells.size(); ++i)
        if (cells[i].toString() == label) return rows[r + 1].toArray().at(i).toString();
    }
  }
  return {};
}

TEST_F(ReportBench, TheServoBenchReportCarriesTheScopePicturesAndTheDrivesParameters) {
  ASSERT_EQ(Command(kCmdConnect), 1);
  CFunCodeInterface* set = CProjProc::Instance()->m_pGetDevice->GetFunCodeInterface("QS7_1", -1);
  ASSERT_NE(set, nullptr);
  CFunCode* code = set->GetFunCodePtrByNum("H02-09");
  ASSERT_NE(code, nullptr);
  ASSERT_TRUE(servoLine.Model().SetValue(static_cast<WORD>(code->regAddr), 123));

  // The parameter list uploads the drive.
  auto* list = OpenEntry<CPage_3>("Parameters");
  ASSERT_NE(list, nullptr);
  PostMessage(HWND(list->List()->Window()), WM_ZELK_NOTIFY, kUploadModule, 0);
  ASSERT_TRUE(WaitFor([&] { return code->GetCurValue() == 123u; }, kUploadWaitMs)) << "uploaded";
  // The rest of the drive's codes come after it: the oscilloscope waits for
  // the whole upload (and the workbench it locked) to end.
  ASSERT_NE(worker, nullptr);
  ASSERT_TRUE(WaitFor([&] { return !worker->IsBusy() && Frame()->isEnabled(); }, kUploadWaitMs)) << "the upload ends";
  EXPECT_TRUE(uploadErrors.isEmpty());

  // The oscilloscope captures; its graph is saved as a BMP, its window grabbed as a PNG.
  auto* scope = OpenEntry<CPage_1>("Oscilloscope");
  ASSERT_NE(scope, nullptr);
  CScopeAxisWnd* wnd = scope->Scope()->Window();
  ASSERT_NE(wnd, nullptr);
  for (int ch = 0; ch < 4; ++ch) {
    wnd->Channels()->ChannelCombo(ch)->setCurrentIndex(kComboIndex[ch]);
    wnd->Channels()->OnChannelChanged(ch);
  }
  wnd->Channels()->SetSampCoef(20);
  wnd->StartSampling(false);
  ASSERT_TRUE(WaitFor([wnd] { return wnd->Sampler().FramesDrawn() >= 3; }));
  PostMessage(HWND(wnd), WM_ZELK_NOTIFY, CScopeAxisWnd::IDC_CONTINUOUS, 0);
  ASSERT_TRUE(WaitFor([&] { return !wnd->IsRunning(); }));
  simclient::RunFiles run;
  const QString bmp = run.Path("report-scope.bmp");
  const QString png = run.Path("report-scope.png");
  wnd->Graph()->SaveAsBmpFile(bmp);
  ASSERT_TRUE(QFile::exists(bmp));
  ASSERT_TRUE(wnd->grab().save(png));

  // The report page, filled in and given both pictures through its dialog.
  CPage_2* page = OpenEntry<CPage_2>("Debugging report");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->ReportDevice(), "QS7_1");
  FillAllSteps(page);
  CFileDialogService::Instance()->PushAnswer({bmp, png});
  PostMessage(HWND(page->Step3()), WM_ZELK_NOTIFY, CProp_DocBuilderS3::kAddPicturesId, 0);
  ASSERT_TRUE(WaitFor([&] { return page->Step3()->Images().size() == 2; }));
  page->Step3()->ListPairs()[0].list->setCurrentIndex(1);  // all parameters
  ASSERT_TRUE(page->Step3()->IsExportAll());
  EXPECT_TRUE(Frame()->grab().save(OutputFolder() + "/report-servobench-step3.png"));

  const QString chosen = run.Path("report-servobench.doc");
  const QString docx = run.Path("report-servobench.docx");
  const QString xlsx = run.Path("report-servobench.xlsx");
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  CFileDialogService::Instance()->PushAnswer({chosen});
  PostMessage(HWND(page), WM_ZELK_NOTIFY, CPage_2::kFinishId, 0);
  ASSERT_TRUE(WaitFor([&] { return page->LastResult() != CPage_2::BuildResult::NotStarted; }));
  EXPECT_EQ(page->LastResult(), CPage_2::BuildResult::Written);
  EXPECT_EQ(Boxes(), std::vector<int>{report::kTextBothWritten});

  const QJsonObject doc = Read("docx", docx);
  const QStringList body = BodyTexts(doc);
  ASSERT_FALSE(body.isEmpty());
  EXPECT_EQ(body[0], "QS7_1" + LanText(report::kTextTitleSuffix));
  const QJsonArray media = doc["media"].toArray();
  ASSERT_EQ(media.size(), 2);
  EXPECT_EQ(media[0].toString(), Sha256(bmp));
  EXPECT_EQ(media[1].toString(), Sha256(png));
  EXPECT_GT(body.indexOf("6." + LanText(report::kTextPicture)), body.indexOf("5." + LanText(report::kTextPicture)));

  // The workbook holds every parameter with the value the drive held.
  const QJsonObject book = Read("xlsx", xlsx);
  const QStringList row = RowOf(book, "H02-09");
  ASSERT_GE(row.size(), 3);
  EXPECT_EQ(row[2], "123");
  auto* lists = CProjProc::Instance()->m_pGetDevice->GetFunCodeInterfaceList("QS7_1");
  ASSERT_TRUE(lists && !lists->empty());
  int rows = 0;
  for (CFunCode* c : *lists->front()) rows += RowOf(book, c->number).isEmpty() ? 0 : 1;
  EXPECT_EQ(rows, static_cast<int>(lists->front()->size()));

  // No to the question about the report: neither file changes.
  const QByteArray oldDoc = Bytes(docx);
  const QByteArray oldBook = Bytes(xlsx);
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->PushAnswer(IDNO);
  CFileDialogService::Instance()->PushAnswer({chosen});
  page->OnBuildReport();
  EXPECT_EQ(page->LastResult(), CPage_2::BuildResult::Cancelled);
  ASSERT_EQ(CMessageBoxService::Instance()->Shown().size(), 1u);
  EXPECT_EQ(CMessageBoxService::Instance()->Shown()[0].text, docx + LanText(report::kTextReplaceQuestion))
      << "the question names the file written";
  EXPECT_EQ(Bytes(docx), oldDoc);
  EXPECT_EQ(Bytes(xlsx), oldBook);

  // A second report: no pictures.
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  CFileDialogService::Instance()->PushAnswer({run.Path("report-servobench-second.doc")});
  page->OnBuildReport();
  EXPECT_EQ(page->LastResult(), CPage_2::BuildResult::Written);
  EXPECT_EQ(Read("docx", run.Path("report-servobench-second.docx"))["media"].toArray().size(), 0);

  // A folder that cannot be written: no completion message.
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  CFileDialogService::Instance()->PushAnswer({docx + "/inside/report.doc"});  // below a file
  page->OnBuildReport();
  EXPECT_EQ(page->LastResult(), CPage_2::BuildResult::BothFailed);
  const std::vector<int> boxes = Boxes();
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), report::kTextBothWritten), 0);
  EXPECT_EQ(Bytes(docx), oldDoc);
  for (const QString& f : {bmp, png, docx, xlsx, run.Path("report-servobench-second.docx")}) run.Keep(f);
}

class ReportRack : public ShellTest {};

TEST_F(ReportRack, TheIORackReportNamesEveryModulesModel) {
  ASSERT_TRUE(Start({Sample("IORack")}));
  Frame()->resize(1400, 900);
  CFileDialogService::Instance()->Reset();
  CFileDialogService::Instance()->SetScripted(true);
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  CPage_2* page = OpenReportPage(Frame());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->ReportDevice(), "BM-Rack_A");
  FillAllSteps(page);
  simclient::RunFiles run;
  const QString docx = run.Path("report-iorack.docx");
  CFileDialogService::Instance()->PushAnswer({run.Path("report-iorack.doc")});
  page->OnBuildReport();
  EXPECT_EQ(page->LastResult(), CPage_2::BuildResult::Written);
  EXPECT_EQ(page->ModuleName(), "BM-IO16_1") << "the first module when none of the rack is selected";
  EXPECT_TRUE(Frame()->grab().save(OutputFolder() + "/report-iorack.png"));

  const QStringList body = BodyTexts(Read("docx", docx));
  const qsizetype at = body.indexOf("2." + LanText(report::kTextSection2));
  ASSERT_GE(at, 0);
  ASSERT_LT(at + 1, body.size());
  const QStringList rows = body[at + 1].mid(QString("<table> ").size()).split(" / ");
  ASSERT_EQ(rows.size(), 6) << body[at + 1].toStdString();
  EXPECT_EQ(rows[0], LanText(162) + ":BM-Rack_A");
  EXPECT_EQ(rows[1], LanText(report::kTextModuleCount) + ":4");
  for (int k = 1; k <= 4; ++k)
    EXPECT_EQ(rows[k + 1], LanText(report::kTextModulePrefix) + QString::number(k) +
                               LanText(report::kTextModuleSuffix) + ":IOModule");
  const QJsonObject book = Read("xlsx", run.Path("report-iorack.xlsx"));
  EXPECT_FALSE(book["sheets"].toArray().isEmpty());
  EXPECT_EQ(CellBelow(book, "DriveName"), "BM-IO16_1");
  run.Keep(docx);
  run.Keep(run.Path("report-iorack.xlsx"));

  // A click on a module in the device tree, or on an entry below it, makes
  // that module the one the workbook describes; a click on the device's own
  // item leaves none selected, and the first is described again.
  QTreeWidget* tree = Frame()->DeviceTree()->Tree();
  QTreeWidgetItem* rack = Frame()->DeviceTree()->DeviceItem("BM-Rack_A");
  ASSERT_NE(rack, nullptr);
  const auto child = [](QTreeWidgetItem* parent, const QString& text) -> QTreeWidgetItem* {
    for (int i = 0; parent && i < parent->childCount(); ++i)
      if (parent->child(i)->text(0) == text) return parent->child(i);
    return nullptr;
  };
  const auto click = [tree](QTreeWidgetItem* item) {
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    QApplication::processEvents();
  };
  QTreeWidgetItem* second = child(rack, "BM-IO16_2");
  ASSERT_NE(second, nullptr);
  ASSERT_GT(second->childCount(), 0) << "the module's entries lie below it";
  const struct {
    QTreeWidgetItem* clicked;
    const char* module;
  } cases[] = {{child(rack, "BM-IO16_3"), "BM-IO16_3"},
               {second->child(0), "BM-IO16_2"},
               {rack, "BM-IO16_1"},
               {child(rack, "BM-IO16_4"), "BM-IO16_4"}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    ASSERT_NE(c.clicked, nullptr);
    click(c.clicked);
    const QString name = QString("report-iorack-%1").arg(++n);
    CFileDialogService::Instance()->PushAnswer({run.Path(name + ".doc")});
    page->OnBuildReport();
    EXPECT_EQ(page->LastResult(), CPage_2::BuildResult::Written);
    EXPECT_EQ(page->ModuleName(), c.module);
    EXPECT_EQ(CellBelow(Read("xlsx", run.Path(name + ".xlsx")), "DriveName"), c.module);
  }
}

}  // namespace
