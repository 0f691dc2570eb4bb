// The bus data services against the simulated module bus over a pty: two
// BM-IO16 modules at stations 3 and 4, reached through the serial link.
#include <atomic>
#include <cstring>

#include "bustestsupport.h"
#include "drivesim/drivesim.h"
#include "drivesim/simbus.h"
#include "drivesim/tq170drive.h"
#include "journal/userdebuglog.h"
#include "linkhub/datasrvunibus.h"
#include "linkhub/datasrvunibusforsingle.h"
#include "linkhub/datasrvunibusfortq470.h"
#include "linkhub/devexterbusframe.h"
#include "linkhub/linkpool.h"
#include "linkhub/prtcbase.h"
#include "portlayer/jadrcom.h"
#include "portlayer/jadriobase.h"
#include "portlayer/serialportmap.h"

namespace {

using bustest::Recorder;
using bustest::WaitFor;
using drivesim::SimFault;

constexpr int kPort = 31;
constexpr int kModuleA = 30;  // at station 3
constexpr int kModuleB = 40;  // at station 4
constexpr int kDevice = 5001;
constexpr unsigned kShortMs = 150;
// The time-out of requests that are meant to be answered: generous, since
// nothing measures it and a loaded machine must not turn a reply that is
// merely late into a failure.
constexpr unsigned kReadMs = 3000;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new bustest::DeleteSingletons);

class BusE2E : public bustest::SerialBusTest {
 protected:
  BusE2E() : SerialBusTest(kPort) {}
  void SetUp() override {
    ASSERT_TRUE(codes.Loaded());
    SerialBusTest::SetUp();
  }
  void TearDown() override {
    for (int id : created) owner()->DesDataSrv(id);
    SerialBusTest::TearDown();
  }
  static CDevExterBusFrame* owner() { return CDevExterBusFrame::Instance(); }

  static std::vector<_ModuleInf> Modules() { return bustest::TwoModules(kModuleA, 3, kModuleB, 4); }
  CDataSrvUnibus* Create(int id = kDevice, _EPRTC protocol = PRTC_UNIBUS, bool flag = false) {
    std::vector<_ModuleInf> modules = Modules();
    created.push_back(id);
    return dynamic_cast<CDataSrvUnibus*>(owner()->CreateDataSrv(id, protocol, address, modules, flag));
  }
  CDataSrvUnibus* Connected() {
    CDataSrvUnibus* srv = Create();
    EXPECT_NE(srv, nullptr);
    if (srv) {
      EXPECT_EQ(srv->OpenConnect(), kSrvOk);
    }
    return srv;
  }
  // Connected, with the monitor paused: the faults that count requests then
  // meet the test's own requests, not a heartbeat.
  CDataSrvUnibus* Quiet() {
    CDataSrvUnibus* srv = Connected();
    if (srv) {
      EXPECT_EQ(srv->SusPendSrvThread(), 0);
    }
    return srv;
  }
  // Module A samples `channels` into the recorder.
  void StartSampling(CDataSrvUnibus* srv, Recorder& recorder, std::initializer_list<WORD> channels) {
    recorder.Attach(srv);
    OSC_CONFIG a = bustest::ChannelConfig(channels);
    ASSERT_EQ(srv->SetModuleOscConfig(kModuleA, &a), kSrvOk);
    ASSERT_EQ(srv->StartOsc(), kSrvOk);
  }
  drivesim::CBusStation& S(BYTE station) { return *bus.Station(station); }
  qint64 SimValue(BYTE station, WORD address) {
    qint64 v = -1;
    S(station).Model().GetValue(address, v);
    return v;
  }
  // The online changes in the session journal: text and "+" (colour 0) or "-".
  static std::vector<QString> States() {
    std::vector<QString> states;
    for (const tagUserLogRecord& r : CUserDebugLog::Instance()->Records()) {
      if (r.type == 2) states.push_back(r.text + QString::fromLatin1(r.colour == 0 ? "+" : "-"));
    }
    return states;
  }
  // Requests the sim stations have taken so far.
  std::uint64_t Requests() { return S(3).Responder().Requests() + S(4).Responder().Requests(); }

  bustest::ModuleCodes codes;
  std::vector<int> created;
};

// ---- connection, heartbeat, online and offline ------------------------------------------

TEST_F(BusE2E, ConnectsWithEveryModuleAndFollowsEachModuleOfflineAndBack) {
  CUserDebugLog::Instance()->Clear();
  CDataSrvUnibus* srv = Connected();
  ASSERT_NE(srv, nullptr);
  // The device, then each module of the monitor's first pass, comes online.
  ASSERT_TRUE(WaitFor([&] { return States().size() == 3; }));
  EXPECT_TRUE(srv->GetConnectState());
  EXPECT_TRUE(srv->GetModuleConnectState(kModuleA));
  EXPECT_TRUE(srv->GetModuleConnectState(kModuleB));
  EXPECT_EQ(srv->OpenConnect(), kSrvOk);  // already online: nothing more

  // Station 4 falls silent: the monitor's heartbeats mark module B offline
  // while module A stays online; when it answers again it comes back.
  S(4).Faults().Set(SimFault::Silence);
  ASSERT_TRUE(WaitFor([&] { return !srv->GetModuleConnectState(kModuleB); }));
  EXPECT_TRUE(srv->GetModuleConnectState(kModuleA));
  EXPECT_TRUE(srv->GetConnectState());
  S(4).Faults().Set(SimFault::None);
  ASSERT_TRUE(WaitFor([&] { return srv->GetModuleConnectState(kModuleB); }));
  // The journal entry follows the state it records.
  ASSERT_TRUE(WaitFor([&] { return States().size() == 5; }));
  // Each change is recorded once in the session journal; module A's steady
  // state records nothing more.
  EXPECT_EQ(States(), (std::vector<QString>{"Online+", "Online+", "Online+", "Offline-", "Online+"}));

  EXPECT_EQ(srv->CloseConnect(), kSrvOk);
  EXPECT_FALSE(srv->GetConnectState());
  EXPECT_FALSE(srv->GetModuleConnectState(kModuleA));
}

TEST_F(BusE2E, AModuleHeartbeatCodeIsReadInPlaceOfTheHeartbeatRegister) {
  std::vector<_ModuleInf> modules = Modules();
  modules[0].pHeartBeatCode = codes["P0-00"];
  modules.resize(1);
  created.push_back(kDevice);
  CDataSrvBase* srv = owner()->CreateDataSrv(kDevice, PRTC_UNIBUS, address, modules, false);
  ASSERT_EQ(srv->OpenConnect(), kSrvOk);
  EXPECT_EQ(codes["P0-00"]->GetCurValue(), 1u);  // its default, read as the heartbeat
  // With no module answering the connect fails and the service stays offline.
  srv->CloseConnect();
  S(3).Faults().Set(SimFault::Silence);
  EXPECT_EQ(srv->OpenConnect(), kSrvNoReply);
  EXPECT_FALSE(srv->GetConnectState());
}

// ---- stops owed to modules --------------------------------------------------------------

