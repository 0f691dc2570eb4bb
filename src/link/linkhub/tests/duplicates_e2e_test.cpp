// A servo drive whose line sends every reply twice, the copy from 1 to 500 ms
// after the reply, at 9600 and 115200 baud, while the service's monitor
// refreshes two codes and another thread reads others: one-register replies
// of one shape, so a copy of one that met another request would carry that
// request's answer. Once the line has shown a copy, no value read and no
// value the monitor keeps may ever be another register's; and values still
// come through. A line that has been clean for a while is trusted (and fast)
// again.
#include <atomic>
#include <string>
#include <thread>

#include "linefaultsupport.h"
#include "linkhub/linkpool.h"
#include "portlayer/jadriobase.h"

namespace {

using namespace linefaults;
using servotest::WaitFor;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new bustest::DeleteSingletons);

constexpr int kPort = DUPLICATES_BAUD == 9600 ? 47 : 46;
constexpr unsigned kReaderReadMs = 500;
constexpr int kOneRegisterReplyBytes = 7;
// How long the reader waits for a request of the monitor between two reads.
constexpr int kTurnMs = 3000;
// Values the reader and each monitored code must come through with.
constexpr int kWantReadRounds = 1;
constexpr int kWantRefreshes = 1;
// The distrust guard of the tests: longer than the line's gap by this much
// (the production guard, kDistrustGuardMs, is longer than any gap up to
// 500 ms by as much).
constexpr unsigned kGuardOverGapMs = 100;

// A trust time for a line that only has to fall clean (ms).
constexpr unsigned kShortTrustMs = 300;
// From this gap on, a case reads fewer codes (each exchange costs two gaps).
constexpr int kLongGapMs = 150;

// Further one-register codes of the test, with values of their own.
constexpr WORD kFourAddress = 0x3F04;
constexpr WORD kFiveAddress = 0x3F05;
constexpr WORD kZeroAddress = 0x3F06;
constexpr qint64 kFourValue = 4321;
constexpr qint64 kFiveValue = 0xFB2E;  // -1234
constexpr qint64 kZeroValue = 0;

struct LineCase {
  unsigned baud;
  int gapMs;
};

std::string CaseName(const ::testing::TestParamInfo<LineCase>& info) {
  return std::to_string(info.param.baud) + "baud_gap" + std::to_string(info.param.gapMs) + "ms";
}

class DuplicatedRepliesE2E : public LineTest {
 protected:
  DuplicatedRepliesE2E() : LineTest(kPort) {}

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(LineTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(AddOneRegisterCode("T1F-04", kFourAddress, kFourValue));
    ASSERT_NO_FATAL_FAILURE(AddOneRegisterCode("T1F-05", kFiveAddress, kFiveValue));
    ASSERT_NO_FATAL_FAILURE(AddOneRegisterCode("T1F-06", kZeroAddress, kZeroValue));
  }

  // A line paced at `baud` whose service's address says that baud.
  void UseBaud(unsigned baud) {
    line.SetLineBaud(baud);
    address = bustest::SerialLine(kPort, line, static_cast<int>(baud));
  }

  // Turns the drive's duplicate fault on (for `count` replies, the copies
  // `gapMs` late) and makes the line show a copy: a read, then its reply's
  // copy waits on the line when the next read goes out, which finds it
  // there. A clean read before takes whatever an exchange given up when the
  // monitor paused still owes.
  void ShowACopy(CDataSrvBase* srv, int gapMs, int count) {
    CJadrIOBase* link = FindOrCreateLink(address);
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(srv->ReadFunCode(five.get(), kReaderReadMs, true), kSrvOk);
    line.Faults().SetDuplicateGapMs(gapMs);
    line.Faults().Set(drivesim::SimFault::DuplicateReply, count);
    ASSERT_EQ(srv->ReadFunCode(narrow.get(), kReaderReadMs, true), kSrvOk);
    EXPECT_EQ(narrow->GetCurValue(), kNarrowValue);
    ASSERT_TRUE(WaitFor([&] { return srv->IsLineDistrusted() || link->GetBufLenth() >= kOneRegisterReplyBytes; }));
    if (srv->ReadFunCode(speed.get(), kReaderReadMs, true) == kSrvOk) {
      EXPECT_EQ(speed->GetCurValue(), kSpeedValue);
    }
    EXPECT_TRUE(srv->IsLineDistrusted());
  }

