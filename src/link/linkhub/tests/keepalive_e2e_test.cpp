// Keep-alives by deadline: every connected station of a rack of drive modules
// is asked within half its communication watchdog, whatever else wants the
// line (pages that poll without pause, a monitor pass that reads many codes).
// Judged from the modules' side: the gaps between the requests in each
// module's own request log, and the modules' run state (no fault 0x31).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "drivesim/busstation.h"
#include "drivesim/drivesim.h"
#include "drivesim/moduledrive.h"
#include "drivesim/requestlog.h"
#include "drivesim/simbus.h"
#include "linkhub/datasrvbase.h"
#include "linkhub/devexterbusframe.h"
#include "paramcatalog/funcode.h"
#include "portlayer/serialportmap.h"
#include "simclient.h"

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new simclient::DeleteSingletons);

using simclient::WaitFor;

constexpr int kPort = 58;  // COM58, the rack's line
constexpr int kServiceKey = 5800;
constexpr int kStations = 3;  // a rectifier and two inverters at bus addresses 1 to 3
// The modules' communication watchdog, and the service's knowledge of it.
constexpr unsigned kWatchdogMs = 1600;
// A keep-alive falls due 300 ms after its station was asked: 500 ms of room
// within half the watchdog for the request in flight, the slow module's own
// keep-alive and a loaded machine. Where the slow module answers later than
// a time-out now and then, its keep-alive can take two requests (a reply in
// doubt, its confirmation unanswered): 200 ms more.
constexpr unsigned kLeadMs = 500;
constexpr unsigned kLeadPastTimeOutsMs = 700;
constexpr int kJudgedMs = 2000;  // the stretch of the logs that is judged
constexpr unsigned kPageReadMs = 200;
// The modules' status registers U0-00 .. U0-06, monitored in the long pass.
constexpr int kStatusCodes = 7;

struct tagCase {
  const char* name;
  int pollers;            // page threads that read module 1 without pause
  int slowMs;             // module 1 answers this late
  int lateEvery;          // and every so many of its replies (0: none) later than a page's time-out
  int pageReadsAtLeast;   // the pages' reads that get through
  int monitoredCodes;     // monitored codes of each module
  unsigned monitorGapMs;  // the monitor's pause after each monitored read
};

void PrintTo(const tagCase& c, std::ostream* os) { *os << c.name; }

class KeepAlive : public ::testing::TestWithParam<tagCase> {
 protected:
  void SetUp() override {
    for (int s = 1; s <= kStations; ++s) {
      const drivesim::EModuleKind kind = s == 1 ? drivesim::EModuleKind::Rectifier : drivesim::EModuleKind::Inverter;
      modules_.push_back(std::make_unique<drivesim::CModuleDrive>(bus_.AddStation(static_cast<BYTE>(s)), kind));
      ASSERT_TRUE(modules_.back()->Loaded());
      modules_.back()->SetWatchdogMs(static_cast<int>(kWatchdogMs));
    }
    bus_.AttachTo(line_);
    ASSERT_TRUE(line_.Start());
  }
  void TearDown() override {
    modules_.clear();
    bus_.SetOutput({});
    line_.Stop();
    CSerialPortMap::ClearOverrides();
  }

  // The service's periods: the product's monitor cycle, the rack's watchdog.
  static DataSrvTimings Timings(const tagCase& c) {
    DataSrvTimings t = simclient::TestTimings();
    t.monitorCycleMs = DataSrvTimings{}.monitorCycleMs;
    t.monitorModuleGapMs = c.monitorGapMs;
    t.busHeartbeatCodeReadMs = 400;
    t.stationWatchdogMs = kWatchdogMs;
    t.keepAliveLeadMs = c.lateEvery > 0 ? kLeadPastTimeOutsMs : kLeadMs;
    return t;
  }

  // The longest gap (ms) between two requests in the log of module `s`
  // (1-based), with the request count.
  double LongestGapMs(int s, int* count) const {
    const std::vector<drivesim::tagLoggedRequest> log =
        modules_[static_cast<std::size_t>(s - 1)]->Station().Responder().RequestLog().Entries();
    std::int64_t last = -1;
    std::int64_t longest = 0;
    *count = 0;
    for (const drivesim::tagLoggedRequest& r : log) {
      if (last >= 0) longest = std::max(longest, r.us - last);
      last = r.us;
      ++*count;
    }
    return static_cast<double>(longest) / 1000.0;
  }

  drivesim::CDriveSim line_;
  drivesim::CSimBus bus_;
  std::vector<std::unique_ptr<drivesim::CModuleDrive>> modules_;
};

