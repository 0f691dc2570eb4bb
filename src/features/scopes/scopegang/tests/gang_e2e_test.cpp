// ScopeGang in a test host against a simulated rack of three BM-IO16
// modules, each with its recording oscilloscope. The first module is a
// rectifier in the device's model records, so the selectable modules are
// the second and the third. A capture goes to the module the page selected
// and stays there while the selection changes; the decoded samples equal
// what that module recorded; the recording is saved and read back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <memory>

#include "busrackfixture.h"
#include "scopebase/busstreamsink.h"
#include "scopebase/nwave.h"
#include "scopebase/scopesupport.h"
#include "scopegang/scopegangwnd.h"
#include "simclient.h"
#include "textbank/lanservices.h"
#include "win/paths.h"
#include "winui/msgbox.h"

namespace {

constexpr int kPort = 74;
constexpr int kDevice = 7401;
constexpr int kModules = 3;
constexpr int kRows = 300;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);

class GangE2E : public BusRackTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartDevice(RACK_OPTIONS::Record(kPort, kDevice, kModules, kRows), "VivuZazudu_DEZir", "BM",
                                        "BM-Rack", "BM-IO16_%1", {1100, 640}));
    for (int i = 0; i < kModules; ++i)
      device.modules[static_cast<std::size_t>(i)].kind = i == 0 ? "Rectifier" : "IOModule";
  }
  void TearDown() override {
    api.reset();
    StopRack();
  }
  void Create(const SCOPE_DEVICE& d) {
    GANG_TIMINGS t;
    t.upload.notReadyPollMs = 5;
    ASSERT_NO_FATAL_FAILURE(OpenScope(api, d, "BM-Rack_A", t));
    wnd = api->Window();
  }
  void Choose(int slot, int number) {
    CPropGrid* grid = wnd->Selection()->Grid();
    CPropItem* channels = grid->TopGroups()[1];
    for (const tagChannelPar& p : wnd->List()) {
      if (p.id == number) grid->Choose(grid->Find(channels, QString::number(slot + 1)), CGangSelDlg::EntryText(p));
    }
    ASSERT_EQ(wnd->SlotNumber(slot), number);
  }
  // The recorded words of `scope` decoded as the window does.
  ::testing::AssertionResult Holds(const drivesim::CRecordingScope& scope) {
    const std::vector<WORD> words = scope.Words();
    const int rows = static_cast<int>(words.size() / 2);
    if (wnd->Graph()->GetCurDataLen() != rows) {
      return ::testing::AssertionFailure() << "rows " << wnd->Graph()->GetCurDataLen() << " != " << rows;
    }
    for (int r = 0; r < rows; ++r) {
      const float a = ScaleBusSample(words[static_cast<std::size_t>(2 * r)], false, 0);
      const float b = ScaleBusSample(words[static_cast<std::size_t>(2 * r + 1)], true, 1);
      if (wnd->Slots()[0].curve->GetData()[r] != a || wnd->Slots()[1].curve->GetData()[r] != b) {
        return ::testing::AssertionFailure() << "row " << r;
      }
    }
    return ::testing::AssertionSuccess();
  }

  std::unique_ptr<CScopeGangAPI> api;
  CScopeGangWnd* wnd = nullptr;
};