TEST_F(BusE2E, AKeptStopIsWrittenWhenItsModuleAnswersAndGivenUpAfterItsRefusals) {
  CDataSrvUnibus* srv = Connected();
  ASSERT_NE(srv, nullptr);
  const WORD address = static_cast<WORD>(codes["P0-02"]->regAddr);
  auto writes = [&] { return S(4).Responder().RequestLog().Writes(); };
  // Left while station 4 is silent: written once it answers, then gone.
  S(4).Faults().Set(SimFault::Silence);
  ASSERT_TRUE(WaitFor([&] { return !srv->GetModuleConnectState(kModuleB); }));
  CFunCode stop(*codes["P0-02"]);
  stop.SetAmendValue(7);
  srv->KeepModuleStop(kModuleB, stop);
  stop.SetAmendValue(8);
  srv->KeepModuleStop(kModuleB, stop);  // the later word replaces the earlier
  ASSERT_EQ(srv->KeptModuleStops().size(), 1u);
  S(4).Responder().RequestLog().Clear();
  S(4).Faults().Set(SimFault::None);
  ASSERT_TRUE(WaitFor([&] { return SimValue(4, address) == 8; }));
  ASSERT_TRUE(WaitFor([&] { return srv->KeptModuleStops().empty(); }));
  EXPECT_EQ(writes().size(), 1u);
  EXPECT_EQ(SimValue(3, address), 1000) << "module A is not touched";
  // Refused every time while the module answers: three tries, then given up.
  S(4).Faults().SetOnlyFunction(0x06);
  S(4).Faults().Set(SimFault::ErrorReply);
  S(4).Responder().RequestLog().Clear();
  stop.SetAmendValue(9);
  srv->KeepModuleStop(kModuleB, stop);
  ASSERT_TRUE(WaitFor([&] { return srv->KeptModuleStops().empty(); }));
  EXPECT_EQ(writes().size(), static_cast<std::size_t>(CDataSrvBase::kKeptStopTries));
  // A stop dropped before its module answers is never written.
  S(4).Faults().Set(SimFault::None);
  S(4).Faults().SetOnlyFunction(-1);
  S(4).Faults().Set(SimFault::Silence);
  ASSERT_TRUE(WaitFor([&] { return !srv->GetModuleConnectState(kModuleB); }));
  srv->KeepModuleStop(kModuleB, stop);
  srv->DropModuleStop(kModuleB, address);
  S(4).Responder().RequestLog().Clear();
  S(4).Faults().Set(SimFault::None);
  ASSERT_TRUE(WaitFor([&] { return srv->GetModuleConnectState(kModuleB); }));
  const std::uint64_t before = Requests();
  ASSERT_TRUE(WaitFor([&] { return Requests() >= before + 6; }));
  EXPECT_TRUE(writes().empty());
}

// A stop kept for an answering module that the monitor has not written yet
// (paused here) goes to the module when the service disconnects, before the
// link goes: a close loses no stop. Judged from the module's write log.
TEST_F(BusE2E, AKeptStopIsWrittenBeforeTheServiceLetsGoOfTheLink) {
  CDataSrvUnibus* srv = Connected();
  ASSERT_NE(srv, nullptr);
  ASSERT_EQ(srv->SusPendSrvThread(), kSrvOk);
  const WORD address = static_cast<WORD>(codes["P0-02"]->regAddr);
  CFunCode stop(*codes["P0-02"]);
  stop.SetAmendValue(11);
  srv->KeepModuleStop(kModuleB, stop);
  S(4).Responder().RequestLog().Clear();
  EXPECT_EQ(srv->CloseConnect(), kSrvOk);
  const std::vector<drivesim::tagLoggedRequest> writes = S(4).Responder().RequestLog().Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].address, address);
  EXPECT_EQ(SimValue(4, address), 11);
  EXPECT_TRUE(srv->KeptModuleStops().empty());
}

// A stop kept with a word that makes the module act on it (a strobe): the
// word goes right after the stop, and only once the module took the stop,
// when the module answers again as before the link goes. Judged from the
// order of the module's write requests.
TEST_F(BusE2E, AKeptStopsFollowingWordGoesOnlyAfterTheStopWasTaken) {
  CDataSrvUnibus* srv = Connected();
  ASSERT_NE(srv, nullptr);
  const WORD stopAt = static_cast<WORD>(codes["P0-02"]->regAddr);
  const WORD thenAt = static_cast<WORD>(codes["P0-03"]->regAddr);
  CFunCode stop(*codes["P0-02"]);
  stop.SetAmendValue(12);
  CFunCode then(*codes["P0-03"]);
  then.SetAmendValue(1);
  const auto writes = [&] {
    std::vector<std::pair<WORD, WORD>> out;
    for (const drivesim::tagLoggedRequest& r : S(4).Responder().RequestLog().Writes())
      out.emplace_back(r.address, r.values.empty() ? 0 : r.values[0]);
    return out;
  };
  // The monitor's turn: the stop refused once, then taken, then the word.
  S(4).Faults().SetOnlyFunction(0x06);
  S(4).Faults().Set(SimFault::ErrorReply, 1);
  S(4).Responder().RequestLog().Clear();
  srv->KeepModuleStop(kModuleB, stop, CDataSrvBase::kKeptStopTries, &then);
  ASSERT_EQ(srv->KeptModuleStops().size(), 1u);
  EXPECT_TRUE(srv->KeptModuleStops()[0].hasThen);
  ASSERT_TRUE(WaitFor([&] { return srv->KeptModuleStops().empty(); }));
  EXPECT_EQ(writes(), (std::vector<std::pair<WORD, WORD>>{{stopAt, 12}, {stopAt, 12}, {thenAt, 1}}));
  // Before the link goes (the monitor paused): both, in order.
  S(4).Faults().SetOnlyFunction(-1);
  ASSERT_EQ(srv->SusPendSrvThread(), kSrvOk);
  stop.SetAmendValue(13);
  srv->KeepModuleStop(kModuleB, stop, CDataSrvBase::kKeptStopTries, &then);
  S(4).Responder().RequestLog().Clear();
  EXPECT_EQ(srv->CloseConnect(), kSrvOk);
  EXPECT_EQ(writes(), (std::vector<std::pair<WORD, WORD>>{{stopAt, 13}, {thenAt, 1}}));
}

// ---- module reads and writes ------------------------------------------------------------

TEST_F(BusE2E, ModuleReadsAndWritesOf16And32BitSignedCodes) {
  CDataSrvUnibus* srv = Connected();
  ASSERT_NE(srv, nullptr);
  S(4).Model().SetValue(0x2301, 123456789);
  S(4).Model().SetValue(0x3004, -25);
  EXPECT_EQ(srv->ReadModuleFunCode(kModuleB, codes["P0-02"], kReadMs, true), kSrvOk);
  EXPECT_EQ(codes["P0-02"]->GetCurValue(), 1000u);
  EXPECT_TRUE(codes["P0-02"]->IsReadOk());
  EXPECT_EQ(srv->ReadModuleFunCode(kModuleB, codes["P3-01"], kReadMs, true), kSrvOk);
  EXPECT_EQ(codes["P3-01"]->GetCurValue(), 123456789u);
  EXPECT_EQ(srv->ReadModuleFunCode(kModuleB, codes["U0-04"], kReadMs, true), kSrvOk);
  EXPECT_EQ(codes["U0-04"]->GetCurrentValue(), -25);
  // A negative 32-bit value: both registers, the first one high.
  CFunCode wide(*codes["P3-01"]);
  wide.signedFlag = 1;
  S(4).Model().SetValue(0x2301, -123456);
  EXPECT_EQ(srv->ReadModuleFunCode(kModuleB, &wide, kReadMs, true), kSrvOk);
  EXPECT_EQ(wide.GetCurrentValue(), -123456);

  codes["P0-02"]->SetAmendValue(4321);
  EXPECT_EQ(srv->WriteModuleFunCode(kModuleA, codes["P0-02"], kReadMs, true, true), kSrvOk);
  EXPECT_EQ(SimValue(3, 0x2002), 4321);
  EXPECT_EQ(SimValue(4, 0x2002), 1000);
  EXPECT_EQ(codes["P0-02"]->GetCurValue(), 4321u);
  codes["P3-01"]->SetAmendValue(70000);
  EXPECT_EQ(srv->WriteModuleFunCode(kModuleA, codes["P3-01"], kReadMs, true, true), kSrvOk);
  EXPECT_EQ(SimValue(3, 0x2301), 70000);
}

