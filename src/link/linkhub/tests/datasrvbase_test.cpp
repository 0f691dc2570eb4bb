// The data service core: connect and close on a shared link, the locked
// request pattern, group reads and their fallbacks, the session journal,
// the monitor thread and its pause, and the observers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "journal/userdebuglog.h"
#include "linkhub/datasrvunibus.h"
#include "linkhub/linkpool.h"
#include "linkhub/logconfig.h"
#include "log/log.h"
#include "portlayer/jadriobase.h"
#include "scriptedservice.h"
#include "win/paths.h"

namespace {

// The bound of a wait for a condition of the service: generous for a loaded
// machine (a wait ends as soon as its condition holds).
constexpr int kConditionWaitMs = 20000;

int g_nextLink = 1;  // every test gets links of its own

CFunCode* MakeCode(std::vector<std::unique_ptr<CFunCode>>& owner, unsigned address, int width = 16,
                   const char* number = "H00-00") {
  auto c = std::make_unique<CFunCode>();
  c->number = QString::fromLatin1(number);
  c->regAddr = address;
  c->width = width;
  owner.push_back(std::move(c));
  return owner.back().get();
}

std::vector<tagUserLogRecord> Journal() { return CUserDebugLog::Instance()->Records(); }

class DataSrvBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CUserDebugLog::Instance()->Clear();
    link = g_nextLink++;
  }
  std::unique_ptr<CScriptedService> Service(int id = 7, bool keepMonitor = true) {
    return std::make_unique<CScriptedService>(id, link, keepMonitor);
  }
  CJadrIOBase* Link() { return FindOrCreateLink(CScriptedService::AddressOf(link)); }

  int link = 0;
  std::vector<std::unique_ptr<CFunCode>> codes;
};

TEST_F(DataSrvBaseTest, ConnectAndCloseAreRecordedOnceAndCountTheLink) {
  auto s = Service();
  EXPECT_FALSE(s->GetConnectState());
  ASSERT_EQ(s->OpenConnect(), kSrvOk);
  EXPECT_TRUE(s->GetConnectState());
  EXPECT_EQ(Link()->GetAttachCount(), 1);
  // The monitor would send heartbeats of its own: hold it so only the
  // second connect could send one.
  ASSERT_EQ(s->SusPendSrvThread(), kSrvOk);
  const int beats = s->Snapshot().heartbeats;
  EXPECT_EQ(s->OpenConnect(), kSrvOk);  // already online: nothing sent
  EXPECT_EQ(s->Snapshot().heartbeats, beats);

  EXPECT_EQ(s->CloseConnect(), kSrvOk);
  EXPECT_EQ(s->CloseConnect(), kSrvOk);
  EXPECT_EQ(Link()->GetAttachCount(), 0);
  const auto j = Journal();
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0].text, QStringLiteral("Online"));
  EXPECT_EQ(j[0].id, -1);  // a single drive
  EXPECT_EQ(j[0].type, 2);
  EXPECT_EQ(j[0].colour, 0);
  EXPECT_EQ(j[1].text, QStringLiteral("Offline"));
  EXPECT_EQ(j[1].colour, 1);
}

TEST_F(DataSrvBaseTest, FailedHeartbeatKeepsTheLinkOfOtherServicesOpen) {
  auto a = Service(1);
  auto b = Service(2);
  ASSERT_EQ(a->OpenConnect(), kSrvOk);
  b->alive = false;
  EXPECT_EQ(b->OpenConnect(), kSrvNoReply);
  EXPECT_EQ(Link()->GetAttachCount(), 1);  // a still uses it
  EXPECT_TRUE(a->GetConnectState());
  a->CloseConnect();
  EXPECT_EQ(Link()->GetAttachCount(), 0);
}

TEST_F(DataSrvBaseTest, CloseDetachesAfterTheMonitorMarkedTheDeviceOffline) {
  auto s = Service();
  ASSERT_EQ(s->OpenConnect(), kSrvOk);
  s->alive = false;
  ASSERT_TRUE(s->WaitFor([&](const auto&) { return !s->GetConnectState(); }, 5000));
  EXPECT_EQ(Link()->GetAttachCount(), 1);
  s->CloseConnect();
  EXPECT_EQ(Link()->GetAttachCount(), 0);  // the last detach closes the link
}

