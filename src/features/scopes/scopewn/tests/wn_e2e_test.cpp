// ScopeWN in a test host against a simulated WN system of three modules
// (stations 1 to 3) on one module bus at 115200 baud. The modules carry the
// sample bus module's oscilloscope variables; each station streams its own
// known signal per variable (ModuleStreamSample), so every curve is checked
// by value, and the set-up each module was sent is read back from its
// registers.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

#include "busrackfixture.h"
#include "scopebase/nwave.h"
#include "scopebase/wavefile.h"
#include "scopewn/scopewnwnd.h"
#include "simclient.h"
#include "textbank/lanservices.h"
#include "waveview/waveviewapi.h"
#include "win/paths.h"
#include "win/profile.h"
#include "winui/msgbox.h"
#include "zelkcontrols/notify.h"
#include "zelkcontrols/zelkbutton.h"

namespace {

constexpr int kPort = 74;
constexpr int kDevice = 7401;
constexpr int kModules = 3;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);

class WnE2E : public BusRackTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(
        StartDevice(RACK_OPTIONS::Stream(kPort, kDevice, kModules), "WN", "130", "WN-Sys", "WN-M_%1", {1200, 700}));
  }
  void TearDown() override {
    api.reset();
    StopRack();
  }
  void Create(const SCOPE_DEVICE& d) {
    WN_TIMINGS t;
    t.sink = SinkTimings{2, 20, 2};
    ASSERT_NO_FATAL_FAILURE(OpenScope(api, d, "WN-Sys_A", t));
    wnd = api->Window();
    chn = wnd->Channels();
  }
  void Create() { Create(device); }
  // Binds channel (module, channel) to the variable of that id.
  void Choose(int module, int channel, int id) {
    ASSERT_EQ(chn->SetChannelSource(module * 6 + channel, id), 1);
    chn->RefreshRows();
  }
  ::testing::AssertionResult CurveHolds(int record, int module, int variable, int rows) {
    return HoldsStream(chn->Records()[static_cast<std::size_t>(record)].curve->GetData(),
                       QString("record %1").arg(record), module, variable, rows);
  }

  std::unique_ptr<CScopeWNAPI> api;
  CScopeWNWnd* wnd = nullptr;
  CWNChnDlg* chn = nullptr;
};