TEST_F(BusE2E, TimeOutErrorReplyAndBadRepliesOfModuleRequests) {
  CDataSrvUnibus* srv = Quiet();
  ASSERT_NE(srv, nullptr);
  CFunCode* code = codes["P0-02"];
  struct Case {
    SimFault fault;
    int read;
  } cases[] = {
      {SimFault::Silence, kSrvNoReply},
      {SimFault::ErrorReply, kSrvBadReply},
      {SimFault::ShortReply, kSrvBadReply},
      {SimFault::BadCrc, kSrvBadReply},
  };
  // Only the silent module's read waits for its time-out; the others are
  // answered (a loaded machine's module may answer after a short one).
  for (const Case& c : cases) {
    // A reply that fails its check is asked again: every retry meets it.
    S(3).Faults().Set(c.fault, c.fault == SimFault::BadCrc ? 1 + CDataSrvBase::kAmbiguousRetries : 1);
    const unsigned timeoutMs = c.fault == SimFault::Silence ? kShortMs : kReadMs;
    EXPECT_EQ(srv->ReadModuleFunCode(kModuleA, code, timeoutMs, true), c.read)
        << drivesim::FaultName(c.fault).toStdString();
    EXPECT_FALSE(code->IsReadOk());
  }
  // A write the module refuses (read-only code), and one outside the range.
  codes["U0-00"]->SetAmendValue(1);
  EXPECT_EQ(srv->WriteModuleFunCode(kModuleA, codes["U0-00"], kReadMs, true, true), kSrvBadReply);
  code->SetAmendValue(60001);
  EXPECT_EQ(srv->WriteModuleFunCode(kModuleA, code, kReadMs, true, true), kSrvBadReply);
  EXPECT_EQ(code->GetCurValue(), 1000u);  // a failed write leaves the current value
  // A module that is not in the list is refused without a frame.
  const std::uint64_t before = Requests();
  EXPECT_NE(srv->ReadModuleFunCode(77, code, kReadMs, false), kSrvOk);
  EXPECT_EQ(Requests(), before);
}

// On a shared bus a reply names its module: module A's request answered as
// module B would answer never gives A module B's value, and a write is done
// only when its own echo comes back.
TEST_F(BusE2E, AModuleTakesOnlyItsOwnReplies) {
  CDataSrvUnibus* srv = Quiet();
  ASSERT_NE(srv, nullptr);
  CFunCode* code = codes["P0-02"];
  // The read is asked again (kAmbiguousRetries) before its refusal stands;
  // the write is not.
  S(3).Faults().Set(SimFault::OtherStation, 1 + CDataSrvBase::kAmbiguousRetries + 1);
  EXPECT_EQ(srv->ReadModuleFunCode(kModuleA, code, kShortMs, true), kSrvBadReply);
  EXPECT_FALSE(code->IsReadOk());
  code->SetAmendValue(4321);
  EXPECT_EQ(srv->WriteModuleFunCode(kModuleA, code, kShortMs, true, true), kSrvBadReply);
  EXPECT_EQ(code->GetCurValue(), 1000u);
  // A refused write whose exception reply comes behind stray bytes.
  S(3).Faults().Set(SimFault::StrayBefore, 1);
  codes["U0-00"]->SetAmendValue(1);
  EXPECT_EQ(srv->WriteModuleFunCode(kModuleA, codes["U0-00"], kShortMs, true, true), kSrvBadReply);
  // The line is in step again afterwards.
  EXPECT_EQ(srv->ReadModuleFunCode(kModuleA, code, kReadMs, true), kSrvOk);
  EXPECT_EQ(code->GetCurValue(), static_cast<unsigned>(SimValue(3, 0x2002)));
}

TEST_F(BusE2E, GroupReadsInContiguousRunsWithSingleReadFallback) {
  CDataSrvUnibus* srv = Quiet();
  ASSERT_NE(srv, nullptr);
  for (WORD a = 0x2000; a <= 0x2004; ++a) S(4).Model().SetValue(a, a - 0x2000 + 1);
  S(4).Model().SetValue(0x2301, 99999);
  const std::vector<CFunCode*> group = codes.List({"P0-00", "P0-01", "P0-02", "P0-03", "P0-04", "P3-01"});
  EXPECT_EQ(srv->ReadModuleMutiFunCode(kModuleB, group, kReadMs, true), kSrvOk);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(group[static_cast<std::size_t>(i)]->GetCurValue(), static_cast<unsigned>(i + 1));
  EXPECT_EQ(codes["P3-01"]->GetCurValue(), 99999u);

  // The first run's read fails: its codes are read one by one.
  S(4).Model().SetValue(0x2002, 7);
  for (CFunCode* c : group) c->SetReadOk(false);
  S(4).Faults().Set(SimFault::ErrorReply, 1);
  EXPECT_EQ(srv->ReadModuleMutiFunCode(kModuleB, group, kShortMs, true), kSrvOk);  // every code was read after all
  for (CFunCode* c : group) EXPECT_TRUE(c->IsReadOk()) << c->number.toStdString();
  EXPECT_EQ(codes["P0-02"]->GetCurValue(), 7u);

  // The run fails and so does the first of its single reads: a failure, and
  // the read flags tell which codes were read.
  S(4).Faults().Set(SimFault::ErrorReply, 2);
  EXPECT_EQ(srv->ReadModuleMutiFunCode(kModuleB, group, kShortMs, true), kSrvBadReply);
  EXPECT_FALSE(codes["P0-00"]->IsReadOk());
  EXPECT_TRUE(codes["P0-01"]->IsReadOk());
  EXPECT_TRUE(codes["P3-01"]->IsReadOk());
}

TEST_F(BusE2E, AContiguousReadOfMoreThan125RegistersIsRefusedUnsent) {
  CDataSrvUnibus* srv = Quiet();
  ASSERT_NE(srv, nullptr);
  std::vector<CFunCode> many(126);
  std::vector<CFunCode*> run;
  for (std::size_t i = 0; i < many.size(); ++i) {
    many[i].regAddr = static_cast<unsigned>(0x2000 + i);
    run.push_back(&many[i]);
  }
  const std::uint64_t before = Requests();
  EXPECT_EQ(srv->DoReadModuleContinuFunCode(kModuleA, run, kShortMs), kSrvBadReply);
  EXPECT_EQ(Requests(), before);
  // Asked without the online check: on a loaded machine the connect can
  // have found the module silent, and the length is refused either way.
  _AppBuf tag;
  EXPECT_EQ(srv->ReadElecTag(kModuleA, &tag, 126, kShortMs, false), kSrvNoReply);
  EXPECT_EQ(Requests(), before);
}

// ---- the real-time monitor --------------------------------------------------------------------

TEST_F(BusE2E, MonitorRefreshesModuleCodesAndPausesForAnApplicationEvent) {
  CDataSrvUnibus* srv = Create();
  ASSERT_NE(srv, nullptr);
  CFunCode* watched = codes["P0-02"];
  CFunCode* idle = codes["P0-03"];  // listed with monitor count 0: never read
  watched->SetMonitorVarState(1);
  EXPECT_EQ(srv->AddModuleFunMonitor(kModuleB, watched), 1);
  EXPECT_EQ(srv->AddModuleFunMonitor(kModuleB, idle), 2);
  S(4).Model().SetValue(0x2002, 111);
  ASSERT_EQ(srv->OpenConnect(), kSrvOk);
  ASSERT_TRUE(WaitFor([&] { return watched->GetCurValue() == 111u; }));
  S(4).Model().SetValue(0x2002, 222);
  // The amend value follows the read (after the exchange).
  ASSERT_TRUE(WaitFor([&] { return watched->GetCurValue() == 222u && watched->GetAmendValue() == 222u; }));
  EXPECT_TRUE(watched->IsReadOk());
  EXPECT_FALSE(idle->IsReadOk());

  // An analysis starts: the monitor falls silent (no heartbeat, no refresh)
  // while the window's own requests go on.
  EXPECT_EQ(srv->SendAppMessage(APPMSG_ANALYSIS_START), kSrvOk);
  S(4).Model().SetValue(0x2002, 333);
  const std::uint64_t before = Requests();
  EXPECT_FALSE(WaitFor([&] { return Requests() > before; }, 2 * static_cast<int>(srv->Timings().monitorCycleMs)));
  EXPECT_EQ(watched->GetCurValue(), 222u);
  EXPECT_EQ(srv->ReadModuleFunCode(kModuleA, codes["P0-04"], kReadMs, true), kSrvOk);
  EXPECT_EQ(srv->SendAppMessage(APPMSG_ANALYSIS_END), kSrvOk);
  ASSERT_TRUE(WaitFor([&] { return watched->GetCurValue() == 333u; }));

  // Once the window lowers the code's monitor count it is no longer read.
  watched->SetMonitorVarState(0);
  S(4).Model().SetValue(0x2002, 444);
  const std::uint64_t beats = S(4).Responder().Requests();
  ASSERT_TRUE(WaitFor([&] { return S(4).Responder().Requests() >= beats + 3; }));  // three more heartbeats
  EXPECT_EQ(watched->GetCurValue(), 333u);
  srv->ClearAllFunMonitor();
}

