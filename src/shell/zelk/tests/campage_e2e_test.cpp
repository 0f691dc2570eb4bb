// The electronic-cam page in the workbench against the simulated servo: the
// servo's "Electronic cam" entry opens it; a cam made in the grid and kept
// in an .ecam file goes to the drive by the standard write, a workbook's
// points and the crank cam by the special write, and the table comes back
// as CSV; the function-code dialog reads and writes the cam codes; and a
// dropped line, a refused entry, a drive that keeps another value and the
// page closed mid-table each leave the drive's count at 0 with the entry
// named. The files the page wrote are left in build/test-output/cam-*.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTest>

#include "drivesim/camtable.h"
#include "drivesim/writelog.h"
#include "kinemap/camtable.h"
#include "kinemap/crankdlg.h"
#include "kinemap/ecamfuncsetdlg.h"
#include "kinemap/kinemapdlg.h"
#include "kinemap/rzunicamapi.h"
#include "kinemap/speclistctrl.h"
#include "page_unicam.h"
#include "paramcatalog/funcode.h"
#include "runfiles.h"
#include "simclient.h"
#include "textbank/lanservices.h"
#include "workbenchfixture.h"
#include "zelkcontrols/editlistctrl.h"

namespace {

using shelltest::WaitFor;
using shelltest::Workbench;
using namespace shell;
using namespace kinemap;

constexpr int kTransferWaitMs = 120000;  // a cam table's transfer (the suite's own bound is 300 s)

QString Out(const QString& name) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  return QStringLiteral(ZELK_TEST_OUTPUT_DIR "/") + name;
}

class FixedFiles : public IKinemapFileDialogs {
 public:
  QString open, save;
  QString OpenFile(QWidget*, const QString&, const QString&) override { return open; }
  QString SaveFile(QWidget*, const QString&, const QString&, const QString&) override { return save; }
};

class CamPageE2e : public Workbench {
 protected:
  DataSrvTimings Timings() const override { return simclient::TestTimings(); }

  // Connects and opens the cam page from the servo's function tree.
  CKinemapDlg* OpenCam() {
    if (Command(kCmdConnect) != 1) return nullptr;
    FunctionList* entry = nullptr;
    if (CProjProc::Instance()->GetDeviceFunctionsAtName("Electronic cam", entry) != 1) return nullptr;
    if (CPageProc::Instance()->OpenPageGroup(entry) != 1) return nullptr;
    host = dynamic_cast<CPage_16*>(Frame()->PageArea()->ActiveFrame()->View());
    if (!host || !host->Cam() || !host->Cam()->Page()) return nullptr;
    CKinemapDlg* page = host->Cam()->Page();
    auto files = std::make_unique<FixedFiles>();
    files_ = files.get();
    page->SetFileDialogs(std::move(files));
    page->SetFileStamp("2.2.9", [] { return QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8)); });
    tagCamTransferTimings t;
    t.wordPauseMs = 0;
    t.attempts = 3;
    page->SetTransferTimings(t);
    page->Access().SetTimeoutMs(300);
    return page;
  }
  // A table of a few hundred verified entries takes tens of seconds on a
  // loaded machine: a bound well inside the program's own, and the wait ends
  // as soon as the transfer does.
  bool WaitForEnd(CKinemapDlg* page) {
    return WaitFor([page] { return !page->Transfer().IsRunning() && !page->Progress()->isVisible(); }, kTransferWaitMs);
  }
  std::vector<QString> Shown() {
    std::vector<QString> out;
    for (const tagShownMessageBox& b : CMessageBoxService::Instance()->Shown()) out.push_back(b.text);
    CMessageBoxService::Instance()->Reset();
    CMessageBoxService::Instance()->SetScripted(true);
    return out;
  }
  qint64 Reg(WORD address) {
    qint64 v = -1;
    servoLine.Model().GetValue(address, v);
    return v;
  }
  drivesim::tagSimCamEntry Entry(int k) { return servo.CamTable().Entry(k, servo.LowWordFirst()); }
  void SetUnits(CKinemapDlg* page) {
    page->Edit(CKinemapDlg::kUnit)->setText("mm");
    page->CommitField(CKinemapDlg::kUnit);
    page->Edit(CKinemapDlg::kSlavePulses)->setText("1048576");
    page->Edit(CKinemapDlg::kSlaveUnits)->setText("10");
    page->Edit(CKinemapDlg::kMasterPulses)->setText("10000");
    page->Edit(CKinemapDlg::kMasterUnits)->setText("100");
  }
  static void EditCell(CSpecListCtrl* g, int row, int column, const QString& text) {
    ASSERT_TRUE(g->BeginEdit(row, column));
    QWidget* editor = nullptr;
    for (QWidget* w : g->viewport()->findChildren<QWidget*>())
      if (w->isVisible() && (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))) editor = w;
    ASSERT_NE(editor, nullptr);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setText(text);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) combo->setCurrentIndex(combo->findText(text));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
  }
  // A table of `n` increasing points, in whole thousandths, for the faults.
  void LongCam(CKinemapDlg* page, int n) {
    std::vector<tagECamKeyPoint> keys;
    for (int i = 0; i < n; ++i) keys.push_back({i * 10.0, i * 2.5, 0.25, i + 1 < n ? kECamLinear : kECamPoly});
    page->Points().SetKeyPoints(keys);
    page->RebuildCurves();
    page->RebuildGrid();
    page->FitAxes();
  }

  CPage_16* host = nullptr;
  FixedFiles* files_ = nullptr;
};

