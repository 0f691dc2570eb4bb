// ScopeArray in a test host against a simulated rack of three BM-IO16
// modules (stations 1 to 3) on one module bus at 115200 baud. Each station
// streams its own known signal per variable (ModuleStreamSample), so every
// curve is checked by value; the configuration groups each module was sent
// are read back from its registers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "busrackfixture.h"
#include "scopearray/scopearraywnd.h"
#include "scopebase/nwave.h"
#include "scopebase/wavefile.h"
#include "simclient.h"
#include "textbank/lanservices.h"
#include "waveview/waveviewapi.h"
#include "win/paths.h"
#include "win/profile.h"
#include "winui/msgbox.h"

namespace {

constexpr int kPort = 73;
constexpr int kDevice = 7301;
// Modules are counted from 0 and stations from 1, so module m sits at station m + 1. Calls on the
// window take the module index, while bus.Station and Registers take the station.
constexpr int kModules = 3;

// Registered during static initialisation, before the tests run. GoogleTest owns the object and
// deletes it, so nothing here may do so.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);

// SetUp starts the rack. A test then calls Create to open the window, Choose to bind slots, and
// the window's own controls to sample. Results are checked from three sides: curve values,
// recorded message boxes, and what the simulated stations received. Slots are numbered module * 6
// + channel, so module 2, channel 4 is slot 16.
class ArrayE2E : public BusRackTest {
 protected:
  void SetUp() override {
    // A failed ASSERT in a helper returns from that helper only. The wrapper makes SetUp stop as
    // well, so no test body runs without a device.
    ASSERT_NO_FATAL_FAILURE(StartDevice(RACK_OPTIONS::Stream(kPort, kDevice, kModules), "VivuZazudu_DEZir", "BM",
                                        "BM-Rack", "BM-IO16_%1", {1200, 700}));
  }
  void TearDown() override {
    // The scope is destroyed first, while the bus it was opened on is still running; StopRack then
    // takes the rack away.
    api.reset();
    StopRack();
  }
  void Create(const SCOPE_DEVICE& d) {
    ARRAY_TIMINGS t;
    t.sink = SinkTimings{2, 20, 2};
    ASSERT_NO_FATAL_FAILURE(OpenScope(api, d, "BM-Rack_A", t));
    // Borrowed from api, so wnd must not be used once api is reset. Tests that reset api early
    // touch only files or new objects afterwards.
    wnd = api->Window();
  }
  void Create() { Create(device); }
  // Binds slot (module, channel) to the variable of that number.
  void Choose(int module, int channel, int number) {
    CPropGrid* grid = wnd->Selection()->Grid();
    CPropItem* item = grid->Find(grid->TopGroups()[static_cast<std::size_t>(module)], QString::number(channel + 1));
    ASSERT_NE(item, nullptr);
    // The grid takes display text, so the number is first looked up in the module's list. A number
    // that is not listed chooses nothing, and the slot check below then fails.
    for (const tagChannelPar& p : wnd->List(module)) {
      if (p.id == number) grid->Choose(item, CArraySelDlg::EntryText(p));
    }
    ASSERT_EQ(wnd->SlotNumber(module * 6 + channel), number);
  }
  ::testing::AssertionResult CurveHolds(int slot, int module, int variable, int rows) {
    return HoldsStream(wnd->Slots()[static_cast<std::size_t>(slot)].curve->GetData(), QString("slot %1").arg(slot),
                       module, variable, rows);
  }