TEST_F(GangE2E, TheCaptureStaysWithTheModuleThePageSelected) {
  Create(device);
  EXPECT_EQ(wnd->ScopeModuleNames(), (QStringList{"BM-IO16_2", "BM-IO16_3"})) << "the rectifier is not offered";
  EXPECT_EQ(wnd->CurrentModule(), 1);
  api->SetCurSelModule(1);  // the page: the second selectable module
  EXPECT_EQ(wnd->CurrentModule(), 2);
  EXPECT_EQ(wnd->Channels()->Grid()->TopGroups()[0]->Name(), "BM-IO16_3");
  api->SetCurSelModule(2);  // beyond the selectable modules: nothing
  EXPECT_EQ(wnd->CurrentModule(), 2);
  Choose(0, 11);
  Choose(1, 14);
  Choose(2, 0);
  Choose(3, 0);
  wnd->Selection()->SetSampCoef(2);
  wnd->Trig()[TRIG_SETTINGS::OBJECT_A] = kFaultTriggerObject;
  wnd->StartCapture(CScopeGangWnd::MODE_CAPTURE);
  ASSERT_TRUE(wnd->IsRunning()) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(wnd->CaptureModuleId(), 2);
  EXPECT_FALSE(wnd->Selection()->Grid()->isEnabled());
  ASSERT_TRUE(simclient::WaitFor([&] { return scopes[2]->Armed(); }));
  // The page passes its selection on every resize: the capture keeps its module.
  api->SetCurSelModule(0);
  page.resize(1000, 600);
  api->UpdateWndSize(QRect(0, 0, 1000, 600));
  EXPECT_EQ(wnd->CaptureModuleId(), 2);
  scopes[2]->Fault(7);
  ASSERT_TRUE(simclient::WaitFor([&] { return !wnd->IsRunning(); }));
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(scopes[2]->Channels(), (std::vector<int>{11, 14})) << "the module records the two channels chosen";
  EXPECT_GT(scopes[2]->FrameRequests(), 1);
  for (int i : {0, 1}) {
    EXPECT_FALSE(scopes[static_cast<std::size_t>(i)]->Armed()) << i;
    EXPECT_EQ(scopes[static_cast<std::size_t>(i)]->FrameRequests(), 0) << "module " << i << " was never asked";
  }
  EXPECT_TRUE(Holds(*scopes[2]));
  EXPECT_EQ(wnd->FaultCode(), 7);
  EXPECT_EQ(wnd->CurrentModule(), 1) << "the next capture goes to the module chosen meanwhile";
  QApplication::processEvents();
  page.grab().save(Output("nscope-gang.png"));

  // Saved and read back: four channels, their ids, the samples.
  const QString path = RunFile("nscope-gang.csv");
  ASSERT_TRUE(wnd->Tools()->WriteWaveFile(path));
  Keep(path);
  std::vector<int> ids;
  int error = 0;
  ASSERT_EQ(ReadWaveChannelIds(path, ids, error), 1);
  EXPECT_EQ(ids, (std::vector<int>{11, 14, 0, 0}));
  Choose(0, 12);
  wnd->Selection()->SetSampCoef(9);
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  ASSERT_TRUE(wnd->Tools()->OpenWaveFile(path)) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(wnd->SlotNumber(0), 11);
  EXPECT_EQ(wnd->Selection()->GetSampCoef(), 2);
  EXPECT_EQ(wnd->FaultCode(), 7);
  const std::vector<WORD> words = scopes[2]->Words();
  ASSERT_EQ(wnd->Graph()->GetCurDataLen(), static_cast<int>(words.size() / 2));
  for (int r = 0; r < wnd->Graph()->GetCurDataLen(); ++r) {
    ASSERT_NEAR(wnd->Slots()[1].curve->GetData()[r],
                ScaleBusSample(words[static_cast<std::size_t>(2 * r + 1)], true, 1), 1e-3);
  }
}