  // Reads and monitored values taken on the line while the fault is on.
  struct Tally {
    int reads = 0;
    int wrongReads = 0;
    int refreshes[2] = {0, 0};
    int wrongMonitored = 0;
  };

  // The monitor refreshes `monitored` while another thread reads `readers`
  // one after another, until every code has come through often enough (or
  // the wait's bound); every value seen is checked against the drive.
  Tally Exercise(CDataSrvBase* srv, CFunCode* const (&monitored)[2], const std::vector<CFunCode*>& readers) {
    Tally tally;
    for (CFunCode* c : monitored) {
      c->SetCurValue(Register(*c));  // a wrong value shows as any other
      c->SetReadOk(false);
      c->SetMonitorVarState(1);
      srv->AddFunMonitor(c);
    }
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> wrongReads{0};
    // The reader ends once its values have come through: a read begun
    // after that would only hold the test up by a whole exchange.
    const int wantReads = kWantReadRounds * static_cast<int>(readers.size());
    std::thread reader([&] {
      for (std::size_t i = 0; !stop.load() && reads.load() < wantReads; ++i) {
        CFunCode* c = readers[i % readers.size()];
        const int result = srv->ReadFunCode(c, kReaderReadMs, false);
        // The monitor gets the line between two reads: its request meets
        // whatever this read left on the line.
        if (result != kSrvOk || reads.load() + 1 < wantReads) {
          line.WaitForRequests(line.Responder().Requests() + 1, kTurnMs);
        }
        if (result != kSrvOk) continue;
        ++reads;
        if (c->GetCurValue() != Register(*c)) {
          ++wrongReads;
          ADD_FAILURE() << c->number.toStdString() << " read " << c->GetCurValue() << ", the drive holds "
                        << Register(*c);
        }
      }
    });
    EXPECT_EQ(srv->ResumeSrvThread(), kSrvOk);
    const bool enough = WaitFor([&] {
      for (int k = 0; k < 2; ++k) {
        CFunCode* c = monitored[k];
        if (c->GetCurValue() != Register(*c)) {
          ++tally.wrongMonitored;
          ADD_FAILURE() << "monitored " << c->number.toStdString() << " holds " << c->GetCurValue()
                        << ", the drive holds " << Register(*c);
          c->SetCurValue(Register(*c));
        }
        if (c->IsReadOk()) {
          ++tally.refreshes[k];
          c->SetReadOk(false);
        }
      }
      return reads.load() >= wantReads && tally.refreshes[0] >= kWantRefreshes && tally.refreshes[1] >= kWantRefreshes;
    });
    stop.store(true);
    reader.join();
    EXPECT_EQ(srv->SusPendSrvThread(), kSrvOk);
    srv->ClearAllFunMonitor();
    for (CFunCode* c : monitored) c->SetMonitorVarState(0);
    tally.reads = reads.load();
    tally.wrongReads = wrongReads.load();
    EXPECT_TRUE(enough) << "reads " << tally.reads << ", refreshes " << tally.refreshes[0] << " and "
                        << tally.refreshes[1];
    return tally;
  }

  std::unique_ptr<CFunCode> four = Code("T1F-04", kFourAddress, 16, true);
  std::unique_ptr<CFunCode> five = Code("T1F-05", kFiveAddress, 16, true);
  std::unique_ptr<CFunCode> zero = Code("T1F-06", kZeroAddress, 16, true);
  std::unique_ptr<CFunCode> fourAgain = Code("T1F-04", kFourAddress, 16, true);
};

class EveryReplyTwiceE2E : public DuplicatedRepliesE2E, public ::testing::WithParamInterface<LineCase> {};