// ---- what a user set is what is written -----------------------------------------------------------

// The module's first code, P0-00, edited (the value the user set) while the
// module holds another and then a third value: whichever way the service
// reads the code meanwhile (as the module's heartbeat code, in the monitor,
// a page's single read, a group read's run), the read brings what the
// module holds and the write sends the edit. Judged from the module's
// writes and register.
TEST_F(BusE2E, AnEditOutlastsEveryReadOfItsCodeAndIsWhatTheWriteSends) {
  const WORD first = static_cast<WORD>(codes["P0-00"]->regAddr);
  enum Path { kHeartbeat, kMonitor, kSingleRead, kGroupRead };
  const struct {
    const char* name;
    Path path;
  } paths[] = {
      {"heartbeat", kHeartbeat}, {"monitor", kMonitor}, {"single read", kSingleRead}, {"group read", kGroupRead}};
  int id = kDevice;
  for (const auto& p : paths) {
    SCOPED_TRACE(p.name);
    CFunCode code(codes["P0-00"]);
    CFunCode after(codes["P0-01"]);
    ASSERT_TRUE(S(3).Model().SetValue(first, 10));
    std::vector<_ModuleInf> modules = Modules();
    if (p.path == kHeartbeat) modules[0].pHeartBeatCode = &code;
    created.push_back(++id);
    CDataSrvBase* srv = owner()->CreateDataSrv(id, PRTC_UNIBUS, address, modules, false);
    ASSERT_NE(srv, nullptr);
    if (p.path == kMonitor) {
      code.SetMonitorVarState(1);
      ASSERT_GT(srv->AddModuleFunMonitor(kModuleA, &code), 0);
    }
    ASSERT_EQ(simclient::Connect(*srv), kSrvOk);
    const auto read = [&] {
      switch (p.path) {
        case kSingleRead: return srv->ReadModuleFunCode(kModuleA, &code, kReadMs, true) == kSrvOk;
        case kGroupRead: return srv->ReadModuleMutiFunCode(kModuleA, {&code, &after}, kReadMs, true) == kSrvOk;
        default: return true;  // the service's own thread reads it
      }
    };
    ASSERT_TRUE(WaitFor([&] { return read() && code.GetCurValue() == 10u; }));

    code.SetAmendValue(50);  // the user's edit
    ASSERT_TRUE(S(3).Model().SetValue(first, 20));
    ASSERT_TRUE(WaitFor([&] { return read() && code.GetCurValue() == 20u; })) << "read after the edit";
    EXPECT_EQ(code.GetAmendValue(), 50u);

    S(3).Responder().RequestLog().Clear();
    ASSERT_EQ(srv->WriteModuleFunCode(kModuleA, &code, kReadMs, true, true), kSrvOk);
    std::vector<WORD> sent;
    for (const drivesim::tagLoggedRequest& w : S(3).Responder().RequestLog().Writes())
      if (w.address == first) sent.insert(sent.end(), w.values.begin(), w.values.end());
    EXPECT_EQ(sent, (std::vector<WORD>{50})) << "what the write sent";
    EXPECT_EQ(SimValue(3, first), 50);
    EXPECT_EQ(code.GetCurValue(), 50u);
    if (p.path == kMonitor) srv->ClearAllFunMonitor();
    owner()->DesDataSrv(id);
    created.pop_back();
  }
}

// A module's code edited again while the write of the previous edit is on
// the line: the newer edit stays pending through a read and the next
// download (the codes whose value differs from the module's) writes it.
// Judged from the module's writes and register.
TEST_F(BusE2E, AnEditMadeWhileItsCodeIsBeingWrittenIsWrittenNext) {
  CDataSrvUnibus* srv = Quiet();
  ASSERT_NE(srv, nullptr);
  CFunCode code(codes["P0-02"]);
  const WORD at = static_cast<WORD>(code.regAddr);
  std::atomic<bool> edited{false};
  // The module logs a request before it answers it.
  S(3).Responder().SetRequestTap([&](const BYTE*, int) {
    const std::vector<drivesim::tagLoggedRequest> writes = S(3).Responder().RequestLog().Writes();
    const bool writesFirst =
        !writes.empty() && writes.back().address == at && writes.back().values == std::vector<WORD>{4321};
    if (writesFirst && !edited.exchange(true)) code.SetAmendValue(1234);  // the second edit
  });
  S(3).Responder().RequestLog().Clear();
  code.SetAmendValue(4321);
  ASSERT_EQ(srv->WriteModuleFunCode(kModuleA, &code, kReadMs, true, true), kSrvOk);
  S(3).Responder().SetRequestTap({});
  ASSERT_TRUE(edited.load());
  EXPECT_EQ(SimValue(3, at), 4321);
  ASSERT_EQ(srv->ReadModuleFunCode(kModuleA, &code, kReadMs, true), kSrvOk);  // a page's poll meanwhile

  if (code.ValueIsChanged(0, 0)) {  // the next download
    ASSERT_EQ(srv->WriteModuleFunCode(kModuleA, &code, kReadMs, true, true), kSrvOk);
  }
  std::vector<WORD> sent;
  for (const drivesim::tagLoggedRequest& w : S(3).Responder().RequestLog().Writes())
    if (w.address == at) sent.insert(sent.end(), w.values.begin(), w.values.end());
  EXPECT_EQ(sent, (std::vector<WORD>{4321, 1234}));
  EXPECT_EQ(SimValue(3, at), 1234);
}

// ---- multi-command group requests -----------------------------------------------------------

TEST_F(BusE2E, SafeGroupRequestsAnswerEveryCodeOnItsOwn) {
  CDataSrvUnibus* srv = Quiet();
  ASSERT_NE(srv, nullptr);
  S(3).Model().SetValue(0x2301, 0x01020304);
  int results[10] = {};
  EXPECT_EQ(srv->ReadModuleMutiSafeFunCode(kModuleA, codes.List({"P0-02", "P3-01", "U0-04"}), results, kShortMs, true),
            kSrvOk);
  EXPECT_EQ(codes["P0-02"]->GetCurValue(), 1000u);
  EXPECT_EQ(codes["P3-01"]->GetCurValue(), 0x01020304u);
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 0);

  // A code the module lacks: its own error, the others still answered.
  CFunCode missing;
  missing.regAddr = 0x2FFF;
  std::vector<CFunCode*> withMissing = {codes["P0-03"], &missing, codes["P0-04"]};
  EXPECT_EQ(srv->ReadModuleMutiSafeFunCode(kModuleA, withMissing, results, kReadMs, true), kSrvOk);
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 2);  // illegal address
  EXPECT_EQ(results[2], 0);
  EXPECT_EQ(codes["P0-03"]->GetCurValue(), 4u);

  // Writes: one done, a read-only code refused by the module.
  codes["P0-02"]->SetAmendValue(555);
  codes["U0-00"]->SetAmendValue(1);
  EXPECT_EQ(srv->WriteModuleMutiSafeFunCode(kModuleB, codes.List({"P0-02", "U0-00"}), results, kReadMs, true), kSrvOk);
  EXPECT_EQ(SimValue(4, 0x2002), 555);
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 4);

  // A module without the frame refuses it; more than 10 codes go nowhere.
  S(4).SetMultiCommandSupported(false);
  EXPECT_EQ(srv->ReadModuleMutiSafeFunCode(kModuleB, codes.List({"P0-02"}), results, kShortMs, true), kSrvBadReply);
  const std::uint64_t before = Requests();
  std::vector<CFunCode*> eleven(11, codes["P0-02"]);
  int many[11] = {};
  EXPECT_EQ(srv->ReadModuleMutiSafeFunCode(kModuleA, eleven, many, kShortMs, true), kSrvTooManyCodes);
  EXPECT_EQ(srv->ReadModuleSpecSafeFunCode(kModuleA, eleven, many, kShortMs), kSrvOffline);
  EXPECT_EQ(srv->ReadModuleMutiSafeFunCode(kModuleA, {}, many, kReadMs, true), kSrvOk);
  EXPECT_EQ(Requests(), before);
}