TEST_F(WnE2E, EachModuleIsSetUpThenTheClosingSetUpAndTheStreamFollows) {
  Create();
  EXPECT_EQ(wnd->List(0).size(), 5u) << "the empty entry and four variables";
  EXPECT_EQ(wnd->BusInfo()->GetBusKind(), BUS_SERIAL);
  EXPECT_EQ(chn->Row(7)->text(0), "WN-M_2");
  // Module 0 through its dialog (a double click on its first channel's
  // row), module 2 through the list's records.
  QTreeWidget* list = chn->List();
  const QPoint onRow = list->visualItemRect(chn->Row(1)).center();
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, onRow);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, onRow);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onRow);
  CWNModUnitDlg* dlg = chn->ModuleDialog();
  ASSERT_TRUE(simclient::WaitFor([&] { return dlg->isVisible(); }));
  EXPECT_EQ(dlg->CurrentModule(), 0);
  for (int c = 0; c < 4; ++c) dlg->Row(c)->ChooseItem(c + 1);
  dlg->OnOK();
  Choose(2, 0, kVarA);
  Choose(2, 1, kVarB);
  chn->SetSampCoef(3);
  QTest::mouseClick(wnd->Button(CScopeWNWnd::IDC_START), Qt::LeftButton);
  ASSERT_TRUE(simclient::WaitFor([&] { return wnd->IsRunning(); })) << ::testing::PrintToString(Boxes());
  ASSERT_TRUE(simclient::WaitFor([&] { return wnd->Graph()->GetCurDataLen() >= 600; }));
  wnd->Graph()->UpdateWnd();
  QApplication::processEvents();
  page.grab().save(Output("nscope-wn.png"));
  QTest::mouseClick(wnd->Button(CScopeWNWnd::IDC_STOP), Qt::LeftButton);
  ASSERT_TRUE(simclient::WaitFor([&] { return !wnd->IsRunning(); }));
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());

  // Module 2 streams two channels, so twice the rows of module 0's frames:
  // the time axis follows it and module 0's curves hold what it sent.
  const std::vector<int> counters = wnd->Sink().Counters();
  ASSERT_EQ(counters.size(), 3u);
  EXPECT_EQ(wnd->Graph()->GetCurDataLen(), std::max(counters[0], counters[2]));
  ASSERT_GE(counters[0], 300);
  EXPECT_TRUE(CurveHolds(0, 0, kVarA, counters[0]));
  EXPECT_TRUE(CurveHolds(1, 0, kVarB, counters[0]));
  EXPECT_TRUE(CurveHolds(2, 0, kVarC, counters[0]));
  EXPECT_TRUE(CurveHolds(3, 0, kVarD, counters[0]));
  EXPECT_TRUE(CurveHolds(12, 2, kVarA, counters[2]));
  EXPECT_TRUE(CurveHolds(13, 2, kVarB, counters[2]));
  EXPECT_EQ(chn->Records()[6].curve->GetData(), nullptr) << "module 1 chose nothing and streamed nothing";
  EXPECT_FLOAT_EQ(wnd->Graph()->GetSampInterVal(), 6.0f);

  // Each module with channels got its own set-up (interval, channels, run mode).
  EXPECT_EQ(Registers(1, drivesim::kOscIntervalRegister, 1), std::vector<WORD>{6});
  EXPECT_EQ(Registers(1, drivesim::kOscChannelRegister, 6), (std::vector<WORD>{11, 12, 13, 14, 0, 0}));
  EXPECT_EQ(Registers(3, drivesim::kOscChannelRegister, 6), (std::vector<WORD>{11, 12, 0, 0, 0, 0}));
  EXPECT_EQ(Registers(2, drivesim::kOscIntervalRegister, 7), std::vector<WORD>(7, 0)) << "module 1 is not set up";
  // The closing set-up on the first online module: token 15 at 115200, then
  // destinations 0 (bus id 1, cache (60 / 4) x 6) and 2 (bus id 3, (60 / 2) x 6).
  EXPECT_EQ(Registers(1, drivesim::kOscTokenRegister, 1), std::vector<WORD>{15});
  EXPECT_EQ(Registers(1, drivesim::kOscDestinationRegister, 5), (std::vector<WORD>{1, 90, 3, 180, 0}));
  EXPECT_EQ(Registers(3, drivesim::kOscTokenRegister, 1), std::vector<WORD>{0});
  // This oscilloscope never broadcasts the baud.
  for (int s = 1; s <= kModules; ++s) {
    EXPECT_EQ(Registers(s, drivesim::kOscBaudRegister, 1), std::vector<WORD>{0}) << s;
    EXPECT_EQ(bus.Station(static_cast<BYTE>(s))->LastBroadcastBaud(), 0) << s;
  }
  EXPECT_GE(bus.Station(1)->BroadcastCount(drivesim::kBroadcastOscStart), 1);
  // After the stop every curve is ranged to its samples.
  EXPECT_NE(chn->Records()[0].curve->GetViewRange().max, 1000.0f);
}

TEST_F(WnE2E, TheBusLimitRefusesBeforeAnythingIsWritten) {
  Create();
  // Two online modules with 3 and 5 channels at 115200: at least
  // ceil(2 x 15 x 2 / 12) = 5 ms, so a coefficient of 3 (6 ms).
  for (int c = 0; c < 3; ++c) Choose(0, c, kVarA + c);
  for (int c = 0; c < 5; ++c) Choose(1, c, kVarA + c % 4);
  chn->SetSampCoef(2);
  wnd->StartSampling();
  EXPECT_FALSE(wnd->IsRunning());
  ASSERT_EQ(Boxes(), std::vector<int>{-1});
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown()[0].text.contains(LanText(bustext::kCoefTooSmall) + ">=3 !"))
      << CMessageBoxService::Instance()->Shown()[0].text.toStdString();
  for (int s = 1; s <= kModules; ++s) {
    EXPECT_EQ(Registers(s, drivesim::kOscIntervalRegister, 7), std::vector<WORD>(7, 0)) << s;
    EXPECT_EQ(bus.Station(static_cast<BYTE>(s))->BroadcastCount(drivesim::kBroadcastOscStart), 0);
  }
  // A coefficient outside 1..100 is refused as well.
  ResetBoxes();
  chn->SetSampCoef(0);
  wnd->StartSampling();
  EXPECT_FALSE(wnd->IsRunning());
  EXPECT_EQ(Boxes(), std::vector<int>{1033});
  ResetBoxes();
  chn->SetSampCoef(3);
  wnd->StartSampling();
  EXPECT_TRUE(wnd->IsRunning()) << ::testing::PrintToString(Boxes());
  wnd->StopSampling();
}