TEST_P(EveryReplyTwiceE2E, NoReadAndNoMonitoredValueIsAnotherRegisters) {
  UseBaud(GetParam().baud);
  // The production reply timings: nothing about the fault is known beforehand.
  CDataSrvServoNew* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  ASSERT_EQ(srv->GetReplyTimings().quietMs, 0u);
  CDataSrvBase::tagReplyTimings timings;
  timings.distrustGuardMs = static_cast<unsigned>(GetParam().gapMs) + kGuardOverGapMs;
  ASSERT_LE(timings.distrustGuardMs, CDataSrvBase::kDistrustGuardMs);
  srv->SetReplyTimings(timings);
  ASSERT_NO_FATAL_FAILURE(ShowACopy(srv, GetParam().gapMs, -1));

  CFunCode* const monitored[2] = {speed.get(), four.get()};
  // Every exchange on a line with long gaps waits out the copy and the
  // guard after it: two reads of values unlike the monitored ones show a
  // copy that met the wrong request as well as more would.
  std::vector<CFunCode*> readers = {five.get(), zero.get(), fourAgain.get(), narrow.get()};
  if (GetParam().gapMs >= kLongGapMs) readers.resize(2);
  const Tally t = Exercise(srv, monitored, readers);
  EXPECT_EQ(t.wrongReads, 0);
  EXPECT_EQ(t.wrongMonitored, 0);
  EXPECT_TRUE(srv->IsLineDistrusted());
  line.Faults().Set(drivesim::SimFault::None, 0);
  RecordProperty("reads", t.reads);
}

// Every reply sent twice from the first on a line that has shown nothing
// amiss yet, each copy 40 ms late: longer than the quiet time after a reply
// (the production one, or a link's fixed one), shorter than the distrust
// guard. The first copy meets the next request, and the read that asks
// again to confirm it sends a request whose answer (and that answer's copy)
// would meet the requests after it. Reads of one-register codes of
// different values one after the other: none takes another register's
// value, and the line is distrusted from the first copy on.
class FirstCopiesE2E : public DuplicatedRepliesE2E, public ::testing::WithParamInterface<unsigned> {};

TEST_P(FirstCopiesE2E, OnATrustedLineNeverCarryAnotherRegistersValue) {
  UseBaud(DUPLICATES_BAUD);
  CDataSrvServoNew* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  CDataSrvBase::tagReplyTimings timings;
  timings.quietMs = GetParam();
  timings.distrustGuardMs = kTestDistrustGuardMs;
  // The connection's own residue may have distrusted the line (a stop
  // frame's echo that a loaded machine delays past the stop's window): the
  // case starts once the line has been clean for a short trust time, and
  // goes on with the product's.
  timings.trustAfterMs = kShortTrustMs;
  srv->SetReplyTimings(timings);
  ASSERT_TRUE(WaitFor([&] { return !srv->IsLineDistrusted(); }));
  timings.trustAfterMs = CDataSrvBase::kTrustAfterMs;
  srv->SetReplyTimings(timings);
  constexpr int kGapMs = 40;
  line.Faults().SetDuplicateGapMs(kGapMs);
  line.Faults().Set(drivesim::SimFault::DuplicateReply, -1);
  // One pass: from the first copy on the line is distrusted, and what a
  // distrusted line does is the business of the cases above.
  int taken = 0;
  for (CFunCode* c : {narrow.get(), speed.get(), five.get(), four.get(), zero.get()}) {
    if (srv->ReadFunCode(c, kReaderReadMs, true) != kSrvOk) continue;
    ++taken;
    EXPECT_EQ(c->GetCurValue(), Register(*c)) << c->number.toStdString();
  }
  EXPECT_GT(taken, 0);
  EXPECT_TRUE(srv->IsLineDistrusted());
  line.Faults().Set(drivesim::SimFault::None, 0);
  RecordProperty("taken", taken);
}

INSTANTIATE_TEST_SUITE_P(QuietTimes, FirstCopiesE2E, ::testing::Values(0u, CDataSrvBase::kReplyQuietMs),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                           return info.param == 0 ? std::string("production") : std::string("fixed");
                         });

// One program per baud (DUPLICATES_BAUD), so that the two can run side by side.
#if DUPLICATES_BAUD == 9600
INSTANTIATE_TEST_SUITE_P(Lines, EveryReplyTwiceE2E,
                         ::testing::Values(LineCase{9600, 1}, LineCase{9600, 150}, LineCase{9600, 500}), CaseName);