// The reply check on replies no module of the simulation sends.
TEST_F(BusE2E, MultiCommandReplyCheckRefusesBadRepliesAndTouchesNoValue) {
  CDataSrvUnibus* srv = Create();
  ASSERT_NE(srv, nullptr);
  CFunCode a;
  a.regAddr = 0x2002;
  CFunCode b;
  b.regAddr = 0x2301;
  b.width = 32;
  const std::vector<CFunCode*> list = {&a, &b};
  const auto reply = [](std::vector<BYTE> bytes, bool goodCrc = true) {
    _AppBuf r;
    std::copy(bytes.begin(), bytes.end(), r.data);
    r.length = static_cast<int>(bytes.size());
    CPrtcBase::AppendCrc(r, r.length);
    if (!goodCrc) r.data[r.length - 1] ^= 0xFF;
    return r;
  };
  const std::vector<BYTE> good = {3, 0x43, 2, 0x03, 0x20, 0x02, 2, 0x00, 0x05, 0x03, 0x23, 0x01, 4, 0, 0, 1, 0};
  struct Case {
    const char* what;
    _AppBuf reply;
  } bad[] = {
      {"other station", reply({4, 0x43, 2, 0x03, 0x20, 0x02, 2, 0x00, 0x05, 0x06, 0x23, 0x01})},
      {"other function", reply({3, 0x44, 2, 0x03, 0x20, 0x02, 2, 0x00, 0x05, 0x06, 0x23, 0x01})},
      {"other count", reply({3, 0x43, 1, 0x03, 0x20, 0x02, 2, 0x00, 0x05})},
      {"bad crc", reply(good, false)},
      {"cut short", reply({3, 0x43, 2, 0x03, 0x20, 0x02, 2, 0x00, 0x05, 0x03, 0x23, 0x01, 4, 0})},
      {"other address", reply({3, 0x43, 2, 0x03, 0x20, 0x03, 2, 0x00, 0x05, 0x06, 0x23, 0x01})},
      {"unknown kind", reply({3, 0x43, 2, 0x10, 0x20, 0x02, 2, 0x00, 0x05, 0x06, 0x23, 0x01})},
      {"too short", reply({3, 0x43})},
  };
  for (const Case& c : bad) {
    a.SetCurValue(0xAAAA);
    int results[2] = {-9, -9};
    EXPECT_EQ(srv->ParseMultiSafeEcho(kModuleA, list, results, c.reply), -1) << c.what;
    EXPECT_EQ(a.GetCurValue(), 0xAAAAu) << c.what;
    EXPECT_EQ(results[0], -9) << c.what;
  }
  a.SetCurValue(0xAAAA);
  int results[2] = {-9, -9};
  ASSERT_EQ(srv->ParseMultiSafeEcho(kModuleA, list, results, reply(good)), 0);
  EXPECT_EQ(a.GetCurValue(), 5u);
  EXPECT_EQ(b.GetCurValue(), 0x100u);
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 0);
}

// ---- nameplates, data blocks, clock ---------------------------------------------------------

TEST_F(BusE2E, NameplatesOfEachModule) {
  CDataSrvUnibus* srv = Create();
  ASSERT_NE(srv, nullptr);
  _AppBuf tag;
  EXPECT_EQ(srv->ReadElecTag(kModuleA, &tag, 32, kShortMs, true), kSrvOffline);  // not connected
  ASSERT_EQ(srv->OpenConnect(), kSrvOk);
  ASSERT_EQ(srv->SusPendSrvThread(), 0);
  std::vector<BYTE> plate(64, 0x11);
  plate[0] = 0x42;
  S(4).SetNameplate(plate);
  ASSERT_EQ(srv->ReadElecTag(kModuleA, &tag, 32, kReadMs, true), kSrvOk);
  EXPECT_EQ(tag.length, 64);
  EXPECT_EQ(tag.data[3], 0x0B);
  EXPECT_EQ(tag.data[63], 0xFF);
  ASSERT_EQ(srv->ReadElecTag(kModuleB, &tag, 32, kReadMs, true), kSrvOk);
  EXPECT_EQ(tag.data[0], 0x42);
  EXPECT_EQ(tag.data[1], 0x11);

  // Answered, if badly: each within the generous time-out, so that a loaded
  // machine's late answer never leaves its fault for the next read.
  S(4).Faults().Set(SimFault::BadCrc, 1);
  EXPECT_EQ(srv->ReadElecTag(kModuleB, &tag, 32, kReadMs, true), kSrvBadReply);
  S(4).Faults().Set(SimFault::ErrorReply, 1);
  EXPECT_EQ(srv->ReadElecTag(kModuleB, &tag, 32, kReadMs, true), kSrvBadReply);
  S(4).Faults().Set(SimFault::Silence, 1);
  EXPECT_EQ(srv->ReadElecTag(kModuleB, &tag, 32, kShortMs, true), kSrvNoReply);
}

TEST_F(BusE2E, DataBlocksFrameByFrame) {
  CDataSrvUnibus* srv = Quiet();
  ASSERT_NE(srv, nullptr);
  std::vector<BYTE> block(200);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<BYTE>(i + 1);
  S(4).SetDataBlock(2, block);
  BYTE buf[kUnibusDataBlockMaxBytes] = {};
  // Every block read but the last is answered: within the generous time-out.
  EXPECT_EQ(srv->ReadModuleUnRealData(kModuleB, buf, 2, 0, kReadMs, true), 120);
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(buf[119], 120);
  EXPECT_EQ(srv->ReadModuleUnRealData(kModuleB, buf, 2, 1, kReadMs, true), 80);
  EXPECT_EQ(buf[0], 121);
  EXPECT_EQ(srv->ReadModuleUnRealData(kModuleB, buf, 2, 2, kReadMs, true), 0);
  EXPECT_EQ(srv->ReadModuleUnRealData(kModuleB, buf, 9, 0, kReadMs, true), -10);
  S(4).SetDataBlockBusy(true);
  EXPECT_EQ(srv->ReadModuleUnRealData(kModuleB, buf, 2, 0, kReadMs, true), -11);
  S(4).SetDataBlockBusy(false);
  S(4).Faults().Set(SimFault::BadCrc, 1);
  EXPECT_EQ(srv->ReadModuleUnRealData(kModuleB, buf, 2, 0, kReadMs, true), -6);
  S(4).Faults().Set(SimFault::Silence, 1);
  EXPECT_EQ(srv->ReadModuleUnRealData(kModuleB, buf, 2, 0, kShortMs, true), kSrvNoReply);
}

TEST_F(BusE2E, ThePanelClockNeedsThePanelLink) {
  CDataSrvUnibus* srv = Create();
  ASSERT_NE(srv, nullptr);
  EXPECT_EQ(srv->SyncTavraTime(), -1);  // offline
  ASSERT_EQ(srv->OpenConnect(), kSrvOk);
  EXPECT_EQ(srv->SyncTavraTime(), -2);  // a serial link is not the panel's
  EXPECT_EQ(bus.Panel().ClockCount(), 0);
}

// ---- the bus oscilloscope --------------------------------------------------------------------