TEST_F(CamPageE2e, ACamMadeInTheGridAndKeptInAFileIsWrittenVerifiedAndCounted) {
  CKinemapDlg* page = OpenCam();
  ASSERT_NE(page, nullptr) << "page kind 63 opens the cam page";
  EXPECT_EQ(host->Cam()->Page()->parentWidget(), host);

  // The grid: a point added after row 0, moved, retyped and given a speed;
  // another after it, Linear; the last point raised.
  CSpecListCtrl* g = page->Grid();
  page->OnGridMenu(0, true);
  ASSERT_NO_FATAL_FAILURE(EditCell(g, 1, CSpecListCtrl::kMaster, "250.5"));
  ASSERT_NO_FATAL_FAILURE(EditCell(g, 1, CSpecListCtrl::kSlave, "32.3"));
  ASSERT_NO_FATAL_FAILURE(EditCell(g, 1, CSpecListCtrl::kType, "Poly"));
  ASSERT_NO_FATAL_FAILURE(EditCell(g, 1, CSpecListCtrl::kSpeed, "1.13"));
  page->OnGridMenu(1, true);
  ASSERT_NO_FATAL_FAILURE(EditCell(g, 2, CSpecListCtrl::kMaster, "600"));
  ASSERT_NO_FATAL_FAILURE(EditCell(g, 2, CSpecListCtrl::kSlave, "-12.25"));
  ASSERT_NO_FATAL_FAILURE(EditCell(g, 3, CSpecListCtrl::kSlave, "80"));
  ASSERT_EQ(page->Points().KeyPoints().size(), 4u);
  EXPECT_TRUE(Shown().empty());

  // Saved and imported again: the file holds the cam and the units.
  SetUnits(page);
  simclient::RunFiles run;
  files_->save = run.Path("cam-servobench.ecam");
  page->OnSave();
  run.Keep(files_->save);
  files_->open = files_->save;
  page->Points().SetEndPoints({0, 0, 0, kECamPoly}, {5, 5, 0, kECamPoly});
  page->OnImport();
  EXPECT_TRUE(Shown().empty());
  const std::vector<tagECamKeyPoint> keys = page->Points().KeyPoints();
  ASSERT_EQ(keys.size(), 4u);

  // The standard write: the table the test computes itself.
  ASSERT_TRUE(servoLine.Model().SetValue(0x1B08, 57));
  page->OnStandardWrite();
  ASSERT_TRUE(WaitForEnd(page));
  EXPECT_EQ(Shown(), std::vector<QString>{"The cam points were written."});
  EXPECT_EQ(Reg(0x1B08), 4);
  EXPECT_EQ(Reg(0x1B00), 100);
  EXPECT_EQ(Reg(0x1B01), 10000);
  EXPECT_EQ(Reg(0x1B03), 10);
  EXPECT_EQ(Reg(0x1B04), 1048576);
  // Row 1: Poly with its typed speed; row 2 Linear with the chord to the
  // last point, (80 + 12.25) / 400, which the last (Poly) point takes too.
  EXPECT_EQ(Entry(0), (drivesim::tagSimCamEntry{0, 0, 0, 0}));
  EXPECT_EQ(Entry(1), (drivesim::tagSimCamEntry{250500, 32300, 113, 0})) << "32.3 and 1.13 reach the drive as typed";
  EXPECT_EQ(Entry(2), (drivesim::tagSimCamEntry{600000, -12250, 23, 1})) << "0.230625 truncated";
  EXPECT_EQ(Entry(3), (drivesim::tagSimCamEntry{1000000, 80000, 23, 0}));
  // The log: the count cleared before the first entry, set after the last.
  const auto count = servo.WriteLog().EntriesOf(0x1B08);
  ASSERT_GE(count.size(), 2u);
  EXPECT_EQ(count.back().value, 4);
  EXPECT_EQ(count[count.size() - 2].value, 0);
  EXPECT_LT(count[count.size() - 2].us, servo.WriteLog().EntriesOf(0x1E00).front().us);
  QFile table(Out("cam-drive-table.csv"));
  ASSERT_TRUE(table.open(QIODevice::WriteOnly));
  for (int k = 0; k < 4; ++k) {
    const auto e = Entry(k);
    table.write(QString("%1,%2,%3,%4\r\n").arg(e.master).arg(e.slave).arg(e.speed).arg(e.segment).toLatin1());
  }
  table.close();
  EXPECT_TRUE(servo.WriteLog().SaveTo(Out("cam-drive-writes.log")));
}