// Both trigger levels reach the module in the format of their own trigger
// variable: the typed level times ten to the power of its decimals, as a
// 16-bit word; both read back with that variable's sign.
TEST_F(GangE2E, BothTriggerLevelsReachTheModuleInTheirVariablesFormat) {
  Create(device);
  api->SetCurSelModule(1);  // station 3
  ASSERT_EQ(wnd->CurrentModule(), 2);
  Choose(0, kVarA);
  Choose(1, kVarD);
  Choose(2, 0);
  Choose(3, 0);
  const tagChannelPar* signedVar = nullptr;
  for (const tagChannelPar& p : wnd->List()) {
    if (p.id == kVarD) signedVar = &p;
  }
  ASSERT_NE(signedVar, nullptr);
  ASSERT_EQ(signedVar->signedFlag, 1);
  const auto word = [&](int typed) {
    long long v = typed;
    for (int d = 0; d < signedVar->decimals; ++d) v *= 10;
    return static_cast<WORD>(v & 0xFFFF);
  };
  const auto level = [&](int code) { return Registers(3, scopes[2]->CodeAddress(code), 1).at(0); };
  struct Case {
    int objectA, levelA, objectB, levelB;
  };
  // A variable's level in its format; the fault trigger's level as typed.
  const Case cases[] = {{kVarD, -25, kVarD, -25}, {kVarD, 12, kVarD, -7}, {kFaultTriggerObject, 9, kVarD, -25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.objectA << "/" << c.levelA << " " << c.objectB << "/" << c.levelB);
    wnd->Trig()[TRIG_SETTINGS::OBJECT_A] = c.objectA;
    wnd->Trig()[TRIG_SETTINGS::LEVEL_A] = c.levelA;
    wnd->Trig()[TRIG_SETTINGS::OBJECT_B] = c.objectB;
    wnd->Trig()[TRIG_SETTINGS::LEVEL_B] = c.levelB;
    wnd->StartCapture(CScopeGangWnd::MODE_CAPTURE);
    ASSERT_TRUE(wnd->IsRunning()) << ::testing::PrintToString(Boxes());
    ASSERT_TRUE(simclient::WaitFor([&] { return scopes[2]->Armed(); }));
    EXPECT_EQ(level(9), c.objectA == kVarD ? word(c.levelA) : static_cast<WORD>(c.levelA & 0xFFFF));
    EXPECT_EQ(level(12), word(c.levelB));
    if (c.objectA != kFaultTriggerObject) {
      wnd->StopCapture(1);
      ASSERT_FALSE(wnd->IsRunning());
    }
  }
  // The last capture fires on a fault; reading the recorded buffer back
  // takes both levels from the module with the variable's sign.
  scopes[2]->Fault(7);
  ASSERT_TRUE(simclient::WaitFor([&] { return !wnd->IsRunning(); }));
  wnd->Trig()[TRIG_SETTINGS::LEVEL_A] = 0;
  wnd->Trig()[TRIG_SETTINGS::LEVEL_B] = 0;
  wnd->StartCapture(CScopeGangWnd::MODE_READ);
  ASSERT_TRUE(simclient::WaitFor([&] { return !wnd->IsRunning(); }));
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
  EXPECT_EQ(wnd->Trig()[TRIG_SETTINGS::LEVEL_A], 9) << "the fault trigger's level, unsigned";
  EXPECT_EQ(wnd->Trig()[TRIG_SETTINGS::LEVEL_B], static_cast<std::int16_t>(word(-25)));
}