TEST_F(DataSrvBaseTest, RequestsRefuseOfflineAndBusyWithoutTouchingTheLink) {
  auto s = Service();
  CFunCode* c = MakeCode(codes, 0x0200);
  EXPECT_EQ(s->ReadFunCode(c, 100, true), kSrvOffline);
  ASSERT_EQ(s->OpenConnect(), kSrvOk);
  s->ready = false;
  EXPECT_EQ(s->ReadFunCode(c, 100, false), kSrvBusy);
  EXPECT_EQ(s->WriteFunCode(c, 100, false, true), kSrvBusy);
  EXPECT_TRUE(s->Snapshot().singleReads.empty());
  s->ready = true;

  s->values[0x0200] = 0x1234;
  ASSERT_EQ(s->ReadFunCode(c, 100, true), kSrvOk);
  EXPECT_EQ(c->GetCurValue(), 0x1234u);
  EXPECT_EQ(c->GetAmendValue(), 0x1234u);  // the amend value follows a read
  EXPECT_TRUE(c->IsReadOk());
  s->readResult[0x0200] = kSrvBadReply;
  EXPECT_EQ(s->ReadFunCode(c, 100, true), kSrvBadReply);
  EXPECT_FALSE(c->IsReadOk());

  c->SetAmendValue(77);
  s->writeResult = kSrvBadReply;
  EXPECT_EQ(s->WriteFunCode(c, 100, true, true), kSrvBadReply);
  EXPECT_EQ(c->GetCurValue(), 0x1234u);  // a failed write leaves both values
  s->writeResult = kSrvOk;
  EXPECT_EQ(s->WriteFunCode(c, 100, true, true), kSrvOk);
  EXPECT_EQ(c->GetCurValue(), 77u);
}

TEST_F(DataSrvBaseTest, GroupReadsAreCutIntoRunsInTheOrderGiven) {
  auto s = Service();
  ASSERT_EQ(s->OpenConnect(), kSrvOk);
  CFunCode* a = MakeCode(codes, 0x0200);
  CFunCode* b = MakeCode(codes, 0x0201, 32);
  CFunCode* c = MakeCode(codes, 0x0203);
  CFunCode* d = MakeCode(codes, 0x020A);
  ASSERT_EQ(s->ReadMutiFunCode({a, b, c, d}, 100, true), kSrvOk);
  auto calls = s->Snapshot();
  ASSERT_EQ(calls.runs.size(), 1u);
  EXPECT_EQ(calls.runs[0], (std::vector<unsigned>{0x0200, 0x0201, 0x0203}));
  EXPECT_EQ(calls.singleReads, (std::vector<unsigned>{0x020A}));

  auto t = Service(8);
  ASSERT_EQ(t->OpenConnect(), kSrvOk);
  ASSERT_EQ(t->ReadMutiFunCode({c, a, b}, 100, true), kSrvOk);
  calls = t->Snapshot();
  EXPECT_EQ(calls.singleReads, (std::vector<unsigned>{0x0203}));
  ASSERT_EQ(calls.runs.size(), 1u);
  EXPECT_EQ(calls.runs[0], (std::vector<unsigned>{0x0200, 0x0201}));

  EXPECT_EQ(t->ReadContinuFunCode({a, c}, 100, true), kSrvNotContiguous);
}

TEST_F(DataSrvBaseTest, FailedRunFallsBackToSingleReadsAndSucceedsWhenTheyAll) {
  auto s = Service();
  ASSERT_EQ(s->OpenConnect(), kSrvOk);
  CFunCode* a = MakeCode(codes, 0x0300);
  CFunCode* b = MakeCode(codes, 0x0301);
  s->runResult = kSrvBadReply;
  EXPECT_EQ(s->ReadMutiFunCode({a, b}, 100, true), kSrvOk);
  EXPECT_TRUE(a->IsReadOk());
  EXPECT_TRUE(b->IsReadOk());
  EXPECT_EQ(s->Snapshot().singleReads, (std::vector<unsigned>{0x0300, 0x0301}));

  s->readResult[0x0301] = kSrvNoReply;
  EXPECT_EQ(s->ReadMutiFunCode({a, b}, 100, true), kSrvBadReply);
  EXPECT_TRUE(a->IsReadOk());
  EXPECT_FALSE(b->IsReadOk());
  EXPECT_EQ(s->ReadContinuFunCode({a, b}, 100, true), kSrvBadReply);  // the run's own result
}