TEST_F(BusE2E, OscilloscopeAcrossTwoStations) {
  CDataSrvUnibus* srv = Connected();
  ASSERT_NE(srv, nullptr);
  Recorder recorder;
  Recorder deaf(2);  // not a data observer
  recorder.Attach(srv);
  deaf.Attach(srv);

  OSC_CONFIG baud;
  baud.wBaud = 1152;
  baud.dwWriteFlags = OSC_CONFIG::WRITE_BAUD;
  EXPECT_EQ(srv->SetOscConfig(&baud), kSrvOk);
  ASSERT_TRUE(line.WaitUntil([&] { return S(3).LastBroadcastBaud() == 1152; }, bustest::kWaitMs));

  OSC_CONFIG a = bustest::ChannelConfig({0x3000, 0, 0x3004});
  a.wSampleInterval = 4;
  a.wRunMode = 1;
  a.wTokenMinInterval = 7;
  a.nDestModule[0] = kModuleB;
  a.nDestModule[1] = -1;
  a.wBufferTime[0] = 33;
  a.dwWriteFlags |= OSC_CONFIG::WRITE_SAMPLE_INTERVAL | OSC_CONFIG::WRITE_RUN_MODE | OSC_CONFIG::WRITE_TOKEN_INTERVAL |
                    OSC_CONFIG::WRITE_DESTINATIONS | OSC_CONFIG::WRITE_BUFFER_TIMES;
  ASSERT_EQ(srv->SetModuleOscConfig(kModuleA, &a), kSrvOk);
  EXPECT_EQ(SimValue(3, 2), 4);
  EXPECT_EQ(SimValue(3, 3), 0x3000);
  EXPECT_EQ(SimValue(3, 5), 0x3004);
  EXPECT_EQ(SimValue(3, 9), 1);
  EXPECT_EQ(SimValue(3, 10), 7);
  EXPECT_EQ(SimValue(3, 11), 4);  // destination 0: module B's bus id
  EXPECT_EQ(SimValue(3, 12), 33);
  OSC_CONFIG b = bustest::ChannelConfig({0, 0x3001});
  ASSERT_EQ(srv->SetModuleOscConfig(kModuleB, &b), kSrvOk);
  EXPECT_EQ(srv->SetModuleOscConfig(77, &b), -1);

  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  EXPECT_EQ(srv->StartOsc(), kSrvNoReply);  // already running
  EXPECT_TRUE(srv->GetOscRunnigState());
  EXPECT_EQ(srv->ReadModuleFunCode(kModuleA, codes["P0-02"], kShortMs, false), kSrvBusy);
  ASSERT_TRUE(recorder.WaitFor([](const std::vector<OSC_DATA>& r) {
    return Recorder::CountOf(r, kModuleA) >= 4 && Recorder::CountOf(r, kModuleB) >= 4;
  }));
  // One bad frame is flagged, not dropped.
  bus.CorruptNextFrames(1);
  ASSERT_TRUE(recorder.WaitFor([](const std::vector<OSC_DATA>& r) {
    for (const OSC_DATA& d : r) {
      if (d.bFrameError) return true;
    }
    return false;
  }));
  EXPECT_EQ(srv->StopOsc(true), kSrvOk);
  EXPECT_FALSE(srv->GetOscRunnigState());
  EXPECT_FALSE(S(3).OscRunning());
  EXPECT_FALSE(S(4).OscRunning());

  int lastA = -1;
  for (const OSC_DATA& d : recorder.Records()) {
    EXPECT_EQ(d.nDevID, kDevice);
    EXPECT_EQ(d.nKind, OSC_KIND_STREAM);
    EXPECT_FALSE(d.bAbort);
    if (d.nModuleID == kModuleA) {
      ASSERT_EQ(d.channels.size(), 2u);
      ASSERT_EQ(d.channels.at(1).size(), 30u);
      ASSERT_EQ(d.channels.at(3).size(), 30u);
      if (!d.bFrameError) {
        const int frame = d.wComplete;
        EXPECT_GT(frame, lastA);
        lastA = frame;
        EXPECT_EQ(d.channels.at(1)[0], 0x1000 + 30 * frame);
        EXPECT_EQ(d.channels.at(3)[29], 0x3000 + 30 * frame + 29);
      }
    } else {
      EXPECT_EQ(d.nModuleID, kModuleB);
      ASSERT_EQ(d.channels.size(), 1u);
      EXPECT_EQ(d.channels.at(2).size(), 60u);
    }
  }
  // The monitor runs again and requests are served.
  EXPECT_EQ(srv->ReadModuleFunCode(kModuleA, codes["P0-02"], kReadMs, true), kSrvOk);
  srv->DetachObServer(nullptr);
}

TEST_F(BusE2E, OscilloscopeStreamSurvivesNotReadyFramesAndStrayBytes) {
  CDataSrvUnibus* srv = Connected();
  ASSERT_NE(srv, nullptr);
  Recorder recorder;
  bus.NotReadyNext(2);
  bus.StrayBytesNext(5);
  StartSampling(srv, recorder, {0x3000});
  ASSERT_TRUE(recorder.WaitFor([](const std::vector<OSC_DATA>& r) { return Recorder::CountOf(r, kModuleA) >= 5; }));
  EXPECT_EQ(srv->StopOsc(true), kSrvOk);
  for (const OSC_DATA& d : recorder.Records()) {
    EXPECT_FALSE(d.bFrameError);
    EXPECT_EQ(d.channels.at(1).size(), 60u);
  }
  srv->DetachObServer(nullptr);
}

// A module sampling one channel every 25 ms fills a frame in 1.5 s, longer
// than the parse thread's idle limit (1 s here): its sampling goes on as
// long as its frames come at that pace, and every frame reaches the observers.
TEST_F(BusE2E, ASlowSamplingIsAliveBetweenItsFrames) {
  CDataSrvUnibus* srv = Connected();
  ASSERT_NE(srv, nullptr);
  ASSERT_LT(srv->Timings().busParseIdleLimitMs, 1500u);
  bus.SetOwnPace(true);  // each module streams at the pace of its own samples
  Recorder recorder;
  recorder.Attach(srv);
  OSC_CONFIG a = bustest::ChannelConfig({0x3000});
  a.wSampleInterval = 25;
  a.dwWriteFlags |= OSC_CONFIG::WRITE_SAMPLE_INTERVAL;
  ASSERT_EQ(srv->SetModuleOscConfig(kModuleA, &a), kSrvOk);
  ASSERT_EQ(S(3).OscFramePeriodMs(), 1500);
  ASSERT_EQ(srv->StartOsc(), kSrvOk);
  ASSERT_TRUE(recorder.WaitFor([](const std::vector<OSC_DATA>& r) { return Recorder::CountOf(r, kModuleA) >= 2; },
                               3 * 1500 + bustest::kWaitMs))
      << "aborted: " << Recorder::AnyAbort(recorder.Records());
  EXPECT_FALSE(Recorder::AnyAbort(recorder.Records()));
  EXPECT_TRUE(srv->GetOscRunnigState());
  EXPECT_TRUE(S(3).OscRunning());
  EXPECT_EQ(srv->StopOsc(true), kSrvOk);
  EXPECT_FALSE(S(3).OscRunning());
  srv->DetachObServer(nullptr);
}

// With the keep-monitor flag the modules stream while requests go on, the
// frames and the replies in one receive ring: every frame the module made
// reaches the observers, in order, and every read takes the module's value.
TEST_F(BusE2E, WithTheMonitorKeptTheStreamAndTheRepliesShareTheLineAndNoneIsLost) {
  bus.SetAnnounceFrames(false);  // the panel relays the frames as they are
  bus.SetFramePeriodMs(5);
  CDataSrvUnibus* srv = Create(kDevice, PRTC_UNIBUS, true);
  ASSERT_NE(srv, nullptr);
  ASSERT_EQ(srv->OpenConnect(), kSrvOk);
  Recorder recorder;
  ASSERT_NO_FATAL_FAILURE(StartSampling(srv, recorder, {0x3000}));
  CFunCode* code = codes["P0-02"];
  std::vector<int> wrong;
  for (int i = 0; i < 60; ++i) {
    S(3).Model().SetValue(0x2002, 100 + i);
    if (srv->ReadModuleFunCode(kModuleA, code, kReadMs, true) != kSrvOk || code->GetCurValue() != 100u + i)
      wrong.push_back(i);
  }
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
  const int made = S(3).FramesMade();
  ASSERT_GT(made, 20);
  const auto lastFrame = [](const std::vector<OSC_DATA>& r) {
    int last = -1;
    for (const OSC_DATA& d : r)
      if (d.nModuleID == kModuleA && !d.bAbort) last = std::max(last, static_cast<int>(d.wComplete));
    return last;
  };
  EXPECT_TRUE(recorder.WaitFor([&](const std::vector<OSC_DATA>& r) { return lastFrame(r) + 1 >= made; }))
      << "the last frame taken: " << lastFrame(recorder.Records()) << " of " << made;
  EXPECT_EQ(srv->StopOsc(true), kSrvOk);
  std::vector<int> numbers;
  for (const OSC_DATA& d : recorder.Records()) {
    EXPECT_FALSE(d.bAbort);
    EXPECT_FALSE(d.bFrameError);
    if (d.nModuleID == kModuleA) numbers.push_back(d.wComplete);
  }
  ASSERT_FALSE(numbers.empty());
  std::vector<int> gaps;
  for (std::size_t k = 1; k < numbers.size(); ++k)
    if (numbers[k] != numbers[k - 1] + 1) gaps.push_back(numbers[k - 1]);
  EXPECT_TRUE(gaps.empty()) << "frames lost after " << ::testing::PrintToString(gaps) << " of " << numbers.size();
  EXPECT_LE(numbers.front(), 1) << "the stream's first frames";
  srv->DetachObServer(nullptr);
}