// A module the monitor marked offline (it fell silent for a heartbeat) takes
// no request: Capture names the module offline, not a failed stop, and asks
// its recording nothing; once the module answers again Capture arms it.
TEST_F(GangE2E, CaptureOnAnOfflineModuleNamesItOfflineAndAsksItNothing) {
  Create(device);
  ASSERT_EQ(wnd->CurrentModule(), 1);  // BM-IO16_2 at station 2
  Choose(0, kVarA);
  Choose(1, kVarD);
  wnd->Trig()[TRIG_SETTINGS::OBJECT_A] = kFaultTriggerObject;
  drivesim::CBusStation& station = *bus.Station(2);
  station.Faults().Set(drivesim::SimFault::Silence);
  ASSERT_TRUE(simclient::WaitFor([&] { return !srv->GetModuleConnectState(1); }));
  station.Responder().RequestLog().Clear();
  QTest::mouseClick(wnd->CaptureButton(), Qt::LeftButton);
  EXPECT_FALSE(wnd->IsRunning());
  EXPECT_EQ(Boxes(), std::vector<int>{CScopeGangWnd::kTextModuleOffline});
  // Nothing of the recording reached the module: no write of its codes.
  const WORD first = scopes[1]->CodeAddress(1);
  for (const drivesim::tagLoggedRequest& r : station.Responder().RequestLog().Entries())
    EXPECT_FALSE(r.address >= first && r.address < first + 16) << "code register 0x" << std::hex << r.address;
  EXPECT_FALSE(scopes[1]->Armed());

  station.Faults().Set(drivesim::SimFault::None);
  ASSERT_TRUE(simclient::WaitFor([&] { return srv->GetModuleConnectState(1); }));
  ResetBoxes();
  QTest::mouseClick(wnd->CaptureButton(), Qt::LeftButton);
  ASSERT_TRUE(wnd->IsRunning()) << ::testing::PrintToString(Boxes());
  EXPECT_TRUE(simclient::WaitFor([&] { return scopes[1]->Armed(); }));
  QTest::mouseClick(wnd->CaptureButton(), Qt::LeftButton);  // its stop
  EXPECT_FALSE(wnd->IsRunning());
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

// The module falls silent in the middle of the upload (from frame 2 on):
// the capture ends with an empty graph, and the box says that the upload
// failed and why. Judged by the frames the module was asked for.
TEST_F(GangE2E, AnUploadBrokenOffLeavesAnEmptyGraphAndSaysWhy) {
  GANG_TIMINGS t;
  t.upload.notReadyPollMs = 5;
  t.upload.readTimeoutMs = 200;
  ASSERT_NO_FATAL_FAILURE(OpenScope(api, device, "BM-Rack_A", t));
  wnd = api->Window();
  Choose(0, kVarA);
  Choose(1, kVarD);
  wnd->Trig()[TRIG_SETTINGS::OBJECT_A] = kFaultTriggerObject;
  ASSERT_TRUE(scopes[1]->SetFault("osc_silence", 2));
  QTest::mouseClick(wnd->CaptureButton(), Qt::LeftButton);
  ASSERT_TRUE(wnd->IsRunning()) << ::testing::PrintToString(Boxes());
  ASSERT_TRUE(simclient::WaitFor([&] { return scopes[1]->Armed(); }));
  scopes[1]->Fault(7);
  ASSERT_TRUE(simclient::WaitFor([&] { return !wnd->IsRunning(); }));
  EXPECT_TRUE(scopes[1]->Triggered());
  EXPECT_GE(scopes[1]->FrameRequests(1), 1);
  EXPECT_GE(scopes[1]->FrameRequests(2), 1) << "the frame it fell silent at";
  EXPECT_EQ(scopes[1]->FrameRequests(3), 0) << "the upload broke off there";
  EXPECT_EQ(wnd->Graph()->GetCurDataLen(), 0);
  EXPECT_EQ(Boxes(), std::vector<int>{CScopeGangWnd::kTextUploadFailed});
}

TEST_F(GangE2E, AFileOfFewerThanFourChannelsChangesNothing) {
  Create(device);
  Choose(0, 13);
  const QString path = folder.filePath("two.csv");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(
      "VERSION,FROM ZELK,\r\nh,\r\np,VivuZazudu_DEZir,\r\ns,BM,\r\nm,BM-Rack,\r\nh,\r\nA,0,\r\nn,1,\r\nc,2,\r\n"
      "a,11,\r\nb,12,\r\n");
  f.close();
  EXPECT_FALSE(wnd->Tools()->OpenWaveFile(path));
  EXPECT_EQ(Boxes(), std::vector<int>{CGangParamDlg::kTextFewChannels});
  EXPECT_EQ(wnd->SlotNumber(0), 13);
}

// A file whose channels this device does not offer, read over slots that
// hold none, would leave nothing to show: it is refused before the graph,
// the coefficient or the trigger settings take anything of it.
TEST_F(GangE2E, AFileOfNoChannelThisDeviceOffersChangesNothing) {
  Create(device);
  Choose(0, 11);
  Choose(1, 14);
  Choose(2, 0);
  Choose(3, 0);
  wnd->Selection()->SetSampCoef(2);
  const QString path = folder.filePath("foreign.csv");
  ASSERT_TRUE(wnd->Tools()->WriteWaveFile(path)) << ::testing::PrintToString(Boxes());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QString text = QString::fromUtf8(f.readAll());
  f.close();
  // Eight head lines, the channel count, then one line per channel with its number.
  QStringList lines = text.split("\r\n");
  ASSERT_GT(lines.size(), 13);
  ASSERT_TRUE(lines[8].split(',').value(1) == "4") << lines[8].toStdString();
  const int first = 9;
  for (int k = 0; k < 4; ++k) {
    QStringList fields = lines[first + k].split(',');
    ASSERT_GE(fields.size(), 2) << lines[first + k].toStdString();
    fields[1] = QString::number(9991 + k);
    lines[first + k] = fields.join(',');
  }
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(lines.join("\r\n").toUtf8());
  f.close();
  std::vector<int> ids;
  int error = 0;
  ASSERT_EQ(ReadWaveChannelIds(path, ids, error), 1);
  ASSERT_EQ(ids, (std::vector<int>{9991, 9992, 9993, 9994}));

  Choose(0, 0);
  Choose(1, 0);
  wnd->Selection()->SetSampCoef(9);
  wnd->Trig()[TRIG_SETTINGS::OBJECT_A] = kFaultTriggerObject;
  const TRIG_SETTINGS trig = wnd->Trig();
  const int rows = wnd->Graph()->GetCurDataLen();
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  EXPECT_FALSE(wnd->Tools()->OpenWaveFile(path));
  EXPECT_EQ(Boxes(), std::vector<int>{CScopeGangWnd::kTextNoChannelBack});
  EXPECT_EQ(wnd->Selection()->GetSampCoef(), 9);
  EXPECT_TRUE(std::equal(std::begin(trig.v), std::end(trig.v), std::begin(wnd->Trig().v)))
      << "the trigger settings are as they were";
  EXPECT_EQ(wnd->Graph()->GetCurDataLen(), rows);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(wnd->SlotNumber(k), 0) << k;
}

// The tool strip's FFT button (8458, after show-all) and the selection
// page's up-down control as a user drives them.
TEST_F(GangE2E, TheFftButtonAndTheCoefficientArrows) {
  Create(device);
  CGangParamDlg* tools = wnd->Tools();
  CWaveViewAPI* g = wnd->Graph();
  ASSERT_NE(tools->Tool(TOOL_FFT), nullptr);
  EXPECT_EQ(tools->ToolId(TOOL_FFT), 8458);
  EXPECT_EQ(tools->Tool(TOOL_FFT)->geometry().x(), 274);
  QTest::mouseClick(tools->Tool(TOOL_MOVE), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return g->IsMoveEnable() != 0; }, 2000));
  QTest::mouseClick(tools->Tool(TOOL_FFT), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return g->IsFFTEnable() != 0; }, 2000));
  EXPECT_FALSE(g->IsMoveEnable());
  EXPECT_TRUE(tools->Tool(TOOL_FFT)->PressedLook());
  EXPECT_FALSE(tools->Tool(TOOL_MOVE)->PressedLook());
  QTest::mouseClick(tools->Tool(TOOL_ZOOM), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return g->IsDragZoomEnable() != 0; }, 2000));
  EXPECT_FALSE(g->IsFFTEnable());
  EXPECT_FALSE(tools->Tool(TOOL_FFT)->PressedLook());

  CGangSelDlg* sel = wnd->Selection();
  wnd->Tabs()->setCurrentWidget(sel);
  sel->CoefEdit()->setText("99");
  QTest::mouseClick(sel->CoefSpin()->UpArrow(), Qt::LeftButton);
  QTest::mouseClick(sel->CoefSpin()->UpArrow(), Qt::LeftButton);
  EXPECT_EQ(sel->GetSampCoef(), 100);
  QTest::keyClick(sel->CoefEdit(), Qt::Key_Down);
  EXPECT_EQ(sel->GetSampCoef(), 99);
  // Kind 1 (0.5 ms): the interval follows the arrows.
  wnd->Trig()[TRIG_SETTINGS::TIME_BASE] = 1;
  sel->CoefEdit()->setText("8");
  QTest::mouseClick(sel->CoefSpin()->DownArrow(), Qt::LeftButton);
  EXPECT_FLOAT_EQ(sel->GetSampInterval(), 3.5f);
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