TEST_F(DataSrvBaseTest, OneCodeGroupReadTestsOnlineWhateverItIsAsked) {
  auto s = Service();
  CFunCode* a = MakeCode(codes, 0x0300);
  EXPECT_EQ(s->ReadMutiFunCode({a}, 100, false), kSrvOffline);
  EXPECT_EQ(s->ReadMutiFunCode({}, 100, true), kSrvOk);
}

TEST_F(DataSrvBaseTest, RunsLongerThanOneRequestAreSplit) {
  auto s = Service();
  ASSERT_EQ(s->OpenConnect(), kSrvOk);
  std::vector<CFunCode*> run;
  for (unsigned i = 0; i < 130; ++i) run.push_back(MakeCode(codes, 0x0600 + i));
  ASSERT_EQ(s->ReadMutiFunCode(run, 100, true), kSrvOk);
  auto calls = s->Snapshot();
  ASSERT_EQ(calls.runs.size(), 2u);
  EXPECT_EQ(calls.runs[0].size(), 125u);
  EXPECT_EQ(calls.runs[1].size(), 5u);

  // A 32-bit code is never cut in two: 124 16-bit registers, then a 32-bit code.
  std::vector<CFunCode*> mixed(run.begin(), run.begin() + 124);
  mixed.push_back(MakeCode(codes, 0x0600 + 124, 32));
  auto t = Service(9);
  ASSERT_EQ(t->OpenConnect(), kSrvOk);
  ASSERT_EQ(t->ReadContinuFunCode(mixed, 100, true), kSrvOk);
  calls = t->Snapshot();
  ASSERT_EQ(calls.runs.size(), 1u);
  EXPECT_EQ(calls.runs[0].size(), 124u);
  EXPECT_EQ(calls.singleReads, (std::vector<unsigned>{0x0600 + 124}));
}

TEST_F(DataSrvBaseTest, ModuleRequestsJournalAndRefuse) {
  auto s = Service();
  _ModuleInf m;
  m.nModuleID = 3;
  m.nBusID = 12;
  s->AddModule2Dev(m);
  ASSERT_EQ(s->OpenConnect(), kSrvOk);
  ASSERT_TRUE(s->WaitFor([&](const auto&) { return s->GetModuleConnectState(3); }, kConditionWaitMs));
  EXPECT_EQ(s->GetModuleBusID(3), 12);
  EXPECT_EQ(s->GetModuleBusID(4), -1);
  s->SusPendSrvThread();  // first: a pass may still be recording the module's state
  CUserDebugLog::Instance()->Clear();

  CFunCode* c = MakeCode(codes, 0x2000, 16, "P0-00");
  EXPECT_EQ(s->ReadModuleFunCode(3, c, 300, true), kSrvOk);
  EXPECT_TRUE(Journal().empty());
  EXPECT_EQ(s->ReadModuleFunCode(3, c, CDataSrvBase::kJournalReadMs, true), kSrvOk);
  auto j = Journal();
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0].id, 12);
  EXPECT_EQ(j[0].type, 1);
  EXPECT_TRUE(j[0].text.startsWith(QStringLiteral("Read code [P0-00 ]: value ")));

  CFunCode* w = MakeCode(codes, 0x2001, 16, "P0-01");
  w->SetAmendValue(5);
  EXPECT_EQ(s->WriteModuleFunCode(3, w, 100, true, true), kSrvOk);
  j = Journal();
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[1].type, 0);
  EXPECT_TRUE(j[1].text.contains(QStringLiteral(" changed to 5")));
  EXPECT_EQ(w->GetCurValue(), 5u);

  std::vector<CFunCode*> eleven(11, c);
  int results[11] = {};
  EXPECT_EQ(s->ReadModuleMutiSafeFunCode(3, eleven, results, 100, true), kSrvTooManyCodes);
  EXPECT_EQ(s->ReadModuleMutiSafeFunCode(3, {}, results, 100, true), kSrvOk);

  EXPECT_EQ(s->WriteModuleFunCode(4, w, 100, true, true), kSrvOffline);  // no such module: offline
  EXPECT_EQ(w->commErrorText, QStringLiteral("The device is offline."));
  EXPECT_EQ(Journal().size(), 2u);
}