TEST_F(CamPageE2e, WorkbookAndCrankPointsGoByTheSpecialWriteAndComeBackAsCsv) {
  CKinemapDlg* page = OpenCam();
  ASSERT_NE(page, nullptr);
  // 40 rows written by openpyxl.
  simclient::RunFiles run;
  const QString book = run.Path("cam-points-40.xlsx");
  QProcess p;
  p.start(ZELK_SYSTEM_PYTHON, {ZELK_KINEMAP_TEST_DATA "/write_points.py", book, "40"});
  ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
  files_->open = book;
  page->OnSpecialImport();
  ASSERT_EQ(page->Points().KeyPoints().size(), 41u);
  EXPECT_EQ(page->SpecialMode(), ESpecialMode::Sheet);
  files_->save = run.Path("cam-special.xls");
  page->OnSpecialSave();
  EXPECT_TRUE(QFile::exists(run.Path("cam-special.xlsx")));
  run.Keep(book);
  run.Keep(run.Path("cam-special.xlsx"));
  page->Edit(CKinemapDlg::kValidCount)->setText("40");
  page->OnSpecialWrite();
  ASSERT_TRUE(WaitForEnd(page));
  EXPECT_EQ(Shown(), std::vector<QString>{"The cam points were written."});
  ASSERT_EQ(Reg(0x1B08), 40);
  // Entry 0 the origin, then key points trunc(i · 41 / 40), then the last.
  for (int i = 1; i < 40; ++i) {
    const int k = i < 39 ? static_cast<int>(i * (41.0 / 40.0)) : 40;
    ASSERT_EQ(Entry(i).master, static_cast<std::int32_t>(2.5 * k * 100)) << i;
    ASSERT_EQ(Entry(i).slave, static_cast<std::int32_t>(k * k / 4.0)) << i;
  }

  // The crank cam, reduced to 270 points.
  page->SetModalHook([](CDialog& d) {
    d.Create();
    return static_cast<CSpceQuZhouDlg&>(d).OnCompute() ? IDOK : IDCANCEL;
  });
  page->OnCrank();
  ASSERT_EQ(page->Points().KeyPoints().size(), 3601u);
  page->Edit(CKinemapDlg::kValidCount)->setText("270");
  page->OnSpecialWrite();
  ASSERT_TRUE(WaitForEnd(page));
  EXPECT_EQ(Shown(), std::vector<QString>{"The cam points were written."});
  ASSERT_EQ(Reg(0x1B08), 270);
  const auto& keys = page->Points().KeyPoints();
  const std::vector<int> idx = CrankReduction(270);
  EXPECT_EQ(Entry(0).master, 0);
  for (int i = 1; i < 270; ++i) {
    const tagECamKeyPoint& k = keys[static_cast<std::size_t>(idx[i - 1] < 0 ? 3600 : idx[i - 1])];
    ASSERT_EQ(Entry(i).master, static_cast<std::int32_t>(std::trunc(k.master * 100))) << i;
    ASSERT_EQ(Entry(i).slave, static_cast<std::int32_t>(std::trunc(k.slave))) << i;
  }

  // Read back and exported as CSV.
  files_->save = run.Path("cam-readback.csv");
  page->OnSpecialExport();
  ASSERT_TRUE(WaitForEnd(page));
  EXPECT_EQ(Shown(), std::vector<QString>{"The cam points were read."});
  QFile csv(files_->save);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  QByteArray expected;
  for (int i = 0; i < 270; ++i)
    expected += QByteArray::number(Entry(i).master) + " , " + QByteArray::number(Entry(i).slave) + "\r\n";
  EXPECT_EQ(csv.readAll(), expected);
  csv.close();
  run.Keep(files_->save);
}