  std::unique_ptr<CScopeArrayAPI> api;
  CScopeArrayWnd* wnd = nullptr;
};

TEST_F(ArrayE2E, TwoModulesStreamTheirOwnSignalsOnOneAxis) {
  Create();
  EXPECT_EQ(wnd->List(0).size(), 5u) << "the empty entry and four variables";
  EXPECT_EQ(wnd->BusInfo()->GetBusKind(), BUS_SERIAL);
  Choose(0, 0, kVarA);
  Choose(0, 1, kVarB);
  Choose(0, 2, kVarC);
  Choose(0, 3, kVarD);
  Choose(2, 0, kVarA);
  Choose(2, 1, kVarB);
  // The sample interval is the coefficient times 2 ms, so 3 gives the 6 ms expected further down
  // on the axis and in the interval register.
  wnd->Selection()->SetSampCoef(3);
  wnd->StartSampling();
  ASSERT_TRUE(wnd->IsRunning()) << ::testing::PrintToString(Boxes());
  ASSERT_TRUE(simclient::WaitFor([&] { return wnd->Graph()->GetCurDataLen() >= 600; }));
  wnd->Graph()->UpdateWnd();
  // Pending events are handled before each grab so that the picture shows the current state.
  QApplication::processEvents();
  page.grab().save(Output("nscope-array.png"));
  wnd->Tabs()->setCurrentIndex(0);
  QApplication::processEvents();
  page.grab().save(Output("nscope-array-select.png"));
  wnd->Tabs()->setCurrentIndex(1);
  QApplication::processEvents();
  page.grab().save(Output("nscope-array-channels.png"));
  wnd->StopSampling(1);
  ASSERT_FALSE(wnd->IsRunning());
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());

  // Every curve holds its module's signal of its variable, row by row.
  const int rows = wnd->Graph()->GetCurDataLen();
  // The length is read after the stop, so it no longer grows while the curves are compared.
  ASSERT_GE(rows, 600);
  EXPECT_TRUE(CurveHolds(0, 0, kVarA, rows));
  EXPECT_TRUE(CurveHolds(1, 0, kVarB, rows));
  EXPECT_TRUE(CurveHolds(2, 0, kVarC, rows));
  EXPECT_TRUE(CurveHolds(3, 0, kVarD, rows));
  // Module 2 starts at slot 2 * 6 = 12. Slots 6 to 11 belong to the module in between, which has
  // nothing bound.
  EXPECT_TRUE(CurveHolds(12, 2, kVarA, rows));
  EXPECT_TRUE(CurveHolds(13, 2, kVarB, rows));
  EXPECT_EQ(wnd->Slots()[6].curve->GetData(), nullptr) << "module 2 chose nothing and streamed nothing";
  EXPECT_FLOAT_EQ(wnd->Graph()->GetSampInterVal(), 6.0f);
  EXPECT_EQ(wnd->Graph()->GetXScaleText(), "Samp Step[6ms]");