TEST_F(WnE2E, AnOfflineModuleIsReportedAndTheModulesBeforeItSample) {
  Create();
  Choose(0, 0, kVarA);
  Choose(1, 0, kVarB);
  Choose(2, 0, kVarC);
  bus.Station(2)->Faults().Set(drivesim::SimFault::Silence);
  ASSERT_TRUE(simclient::WaitFor([&] { return !srv->GetModuleConnectState(1); }));
  wnd->StartSampling();
  ASSERT_TRUE(wnd->IsRunning());
  EXPECT_EQ(Boxes(), std::vector<int>{wntext::kModuleOffline});
  ASSERT_TRUE(simclient::WaitFor([&] { return wnd->Graph()->GetCurDataLen() >= 200; }));
  wnd->StopSampling();
  EXPECT_TRUE(CurveHolds(0, 0, kVarA, 200));
  EXPECT_EQ(chn->Records()[12].curve->GetData(), nullptr) << "module 2 comes after the offline one";
  EXPECT_EQ(Registers(3, drivesim::kOscChannelRegister, 6), std::vector<WORD>(6, 0));
  EXPECT_EQ(Registers(1, drivesim::kOscDestinationRegister, 3), (std::vector<WORD>{1, 360, 0}));
}

TEST_F(WnE2E, TheTimeAxisFollowsTheModuleThatDeliversMost) {
  Create();
  Choose(0, 0, kVarA);
  Choose(1, 0, kVarB);
  bus.Station(2)->SetStreamEvery(3);  // module 1 streams a third as fast
  wnd->StartSampling();
  ASSERT_TRUE(wnd->IsRunning());
  ASSERT_TRUE(simclient::WaitFor([&] { return wnd->Graph()->GetCurDataLen() >= 240; }));
  wnd->StopSampling();
  const std::vector<int> counters = wnd->Sink().Counters();
  ASSERT_EQ(counters.size(), 3u);
  EXPECT_GT(counters[0], counters[1]);
  EXPECT_EQ(wnd->Graph()->GetCurDataLen(), counters[0]) << "the fastest module sets the length";
  EXPECT_TRUE(CurveHolds(0, 0, kVarA, counters[0]));
  EXPECT_TRUE(CurveHolds(6, 1, kVarB, counters[1]));
}

TEST_F(WnE2E, AFullGraphSavesItselfAndSamplingGoesOn) {
  Create();
  // One module: the graph's length is its row count, so every full graph
  // holds exactly 900 of its rows.
  Choose(0, 0, kVarA);
  Choose(0, 1, kVarD);
  chn->SetSampCoef(4);
  wnd->Sink().SetCapacity(900, 3000);
  wnd->StartSampling();
  ASSERT_TRUE(wnd->IsRunning());
  ASSERT_TRUE(simclient::WaitFor([&] { return wnd->AutoSaves() >= 2; }));
  ASSERT_TRUE(simclient::WaitFor([&] { return wnd->Graph()->GetCurDataLen() > 100; }));
  EXPECT_TRUE(wnd->IsRunning()) << "sampling goes on";
  wnd->StopSampling();
  const QStringList files = QDir(folder.path()).entryList({"*.csv"}, QDir::Files);
  ASSERT_GE(files.size(), 2);
  for (const QString& f : files) {
    int rows = 0;
    ASSERT_EQ(ReadWaveRowCount(folder.filePath(f), rows), 1) << f.toStdString();
    EXPECT_EQ(rows, 900) << f.toStdString();
  }
  // The graph after the full ones goes on where they ended.
  const float* next = chn->Records()[0].curve->GetData();
  ASSERT_NE(next, nullptr);
  const int base = 900 * wnd->Sink().FullGraphs();
  for (int r = 0; r < 50; ++r) ASSERT_EQ(next[r], Expected(0, kVarA, base + r)) << r;
  const float* signedNext = chn->Records()[1].curve->GetData();
  for (int r = 0; r < 50; ++r) ASSERT_EQ(signedNext[r], Expected(0, kVarD, base + r)) << r;
  QApplication::processEvents();
  int saved = 0;
  for (const tagShownMessageBox& b : CMessageBoxService::Instance()->Shown()) {
    if (b.text.contains(LanText(nwavetext::kSaved))) ++saved;
  }
  EXPECT_EQ(saved, wnd->AutoSaves());
}