TEST_F(DataSrvBaseTest, ANewModuleListOnAConnectedServiceReconnectsAndProvesItsModules) {
  auto s = Service();
  _ModuleInf m;
  m.nModuleID = 0;
  m.nBusID = 5;
  s->AddModule2Dev(m);
  ASSERT_EQ(s->OpenConnect(), kSrvOk);
  ASSERT_TRUE(s->WaitFor([&](const auto&) { return s->GetModuleConnectState(0); }, kConditionWaitMs));

  // The caller's list still says online: the service must not believe it.
  std::vector<_ModuleInf> list(2, m);
  list[1].nModuleID = 1;
  list[1].nBusID = 6;
  for (_ModuleInf& e : list) e.bOnline = true;
  s->ReSetMoudle(list);
  EXPECT_EQ(Link()->GetAttachCount(), 1);  // reopened: the link is really held
  // and the monitor proves the modules again, the new one included
  EXPECT_TRUE(s->WaitFor([&](const auto&) { return s->GetModuleConnectState(1); }, kConditionWaitMs));
  EXPECT_TRUE(s->GetConnectState());
  s->CloseConnect();
  EXPECT_EQ(Link()->GetAttachCount(), 0);
}

TEST_F(DataSrvBaseTest, MonitorListKeepsOneEntryPerModuleAndAddress) {
  auto s = Service();
  CFunCode* a = MakeCode(codes, 0x0B00);
  CFunCode* same = MakeCode(codes, 0x0B00);
  EXPECT_EQ(s->AddFunMonitor(a), 1);
  EXPECT_EQ(s->AddFunMonitor(a), 1);
  EXPECT_EQ(s->AddFunMonitor(same), 1);
  EXPECT_EQ(s->AddModuleFunMonitor(1, a), 2);
  EXPECT_EQ(s->AddModuleFunMonitor(2, a), 3);
  std::vector<_RealFunCode> list;
  s->GetFunMonitor(list);
  EXPECT_EQ(list.size(), 3u);
  s->ClearAllFunMonitor();
  s->GetFunMonitor(list);
  EXPECT_TRUE(list.empty());
}

// Two codes of one register (a page's and the monitor pane's): the register is
// read once a pass, and both codes get its value; the second takes the last
// value as it is added, and is read for itself once the first is removed.
TEST_F(DataSrvBaseTest, AnotherCodeOfAListedRegisterSharesItsReads) {
  auto s = Service();
  CFunCode* pane = MakeCode(codes, 0x0B00);
  CFunCode* page = MakeCode(codes, 0x0B00);
  pane->SetMonitorVarState(1);
  page->SetMonitorVarState(1);
  s->AddFunMonitor(pane);
  s->values[0x0B00] = 4321;
  ASSERT_EQ(s->OpenConnect(), kSrvOk);
  ASSERT_TRUE(s->WaitFor([](const auto& c) { return !c.singleReads.empty(); }, 5000));
  // The read has ended once its code is marked read (its value comes first).
  ASSERT_TRUE(s->WaitFor([&](const auto&) { return pane->GetCurValue() == 4321u && pane->IsReadOk(); }, 5000));
  EXPECT_EQ(s->AddFunMonitor(page), 1) << "still one entry";
  EXPECT_EQ(page->GetCurValue(), 4321u) << "the last value read, at once";
  EXPECT_EQ(page->GetAmendValue(), 4321u);

  s->values[0x0B00] = 17;
  ASSERT_TRUE(s->WaitFor([&](const auto&) { return page->GetAmendValue() == 17u; }, 5000)) << "the next reads";
  EXPECT_TRUE(page->IsReadOk());

  s->RemoveFunMonitor(pane);
  std::vector<_RealFunCode> list;
  s->GetFunMonitor(list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].pFunCode, page) << "listed in the removed one's place";
  s->values[0x0B00] = 99;
  EXPECT_TRUE(s->WaitFor([&](const auto&) { return page->GetAmendValue() == 99u; }, 5000));
  EXPECT_EQ(pane->GetCurValue(), 17u) << "a removed code is touched no more";
  for (unsigned a : s->Snapshot().singleReads) EXPECT_EQ(a, 0x0B00u);
}