  // What each module was sent: interval, channels; the closing groups on the first online module.
  EXPECT_EQ(Registers(1, drivesim::kOscIntervalRegister, 1), std::vector<WORD>{6});
  // Six channel registers, filled in slot order; a channel with no variable is written as 0.
  EXPECT_EQ(Registers(1, drivesim::kOscChannelRegister, 6), (std::vector<WORD>{11, 12, 13, 14, 0, 0}));
  EXPECT_EQ(Registers(3, drivesim::kOscChannelRegister, 6), (std::vector<WORD>{11, 12, 0, 0, 0, 0}));
  EXPECT_EQ(Registers(2, drivesim::kOscChannelRegister, 6), (std::vector<WORD>{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Registers(1, drivesim::kOscTokenRegister, 1), std::vector<WORD>{15});
  // Destinations: module 0 (bus id 1) cache (60 / 4) x 6, module 2 (bus id 3) (60 / 2) x 6, end.
  EXPECT_EQ(Registers(1, drivesim::kOscDestinationRegister, 5), (std::vector<WORD>{1, 90, 3, 180, 0}));
  // The closing groups went to station 1 alone among the two read here; station 2 keeps its zero
  // token.
  EXPECT_EQ(Registers(2, drivesim::kOscTokenRegister, 1), std::vector<WORD>{0});
  EXPECT_EQ(bus.Station(1)->LastBroadcastBaud(), 3) << "the baud index of 115200";
  EXPECT_GE(bus.Station(1)->BroadcastCount(drivesim::kBroadcastOscStart), 1);
}

// The modules stream at their own pace: each samples every coefficient x 2
// ms and sends a frame of 120 / (2 c) samples a channel (c channels) when
// they are taken, the time the graph counts for them.
TEST_F(ArrayE2E, TheTimeAxisKeepsTheModulesTime) {
  bus.SetOwnPace(true);
  Create();
  Choose(0, 0, kVarA);
  Choose(0, 1, kVarB);
  Choose(0, 2, kVarC);
  Choose(0, 3, kVarD);
  Choose(2, 0, kVarA);
  // Coefficient 3 means 6 ms a sample and 5 means 10 ms. Running both in one window also checks
  // that a second start takes the new coefficient.
  for (const int coef : {3, 5}) {
    wnd->Selection()->SetSampCoef(coef);
    wnd->StartSampling();
    ASSERT_TRUE(wnd->IsRunning()) << ::testing::PrintToString(Boxes());
    ASSERT_TRUE(simclient::WaitFor([&] { return wnd->Graph()->GetCurDataLen() > 0; }));
    const float sampleMs = coef * 2.0f;
    EXPECT_FLOAT_EQ(wnd->Graph()->GetSampInterVal(), sampleMs);
    const struct { int station, channels; } modules[] = {{1, 4}, {3, 1}};
    for (const auto& m : modules) {
      // With four channels a frame holds 120 / 8 = 15 samples, so its period is 90 ms at
      // coefficient 3 and 150 ms at 5. With one channel it holds 60 samples, giving 360 ms and 600
      // ms.
      const int samplesPerFrame = 120 / (2 * m.channels);
      EXPECT_EQ(bus.FramePeriodMsOf(static_cast<BYTE>(m.station)), static_cast<int>(samplesPerFrame * sampleMs))
          << "station " << m.station << ", coefficient " << coef;
    }
    wnd->StopSampling(1);
    ASSERT_FALSE(wnd->IsRunning());
  }
}

TEST_F(ArrayE2E, AnOfflineModuleIsReportedAndTheOthersSample) {
  Create();
  Choose(0, 0, kVarA);
  Choose(1, 0, kVarB);
  Choose(2, 0, kVarC);
  bus.Station(3)->Faults().Set(drivesim::SimFault::Silence);
  // The fault alone is not enough: sampling must start after the service has noticed the lost
  // connection, or the module would still count as online.
  ASSERT_TRUE(simclient::WaitFor([&] { return !srv->GetModuleConnectState(2); }));
  wnd->StartSampling();
  ASSERT_TRUE(wnd->IsRunning());
  // Exactly one box, and sampling runs despite it: an offline module is a notice, not a refusal.
  EXPECT_EQ(Boxes(), std::vector<int>{CScopeArrayWnd::kTextModuleOffline});
  ASSERT_TRUE(simclient::WaitFor([&] { return wnd->Graph()->GetCurDataLen() >= 200; }));
  wnd->StopSampling(1);
  const int rows = wnd->Graph()->GetCurDataLen();
  EXPECT_TRUE(CurveHolds(0, 0, kVarA, rows));
  EXPECT_TRUE(CurveHolds(6, 1, kVarB, rows));
  // Slot 12 is bound to a variable, yet its curve has no data because its module was left out of
  // the run.
  EXPECT_EQ(wnd->Slots()[12].curve->GetData(), nullptr);
  // Only the modules configured are destinations.
  EXPECT_EQ(Registers(1, drivesim::kOscDestinationRegister, 5), (std::vector<WORD>{1, 360, 2, 360, 0}));
}

TEST_F(ArrayE2E, TheBusLimitRefusesBeforeAnythingIsWritten) {
  Create();
  for (int m = 0; m < kModules; ++m) {
    // Counting up from kVarA relies on the four variable numbers being consecutive.
    for (int c = 0; c < 4; ++c) Choose(m, c, kVarA + c);
  }
  // Three modules of four channels at 115200: at least ceil(90 / 15) = 6 ms.
  wnd->Selection()->SetSampCoef(2);
  // Coefficient 2 would sample every 4 ms, below the 6 ms limit, so the start must be refused.
  wnd->StartSampling();
  EXPECT_FALSE(wnd->IsRunning());
  // The box is recorded as -1, which does not identify it, so its text is checked as well.
  ASSERT_EQ(Boxes(), std::vector<int>{-1});
  // The limit is reported as a coefficient, not in milliseconds: 6 ms / 2 ms = 3.
  EXPECT_TRUE(CMessageBoxService::Instance()->Shown()[0].text.contains(LanText(423) + ">=3 !"))
      << CMessageBoxService::Instance()->Shown()[0].text.toStdString();
  for (int s = 1; s <= kModules; ++s) {
    // The round brackets build seven zeros; braces would build the two values 7 and 0.
    EXPECT_EQ(Registers(s, drivesim::kOscIntervalRegister, 7), std::vector<WORD>(7, 0)) << s;
    EXPECT_EQ(bus.Station(static_cast<BYTE>(s))->BroadcastCount(drivesim::kBroadcastOscStart), 0);
  }
  // The smallest coefficient that passes starts.
  CMessageBoxService::Instance()->Reset();
  // Reset clears the recorded boxes. Scripted mode is set again after each Reset so that later
  // boxes are still handled by the script.
  CMessageBoxService::Instance()->SetScripted(true);
  wnd->Selection()->SetSampCoef(3);
  wnd->StartSampling();
  EXPECT_TRUE(wnd->IsRunning()) << ::testing::PrintToString(Boxes());
  wnd->StopSampling(1);
}

TEST_F(ArrayE2E, AFullGraphSavesItselfAndSamplingGoesOn) {
  Create();
  Choose(0, 0, kVarA);
  Choose(1, 0, kVarD);
  wnd->Selection()->SetSampCoef(4);
  // Set before the start so that the first graph already fills at 900 rows.
  wnd->Sink().SetCapacity(900, 3000);
  wnd->StartSampling();
  ASSERT_TRUE(wnd->IsRunning());
  ASSERT_TRUE(simclient::WaitFor([&] { return wnd->AutoSaves() >= 2; }));
  // Waits for rows in the graph after the saves, since the continuity check below reads its first
  // 50.
  ASSERT_TRUE(simclient::WaitFor([&] { return wnd->Graph()->GetCurDataLen() > 100; }));
  EXPECT_TRUE(wnd->IsRunning()) << "sampling goes on";
  wnd->StopSampling(1);
  // Two files, each of the 900 aligned rows that filled the graph.
  const QStringList files = QDir(folder.path()).entryList({"*.csv"}, QDir::Files);
  // At least two, not exactly: another graph may fill before the stop takes effect.
  ASSERT_GE(files.size(), 2);
  for (const QString& f : files) {
    int rows = 0;
    ASSERT_EQ(ReadWaveRowCount(folder.filePath(f), rows), 1) << f.toStdString();
    EXPECT_EQ(rows, 900) << f.toStdString();
  }
  // The second graph goes on where the first ended: nothing lost between them.
  const float* second = wnd->Slots()[0].curve->GetData();
  ASSERT_NE(second, nullptr);
  // Rows restart at 0 in every new graph while the module's signal runs on. After two full graphs,
  // row 0 must hold sample 1800.
  const int base = 900 * wnd->Sink().FullGraphs();
  for (int r = 0; r < 50; ++r) ASSERT_EQ(second[r], Expected(0, kVarA, base + r)) << r;
  // A box after every full graph names the file.
  QApplication::processEvents();
  int saved = 0;
  for (const tagShownMessageBox& b : CMessageBoxService::Instance()->Shown()) {
    if (b.text.contains(LanText(nwavetext::kSaved))) ++saved;
  }
  // Counted against AutoSaves rather than 2, because more saves may have happened by the time
  // sampling stopped.
  EXPECT_EQ(saved, wnd->AutoSaves());
}

TEST_F(ArrayE2E, SaveAndReopenRestoresVariablesCoefficientAndSamples) {
  Create();
  Choose(0, 1, kVarB);
  // Slots 1 and 16 are bound, with gaps before and between them, so a file that stored only the
  // bound channels in sequence would restore them wrongly.
  Choose(2, 4, kVarD);
  wnd->Selection()->SetSampCoef(5);
  wnd->StartSampling();
  ASSERT_TRUE(wnd->IsRunning());
  ASSERT_TRUE(simclient::WaitFor([&] { return wnd->Graph()->GetCurDataLen() >= 300; }));
  wnd->StopSampling(1);
  const int rows = wnd->Graph()->GetCurDataLen();
  const QString path = RunFile("nscope-array.csv");
  ASSERT_TRUE(wnd->Tools()->WriteWaveFile(path));
  Keep(path);
  // Saving over it asks; No writes nothing.
  CMessageBoxService::Instance()->PushAnswer(IDNO);
  EXPECT_FALSE(wnd->Tools()->WriteWaveFile(path));
  std::vector<int> ids;
  int error = 0;
  ASSERT_EQ(ReadWaveChannelIds(path, ids, error), 1);
  // One id per slot, bound or not: 3 modules x 6 channels = 18. The index in the file is therefore
  // the slot number.
  ASSERT_EQ(ids.size(), 18u);
  EXPECT_EQ(ids[1], kVarB);
  EXPECT_EQ(ids[16], kVarD);

  // Bindings, coefficient and samples are all moved away from the saved state, so what is found
  // after reopening can only come from the file.
  wnd->Selection()->OnResetChannels();
  wnd->Selection()->SetSampCoef(1);
  wnd->Graph()->ClearAllData();
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  ASSERT_TRUE(wnd->Tools()->OpenWaveFile(path));
  EXPECT_EQ(wnd->SlotNumber(1), kVarB);
  EXPECT_EQ(wnd->SlotNumber(16), kVarD);
  EXPECT_EQ(wnd->Channels()->GetAssignedCount(), 2);
  EXPECT_EQ(wnd->SampCoef(), 5);
  EXPECT_EQ(wnd->Graph()->GetCurDataLen(), rows);
  // The file keeps three decimals: the values come back to within them.
  const float* b = wnd->Slots()[1].curve->GetData();
  const float* d = wnd->Slots()[16].curve->GetData();
  for (int r = 0; r < rows; ++r) {
    ASSERT_NEAR(b[r], Expected(0, kVarB, r), 1e-3) << r;
    ASSERT_NEAR(d[r], Expected(2, kVarD, r), 1e-3) << r;
  }
  EXPECT_TRUE(wnd->Slots()[1].curve->IsShow());
  EXPECT_FALSE(wnd->Slots()[0].curve->IsShow());
  EXPECT_EQ(wnd->Tabs()->currentIndex(), 1);
  EXPECT_EQ(Boxes(), std::vector<int>{-1}) << "the samples-read message";

  // A channel its module does not offer (slot 16) refuses the file before
  // the graph or any slot takes it (slot 1 would have taken its number).
  QFile in(path);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  QByteArray text = in.readAll();
  const QByteArray line = wnd->Slots()[16].curve->GetName().toUtf8() + "," + QByteArray::number(kVarD) + ",";
  // Guards the replacement below. If the line were not found, the bad file would equal the good
  // one and the refusal would test nothing.
  ASSERT_TRUE(text.contains(line));
  text.replace(line, wnd->Slots()[16].curve->GetName().toUtf8() + ",99,");
  const QString bad = RunFile("nscope-array-unlisted.csv");
  QFile out(bad);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(text);
  // Closing flushes the text to disk before the window reads the file.
  out.close();
  // Slot 1 is unbound, the length halved and the interval set to 2 ms instead of the file's 10 ms.
  // A file applied even partly would change at least one of these.
  wnd->Channels()->SetChannelSource(1, 0);
  wnd->Graph()->SetCurDataLen(rows / 2);
  wnd->Graph()->SetSampInterval(2.0f);
  // Writes the state a load could change into one string: length, interval, coefficient, and per
  // slot the number, visibility, first sample and last sample of the halved length. Comparing two
  // such strings shows which slot changed.
  const auto shown = [&] {
    std::string s = "rows " + std::to_string(wnd->Graph()->GetCurDataLen()) + " interval " +
                    std::to_string(wnd->Graph()->GetSampInterVal()) + " coef " + std::to_string(wnd->SampCoef());
    for (int k = 0; k < 18; ++k) {
      CCurveBase* c = wnd->Slots()[static_cast<std::size_t>(k)].curve;
      s += "\n" + std::to_string(k) + ": " + std::to_string(wnd->SlotNumber(k)) + (c->IsShow() ? " shown" : "") + " " +
           std::to_string(c->GetData()[0]) + " " + std::to_string(c->GetData()[rows / 2 - 1]);
    }
    return s;
  };
  const std::string before = shown();
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  EXPECT_FALSE(wnd->Tools()->OpenWaveFile(bad));
  EXPECT_EQ(Boxes(), std::vector<int>{1090}) << "not offered by its module";
  EXPECT_EQ(shown(), before);
}

TEST_F(ArrayE2E, SilenceEndsTheSamplingWithItsMessage) {
  Create();
  Choose(0, 0, kVarA);
  wnd->StartSampling();
  ASSERT_TRUE(wnd->IsRunning());
  // Waits for real data first, so the silence interrupts a running stream instead of preventing
  // one.
  ASSERT_TRUE(simclient::WaitFor([&] { return wnd->Graph()->GetCurDataLen() >= 60; }));
  bus.Station(1)->SetStreamSilent(true);
  // Nothing calls StopSampling here; the window must end the run by itself.
  ASSERT_TRUE(simclient::WaitFor([&] { return !wnd->IsRunning(); }));
  EXPECT_EQ(Boxes(), std::vector<int>{CScopeArrayWnd::kTextTimeout});
  EXPECT_TRUE(wnd->StartButton()->isEnabled());
}

TEST_F(ArrayE2E, ModulesThatStreamAtDifferentRatesStayAligned) {
  Create();
  Choose(0, 0, kVarA);
  Choose(1, 0, kVarB);
  bus.Station(2)->SetStreamEvery(3);  // module 1 streams a third as fast
  wnd->StartSampling();
  ASSERT_TRUE(wnd->IsRunning());
  ASSERT_TRUE(simclient::WaitFor([&] { return wnd->Graph()->GetCurDataLen() >= 240; }));
  wnd->StopSampling(1);
  const std::vector<int> counters = wnd->Sink().Counters();
  // One counter per module, including module 2, which has no channel bound and does not hold back
  // the graph's length.
  ASSERT_EQ(counters.size(), 3u);
  EXPECT_GT(counters[0], counters[1]) << "module 0 ran ahead in its store";
  EXPECT_EQ(wnd->Graph()->GetCurDataLen(), counters[1]) << "the slowest module that delivers sets the length";
  // Checked over module 0's own count, which is beyond the graph's length: the rows that ran ahead
  // are already stored correctly and wait for module 1.
  EXPECT_TRUE(CurveHolds(0, 0, kVarA, counters[0]));
  EXPECT_TRUE(CurveHolds(6, 1, kVarB, counters[1]));
}

// Frames of a module lost on the way (the module leaves frame numbers 10 to
// 18 off the line): the curves take the lost frames' rows as invalid samples,
// drawn as a marked gap, so every row after it holds the module's sample of
// its own time; the status says how many frames were lost.
TEST_F(ArrayE2E, LostFramesLeaveAMarkedGapAndAreCounted) {
  Create();
  Choose(0, 0, kVarA);
  Choose(0, 1, kVarB);  // two channels: 30 rows a frame
  constexpr int kRowsPerFrame = 30;
  constexpr int kFirstLost = 10;
  constexpr int kLost = 9;
  ASSERT_TRUE(bus.Station(1)->SetStreamFault("skip_frames", kFirstLost, kLost));
  // Uses the real buttons, so their connection to starting and stopping is covered too.
  QTest::mouseClick(wnd->StartButton(), Qt::LeftButton);
  ASSERT_TRUE(wnd->IsRunning()) << ::testing::PrintToString(Boxes());
  EXPECT_TRUE(wnd->Status()->text().isEmpty());
  // Ten more frames than the end of the gap: (10 + 9 + 10) * 30 = 870 rows, so there is good data
  // on both sides of it.
  const int rows = (kFirstLost + kLost + 10) * kRowsPerFrame;
  ASSERT_TRUE(simclient::WaitFor([&] { return wnd->Graph()->GetCurDataLen() >= rows; }));
  QTest::mouseClick(wnd->StopButton(), Qt::LeftButton);
  ASSERT_FALSE(wnd->IsRunning());
  EXPECT_EQ(bus.Station(1)->FramesSkipped(), kLost);
  QApplication::processEvents();
  wnd->Graph()->UpdateWnd();
  page.grab().save(Output("nscope-array-lost-frames.png"));

  const int gapBegin = kFirstLost * kRowsPerFrame;
  // The gap covers rows 300 to 569; row 570 is valid again and must hold sample 570, not sample
  // 300.
  const int gapEnd = (kFirstLost + kLost) * kRowsPerFrame;
  for (const auto& [slot, variable] : {std::pair{0, kVarA}, std::pair{1, kVarB}}) {
    SCOPED_TRACE(slot);
    CCurveBase* curve = wnd->Slots()[static_cast<std::size_t>(slot)].curve;
    const float* data = curve->GetData();
    ASSERT_NE(data, nullptr);
    // Stops after five bad rows per curve, since one shift would otherwise report hundreds.
    int wrong = 0;
    for (int r = 0; r < rows && wrong < 5; ++r) {
      const bool lost = r >= gapBegin && r < gapEnd;
      // Validity is checked for every row, the value only outside the gap, where a sample was
      // actually received.
      if (curve->GetValid(r) != (lost ? 0 : 1)) {
        ADD_FAILURE() << "row " << r << (lost ? " of the gap is drawn as valid" : " is drawn as invalid");
        ++wrong;
      } else if (!lost && data[r] != Expected(0, variable, r)) {
        ADD_FAILURE() << "row " << r << ": " << data[r] << " != " << Expected(0, variable, r);
        ++wrong;
      }
    }
  }
  EXPECT_EQ(wnd->Sink().LostFrames(), kLost);
  EXPECT_EQ(wnd->Status()->text(), LanText(CScopeArrayWnd::kTextFramesLost).arg(kLost));
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

TEST_F(ArrayE2E, SettingsAreClampedAndKept) {
  const QString ini = folder.filePath("OscConfig.ini");
  const std::pair<const char*, const char*> keys[] = {
      {"PARAM_SET", "SAMP_COEF=0\r\nSAMP_NUMB_ID=11"},
      {"Dev1_CH1", "CHN_SEL=99\r\nCOLOR=0xFF00\r\nMAX_VALUE=5\r\nMIN_VALUE=4.95"},
      {"Dev1_CH2", "CHN_SEL=2\r\nMAX_VALUE=5\r\nMIN_VALUE=4.9"}};
  // The file must exist before Create, because the settings are read while the window is being
  // opened.
  QFile f(ini);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  for (const auto& [section, body] : keys) f.write(QByteArray("[") + section + "]\r\n" + body + "\r\n");
  f.close();
  Create();
  // A coefficient of 0 is raised to 1, and the sample number id 11 is lowered to 6.
  EXPECT_EQ(wnd->SampCoef(), 1);
  EXPECT_EQ(wnd->SampNumbId(), 6);
  EXPECT_EQ(wnd->Slots()[0].var, 4) << "beyond the list: its last entry";
  EXPECT_EQ(wnd->Slots()[0].curve->GetColor(true), 0xFF00u);
  // The limits 5 and 4.95 lie too close together, so the whole range falls back to -1000 to 1000.
  // In the second channel, 5 and 4.9 are far enough apart and are kept.
  EXPECT_FLOAT_EQ(wnd->Slots()[0].curve->GetViewRange().max, 1000.0f);
  EXPECT_FLOAT_EQ(wnd->Slots()[0].curve->GetViewRange().min, -1000.0f);
  EXPECT_FLOAT_EQ(wnd->Slots()[1].curve->GetViewRange().max, 5.0f);
  EXPECT_FLOAT_EQ(wnd->Slots()[1].curve->GetViewRange().min, 4.9f);
  EXPECT_EQ(wnd->Slots()[2].var, 0) << "missing: the first entry";
  EXPECT_EQ(wnd->Slots()[2].curve->GetColor(true), CScopeArrayWnd::kColours[2]);
  // Destroying the scope writes the settings back, so the file is read only after this.
  api.reset();
  // Colours are read as hexadecimal but written as decimal: 0xFF00 is 65280. The selection is
  // stored as the corrected 4, not the 99 it was read from.
  EXPECT_EQ(GetPrivateProfileString("Dev1_CH1", "COLOR", "", ini), "65280");
  EXPECT_EQ(GetPrivateProfileString("Dev1_CH1", "CHN_SEL", "", ini), "4");
}

TEST_F(ArrayE2E, BindingRules) {
  // Six modules: 36 curves, slots 30 to 35 repeat the colours of 0 to 5.
  SCOPE_DEVICE six = device;
  // The added modules exist only in the device description and share one definition; the rack
  // still has three stations. That is enough here, as nothing is sampled.
  for (int i = kModules; i < 6; ++i) six.modules.push_back({i, QString("BM-IO16_%1").arg(i + 1), &set, QString()});
  Create(six);
  ASSERT_EQ(wnd->Graph()->GetCurveCount(), 36);
  for (int s = 30; s < 36; ++s) {
    EXPECT_EQ(wnd->Slots()[static_cast<std::size_t>(s)].curve->GetColor(true),
              wnd->Slots()[static_cast<std::size_t>(s - 30)].curve->GetColor(true));
  }
  api.reset();
  // A module offering fewer than two variables cannot be bound.
  CFunCodeInterface thin;
  ASSERT_EQ(
      thin.InitFunCode(win::ProgramFolder() + drivesim::kBusModuleDefinition, "VivuZazudu_DEZir", "", 1, 1, FCLimitAll),
      1);
  // Cut down after a successful load, so the number of variables is the only thing wrong with the
  // definition.
  thin.GetOscParInfoPtr()->channels.resize(1);
  SCOPE_DEVICE bad = device;
  // The description keeps a plain pointer, so thin must outlive its use. It is declared before
  // refused and is therefore destroyed after it.
  bad.modules[0].funCodes = &thin;
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  CScopeArrayAPI refused;
  // Called directly instead of through Create, which would treat the expected refusal as a
  // failure.
  EXPECT_EQ(refused.CreateOscWnd(QRect(0, 0, 800, 600), &page, &bad, "BM-Rack_A"), 0);
  EXPECT_EQ(Boxes(), std::vector<int>{405});
}

TEST_F(ArrayE2E, TheClosingConfigurationGoesToTheFirstOnlineModuleOnBothBuses) {
  // The CAN service numbers its modules by the same ids as the serial one:
  // both buses send the closing configuration to module 0 while it is online.
  CComDevInfo serial;
  CCANDevInfo can;
  const std::vector<int> ids{0, 1, 2};
  EXPECT_EQ(serial.FirstOnlineModule(ids, srv), 0);
  EXPECT_EQ(can.FirstOnlineModule(ids, srv), 0);
  bus.Station(1)->Faults().Set(drivesim::SimFault::Silence);
  // The choice follows the service's connection state, so the test waits for that and not just for
  // the fault. Module 1 is then next in the list.
  ASSERT_TRUE(simclient::WaitFor([&] { return !srv->GetModuleConnectState(0); }));
  EXPECT_EQ(serial.FirstOnlineModule(ids, srv), 1);
  EXPECT_EQ(can.FirstOnlineModule(ids, srv), 1);
  // No ids means no module, reported as -1 because 0 is a valid module.
  EXPECT_EQ(serial.FirstOnlineModule({}, srv), -1);
  OSC_CONFIG none;
  EXPECT_EQ(serial.ConfigFirstOnlineModule({}, &none, srv), 1) << "nobody online: nothing written, no failure";
}

}  // namespace