TEST_F(WnE2E, SaveAndReopenRestoresVariablesCoefficientAndSamples) {
  Create();
  Choose(0, 1, kVarB);
  Choose(2, 4, kVarD);
  chn->SetSampCoef(5);
  wnd->StartSampling();
  ASSERT_TRUE(wnd->IsRunning());
  ASSERT_TRUE(simclient::WaitFor([&] { return wnd->Graph()->GetCurDataLen() >= 300; }));
  wnd->StopSampling();
  const int rows = wnd->Graph()->GetCurDataLen();
  // Each module's own rows (the length follows the one that delivered most).
  const std::vector<int> counters = wnd->Sink().Counters();
  ASSERT_EQ(rows, std::max(counters[0], counters[2]));
  const QString path = RunFile("nscope-wn.csv");
  ASSERT_TRUE(wnd->Tools()->WriteWaveFile(path));
  Keep(path);
  std::vector<int> ids;
  int error = 0;
  ASSERT_EQ(ReadWaveChannelIds(path, ids, error), 1);
  ASSERT_EQ(ids.size(), 18u);
  EXPECT_EQ(ids[1], kVarB);
  EXPECT_EQ(ids[16], kVarD);

  for (int k = 0; k < 18; ++k) chn->SetChannelSource(k, 0);
  chn->SetSampCoef(1);
  wnd->Graph()->ClearAllData();
  ResetBoxes();
  ASSERT_TRUE(wnd->Tools()->OpenWaveFile(path));
  EXPECT_EQ(chn->VarId(1), kVarB);
  EXPECT_EQ(chn->VarId(16), kVarD);
  EXPECT_EQ(chn->GetAssignedCount(), 2);
  EXPECT_EQ(chn->GetSampCoef(), 5);
  EXPECT_EQ(wnd->Graph()->GetCurDataLen(), rows);
  EXPECT_FLOAT_EQ(wnd->Graph()->GetSampInterVal(), 10.0f);
  EXPECT_EQ(chn->Row(2)->text(1), chn->Records()[1].var->name);
  const float* b = chn->Records()[1].curve->GetData();
  const float* d = chn->Records()[16].curve->GetData();
  for (int r = 0; r < counters[0]; ++r) ASSERT_NEAR(b[r], Expected(0, kVarB, r), 1e-3) << r;
  for (int r = 0; r < counters[2]; ++r) ASSERT_NEAR(d[r], Expected(2, kVarD, r), 1e-3) << r;
  EXPECT_TRUE(chn->Records()[1].curve->IsShow());
  EXPECT_FALSE(chn->Records()[0].curve->IsShow());
  ASSERT_EQ(Boxes(), std::vector<int>{-1});
  EXPECT_TRUE(
      CMessageBoxService::Instance()->Shown()[0].text.startsWith(LanText(442) + QString::asprintf(" = %d  ", rows)));

  // The save tool writes a ".csv" path in any case and nothing else; the
  // open tool reads it back.
  QString chosen;
  ScopeFileDialog::SetChooser(
      [&](QWidget*, bool, const QString&, const QString&, const QString&, const QString&) { return chosen; });
  chosen = folder.filePath("data.txt");
  wnd->Tools()->Run(TOOL_SAVE);
  EXPECT_FALSE(QFile::exists(chosen));
  chosen = folder.filePath("data.CSV");
  wnd->Tools()->Run(TOOL_SAVE);
  EXPECT_TRUE(QFile::exists(chosen));
  ResetBoxes();
  wnd->Tools()->Run(TOOL_OPEN);
  ScopeFileDialog::SetChooser(nullptr);
  EXPECT_EQ(chn->VarId(16), kVarD);
  ASSERT_EQ(Boxes(), std::vector<int>{-1}) << "the samples-read message";
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown()[0].text.startsWith(LanText(442)));

  // A variable the module no longer offers stops the load at its line.
  QFile in(path);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  QByteArray text = in.readAll();
  in.close();
  const QByteArray line = chn->Records()[1].curve->GetName().toUtf8() + "," + QByteArray::number(kVarB) + ",";
  ASSERT_TRUE(text.contains(line));
  text.replace(line, chn->Records()[1].curve->GetName().toUtf8() + ",99,");
  const QString bad = folder.filePath("bad.csv");
  QFile out(bad);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(text);
  out.close();
  ResetBoxes();
  EXPECT_FALSE(wnd->Tools()->OpenWaveFile(bad));
  EXPECT_EQ(Boxes(), std::vector<int>{wntext::kNotInList});
  // One not offered further on (record 16) refuses the file before the
  // graph or any record takes it (record 1 would have taken its number).
  text.replace(chn->Records()[1].curve->GetName().toUtf8() + ",99,", line);
  const QByteArray lineD = chn->Records()[16].curve->GetName().toUtf8() + "," + QByteArray::number(kVarD) + ",";
  ASSERT_TRUE(text.contains(lineD));
  text.replace(lineD, chn->Records()[16].curve->GetName().toUtf8() + ",99,");
  const QString later = folder.filePath("later.csv");
  QFile outLater(later);
  ASSERT_TRUE(outLater.open(QIODevice::WriteOnly));
  outLater.write(text);
  outLater.close();
  chn->SetChannelSource(1, 0);
  wnd->Graph()->SetCurDataLen(rows / 2);
  wnd->Graph()->SetSampInterval(2.0f);
  const auto shown = [&] {
    std::string s = "rows " + std::to_string(wnd->Graph()->GetCurDataLen()) + " interval " +
                    std::to_string(wnd->Graph()->GetSampInterVal()) + " coef " + std::to_string(chn->GetSampCoef());
    for (int k = 0; k < 18; ++k) {
      CCurveBase* c = chn->Records()[static_cast<std::size_t>(k)].curve;
      s += "\n" + std::to_string(k) + ": " + std::to_string(chn->VarId(k)) + (c->IsShow() ? " shown" : "") + " " +
           std::to_string(c->GetData()[0]) + " " + std::to_string(c->GetData()[rows / 2 - 1]);
    }
    return s;
  };
  const std::string before = shown();
  ResetBoxes();
  EXPECT_FALSE(wnd->Tools()->OpenWaveFile(later));
  EXPECT_EQ(Boxes(), std::vector<int>{wntext::kNotInList});
  EXPECT_EQ(shown(), before);

  // A file of a system with another number of modules is refused by the reader.
  SCOPE_DEVICE two = device;
  two.modules.resize(2);
  two.dataFolder = folder.filePath("two") + "/";
  QDir().mkpath(two.dataFolder);
  CScopeWNAPI other;
  ASSERT_EQ(other.CreateOscWnd(QRect(0, 0, 800, 600), &page, &two, "WN-Sys_B"), 1);
  ResetBoxes();
  EXPECT_FALSE(other.Window()->Tools()->OpenWaveFile(path));
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(other.Window()->Graph()->GetCurDataLen(), 0);
}