TEST_F(DataSrvBaseTest, MonitorRefreshesCodesAndPausesForAnApplicationEvent) {
  auto s = Service();
  CFunCode* watched = MakeCode(codes, 0x0B00);
  CFunCode* idle = MakeCode(codes, 0x0B01);
  watched->SetMonitorVarState(1);
  s->AddFunMonitor(watched);
  s->AddFunMonitor(idle);  // monitor count 0: listed, never read
  s->values[0x0B00] = 4321;
  ASSERT_EQ(s->OpenConnect(), kSrvOk);
  ASSERT_TRUE(s->WaitFor([](const auto& c) { return c.singleReads.size() >= 2; }, 5000));
  EXPECT_EQ(watched->GetCurValue(), 4321u);
  EXPECT_TRUE(watched->IsReadOk());
  for (unsigned a : s->Snapshot().singleReads) EXPECT_EQ(a, 0x0B00u);

  EXPECT_EQ(s->SendAppMessage(APPMSG_SERVO_ON), kSrvOk);
  EXPECT_TRUE(s->IsMonitorSuspended());
  const std::size_t reads = s->Snapshot().singleReads.size();
  const int beats = s->Snapshot().heartbeats;
  EXPECT_FALSE(s->WaitFor([&](const auto& c) { return c.heartbeats > beats; }, 1200));
  EXPECT_EQ(s->Snapshot().singleReads.size(), reads);

  EXPECT_EQ(s->SendAppMessage(static_cast<APPMSG>(6)), kSrvOk);  // not an event: nothing
  EXPECT_TRUE(s->IsMonitorSuspended());
  EXPECT_EQ(s->SendAppMessage(APPMSG_SERVO_OFF), kSrvOk);
  EXPECT_TRUE(s->WaitFor([&](const auto& c) { return c.singleReads.size() > reads; }, 5000));
}

TEST_F(DataSrvBaseTest, APauseNeitherWaitsForAnotherThreadsExchangeNorMarksTheDeviceOffline) {
  auto s = Service();
  s->beatTakesLink = true;
  ASSERT_EQ(s->OpenConnect(), kSrvOk);
  CJadrMutex* mutex = Link()->GetLinkMutex();
  // This thread holds the link as a long exchange would; the monitor's next
  // heartbeat waits for it.
  ASSERT_TRUE(mutex->Lock());
  // (A heartbeat counted just before this thread looked may already be the
  // one that waits: the link's queue tells.)
  ASSERT_TRUE(s->WaitFor([&](const auto&) { return mutex->Waiting() > 0; }, kConditionWaitMs));
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(s->SusPendSrvThread(), kSrvOk);
  const auto waited = std::chrono::steady_clock::now() - asked;
  mutex->Unlock();
  EXPECT_LT(waited, std::chrono::milliseconds(CDataSrvBase::kMonitorPauseWaitMs));
  // The heartbeat that gave up waiting is no answer of the drive.
  EXPECT_TRUE(s->GetConnectState());
  ASSERT_EQ(Journal().size(), 1u);
  EXPECT_EQ(Journal()[0].text, QStringLiteral("Online"));
  // Resumed, the monitor goes on.
  const int paused = s->Snapshot().heartbeats;
  s->ResumeSrvThread();
  EXPECT_TRUE(s->WaitFor([&](const auto& c) { return c.heartbeats > paused; }, kConditionWaitMs));
  EXPECT_TRUE(s->GetConnectState());
}

TEST_F(DataSrvBaseTest, AModuleIsAddedOnlyOnceAPauseThatRanOutIsReached) {
  auto s = Service();
  ASSERT_EQ(s->OpenConnect(), kSrvOk);
  s->Hold(true);  // the monitor's next heartbeat is a long exchange
  const int beats = s->Snapshot().heartbeats;
  ASSERT_TRUE(s->WaitFor([&](const auto& c) { return c.heartbeats > beats; }, kConditionWaitMs));
  EXPECT_EQ(s->PauseMonitor(50), kSrvOk);  // runs out: the thread is still inside the exchange
  const int done = s->Snapshot().heartbeatsDone;
  // Let the exchange go once the add below waits for the pause.
  std::thread release([&] {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (s->PauseWaiters() == 0 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    s->Hold(false);
  });
  _ModuleInf m;
  m.nModuleID = 1;
  EXPECT_EQ(s->AddModule2Dev(m), 1);  // not before the thread has left the list alone
  EXPECT_GT(s->Snapshot().heartbeatsDone, done);
  release.join();
  EXPECT_TRUE(s->IsMonitorSuspended());
}

TEST_F(DataSrvBaseTest, OfflineAndBackOnlineAreRecordedOnce) {
  auto s = Service();
  ASSERT_EQ(s->OpenConnect(), kSrvOk);
  s->alive = false;
  ASSERT_TRUE(s->WaitFor([&](const auto&) { return !s->GetConnectState(); }, 5000));
  s->alive = true;
  ASSERT_TRUE(s->WaitFor([&](const auto&) { return s->GetConnectState(); }, 5000));
  const int beats = s->Snapshot().heartbeats;
  ASSERT_TRUE(s->WaitFor([&](const auto& c) { return c.heartbeats > beats + 1; }, 5000));
  const auto j = Journal();
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[0].text, QStringLiteral("Online"));
  EXPECT_EQ(j[1].text, QStringLiteral("Offline"));
  EXPECT_EQ(j[2].text, QStringLiteral("Online"));
}