// Every reply copied 150 ms later at 9600 baud: each exchange on the
// distrusted line waits out the copy and the guard, longer than the device's
// keep-alive period, so each of the monitor's reads goes out as the device's
// keep-alive. A user's read of the same device still gets the line at its
// turn: its request keeps the device alive as well, so it does not hand the
// line over to the monitor while it waits for the line to fall silent. The
// drive is asked the read's register once (and once more to confirm it at
// most), the read comes through with its value, and the device is never
// left unasked for its watchdog.
TEST_F(DuplicatedRepliesE2E, AReadOfTheDeviceItsKeepAlivesWaitForGetsTheLine) {
  UseBaud(9600);
  CDataSrvServoNew* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  constexpr int kGapMs = 150;
  CDataSrvBase::tagReplyTimings timings;
  timings.distrustGuardMs = kGapMs + kGuardOverGapMs;
  srv->SetReplyTimings(timings);
  ASSERT_NO_FATAL_FAILURE(ShowACopy(srv, kGapMs, -1));
  for (CFunCode* c : {speed.get(), four.get()}) {
    c->SetReadOk(false);
    c->SetMonitorVarState(1);
    srv->AddFunMonitor(c);
  }
  ASSERT_EQ(srv->ResumeSrvThread(), kSrvOk);
  // The monitor's round runs: both codes refreshed.
  ASSERT_TRUE(WaitFor([&] { return speed->IsReadOk() && four->IsReadOk(); }));
  drivesim::CRequestLog& log = line.Responder().RequestLog();
  const std::size_t before = log.Entries().size();
  const int result = srv->ReadFunCode(zero.get(), kReaderReadMs, false);
  const std::vector<drivesim::tagLoggedRequest> asked = log.Entries();
  EXPECT_EQ(srv->SusPendSrvThread(), kSrvOk);
  srv->ClearAllFunMonitor();
  line.Faults().Set(drivesim::SimFault::None, 0);

  EXPECT_EQ(result, kSrvOk);
  EXPECT_EQ(zero->GetCurValue(), kZeroValue);
  int ownRequests = 0;
  int othersFirst = 0;
  for (std::size_t i = before; i < asked.size(); ++i) {
    if (asked[i].address == kZeroAddress) ++ownRequests;
    else if (ownRequests == 0) ++othersFirst;
  }
  EXPECT_GE(ownRequests, 1);
  EXPECT_LE(ownRequests, 2);
  // The monitor's exchange under way and its keep-alive waiting for the line
  // when the read began go first (each with its confirmation at most); no
  // more.
  EXPECT_LE(othersFirst, 4);
  const unsigned watchdogMs = srv->Timings().stationWatchdogMs;
  for (std::size_t i = 1; i < asked.size(); ++i)
    EXPECT_LT(asked[i].us - asked[i - 1].us, static_cast<std::int64_t>(watchdogMs) * 1000)
        << "the device went unasked after request " << i - 1;
  RecordProperty("othersFirst", othersFirst);
}

#else
INSTANTIATE_TEST_SUITE_P(Lines, EveryReplyTwiceE2E,
                         ::testing::Values(LineCase{115200, 1}, LineCase{115200, 40}, LineCase{115200, 500}), CaseName);

// One reply sent twice on a clean line: the copy distrusts the line; once
// the line has been clean for the trust time (short here) it is trusted
// again.
TEST_F(DuplicatedRepliesE2E, ALineCleanForTheTrustTimeIsTrustedAgain) {
  UseBaud(115200);
  CDataSrvServoNew* srv = Quiet(kDevice);
  ASSERT_NE(srv, nullptr);
  CDataSrvBase::tagReplyTimings timings;
  timings.distrustGuardMs = 100;
  timings.trustAfterMs = 500;
  srv->SetReplyTimings(timings);
  ASSERT_NO_FATAL_FAILURE(ShowACopy(srv, 5, 1));
  const auto readAll = [&] {
    for (CFunCode* c : {narrow.get(), speed.get(), five.get()}) {
      const int r = srv->ReadFunCode(c, kReaderReadMs, true);
      if (r == kSrvOk) {
        EXPECT_EQ(c->GetCurValue(), Register(*c)) << c->number.toStdString();
      }
    }
  };
  EXPECT_TRUE(WaitFor([&] {
    readAll();
    return !srv->IsLineDistrusted();
  }));
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(srv->ReadFunCode(narrow.get(), kReaderReadMs, true), kSrvOk);
    EXPECT_EQ(narrow->GetCurValue(), kNarrowValue);
  }
  EXPECT_FALSE(srv->IsLineDistrusted());
}
#endif

}  // namespace