TEST_F(WnE2E, SilenceEndsTheSamplingWithItsMessage) {
  Create();
  Choose(0, 0, kVarA);
  wnd->StartSampling();
  ASSERT_TRUE(wnd->IsRunning());
  ASSERT_TRUE(simclient::WaitFor([&] { return wnd->Graph()->GetCurDataLen() >= 60; }));
  bus.Station(1)->SetStreamSilent(true);
  ASSERT_TRUE(simclient::WaitFor([&] { return !wnd->IsRunning(); }));
  EXPECT_EQ(Boxes(), std::vector<int>{CScopeWNWnd::kTextTimeout});
  EXPECT_TRUE(wnd->Button(CScopeWNWnd::IDC_START)->isEnabled());
  EXPECT_TRUE(chn->CoefEdit()->isEnabled());
}

TEST_F(WnE2E, SettingsAreClampedReadAndKept) {
  const QString ini = folder.filePath("OscConfig.ini");
  const std::pair<const char*, const char*> keys[] = {
      {"PARAM_SET", "SAMP_COEF=101\r\nSAMP_NUMB_ID=11"},
      {"Dev1_CH1", "CHN_SEL=-1\r\nCOLOR=0xFF00\r\nMAX_VALUE=5\r\nMIN_VALUE=4.95"},
      {"Dev1_CH2", "CHN_SEL=2\r\nMAX_VALUE=5\r\nMIN_VALUE=4.9"},
      {"Dev2_CH1", "CHN_SEL=9"}};
  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  for (const auto& [section, body] : keys) f.write(QByteArray("[") + section + "]\r\n" + body + "\r\n");
  f.close();
  Create();
  EXPECT_EQ(chn->GetSampCoef(), 1) << "101 is out of range: 1, not the default";
  EXPECT_EQ(chn->SpanIndex(), 6);
  EXPECT_EQ(chn->GetChannelVarIndex(0), 4) << "-1: the list's last entry";
  EXPECT_EQ(chn->GetChannelVarIndex(6), 4) << "beyond the list: its last entry";
  EXPECT_EQ(chn->Records()[0].curve->GetColor(true), 0xFF00u);
  EXPECT_FLOAT_EQ(chn->Records()[0].curve->GetViewRange().max, 1000.0f);
  EXPECT_FLOAT_EQ(chn->Records()[0].curve->GetViewRange().min, -1000.0f);
  EXPECT_FLOAT_EQ(chn->Records()[1].curve->GetViewRange().max, 5.0f);
  EXPECT_FLOAT_EQ(chn->Records()[1].curve->GetViewRange().min, 4.9f);
  EXPECT_EQ(chn->VarId(1), kVarB);
  EXPECT_EQ(chn->VarId(2), 0) << "missing: the first entry";
  EXPECT_FALSE(chn->Records()[2].curve->IsShow());
  EXPECT_EQ(chn->Records()[2].curve->GetColor(true), CScopeWNWnd::kColours[2]);
  chn->SetSampCoef(7);
  chn->OnSpanChanged(3);
  api.reset();
  EXPECT_EQ(GetPrivateProfileString("Dev1_CH1", "COLOR", "", ini), "65280");
  EXPECT_EQ(GetPrivateProfileString("Dev1_CH1", "CHN_SEL", "", ini), "4");
  EXPECT_EQ(GetPrivateProfileString("PARAM_SET", "SAMP_COEF", "", ini), "7");
  EXPECT_EQ(GetPrivateProfileString("PARAM_SET", "SAMP_NUMB_ID", "", ini), "3");
  // A missing coefficient is 3.
  QFile::remove(ini);
  Create();
  EXPECT_EQ(chn->GetSampCoef(), 3);
}