TEST_F(DataSrvBaseTest, AModuleOfflineFromTheFirstPassIsRecordedOfflineOnce) {
  auto s = Service();
  for (int id : {5, 6}) {
    _ModuleInf m;
    m.nModuleID = id;
    m.nBusID = id;
    s->AddModule2Dev(m);
  }
  s->moduleAlive = false;
  ASSERT_EQ(s->OpenConnect(), kSrvOk);
  // Two whole passes of the monitor over both modules.
  ASSERT_TRUE(s->WaitFor([](const auto& c) { return c.moduleHeartbeats >= 5; }, 5000));
  EXPECT_FALSE(s->GetModuleConnectState(5));
  const auto j = Journal();
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[0].text, QStringLiteral("Online"));  // the device's heartbeat at the connect
  for (std::size_t i : {1u, 2u}) {
    EXPECT_EQ(j[i].text, QStringLiteral("Offline"));
    EXPECT_EQ(j[i].colour, 1);
  }
  EXPECT_EQ(j[1].id, 5);
  EXPECT_EQ(j[2].id, 6);
  // The close records the device going offline; the modules recorded
  // offline are not recorded again.
  s->CloseConnect();
  const auto closed = Journal();
  ASSERT_EQ(closed.size(), 4u);
  EXPECT_EQ(closed[3].text, QStringLiteral("Offline"));
  EXPECT_EQ(closed[3].id, -1);
}

class ProbeObserver : public IObServer {
 public:
  explicit ProbeObserver(int type) : type_(type) {}
  void OnOscData(void* record) override {
    const auto* r = static_cast<OSC_DATA*>(record);
    ++calls;
    lastDevice = r->nDevID;
    samples = r->channels.count(1) ? r->channels.at(1).size() : 0;
  }
  int GetObServerType() override { return type_; }
  int calls = 0;
  int lastDevice = 0;
  std::size_t samples = 0;

 private:
  int type_;
};

TEST_F(DataSrvBaseTest, ObserversOfOscDataAloneAreCalled) {
  auto s = Service(42);
  ProbeObserver scope(1), other(2);
  EXPECT_EQ(s->AttachObServer(&scope), 1);
  EXPECT_EQ(s->AttachObServer(&other), 2);
  s->Record().nKind = OSC_KIND_STREAM;
  s->Record().channels[1] = {1, 2, 3};
  s->NotifyOscData(&s->Record());
  EXPECT_EQ(scope.calls, 1);
  EXPECT_EQ(scope.lastDevice, 42);
  EXPECT_EQ(scope.samples, 3u);
  EXPECT_EQ(other.calls, 0);
  s->DetachObServer(&scope);
  s->NotifyOscData(&s->Record());
  EXPECT_EQ(scope.calls, 1);
  s->DetachObServer(nullptr);
}

TEST_F(DataSrvBaseTest, OscilloscopeStartsOnceAndOnlyOnline) {
  auto s = Service(5, false);
  EXPECT_EQ(s->StartOsc(), kSrvOffline);
  ASSERT_EQ(s->OpenConnect(), kSrvOk);
  EXPECT_FALSE(s->IsMonitorSuspended());
  EXPECT_EQ(s->StartOsc(), kSrvOk);
  EXPECT_TRUE(s->GetOscRunnigState());
  EXPECT_TRUE(s->IsMonitorSuspended());  // keep-monitor off: the monitor pauses
  EXPECT_EQ(s->StartOsc(), kSrvNoReply);
  EXPECT_EQ(s->StopOsc(true), kSrvOk);
  EXPECT_FALSE(s->GetOscRunnigState());
  EXPECT_FALSE(s->IsMonitorSuspended());

  s->startResult = kSrvBadReply;
  EXPECT_EQ(s->StartOsc(), kSrvBadReply);
  EXPECT_FALSE(s->IsMonitorSuspended());
}