TEST_F(GangE2E, BindingRules) {
  // Every module a rectifier: nothing to capture.
  SCOPE_DEVICE rectifiers = device;
  for (SCOPE_MODULE& m : rectifiers.modules) m.kind = "Rectifier";
  CScopeGangAPI refused;
  EXPECT_EQ(refused.CreateOscWnd(QRect(0, 0, 800, 600), &page, &rectifiers, "BM-Rack_A"), 0);
  EXPECT_EQ(Boxes(), std::vector<int>{405});
  // A module without channel variables: the slots stay unbound and a capture is refused.
  CFunCodeInterface bare;
  ASSERT_EQ(
      bare.InitFunCode(win::ProgramFolder() + drivesim::kBusModuleDefinition, "VivuZazudu_DEZir", "", 1, 1, FCLimitAll),
      1);
  std::vector<tagChannelPar>& channels = bare.GetOscParInfoPtr()->channels;
  std::vector<tagChannelPar> triggersOnly;
  for (tagChannelPar p : channels) {
    p.moduleOscFlag = 0;
    triggersOnly.push_back(p);
  }
  channels = triggersOnly;
  SCOPE_DEVICE empty = device;
  for (SCOPE_MODULE& m : empty.modules) m.funCodes = &bare;
  CMessageBoxService::Instance()->Reset();
  CMessageBoxService::Instance()->SetScripted(true);
  Create(empty);
  EXPECT_TRUE(wnd->List().empty());
  EXPECT_EQ(wnd->SlotVar(0), nullptr);
  wnd->StartCapture(CScopeGangWnd::MODE_CAPTURE);
  EXPECT_FALSE(wnd->IsRunning());
  EXPECT_EQ(Boxes(), std::vector<int>{CScopeGangWnd::kTextNoChannel});
  for (const auto& scope : scopes) EXPECT_FALSE(scope->Armed());
}

}  // namespace
