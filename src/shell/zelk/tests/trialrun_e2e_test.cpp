// The servo commissioning wizard in the workbench against the simulated
// servo: opened from the device's function tree, it takes the drive's values,
// then the factory defaults, walks the position and speed chains, the
// parameter page, the terminals and the final step, saves its summary and
// ends on the home page, having written nothing to the drive. The parameter
// list then downloads what it prepared.
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <map>

#include "drivesim/requestlog.h"
#include "features/wizards/trialrun/fastdebugbutton.h"
#include "features/wizards/trialrun/modepages.h"
#include "features/wizards/trialrun/servopages.h"
#include "linkhub/datasrvbase.h"
#include "modelcatalog/igetdeviceinfo.h"
#include "page_funccode.h"
#include "page_trialrun.h"
#include "paramcatalog/funcode.h"
#include "paramcatalog/funcodeinterface.h"
#include "paramgrid/funccodelist.h"
#include "paramgrid/ioworkertransfer.h"
#include "shellpage.h"
#include "trialrun/sifutiaoshi.h"
#include "winui/ctrlid.h"
#include "workbenchfixture.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkedit.h"

namespace {

using shelltest::WaitFor;
using shelltest::Workbench;
using namespace shell;

const QString kServo = QStringLiteral("QS7_1");
constexpr WPARAM kDownloadModule = 0x2105;  // the parameter list's tool-bar button 5

class WizardBench : public Workbench {
 protected:
  void Pump() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  void Click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    Pump();
  }
  static QWidget* Item(QWidget* page, int id) { return GetDlgItem(page, id); }
  CFunCodeInterface* Set() const { return CProjProc::Instance()->m_pGetDevice->GetFunCodeInterface(kServo, -1); }
  CFunCode* Code(const QString& n) const { return Set()->GetFunCodePtrByNum(n); }
  unsigned Pending(const QString& n) const { return Code(n)->GetAmendValue(); }
  WORD Register(const QString& n) const { return static_cast<WORD>(Code(n)->regAddr); }
  qint64 Held(const QString& n) {
    qint64 v = 0;
    EXPECT_TRUE(servoLine.Model().GetValue(Register(n), v)) << n.toStdString();
    return v;
  }
  CPage_TrialRun* OpenWizard() {
    FunctionList* entry = nullptr;
    CProjProc::Instance()->GetDeviceFunctionsAtName("Commissioning wizard", entry);
    EXPECT_EQ(CPageProc::Instance()->OpenPageGroup(entry), 1);
    Pump();
    return dynamic_cast<CPage_TrialRun*>(Frame()->PageArea()->ActiveFrame()->View());
  }
  CSiFuTiaoShi* W() const { return page->Wizard(); }
  void Step(int step) { Click(W()->StepBar()->m_Steps[static_cast<std::size_t>(step)].pButton); }
  CSiFuTiaoShiStep2And3* Shared() const { return W()->SharedPage(); }
  CFastDebugPageBase* Mode() const { return Shared()->CurrentPage(); }
  void Next() { Click(Item(Shared(), CSiFuTiaoShiStep2And3::kNext)); }
  void Select(QWidget* on, int id, int index) {
    auto* c = dynamic_cast<QComboBox*>(Item(on, id));
    ASSERT_NE(c, nullptr) << id;
    c->setCurrentIndex(index);
    PostMessage(HWND(on), WM_ZELK_COMBO_SELCHANGE, static_cast<WPARAM>(id), 0);
    Pump();
  }
  void Type(QWidget* on, int id, const QString& text) {
    auto* e = dynamic_cast<CZelkEdit*>(Item(on, id));
    ASSERT_NE(e, nullptr) << id;
    e->SetWindowText(text);
  }
  QString Shown(QWidget* on, int id) { return dynamic_cast<CZelkEdit*>(Item(on, id))->GetWindowText(); }

  QPointer<CPage_TrialRun> page;
};