TEST_F(DataSrvBaseTest, AStopThatCouldNotReachTheDriveLeavesTheServiceUsable) {
  auto s = Service(6, false);
  ASSERT_EQ(s->OpenConnect(), kSrvOk);
  ASSERT_EQ(s->StartOsc(), kSrvOk);
  s->stopResult = kSrvOffline;  // the stop frames could not go out (a dropped link)
  EXPECT_EQ(s->StopOsc(true), kSrvOffline);
  // The sampling threads are gone: the service must not refuse as busy for ever.
  EXPECT_FALSE(s->GetOscRunnigState());
  CFunCode* c = MakeCode(codes, 0x0200);
  EXPECT_NE(s->ReadFunCode(c, 100, true), kSrvBusy);
  s->stopResult = kSrvOk;
  EXPECT_EQ(s->StartOsc(), kSrvOk);  // and it samples again
  EXPECT_EQ(s->StopOsc(true), kSrvOk);
}

// ---- quiet times after a reply ---------------------------------------------------------

TEST(ReplyQuietTime, FollowsTheLinesBaudAndCoversTheWholeAnswerToARepeatedReply) {
  using std::chrono::microseconds;
  struct Case {
    std::int32_t type;
    std::int32_t baud;
    microseconds quiet;   // 3.5 characters of 11 bits, rounded up
    microseconds repeat;  // an 8-byte request, a 7-byte reply and 3.5 characters, and 50 ms; 5 ms without a baud
  } cases[] = {
      {COMM_TYPE_SERIAL, 1200, microseconds(32084), microseconds(219584)},
      {COMM_TYPE_SERIAL, 9600, microseconds(4011), microseconds(71198)},
      {COMM_TYPE_SERIAL, 19200, microseconds(2006), microseconds(60599)},
      {COMM_TYPE_SERIAL, 115200, microseconds(335), microseconds(51767)},
      {COMM_TYPE_SERIAL, 921600, microseconds(42), microseconds(50221)},
      // Without a baud the fixed rule holds.
      {COMM_TYPE_SERIAL, 0, microseconds(5000), microseconds(5000)},
      {COMM_TYPE_TCP, 115200, microseconds(5000), microseconds(5000)},
      {COMM_TYPE_USB, 0, microseconds(5000), microseconds(5000)},
      {COMM_TYPE_CAN, 0, microseconds(5000), microseconds(5000)},
  };
  for (const Case& c : cases) {
    _Comm_Address_ address;
    address.nType = c.type;
    address.nBaudRate = c.baud;
    EXPECT_EQ(CDataSrvBase::LineQuietTime(address).count(), c.quiet.count()) << c.type << " " << c.baud;
    EXPECT_EQ(CDataSrvBase::RepeatQuietTime(address, 8, 7).count(), c.repeat.count()) << c.type << " " << c.baud;
  }
  // A longer request takes longer to reach the drive, a longer reply to come back.
  _Comm_Address_ serial;
  serial.nType = COMM_TYPE_SERIAL;
  serial.nBaudRate = 9600;
  EXPECT_GT(CDataSrvBase::RepeatQuietTime(serial, 20, 7), CDataSrvBase::RepeatQuietTime(serial, 8, 7));
  EXPECT_GT(CDataSrvBase::RepeatQuietTime(serial, 8, 41), CDataSrvBase::RepeatQuietTime(serial, 8, 7));
}

// ---- config/LogConfig.ini -----------------------------------------------------------