TEST_F(WnE2E, BindingRulesAndTheBusOfTheProductLine) {
  // Six modules: 36 curves, records 30 to 35 repeat the colours of 0 to 5.
  SCOPE_DEVICE six = device;
  for (int i = kModules; i < 6; ++i) six.modules.push_back({i, QString("WN-M_%1").arg(i + 1), &set, QString()});
  Create(six);
  ASSERT_EQ(wnd->Graph()->GetCurveCount(), 36);
  EXPECT_EQ(chn->List()->topLevelItemCount(), 42);
  for (int k = 30; k < 36; ++k) {
    EXPECT_EQ(chn->Records()[static_cast<std::size_t>(k)].curve->GetColor(true),
              chn->Records()[static_cast<std::size_t>(k - 30)].curve->GetColor(true));
  }
  api.reset();
  // A module offering fewer than two variables cannot be bound.
  CFunCodeInterface thin;
  ASSERT_EQ(
      thin.InitFunCode(win::ProgramFolder() + drivesim::kBusModuleDefinition, "VivuZazudu_DEZir", "", 1, 1, FCLimitAll),
      1);
  thin.GetOscParInfoPtr()->channels.resize(1);
  SCOPE_DEVICE bad = device;
  bad.modules[1].funCodes = &thin;
  ResetBoxes();
  CScopeWNAPI refused;
  EXPECT_EQ(refused.CreateOscWnd(QRect(0, 0, 800, 600), &page, &bad, "WN-Sys_A"), 0);
  EXPECT_EQ(Boxes(), std::vector<int>{405});
  EXPECT_EQ(refused.Window(), nullptr);

  // A "Kelq" system streams over CAN: the CAN costs, any rate passes, and
  // the closing set-up goes to the first online module as on the serial bus.
  SCOPE_DEVICE kelq = device;
  kelq.productLine = "Kelq";
  Create(kelq);
  EXPECT_EQ(wnd->BusInfo()->GetBusKind(), BUS_CAN);
  EXPECT_EQ(wnd->BusInfo()->IsBaudValid(38400), 1);
  Choose(1, 0, kVarA);
  chn->SetSampCoef(100);
  ResetBoxes();
  wnd->StartSampling();
  ASSERT_TRUE(wnd->IsRunning()) << ::testing::PrintToString(Boxes());
  wnd->StopSampling();
  EXPECT_EQ(Registers(1, drivesim::kOscTokenRegister, 1),
            std::vector<WORD>{static_cast<WORD>(GetBusChannelCost(115200, BUS_CAN))});
  EXPECT_EQ(Registers(1, drivesim::kOscDestinationRegister, 3), (std::vector<WORD>{2, 60 * 200, 0}));
}

}  // namespace
