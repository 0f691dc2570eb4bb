// The WN wizard against a simulated WN system: five WN-M stations on one
// serial line (drivesim/wnmodule.h: the motor ramps, the identification, the
// rectifier's values, the communication time-out) and the module bus's data
// service over that line. The wizard runs on the WNSystem sample in a test
// host, as a user goes through it; the stations' time-stamped writes are the
// evidence (build/test-output/wizard-wn-writes.log).
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include "drivesim/definitionloader.h"
#include "drivesim/registermodel.h"
#include "drivesim/simbus.h"
#include "drivesim/simresponder.h"
#include "drivesim/stationwatch.h"
#include "drivesim/wnmodule.h"
#include "linkhub/datasrvbase.h"
#include "office/officefiles.h"
#include "office/workbook.h"
#include "portlayer/serialportmap.h"
#include "simclient.h"
#include "win/paths.h"
#include "wnfixture.h"

using namespace trialrun;
using namespace wntest;

namespace {

constexpr int kPort = 57;
constexpr int kServiceId = 3500;
constexpr WORD kRunReg = 0x2000;
constexpr WORD kAF15 = 0xAF0F;
constexpr int kTextRunNotStarted = 43003;  // the run's parameters could not be written
constexpr int kTextRunNotWritten = 623;    // the run command could not be written

// Five WN-M stations (bus addresses 1 to 5 = module ids) and the bus service.
class WNSystemBus {
 public:
  ~WNSystemBus() { Stop(); }
  ::testing::AssertionResult Start() {
    CDevExterBusFrame::Instance()->SetSrvTimings(simclient::TestTimings());
    std::vector<_ModuleInf> modules;
    for (int m = 1; m <= 5; ++m) {
      drivesim::CBusStation& station = bus.AddStation(static_cast<BYTE>(m));
      drivesim::CDefinitionModelLoader loader(win::ProgramFolder() + drivesim::kWnModuleDefinition,
                                              QString::fromLatin1(drivesim::kWnModuleFamily));
      QString error;
      if (!station.LoadModel(loader, &error)) return ::testing::AssertionFailure() << error.toStdString();
      sims[m] = std::make_unique<drivesim::CWnModule>(station);
      watches[m] = std::make_unique<drivesim::CStationWatch>(station);
      _ModuleInf inf;
      inf.nModuleID = m;
      inf.nBusID = m;
      modules.push_back(inf);
    }
    bus.AttachTo(line);
    if (!line.Start()) return ::testing::AssertionFailure() << "the line does not start";
    srv = CDevExterBusFrame::Instance()->CreateDataSrv(kServiceId, PRTC_UNIBUS, simclient::SerialLine(kPort, line),
                                                       modules, false);
    if (!srv || srv->OpenConnect() != kSrvOk) return ::testing::AssertionFailure() << "the bus does not connect";
    if (!simclient::WaitFor([this] { return AllOnline(); }))
      return ::testing::AssertionFailure() << "the modules do not come online";
    return ::testing::AssertionSuccess();
  }
  // Whether the service holds every station online (none missed its heartbeat's bound).
  bool AllOnline() const {
    for (int m = 1; m <= 5; ++m)
      if (!srv->GetModuleConnectState(m)) return false;
    return true;
  }
  void Stop() {
    if (srv) {
      srv->CloseConnect();
      CDevExterBusFrame::Instance()->DesDataSrv(kServiceId);
      srv = nullptr;
    }
    bus.SetOutput({});
    line.Stop();
    CSerialPortMap::ClearOverrides();
  }
  qint64 Reg(int m, WORD address) {
    qint64 v = -1;
    bus.Station(static_cast<BYTE>(m))->Model().GetValue(address, v);
    return v;
  }
  void SetReg(int m, WORD address, qint64 v) { bus.Station(static_cast<BYTE>(m))->Model().SetValue(address, v); }
  std::vector<WORD> ValuesWritten(int m, WORD address) {
    std::vector<WORD> out;
    for (const auto& w : watches[m]->WritesTo(address)) out.push_back(w.value);
    return out;
  }
  // Every station's writes as "time station address value" lines, in time order.
  void SaveLog(const QString& path) {
    std::vector<drivesim::tagStationWrite> all;
    for (auto& [m, w] : watches)
      for (const auto& e : w->Writes()) all.push_back(e);
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    QTextStream out(&f);
    const auto t0 = all.empty() ? std::chrono::steady_clock::now() : all.front().at;
    for (const auto& e : all)
      out << std::chrono::duration_cast<std::chrono::milliseconds>(e.at - t0).count() << ' ' << e.station << ' '
          << QStringLiteral("0x%1").arg(e.address, 4, 16, QLatin1Char('0')) << ' ' << e.value << '\n';
  }