TEST_F(WizardBench, CommissioningTheServoPreparesPendingValuesAndWritesNothing) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  ASSERT_EQ(Command(kCmdConnect), 1);
  CDataSrvBase* srv = CProjProc::Instance()->m_pDataSrv;
  ASSERT_TRUE(srv && srv->GetConnectState());
  // Values set in the drive before it is read.
  const std::map<QString, qint64> inDrive = {{"H02-09", 123}, {"H06-03", -150}, {"H11-12", 200000}, {"H03-51", 29}};
  for (const auto& [number, value] : inDrive) ASSERT_TRUE(servoLine.Model().SetValue(Register(number), value));
  std::map<QString, unsigned> before;
  for (CFunCode* c : *Set()->GetFunCodeVectorPtr()) before[c->number] = c->GetAmendValue();

  page = OpenWizard();
  ASSERT_NE(page, nullptr) << "the function tree's entry opens the wizard's page";
  servoLine.Responder().RequestLog().Clear();  // from here on the drive must see no write

  // Step 1: from the drive (an upload with its wait dialog), then the defaults.
  auto* step1 = dynamic_cast<CSiFuTiaoShiStep_1*>(W()->StepPage(0));
  ASSERT_NE(step1, nullptr);
  QStringList failures;  // the worker's error list, kept instead of shown
  step1->Worker()->SetErrorListShower([&failures](const QStringList& rows) { failures += rows; });
  dynamic_cast<QRadioButton*>(Item(step1, CSiFuTiaoShiStep_1::kFromDrive))->click();
  ASSERT_TRUE(WaitFor([&] { return !step1->Worker()->IsBusy() && Pending("H02-09") == 123u; }, 60000));
  EXPECT_EQ(Pending("H06-03"), static_cast<unsigned>(0x10000 - 150));
  EXPECT_EQ(Pending("H11-12"), 200000u);
  EXPECT_EQ(Pending("H03-51"), 29u);
  EXPECT_EQ(failures, QStringList()) << "every code was read";
  dynamic_cast<QRadioButton*>(Item(step1, CSiFuTiaoShiStep_1::kFromDefaults))->click();
  Pump();
  EXPECT_EQ(Pending("H02-09"), 250u);
  EXPECT_EQ(Pending("H11-12"), 10000u);

  // Step 2: position control, then the multi-position chain.
  Step(1);
  Select(Mode(), CSiFuTiaoShiStep_2::kModeList, 1);
  Step(2);
  ASSERT_EQ(Shared()->CurrentCode(), 21);
  Select(Mode(), 2008, 2);  // H05-00: multi-position
  Next();
  ASSERT_EQ(Shared()->CurrentCode(), 213);
  Type(Mode(), 2056, "0");  // H05-07 is 1..1073741824
  Next();
  EXPECT_EQ(Shared()->CurrentCode(), 213) << "an out-of-range gear value keeps the page";
  EXPECT_EQ(Shown(Mode(), 2056), "8388608") << "and shows the stored value";
  Type(Mode(), 2056, "131072");
  Next();
  ASSERT_EQ(Shared()->CurrentCode(), 2131);
  Type(Mode(), 2036, "4");  // H11-01: end segment 4
  Next();
  ASSERT_EQ(Shared()->CurrentCode(), 21311);
  auto* tables = dynamic_cast<CTabContainer*>(Mode());
  ASSERT_NE(tables, nullptr);
  Type(tables->m_SubPages[0], 2175, "-100000");  // segment 1's displacement, 32-bit signed

  // Back to step 2: speed control from A + B, A = AI1, B = multi-speed.
  Step(1);
  EXPECT_EQ(Pending("H11-12"), static_cast<unsigned>(-100000));
  Select(Mode(), CSiFuTiaoShiStep_2::kModeList, 0);
  Step(2);
  ASSERT_EQ(Shared()->CurrentCode(), 22);
  Select(Mode(), 2083, 1);
  Select(Mode(), 2084, 5);
  Select(Mode(), 2082, 2);
  Next();
  ASSERT_EQ(Shared()->CurrentCode(), 226) << "analog input with multi-speed";
  for (int id : {2597, 2599, 2603, 2605}) EXPECT_TRUE(Item(Mode(), id)->isEnabled()) << id;
  for (int id : {2607, 2609, 2613, 2615}) EXPECT_FALSE(Item(Mode(), id)->isEnabled()) << id;
  Type(Mode(), 2597, "-120");  // H03-50
  Next();
  ASSERT_EQ(Shared()->CurrentCode(), 2261);
  Next();
  ASSERT_EQ(Shared()->CurrentCode(), 22611);
  auto* speeds = dynamic_cast<CTabContainer*>(Mode());
  ASSERT_NE(speeds, nullptr);
  Type(speeds->m_SubPages[0], 2498, "1500");  // segment 1's speed
  Next();
  ASSERT_EQ(Shared()->CurrentCode(), 226111);
  Type(Mode(), 2123, "5000");  // H06-08, the forward speed limit (at most H06-07)
  Type(Mode(), 2124, "4500");  // H06-09, the reverse one

  // Steps 4 and 5.
  Step(3);
  CFastDebugPageBase* step4 = dynamic_cast<CFastDebugPageBase*>(W()->StepPage(3))->m_SubPages[0];
  Type(step4, 9984, "10000");  // H05-17
  Step(4);
  EXPECT_EQ(Pending("H05-17"), 10000u);
  CFastDebugPageBase* terminals = dynamic_cast<CFastDebugPageBase*>(W()->StepPage(4))->m_SubPages[0];
  auto* di2 = dynamic_cast<QComboBox*>(Item(terminals, 9217));
  const int di1Function = static_cast<int>(Pending("H03-02"));
  di2->setCurrentIndex(di2->findText(QString::number(di1Function) + ":", Qt::MatchStartsWith));
  PostMessage(HWND(terminals), WM_ZELK_COMBO_SELCHANGE, 9217, 0);
  Pump();
  EXPECT_EQ(Boxes().back(), 696) << "a repeated DI function is refused";
  EXPECT_EQ(di2->currentIndex(), 0);
  di2->setCurrentIndex(di2->findText("12:", Qt::MatchStartsWith));
  PostMessage(HWND(terminals), WM_ZELK_COMBO_SELCHANGE, 9217, 0);
  Pump();

  // A link drop while the wizard is open changes nothing.
  const unsigned gear = Pending("H05-07");
  servoLine.Faults().Set(drivesim::SimFault::Silence);
  ASSERT_TRUE(WaitFor([&] { return !srv->GetConnectState(); }, 20000));
  Step(5);
  servoLine.Faults().Set(drivesim::SimFault::None, 0);
  EXPECT_EQ(Pending("H05-07"), gear);
  ASSERT_TRUE(WaitFor([&] { return srv->GetConnectState(); }, 20000)) << "the link comes back";

  // Step 6: the summary, saved as a parameter workbook.
  auto* step6 = dynamic_cast<CSiFuTiaoShiStep_6*>(W()->StepPage(5));
  ASSERT_NE(step6, nullptr);
  EXPECT_EQ(Pending("H03-04"), 12u);
  const QString summary = QStringLiteral(ZELK_TEST_OUTPUT_DIR "/wizard-servo-summary.xlsx");
  QFile::remove(summary);
  const auto savedDialog = trialrun::Dialogs().save;
  trialrun::Dialogs().save = [summary](const QString&, const QString&, const QString&) { return summary; };
  CMessageBoxService::Instance()->PushAnswer(IDYES);
  Click(Item(step6, CSiFuTiaoShiStep_6::kSummaryButton));
  ASSERT_NE(step6->SummaryWindow(), nullptr);
  ASSERT_EQ(step6->Summary().size(), 210u);
  Click(step6->SummaryWindow()->findChild<QWidget*>("summarySave"));
  ASSERT_TRUE(QFile::exists(summary));
  QProcess python;
  python.start("/usr/bin/python3", {"-c",
                                    "import openpyxl,sys\n"
                                    "ws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                    "for r in ws.iter_rows(values_only=True):\n"
                                    "  if r and r[0] in ('H11-12','H05-17','H06-08'): print(r[0], r[2])\n",
                                    summary});
  ASSERT_TRUE(python.waitForFinished(30000));
  const QString read = QString::fromUtf8(python.readAllStandardOutput());
  EXPECT_TRUE(read.contains("H11-12 -100000")) << read.toStdString() << python.readAllStandardError().toStdString();
  EXPECT_TRUE(read.contains("H05-17 10000")) << read.toStdString();
  EXPECT_TRUE(read.contains("H06-08 5000")) << read.toStdString();
  trialrun::Dialogs().save = savedDialog;
  // The summary closes by its own button, and goes out of view with its step
  // (it never stays above what is opened next).
  QWidget* summaryClose = step6->SummaryWindow()->findChild<QWidget*>("summaryClose");
  ASSERT_NE(summaryClose, nullptr) << "the summary has no way out";
  Click(summaryClose);
  EXPECT_FALSE(step6->SummaryWindow()->isVisible());
  CMessageBoxService::Instance()->PushAnswer(IDYES);
  Click(Item(step6, CSiFuTiaoShiStep_6::kSummaryButton));
  ASSERT_TRUE(step6->SummaryWindow()->isVisible());
  Step(4);
  EXPECT_FALSE(step6->SummaryWindow()->isVisible()) << "the summary stays above another step";
  Step(5);

  // The pending values by number.
  const std::map<QString, unsigned> expected = {{"H02-00", 0},
                                                {"H05-00", 2},
                                                {"H05-07", 131072},
                                                {"H11-01", 4},
                                                {"H11-12", static_cast<unsigned>(-100000)},
                                                {"H06-02", 2},
                                                {"H06-00", 1},
                                                {"H06-01", 5},
                                                {"H03-50", static_cast<unsigned>(0x10000 - 120)},
                                                {"H12-20", 1500},
                                                {"H06-08", 5000},
                                                {"H06-09", 4500},
                                                {"H05-17", 10000},
                                                {"H03-04", 12}};
  QFile table(ZELK_TEST_OUTPUT_DIR "/wizard-servo-pending.csv");
  ASSERT_TRUE(table.open(QIODevice::WriteOnly | QIODevice::Text));
  table.write("number,name,pending before,pending after\n");
  for (CFunCode* c : *Set()->GetFunCodeVectorPtr()) {
    if (before[c->number] == c->GetAmendValue() && !expected.count(c->number)) continue;
    table.write(QString("%1,%2,%3,%4\n")
                    .arg(c->number, c->name, FormatFunCodeValue(static_cast<int>(before[c->number]), *c),
                         FormatFunCodeValue(static_cast<int>(c->GetAmendValue()), *c))
                    .toUtf8());
  }
  table.close();
  for (const auto& [number, value] : expected) EXPECT_EQ(Pending(number), value) << number.toStdString();

  // Finish: the host hands it to the last step; Yes opens the home page and
  // the wizard's page closes.
  ASSERT_TRUE(page->FinishButton()->isVisible());
  CMessageBoxService::Instance()->PushAnswer(IDYES);
  Click(page->FinishButton());
  ASSERT_TRUE(WaitFor([&] { return page.isNull() || page->IsDestroyed(); })) << "the wizard's page closed";
  ASSERT_NE(Frame()->PageArea()->ActiveFrame(), nullptr);
  EXPECT_NE(dynamic_cast<CShellPage*>(Frame()->PageArea()->ActiveFrame()->View()), nullptr) << "the home page";

  // The drive saw no write from the wizard. The only write in the log is the
  // data service's own access word (H02-41), sent each time the drive comes
  // online again after the link drop.
  drivesim::CRequestLog& log = servoLine.Responder().RequestLog();
  EXPECT_TRUE(log.SaveTo(ZELK_TEST_OUTPUT_DIR "/wizard-servo-requests.log"));
  constexpr WORD kAccessWord = 0x0229;  // H02-41: group 2, index 41
  for (const drivesim::tagLoggedRequest& w : log.Writes())
    EXPECT_EQ(w.address, kAccessWord) << log.Lines().join('\n').toStdString();
  EXPECT_FALSE(log.Entries().empty()) << "the upload read it";

  // The parameter list downloads the prepared values.
  QStringList errors;
  IReadWriteThread* worker = nullptr;
  SetParamTransferFactory([&errors, &worker] {
    auto transfer = std::make_unique<CIoWorkerTransfer>();
    transfer->Worker().SetErrorListShower([&errors](const QStringList& rows) { errors += rows; });
    worker = &transfer->Worker();
    return transfer;
  });
  // The sample's overspeed threshold defaults below its lower limit (the
  // maximum speed): the engineer sets it in the parameter list first.
  Code("H0A-08")->SetAmendValue(6000);
  FunctionList* entry = nullptr;
  CProjProc::Instance()->GetDeviceFunctionsAtName("Parameters", entry);
  ASSERT_EQ(CPageProc::Instance()->OpenPageGroup(entry), 1);
  auto* list = dynamic_cast<CPage_3*>(Frame()->PageArea()->ActiveFrame()->View());
  ASSERT_NE(list, nullptr);
  PostMessage(HWND(list->List()->Window()), WM_ZELK_NOTIFY, kDownloadModule, 0);
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const auto& [number, value] : expected) {
          const CFunCode* c = Code(number);
          if (static_cast<unsigned>(Held(number)) != (c->width == 32 ? value : value & 0xFFFFu) &&
              Held(number) != c->UnsignToSign(value))
            return false;
        }
        return true;
      },
      60000))
      << "the registers hold the prepared values";
  ASSERT_TRUE(WaitFor([&] { return worker && !worker->IsBusy(); }, 60000)) << "the download ended";
  EXPECT_EQ(Held("H11-12"), -100000);
  EXPECT_EQ(Held("H03-50"), -120);
  EXPECT_EQ(errors, QStringList());
  SetParamTransferFactory(nullptr);
}