TEST_F(BusE2E, FramesOfAModuleWithoutAStoredConfigurationArePassedOver) {
  CDataSrvUnibus* srv = Connected();
  ASSERT_NE(srv, nullptr);
  Recorder recorder;
  // Module B's channel is set behind the service's back: it streams frames
  // whose layout the service does not know.
  S(4).Model().SetValue(drivesim::kOscChannelRegister, 0x3001);
  StartSampling(srv, recorder, {0x3000});
  ASSERT_TRUE(WaitFor([&] { return S(4).FramesMade() >= 5; }));
  ASSERT_TRUE(recorder.WaitFor([](const std::vector<OSC_DATA>& r) { return Recorder::CountOf(r, kModuleA) >= 5; }));
  EXPECT_TRUE(srv->GetOscRunnigState());  // the parse thread goes on
  EXPECT_EQ(srv->StopOsc(true), kSrvOk);
  for (const OSC_DATA& d : recorder.Records()) {
    EXPECT_EQ(d.nModuleID, kModuleA);
    EXPECT_FALSE(d.bAbort);
  }
  srv->DetachObServer(nullptr);
}

TEST_F(BusE2E, StoppingAModuleThatKeepsSendingGivesUpAfterItsStopBroadcasts) {
  // Each look for silence spans many of the module's frame periods, so that
  // a module that keeps sending is seen in every look on a loaded machine;
  // fewer broadcasts than the product's keep the test short.
  DataSrvTimings timings = bustest::SuiteTimings();
  timings.busStopPollMs = 10 * kTestFramePeriodMs;
  timings.busStopBroadcasts = 12;
  owner()->SetSrvTimings(timings);
  CDataSrvUnibus* srv = Connected();
  ASSERT_NE(srv, nullptr);
  Recorder recorder;
  StartSampling(srv, recorder, {0x3000});
  S(3).SetIgnoresStop(true);  // it keeps sending a frame every 5 ms, within every look for silence
  const int before = S(3).BroadcastCount(drivesim::kBroadcastOscStop);
  EXPECT_EQ(srv->StopOsc(true), kSrvOk);
  EXPECT_FALSE(srv->GetOscRunnigState());
  // Every stop broadcast went out before StopOsc returned. (A heartbeat of
  // the resumed monitor that meets the stream may stop it once more.)
  EXPECT_TRUE(line.WaitUntil(
      [&] {
        return S(3).BroadcastCount(drivesim::kBroadcastOscStop) - before >= static_cast<int>(timings.busStopBroadcasts);
      },
      bustest::kWaitMs));
  S(3).SetIgnoresStop(false);
}

// A module that samples slowly sends its frames far apart: a look at the
// line between two of them finds it silent while the module streams on. The
// stop takes the modules for stopped only once several looks in a row found
// the line silent for longer than the slowest module's frame period; until
// then it broadcasts on, up to its limit. Judged by the stop broadcasts the
// module saw during the stop.
TEST_F(BusE2E, AStopTakesTheModulesForStoppedOnlyAfterSilenceLongerThanAFramePeriod) {
  DataSrvTimings timings = bustest::SuiteTimings();
  timings.busStopBroadcasts = 12;
  owner()->SetSrvTimings(timings);
  bus.SetOwnPace(true);  // each module streams at the pace of its own samples
  CDataSrvUnibus* srv = Connected();
  ASSERT_NE(srv, nullptr);
  const int looks = static_cast<int>(timings.busStopBroadcasts);
  ASSERT_GT(looks, CDataSrvUnibus::kStopQuietLooks);
  struct Case {
    const char* what;
    WORD interval;     // ms between two samples of the one channel
    bool ignoresStop;  // the module streams on whatever it is told
    int fewest, most;  // stop broadcasts the module sees (most 0: no bound)
  };
  const Case cases[] = {
      // A frame every 1.5 s: the broadcasts' looks together span less than
      // that, so no silence proves the module stopped. (A heartbeat of the
      // resumed monitor that meets the stream may stop it once more.)
      {"streams on, a frame every 1500 ms", 25, true, looks, 0},
      // A frame every 60 ms: the module stops at once, and the line is
      // looked at until its silence outlasts a frame period.
      {"stops, a frame every 60 ms", 1, false, CDataSrvUnibus::kStopQuietLooks, looks - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder recorder;
    recorder.Attach(srv);
    OSC_CONFIG a = bustest::ChannelConfig({0x3000});
    a.wSampleInterval = c.interval;
    a.dwWriteFlags |= OSC_CONFIG::WRITE_SAMPLE_INTERVAL;
    ASSERT_EQ(srv->SetModuleOscConfig(kModuleA, &a), kSrvOk);
    ASSERT_EQ(srv->StartOsc(), kSrvOk);
    ASSERT_TRUE(line.WaitUntil([&] { return S(3).OscRunning(); }, bustest::kWaitMs));
    S(3).SetIgnoresStop(c.ignoresStop);
    const int before = S(3).BroadcastCount(drivesim::kBroadcastOscStop);
    EXPECT_EQ(srv->StopOsc(true), kSrvOk);
    const auto seen = [&] { return S(3).BroadcastCount(drivesim::kBroadcastOscStop) - before; };
    EXPECT_TRUE(line.WaitUntil([&] { return seen() >= c.fewest; }, bustest::kWaitMs)) << seen();
    if (c.most > 0) EXPECT_LE(seen(), c.most);
    S(3).SetIgnoresStop(false);
    srv->DetachObServer(nullptr);
    EXPECT_EQ(srv->StopOsc(true), kSrvOk);
    EXPECT_FALSE(S(3).OscRunning());
  }
}

TEST_F(BusE2E, LinkDropInTheMiddleOfSamplingEndsCleanly) {
  DataSrvTimings timings = bustest::SuiteTimings();
  timings.busParseIdleLimitMs = 500;
  owner()->SetSrvTimings(timings);
  CDataSrvUnibus* srv = Connected();
  ASSERT_NE(srv, nullptr);
  Recorder recorder;
  StartSampling(srv, recorder, {0x3000, 0x3001});
  ASSERT_TRUE(recorder.WaitFor([](const std::vector<OSC_DATA>& r) { return Recorder::CountOf(r, kModuleA) >= 3; }));

  bus.SetOutput({});
  line.Stop();  // the line hangs up
  // The parse thread gives up and tells the observers.
  ASSERT_TRUE(recorder.WaitFor([](const std::vector<OSC_DATA>& r) { return Recorder::AnyAbort(r); },
                               static_cast<int>(srv->Timings().busParseIdleLimitMs) + bustest::kWaitMs));
  EXPECT_TRUE(WaitFor([&] { return !srv->GetOscRunnigState(); }));
  srv->DetachObServer(nullptr);
  owner()->DesDataSrv(kDevice);  // joins every thread of the service
  created.clear();
  EXPECT_EQ(owner()->GetDataSrvPrt(kDevice), nullptr);
}

TEST_F(BusE2E, DestroyingAServiceWhileItSamplesJoinsItsThreads) {
  CDataSrvUnibus* srv = Connected();
  ASSERT_NE(srv, nullptr);
  Recorder recorder;
  StartSampling(srv, recorder, {0x3000});
  ASSERT_TRUE(recorder.WaitFor([](const std::vector<OSC_DATA>& r) { return Recorder::CountOf(r, kModuleA) >= 2; }));
  owner()->DesDataSrv(kDevice);
  created.clear();
  EXPECT_TRUE(line.WaitUntil([&] { return !S(3).OscRunning(); }, bustest::kWaitMs));
}

// A bus service of a class derived further, destroyed while its monitor
// thread runs its module heartbeats: by the time the most-derived destructor
// begins no thread of the service runs any more, so none calls a virtual
// operation of an object that is half gone (the thread sanitizer build sees
// the destructors' vtable writes race with such a call).
class MonitoredProbe : public CDataSrvUnibusForTQ470 {
 public:
  MonitoredProbe(const _Comm_Address_& address, std::vector<_ModuleInf> modules)
      : CDataSrvUnibusForTQ470(kDevice + 2, address, std::move(modules), false, bustest::SuiteTimings()) {}
  ~MonitoredProbe() override {
    stoppedBeforeDestruction = IsServiceStopped();
    heartbeatsAtDestruction = heartbeats.load();
  }
  bool ModuleHeartBeat(int module) override {
    ++heartbeats;
    return CDataSrvUnibusForTQ470::ModuleHeartBeat(module);
  }
  std::atomic<int> heartbeats{0};
  static inline bool stoppedBeforeDestruction = false;
  static inline int heartbeatsAtDestruction = -1;
};

TEST_F(BusE2E, AServiceIsStoppedBeforeItsFirstDestructorRuns) {
  auto* probe = new MonitoredProbe(address, Modules());
  ASSERT_EQ(probe->OpenConnect(), kSrvOk);
  // The monitor runs: it has made heartbeats of its own since the connect.
  const int atConnect = probe->heartbeats.load();
  ASSERT_TRUE(WaitFor([&] { return probe->heartbeats.load() > atConnect + 2; }));
  MonitoredProbe::stoppedBeforeDestruction = false;
  CDataSrvBase::Destroy(probe);
  EXPECT_TRUE(MonitoredProbe::stoppedBeforeDestruction);
  EXPECT_GT(MonitoredProbe::heartbeatsAtDestruction, atConnect + 2);

  // The owner destroys its services the same way, also while their monitors run.
  CDataSrvUnibus* srv = Create(kDevice, PRTC_TQ470);
  ASSERT_NE(srv, nullptr);
  ASSERT_EQ(srv->OpenConnect(), kSrvOk);
  ASSERT_FALSE(srv->IsMonitorSuspended());
  owner()->DesDataSrv(kDevice);
  created.clear();
  EXPECT_EQ(owner()->GetDataSrvPrt(kDevice), nullptr);
}

// ---- sharing one link ---------------------------------------------------------------------------

TEST_F(BusE2E, AFailedConnectLeavesTheLinkOfAConnectedServiceOpen) {
  CDataSrvUnibus* first = Connected();
  ASSERT_NE(first, nullptr);
  // A second device on the same line whose module does not answer.
  _ModuleInf absent;
  absent.nModuleID = 1;
  absent.nBusID = 9;
  std::vector<_ModuleInf> modules = {absent};
  created.push_back(kDevice + 1);
  CDataSrvBase* second = owner()->CreateDataSrv(kDevice + 1, PRTC_UNIBUS, address, modules, false);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->OpenConnect(), kSrvNoReply);
  CJadrIOBase* link = FindOrCreateLink(address);
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->GetIntState());
  EXPECT_EQ(first->ReadModuleFunCode(kModuleA, codes["P0-02"], kReadMs, true), kSrvOk);
}