TEST_P(KeepAlive, EveryRunningModuleIsAskedWithinHalfItsWatchdog) {
  const tagCase& c = GetParam();
  CDevExterBusFrame::Instance()->SetSrvTimings(Timings(c));
  std::vector<_ModuleInf> list;
  for (int s = 1; s <= kStations; ++s) {
    _ModuleInf m;
    m.nModuleID = s;
    m.nBusID = s;
    list.push_back(m);
  }
  CDataSrvBase* srv = CDevExterBusFrame::Instance()->CreateDataSrv(kServiceKey, PRTC_UNIBUS,
                                                                   simclient::SerialLine(kPort, line_), list, true);
  ASSERT_NE(srv, nullptr);
  ASSERT_EQ(simclient::Connect(*srv), kSrvOk);
  ASSERT_TRUE(WaitFor([&] {
    for (int s = 1; s <= kStations; ++s)
      if (!srv->GetModuleConnectState(s)) return false;
    return true;
  }));

  std::vector<std::unique_ptr<CFunCode>> watched;
  for (int s = 1; s <= kStations; ++s) {
    for (int i = 0; i < c.monitoredCodes && i < kStatusCodes; ++i) {
      watched.push_back(simclient::Code("U0", static_cast<WORD>(drivesim::kModuleStatusFirst + i), 16, false));
      watched.back()->SetMonitorVarState(1);
      srv->AddModuleFunMonitor(s, watched.back().get());
    }
  }
  // Every module runs: from here on a silence of a watchdog stops it with fault 0x31.
  for (int s = 1; s <= kStations; ++s) {
    CFunCode run;
    run.width = 16;
    run.regAddr = drivesim::kModuleCommand;
    run.SetAmendValue(drivesim::kModuleRun);
    ASSERT_EQ(srv->WriteModuleFunCode(s, &run, 1000, true, true), kSrvOk) << "module " << s;
    ASSERT_TRUE(modules_[static_cast<std::size_t>(s - 1)]->Running()) << "module " << s;
  }
  if (c.slowMs > 0) {
    std::vector<int> delays(static_cast<std::size_t>(std::max(c.lateEvery, 1)), c.slowMs);
    if (c.lateEvery > 0) delays.back() = static_cast<int>(kPageReadMs) + 60;
    modules_[0]->Station().Faults().SetReplyDelays(delays);
  }

  // The pages poll module 1 as fast as the line lets them.
  std::atomic<bool> stop{false};
  std::atomic<int> pageReads{0};
  std::vector<std::thread> pages;
  for (int p = 0; p < c.pollers; ++p) {
    pages.emplace_back([&] {
      CFunCode code;
      code.width = 16;
      code.regAddr = drivesim::kModuleRunState;
      while (!stop.load()) {
        if (srv->ReadModuleFunCode(1, &code, kPageReadMs, true) == kSrvOk) ++pageReads;
      }
    });
  }
  // The logs judged begin once the pages poll.
  for (const auto& m : modules_) m->Station().Responder().RequestLog().Clear();
  // The stretch judged: until every module's own log covers it, or one of
  // them has dropped out on its watchdog.
  const auto covered = [&] {
    for (const auto& m : modules_) {
      if (m->Fault() != 0) return true;
      const std::vector<drivesim::tagLoggedRequest> log = m->Station().Responder().RequestLog().Entries();
      if (log.size() < 2 || log.back().us - log.front().us < std::int64_t{kJudgedMs} * 1000) return false;
    }
    return true;
  };
  EXPECT_TRUE(WaitFor(covered, 10 * kJudgedMs)) << c.name << ": the modules' logs cover the judged stretch";
  stop = true;
  // The slow module answers at once again while the pages end their last
  // polls (each may be confirming a reply in doubt, seconds on that line);
  // the logs, judged whole below, go on meanwhile.
  modules_[0]->Station().Faults().SetReplyDelays({});
  for (std::thread& t : pages) t.join();
  EXPECT_GE(pageReads.load(), c.pageReadsAtLeast) << "the pages polled";

  for (int s = 1; s <= kStations; ++s) {
    int count = 0;
    const double gap = LongestGapMs(s, &count);
    EXPECT_LE(gap, kWatchdogMs / 2.0) << c.name << ": module " << s << ", " << count << " requests";
    EXPECT_GE(count, kJudgedMs / static_cast<int>(kWatchdogMs / 2)) << c.name << ": module " << s;
    const drivesim::CModuleDrive& m = *modules_[static_cast<std::size_t>(s - 1)];
    EXPECT_EQ(m.Fault(), 0) << c.name << ": module " << s << " lost its link";
    EXPECT_TRUE(m.Running()) << c.name << ": module " << s;
  }
  srv->ClearAllFunMonitor();
  CDevExterBusFrame::Instance()->DesDataSrv(kServiceKey);
}

// Pages that poll a slow module without pause (each of their reads holds the
// line 60 ms, six of them always waiting) must not keep a due keep-alive
// waiting behind them; nor must a read confirmed once the line has fallen
// silent, after one of their polls went unanswered within its time-out (such
// reads are slow on that line: the pages need only get through); a monitor
// pass that reads seven codes of each module must not leave the
// modules it has read unasked until its end.
INSTANTIATE_TEST_SUITE_P(Rack, KeepAlive,
                         ::testing::Values(tagCase{"PagesPollASlowModule", 6, 60, 0, 7, 0, 10},
                                           tagCase{"PollsOfASlowModuleTimeOutNowAndThen", 3, 60, 6, 1, 0, 10},
                                           tagCase{"ALongMonitorPass", 0, 0, 0, 0, kStatusCodes, 80}),
                         [](const ::testing::TestParamInfo<tagCase>& info) { return std::string(info.param.name); });

}  // namespace