// The standard write is greyed until a unit is typed, and the page says so
// where it is missing: in the empty Unit field and on the greyed button.
// Typed through the window system, the unit enables it, and a click at its
// centre writes the cam to the drive.
TEST_F(CamPageE2e, TheGreyedStandardWriteSaysItWaitsForAUnit) {
  CKinemapDlg* page = OpenCam();
  ASSERT_NE(page, nullptr);
  auto* write = page->Control(CKinemapDlg::kStandardWrite);
  QLineEdit* unit = page->Edit(CKinemapDlg::kUnit);
  EXPECT_FALSE(write->isEnabled());
  EXPECT_EQ(unit->placeholderText(), LanText(42048)) << "the empty Unit field says nothing";
  EXPECT_EQ(write->toolTip(), LanText(42047)) << "the greyed button says nothing";
  EXPECT_TRUE(Frame()->grab().save(Out("singledrive-cam-unit-hint.png")));
  // The unit typed, then the focus elsewhere (a click into the grid) commits it.
  const auto type = [](QLineEdit* e, const char* text) {
    QTest::mouseClick(e, Qt::LeftButton, {}, e->rect().center());
    e->selectAll();
    QTest::keyClicks(e, QString::fromLatin1(text));
    QApplication::processEvents();
  };
  type(unit, "mm");
  QTest::mouseClick(page->Grid()->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
  ASSERT_TRUE(WaitFor([&] { return write->isEnabled(); })) << "a typed unit does not enable the standard write";
  const std::pair<int, const char*> ratios[] = {{CKinemapDlg::kSlavePulses, "1048576"},
                                                {CKinemapDlg::kSlaveUnits, "10"},
                                                {CKinemapDlg::kMasterPulses, "10000"},
                                                {CKinemapDlg::kMasterUnits, "100"}};
  for (const auto& [id, text] : ratios) type(page->Edit(id), text);
  EXPECT_TRUE(write->toolTip().isEmpty());
  ASSERT_TRUE(servoLine.Model().SetValue(0x1B08, 57));
  QTest::mouseClick(write, Qt::LeftButton, {}, write->rect().center());
  ASSERT_TRUE(WaitForEnd(page));
  EXPECT_EQ(Shown(), std::vector<QString>{"The cam points were written."});
  EXPECT_EQ(Reg(0x1B08), 2) << "the two end points";
  EXPECT_EQ(Reg(0x1B01), 10000);
  EXPECT_EQ(Reg(0x1B04), 1048576);
}

TEST_F(CamPageE2e, TheFunctionCodeDialogReadsEditsAndWritesTheCamCodes) {
  CKinemapDlg* page = OpenCam();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(servoLine.Model().SetValue(0x1B09, 12));
  ASSERT_TRUE(servoLine.Model().SetValue(0x1B06, 2));
  page->SetModalHook([&](CDialog& d) {
    auto& dlg = static_cast<CECamFuncSetDlg&>(d);
    d.Create();
    dlg.show();
    CEditListCtrl* list = dlg.List();
    EXPECT_EQ(list->GetItemCount(), 10);
    dlg.OnSelectAll(true);
    dlg.OnRead();
    EXPECT_EQ(Shown(), std::vector<QString>{"Read."});
    EXPECT_EQ(list->GetItemText(4, 2), "12");  // H1B-09
    const CFunCode* option = dlg.Codes()[1];   // H1B-06, shown by its option
    EXPECT_EQ(list->GetItemText(1, 2), QString("2-%1").arg(option->options[2].text));
    dlg.OnSelectAll(false);
    EXPECT_TRUE(list->BeginEdit(4, 2));
    list->Edit()->setText("0");  // outside 1 .. 65535
    QTest::keyClick(list->Edit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Shown(), std::vector<QString>{"Valid range: [1 to 65535]"});
    EXPECT_TRUE(list->BeginEdit(4, 2));
    list->Edit()->setText("345");
    QTest::keyClick(list->Edit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(list->GetCheck(4));
    dlg.OnWrite();
    EXPECT_EQ(Shown(), std::vector<QString>{"Written."});
    return IDCANCEL;
  });
  page->OnFuncSet();
  EXPECT_EQ(Reg(0x1B09), 345);
  EXPECT_EQ(servo.Writes(0x1B06).size(), 0u) << "only the checked row";
}

TEST_F(CamPageE2e, EveryFaultLeavesCountZeroAndNamesTheEntry) {
  CKinemapDlg* page = OpenCam();
  ASSERT_NE(page, nullptr);
  SetUnits(page);
  LongCam(page, 60);
  struct Fault {
    const char* what;
    std::function<void()> arm, disarm;
    QString named;
  };
  const Fault faults[] = {
      {"a refused entry address", [&] { servo.RefuseWritesTo(static_cast<WORD>(ECamEntryAddress(9) + 2), 4); },
       [&] { servo.RefuseWritesTo(static_cast<WORD>(ECamEntryAddress(9) + 2), 0); },
       QString::number(ECamEntryAddress(9) + 2, 16).toUpper()},
      {"a drive that keeps another value (every attempt)", [&] { servo.CamTable().SetFault("store_other", 1000); },
       [&] { servo.CamTable().SetFault("none"); }, "1E00"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    ASSERT_TRUE(servoLine.Model().SetValue(0x1B08, 33));
    ASSERT_NO_FATAL_FAILURE(f.arm());
    page->OnStandardWrite();
    ASSERT_TRUE(WaitForEnd(page));
    ASSERT_NO_FATAL_FAILURE(f.disarm());
    const std::vector<QString> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].startsWith("Writing the cam points failed.")) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(f.named)) << shown[0].toStdString();
    EXPECT_EQ(Reg(0x1B08), 0);
  }

  // The line drops mid-table (the drive falls silent).
  tagCamTransferTimings slow;
  slow.wordPauseMs = 4;
  slow.attempts = 2;
  page->SetTransferTimings(slow);
  ASSERT_TRUE(servoLine.Model().SetValue(0x1B08, 33));
  page->OnStandardWrite();
  ASSERT_TRUE(WaitFor([&] { return !servo.WriteLog().EntriesOf(static_cast<WORD>(ECamEntryAddress(5))).empty(); }));
  EXPECT_TRUE(page->Progress()->isVisible());
  EXPECT_TRUE(WaitFor([&] { return page->Progress()->value() >= 5; })) << "progress follows the entries";
  EXPECT_TRUE(page->grab().save(Out("cam-progress.png")));
  servoLine.Faults().Set(drivesim::SimFault::Silence);
  ASSERT_TRUE(WaitForEnd(page));
  servoLine.Faults().Set(drivesim::SimFault::None);
  const std::vector<QString> dropped = Shown();
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_TRUE(dropped[0].startsWith("Writing the cam points failed.")) << dropped[0].toStdString();
  EXPECT_EQ(Reg(0x1B08), 0);
}

TEST_F(CamPageE2e, ClosingThePageMidTableStopsAndJoinsTheTransfer) {
  CKinemapDlg* page = OpenCam();
  ASSERT_NE(page, nullptr);
  SetUnits(page);
  LongCam(page, 200);
  tagCamTransferTimings slow;
  slow.wordPauseMs = 3;
  page->SetTransferTimings(slow);
  ASSERT_TRUE(servoLine.Model().SetValue(0x1B08, 33));
  const QPointer<CKinemapDlg> watch = page;
  page->OnStandardWrite();
  ASSERT_TRUE(WaitFor([&] { return !servo.WriteLog().EntriesOf(static_cast<WORD>(ECamEntryAddress(3))).empty(); }));
  ASSERT_EQ(CPageProc::Instance()->ClosePages("QS7_1"), 1);
  EXPECT_TRUE(watch.isNull()) << "the cam page went with its page";
  const std::size_t writes = servo.WriteLog().Entries().size();
  EXPECT_EQ(Reg(0x1B08), 0);
  WaitFor([] { return false; }, 50);
  EXPECT_EQ(servo.WriteLog().Entries().size(), writes) << "nothing written after the page went";
}

}  // namespace