  drivesim::CDriveSim line;
  drivesim::CSimBus bus;
  std::map<int, std::unique_ptr<drivesim::CWnModule>> sims;  // before the watches go
  std::map<int, std::unique_ptr<drivesim::CStationWatch>> watches;
  CDataSrvBase* srv = nullptr;
};

class WNSystemE2E : public WNTest {
 protected:
  void SetUp() override {
    WNTest::SetUp();
    ASSERT_TRUE(sys.Start());
  }
  void TearDown() override {
    // The wizard's own command codes ("10-00", "20-00", "30-00") leave the
    // device's monitor with the wizard: the service outlives them.
    std::vector<const CFunCode*> own;
    if (host && host->wizard)
      for (const char* number : {"10-00", "20-00", "30-00"})
        for (int m = 1; m <= 5; ++m)
          if (const CFunCode* c = host->wizard->Modules().Find(m, QLatin1String(number))) own.push_back(c);
    host.reset();
    if (sys.srv) {
      std::vector<_RealFunCode> listed;
      sys.srv->GetFunMonitor(listed);
      for (const _RealFunCode& e : listed)
        EXPECT_EQ(std::count(own.begin(), own.end(), e.pFunCode), 0) << "a freed command code is still monitored";
    }
    // The walk through the wizard leaves wizard-wn-writes.log, the others a log of their own.
    const QString test = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    sys.SaveLog(QStringLiteral(ZELK_TEST_OUTPUT_DIR "/wizard-wn-writes%1.log")
                    .arg(test == QLatin1String("ThroughTheWizard") ? QString() : QLatin1Char('-') + test));
    sys.Stop();
    WNTest::TearDown();
  }
  CWNFastDebug* OpenOnBus() {
    auto* w = new CWNFastDebug(kDevice, host.get());
    w->Modules().UseLink(MakeDataSrvLink(sys.srv));
    w->Modules().pollMs = 20;
    w->Modules().watchMs = 20;
    host->wizard = w;
    w->Create();
    w->setGeometry(0, 0, 1200, 620);
    host->show();
    w->show();
    Pump();
    return w;
  }
  // Step 0's load from the drive (the pages then show the stations' values).
  void LoadFromDrive() {
    auto* src = Page<CWNParamSrc>(0);
    src->SelectSource(1);
    Press(src, CWNParamSrc::kLoad);
    ASSERT_TRUE(WaitFor([&] { return !src->Busy(); }, 20000));
  }
  // Presses a V/F page's Run as a user does: a run the page did not start,
  // because a parameter write missed its bound on a loaded machine, or the
  // parameters' writes took the click's whole time-out and left the run
  // command unwritten (the page says either), is pressed again once every
  // station answers. Returns once station `m` runs or a press was judged.
  void PressRun(CWNVFRunDlg* vf, int m) {
    for (int press = 0; press < 3; ++press) {
      const std::size_t shown = Boxes().size();
      Press(vf, CWNVFRunDlg::kRun);
      const auto refused = [&] {
        const std::vector<int> boxes = Boxes();
        return boxes.size() > shown && (boxes.back() == kTextRunNotStarted || boxes.back() == kTextRunNotWritten);
      };
      if (!WaitFor([&] { return sys.sims[m]->Running() || refused(); }) || !refused()) return;
      ASSERT_TRUE(WaitFor([&] { return sys.AllOnline(); }));
    }
  }
  WNSystemBus sys;
};

TEST_F(WNSystemE2E, ThroughTheWizard) {
  QDir().mkpath(ZELK_TEST_OUTPUT_DIR);
  // The stations' own values.
  sys.SetReg(1, 0xF008, 1234);  // F0-08 of the hoist: 12.34 Hz
  sys.SetReg(2, 0xF10C, 150);   // F1-12 of the crowd: 15.0 A
  sys.SetReg(4, 0x7001, 5400);  // U0-01 of the rectifier
  sys.SetReg(1, 0xF011, 5);     // F0-17, F0-18 of the hoist: 0.5 s ramps
  sys.SetReg(1, 0xF012, 5);
  CWNFastDebug* w = OpenOnBus();

  // 1. Step 0 loads from the drive. On a loaded machine a station can miss
  // the service's heartbeat bound while the load runs: the service takes it
  // for offline a moment, the page names the codes it could not read, and
  // the user loads again once every station answers.
  auto* src = Page<CWNParamSrc>(0);
  src->SelectSource(1);
  for (int load = 0; load < 3; ++load) {
    Press(src, CWNParamSrc::kLoad);
    ASSERT_TRUE(WaitFor([&] { return !src->Busy(); }, 20000));
    if (src->NotRead().isEmpty()) break;
    ClearBoxes();
    ASSERT_TRUE(WaitFor([&] { return sys.AllOnline(); }));
  }
  EXPECT_TRUE(src->NotRead().isEmpty()) << src->NotRead().join(',').toStdString();
  EXPECT_EQ(Code(1, "F0-08")->GetCurValue(), 1234u);
  EXPECT_EQ(Code(2, "F1-12")->GetCurValue(), 150u);
  {
    QFile f(QStringLiteral(ZELK_TEST_OUTPUT_DIR "/wizard-wn-load.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream out(&f);
    out << "module,code,value\n";
    for (int m = 1; m <= 4; ++m)
      for (CFunCode* c : *Set(m)->GetFunCodeVectorPtr())
        out << m << ',' << c->number << ',' << c->GetCurValue() << '\n';
  }
  Next();
  ASSERT_EQ(w->CurrentStep(), 1);

  // 2. The circuit check: AF-15 on station 4 goes to 2, then 0.
  Press(w->StepPage(1), WNCircleCheck_Step1::kStart);
  Next();
  EXPECT_EQ(sys.ValuesWritten(4, kAF15), (std::vector<WORD>{2, 0}));
  ASSERT_EQ(w->CurrentStep(), 2);

  // 3. The rectifier's U0 values by number; its run; U0-00 crosses 10088.
  sys.sims[4]->SetRectifier(9000, 5400, 0);
  ASSERT_TRUE(WaitFor([&] { return TextOf(w->StepPage(2), WNInputElec_Step2::kEdit1) == "90.00"; }));
  EXPECT_EQ(TextOf(w->StepPage(2), WNInputElec_Step2::kEdit2), "540.0");
  Next();
  Press(w->StepPage(3), WNVoidTest_Step3::kRun);
  EXPECT_EQ(sys.ValuesWritten(4, kRunReg), std::vector<WORD>{1});
  sys.sims[4]->SetRectifier(10090, 5400, 0);
  ASSERT_TRUE(WaitFor([&] { return TextOf(w->StepPage(3), WNVoidTest_Step3::kU0Edit) == "100.90"; }));
  ClearBoxes();
  Next();
  EXPECT_TRUE(Boxes().empty()) << "10090 is past 10088: no warning";
  ASSERT_EQ(w->CurrentStep(), 4);
  EXPECT_EQ(sys.ValuesWritten(4, kRunReg), std::vector<WORD>{1}) << "the rectifier's run carries on";

  // 4. V/F on the hoist at 5.00 Hz.
  auto* base = Page<CWNBasePage>(4);
  auto* vf = static_cast<CWNVFRunDlg*>(base->Sub(0));
  SetText(vf, 2420, QStringLiteral("5.00"));
  ASSERT_NO_FATAL_FAILURE(PressRun(vf, 1));
  ASSERT_TRUE(vf->Running());
  ASSERT_TRUE(WaitFor([&] { return sys.Reg(1, 0x7000) == 500; }, 20000)) << "the station ramps to 5.00 Hz";
  ASSERT_TRUE(WaitFor([&] { return TextOf(vf, 2025) == "5.00"; }, 10000)) << "the page reads 5.00";
  Press(base, CFastDebugPageBase::kNextButton);  // the identification sub-page: the V/F stop
  EXPECT_EQ(sys.ValuesWritten(1, kRunReg), (std::vector<WORD>{1, 5}));
  sys.sims[1]->SetIdentification(true, 200);
  auto* id = static_cast<CWNParamDlg*>(base->Sub(1));
  Press(id, CWNParamDlg::kStart);
  ASSERT_TRUE(WaitFor([&] { return sys.Reg(1, 0x3000) == drivesim::kWnStateTuning; }))
      << "boxes " << ::testing::PrintToString(Boxes()) << ", the page runs " << id->Running() << ", run writes "
      << ::testing::PrintToString(sys.ValuesWritten(1, kRunReg));
  Skip();
  EXPECT_EQ(sys.ValuesWritten(1, kRunReg), (std::vector<WORD>{1, 5, 1, 5}));
  sys.sims[1]->SetIdentification(false);

  // 5. Step 6 writes only to station 5; module 1's codes are unchanged.
  Go(6);
  const unsigned hoistPreset = Code(1, "F0-08")->GetCurValue();
  for (auto& [m, watch] : sys.watches) watch->ClearWrites();
  auto* aux = Page<CWNVFRunDlg>(6);
  SetText(aux, 2420, QStringLiteral("3.00"));
  ASSERT_NO_FATAL_FAILURE(PressRun(aux, 5));
  Press(aux, CWNVFRunDlg::kStop);
  for (int m = 1; m <= 4; ++m) EXPECT_TRUE(sys.watches[m]->Writes().empty()) << "station " << m;
  EXPECT_FALSE(sys.watches[5]->Writes().empty());
  EXPECT_EQ(sys.Reg(5, 0xF008), 300);
  EXPECT_EQ(Code(1, "F0-08")->GetCurValue(), hoistPreset);

  // 6. Step 8: stop, then 20044.
  Go(8);
  Press(w->StepPage(8), CWNConvertDlg::kStop);
  EXPECT_EQ(sys.ValuesWritten(4, kRunReg).back(), 5);
  sys.sims[4]->SetRectifier(20044, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return w->Modules().ReadValue(QStringLiteral("U0-00"), 4) == 20044u; }));
  ClearBoxes();
  Next();
  EXPECT_TRUE(Boxes().empty());
  ASSERT_EQ(w->CurrentStep(), 9);

  // 7. Step 9: "2.50" is written as 250; unchanged texts write unchanged values.
  auto* ai = Page<CWNAnalogDlg>(9);
  SetText(ai->Sub(1), 2632, QStringLiteral("2.50"));
  const qint64 knee = sys.Reg(1, 0xF221);
  Next();
  EXPECT_EQ(sys.Reg(1, 0xF21F), 250);
  EXPECT_EQ(sys.Reg(1, 0xF221), knee);
  ASSERT_EQ(w->CurrentStep(), 10);

  // 8. Step 10: the lamps follow U0-14; the apply writes F2-10.
  auto* dig = Page<CWNDigitDlg>(10);
  sys.SetReg(1, 0x700E, 10101);
  ASSERT_TRUE(WaitFor([&] { return dig->Sub(1)->Lit(0) && dig->Sub(1)->Lit(2) && dig->Sub(1)->Lit(4); }, 10000));
  EXPECT_FALSE(dig->Sub(1)->Lit(1));
  dig->Sub(1)->DropDown(CWNDigitSub::kDiMode[1]);
  dynamic_cast<QComboBox*>(GetDlgItem(dig->Sub(1), CWNDigitSub::kDiMode[1]))->setCurrentIndex(1);
  Next();
  EXPECT_EQ(sys.Reg(1, 0xF20A), 10);
  ASSERT_EQ(w->CurrentStep(), 11);

  // 9. Step 11: PZD3 <- F0-08 writes FA-20 := its address on module 1.
  auto* fieldbus = Page<CWNBusSetDlg>(11);
  fieldbus->Profibus(1)->m_WriteList[0] = Code(1, "F0-08");
  Next();
  EXPECT_EQ(sys.Reg(1, 0xFA14), 0xF008);
  ASSERT_EQ(w->CurrentStep(), 0);
  // 10. The results saved (the page's save button), reloaded in step 0: equal.
  const QString data = QStringLiteral(ZELK_TEST_OUTPUT_DIR "/wizard-wn-data.xls");
  ClearBoxes();
  fieldbus->Save(data);
  EXPECT_EQ(Boxes(), std::vector<int>{579});
  ASSERT_TRUE(QFile::exists(QStringLiteral(ZELK_TEST_OUTPUT_DIR "/wizard-wn-data.xlsx")));
  std::map<std::pair<int, QString>, unsigned> saved;
  for (int m = 1; m <= 4; ++m)
    for (CFunCode* c : *Set(m)->GetFunCodeVectorPtr()) {
      saved[{m, c->number}] = c->GetCurValue();
      c->SetCurValue(0);
    }
  src->SelectSource(3);
  SetText(src, CWNParamSrc::kPath, QStringLiteral(ZELK_TEST_OUTPUT_DIR "/wizard-wn-data.xlsx"));
  ClearBoxes();
  Press(src, CWNParamSrc::kLoad);
  EXPECT_EQ(Boxes(), std::vector<int>{620});
  // The monitor values ("U0") are the live ones again by now; every setting is equal.
  QStringList differ;
  for (int m = 1; m <= 4; ++m)
    for (CFunCode* c : *Set(m)->GetFunCodeVectorPtr())
      if (!c->number.startsWith(QLatin1String("U0")) && c->GetCurValue() != saved[{m, c->number}])
        differ << QStringLiteral("%1:%2").arg(m).arg(c->number);
  EXPECT_TRUE(differ.isEmpty()) << differ.join(',').toStdString();

  // The four workbooks are one set: a module's workbook of another save
  // (another time cell), or a value outside its code's range, loads nothing.
  const QString m3 = CWNDataManage::ModuleFile(data, 3);
  const auto edited = [&](const char* name, const std::function<void(office::Sheet&)>& edit) {
    office::Workbook book;
    QString error;
    EXPECT_TRUE(office::ReadWorkbookFile(m3, &book, &error)) << error.toStdString();
    EXPECT_FALSE(book.sheets.empty());
    if (!book.sheets.empty()) edit(book.sheets[0]);
    const QString path = QStringLiteral(ZELK_TEST_OUTPUT_DIR "/wizard-wn-%1.xlsx").arg(QLatin1String(name));
    EXPECT_TRUE(office::WriteXlsxFile(path, book, &error)) << error.toStdString();
    return path;
  };
  QFile::copy(m3, m3 + ".orig");
  CFunCode* f008 = nullptr;  // a setting of module 3 with a range to leave
  for (CFunCode* c : *Set(3)->GetFunCodeVectorPtr())
    if (!f008 && c && !c->number.startsWith(QLatin1String("U")) && c->maximum >= 0 && c->maximum < 1000000) f008 = c;
  ASSERT_NE(f008, nullptr);
  int f008Row = 0;
  const QString otherSave = edited("othersave", [](office::Sheet& s) { s.SetText(2, 2, "2001-01-01 00:00:00"); });
  const QString outOfRange = edited("outofrange", [&](office::Sheet& s) {
    for (const auto& [row, cells] : s.Rows())
      if (s.Text(row, 1) == f008->number) f008Row = row;
    s.SetText(f008Row, 3, QString::number(static_cast<long long>(f008->maximum) + 1));
  });
  ASSERT_GT(f008Row, 0);
  const std::pair<QString, int> refusals[] = {{otherSave, 43008}, {outOfRange, 43009}};
  for (const auto& [workbook, text] : refusals) {
    QFile::remove(m3);
    ASSERT_TRUE(QFile::copy(workbook, m3));
    for (int m = 1; m <= 4; ++m)
      for (CFunCode* c : *Set(m)->GetFunCodeVectorPtr()) c->SetCurValue(7);
    ClearBoxes();
    Press(src, CWNParamSrc::kLoad);
    EXPECT_EQ(Boxes(), std::vector<int>{text})
        << (CMessageBoxService::Instance()->Shown().empty() ? QString()
                                                            : CMessageBoxService::Instance()->Shown()[0].text)
               .toStdString();
    QStringList changed;
    for (int m = 1; m <= 4; ++m)
      for (CFunCode* c : *Set(m)->GetFunCodeVectorPtr())
        if (c->GetCurValue() != 7 && !c->number.startsWith(QLatin1String("U0")))
          changed << QStringLiteral("%1:%2").arg(m).arg(c->number);
    EXPECT_TRUE(changed.isEmpty()) << text << ": " << changed.join(',').toStdString();
  }
  QFile::remove(m3);
  QFile::rename(m3 + ".orig", m3);
}

TEST_F(WNSystemE2E, ALinkDropDuringAVfRun) {
  sys.SetReg(1, 0xF011, 5);
  CWNFastDebug* w = OpenOnBus();
  LoadFromDrive();
  sys.sims[1]->SetCommTimeoutMs(300);
  Go(4);
  auto* vf = static_cast<CWNVFRunDlg*>(Page<CWNBasePage>(4)->Sub(0));
  SetText(vf, 2420, QStringLiteral("5.00"));
  ASSERT_NO_FATAL_FAILURE(PressRun(vf, 1));
  ASSERT_TRUE(WaitFor([&] { return sys.sims[1]->Running(); }));
  // The link drops: the station hears nothing and stops by its time-out.
  sys.srv->CloseConnect();
  ASSERT_TRUE(WaitFor([&] { return !sys.sims[1]->Running(); }));
  EXPECT_TRUE(sys.sims[1]->Events().join('\n').contains("comm timeout"));
  ASSERT_TRUE(WaitFor([&] { return !vf->Running(); })) << "the page shows stopped";
  EXPECT_EQ(Boxes().back(), 43002);
  const size_t before = sys.ValuesWritten(1, kRunReg).size();
  // Reconnected: exactly one stop, and no run.
  ASSERT_EQ(sys.srv->OpenConnect(), kSrvOk);
  ASSERT_TRUE(WaitFor([&] { return sys.ValuesWritten(1, kRunReg).size() > before; }));
  Pump();
  const auto after = sys.ValuesWritten(1, kRunReg);
  EXPECT_EQ(after.size(), before + 1);
  EXPECT_EQ(after.back(), drivesim::kWnStop);
  (void)w;
}

TEST_F(WNSystemE2E, ClosingThePageDuringARunWritesTheStop) {
  OpenOnBus();
  LoadFromDrive();
  Go(6);
  auto* aux = Page<CWNVFRunDlg>(6);
  ASSERT_NO_FATAL_FAILURE(PressRun(aux, 5));
  ASSERT_EQ(sys.ValuesWritten(5, kRunReg), std::vector<WORD>{1});
  host->Close();
  EXPECT_EQ(sys.ValuesWritten(5, kRunReg), (std::vector<WORD>{1, 5}));
}

// ---- stops owed -------------------------------------------------------------------------

// A stop must reach its station within the request time-out plus 100 ms of
// the moment it could: the exit, or the station answering again (which the
// service notices within a monitor cycle and the wizard within its watch).
constexpr auto kStopBound = std::chrono::milliseconds(kWnAccessMs + 100);

class WNStopsOwed : public WNSystemE2E {
 protected:
  // A V/F run of the hoist at 5.00 Hz from step 4.
  CWNVFRunDlg* RunHoist() {
    sys.SetReg(1, 0xF011, 5);  // F0-17, F0-18: 0.5 s ramps
    sys.SetReg(1, 0xF012, 5);
    OpenOnBus();
    LoadFromDrive();
    Go(4);
    auto* vf = static_cast<CWNVFRunDlg*>(Page<CWNBasePage>(4)->Sub(0));
    SetText(vf, 2420, QStringLiteral("5.00"));
    EXPECT_NO_FATAL_FAILURE(PressRun(vf, 1));
    EXPECT_TRUE(WaitFor([&] { return sys.sims[1]->Running(); }));
    return vf;
  }
  std::chrono::steady_clock::time_point LastStopAt(int m) {
    const auto writes = sys.watches[m]->WritesTo(kRunReg);
    return writes.empty() ? std::chrono::steady_clock::time_point() : writes.back().at;
  }
  static std::chrono::milliseconds Noticed() {
    return std::chrono::milliseconds(simclient::TestTimings().monitorCycleMs + 20);  // + the watch
  }
  // No start follows: the run register's writes stay as they are while the
  // service's monitor goes on for a few cycles.
  void ExpectNoStartAfter(int m, const std::vector<WORD>& writes) {
    drivesim::CSimResponder& station = sys.bus.Station(static_cast<BYTE>(m))->Responder();
    const std::uint64_t before = station.Requests();
    ASSERT_TRUE(WaitFor([&] { return station.Requests() >= before + 5; }, 10000));
    EXPECT_EQ(sys.ValuesWritten(m, kRunReg), writes);
    EXPECT_TRUE(WaitFor([&] { return !sys.sims[m]->Running(); })) << "the ramp down ends";
    EXPECT_EQ(sys.ValuesWritten(m, kRunReg), writes);
  }
};

TEST_F(WNStopsOwed, AModuleThatDropsAndComesBackGetsItsStop) {
  CWNVFRunDlg* vf = RunHoist();
  ASSERT_TRUE(vf->Running());
  // Only the hoist's station falls silent: the link stays up for the others.
  sys.bus.Station(1)->Faults().Set(drivesim::SimFault::Silence);
  ASSERT_TRUE(WaitFor([&] { return !vf->Running(); })) << "the page hears that its run ended";
  EXPECT_EQ(Boxes().back(), 43002);
  EXPECT_TRUE(sys.srv->GetConnectState());
  EXPECT_TRUE(sys.sims[1]->Running()) << "no time-out of its own";
  const auto back = std::chrono::steady_clock::now();
  sys.bus.Station(1)->Faults().Set(drivesim::SimFault::None);
  ASSERT_TRUE(WaitFor([&] { return sys.ValuesWritten(1, kRunReg).size() == 2; })) << "the owed stop";
  EXPECT_EQ(sys.ValuesWritten(1, kRunReg), (std::vector<WORD>{1, drivesim::kWnStop}));
  EXPECT_LE(LastStopAt(1) - back, kStopBound + Noticed());
  ExpectNoStartAfter(1, {1, drivesim::kWnStop});
}

TEST_F(WNStopsOwed, ClosingWhileTheLinkIsDownLeavesTheStopWithTheService) {
  RunHoist();
  sys.srv->CloseConnect();
  ASSERT_TRUE(WaitFor([&] { return !sys.srv->GetModuleConnectState(1); }));
  const auto closed = std::chrono::steady_clock::now();
  host->Close();
  EXPECT_LE(std::chrono::steady_clock::now() - closed, kStopBound) << "the close does not wait for the link";
  ASSERT_EQ(sys.srv->KeptModuleStops().size(), 1u);
  EXPECT_EQ(sys.srv->KeptModuleStops()[0].module, 1);
  EXPECT_EQ(sys.srv->KeptModuleStops()[0].value, static_cast<unsigned>(drivesim::kWnStop));
  EXPECT_TRUE(sys.sims[1]->Running());
  // The link is back: the service writes the stop as soon as the station answers.
  const auto back = std::chrono::steady_clock::now();
  ASSERT_EQ(sys.srv->OpenConnect(), kSrvOk);
  ASSERT_TRUE(WaitFor([&] { return sys.ValuesWritten(1, kRunReg).size() == 2; })) << "the owed stop";
  EXPECT_EQ(sys.ValuesWritten(1, kRunReg), (std::vector<WORD>{1, drivesim::kWnStop}));
  EXPECT_LE(LastStopAt(1) - back, kStopBound + Noticed());
  EXPECT_TRUE(WaitFor([&] { return sys.srv->KeptModuleStops().empty(); }));
  ExpectNoStartAfter(1, {1, drivesim::kWnStop});
}

TEST_F(WNStopsOwed, ARefusedStopIsTriedAgainAndTheUserToldWhenItStaysRefused) {
  CWNVFRunDlg* vf = RunHoist();
  // Refused once: the page says so, the watch writes it again.
  sys.watches[1]->RefuseWrites(kRunReg, drivesim::kExceptionDeviceFailure, 1);
  ClearBoxes();
  Press(vf, CWNVFRunDlg::kStop);
  const auto refused = std::chrono::steady_clock::now();
  EXPECT_EQ(Boxes(), std::vector<int>{624});
  ASSERT_TRUE(WaitFor([&] { return sys.ValuesWritten(1, kRunReg).size() == 2; })) << "tried again";
  EXPECT_EQ(sys.ValuesWritten(1, kRunReg), (std::vector<WORD>{1, drivesim::kWnStop}));
  EXPECT_LE(LastStopAt(1) - refused, kStopBound + Noticed());
  ASSERT_TRUE(WaitFor([&] { return !sys.sims[1]->Running(); }));
  EXPECT_FALSE(vf->Running());
  // Refused every time: a bounded number of tries, then the user is told.
  ASSERT_NO_FATAL_FAILURE(PressRun(vf, 1));
  ASSERT_TRUE(WaitFor([&] { return sys.sims[1]->Running(); })) << ::testing::PrintToString(Boxes());
  sys.watches[1]->RefuseWrites(kRunReg, drivesim::kExceptionDeviceFailure, 1 + CWNRunRegister::kStopTries);
  ClearBoxes();
  Press(vf, CWNVFRunDlg::kStop);
  ASSERT_TRUE(WaitFor([&] { return Boxes().size() == 2; }));
  EXPECT_EQ(Boxes(), (std::vector<int>{624, 43010}));
  EXPECT_TRUE(W()->Modules().Runs().Runs().empty());
  EXPECT_EQ(sys.ValuesWritten(1, kRunReg), (std::vector<WORD>{1, drivesim::kWnStop, 1}));
  sys.watches[1]->RefuseWrites(kRunReg, drivesim::kExceptionDeviceFailure, 0);
}

TEST_F(WNStopsOwed, DroppingTheProjectEndsTheWizardFirst) {
  RunHoist();
  std::vector<const CFunCode*> project;
  for (int m = 1; m <= 5; ++m)
    if (CFunCodeInterface* set = Set(m))
      for (CFunCode* c : *set->GetFunCodeVectorPtr()) project.push_back(c);
  std::vector<_RealFunCode> listed;
  sys.srv->GetFunMonitor(listed);
  ASSERT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const _RealFunCode& e) {
    return std::count(project.begin(), project.end(), e.pFunCode) > 0;
  })) << "the V/F page monitors the hoist's codes";
  const auto dropped = std::chrono::steady_clock::now();
  Logic()->CleaeIProjForLoad();
  EXPECT_EQ(sys.ValuesWritten(1, kRunReg), (std::vector<WORD>{1, drivesim::kWnStop}));
  EXPECT_LE(LastStopAt(1) - dropped, kStopBound);
  EXPECT_FALSE(W()->Modules().Bound());
  // None of the freed codes is left in the service's monitor (which goes on:
  // under the sanitizers a freed code read would show here).
  sys.srv->GetFunMonitor(listed);
  for (const _RealFunCode& e : listed)
    EXPECT_EQ(std::count(project.begin(), project.end(), e.pFunCode), 0) << "a freed code is still monitored";
  ExpectNoStartAfter(1, {1, drivesim::kWnStop});
}

}  // namespace