TEST_F(BusE2E, AServiceTheMonitorMarkedOfflineStillDetachesAndTheLastDetachCloses) {
  CDataSrvUnibus* srv = Connected();
  ASSERT_NE(srv, nullptr);
  CJadrIOBase* link = FindOrCreateLink(address);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetAttachCount(), 1);
  S(3).Faults().Set(SimFault::Silence);
  S(4).Faults().Set(SimFault::Silence);
  ASSERT_TRUE(WaitFor([&] { return !srv->GetConnectState(); }));
  EXPECT_EQ(srv->CloseConnect(), kSrvOk);
  EXPECT_EQ(link->GetAttachCount(), 0);
  EXPECT_FALSE(link->GetIntState());
}

}  // namespace

// ---- an industry line ------------------------------------------------------------------------

namespace {

// One serial link that carries a TQ170 inverter and two bus modules, as the
// sample line "Line 470" does and `drivesim --tq170 --bus 3,4` serves it: the
// inverter's service and the bus service share the pooled link, and each
// reaches its own stations with its own frames while the other's monitor runs.
// The line is built in the test's own process, as the program builds it, so
// that the thread sanitizer build follows it too.
TEST(SharedLine, AnInverterAndBusModulesAnswerTheirOwnServicesOnOneLink) {
  constexpr int kSharedPort = 33;
  constexpr int kInverter = 5301;
  constexpr int kRack = 5302;
  drivesim::CDriveSim line;
  drivesim::CSimBus bus;  // destroyed before the line
  ASSERT_TRUE(bus.AddStation(3).LoadSampleModel());
  ASSERT_TRUE(bus.AddStation(4).LoadSampleModel());
  bus.SetOwnPace(true);
  bus.AttachTo(line);
  drivesim::CTq170Drive inverter(line);
  line.SetOwnStationEnabled(true);  // the inverter answers at its own station beside the modules
  ASSERT_TRUE(simclient::LoadModel(line, drivesim::kTq170Definition, drivesim::kTq170Family));
  ASSERT_TRUE(line.Start());
  const _Comm_Address_ address = bustest::SerialLine(kSharedPort, line);
  CDevExterBusFrame* owner = CDevExterBusFrame::Instance();
  owner->SetSrvTimings(bustest::SuiteTimings());
  bustest::ModuleCodes codes;
  ASSERT_TRUE(codes.Loaded());

  CDataSrvBase* tq = simclient::ConnectedService(kInverter, PRTC_TQ170, address);
  std::vector<_ModuleInf> modules = bustest::TwoModules(kModuleA, 3, kModuleB, 4);
  CDataSrvBase* rack = owner->CreateDataSrv(kRack, PRTC_UNIBUS, address, modules, false);
  ASSERT_NE(tq, nullptr);
  ASSERT_NE(rack, nullptr);
  ASSERT_EQ(rack->OpenConnect(), kSrvOk);

  // A value written to the inverter and read back, between module reads.
  auto limited = simclient::Code("F0-08", 0xF008, 16, false);
  for (int round = 0; round < 3; ++round) {
    const unsigned value = 1000u + static_cast<unsigned>(round);
    limited->SetAmendValue(value);
    ASSERT_EQ(tq->WriteFunCode(limited.get(), kReadMs, true, true), kSrvOk) << round;
    qint64 written = -1;
    ASSERT_TRUE(line.Model().GetValue(0xF008, written));
    EXPECT_EQ(written, static_cast<qint64>(value)) << round;
    limited->SetCurValue(0);
    ASSERT_EQ(tq->ReadFunCode(limited.get(), kReadMs, true), kSrvOk) << round;
    EXPECT_EQ(limited->GetCurValue(), value);
    ASSERT_EQ(rack->ReadModuleFunCode(kModuleB, codes["P0-02"], kReadMs, true), kSrvOk) << round;
    EXPECT_EQ(codes["P0-02"]->GetCurValue(), 1000u);  // the sample module's default
  }
  EXPECT_GE(bus.Station(4)->Responder().Requests(), 3u);  // the module reads reached station 4
  owner->DesDataSrv(kRack);
  owner->DesDataSrv(kInverter);
  line.Stop();
  CSerialPortMap::ClearOverrides();
}

}  // namespace