TEST(LogConfigScan, ReadsTheConfigSectionAsTheDataServicesDo) {
  struct Case {
    const char* text;
    const char* key;
    int expected;
  } cases[] = {
      {"[Config]\nSrvThreadFlg=1\nSimDataFlg=0\n", "SimDataFlg", 0},
      {"[Config]\r\nSrvThreadFlg=1   \r\n", "SrvThreadFlg", 1},      // trailing blanks
      {"[Config]\nSrvThreadFlg = 0\n", "SrvThreadFlg", -1},          // blanks around '=': not found
      {"[Conf]\nSrvThreadFlg=0\n", "SrvThreadFlg", 0},               // a leading part of Config
      {"[Config]\nSrv=0\n", "SrvThreadFlg", 0},                      // a leading part of the key
      {"[Config]\n;SimDataFlg=1\nSimDataFlg=2\n", "SimDataFlg", 2},  // comments skipped
      {"[Log]\nSimDataFlg=1\n[Config]\nSimDataFlg=  7x\n", "SimDataFlg", 7},
      {"[Config]\nA=1\n[Config]\nSimDataFlg=1\n", "SimDataFlg", 1},  // a later Config section
      {"[Configs]\nSimDataFlg=1\n", "SimDataFlg", -1},
      {"", "SimDataFlg", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(ScanLogConfigValue(QByteArray(c.text), c.key), c.expected) << c.text;
}

class LogConfigFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath("config");
    win::SetProgramFolder(dir.path());
  }
  void TearDown() override { win::SetProgramFolder(QString()); }
  void Write(const char* text) {
    QFile f(dir.filePath("config/LogConfig.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QTemporaryDir dir;
};

TEST_F(LogConfigFolder, IsReadFromTheProgramFolder) {
  EXPECT_EQ(ReadLogConfigValue("SrvThreadFlg"), -1);  // no file: monitor on, simulation off
  EXPECT_TRUE(CDataSrvBase::IsSrvThreadOn());
  Write("[Config]\nSrvThreadFlg=0\nSimDataFlg=1\n");
  EXPECT_EQ(ReadLogConfigValue("SrvThreadFlg"), 0);
  EXPECT_FALSE(CDataSrvBase::IsSrvThreadOn());
}

TEST_F(LogConfigFolder, MonitorSwitchedOffLeavesRequestsWorking) {
  Write("[Config]\nSrvThreadFlg=0\n");
  CScriptedService s(3, g_nextLink++);
  CFunCode c;
  c.regAddr = 0x10;
  ASSERT_EQ(s.OpenConnect(), kSrvOk);
  const int beats = s.Snapshot().heartbeats;
  EXPECT_EQ(s.ReadFunCode(&c, 100, true), kSrvOk);
  EXPECT_TRUE(s.IsMonitorSuspended());
  EXPECT_FALSE(s.WaitFor([&](const auto& k) { return k.heartbeats > beats; }, 800));
}

TEST_F(LogConfigFolder, SimulationAnswersWithoutTheDriveAndLogsTheWritesItDoesNotSend) {
  Write("[Config]\nSimDataFlg=1\n");
  CLog* log = CLog::Instance();
  const QString oldLog = log->LogFilePath();
  ASSERT_TRUE(log->SetLogFilePath(dir.filePath("sim.log")));
  const CLog::Level oldLevel = log->GetLevel();
  log->SetLevel(CLog::LevelDebug);
  {
    _ModuleInf m;
    m.nModuleID = 2;
    m.nBusID = 7;
    // A serial port that names no device: nothing is opened in simulation.
    _Comm_Address_ a;
    a.nType = COMM_TYPE_SERIAL;
    a.nComPort = 97;
    CDataSrvUnibus s(4, a, {m}, false, simclient::TestTimings());
    ASSERT_TRUE(s.IsSimulation());
    ASSERT_EQ(s.OpenConnect(), kSrvOk);
    EXPECT_TRUE(s.GetModuleConnectState(2));
    CFunCode c;
    c.number = QStringLiteral("P0-02");
    c.regAddr = 0x2002;
    c.width = 16;
    c.SetAmendValue(9);
    EXPECT_EQ(s.WriteModuleFunCode(2, &c, 100, true, true), kSrvOk);
    EXPECT_EQ(c.GetCurValue(), 9u);
    OSC_CONFIG config;
    config.wChannelAddr[0] = 0x3000;
    config.dwWriteFlags = OSC_CONFIG::WRITE_CHANNELS;
    EXPECT_EQ(s.SetModuleOscConfig(2, &config), kSrvOk);
    s.CloseConnect();
  }
  log->SetLevel(oldLevel);
  log->SetLogFilePath(oldLog);
  QFile f(dir.filePath("sim.log"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("模拟模式:写模块2功能码【P0-02 】未发送到设备"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("模拟模式:示波器配置帧(站号7,寄存器0003)未发送到设备")));
}

TEST_F(LogConfigFolder, SimulationIsReadWhenTheServiceIsBuilt) {
  Write("[Config]\nSimDataFlg=1\n");
  CScriptedService s(3, g_nextLink++);
  EXPECT_TRUE(s.IsSimulation());
  Write("[Config]\nSimDataFlg=0\n");
  EXPECT_TRUE(s.IsSimulation());
}

}  // namespace