// The wizard's step buttons pressed and released with the mouse: one click
// of Skip moves one step, one click of the shared page's Next one page, one
// click of a step on the bar to that step; the drive sees no write.
TEST_F(WizardBench, OneClickOnAStepButtonMovesOneStep) {
  ASSERT_EQ(Command(kCmdConnect), 1);
  page = OpenWizard();
  ASSERT_NE(page, nullptr);
  servoLine.Responder().RequestLog().Clear();
  const auto press = [&](QWidget* b) {
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isVisible());
    QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center());
    QTest::mouseRelease(b, Qt::LeftButton, {}, b->rect().center());
    Pump();
  };
  ASSERT_EQ(W()->CurrentStep(), 0);
  ASSERT_NO_FATAL_FAILURE(press(W()->SwitchButton(CTrialRunBase::kSkipButton)));
  EXPECT_EQ(W()->CurrentStep(), 1);
  ASSERT_NO_FATAL_FAILURE(press(W()->SwitchButton(CTrialRunBase::kSkipButton)));
  EXPECT_EQ(W()->CurrentStep(), 2);
  ASSERT_NO_FATAL_FAILURE(press(W()->StepBar()->m_Steps[1].pButton));
  EXPECT_EQ(W()->CurrentStep(), 1);
  ASSERT_NO_FATAL_FAILURE(press(W()->StepBar()->m_Steps[2].pButton));
  EXPECT_EQ(W()->CurrentStep(), 2);
  const int first = Shared()->CurrentCode();  // the chain of the control mode
  ASSERT_EQ(first, Shared()->NextCode(CSiFuTiaoShiStep2And3::kControlModeCode));
  ASSERT_NO_FATAL_FAILURE(press(Item(Shared(), CSiFuTiaoShiStep2And3::kNext)));
  const int second = Shared()->CurrentCode();
  EXPECT_EQ(second, Shared()->NextCode(first)) << "one page on";
  ASSERT_NO_FATAL_FAILURE(press(Item(Shared(), CSiFuTiaoShiStep2And3::kPrevious)));
  EXPECT_EQ(Shared()->CurrentCode(), second / 10) << "one page back";
  ASSERT_NO_FATAL_FAILURE(press(W()->StepBar()->m_Steps[4].pButton));
  EXPECT_EQ(W()->CurrentStep(), 4);
  for (const drivesim::tagLoggedRequest& w : servoLine.Responder().RequestLog().Writes())
    EXPECT_EQ(w.address, 0x0229) << "only the data service's access word";
  CPageProc::Instance()->CloseAllPages();
}

}  // namespace
